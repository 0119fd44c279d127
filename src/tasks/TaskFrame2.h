#pragma once

#include "core/tasks/TaskQuery.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

struct AppContext;
class GroupGridView;
class QComboBox;
class QLabel;
class QMenu;
class TaskListModel;
class TTaskFormModify;

namespace Ui {
class TFrameTaskList;
}

/// The task list of the Tasks page: the grid over the task list query with grouping by column, sorting,
/// the pop-up menu, and the ways into the task editor.
class TFrameTaskList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameTaskList)

public:
    explicit TFrameTaskList(AppContext& context, QWidget* parent = nullptr);
    ~TFrameTaskList() override;

    /// Captions, code lists and the saved grouping; run once after the frame is made.
    void InitTaskList();
    /// Sets the texts of the list's menu, grouping bar and plan filter in the language now in effect.
    void ApplyLanguage();

    /// The selection flags, set by the filter tree before BuildTaskQuery.
    TaskFilterFlags& flags() { return m_flags; }
    const QDate& taskDate() const { return m_taskDate; }
    void setTaskDate(const QDate& date) { m_taskDate = date; }
    /// The statement the list was last opened with.
    const QString& statement() const { return m_statement; }

    /// Builds the statement from the flags and the task date and re-opens the task list query with it.
    void BuildTaskQuery();
    /// Re-opens the task list query with its current statement.
    void RefreshTaskQuery();
    /// Opens the current row in the task editor; nothing when no task row is current.
    void OpenCurrentTask();
    /// A new task on the frame's task date.
    void MnuNewTaskClick();
    /// A new task whose start and end are date.
    void NewTask(const QDate& date);
    /// Deletes the current task after asking.
    void MnuDelClick();
    /// Shows only the tasks of a plan (its PlanID), those serving none (0), or all (-1).
    void setPlanFilter(qint64 planId);
    qint64 planFilter() const { return m_planFilter; }
    QComboBox* planFilterBox() const { return m_planBox; }
    /// Lists the plans that have tasks in the plan filter, keeping the choice when the plan is still there.
    void fillPlanFilter();
    /// Saves the grouping levels of the six groupable columns.
    void cxGrid1DBTableView1ColumnPosChanged();

    GroupGridView* grid() const;
    TaskListModel* model() const { return m_model; }
    QMenu* popupMenu() const { return m_menu; }

    /// Runs an editor modally and returns its result; tests replace it to drive the editor.
    using EditorRunner = std::function<int(TTaskFormModify&)>;
    void setEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

private:
    void runEditor(TTaskFormModify& editor);
    void PlanFilterChange();
    void loadPlanCaptions();

    AppContext& m_context;
    std::unique_ptr<Ui::TFrameTaskList> m_ui;
    TaskListModel* m_model;
    QMenu* m_menu;
    QComboBox* m_planBox;
    QLabel* m_planLabel;
    TaskFilterFlags m_flags;
    QDate m_taskDate;
    QString m_statement;
    qint64 m_planFilter = -1;
    EditorRunner m_runEditor;
};
