#pragma once

#include "core/plans/PlanLinks.h"
#include "core/storage/RowVersion.h"
#include "core/tasks/Task.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

class TableRow;
class TDM;

/// Reads and writes tasks; every write is one transaction, the row with its bodies and plan links.
class TaskStore final
{
public:
    explicit TaskStore(TDM& dm);

    /// The task of a TaskID; nullopt when no row holds it or the read failed (lastError() tells which).
    std::optional<Task> load(qint64 id);
    /// The title of a task of the task list (a row with TaskDisplay "Y"); nullopt when there is none, or, with
    /// lastError() set, when it could not be read.
    std::optional<QString> listedTitle(qint64 id);
    /// The task a row already read holds.
    static Task fromRow(const TableRow& row);
    /// Stores the task (a new row when its id is 0, which then gets the row's key) and its plan changes; the
    /// day it was last worked on becomes today. Columns the task does not name keep what they hold. False,
    /// with nothing written, on failure.
    bool save(Task& task, const QDate& today, const TaskPlanChanges& plans = {});

    enum class Removed
    {
        Yes,  ///< the row and its links are gone
        Gone, ///< no row held the id: deleted elsewhere meanwhile
        Failed
    };
    /// Deletes the task with its plan links.
    Removed remove(qint64 id);
    /// Sets the state code of the tasks (the day worked on becomes today); the ids that were changed.
    QList<qint64> setStatus(const QList<qint64>& ids, const QString& status, const QDate& today);

    /// The stored task as an editor reads it, to tell later whether another program changed it.
    RowVersion version(qint64 id);

    /// Tasks of the task list that do not serve the plan yet and whose title holds the text (matched as it is),
    /// latest start first, at most limit of them.
    QList<LinkedTask> notServing(qint64 planId, const QString& text, int limit);

    /// Open tasks of the task list (neither completed nor cancelled) whose span meets [first, last] and whose title
    /// holds the text (matched as it is), by due day, at most limit of them; nullopt when they could not be read.
    std::optional<QList<LinkedTask>> openBetween(const QDate& first, const QDate& last, const QString& text, int limit);

    /// The titles of the plans each linked task serves, newest plan first, joined by "; ".
    QHash<qint64, QString> planTitlesByTask();

    /// The plans any task serves (id and title), for the task list's plan filter: dated plans newest first, the
    /// life plan last.
    QList<LinkedPlan> plansWithTasks();

    const QString& lastError() const { return m_lastError; }

private:
    TDM& m_dm;
    QString m_lastError;
};
