/*
 * Reviews plans whose period is over: it finds them, moves their open tasks to the following plan
 * or cancels them, and writes the counts into the plan's ZJ1 body. Reads share the data module's
 * single query, DMQuery, so each method copies its rows into value structs and closes the query
 * before the next statement runs. carry() leans on nextPlan() for the target plan and on PlanLinks
 * for moving the link. The signal to open views goes out only after the transaction has ended, and
 * a failed write leaves its reason in m_lastError.
 */
#include "core/plans/PlanReview.h"

#include "core/common/BodyFormat.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <utility>

namespace {
bool isMonthEnd(const QDate& date)
{
    return date.day() == date.daysInMonth();
}

// Drops the time of day. A text that holds no date gives a null date, from which
// ComputePlanPeriod() makes a plan without a period.
QDate storedDay(const QString& text)
{
    QDate date;
    QTime time;
    return DateText::toWallClock(text, date, time) ? date : QDate();
}

// The stored text moved on by one period; the time of day stays. Texts that hold no date stay as they are.
QString shiftedText(int kind, const QString& text)
{
    QDate date;
    QTime time;
    // The zero date is kept even if it parses, because one period later it would no longer equal
    // the marker this test looks for.
    if (text.trimmed().isEmpty() || !DateText::toWallClock(text, date, time) || text == DateText::zeroDate())
        return text;
    return DateText::fromWallClock(ShiftByPeriod(kind, date), time);
}

constexpr const char* kPlanColumns = "PlanID, ModuleID, PlanTime, PlanTitle";

// The summary line of a plan with any counts, the tasks carried read back as "carried". A pattern naming that
// count twice gives no valid expression: nothing is then taken for an earlier line.
QRegularExpression summaryMatcher(const QString& pattern, const ReviewPlan& plan)
{
    static const QRegularExpression marker(QStringLiteral("%([1-5])"));
    // Trimmed because writeSummary() trims each paragraph before matching. The fixed text is
    // escaped, so a piece such as "(%3 done)" matches literal brackets around any number of up to
    // six digits, while %1 and %2 must be this plan's own days.
    const QString text = pattern.trimmed();
    QString expression = QStringLiteral("^");
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expression += QRegularExpression::escape(text.mid(at, match.capturedStart() - at));
        at = match.capturedEnd();
        switch (match.captured(1).toInt()) {
        case 1:
            expression += QRegularExpression::escape(plan.period.start());
            break;
        case 2:
            expression += QRegularExpression::escape(plan.period.end());
            break;
        case 4:
            expression += QStringLiteral("(?<carried>\\d{1,6})");
            break;
        // The finished and cancelled counts may have changed since the earlier review, so any
        // number matches; they are replaced, not added up.
        default:
            expression += QStringLiteral("\\d{1,6}");
            break;
        }
    }
    return QRegularExpression(expression + QRegularExpression::escape(text.mid(at)) + QStringLiteral("$"));
}
} // namespace

QDate ShiftByPeriod(int kind, const QDate& date)
{
    if (!date.isValid())
        return date;
    int months = 0;
    switch (kind) {
    case PlanKind::Day:
        return date.addDays(1);
    case PlanKind::Week:
        return date.addDays(7);
    case PlanKind::Month:
        months = 1;
        break;
    case PlanKind::Quarter:
        months = 3;
        break;
    case PlanKind::Year:
        months = 12;
        break;
    default:
        return date;
    }
    // addMonths() clamps to the length of the month reached: 30 January gives 28 February, or 29
    // in a leap year. 30 April first gives 30 May and, being a month's end, is then raised to 31
    // May.
    const QDate moved = date.addMonths(months);
    // A task due at a month's end stays due at the month's end.
    if (isMonthEnd(date))
        return QDate(moved.year(), moved.month(), moved.daysInMonth());
    return moved;
}

bool ReviewTask::finished() const
{
    return status.trimmed() == TaskState::Completed;
}

bool ReviewTask::cancelled() const
{
    return status.trimmed() == TaskState::Cancelled;
}

PlanReview::PlanReview(TDM& dm, KindTemplates templates, QStringList kindNames)
    : m_dm(dm), m_templates(std::move(templates)), m_kindNames(std::move(kindNames))
{
}

// Needs DMQuery open on a row selected with kPlanColumns. Kind names start at index 0, so kind 1
// reads entry 0; a kind outside the list gets an empty name instead of failing.
ReviewPlan PlanReview::fromCurrentRow() const
{
    const DataSet& rows = m_dm.DMQuery;
    ReviewPlan plan;
    plan.id = rows.fieldByName(QStringLiteral("PlanID")).toLongLong();
    plan.kind = rows.fieldByName(QStringLiteral("ModuleID")).toInt();
    plan.title = rows.fieldText(QStringLiteral("PlanTitle")).trimmed();
    plan.period = ComputePlanPeriod(plan.kind, storedDay(rows.fieldText(QStringLiteral("PlanTime"))),
                                    m_kindNames.value(plan.kind - 1));
    return plan;
}

