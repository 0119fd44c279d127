/*
 * Keeps which tasks serve which plans and which task a calendar item belongs to, and works out
 * from the plan links how much of a plan is finished. PlanLinks writes in transactions and, once a
 * change to plan links is committed, tells listeners through the one LinkEvents object owned by
 * the database module. ProgressRollUp reads plans and links into memory and counts a task once per
 * plan. It can then follow single changes, but only after load(), and a failed read ends that
 * until load() succeeds again. Calendar items are rows of TTask too, so ItemTask joins that table
 * to itself.
 */
#include "core/plans/PlanLinks.h"

#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {
// The constructor sets this object name and of() searches by it, so both must use the same
// constant.
const QString kEventsName = QStringLiteral("daycairnLinkEvents");

QDate dateOf(const DataSet& rows, int row, int col)
{
    return DateText::toDateTime(rows.value(row, col).toString()).date();
}

// A task counts toward a plan when it serves the plan itself or a plan nested in its period; it counts once
// however many of them it serves. A nested plan is one of a finer kind whose first day lies in the plan's
// period: a quarter plan in its year, a week plan in the month where it starts. Cancelled tasks count as
// neither finished nor open.
const QString kCountColumns =
    QStringLiteral("count(DISTINCT CASE WHEN trim(t.TaskStatus) = '2' THEN t.TaskID END) AS Finished, "
                   "count(DISTINCT t.TaskID) AS Counted");
// Without coalesce() a task with a NULL status would drop out, since NULL <> '4' is not true in
// SQL; this way it counts as open.
const QString kCounted = QStringLiteral("coalesce(trim(t.TaskStatus), '') <> '4'");

QList<LinkedPlan> readPlans(const DataSet& rows)
{
    QList<LinkedPlan> plans;
    // Columns are found by name, so their order in the SELECT does not matter as long as all of
    // kPlanColumns are there.
    const int id = rows.fieldIndex(QStringLiteral("PlanID"));
    const int kind = rows.fieldIndex(QStringLiteral("ModuleID"));
    const int title = rows.fieldIndex(QStringLiteral("PlanTitle"));
    const int first = rows.fieldIndex(QStringLiteral("PlanStartDate"));
    const int last = rows.fieldIndex(QStringLiteral("PlanEndDate"));
    for (int r = 0; r < rows.recordCount(); ++r) {
        LinkedPlan plan;
        plan.planId = rows.value(r, id).toLongLong();
        plan.kind = rows.value(r, kind).toInt();
        plan.title = rows.value(r, title).toString().trimmed();
        // The days of a life plan stay invalid even when its row holds dates.
        if (plan.kind != PlanKind::Life) {
            plan.first = dateOf(rows, r, first);
            plan.last = dateOf(rows, r, last);
        }
        plans.append(plan);
    }
    return plans;
}

// Newest period first; life plans, which have none, after the dated ones; of equal starts the finer kind first.
const QString kNewestFirst =
    QStringLiteral(" ORDER BY (p.ModuleID = 1), p.PlanStartDate DESC, p.ModuleID DESC, p.PlanID");
const QString kPlanColumns = QStringLiteral("p.PlanID, p.ModuleID, p.PlanTitle, p.PlanStartDate, p.PlanEndDate");
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// LinkEvents

LinkEvents::LinkEvents(QObject* parent) : QObject(parent)
{
    setObjectName(kEventsName);
}

// Returns the one LinkEvents of this database module and makes it at first use. The new object is
// a child of dm, which owns and deletes it, so the reference holds as long as dm does. However
// many PlanLinks share a dm, they emit through the same object.
LinkEvents& LinkEvents::of(TDM& dm)
{
    if (auto* events = dm.findChild<LinkEvents*>(kEventsName, Qt::FindDirectChildrenOnly))
        return *events;
    return *new LinkEvents(&dm);
}

// ---------------------------------------------------------------------------------------------------------------
// PlanLinks

PlanLinks::PlanLinks(TDM& dm) : m_dm(dm) {}

void PlanLinks::announce(qint64 taskId, const QList<qint64>& planIds)
{
    // Inside a caller's transaction nothing lasts yet: the caller announces once it committed.
    if (m_dm.inTransaction())
        return;
    LinkEvents& events = LinkEvents::of(m_dm);
    Q_EMIT events.plansChanged(planIds);
    Q_EMIT events.tasksChanged({taskId});
}

// Makes a link and reports whether it is there afterwards. The INSERT takes its values from TPlan
// and TTask, so a missing plan, a missing task or one whose TaskDisplay is not 'Y' inserts nothing
// and is no SQL error; the SELECT that follows tells this case from success. A link that already
// existed is ignored by the INSERT, found by the SELECT and counts as success.
bool PlanLinks::link(qint64 planId, qint64 taskId)
{
    TDM::Transaction work(m_dm);
    // The link is only made between rows that exist, so that no write leaves a dangling one.
    m_dm.ExecSql(QStringLiteral("INSERT OR IGNORE INTO PlanTask (PlanID, TaskID) SELECT p.PlanID, t.TaskID "
                                "FROM TPlan p, TTask t WHERE p.PlanID = ? AND t.TaskID = ? AND t.TaskDisplay = 'Y'"),
                 {planId, taskId});
    DataSet found;
    m_dm.OpenQueryInto(found, QStringLiteral("SELECT 1 FROM PlanTask WHERE PlanID = ? AND TaskID = ?"),
                       {planId, taskId});
    const bool exists = found.isOpen() && found.recordCount() > 0;
    // The commit is tested before the row: if it fails, what the SELECT saw did not last, and the
    // database's own error is the one to report.
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    if (!exists) {
        m_lastError = QStringLiteral("the plan or the task no longer exists");
        return false;
    }
    m_lastError.clear();
    announce(taskId, {planId});
    return true;
}

