/*
 * Stores which tasks serve which plans (PlanTask) and which task a calendar item stands for
 * (ItemTask), and works out from the plan links how far each plan has come. Writes run in a
 * TDM::Transaction; once a plan link is committed, the ids concerned go out as signals of the one
 * LinkEvents object that belongs to the TDM. A plan's figures cover its own tasks and those of
 * finer plans that start in its period. That rule is written out separately in progressOf,
 * progressStatement and progressOfAll, and turned round in plansAbove and plansHolding, so a
 * change to it has to be made in all of them.
 */
#include "plans/PlanLinks.h"

#include "plans/PlanPeriod.h"
#include "storage/DateText.h"
#include "storage/FDataModule.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace {
// Object name under which LinkEvents::of finds the events object among the children of the TDM.
const QString kEventsName = QStringLiteral("daycairnLinkEvents");

// Drops the time of day; a value that gives no valid date and time comes back as an invalid QDate.
QDate dateOf(const DataSet& rows, int row, int col)
{
    return DateText::toDateTime(rows.value(row, col).toString()).date();
}

// The kinds of plan that nest in a plan of this kind: every finer kind. Plans of no known kind, and life
// plans, which have no period, hold no nested plans.
QString finerKinds(int kind)
{
    // Gives the list for an SQL IN clause: kind 4 yields "5,6". Life plans, day plans and unknown
    // kinds yield an empty string, on which progressOf leaves out the nested part of its query.
    QStringList kinds;
    if (kind >= PlanKind::Year && kind < PlanKind::Day) {
        for (int k = kind + 1; k <= PlanKind::Day; ++k)
            kinds.append(QString::number(k));
    }
    return kinds.join(u',');
}

// A task counts toward a plan when it serves the plan itself or a plan nested in its period; it counts once
// however many of them it serves. A nested plan is one of a finer kind whose first day lies in the plan's
// period: a quarter plan in its year, a week plan in the month where it starts. Cancelled tasks count as
// neither finished nor open.
const QString kCountColumns =
    QStringLiteral("count(DISTINCT CASE WHEN trim(t.TaskStatus) = '2' THEN t.TaskID END) AS Finished, "
                   "count(DISTINCT t.TaskID) AS Counted");
// The coalesce keeps tasks whose status is NULL in the count: NULL <> '4' is NULL in SQL, and a
// WHERE clause would drop the row.
const QString kCounted = QStringLiteral("coalesce(trim(t.TaskStatus), '') <> '4'");

