#include "widgets/scheduler/SchedulerView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
bool carriesAny(const QMimeData* data, const QStringList& types)
{
    if (!data)
        return false;
    return std::any_of(types.begin(), types.end(), [data](const QString& type) { return data->hasFormat(type); });
}
} // namespace

void SchedulerView::setDropMimeTypes(const QStringList& types)
{
    m_dropTypes = types;
    setAcceptDrops(!types.isEmpty());
}

void SchedulerView::dropOnSelection(const QMimeData* data)
{
    if (!carriesAny(data, m_dropTypes) || !m_selStart.isValid())
        return;
    const QDate day = m_selStart.date();
    // As a drop on the cell: a day of the month or year starts with the work hours, the band is the whole day.
    if (selectsDays())
        Q_EMIT mimeDropped(data, wallClockMoment(day, m_workStart), false);
    else if (m_selAllDay)
        Q_EMIT mimeDropped(data, day.startOfDay(), true);
    else
        Q_EMIT mimeDropped(data, m_selStart, false);
}

void SchedulerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesAny(event->mimeData(), m_dropTypes))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SchedulerView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only a point that names a time takes the drop.
    if (carriesAny(event->mimeData(), m_dropTypes) && hitTime(event->position().toPoint()).valid)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SchedulerView::dropEvent(QDropEvent* event)
{
    const HitTime hit = hitTime(event->position().toPoint());
    if (!carriesAny(event->mimeData(), m_dropTypes) || !hit.valid) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QDate day = hit.moment.date();
    if (hit.allDay && (layoutKind() == Layout::Month || layoutKind() == Layout::Year)) {
        // A day cell names no time: the item starts with the work hours.
        Q_EMIT mimeDropped(event->mimeData(), wallClockMoment(day, m_workStart), false);
        return;
    }
    if (hit.allDay) {
        Q_EMIT mimeDropped(event->mimeData(), day.startOfDay(), true);
        return;
    }
    const int step = std::max(1, m_scale) * 60;
    const int seconds = hit.moment.time().msecsSinceStartOfDay() / 1000;
    Q_EMIT mimeDropped(event->mimeData(), wallClockMoment(day, QTime(0, 0).addSecs(seconds / step * step)), false);
}