// Removing a link that is not there succeeds too, and is announced like a real removal.
bool PlanLinks::unlink(qint64 planId, qint64 taskId)
{
    TDM::Transaction work(m_dm);
    m_dm.ExecSql(QStringLiteral("DELETE FROM PlanTask WHERE PlanID = ? AND TaskID = ?"), {planId, taskId});
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    m_lastError.clear();
    announce(taskId, {planId});
    return true;
}

// Replaces the whole set of plans of a task: all its links go, then one is made for each id given,
// so an empty list leaves it with none. An id without a row in TPlan is passed over without an
// error, because the INSERT selects from the tables.
bool PlanLinks::setPlansOfTask(qint64 taskId, const QList<qint64>& planIds)
{
    // The old plans must be read before the DELETE, as those losing the task need new figures as
    // much as those gaining it. A task moved from plans 3 and 5 to plans 5 and 8 announces 5 and
    // 8, then 3 and 5 in the order of plansOfTask(); the repeated 5 is left in.
    QList<qint64> changed = planIds;
    for (const LinkedPlan& plan : plansOfTask(taskId))
        changed.append(plan.planId);
    TDM::Transaction work(m_dm);
    m_dm.ExecSql(QStringLiteral("DELETE FROM PlanTask WHERE TaskID = ?"), {taskId});
    for (qint64 planId : planIds)
        m_dm.ExecSql(QStringLiteral("INSERT OR IGNORE INTO PlanTask (PlanID, TaskID) SELECT p.PlanID, t.TaskID "
                                    "FROM TPlan p, TTask t WHERE p.PlanID = ? AND t.TaskID = ?"),
                     {planId, taskId});
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    m_lastError.clear();
    announce(taskId, changed);
    return true;
}

// Gives the linked tasks by start day, cancelled ones included, although these do not count toward
// progress. The list is empty both for a plan without tasks and after a failed read, which also
// sets m_lastError.
QList<LinkedTask> PlanLinks::tasksOfPlan(qint64 planId)
{
    DataSet rows;
    QList<LinkedTask> tasks;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT t.TaskID, t.TaskTitle, t.TaskStatus, t.TaskPRI, t.TaskStartDate, "
                                           "t.TaskEndDate FROM PlanTask l JOIN TTask t ON t.TaskID = l.TaskID "
                                           "WHERE l.PlanID = ? ORDER BY t.TaskStartDate, t.TaskID"),
                            {planId})) {
        m_lastError = m_dm.lastError();
        return tasks;
    }
    for (int r = 0; r < rows.recordCount(); ++r) {
        LinkedTask task;
        // These columns are read by position, so the numbers must follow the order of the SELECT.
        task.taskId = rows.value(r, 0).toLongLong();
        task.title = rows.value(r, 1).toString().trimmed();
        task.status = rows.value(r, 2).toString().trimmed();
        task.priority = rows.value(r, 3).toString().trimmed();
        task.start = dateOf(rows, r, 4);
        task.end = dateOf(rows, r, 5);
        tasks.append(task);
    }
    return tasks;
}

QList<LinkedPlan> PlanLinks::plansOfTask(qint64 taskId)
{
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT ") + kPlanColumns +
                                QStringLiteral(" FROM PlanTask l JOIN TPlan p ON p.PlanID = l.PlanID "
                                               "WHERE l.TaskID = ?") +
                                kNewestFirst,
                            {taskId})) {
        m_lastError = m_dm.lastError();
        return {};
    }
    return readPlans(rows);
}

// The join to TPlan keeps a link whose plan row is gone from counting. A failed query reads as not
// linked.
bool PlanLinks::isLinked(qint64 taskId)
{
    DataSet rows;
    return m_dm.OpenQueryInto(rows,
                              QStringLiteral("SELECT 1 FROM PlanTask l JOIN TPlan p ON p.PlanID = l.PlanID "
                                             "WHERE l.TaskID = ? LIMIT 1"),
                              {taskId}) &&
           rows.recordCount() > 0;
}

