#pragma once

#include "core/plans/PlanPeriod.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

class TDM;

/// The date a carried task moves to: one period of the kind later. Days and weeks move by 1 and 7 days;
/// months, quarters and years by 1, 3 and 12 months, a month's last day to the last day of the month
/// reached (31 January to 29 February, 29 February to 31 March), any other day clamped to that month's end.
QDate ShiftByPeriod(int kind, const QDate& date);

/// A plan as the review reads it.
struct ReviewPlan
{
    qint64 id = -1;
    int kind = PlanKind::None;
    QString title;
    PlanPeriod period;
};

/// One linked task of a plan under review.
struct ReviewTask
{
    qint64 id = -1;
    QString title;
    QString status;
    QString start; ///< stored date texts, as the row holds them
    QString end;
    bool finished() const;
    bool cancelled() const;
};

/// The counts the summary paragraph reports.
struct ReviewCounts
{
    int finished = 0;
    int carried = 0;
    int cancelled = 0;
};

/// The period review of plans whose period has ended: their unfinished tasks are carried over to the next
/// plan of the same kind (found, or made from the kind's templates), cancelled or left, and a summary
/// paragraph goes into the plan's summary body. Each carry and each cancel is one transaction of its own,
/// so a review cut short leaves every task wholly carried or wholly where it was.
class PlanReview final
{
public:
    /// The template ids (main plan, capability, summary) of each kind 1 to 6, from the settings snapshot.
    using KindTemplates = std::array<std::array<QString, 3>, 6>;

    PlanReview(TDM& dm, KindTemplates templates, QStringList kindNames);

    /// The plan of a PlanID; id -1 when there is none. The period follows from kind and plan date.
    ReviewPlan plan(qint64 planId) const;
    /// Plans of kinds 2 to 6 whose period ended before today and on or after since, latest end first.
    QList<ReviewPlan> endedPlans(const QDate& today, const QDate& since) const;
    /// The tasks linked to a plan, in order of start.
    QList<ReviewTask> tasks(qint64 planId) const;
    /// The plans among these with a linked task neither finished nor cancelled: those left to review.
    QList<ReviewPlan> withOpenTasks(const QList<ReviewPlan>& plans) const;

    /// The plan of the next period of the same kind, made from the kind's templates when there is none;
    /// -1 when the store failed. Joins the caller's transaction.
    qint64 nextPlan(const ReviewPlan& plan, const QDate& today);
    /// Moves the task's link to the next plan and its dates on by one period, in one transaction.
    bool carry(const ReviewPlan& plan, qint64 taskId, const QDate& today);
    /// Marks the task cancelled, in one transaction.
    bool cancel(qint64 taskId, const QDate& today);
    /// The summary line for a plan and its counts.
    static QString summaryText(const QString& pattern, const ReviewPlan& plan, const ReviewCounts& counts);
    /// Writes the summary line as a paragraph of its own into the plan's summary body, in one transaction.
    /// A paragraph that is still the line an earlier review wrote for the plan is replaced, its tasks carried
    /// then added to those carried now; any other paragraph, the user's, stays. A body that cannot be read is
    /// left as it is and the write refused.
    bool writeSummary(const QString& pattern, const ReviewPlan& plan, ReviewCounts counts, const QDate& today);

    /// What the last failed write failed on.
    const QString& lastError() const { return m_lastError; }

private:
    ReviewPlan fromCurrentRow() const;

    TDM& m_dm;
    KindTemplates m_templates;
    QStringList m_kindNames;
    QString m_lastError;
};
