#pragma once

#include "core/storage/RowVersion.h"

#include <QDate>
#include <QDialog>
#include <memory>

struct AppContext;
class RichFormatBar;
class TableRow;
struct Task;
class TaskPlansBox;

namespace Ui {
class TTaskFormModify;
}

/// The task editor: subject, dates, codes and the three bodies of one task, saved as one TTask row.
class TTaskFormModify final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskFormModify)

public:
    enum class SaveResult
    {
        Saved,
        Failed,
        Refused,  // empty subject, or the user went back to editing: nothing written
        KeptOther // another program changed the task and the user kept its version: nothing written
    };

    explicit TTaskFormModify(AppContext& context, QWidget* parent = nullptr);
    ~TTaskFormModify() override;

    /// "True" sets the modified flag, "False" clears it; any other text changes nothing.
    void SetModified(const QString& value);
    bool isModified() const { return m_modified; }
    /// TaskID of the task edited, as decimal text; empty for a new task until its first save.
    const QString& taskId() const { return m_taskId; }
    /// The subject as typed.
    QString title() const;

    /// Start and end of a new task.
    void SetTaskDates(const QDate& start, const QDate& end);
    /// Fills every control from a TTask row, the bodies over the templates.
    void LoadTask(const Task& task);
    void LoadTask(const TableRow& row);
    /// Plans a new task serves from the start (a task made from a plan).
    void setPlans(const QList<qint64>& planIds);
    TaskPlansBox* plansBox() const { return m_plans; }

    SaveResult SaveTask();
    void ButtonSaveClick();
    void ButtonSaveCloseClick();
    void ButtonDelClick();
    void ButtonCloseClick();
    void ButtonHelpClick();

    RichFormatBar* formatBar() const { return m_formatBar; }

Q_SIGNALS:
    /// The task list must re-open its query (after a save, a delete or a close).
    void taskQueryRefreshNeeded();
    /// The task was written, under this TaskID.
    void taskSaved(qint64 taskId);

public Q_SLOTS:
    void done(int result) override;

private:
    void SetTaskCaptions();
    void showTitle();
    void LoadTaskTemplates();
    /// Shows the task as stored, dropping what was typed.
    void keepStoredTask();
    void RefreshTaskQuery();
    void closeWindow();
    QString saveError(const char* code) const;
    void showAimRelate();

    AppContext& m_context;
    std::unique_ptr<Ui::TTaskFormModify> m_ui;
    RichFormatBar* m_formatBar;
    TaskPlansBox* m_plans;
    QString m_ownAimRelate; // the stored choice, kept while a plan link shows "Yes" in its place
    QString m_taskId;
    bool m_modified = false;
    bool m_closeApproved = false;
    RowVersion m_version; // the stored task as the editor read it
};