// Life plans always match; a dated plan matches when its period holds the whole span, not just a
// part of it. For 18 to 20 December 2026 the month plan and the week plan of 14 to 20 December
// match, while a day plan for the 18th does not. Without a valid start only life plans are left.
QList<LinkedPlan> PlanLinks::plansCovering(const QDate& start, const QDate& end)
{
    DataSet rows;
    QString sql = QStringLiteral("SELECT ") + kPlanColumns + QStringLiteral(" FROM TPlan p WHERE p.ModuleID = 1");
    QVariantList params;
    if (start.isValid()) {
        // An end that is missing or lies before the start is replaced by the start, so the span is
        // a single day.
        const QDate last = end.isValid() && end > start ? end : start;
        sql += QStringLiteral(" OR (p.ModuleID BETWEEN 2 AND 6 AND p.PlanStartDate <= ? AND p.PlanEndDate >= ?)");
        params = {DateText::storedDate(start), DateText::storedDate(last)};
    }
    if (!m_dm.OpenQueryInto(rows, sql + kNewestFirst, params)) {
        m_lastError = m_dm.lastError();
        return {};
    }
    return readPlans(rows);
}

// Both ends of this link are rows of TTask, so the condition i.TaskID <> t.TaskID is what keeps an
// item from becoming its own task; such a call inserts nothing and ends in the same error as a
// missing row. No event is emitted, and the progress figures draw on PlanTask alone.
bool PlanLinks::linkItem(qint64 itemId, qint64 taskId)
{
    TDM::Transaction work(m_dm);
    m_dm.ExecSql(QStringLiteral("INSERT OR REPLACE INTO ItemTask (ItemID, TaskID) SELECT i.TaskID, t.TaskID "
                                "FROM TTask i, TTask t WHERE i.TaskID = ? AND t.TaskID = ? AND i.TaskID <> t.TaskID"),
                 {itemId, taskId});
    DataSet found;
    m_dm.OpenQueryInto(found, QStringLiteral("SELECT 1 FROM ItemTask WHERE ItemID = ? AND TaskID = ?"),
                       {itemId, taskId});
    const bool exists = found.isOpen() && found.recordCount() > 0;
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    if (!exists) {
        m_lastError = QStringLiteral("the calendar item or the task no longer exists");
        return false;
    }
    m_lastError.clear();
    return true;
}

// Drops the item's link whatever task it leads to; an item without a link still gives true.
bool PlanLinks::unlinkItem(qint64 itemId)
{
    TDM::Transaction work(m_dm);
    m_dm.ExecSql(QStringLiteral("DELETE FROM ItemTask WHERE ItemID = ?"), {itemId});
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    m_lastError.clear();
    return true;
}

// Gives -1 when the item has no link, when the linked task's row is gone, and also when the query
// fails.
qint64 PlanLinks::taskOfItem(qint64 itemId)
{
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT l.TaskID FROM ItemTask l JOIN TTask t ON t.TaskID = l.TaskID "
                                           "WHERE l.ItemID = ?"),
                            {itemId}) ||
        rows.recordCount() == 0)
        return -1;
    return rows.value(0, 0).toLongLong();
}

// Items come in the order of their own start days, and the join leaves out links whose item is
// gone. A failed query gives an empty list.
QList<qint64> PlanLinks::itemsOfTask(qint64 taskId)
{
    DataSet rows;
    QList<qint64> items;
    if (m_dm.OpenQueryInto(rows,
                           QStringLiteral("SELECT l.ItemID FROM ItemTask l JOIN TTask i ON i.TaskID = l.ItemID "
                                          "WHERE l.TaskID = ? ORDER BY i.TaskStartDate, i.TaskID"),
                           {taskId})) {
        for (int r = 0; r < rows.recordCount(); ++r)
            items.append(rows.value(r, 0).toLongLong());
    }
    return items;
}

// If the read fails the hash is empty, and value() then gives a default PlanProgress.
PlanProgress PlanLinks::progressOf(qint64 planId)
{
    return progressOf(QList<qint64>{planId}).value(planId);
}

// Reads afresh on each call and keeps nothing between calls. The error is copied even when it is
// empty, so a success clears an earlier one.
QHash<qint64, PlanProgress> PlanLinks::progressOf(const QList<qint64>& planIds)
{
    ProgressRollUp rollUp;
    QHash<qint64, PlanProgress> result = rollUp.loadAround(m_dm, planIds);
    m_lastError = rollUp.lastError();
    return result;
}