ReviewPlan PlanReview::plan(qint64 planId) const
{
    m_dm.OpenQuery(QStringLiteral("SELECT %1 FROM TPlan WHERE PlanID = ?").arg(QLatin1String(kPlanColumns)), {planId});
    ReviewPlan plan;
    // A failed query and a missing row look alike to the caller: the id stays -1 and m_lastError
    // is not touched.
    if (m_dm.DMQuery.isOpen() && m_dm.DMQuery.recordCount() > 0)
        plan = fromCurrentRow();
    m_dm.DMQuery.close();
    return plan;
}

QList<ReviewPlan> PlanReview::endedPlans(const QDate& today, const QDate& since) const
{
    // The stored end is only a hint for the statement; the period is worked out again from kind and date.
    m_dm.OpenQuery(QStringLiteral("SELECT %1 FROM TPlan WHERE ModuleID BETWEEN 2 AND 6 AND PlanEndDate >= ? AND "
                                  "PlanEndDate < ? ORDER BY PlanEndDate DESC, PlanID DESC")
                       .arg(QLatin1String(kPlanColumns)),
                   {DateText::storedDate(since), DateText::storedDate(today)});
    QList<ReviewPlan> plans;
    if (m_dm.DMQuery.isOpen()) {
        for (m_dm.DMQuery.first(); !m_dm.DMQuery.eof(); m_dm.DMQuery.next()) {
            ReviewPlan plan = fromCurrentRow();
            // A plan must pass twice, by its stored end in the statement and by its computed end
            // here. The start of the range counts and today does not: on 1 March a month plan for
            // February has ended, while a day plan for 1 March is still running.
            if (plan.period.last.isValid() && plan.period.last < today && plan.period.last >= since)
                plans.append(std::move(plan));
        }
    }
    m_dm.DMQuery.close();
    return plans;
}

QList<ReviewTask> PlanReview::tasks(qint64 planId) const
{
    // The inner join leaves out links whose task row is gone. Status and dates are handed on as
    // stored text, to be interpreted by ReviewTask and shiftedText().
    m_dm.OpenQuery(QStringLiteral("SELECT t.TaskID, t.TaskTitle, t.TaskStatus, t.TaskStartDate, t.TaskEndDate "
                                  "FROM PlanTask l JOIN TTask t ON t.TaskID = l.TaskID WHERE l.PlanID = ? "
                                  "ORDER BY t.TaskStartDate, t.TaskID"),
                   {planId});
    QList<ReviewTask> list;
    DataSet& rows = m_dm.DMQuery;
    if (rows.isOpen()) {
        for (rows.first(); !rows.eof(); rows.next()) {
            list.append({rows.fieldByName(QStringLiteral("TaskID")).toLongLong(),
                         rows.fieldText(QStringLiteral("TaskTitle")).trimmed(),
                         rows.fieldText(QStringLiteral("TaskStatus")), rows.fieldText(QStringLiteral("TaskStartDate")),
                         rows.fieldText(QStringLiteral("TaskEndDate"))});
        }
    }
    rows.close();
    return list;
}

QList<ReviewPlan> PlanReview::withOpenTasks(const QList<ReviewPlan>& plans) const
{
    QList<ReviewPlan> open;
    for (const ReviewPlan& plan : plans) {
        // Runs one query per plan through the shared DMQuery, which is why the plans come in as a
        // finished list and not as an open result. A plan without linked tasks is left out.
        const QList<ReviewTask> linked = tasks(plan.id);
        if (std::any_of(linked.begin(), linked.end(),
                        [](const ReviewTask& task) { return !task.finished() && !task.cancelled(); }))
            open.append(plan);
    }
    return open;
}

