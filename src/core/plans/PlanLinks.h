#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class TDM;

/// The task states the links care about, as stored in TTask.TaskStatus.
namespace TaskState {
inline constexpr QLatin1StringView Completed{"2"};
/// "Postponed": the state a task put aside for good takes. Such a task counts neither as finished nor as
/// open work of its plans, as the task states hold no separate "cancelled".
inline constexpr QLatin1StringView Cancelled{"4"};
} // namespace TaskState

/// A task as the Tasks panel of the plan editor shows it.
struct LinkedTask
{
    qint64 taskId = -1;
    QString title;
    QString status;   ///< TaskStatus code as stored
    QString priority; ///< TaskPRI code as stored
    QDate start;
    QDate end;
};

/// The task a calendar item is set aside for.
struct BlockedTask
{
    qint64 taskId = -1;
    QString title;
    QString status; ///< TaskStatus code as stored
};

/// A plan as the task editor lists it.
struct LinkedPlan
{
    qint64 planId = -1;
    int kind = 0; ///< ModuleID
    QString title;
    QDate first; ///< period; null for a life plan
    QDate last;
};

/// How far a plan has come: its tasks, and those of the plans nested in its period, each task once.
struct PlanProgress
{
    int finished = 0; ///< counted tasks that are completed
    int counted = 0;  ///< linked tasks that are not cancelled
    /// Share finished, 0 to 1; -1 when no task counts.
    double ratio() const { return counted > 0 ? double(finished) / counted : -1.0; }
    bool operator==(const PlanProgress&) const = default;
};

/// Tells every open list and editor that tasks changed their state or their links, right after the write
/// committed. One per data module, made on first use as its child.
class LinkEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkEvents)

public:
    /// The notifier of a data module.
    static LinkEvents& of(TDM& dm);

Q_SIGNALS:
    /// The state, dates or plan links of these tasks changed; the progress of their plans may have moved.
    void tasksChanged(const QList<qint64>& taskIds);
    /// Tasks were linked to or unlinked from these plans; their progress, and that of the plans they nest
    /// in, may have moved.
    void plansChanged(const QList<qint64>& planIds);
    /// Links were added or removed in bulk (plans deleted, dangling links cleaned): reread everything.
    void linksReset();

private:
    explicit LinkEvents(QObject* parent);
};

/// Links between plans and the tasks that serve them, and between calendar items and the tasks they set
/// time aside for (tables PlanTask and ItemTask, keyed by PlanID and TaskID, which stay when an editor saves).
/// Every write is one transaction of the data module and is announced through LinkEvents once it committed;
/// a write inside a caller's transaction is left for the caller to announce.
/// Links to rows that no longer exist are never returned.
class PlanLinks final
{
public:
    explicit PlanLinks(TDM& dm);

    /// Makes a task serve a plan; true when the link exists afterwards. False when either row is missing or
    /// the write failed (lastError()).
    bool link(qint64 planId, qint64 taskId);
    /// Ends a task's service to a plan; true when no such link is left.
    bool unlink(qint64 planId, qint64 taskId);
    /// Makes the task serve exactly these plans (the task editor's choice), in one transaction.
    bool setPlansOfTask(qint64 taskId, const QList<qint64>& planIds);

    /// The tasks of a plan with state, dates and priority, by start date.
    QList<LinkedTask> tasksOfPlan(qint64 planId);
    /// The plans a task serves, newest period first.
    QList<LinkedPlan> plansOfTask(qint64 taskId);
    /// True when the task serves at least one plan (it then counts as aim related).
    bool isLinked(qint64 taskId);
    /// Plans whose periods hold the whole span from start to end (a null end: start alone), newest period
    /// first; life plans, having no period, hold every span.
    QList<LinkedPlan> plansCovering(const QDate& start, const QDate& end);

