#pragma once

#include "core/calendar/SchedulerItem.h"
#include "core/plans/PlanLinks.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <optional>

struct AppContext;
class CalendarStore;
class QMimeData;
class TDM;

/// Time blocking: tasks dropped on the calendar become calendar items set aside for them, the calendar shows
/// each such item with its task's state, and once the last item of an unfinished task has passed, finishing
/// the task is offered, once. Stands between the calendar store and the scheduler control as its source.
class TimeBlocking final : public QObject, public SchedulerSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeBlocking)

public:
    /// One hour, the length of an item made by a drop on the time grid.
    static constexpr qint64 BlockSeconds = 60 * 60;
    /// At most this many finishing questions are asked in one round.
    static constexpr int MaxQuestions = 5;

    TimeBlocking(AppContext& context, CalendarStore& store, QObject* parent = nullptr);

    /// The store's items, each item set aside for a task with the task's state beside its location.
    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override;

    /// Makes an item for each task of the drag data, at a moment (an hour long) or on a day (allDay); each
    /// item and its link are one transaction. A failure is told to the user. The number of items made.
    int dropTasks(const QMimeData* data, const QDateTime& at, bool allDay);
    /// Makes one item for a task; false (with lastError()) when the task is gone or the store failed.
    bool blockTask(qint64 taskId, const QDateTime& at, bool allDay);

    /// The task of a stored calendar item (by its TaskAutoID); nothing when it sets no time aside.
    static std::optional<BlockedTask> taskOfItem(TDM& dm, const QString& itemAutoId);

    /// Asks, once per task, whether to finish the unfinished tasks whose last item has passed.
    void offerFinishing();
    /// Runs offerFinishing once the event loop is free again; several calls make one round.
    void scheduleOffer();

    const QString& lastError() const { return m_lastError; }

Q_SIGNALS:
    /// Items or task states were written: the calendar must read its items again.
    void blocksChanged();

private:
    AppContext& m_context;
    CalendarStore& m_store;
    QTimer m_minute;
    bool m_offerPending = false;
    bool m_offering = false;
    QString m_lastError;
};