qint64 PlanReview::nextPlan(const ReviewPlan& plan, const QDate& today)
{
    // A plan without a period, such as a life plan, has no successor; m_lastError is not set in
    // this case.
    if (!plan.period.last.isValid())
        return -1;
    // The day after the last one always falls in the following period: a January plan ends on 31
    // January, so 1 February yields the whole of February.
    const PlanPeriod next = ComputePlanPeriod(plan.kind, plan.period.last.addDays(1), m_kindNames.value(plan.kind - 1));
    // The upper bound runs to the last second of the period, so that a PlanTime with a time of day
    // on the last day is still found. Of several matching plans the lowest PlanID is taken.
    m_dm.OpenQuery(
        QStringLiteral("SELECT PlanID FROM TPlan WHERE ModuleID = ? AND PlanTime >= ? AND PlanTime <= ? "
                       "ORDER BY PlanID LIMIT 1"),
        {plan.kind, DateText::storedDate(next.first), DateText::fromWallClock(next.last, QTime(23, 59, 59))});
    qint64 found = -1;
    if (m_dm.DMQuery.isOpen() && m_dm.DMQuery.recordCount() > 0)
        found = m_dm.DMQuery.fieldByName(QStringLiteral("PlanID")).toLongLong();
    // Noted before close(), as it tells a failed query from one without rows. Without it a read
    // error would look like "no plan yet" and a second plan would be made for the same period.
    const bool read = m_dm.DMQuery.isOpen();
    m_dm.DMQuery.close();
    if (!read) {
        m_lastError = m_dm.lastError();
        return -1;
    }
    if (found >= 0)
        return found;

    // None yet: the next plan starts from the kind's templates, titled by its period.
    TDM::Transaction work(m_dm);
    TableRow row(m_dm, QStringLiteral("TPlan"));
    const QString guid = TDM::NewGuid();
    // A GUID just made matches no existing plan, so the fields set below describe a new row.
    if (!row.open(QStringLiteral("PlanAutoID"), guid)) {
        m_lastError = m_dm.lastError();
        return -1;
    }
    const QString day = DateText::storedDate(today);
    row.setField(QStringLiteral("PlanAutoID"), guid);
    row.setField(QStringLiteral("ModuleID"), plan.kind);
    row.setField(QStringLiteral("PlanTime"), DateText::storedDate(next.first));
    // Status 1 is the one BuildPlanListStatement() selects under its "working" flag.
    row.setField(QStringLiteral("PlanStatus"), QStringLiteral("1"));
    row.setField(QStringLiteral("PlanStartDate"), DateText::storedDate(next.first));
    row.setField(QStringLiteral("PlanEndDate"), DateText::storedDate(next.last));
    row.setField(QStringLiteral("PlanTitle"), next.line);
    row.setField(QStringLiteral("CreateTime"), day);
    row.setField(QStringLiteral("OperateTime"), day);
    static const std::array<const char*, 3> fields{"PlanContent", "PlanContent2", "ZJ1"};
    // A period computed by ComputePlanPeriod() has a valid last day only for kinds 2 to 6, so kind
    // - 1 stays inside the array. The three ids stand in the same order as the body fields above.
    const auto& ids = m_templates[static_cast<std::size_t>(plan.kind - 1)];
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool whole = false;
        // A blank, non-numeric or non-positive id means no template for that body. Like a template
        // row that is gone, it leaves the field unset and does not stop the plan from being made.
        const qint64 id = ids[i].trimmed().toLongLong(&whole);
        if (!whole || id <= 0)
            continue;
        TableRow source(m_dm, QStringLiteral("TModule"));
        if (!source.open(QStringLiteral("ModuleID"), id) || source.isEmpty())
            continue;
        // A template is only a starting text: one that is not a body is left out.
        const QByteArray bytes = source.fieldBytes(QStringLiteral("ModuleContent"));
        BodyDocument check;
        if (BodyFormat::fromBytes(check, bytes))
            row.setField(QLatin1String(fields[i]), bytes);
    }
    if (!row.post() || !work.commit()) {
        m_lastError = row.lastError().isEmpty() ? m_dm.lastError() : row.lastError();
        return -1;
    }
    return row.rowId();
}

bool PlanReview::carry(const ReviewPlan& plan, qint64 taskId, const QDate& today)
{
    // Declared outside the block because the transaction object ends with it, while the outcome is
    // still needed to decide on the signal.
    bool ok = false;
    {
        // Plan made, link moved and dates shifted last or vanish together.
        TDM::Transaction work(m_dm);
        const qint64 next = nextPlan(plan, today);
        ok = next >= 0;
        if (ok) {
            PlanLinks links(m_dm);
            // The new link comes first: if it fails, && skips the unlink and the task still serves
            // its old plan.
            ok = links.link(next, taskId) && links.unlink(plan.id, taskId);
            if (!ok)
                m_lastError = links.lastError();
        }
        if (ok) {
            TableRow row(m_dm, QStringLiteral("TTask"));
            ok = row.open(QStringLiteral("TaskID"), taskId) && !row.isEmpty();
            if (ok) {
                // Start and end are shifted separately, so the length of a task can change: under
                // a month plan 15 to 31 January becomes 15 to 28 February in a common year.
                row.setField(QStringLiteral("TaskStartDate"),
                             shiftedText(plan.kind, row.fieldText(QStringLiteral("TaskStartDate"))));
                row.setField(QStringLiteral("TaskEndDate"),
                             shiftedText(plan.kind, row.fieldText(QStringLiteral("TaskEndDate"))));
                row.setField(QStringLiteral("OperateTime"), DateText::storedDate(today));
                ok = row.post();
            }
            if (!ok)
                m_lastError = row.lastError().isEmpty() ? m_dm.lastError() : row.lastError();
        }
        if (ok && !work.commit()) {
            ok = false;
            m_lastError = m_dm.lastError();
        }
    }
    // PlanLinks leaves announcing to the caller when it writes inside the caller's transaction, so
    // the moved link is announced here, together with the new dates.
    if (ok)
        Q_EMIT LinkEvents::of(m_dm).tasksChanged({taskId});
    return ok;
}