    /// Sets a calendar item aside for a task (an item serves one task); false when either row is missing.
    bool linkItem(qint64 itemId, qint64 taskId);
    /// Frees a calendar item from its task.
    bool unlinkItem(qint64 itemId);
    /// The task a calendar item is set aside for; -1 when none.
    qint64 taskOfItem(qint64 itemId);
    /// The calendar items set aside for a task, by start.
    QList<qint64> itemsOfTask(qint64 taskId);
    /// The task the calendar item with this TaskAutoID is set aside for.
    std::optional<BlockedTask> blockedTaskOf(const QString& itemAutoId);
    /// The stored state of the task of each of these calendar items (by TaskAutoID) that is set aside for one.
    QHash<QString, QString> blockedStates(const QStringList& itemAutoIds);
    /// Unfinished tasks (neither completed nor cancelled) whose calendar items have all ended by now: id and
    /// title, by id.
    QList<std::pair<qint64, QString>> tasksBlockedUntil(const QDateTime& now);

    /// Progress of one plan (see PlanProgress).
    PlanProgress progressOf(qint64 planId);
    /// Progress of several plans, by PlanID.
    QHash<qint64, PlanProgress> progressOf(const QList<qint64>& planIds);
    /// Progress of every plan that has a linked task, itself or through its nested plans, by PlanID.
    QHash<qint64, PlanProgress> progressOfAll();
    /// The plans whose progress a task takes part in: the plans it serves and every plan they nest in.
    QList<qint64> plansAbove(qint64 taskId);
    /// The plan itself and every plan it nests in: the plans whose progress its tasks take part in.
    QList<qint64> plansHolding(qint64 planId);

    /// Removes links whose plan, task or item no longer exists; the number removed, -1 on failure.
    int cleanDangling();

    const QString& lastError() const { return m_lastError; }

    /// The bare statement computing every plan's progress (PlanID, Finished, Counted); the benchmark's yardstick.
    static QString progressStatement();

private:
    void announce(qint64 taskId, const QList<qint64>& planIds);

    TDM& m_dm;
    QString m_lastError;
};

/// The plans and links behind the progress figures, read once and then kept current task by task and plan by
/// plan, so that a change costs the plans it touches, not a reading of every link. Plans of one kind and
/// period share the tasks nested in them: those are gathered once per period.
class ProgressRollUp final
{
public:
    /// Reads every plan that can have progress and every counted link; the figures of every plan with a
    /// counted task. Empty, with lastError(), when the reading failed.
    QHash<qint64, PlanProgress> load(TDM& dm);
    /// Reads only these plans and the plans nested in their periods, with their links; the figures of these
    /// plans (zero figures for those with no counted task or no row).
    QHash<qint64, PlanProgress> loadAround(TDM& dm, const QList<qint64>& planIds);
    /// Reads the state and plans of these tasks again; the figures of every plan they counted toward before
    /// or count toward now (no task counted: zero figures). Nothing before load().
    QHash<qint64, PlanProgress> tasksChanged(TDM& dm, const QList<qint64>& taskIds);
    /// Reads these plans and their links again; the figures of these plans and every plan they nest in,
    /// before or now. Nothing before load().
    QHash<qint64, PlanProgress> plansChanged(TDM& dm, const QList<qint64>& planIds);
    /// The figures of these plans from what was read.
    QHash<qint64, PlanProgress> progressOf(const QList<qint64>& planIds) const;
    /// The plan itself and the plans of coarser kinds whose period holds its first day, from what was read.
    QList<qint64> plansHolding(qint64 planId) const;

    const QString& lastError() const { return m_lastError; }

private:
    enum class State : quint8
    {
        Open,
        Finished
    };
    struct Plan
    {
        int kind = 0;
        qint64 first = 0; ///< Julian days; 0 when the plan has no period
        qint64 last = 0;
        QList<qint64> tasks; ///< counted tasks that serve the plan itself
    };
    struct Start
    {
        qint64 first;
        qint64 last;
        qint64 planId;
        bool operator<(const Start& other) const { return first < other.first; }
    };

    bool readPlans(TDM& dm, const QString& where, const QVariantList& params);
    bool readLinks(TDM& dm, const QString& where);
    void sortStarts();
    void dropTask(qint64 taskId);

    QHash<qint64, Plan> m_plans;
    QHash<qint64, QList<qint64>> m_plansOfTask;
    QHash<qint64, State> m_state;
    /// Dated plans of each kind in order of their first day.
    std::array<std::vector<Start>, 7> m_starts;
    bool m_whole = false; ///< every plan was read: changes can be followed
    QString m_lastError;
};
