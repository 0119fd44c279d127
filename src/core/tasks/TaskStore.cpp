/*
 * Moves tasks between Task objects and the rows of TTask, and answers the list queries about tasks
 * and the plans they serve. Writes go through a TDM::Transaction and count only once its commit
 * succeeds. Codes keep the difference between NULL and a value in both directions, while dates are
 * stored without their time of day. Methods report trouble through m_lastError, which callers read
 * together with the return value to tell a missing row from a failed access.
 */
#include "core/tasks/TaskStore.h"

#include "core/plans/PlanLinks.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <exception>

namespace {
const QString kTable = QStringLiteral("TTask");
const QString kKey = QStringLiteral("TaskID");

// A null string is stored as NULL, so that "no code" and "code 0" stay apart.
QVariant nullable(const QString& text)
{
    return text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// An invalid moment is stored as NULL; of a valid one only the day is kept.
QVariant storedDay(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(DateText::storedDate(moment.date())) : QVariant(QMetaType(QMetaType::QString));
}

// The reverse of nullable(): NULL comes back as a null string, so a loaded code can be saved again
// without turning into an empty text.
QString code(const TableRow& row, const QString& field)
{
    const QVariant value = row.field(field);
    return value.isNull() ? QString() : value.toString().trimmed();
}
// A typed text matched as it is by LIKE: % and _ are no wildcards here.
QString likePattern(const QString& text)
{
    // The backslash has to be escaped first, or those added for % and _ would be doubled. "50%"
    // becomes "%50\%%", which works only in a statement that says ESCAPE '\'.
    QString pattern = text;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + pattern + u'%';
}
} // namespace

TaskStore::TaskStore(TDM& dm) : m_dm(dm) {}

std::optional<Task> TaskStore::load(qint64 id)
{
    TableRow row(m_dm, kTable);
    if (!row.open(kKey, id)) {
        m_lastError = row.lastError();
        return std::nullopt;
    }
    // Cleared before the row is checked, so a missing row returns nullopt with an empty error
    // text.
    m_lastError.clear();
    if (row.isEmpty())
        return std::nullopt;
    return fromRow(row);
}

std::optional<QString> TaskStore::listedTitle(qint64 id)
{
    DataSet rows;
    const bool read = m_dm.OpenQueryInto(
        rows, QStringLiteral("SELECT TaskTitle FROM TTask WHERE TaskID = ? AND TaskDisplay = 'Y'"), {id});
    m_lastError = read ? QString() : m_dm.lastError();
    if (!read || rows.recordCount() == 0)
        return std::nullopt;
    return rows.value(0, 0).toString().trimmed();
}

Task TaskStore::fromRow(const TableRow& row)
{
    Task task;
    task.id = row.field(kKey).toLongLong();
    task.title = row.fieldText(QStringLiteral("TaskTitle")).trimmed();
    task.start = DateText::toDateTime(row.fieldText(QStringLiteral("TaskStartDate")));
    task.end = DateText::toDateTime(row.fieldText(QStringLiteral("TaskEndDate")));
    task.priority = code(row, QStringLiteral("TaskPRI"));
    task.status = code(row, QStringLiteral("TaskStatus"));
    task.type = code(row, QStringLiteral("TaskType"));
    task.aimRelate = code(row, QStringLiteral("AimRelate"));
    task.content = row.fieldBytes(QStringLiteral("TaskContent"));
    task.analysis = row.fieldBytes(QStringLiteral("TaskAnalysis"));
    task.summary = row.fieldBytes(QStringLiteral("ZJ1"));
    return task;
}

bool TaskStore::save(Task& task, const QDate& today, const TaskPlanChanges& plans)
{
    // For a new task the row is opened by this fresh value, which no stored row holds, so that
    // post() adds a row instead of changing one.
    const QString guid = TDM::NewGuid();
    qint64 rowId = -1;
    bool saved = false;
    try {
        // Declared inside the try block, so a throw destroys it uncommitted before the handler
        // runs. That is why the failures below throw instead of returning: the row and its links
        // are stored together or not at all.
        TDM::Transaction work(m_dm);
        TableRow row(m_dm, kTable);
        const bool opened = task.id == 0 ? row.open(QStringLiteral("TaskAutoID"), guid) : row.open(kKey, task.id);
        if (!opened)
            throw DataError(row.lastError().toStdString());
        // Written on each save, so an existing task gets a new TaskAutoID as well. TaskID is the
        // key that lasts.
        row.setField(QStringLiteral("TaskAutoID"), guid);
        row.setField(QStringLiteral("TaskTitle"), task.title);
        row.setField(QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
        row.setField(QStringLiteral("TaskStartDate"), storedDay(task.start));
        row.setField(QStringLiteral("TaskEndDate"), storedDay(task.end));
        row.setField(QStringLiteral("AimRelate"), nullable(task.aimRelate));
        row.setField(QStringLiteral("TaskType"), nullable(task.type));
        row.setField(QStringLiteral("TaskPRI"), nullable(task.priority));
        row.setField(QStringLiteral("TaskStatus"), nullable(task.status));
        row.setField(QStringLiteral("RemindDesk"), QStringLiteral(""));
        row.setField(QStringLiteral("Remind"), QStringLiteral(""));
        row.setField(QStringLiteral("RemindPar"), QStringLiteral(""));
        row.setField(QStringLiteral("RemindTime"), DateText::zeroDate());
        row.setField(QStringLiteral("OperateTime"), DateText::storedDate(today));
        row.setField(QStringLiteral("TaskContent"), task.content);
        row.setField(QStringLiteral("TaskAnalysis"), task.analysis);
        row.setField(QStringLiteral("ZJ1"), task.summary);
        if (!row.post())
            throw DataError(row.lastError().toStdString());
        // A new task has its key only after post(), and the links below need it.
        rowId = row.rowId();
        PlanLinks links(m_dm);
        // Unlinking comes first, so a plan named in both lists ends up linked.
        for (qint64 planId : plans.unlinked) {
            if (!links.unlink(planId, rowId))
                throw DataError(m_dm.lastError().toStdString());
        }
        for (qint64 planId : plans.linked) {
            // A plan deleted meanwhile is no longer there to serve: it is dropped, not a failure.
            if (!links.link(planId, rowId) && !m_dm.lastError().isEmpty())
                throw DataError(m_dm.lastError().toStdString());
        }
        saved = work.commit();
        if (!saved)
            m_lastError = m_dm.lastError();
    } catch (const std::exception& e) {
        m_lastError = QString::fromStdString(e.what());
        saved = false;
    }
    // The id is handed over only after the commit. A new task whose save failed keeps id 0, and a
    // second try adds a row again instead of looking for one that was never stored.
    if (saved)
        task.id = rowId;
    return saved;
}

TaskStore::Removed TaskStore::remove(qint64 id)
{
    int removed = 0;
    bool committed = false;
    {
        TDM::Transaction work(m_dm);
        removed = m_dm.ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskID = ?"), {id});
        // The commit is tried only when a row was deleted; the block then closes the transaction
        // before the result is judged.
        committed = removed > 0 && work.commit();
    }
    m_lastError = m_dm.lastError();
    // No row deleted and no error means the id was already gone. No row with an error, or a
    // deletion that could not be committed, counts as Failed.
    if (removed == 0 && m_lastError.isEmpty())
        return Removed::Gone;
    return committed ? Removed::Yes : Removed::Failed;
}

// Each task has its own transaction, so one that fails does not undo those already changed. An id
// without a row is left out of the result as well. m_lastError is written only when an id fails,
// so compare the returned ids with those passed in to judge success.
QList<qint64> TaskStore::setStatus(const QList<qint64>& ids, const QString& status, const QDate& today)
{
    QList<qint64> changed;
    for (qint64 id : ids) {
        TDM::Transaction work(m_dm);
        if (m_dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = ?, OperateTime = ? WHERE TaskID = ?"),
                         {status, DateText::storedDate(today), id}) > 0 &&
            work.commit())
            changed.append(id);
        else
            m_lastError = m_dm.lastError();
    }
    return changed;
}

RowVersion TaskStore::version(qint64 id)
{
    return RowVersion(m_dm, kTable, kKey, id);
}

QHash<qint64, QString> TaskStore::planTitlesByTask()
{
    // The inner SELECT puts the links in order and the outer one joins the titles for each task. A
    // task without links has no entry, so a lookup must expect none; a failed read gives an empty
    // hash with the error text set.
    QHash<qint64, QString> titles;
    DataSet rows;
    // Newest plan first within a task's list.
    if (m_dm.OpenQueryInto(rows, QStringLiteral("SELECT s.TaskID, group_concat(s.PlanTitle, '; ') FROM "
                                                "(SELECT l.TaskID, p.PlanTitle FROM PlanTask l JOIN TPlan p "
                                                "ON p.PlanID = l.PlanID ORDER BY l.TaskID, "
                                                "p.PlanStartDate DESC) AS s GROUP BY s.TaskID"))) {
        titles.reserve(rows.recordCount());
        for (int r = 0; r < rows.recordCount(); ++r)
            titles.insert(rows.value(r, 0).toLongLong(), rows.value(r, 1).toString());
    }
    m_lastError = m_dm.lastError();
    return titles;
}

QList<LinkedPlan> TaskStore::plansWithTasks()
{
    QList<LinkedPlan> plans;
    DataSet rows;
    // The comparison ModuleID = 1 gives 0 or 1, which sorts the plans with that ModuleID behind
    // the others whatever their start date. PlanID settles ties, so the order stays the same
    // between calls.
    if (m_dm.OpenQueryInto(rows, QStringLiteral("SELECT PlanID, PlanTitle FROM TPlan WHERE PlanID IN "
                                                "(SELECT PlanID FROM PlanTask) ORDER BY (ModuleID = 1), "
                                                "PlanStartDate DESC, ModuleID DESC, PlanID"))) {
        for (int r = 0; r < rows.recordCount(); ++r) {
            LinkedPlan plan;
            plan.planId = rows.value(r, 0).toLongLong();
            plan.title = rows.value(r, 1).toString().trimmed();
            plans.append(plan);
        }
    }
    m_lastError = m_dm.lastError();
    return plans;
}

// Only links to this plan rule a task out; one that serves other plans is still offered. An empty
// text becomes the pattern "%%", which any title matches.
QList<LinkedTask> TaskStore::notServing(qint64 planId, const QString& text, int limit)
{
    QList<LinkedTask> tasks;
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT TaskID, TaskTitle, TaskStartDate FROM TTask WHERE TaskDisplay = 'Y' "
                                           "AND TaskTitle LIKE ? ESCAPE '\\' "
                                           "AND TaskID NOT IN (SELECT TaskID FROM PlanTask WHERE PlanID = ?) "
                                           "ORDER BY TaskStartDate DESC, TaskID DESC LIMIT ?"),
                            {likePattern(text), planId, limit})) {
        m_lastError = m_dm.lastError();
        return tasks;
    }
    tasks.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        LinkedTask task;
        task.taskId = rows.value(r, 0).toLongLong();
        task.title = rows.value(r, 1).toString().trimmed();
        task.start = DateText::toDateTime(rows.value(r, 2).toString()).date();
        tasks.append(task);
    }
    return tasks;
}

