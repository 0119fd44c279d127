#pragma once

#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"

#include <QWidget>
#include <functional>

struct AppContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TaskPicker;
class TTaskFormModify;

/// The Tasks panel of the plan editor: the plan's progress and its tasks with state, dates and priority,
/// with the commands that link tasks, make a new linked task, unlink and open one. Each command is written
/// at once as a transaction of its own: the tasks are records apart from the plan, saved by their own
/// editors, so a link never waits for the plan's Save.
class PlanTasksPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanTasksPanel)

public:
    enum Column
    {
        ColTitle,
        ColStatus,
        ColStart,
        ColEnd,
        ColPriority,
        ColumnCount
    };

    explicit PlanTasksPanel(AppContext& context, QWidget* parent = nullptr);
    ~PlanTasksPanel() override;

    /// The plan shown; -1 for a plan not saved yet, which can have no tasks.
    void setPlan(qint64 planId, const PlanPeriod& period);
    qint64 planId() const { return m_planId; }
    /// Rereads the tasks and the progress.
    void reload();
    const PlanProgress& progress() const { return m_progress; }
    QTreeWidget* taskList() const { return m_list; }

    /// Runs the task picker modally and gives the tasks chosen; tests replace it to drive the picker.
    using PickerRunner = std::function<QList<qint64>(TaskPicker&)>;
    void setPickerRunner(PickerRunner runner) { m_runPicker = std::move(runner); }
    /// Runs a task editor modally; tests replace it to drive the editor.
    using EditorRunner = std::function<int(TTaskFormModify&)>;
    void setEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

    void ButtonLinkTasksClick();
    void ButtonNewTaskClick();
    void ButtonUnlinkTaskClick();
    void ButtonOpenTaskClick();

private:
    qint64 currentTask() const;
    void showProgress();
    void updateButtons();
    void reportLinkFailure(const QString& reason);

    AppContext& m_context;
    qint64 m_planId = -1;
    PlanPeriod m_period;
    PlanProgress m_progress;
    QProgressBar* m_bar;
    QLabel* m_hint;
    QTreeWidget* m_list;
    QPushButton* m_linkButton;
    QPushButton* m_newButton;
    QPushButton* m_unlinkButton;
    QPushButton* m_openButton;
    PickerRunner m_runPicker;
    EditorRunner m_runEditor;
};