// Builds the text of one statement from four named steps. Asked holds the plans that can have
// figures: those with links, and kinds 2 to 5, which tasks may reach through nested plans. Periods
// and Nested do the shared part of the counting, and Own adds a plan's direct tasks. The NOT
// EXISTS in Own leaves out the tasks Nested already has, which is why the last SELECT may simply
// add the two counts.
QString PlanLinks::progressStatement()
{
    // Once per kind and period: the tasks of the plans nested in it. Once per plan: its own tasks that no plan
    // nested in its period has. Plans are taken in the order written, as the planner cannot know how few
    // rows each step yields.
    return QStringLiteral(
               "WITH Asked AS MATERIALIZED (SELECT PlanID, ModuleID AS Kind, PlanStartDate AS First, "
               "PlanEndDate AS Last FROM TPlan WHERE PlanID IN (SELECT PlanID FROM PlanTask) OR ModuleID BETWEEN 2 "
               "AND 5), "
               "Periods AS MATERIALIZED (SELECT DISTINCT Kind, First, Last FROM Asked WHERE Kind BETWEEN 2 AND 5 "
               "AND First > '' AND Last > ''), "
               "Nested AS MATERIALIZED (SELECT p.Kind, p.First, p.Last, ") +
           kCountColumns +
           QStringLiteral(" FROM Periods p CROSS JOIN TPlan q ON q.ModuleID > p.Kind AND q.ModuleID <= 6 AND "
                          "q.PlanStartDate >= p.First AND q.PlanStartDate <= p.Last CROSS JOIN PlanTask l ON "
                          "l.PlanID = q.PlanID CROSS JOIN TTask t ON t.TaskID = l.TaskID WHERE ") +
           kCounted +
           QStringLiteral(" GROUP BY p.Kind, p.First, p.Last), "
                          "Own AS MATERIALIZED (SELECT a.PlanID, sum(trim(t.TaskStatus) = '2') AS Finished, "
                          "count(*) AS Counted FROM Asked a CROSS JOIN PlanTask l ON l.PlanID = a.PlanID "
                          "CROSS JOIN TTask t ON t.TaskID = l.TaskID WHERE ") +
           kCounted +
           QStringLiteral(" AND NOT (a.Kind BETWEEN 2 AND 5 AND a.First > '' AND a.Last > '' AND EXISTS (SELECT 1 "
                          "FROM PlanTask m JOIN TPlan q ON q.PlanID = m.PlanID WHERE m.TaskID = l.TaskID AND "
                          "q.ModuleID > a.Kind AND q.ModuleID <= 6 AND q.PlanStartDate >= a.First AND "
                          "q.PlanStartDate <= a.Last)) GROUP BY a.PlanID) "
                          "SELECT PlanID, Finished, Counted FROM (SELECT a.PlanID, coalesce(n.Finished, 0) + "
                          "coalesce(o.Finished, 0) AS Finished, coalesce(n.Counted, 0) + coalesce(o.Counted, 0) AS "
                          "Counted FROM Asked a LEFT JOIN Nested n ON n.Kind = a.Kind AND n.First = a.First AND "
                          "n.Last = a.Last LEFT JOIN Own o ON o.PlanID = a.PlanID) WHERE Counted > 0");
}

QHash<qint64, PlanProgress> PlanLinks::progressOfAll()
{
    // The same figures as progressStatement(), worked out once per period instead of once per plan.
    ProgressRollUp rollUp;
    QHash<qint64, PlanProgress> result = rollUp.load(m_dm);
    m_lastError = rollUp.lastError();
    return result;
}

// Names the plans whose figures a change to this task can alter. If the task serves the week plan
// starting on 30 November 2026, the November, quarter and year plans holding that day are named,
// but not December's, though six of the week's days fall there. UNION drops plans reached in more
// than one way.
QList<qint64> PlanLinks::plansAbove(qint64 taskId)
{
    DataSet rows;
    QList<qint64> plans;
    // The plans the task serves, and every dated plan of a coarser kind whose period holds one's first day.
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT p.PlanID FROM PlanTask l JOIN TPlan p ON p.PlanID = l.PlanID "
                                           "WHERE l.TaskID = ? UNION SELECT o.PlanID FROM PlanTask l "
                                           "JOIN TPlan q ON q.PlanID = l.PlanID JOIN TPlan o "
                                           "ON o.ModuleID BETWEEN 2 AND 5 AND o.ModuleID < q.ModuleID "
                                           "AND o.PlanStartDate <= q.PlanStartDate "
                                           "AND o.PlanEndDate >= q.PlanStartDate "
                                           "WHERE l.TaskID = ? AND q.ModuleID <= 6"),
                            {taskId, taskId})) {
        m_lastError = m_dm.lastError();
        return plans;
    }
    for (int r = 0; r < rows.recordCount(); ++r)
        plans.append(rows.value(r, 0).toLongLong());
    return plans;
}

// Makes the same climb for one plan, beginning with the plan itself. The result is empty if its
// row is gone, whereas ProgressRollUp::plansHolding() names the id even then.
QList<qint64> PlanLinks::plansHolding(qint64 planId)
{
    DataSet rows;
    QList<qint64> plans;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT q.PlanID FROM TPlan q WHERE q.PlanID = ? UNION "
                                           "SELECT o.PlanID FROM TPlan q JOIN TPlan o "
                                           "ON o.ModuleID BETWEEN 2 AND 5 AND o.ModuleID < q.ModuleID "
                                           "AND o.PlanStartDate <= q.PlanStartDate "
                                           "AND o.PlanEndDate >= q.PlanStartDate "
                                           "WHERE q.PlanID = ? AND q.ModuleID <= 6"),
                            {planId, planId})) {
        m_lastError = m_dm.lastError();
        return plans;
    }
    for (int r = 0; r < rows.recordCount(); ++r)
        plans.append(rows.value(r, 0).toLongLong());
    return plans;
}

// Returns the rows removed from both link tables together, or -1 when the commit fails. The signal
// names no ids; it goes out only if something was removed, and is held back inside a caller's
// transaction as in announce().
int PlanLinks::cleanDangling()
{
    int removed = 0;
    {
        TDM::Transaction work(m_dm);
        removed += m_dm.ExecSql(QStringLiteral("DELETE FROM PlanTask WHERE PlanID NOT IN (SELECT PlanID FROM TPlan) "
                                               "OR TaskID NOT IN (SELECT TaskID FROM TTask)"));
        removed += m_dm.ExecSql(QStringLiteral("DELETE FROM ItemTask WHERE ItemID NOT IN (SELECT TaskID FROM TTask) "
                                               "OR TaskID NOT IN (SELECT TaskID FROM TTask)"));
        if (!work.commit()) {
            m_lastError = m_dm.lastError();
            return -1;
        }
    }
    m_lastError.clear();
    if (removed > 0 && !m_dm.inTransaction())
        Q_EMIT LinkEvents::of(m_dm).linksReset();
    return removed;
}