// A span meets the range when it starts before the day after last and ends on or after first. For
// 3 to 5 March the upper bound is 6 March, so a start on the 5th is inside even if its stored
// value carries a time. A task without an end counts as ending on its start day, and one without a
// start is not found. The coalesce on TaskStatus keeps tasks with no state, since NULL NOT IN
// (...) would not be true.
std::optional<QList<LinkedTask>> TaskStore::openBetween(const QDate& first, const QDate& last, const QString& text,
                                                        int limit)
{
    DataSet rows;
    if (!m_dm.OpenQueryInto(
            rows,
            QStringLiteral("SELECT TaskID, TaskTitle, TaskStartDate, coalesce(TaskEndDate, TaskStartDate) AS Due "
                           "FROM TTask WHERE TaskDisplay = 'Y' AND trim(coalesce(TaskStatus, '')) NOT IN (?, ?) "
                           "AND TaskStartDate < ? AND coalesce(TaskEndDate, TaskStartDate) >= ? "
                           "AND TaskTitle LIKE ? ESCAPE '\\' ORDER BY Due, TaskStartDate, TaskID LIMIT ?"),
            {QString(TaskState::Completed), QString(TaskState::Cancelled), DateText::storedDate(last.addDays(1)),
             DateText::storedDate(first), likePattern(text), limit})) {
        m_lastError = m_dm.lastError();
        return std::nullopt;
    }
    QList<LinkedTask> tasks;
    tasks.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        LinkedTask task;
        task.taskId = rows.value(r, 0).toLongLong();
        task.title = rows.value(r, 1).toString().trimmed();
        // Needed for the call only: the time is dropped because a LinkedTask holds days.
        QTime time;
        DateText::toWallClock(rows.value(r, 2).toString(), task.start, time);
        DateText::toWallClock(rows.value(r, 3).toString(), task.end, time);
        tasks.append(task);
    }
    return tasks;
}