bool PlanReview::cancel(qint64 taskId, const QDate& today)
{
    bool ok = false;
    {
        TDM::Transaction work(m_dm);
        // An update that changed no row counts as a failure, and && then skips the commit. The
        // link to the plan stays; the status alone takes the task out of withOpenTasks().
        ok = m_dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = ?, OperateTime = ? WHERE TaskID = ?"),
                          {QString(TaskState::Cancelled), DateText::storedDate(today), taskId}) > 0 &&
             work.commit();
        if (!ok)
            m_lastError = m_dm.lastError();
    }
    if (ok)
        Q_EMIT LinkEvents::of(m_dm).tasksChanged({taskId});
    return ok;
}

QString PlanReview::summaryText(const QString& pattern, const ReviewPlan& plan, const ReviewCounts& counts)
{
    // The pattern has to name all of %1 to %5: arg() hands its values to the numbers present in
    // rising order, so without %3 the finished count would land on %4.
    return pattern.arg(plan.period.start(), plan.period.end(), QString::number(counts.finished),
                       QString::number(counts.carried), QString::number(counts.cancelled));
}

bool PlanReview::writeSummary(const QString& pattern, const ReviewPlan& plan, ReviewCounts counts, const QDate& today)
{
    TDM::Transaction work(m_dm);
    TableRow row(m_dm, QStringLiteral("TPlan"));
    if (!row.open(QStringLiteral("PlanID"), plan.id) || row.isEmpty()) {
        m_lastError = m_dm.lastError();
        return false;
    }
    BodyDocument document;
    BodyFormat::prepare(document);
    QString error;
    // Returning here leaves the transaction uncommitted and the stored body as it was.
    if (!BodyFormat::fromBytes(document, row.fieldBytes(QStringLiteral("ZJ1")), &error)) {
        m_lastError = error;
        return false;
    }
    // An earlier review's paragraph is known by its text alone: marks on a paragraph pass on to the next one
    // the user starts from its end, and the user's text must never be taken for ours. A paragraph the user
    // changed is the user's.
    const QRegularExpression earlier = summaryMatcher(pattern, plan);
    QList<int> found;
    for (QTextBlock block = document.begin(); block.isValid() && earlier.isValid(); block = block.next()) {
        const QRegularExpressionMatch match = earlier.match(block.text().trimmed());
        if (match.hasMatch()) {
            found.append(block.position());
            // Carried tasks are no longer linked to this plan, so the old line is the only record
            // of them here: if it says 2 and this review carried 3, the new line says 5. counts is
            // a copy, so the caller's figures do not change.
            counts.carried += match.captured(QStringLiteral("carried")).toInt();
        }
    }
    const QString line = summaryText(pattern, plan, counts);
    QTextCursor cursor(&document);
    if (found.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        // The line becomes a paragraph of its own after whatever the summary holds.
        if (!document.isEmpty())
            cursor.insertBlock();
        cursor.insertText(line);
    } else {
        // Copies left by earlier versions go, last first so that the positions before stay right.
        for (qsizetype i = found.size() - 1; i > 0; --i) {
            cursor.setPosition(found[i]);
            // This selection includes the separator before the block, so no empty paragraph
            // remains. Index 0 is never reached, as that paragraph receives the new line.
            cursor.select(QTextCursor::BlockUnderCursor);
            cursor.removeSelectedText();
        }
        // Only the text up to the end of the block is selected, so the paragraph's separators, and
        // with them its neighbours, stay untouched.
        cursor.setPosition(found.first());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(line);
    }
    row.setField(QStringLiteral("ZJ1"), BodyFormat::toBytes(document));
    row.setField(QStringLiteral("OperateTime"), DateText::storedDate(today));
    if (!row.post() || !work.commit()) {
        m_lastError = row.lastError().isEmpty() ? m_dm.lastError() : row.lastError();
        return false;
    }
    return true;
}