// ---------------------------------------------------------------------------------------------------------------
// ProgressRollUp

namespace {
// A stored date as a Julian day in the statement itself, so that rows come as numbers; 0 when it holds none.
const QString kFirstDay = QStringLiteral("coalesce(CAST(julianday(substr(PlanStartDate, 1, 10)) + 0.5 AS INTEGER), 0)");
// julianday() counts from noon, so a midnight ends in .5: 2000-01-01 gives 2451544.5, and adding
// 0.5 gives 2451545, the number QDate::toJulianDay() has for that day. The two must agree, as
// loadAround() turns these numbers back into a QDate.
const QString kLastDay = QStringLiteral("coalesce(CAST(julianday(substr(PlanEndDate, 1, 10)) + 0.5 AS INTEGER), 0)");
// The longest period, a leap year: a plan holding a day begins at most this many days before it.
constexpr qint64 kLongestPeriod = 366;

// True for year, quarter, month and week plans. A life plan has no period to hold others by, and
// no kind finer than a day plan is looked for.
bool holdsNested(int kind)
{
    return kind >= PlanKind::Year && kind < PlanKind::Day;
}

// The ids are written out as digits instead of bound, so a long list does not run into the limit
// on parameters. An empty list gives "IN ()", which SQLite takes as matching nothing; loadAround()
// gets there when none of the plans asked about exists.
QString idList(const QList<qint64>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}
} // namespace

// Adds the plans that match to m_plans, or brings those already there up to date. The links must
// be read after the plans, since readLinks() skips a plan it does not find, and sortStarts() must
// follow as well, because m_starts is not touched here.
bool ProgressRollUp::readPlans(TDM& dm, const QString& where, const QVariantList& params)
{
    DataSet rows;
    if (!dm.OpenQueryInto(
            rows, QStringLiteral("SELECT PlanID, ModuleID, %1, %2 FROM TPlan WHERE ").arg(kFirstDay, kLastDay) + where,
            params)) {
        // What was read no longer matches the file: nothing more is followed until it is read again.
        m_lastError = dm.lastError();
        m_whole = false;
        return false;
    }
    for (int r = 0; r < rows.recordCount(); ++r) {
        // operator[] makes a missing entry but keeps the tasks of an existing one, so reading a
        // plan a second time loses no links.
        Plan& plan = m_plans[rows.value(r, 0).toLongLong()];
        plan.kind = rows.value(r, 1).toInt();
        // A plan without a first day, or with a last day before it, ends up as 0 to 0 below. That
        // is the mark for having no period, which the other methods test as first <= 0.
        plan.first = rows.value(r, 2).toLongLong();
        plan.last = rows.value(r, 3).toLongLong();
        // A life plan has no period whatever its row says.
        if (plan.kind == PlanKind::Life || plan.first <= 0 || plan.last < plan.first)
            plan.first = plan.last = 0;
    }
    return true;
}

// Stores each link in both directions, from plan to task and from task to plan. Nothing checks
// whether a pair is already there, so the old links of whatever is read again must be taken out
// first, as dropTask() and plansChanged() do; otherwise a task would count twice. Cancelled tasks
// are filtered out by the statement and get neither link nor state.
bool ProgressRollUp::readLinks(TDM& dm, const QString& where)
{
    DataSet rows;
    if (!dm.OpenQueryInto(rows, QStringLiteral("SELECT l.PlanID, l.TaskID, trim(t.TaskStatus) = '2' FROM PlanTask l "
                                               "JOIN TTask t ON t.TaskID = l.TaskID WHERE ") +
                                    kCounted + QStringLiteral(" AND ") + where)) {
        m_lastError = dm.lastError();
        m_whole = false;
        return false;
    }
    for (int r = 0; r < rows.recordCount(); ++r) {
        const qint64 planId = rows.value(r, 0).toLongLong();
        const auto plan = m_plans.find(planId);
        // Links to plans that are gone count nowhere.
        if (plan == m_plans.end())
            continue;
        const qint64 taskId = rows.value(r, 1).toLongLong();
        plan->tasks.append(taskId);
        m_plansOfTask[taskId].append(planId);
        // With a NULL status the comparison is NULL as well, which toInt() reads as 0, so the task
        // is open.
        m_state.insert(taskId, rows.value(r, 2).toInt() == 1 ? State::Finished : State::Open);
    }
    return true;
}

// Rebuilds one list per kind of its dated plans by first day, on which the binary searches in
// progressOf() and plansHolding() rely. It has to run again after readPlans() before new figures
// are worked out. isKnown() also guards the array index, as the kind comes straight from the row.
void ProgressRollUp::sortStarts()
{
    for (auto& list : m_starts)
        list.clear();
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
        const Plan& plan = it.value();
        if (PlanKind::isKnown(plan.kind) && plan.first > 0)
            m_starts[static_cast<std::size_t>(plan.kind)].push_back({plan.first, plan.last, it.key()});
    }
    for (auto& list : m_starts)
        std::sort(list.begin(), list.end());
}

