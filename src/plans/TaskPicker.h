#pragma once

#include <QDialog>
#include <QList>

struct AppContext;
class QLineEdit;
class QListWidget;

/// Chooses tasks to link to a plan: a filter field over the task titles and the tasks that match, newest
/// first, without those the plan already has.
class TaskPicker final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskPicker)

public:
    /// At most this many tasks are listed; a longer filter text narrows them.
    static constexpr int MaxListed = 200;

    TaskPicker(AppContext& context, qint64 planId, QWidget* parent = nullptr);
    ~TaskPicker() override;

    /// TaskIDs of the tasks selected.
    QList<qint64> chosen() const;
    QLineEdit* filterField() const { return m_filter; }
    QListWidget* choices() const { return m_choices; }

    /// Lists the tasks whose titles hold the filter text.
    void TaskFilterChange();

private:
    AppContext& m_context;
    qint64 m_planId;
    QLineEdit* m_filter;
    QListWidget* m_choices;
};