// Shared by the queries that select kPlanColumns. Fields are looked up by name, so the order of
// the columns in the SELECT does not matter here.
QList<LinkedPlan> readPlans(const DataSet& rows)
{
    QList<LinkedPlan> plans;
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
        // A life plan has no period, so its first and last stay invalid dates whatever the row
        // holds.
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
// The columns and the sort order above both use the alias p, so a query built from them has to
// name TPlan as p.
const QString kPlanColumns = QStringLiteral("p.PlanID, p.ModuleID, p.PlanTitle, p.PlanStartDate, p.PlanEndDate");
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// LinkEvents

LinkEvents::LinkEvents(QObject* parent) : QObject(parent)
{
    // Without this name LinkEvents::of would not find the object again and would make another at
    // each call, leaving receivers connected to one that no longer sends.
    setObjectName(kEventsName);
}

// Made at first use as a child of the TDM, which then owns and deletes it. Senders and receivers
// that pass the same TDM therefore meet at the same object.
LinkEvents& LinkEvents::of(TDM& dm)
{
    if (auto* events = dm.findChild<LinkEvents*>(kEventsName, Qt::FindDirectChildrenOnly))
        return *events;
    return *new LinkEvents(&dm);
}

// ---------------------------------------------------------------------------------------------------------------
// PlanLinks

PlanLinks::PlanLinks(TDM& dm) : m_dm(dm) {}

// Called after the commit, so that a receiver that reads the database at once finds the new links.
// The plan signal goes out before the task signal.
void PlanLinks::announce(qint64 taskId, const QList<qint64>& planIds)
{
    // Inside a caller's transaction nothing lasts yet: the caller announces once it committed.
    if (m_dm.inTransaction())
        return;
    LinkEvents& events = LinkEvents::of(m_dm);
    Q_EMIT events.plansChanged(planIds);
    Q_EMIT events.tasksChanged({taskId});
}

// Returns true when the link stands at the end, whether this call made it or it was there before.
// Returns false with a text in m_lastError when the commit fails, or when no link could be made
// because the plan is gone, or the task is gone or not displayed.
bool PlanLinks::link(qint64 planId, qint64 taskId)
{
    TDM::Transaction work(m_dm);
    // The link is only made between rows that exist, so that no write leaves a dangling one.
    m_dm.ExecSql(QStringLiteral("INSERT OR IGNORE INTO PlanTask (PlanID, TaskID) SELECT p.PlanID, t.TaskID "
                                "FROM TPlan p, TTask t WHERE p.PlanID = ? AND t.TaskID = ? AND t.TaskDisplay = 'Y'"),
                 {planId, taskId});
    // The insert adds no row both when the link is already there and when the plan or task is
    // missing. Reading the link back tells these two cases apart.
    DataSet found;
    m_dm.OpenQueryInto(found, QStringLiteral("SELECT 1 FROM PlanTask WHERE PlanID = ? AND TaskID = ?"),
                       {planId, taskId});
    const bool exists = found.isOpen() && found.recordCount() > 0;
    if (!work.commit()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    // The commit went through but stored nothing new, so there is nothing to announce.
    if (!exists) {
        m_lastError = QStringLiteral("the plan or the task no longer exists");
        return false;
    }
    m_lastError.clear();
    announce(taskId, {planId});
    return true;
}

// Removing a link that does not exist also succeeds and is announced like any other removal.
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

// Replaces the whole set of plans a task serves; an empty list takes away every link. Ids of plans
// that no longer exist select no row in the insert and are passed over without an error.
bool PlanLinks::setPlansOfTask(qint64 taskId, const QList<qint64>& planIds)
{
    // Plans that lose the task need new figures as much as those that gain it, so the old links
    // are read before the delete. Old plans 1 and 2 with new plans 2 and 3 give 2, 3, 1, 2: an id
    // may be announced twice.
    QList<qint64> changed = planIds;
    for (const LinkedPlan& plan : plansOfTask(taskId))
        changed.append(plan.planId);
    // The delete and the inserts share one transaction, so the old set gives way to the new one in
    // a single commit.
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

// Lists the tasks linked to the plan itself, by start date, cancelled ones included; tasks of
// nested plans are not in it. An empty list can mean no tasks or a failed read. The failure sets
// m_lastError, but a successful read does not clear an older text there.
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

// The join with TPlan passes over links whose plan is gone. Since setPlansOfTask relies on this
// list to announce the old plans, it has to name every plan the task serves.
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

// Joins TPlan so that a link left behind by a deleted plan does not count. A failed read answers
// false, the same as no link.
bool PlanLinks::isLinked(qint64 taskId)
{
    DataSet rows;
    return m_dm.OpenQueryInto(rows,
                              QStringLiteral("SELECT 1 FROM PlanTask l JOIN TPlan p ON p.PlanID = l.PlanID "
                                             "WHERE l.TaskID = ? LIMIT 1"),
                              {taskId}) &&
           rows.recordCount() > 0;
}

// Finds the plans a task with these dates could serve. Life plans match in any case; a dated plan
// has to hold the whole span from start to end. For 3 to 5 March a month plan of March matches,
// but a week plan that ends on 4 March does not.
QList<LinkedPlan> PlanLinks::plansCovering(const QDate& start, const QDate& end)
{
    DataSet rows;
    QString sql = QStringLiteral("SELECT ") + kPlanColumns + QStringLiteral(" FROM TPlan p WHERE p.ModuleID = 1");
    QVariantList params;
    if (start.isValid()) {
        // A missing end, or one before the start, makes the span the start day alone. Without a
        // valid start this block is skipped and life plans alone are found.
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

// Both sides of the link are rows of TTask: i is the calendar item, t the task it stands for. The
// last condition keeps an item from being linked to itself. No LinkEvents signal follows, as plan
// progress is counted from PlanTask and does not read ItemTask.
bool PlanLinks::linkItem(qint64 itemId, qint64 taskId)
{
    TDM::Transaction work(m_dm);
    m_dm.ExecSql(QStringLiteral("INSERT OR REPLACE INTO ItemTask (ItemID, TaskID) SELECT i.TaskID, t.TaskID "
                                "FROM TTask i, TTask t WHERE i.TaskID = ? AND t.TaskID = ? AND i.TaskID <> t.TaskID"),
                 {itemId, taskId});
    // As in link(), reading the row back shows whether both ends were there to be linked.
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

// Succeeds as well when the item had no task.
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

// Returns -1 when the item has no task, when the linked task is gone and when the read fails;
// callers cannot tell these apart.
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

// Joins the item's own TTask row, both to sort by its start and to leave out items that are gone.
// A failed read gives an empty list and leaves m_lastError as it was.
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

// A plan that is missing or could not be read gives a default PlanProgress.
PlanProgress PlanLinks::progressOf(qint64 planId)
{
    return progressOf(QList<qint64>{planId}).value(planId);
}

// Meant for a few plans, as each one takes two queries; progressOfAll does the whole table in two.
// A plan without counted tasks still gets an entry with zeros, because the count query returns a
// row even then. Plans that do not exist or could not be read have no entry.
QHash<qint64, PlanProgress> PlanLinks::progressOf(const QList<qint64>& planIds)
{
    QHash<qint64, PlanProgress> result;
    for (qint64 planId : planIds) {
        if (result.contains(planId))
            continue;
        DataSet plan;
        if (!m_dm.OpenQueryInto(plan,
                                QStringLiteral("SELECT ModuleID, PlanStartDate, PlanEndDate FROM TPlan "
                                               "WHERE PlanID = ?"),
                                {planId}) ||
            plan.recordCount() == 0)
            continue;
        const QString kinds = finerKinds(plan.value(0, 0).toInt());
        QString members = QStringLiteral("SELECT TaskID FROM PlanTask WHERE PlanID = ?");
        QVariantList params{planId};
        // Both ends of the period are needed to find nested plans. A year plan from 2024-01-01 to
        // 2024-12-31 takes in a week plan that starts on 2024-12-30, although that week ends in
        // January: the first day alone decides.
        if (!kinds.isEmpty() && !plan.value(0, 1).isNull() && !plan.value(0, 2).isNull()) {
            members += QStringLiteral(" UNION SELECT l.TaskID FROM TPlan q JOIN PlanTask l ON l.PlanID = q.PlanID "
                                      "WHERE q.ModuleID IN (%1) AND q.PlanStartDate >= ? AND q.PlanStartDate <= ?")
                           .arg(kinds);
            // The values have to follow the order of the question marks in members: the plan id
            // first, then the first and the last day.
            params << plan.value(0, 1) << plan.value(0, 2);
        }
        DataSet counts;
        if (!m_dm.OpenQueryInto(counts,
                                QStringLiteral("SELECT ") + kCountColumns +
                                    QStringLiteral(" FROM TTask t WHERE t.TaskID IN (") + members +
                                    QStringLiteral(") AND ") + kCounted,
                                params) ||
            counts.recordCount() == 0) {
            m_lastError = m_dm.lastError();
            continue;
        }
        // Column 0 is Finished and column 1 Counted, in the order kCountColumns lists them.
        result.insert(planId, PlanProgress{counts.value(0, 0).toInt(), counts.value(0, 1).toInt()});
    }
    return result;
}

// Returns SQL that yields PlanID, Finished and Counted for each plan with at least one counted
// task. A week plan inside a month and a year gives the pairs week-week, month-week and year-week,
// so its tasks reach all three. A task that serves both the month and the week reaches the month
// twice, and the DISTINCT counts it once. Life plans pair with themselves alone.
QString PlanLinks::progressStatement()
{
    // Each plan paired with itself and with every plan nested in its period, then the tasks those serve.
    return QStringLiteral("WITH Nest(Outer, Inner) AS ("
                          "SELECT PlanID, PlanID FROM TPlan WHERE PlanID IN (SELECT PlanID FROM PlanTask) "
                          "UNION ALL SELECT p.PlanID, q.PlanID FROM TPlan p JOIN TPlan q "
                          "ON q.PlanStartDate >= p.PlanStartDate AND q.PlanStartDate <= p.PlanEndDate "
                          "AND q.ModuleID > p.ModuleID AND q.ModuleID <= 6 "
                          "WHERE p.ModuleID BETWEEN 2 AND 5 AND q.PlanID IN (SELECT PlanID FROM PlanTask)) "
                          "SELECT n.Outer AS PlanID, ") +
           kCountColumns +
           QStringLiteral(" FROM Nest n JOIN PlanTask l ON l.PlanID = n.Inner JOIN TTask t ON t.TaskID = l.TaskID "
                          "WHERE ") +
           kCounted + QStringLiteral(" GROUP BY n.Outer");
}

// Reads plans and links with two queries and does the nesting in memory. Plans without a counted
// task are missing from the result, unlike in progressOf, which reports them with zeros. After a
// failed read the result is empty and m_lastError is set.
QHash<qint64, PlanProgress> PlanLinks::progressOfAll()
{
    // The same figures as progressStatement(), worked out once per period instead of once per plan: plans of
    // one kind and period share their nested tasks, so a folder with many plans per period costs no more.
    QHash<qint64, PlanProgress> result;
    // Kinds 2 to 5 are read even without links of their own, because tasks of nested plans may
    // count toward them.
    DataSet plans;
    DataSet links;
    if (!m_dm.OpenQueryInto(plans, QStringLiteral("SELECT PlanID, ModuleID, PlanStartDate, PlanEndDate FROM TPlan "
                                                  "WHERE PlanID IN (SELECT PlanID FROM PlanTask) OR "
                                                  "ModuleID BETWEEN 2 AND 5")) ||
        !m_dm.OpenQueryInto(links, QStringLiteral("SELECT l.PlanID, l.TaskID, trim(t.TaskStatus) = '2' FROM PlanTask l "
                                                  "JOIN TTask t ON t.TaskID = l.TaskID WHERE ") +
                                       kCounted)) {
        m_lastError = m_dm.lastError();
        return result;
    }
    // The query has already left out cancelled tasks, so every task collected here counts. One
    // with a NULL status gives NULL for the comparison, which reads as 0: counted, but not
    // finished.
    QHash<qint64, QList<qint64>> tasksOf;
    QSet<qint64> finished;
    for (int r = 0; r < links.recordCount(); ++r) {
        const qint64 task = links.value(r, 1).toLongLong();
        tasksOf[links.value(r, 0).toLongLong()].append(task);
        if (links.value(r, 2).toInt() == 1)
            finished.insert(task);
    }
    struct Plan
    {
        qint64 id;
        int kind;
        QString first;
        QString last;
    };
    // Plans with tasks by kind, in order of their first day, to find those starting within a period.
    std::array<std::vector<Plan>, PlanKind::Day + 1> byKind;
    std::vector<Plan> all;
    for (int r = 0; r < plans.recordCount(); ++r) {
        Plan plan{plans.value(r, 0).toLongLong(), plans.value(r, 1).toInt(), plans.value(r, 2).toString(),
                  plans.value(r, 3).toString()};
        all.push_back(plan);
        // The kind is used as an array index, so the check for a known kind has to come first.
        // Plans without tasks add nothing to a period and are left out.
        if (PlanKind::isKnown(plan.kind) && !plan.first.isEmpty() && tasksOf.contains(plan.id))
            byKind[static_cast<std::size_t>(plan.kind)].push_back(plan);
    }
    // The lower_bound below needs this order. Days are compared as stored text, which follows the
    // calendar because the year comes first, then month and day.
    for (auto& list : byKind)
        std::sort(list.begin(), list.end(), [](const Plan& a, const Plan& b) { return a.first < b.first; });
    struct Nested
    {
        QSet<qint64> tasks;
        PlanProgress progress;
    };
    QHash<QString, Nested> nestedOf; // by kind and period
    for (const Plan& plan : all) {
        QSet<qint64> own;
        for (qint64 task : tasksOf.value(plan.id))
            own.insert(task);
        // A plan that cannot hold others, or lacks either end of its period, gets its own tasks
        // alone.
        const bool holds =
            plan.kind >= PlanKind::Year && plan.kind < PlanKind::Day && !plan.first.isEmpty() && !plan.last.isEmpty();
        const Nested* nested = nullptr;
        if (holds) {
            const QString key = QString::number(plan.kind) + plan.first + plan.last;
            auto it = nestedOf.find(key);
            if (it == nestedOf.end()) {
                Nested found;
                QSet<qint64>& tasks = found.tasks;
                for (int kind = plan.kind + 1; kind <= PlanKind::Day; ++kind) {
                    const auto& list = byKind[static_cast<std::size_t>(kind)];
                    // Jumps to the first plan that starts on or after the period's first day, then
                    // walks on until one starts after its last. For a second quarter and plans
                    // starting on 1 April, 8 April and 1 July, the first two are taken.
                    auto at = std::lower_bound(list.begin(), list.end(), plan.first,
                                               [](const Plan& p, const QString& day) { return p.first < day; });
                    for (; at != list.end() && at->first <= plan.last; ++at) {
                        for (qint64 task : tasksOf.value(at->id))
                            tasks.insert(task);
                    }
                }
                // Counted only once the set is full, so a task served by both a month plan and a
                // week plan of the period counts once.
                for (qint64 task : tasks) {
                    ++found.progress.counted;
                    found.progress.finished += finished.contains(task) ? 1 : 0;
                }
                it = nestedOf.insert(key, found);
            }
            // Points into nestedOf, and an insert there may move the entries. The pointer is
            // therefore used up in this pass of the loop and not kept for the next.
            nested = &it.value();
        }
        // Works on a copy, as other plans of the same kind and period start from the same shared
        // figures. With 3 of 5 nested tasks finished and own tasks 7 and 9, where 7 is already
        // among the nested ones and 9 is finished, the plan ends at 4 of 6.
        PlanProgress progress = nested ? nested->progress : PlanProgress{};
        for (qint64 task : own) {
            if (nested && nested->tasks.contains(task))
                continue;
            ++progress.counted;
            progress.finished += finished.contains(task) ? 1 : 0;
        }
        if (progress.counted > 0)
            result.insert(plan.id, progress);
    }
    return result;
}

// Names the plans whose progress may change when this task changes, by following the nesting rule
// upwards. A task of a week plan starting on 30 April gives that week plan, the April plan, its
// quarter and its year, as far as they exist. Life plans appear only when the task serves them
// directly. UNION lists each plan once.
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

// The same upward search starting from a plan, which is itself part of the result. It reads the
// plan's kind and first day from TPlan, so once the row is deleted the result is empty: ask before
// deleting or moving a plan.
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

// Drops links that have lost their plan, item or task. Returns how many were removed, or -1 when
// the commit fails.
int PlanLinks::cleanDangling()
{
    int removed = 0;
    {
        // This block ends the life of the transaction object before inTransaction() is asked
        // below, so that the answer concerns a transaction of the caller.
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
    // The deletes do not tell which links went, so receivers get a general reset in place of ids.
    // Nothing is sent when nothing was removed or while a caller's transaction is open.
    if (removed > 0 && !m_dm.inTransaction())
        Q_EMIT LinkEvents::of(m_dm).linksReset();
    return removed;
}