// Starts over and reads the plans that can have figures. Year to week plans are read even without
// links of their own, because tasks may reach them through nested plans; life and day plans matter
// only when linked. m_whole turns true only after both reads and the sort, and tasksChanged() and
// plansChanged() do nothing without it.
QHash<qint64, PlanProgress> ProgressRollUp::load(TDM& dm)
{
    m_plans.clear();
    m_plansOfTask.clear();
    m_state.clear();
    m_lastError.clear();
    m_whole = false;
    if (!readPlans(dm, QStringLiteral("PlanID IN (SELECT PlanID FROM PlanTask) OR ModuleID BETWEEN 2 AND 5"), {}) ||
        !readLinks(dm, QStringLiteral("1"))) {
        m_plans.clear();
        return {};
    }
    sortStarts();
    m_whole = true;
    QHash<qint64, PlanProgress> result = progressOf(m_plans.keys());
    // Plans with nothing counted are left out here, while loadAround() keeps them with zero
    // figures.
    result.removeIf([](const auto& entry) { return entry.value().counted <= 0; });
    return result;
}

// Reads just what the asked plans need: first the plans themselves, then those starting in their
// periods, and last the links of both. m_whole stays false, so the object cannot follow later
// changes from this partial reading.
QHash<qint64, PlanProgress> ProgressRollUp::loadAround(TDM& dm, const QList<qint64>& planIds)
{
    m_plans.clear();
    m_plansOfTask.clear();
    m_state.clear();
    m_lastError.clear();
    m_whole = false;
    if (planIds.isEmpty())
        return {};
    const QString asked = idList(planIds);
    if (!readPlans(dm, QStringLiteral("PlanID IN (%1)").arg(asked), {}))
        return {};
    // The plans nested in the periods asked about, one range of first days per period and finer kind.
    QStringList ranges;
    QVariantList params;
    QSet<std::pair<qint64, qint64>> periods;
    for (auto it = m_plans.cbegin(); it != m_plans.cend(); ++it) {
        const Plan& plan = it.value();
        if (!holdsNested(plan.kind) || plan.first <= 0)
            continue;
        // A year plan gives four ranges, for the quarter, month, week and day plans in it, with
        // three parameters each.
        for (int kind = plan.kind + 1; kind <= PlanKind::Day; ++kind) {
            // The period is packed into one number, so that plans sharing it ask for its ranges
            // once. Two periods could give the same number only if their last days were at least
            // 100000 days, over 270 years, apart.
            if (periods.contains({kind, plan.first * 100000 + plan.last}))
                continue;
            periods.insert({kind, plan.first * 100000 + plan.last});
            ranges.append(QStringLiteral("(ModuleID = ? AND PlanStartDate >= ? AND PlanStartDate < ?)"));
            // The upper bound is the day after the period and is itself excluded: December 2026
            // runs from 1 December 2026 to below 1 January 2027. A plan starting on the 31st thus
            // still falls inside if a time of day is stored behind the date.
            params << kind << DateText::storedDate(QDate::fromJulianDay(plan.first))
                   << DateText::storedDate(QDate::fromJulianDay(plan.last + 1));
        }
    }
    if (!ranges.isEmpty() && !readPlans(dm, ranges.join(QStringLiteral(" OR ")), params))
        return {};
    if (!readLinks(dm, QStringLiteral("l.PlanID IN (%1)").arg(idList(m_plans.keys()))))
        return {};
    sortStarts();
    return progressOf(planIds);
}

// Works from memory alone and answers for each id: one not in m_plans gets empty figures, and one
// given twice is worked out once, so callers may pass lists with repeats.
QHash<qint64, PlanProgress> ProgressRollUp::progressOf(const QList<qint64>& planIds) const
{
    // The tasks are kept beside the counts because each plan's own tasks are checked against them
    // further down.
    struct Nested
    {
        QSet<qint64> tasks;
        PlanProgress progress;
    };
    QHash<QString, Nested> nestedOf; // by kind and period
    QHash<qint64, PlanProgress> result;
    result.reserve(planIds.size());
    for (qint64 planId : planIds) {
        if (result.contains(planId))
            continue;
        const auto found = m_plans.constFind(planId);
        if (found == m_plans.cend()) {
            result.insert(planId, PlanProgress{});
            continue;
        }
        const Plan& plan = found.value();
        const Nested* nested = nullptr;
        if (holdsNested(plan.kind) && plan.first > 0) {
            const QString key = QStringLiteral("%1/%2/%3").arg(plan.kind).arg(plan.first).arg(plan.last);
            auto it = nestedOf.find(key);
            if (it == nestedOf.end()) {
                Nested made;
                // All finer kinds are searched directly by first day, not step by step through the
                // plans between. A day plan for 2 January 2027 lies in the week starting on 28
                // December 2026, and that week counts for the year 2026, but the day plan does
                // not.
                for (int kind = plan.kind + 1; kind <= PlanKind::Day; ++kind) {
                    const auto& list = m_starts[static_cast<std::size_t>(kind)];
                    // Lands on the first plan starting on plan.first or later. As the list is
                    // sorted by first day, the loop can stop at the first plan starting after
                    // plan.last.
                    auto at = std::lower_bound(list.begin(), list.end(), Start{plan.first, 0, 0});
                    for (; at != list.end() && at->first <= plan.last; ++at) {
                        for (qint64 task : m_plans.value(at->planId).tasks)
                            made.tasks.insert(task);
                    }
                }
                // The set has already merged tasks that serve several nested plans, so each is
                // counted once here.
                for (qint64 task : std::as_const(made.tasks)) {
                    ++made.progress.counted;
                    made.progress.finished += m_state.value(task) == State::Finished ? 1 : 0;
                }
                it = nestedOf.insert(key, made);
            }
            // This points into nestedOf and is used only in this turn of the loop, since a later
            // insert may move the entries.
            nested = &it.value();
        }
        // Begins with the nested figures and adds the plan's own tasks that are not among them.
        // Take a year plan with tasks A and B, both open or finished as stored, and a month plan
        // in it with B, finished, and C, open: the nested part is 1 of 2, B is skipped, and an
        // open A makes it 1 of 3.
        PlanProgress progress = nested ? nested->progress : PlanProgress{};
        for (qint64 task : plan.tasks) {
            if (nested && nested->tasks.contains(task))
                continue;
            ++progress.counted;
            progress.finished += m_state.value(task) == State::Finished ? 1 : 0;
        }
        result.insert(planId, progress);
    }
    return result;
}

// Gives the plan itself and the coarser plans whose period holds its first day, taken from memory.
// The id is in the result even when the plan is unknown or has no period, so that its own figures
// are worked out again in any case.
QList<qint64> ProgressRollUp::plansHolding(qint64 planId) const
{
    QList<qint64> plans{planId};
    const auto found = m_plans.constFind(planId);
    if (found == m_plans.cend() || found->first <= 0 || found->kind > PlanKind::Day)
        return plans;
    const qint64 day = found->first;
    for (int kind = PlanKind::Year; kind < found->kind && kind < PlanKind::Day; ++kind) {
        const auto& list = m_starts[static_cast<std::size_t>(kind)];
        // Starts kLongestPeriod days back instead of at the head of the list: for day 2461000 the
        // search begins at 2460634. This rests on no period being longer; those begun in that
        // window but already over are sorted out by the test on last.
        auto at = std::lower_bound(list.begin(), list.end(), Start{day - kLongestPeriod, 0, 0});
        for (; at != list.end() && at->first <= day; ++at) {
            if (at->last >= day)
                plans.append(at->planId);
        }
    }
    return plans;
}

// Takes a task out of both directions of the links and forgets its state, so that readLinks() can
// enter it anew. A task that is deleted or cancelled is not read again and simply stays out.
void ProgressRollUp::dropTask(qint64 taskId)
{
    for (qint64 planId : m_plansOfTask.take(taskId)) {
        const auto plan = m_plans.find(planId);
        if (plan != m_plans.end())
            plan->tasks.removeOne(taskId);
    }
    m_state.remove(taskId);
}

QHash<qint64, PlanProgress> ProgressRollUp::tasksChanged(TDM& dm, const QList<qint64>& taskIds)
{
    // Figures from part of the plans would be wrong for the plans holding others.
    if (!m_whole || taskIds.isEmpty())
        return {};
    // Collects the plans to work out again in two rounds: here those the tasks served until now,
    // and after the links are read those they serve from now on. A task moved from one month plan
    // to another thus alters both.
    QList<qint64> touched;
    for (qint64 taskId : taskIds) {
        for (qint64 planId : m_plansOfTask.value(taskId))
            touched += plansHolding(planId);
        dropTask(taskId);
    }
    // Plans the tasks now serve that were not read yet (made since) are read first.
    DataSet unknown;
    const QString tasks = idList(taskIds);
    if (!dm.OpenQueryInto(unknown,
                          QStringLiteral("SELECT DISTINCT PlanID FROM PlanTask WHERE TaskID IN (%1)").arg(tasks))) {
        m_lastError = dm.lastError();
        m_whole = false;
        return {};
    }
    // Life and day plans without links are not read by load(), so they can turn up here with their
    // first task.
    QList<qint64> missing;
    for (int r = 0; r < unknown.recordCount(); ++r) {
        const qint64 planId = unknown.value(r, 0).toLongLong();
        if (!m_plans.contains(planId))
            missing.append(planId);
    }
    if (!missing.isEmpty()) {
        if (!readPlans(dm, QStringLiteral("PlanID IN (%1)").arg(idList(missing)), {}))
            return {};
        // Needed before plansHolding() and progressOf() run below, as the plans just read are not
        // in the sorted lists yet.
        sortStarts();
    }
    if (!readLinks(dm, QStringLiteral("l.TaskID IN (%1)").arg(tasks)))
        return {};
    for (qint64 taskId : taskIds) {
        for (qint64 planId : m_plansOfTask.value(taskId))
            touched += plansHolding(planId);
    }
    // A plan that lost its last task comes back with zero figures instead of being left out, so
    // the caller can replace the old ones.
    return progressOf(touched);
}

// Takes the given plans out of memory, reads them and their links again, and returns new figures
// for them and for the plans holding them before or after the change. A week plan moved from
// November to December alters both months. A deleted plan finds no row, stays out and is answered
// with zero figures.
QHash<qint64, PlanProgress> ProgressRollUp::plansChanged(TDM& dm, const QList<qint64>& planIds)
{
    if (!m_whole || planIds.isEmpty())
        return {};
    QList<qint64> touched;
    for (qint64 planId : planIds) {
        // Must come before take(), because the old period is looked up in m_plans.
        touched += plansHolding(planId);
        // For an id given twice the second take() yields an empty plan, so nothing is removed
        // again.
        const Plan plan = m_plans.take(planId);
        for (qint64 taskId : plan.tasks)
            m_plansOfTask[taskId].removeOne(planId);
    }
    const QString plans = idList(planIds);
    if (!readPlans(dm, QStringLiteral("PlanID IN (%1)").arg(plans), {}) ||
        !readLinks(dm, QStringLiteral("l.PlanID IN (%1)").arg(plans)))
        return {};
    // Until this point m_starts still described the old periods; the second round of
    // plansHolding() needs the new ones.
    sortStarts();
    for (qint64 planId : planIds)
        touched += plansHolding(planId);
    return progressOf(touched);
}

// Finds the task behind a calendar item known by its TaskAutoID. An empty id, an item without a
// linked task and a failed query all give nullopt. Should several linked items carry the same id,
// the one with the lowest TaskID decides.
std::optional<BlockedTask> PlanLinks::blockedTaskOf(const QString& itemAutoId)
{
    if (itemAutoId.isEmpty())
        return std::nullopt;
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows,
                            QStringLiteral("SELECT t.TaskID, t.TaskTitle, t.TaskStatus FROM TTask i JOIN ItemTask l ON "
                                           "l.ItemID = i.TaskID JOIN TTask t ON t.TaskID = l.TaskID WHERE "
                                           "i.TaskAutoID = ? ORDER BY i.TaskID LIMIT 1"),
                            {itemAutoId}) ||
        rows.recordCount() == 0)
        return std::nullopt;
    return BlockedTask{rows.value(0, 0).toLongLong(), rows.value(0, 1).toString().trimmed(),
                       rows.value(0, 2).toString()};
}

// Maps each item that has a linked task to that task's status as stored, untrimmed; items without
// one are missing from the result.
QHash<QString, QString> PlanLinks::blockedStates(const QStringList& itemAutoIds)
{
    // Bound parameters per statement stay well under the engine's limit.
    constexpr qsizetype kChunk = 400;
    QHash<QString, QString> states;
    // mid() shortens the last piece by itself: 900 ids are asked for as 400, 400 and 100. If a
    // query fails, the loop ends and the states found so far are returned.
    for (qsizetype at = 0; at < itemAutoIds.size(); at += kChunk) {
        const QStringList chunk = itemAutoIds.mid(at, kChunk);
        QStringList marks;
        marks.fill(QStringLiteral("?"), chunk.size());
        DataSet rows;
        if (!m_dm.OpenQueryInto(rows,
                                QStringLiteral("SELECT i.TaskAutoID, t.TaskStatus FROM TTask i JOIN ItemTask l ON "
                                               "l.ItemID = i.TaskID JOIN TTask t ON t.TaskID = l.TaskID WHERE "
                                               "i.TaskAutoID IN (%1)")
                                    .arg(marks.join(QLatin1Char(','))),
                                QVariantList(chunk.begin(), chunk.end())))
            break;
        for (int r = 0; r < rows.recordCount(); ++r)
            states.insert(rows.value(r, 0).toString(), rows.value(r, 1).toString());
    }
    return states;
}

// Lists the tasks, neither completed nor cancelled, whose linked calendar items have all ended by
// now. MAX takes the latest end: a task with items ending at 10:00 and 14:00 is not listed at
// 11:00, but is from 14:00 on. Tasks without a linked item never appear, as the query starts from
// ItemTask.
QList<std::pair<qint64, QString>> PlanLinks::tasksBlockedUntil(const QDateTime& now)
{
    QList<std::pair<qint64, QString>> tasks;
    DataSet rows;
    if (!m_dm.OpenQueryInto(
            rows,
            QStringLiteral("SELECT t.TaskID, t.TaskTitle FROM ItemTask l JOIN TTask t ON t.TaskID = l.TaskID "
                           "JOIN TTask i ON i.TaskID = l.ItemID WHERE COALESCE(t.TaskStatus, '') NOT IN (?, ?) "
                           "GROUP BY t.TaskID, t.TaskTitle HAVING MAX(i.TaskEndDate) <= ? ORDER BY t.TaskID"),
            {QString(TaskState::Completed), QString(TaskState::Cancelled), DateText::fromDateTime(now)})) {
        m_lastError = m_dm.lastError();
        return tasks;
    }
    tasks.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r)
        tasks.append({rows.value(r, 0).toLongLong(), rows.value(r, 1).toString().trimmed()});
    return tasks;
}
