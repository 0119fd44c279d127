// Mouse, keyboard and menu handling of the scheduler control.
#include "widgets/scheduler/SchedulerGoToDateDialog.h"
#include "widgets/scheduler/SchedulerView.h"

#include "widgets/palette/PaletteColors.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace SchedulerLayout;

// Turns a widget position into a moment, trying the layouts in turn: time-grid view, year, month,
// then day and week columns. A default HitTime means that the point names no time. A whole-day hit
// carries the start of its day, and callers compare allDay with the press or the selection before
// they combine two hits.
SchedulerView::HitTime SchedulerView::hitTime(const QPoint& pos) const
{
    HitTime hit;
    if (m_days.isEmpty())
        return hit;
    if (layoutKind() == Layout::Timeline) {
        if (!m_gridArea.contains(pos))
            return hit;
        for (int d = 0; d < m_days.size(); ++d) {
            const QRect segment = timelineDay(d);
            if (pos.x() < segment.left() || pos.x() > segment.right())
                continue;
            // The segment's width stands for the shown hours alone. With hours 8 to 18 and a width
            // of 500, a point 125 pixels in gives 28800 + 125 * 36000 / 500 = 37800 seconds, which
            // is 10:30.
            const qint64 span = qint64(m_hourTo - m_hourFrom) * 60 * 60;
            const qint64 seconds =
                qint64(m_hourFrom) * 60 * 60 + qint64(pos.x() - segment.left()) * span / std::max(1, segment.width());
            // The clamp stops at 23:59:59 because QTime::addSecs wraps at midnight, which would
            // turn the end of the day into its start.
            return {true, false,
                    wallClockMoment(m_days.at(d), QTime(0, 0).addSecs(int(std::clamp<qint64>(seconds, 0, 86399))))};
        }
        return hit;
    }
    if (layoutKind() == Layout::Year) {
        if (!m_gridArea.contains(pos) || pos.x() < m_yearNameWidth)
            return hit;
        const QDate first = m_days.first();
        for (int month = 1; month <= 12; ++month) {
            const QRect row = yearCell(month, 1);
            if (pos.y() < row.top() || pos.y() > row.bottom())
                continue;
            // Rows differ in length, so a point past the last day of a short month hits nothing.
            const int length = QDate(first.year(), month, 1).daysInMonth();
            for (int day = 1; day <= length; ++day) {
                if (yearCell(month, day).contains(pos))
                    return {true, true, QDate(first.year(), month, day).startOfDay()};
            }
            return hit;
        }
        return hit;
    }
    if (!isTimeGrid()) {
        for (int d = 0; d < m_days.size(); ++d) {
            if (monthCell(d).contains(pos)) {
                hit = {true, true, m_days.at(d).startOfDay()};
                break;
            }
        }
        return hit;
    }
    if (pos.x() < m_rulerWidth)
        return hit;
    int day = -1;
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = dayColumn(d);
        if (pos.x() >= c.left() && pos.x() <= c.right())
            day = d;
    }
    // Left of the columns is the ruler, and a gap or the space after the last column belongs to no
    // day.
    if (day < 0)
        return hit;
    if (m_bandArea.contains(pos))
        return {true, true, m_days.at(day).startOfDay()};
    if (!m_gridArea.contains(pos))
        return hit;
    // With a 30-minute scale and slots 20 pixels high, 50 pixels below the grid's top is 50 * 30 *
    // 60 / 20 = 4500 seconds, or 01:15. The sum is done in 64 bits and held within one day.
    const qint64 seconds =
        std::clamp<qint64>(qint64(pos.y() - gridTop()) * m_scale * 60 / slotHeight(), 0, 24 * 60 * 60 - 1);
    return {true, false, wallClockMoment(m_days.at(day), QTime(0, 0).addSecs(int(seconds)))};
}

// Tells which edge of a box the point grips; None leaves the box to be moved. An edge counts only
// where the item really starts or ends, so a piece continued from another day or row can't be
// stretched at the cut.
SchedulerView::DragMode SchedulerView::gripAt(const ItemBox& box, const QPoint& pos) const
{
    // Grid pieces stretch at their top and bottom; bars at their left and right, all-day and multi-day bars by days,
    // the time-grid view's bars of timed items along the hours.
    const QRect& r = box.rect;
    if (box.inGrid) {
        if (box.startsHere && pos.y() <= r.top() + 3)
            return DragMode::ResizeStart;
        if (box.endsHere && pos.y() >= r.bottom() - 3)
            return DragMode::ResizeEnd;
        return DragMode::None;
    }
    const bool across = layoutKind() == Layout::Timeline ? !isBandItem(box.item) : isBandItem(box.item);
    if (!across)
        return DragMode::None;
    // Narrow bars get narrower grips so that a middle remains for moving: a bar 8 pixels wide has
    // an edge of 2, one of 16 or more has 4.
    const int edge = std::min(4, r.width() / 4);
    if (box.startsHere && pos.x() <= r.left() + edge)
        return DragMode::ResizeStart;
    if (box.endsHere && pos.x() >= r.right() - edge)
        return DragMode::ResizeEnd;
    return DragMode::None;
}

// Searches from the last box back, so the later one wins where boxes overlap. The test uses the
// visible part of a box, and -1 means that no box is there. The result indexes m_boxes; its item
// field leads on to m_items.
int SchedulerView::boxAt(const QPoint& pos) const
{
    for (int i = int(m_boxes.size()) - 1; i >= 0; --i) {
        const ItemBox& box = m_boxes.at(i);
        if (visibleRect(box).contains(pos))
            return i;
    }
    return -1;
}

namespace {
/// The in-place subject editor: Return and Escape end the edit here instead of reaching the control.
class SubjectEditor final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Gets true to keep the text and false to drop it. While it is unset, the keys go to QLineEdit
    // as usual.
    std::function<void(bool)> finished;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && finished) {
            event->accept();
            finished(key != Qt::Key_Escape);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

/// One step on from a moment: a day for whole-day selections (days may be 23 or 25 hours long), else `step` seconds.
QDateTime advance(const QDateTime& moment, bool days, qint64 step, int count = 1)
{
    // Adding 24 hours on the day the clocks change would miss midnight by an hour, so days go
    // through addDays and `step` is then unused. A count of -1 steps back.
    return days ? moment.addDays(count) : moment.addSecs(count * step);
}

/// The start of the time-scale step that holds a moment.
QDateTime slotStart(const QDateTime& moment, int scale)
{
    // The division drops the remainder: with a scale of 30, 10:47 is 38820 seconds into an
    // ordinary day, 38820 / 1800 gives 21, and 21 steps are 10:30. The scale must be at least 1.
    const qint64 step = qint64(scale) * 60;
    const QDateTime midnight = moment.date().startOfDay();
    return midnight.addSecs(midnight.secsTo(moment) / step * step);
}
} // namespace

// Starts one of three things: a move or resize of the item under the point, a selection of time,
// or nothing. The press point, its time and the item's times are stored here for mouseMoveEvent,
// dragPreview and mouseReleaseEvent to work from.
void SchedulerView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // An open edit is committed before boxes are looked up, since its signal may lead to changed
    // items.
    if (m_editor)
        finishSubjectEdit(true);
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int boxIndex = boxAt(pos);
    m_pressPos = pos;
    m_pressTime = hitTime(pos);
    m_dragMoved = false;
    // The month view's "..." shows the day with all its items.
    if (event->button() == Qt::LeftButton && layoutKind() == Layout::Month) {
        for (int d = 0; d < m_days.size(); ++d) {
            // This is tested ahead of the item boxes, so the marker wins where one lies beneath
            // it.
            if (hiddenItemCount(d) > 0 && moreItemsMarker(d).contains(pos)) {
                const QDate day = m_days.at(d);
                showView(SchedulerViewKind::Day, day);
                applySelection(day.startOfDay(), day.addDays(1).startOfDay(), true);
                return;
            }
        }
    }
    if (boxIndex >= 0) {
        const ItemBox& box = m_boxes.at(boxIndex);
        // A right press goes no further than making the item current, which readies it for the
        // menu.
        setCurrentItem(m_items.at(box.item).id);
        if (event->button() != Qt::LeftButton)
            return;
        // The drag works on this index and on copies of the times; the item in m_items stays as it
        // is during the drag.
        m_dragItem = box.item;
        m_dragStart = m_items.at(box.item).start;
        m_dragEnd = m_items.at(box.item).end;
        const DragMode grip = gripAt(box, pos);
        // A press away from the grips means Move, yet nothing moves until the pointer has gone the
        // drag distance, so a plain click just makes the item current.
        m_drag = grip == DragMode::None ? DragMode::Move : grip;
        return;
    }
    if (!m_pressTime.valid)
        return;
    // Current item and time selection take turns with the keyboard: without a current item, the
    // arrow keys act on the time cells.
    setCurrentItem({});
    // The selection works in whole slots: a time hit is rounded down to its step, and a whole-day
    // hit already lies at the start of its day.
    const QDateTime slot = m_pressTime.allDay ? m_pressTime.moment : slotStart(m_pressTime.moment, m_scale);
    const qint64 step = m_pressTime.allDay ? 24 * 60 * 60 : qint64(m_scale) * 60;
    // A right click inside the selection keeps it for the menu.
    if (event->button() == Qt::RightButton && m_selAllDay == m_pressTime.allDay && slot >= m_selStart &&
        slot < m_selEnd)
        return;
    // Shift extends from the anchor in either direction, if both ends are of the same sort. With a
    // 30-minute scale, an anchor at 10:00 and a click at 08:00 give 08:00 to 10:30, so the
    // anchor's own slot stays selected.
    if (event->modifiers() & Qt::ShiftModifier && m_selAnchor.isValid() && m_selAllDay == m_pressTime.allDay) {
        applySelection(std::min(m_selAnchor, slot), advance(std::max(m_selAnchor, slot), m_pressTime.allDay, step),
                       m_pressTime.allDay);
    } else {
        m_selAnchor = slot;
        applySelection(slot, advance(slot, m_pressTime.allDay, step), m_pressTime.allDay);
    }
    // A right press may set the selection but doesn't start dragging it.
    if (event->button() == Qt::LeftButton)
        m_drag = DragMode::Select;
}

// Without a drag this just picks the cursor shape. Otherwise it stretches the selection, or
// updates the dragged item's preview times.
void SchedulerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == DragMode::None) {
        const int boxIndex = boxAt(pos);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (boxIndex >= 0 && gripAt(m_boxes.at(boxIndex), pos) != DragMode::None)
            shape = m_boxes.at(boxIndex).inGrid ? Qt::SizeVerCursor : Qt::SizeHorCursor;
        else if (layoutKind() == Layout::Month && boxIndex < 0) {
            for (int d = 0; d < m_days.size(); ++d) {
                if (hiddenItemCount(d) > 0 && moreItemsMarker(d).contains(pos))
                    shape = Qt::PointingHandCursor;
            }
        }
        setCursor(shape);
        return;
    }
    if (m_drag == DragMode::Select) {
        const HitTime hit = hitTime(pos);
        // A selection can't mix whole days and times of day. When the pointer strays from one to
        // the other, the last good selection stays.
        if (!hit.valid || hit.allDay != m_pressTime.allDay || !m_selAnchor.isValid())
            return;
        const QDateTime slot = hit.allDay ? hit.moment : slotStart(hit.moment, m_scale);
        const qint64 step = hit.allDay ? 24 * 60 * 60 : qint64(m_scale) * 60;
        applySelection(std::min(m_selAnchor, slot), advance(std::max(m_selAnchor, slot), hit.allDay, step), hit.allDay);
        return;
    }
    // A shaky click must not shift an item. Once past the distance the drag goes on, even when the
    // pointer comes back near the press point.
    if (!m_dragMoved && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragMoved = true;
    dragPreview(pos, m_dragStart, m_dragEnd);
    update();
}

// Works out where the dragged item would lie for a pointer position. The result comes from the
// item's stored times and the press time, not from the previous preview, so rounding doesn't add
// up over many mouse moves. When the point names no time, or not the sort of time the drag needs,
// start and end keep their last values.
void SchedulerView::dragPreview(const QPoint& pos, QDateTime& start, QDateTime& end) const
{
    const HitTime hit = hitTime(pos);
    if (!hit.valid || !m_pressTime.valid || m_dragItem < 0)
        return;
    const SchedulerItem& item = m_items.at(m_dragItem);
    // An item without an end, or with one before its start, counts as having no length.
    const qint64 length = item.end.isValid() ? std::max<qint64>(0, item.start.secsTo(item.end)) : 0;
    const qint64 step = qint64(m_scale) * 60;
    // All-day and multi-day items take their new first or last day from the point, and keep their times of day.
    if ((m_drag == DragMode::ResizeStart || m_drag == DragMode::ResizeEnd) && isBandItem(m_dragItem) &&
        layoutKind() != Layout::Timeline) {
        const ItemTimes& t = m_times.at(m_dragItem);
        const QDate day = hit.moment.date();
        // An item without a later end fills its first day, so its end is the next midnight.
        const QDateTime itemEnd =
            item.end.isValid() && item.end > item.start ? item.end : item.start.date().addDays(1).startOfDay();
        if (m_drag == DragMode::ResizeEnd) {
            start = item.start;
            // The end moves by the days between the item's last day and the pointer, but no
            // further back than its first day. For Monday to Wednesday, a pointer on Friday adds 2
            // days; one on the Sunday before gives max(-3, -2), so the item ends on Monday.
            end = itemEnd.addDays(std::max(t.last.daysTo(day), t.last.daysTo(t.first)));
            // Whole-day steps can put the end before the start: Monday 15:00 to Wednesday 10:00
            // cut to one day would end on Monday 10:00. One step after the start is the least,
            // here 15:30 with a 30-minute scale.
            if (!item.allDay)
                end = std::max(end, item.start.addSecs(step));
        } else {
            end = itemEnd;
            // The mirror case: the start may move on to the item's last day at the latest, so for
            // Monday to Wednesday a pointer on Friday gives min(4, 2) = 2 days.
            start = item.start.addDays(std::min(t.first.daysTo(day), t.first.daysTo(t.last)));
            if (!item.allDay)
                start = std::min(start, itemEnd.addSecs(-step));
        }
        return;
    }
    switch (m_drag) {
    case DragMode::Move:
        // The shift is counted from the pressed day, not from the item's first day, so an item
        // gripped in its middle doesn't jump. addDays keeps the times of day, and a missing end
        // stays missing.
        if (m_pressTime.allDay || isBandItem(m_dragItem)) {
            // Items of the band and of the month view move by whole days.
            const qint64 days = m_pressTime.moment.date().daysTo(hit.moment.date());
            start = item.start.addDays(days);
            end = item.end.isValid() ? item.end.addDays(days) : item.end;
        } else if (!hit.allDay) {
            // Moves by the distance from press to pointer, so the item keeps its place under the
            // pointer. An item at 09:00 pressed at 09:20 and dragged to 10:50 moves 90 minutes, to
            // 10:30. The end follows from the length, so snapping doesn't change the duration.
            start = snapToScale(item.start.addSecs(m_pressTime.moment.secsTo(hit.moment)), m_scale);
            end = start.addSecs(length);
        }
        break;
    case DragMode::ResizeEnd:
        if (!hit.allDay) {
            start = item.start;
            // The item keeps at least one step of length, even with the pointer above its start.
            end = std::max(snapToScale(hit.moment, m_scale), item.start.addSecs(step));
        }
        break;
    case DragMode::ResizeStart:
        if (!hit.allDay) {
            end = item.end;
            // The start stays one step short of the end. Without an end, the item's present start
            // is the latest allowed.
            const QDateTime latest = item.end.isValid() ? item.end.addSecs(-step) : item.start;
            start = std::min(snapToScale(hit.moment, m_scale), latest);
        }
        break;
    case DragMode::None:
    case DragMode::Select:
        break;
    }
}

// Ends the drag and reports the new times by signal; m_items itself isn't changed here. A
// selection was applied while the mouse moved, so for that clearing the mode is enough.
void SchedulerView::mouseReleaseEvent(QMouseEvent* event)
{
    const DragMode mode = m_drag;
    // Cleared before the signals go out, so a receiver that opens a dialog or sends the control
    // more mouse moves finds no drag under way.
    m_drag = DragMode::None;
    if (mode == DragMode::Move || mode == DragMode::ResizeStart || mode == DragMode::ResizeEnd) {
        // The items may have been replaced during the drag, so the stored index is checked against
        // the list again.
        if (m_dragMoved && m_dragItem >= 0 && m_dragItem < m_items.size()) {
            // The release point may differ from the last move, so the times are worked out once
            // more. An item put back in its old place sends no signal.
            dragPreview(event->position().toPoint(), m_dragStart, m_dragEnd);
            const SchedulerItem& item = m_items.at(m_dragItem);
            if (m_dragStart != item.start || m_dragEnd != item.end) {
                // The id is copied because a receiver may change m_items, and `item` refers into
                // it.
                const QString id = item.id;
                if (mode == DragMode::Move)
                    Q_EMIT itemMoved(id, m_dragStart, m_dragEnd);
                else
                    Q_EMIT itemResized(id, m_dragStart, m_dragEnd);
            }
        }
        m_dragItem = -1;
        m_dragMoved = false;
        update();
    }
}

void SchedulerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = DragMode::None;
    const int boxIndex = boxAt(event->position().toPoint());
    if (boxIndex >= 0) {
        // An item is opened by its id; `false` is what the plain Open command sends too, while
        // Edit Series sends true.
        Q_EMIT openRequested(m_items.at(m_boxes.at(boxIndex).item).id, false);
        return;
    }
    const HitTime hit = hitTime(event->position().toPoint());
    // A day of the year view opens in the day view.
    if (hit.valid && layoutKind() == Layout::Year) {
        showView(SchedulerViewKind::Day, hit.moment.date());
        return;
    }
    // The first click of the pair has already set the selection, so its times are used instead of
    // the hit's.
    if (hit.valid)
        Q_EMIT newRequested(m_selStart, m_selEnd, m_selAllDay, false);
}

void SchedulerView::wheelEvent(QWheelEvent* event)
{
    // The time-grid view zooms with Ctrl and scrolls across with Shift or a sideways wheel.
    if (layoutKind() == Layout::Timeline) {
        const QPoint delta = event->angleDelta();
        const int along = delta.y() != 0 ? delta.y() : delta.x();
        if (event->modifiers() & Qt::ControlModifier) {
            // A usual wheel notch is 120 units and zooms by a factor of 1.25. Half a notch gives
            // 1.25 to the power 0.5, about 1.12, and turning back divides by the same factor. The
            // pointer's x is passed along with the new zoom.
            zoomTimeline(m_timelineZoom * std::pow(1.25, along / 120.0), int(event->position().x()));
            event->accept();
            return;
        }
        if (event->modifiers() & Qt::ShiftModifier || std::abs(delta.x()) > std::abs(delta.y())) {
            // Multiplying before dividing keeps the small deltas of fine wheels: 60 units with a
            // single step of 20 still scroll by 10.
            scrollTimeline(-along * m_hScrollBar->singleStep() / 120);
            event->accept();
            return;
        }
    }
    // The rest goes to the vertical scroll bar, which applies its own wheel rules. Without a
    // visible bar the base class gets the event.
    if ((isTimeGrid() || layoutKind() == Layout::Timeline) && m_scrollBar->isVisible())
        QApplication::sendEvent(m_scrollBar, event);
    else
        QWidget::wheelEvent(event);
}

// ---- keyboard ----

bool SchedulerView::event(QEvent* event)
{
    // Bars too narrow for their text tell it in a tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int boxIndex = boxAt(help->pos());
        if (boxIndex < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const SchedulerItem& item = m_items.at(m_boxes.at(boxIndex).item);
        QString text = item.subject + QLatin1Char('\n') + timeText(item);
        if (!item.location.isEmpty())
            text += QLatin1Char('\n') + item.location;
        // The rectangle makes Qt hide the tip once the mouse leaves the visible part of the bar.
        QToolTip::showText(help->globalPos(), text, this, visibleRect(m_boxes.at(boxIndex)));
        return true;
    }
    return QWidget::event(event);
}

void SchedulerView::focusInEvent(QFocusEvent* event)
{
    // Tabbing into the control starts again at the first (or, backwards, the last) item.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        setCurrentItem({});
    QWidget::focusInEvent(event);
}

// Walks the items in the order of m_items and stops at both ends without wrapping round. With no
// current item it begins at the first, or at the last when going backwards.
void SchedulerView::stepCurrentItem(bool forward)
{
    if (m_items.isEmpty())
        return;
    int index = m_current;
    if (index < 0)
        index = forward ? 0 : int(m_items.size()) - 1;
    else
        index = std::clamp(index + (forward ? 1 : -1), 0, int(m_items.size()) - 1);
    setCurrentItem(m_items.at(index).id);
    // Keep the item in sight.
    const SchedulerItem& item = m_items.at(index);
    if (isTimeGrid() && !isBandItem(index)) {
        // An item counts as out of sight when less than one slot's height of it shows, or less
        // than the grid's height if that is smaller.
        const QRect r = itemRect(item.id);
        if (r.isEmpty() || r.height() < std::min(slotHeight(), m_gridArea.height()))
            scrollToTime(item.start.time().addSecs(-m_scale * 60));
    } else if (layoutKind() == Layout::Timeline) {
        // The item's first box decides the scrolling, down or up with a gap of 2 pixels and then
        // sideways.
        for (const ItemBox& box : std::as_const(m_boxes)) {
            if (box.item != index)
                continue;
            if (box.rect.top() < m_gridArea.top())
                m_scrollBar->setValue(m_scroll - (m_gridArea.top() - box.rect.top()) - 2);
            else if (box.rect.bottom() > m_gridArea.bottom())
                m_scrollBar->setValue(m_scroll + box.rect.bottom() - m_gridArea.bottom() + 2);
            // A bar starting left of the area is brought to the left edge. One starting right of
            // it comes in with its own width, but half the area at most: a bar of 300 in an area
            // of 400 shows 200 pixels.
            if (box.rect.left() < m_gridArea.left())
                scrollTimeline(box.rect.left() - m_gridArea.left() - 2);
            else if (box.rect.left() > m_gridArea.right())
                scrollTimeline(box.rect.left() - m_gridArea.right() +
                               std::min(box.rect.width(), m_gridArea.width() / 2));
            break;
        }
    }
}

// The same keys serve two modes. With a current item the arrows walk the items, and Return, Delete
// and F2 act on it; without one the arrows move the time selection and Return asks for a new item.
// Escape leads from the first mode to the second.
void SchedulerView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The control is one stop of Tab; Ctrl with an arrow reaches the items from the time cells.
    if (event->modifiers() == Qt::ControlModifier &&
        (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down)) {
        stepCurrentItem(key == Qt::Key_Right || key == Qt::Key_Down);
        return;
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier)) {
        turnPage(key == Qt::Key_PageDown ? 1 : -1);
        return;
    }
    if (m_current >= 0) {
        // A copy, so the id stays good for the signal whatever its receivers do to the items.
        const QString id = currentItemId();
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            stepCurrentItem(false);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            stepCurrentItem(true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT openRequested(id, false);
            return;
        case Qt::Key_Delete:
            Q_EMIT deleteRequested(id);
            return;
        case Qt::Key_F2:
            editSubject();
            return;
        case Qt::Key_Escape:
            setCurrentItem({});
            return;
        default:
            break;
        }
    } else {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveSelection(key, shift);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT newRequested(m_selStart, m_selEnd, m_selAllDay, false);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

// Moves the selection by one cell, or with `extend` stretches it from the anchor. The end of a
// selection is exclusive: with 30-minute steps, 10:00 to 11:30 anchored at 10:00 has its cursor at
// 11:00, one step before the end.
void SchedulerView::moveSelection(int key, bool extend)
{
    const bool days = m_selAllDay || selectsDays();
    const qint64 step = days ? 24 * 60 * 60 : qint64(m_scale) * 60;
    // A selection set without the anchor can leave it outside. It then restarts at the selection's
    // start.
    if (!m_selAnchor.isValid() || m_selAnchor < m_selStart || m_selAnchor >= m_selEnd)
        m_selAnchor = m_selStart;
    // The cursor is the end of the selection away from the anchor.
    QDateTime cursor = m_selAnchor == m_selStart ? advance(m_selEnd, days, step, -1) : m_selStart;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const int sign = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
    // Time runs down the day and week views' grid and across the time-grid view.
    const bool alongTime = layoutKind() == Layout::Timeline ? !vertical : vertical;
    if (days) {
        // The year view has a row for each month, so up and down change the month. addMonths
        // shortens the day where needed: 31 January goes to the last day of February.
        if (vertical && layoutKind() == Layout::Year)
            cursor = cursor.addMonths(sign);
        else
            cursor = cursor.addDays(sign * (vertical && layoutKind() == Layout::Month ? 7 : 1));
    } else if (alongTime) {
        cursor = cursor.addSecs(sign * step);
        // The cursor may stay on the dates of the selection's first and last slot, so 23:30 plus
        // 30 minutes doesn't run into the next day.
        if (cursor.date() != m_selStart.date() && cursor.date() != m_selEnd.addSecs(-step).date())
            return; // stays within its day
        const int second = QTime(0, 0).secsTo(cursor.time());
        if (layoutKind() == Layout::Timeline && (second < m_hourFrom * 60 * 60 || second >= m_hourTo * 60 * 60))
            return; // and within the hours shown
    } else {
        // Next shown day (work weeks skip days off), at the same time.
        const int index = int(m_days.indexOf(cursor.date())) + sign;
        // Past the first or last shown day the neighbouring calendar day is taken, and the check
        // below then turns the view to it.
        const QDate date = index >= 0 && index < m_days.size() ? m_days.at(index) : cursor.date().addDays(sign);
        cursor = wallClockMoment(date, cursor.time());
    }
    // Extending ends at the edge of the view, as the anchor has to stay on show. A plain move
    // takes the view along before the selection is applied.
    if (!m_days.contains(cursor.date())) {
        if (extend)
            return;
        goToDate(cursor.date());
    }
    if (extend) {
        applySelection(std::min(m_selAnchor, cursor), advance(std::max(m_selAnchor, cursor), days, step), days);
    } else {
        m_selAnchor = cursor;
        applySelection(cursor, advance(cursor, days, step), days);
    }
    if (isTimeGrid() && !days) {
        const QRect r = cellRect(cursor);
        if (r.top() < m_gridArea.top() || r.bottom() > m_gridArea.bottom())
            scrollToTime(cursor.time());
    }
    // Scrolls by just the hidden part, so the view stays still while the cursor's cell is fully in
    // sight.
    if (layoutKind() == Layout::Timeline) {
        const QRect r = cellRect(cursor);
        if (r.left() < m_gridArea.left())
            scrollTimeline(r.left() - m_gridArea.left());
        else if (r.right() > m_gridArea.right())
            scrollTimeline(r.right() - m_gridArea.right());
    }
}

// ---- in-place subject ----

void SchedulerView::editSubject()
{
    const QString id = currentItemId();
    // An item that isn't on show has no rectangle to hold the editor, so no edit starts.
    const QRect r = itemRect(id);
    if (id.isEmpty() || r.isEmpty())
        return;
    // An edit still open is dropped, not committed, before a new editor takes its place.
    if (m_editor)
        finishSubjectEdit(false);
    auto* editor = new SubjectEditor(this);
    editor->finished = [this](bool commit) { finishSubjectEdit(commit); };
    m_editor = editor;
    m_editor->setObjectName(QStringLiteral("SubjectEditor"));
    m_editor->setAccessibleName(tr("Subject"));
    m_editor->setText(m_items.at(m_current).subject);
    // The id travels with the editor because the current item and the indexes may change before
    // the edit ends.
    m_editor->setProperty("itemId", id);
    // At least 80 pixels wide, so that the bar of a short item still leaves room to type.
    m_editor->setGeometry(r.left(), r.top(), std::max(r.width(), 80), m_editor->sizeHint().height());
    m_editor->selectAll();
    m_editor->show();
    m_editor->setFocus();
    // SubjectEditor takes Return itself, so this serves the loss of focus, which commits the text.
    // The test of m_editor ignores the signal when finishSubjectEdit has already begun.
    connect(m_editor, &QLineEdit::editingFinished, this, [this] {
        if (m_editor && !m_editor->hasFocus())
            finishSubjectEdit(true);
    });
}

void SchedulerView::finishSubjectEdit(bool commit)
{
    if (!m_editor)
        return;
    QLineEdit* editor = m_editor;
    // Cleared before the focus moves: taking the focus from the editor emits editingFinished,
    // whose handler would otherwise commit a text that Escape has just dropped.
    m_editor = nullptr;
    const QString id = editor->property("itemId").toString();
    const QString text = editor->text();
    setFocus();
    editor->hide();
    // The call may come from the editor's own keyPressEvent, so deleting it at once would destroy
    // an object still in use.
    editor->deleteLater();
    // The item is looked up afresh. If it went away during the edit, the text is dropped, and an
    // unchanged subject sends no signal either.
    const int index = indexOfItem(id);
    if (commit && index >= 0 && text != m_items.at(index).subject)
        Q_EMIT subjectEdited(id, text);
}

// ---- context menus ----

std::unique_ptr<QMenu> SchedulerView::createContextMenu(const QPoint& pos)
{
    // Builds one of two menus: the commands of the item under the point, or those for new items
    // and dates. Items are named by id in the actions, because the list may change while the menu
    // is open.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("SchedulerMenu"));
    const int boxIndex = boxAt(pos);
    if (boxIndex >= 0) {
        const SchedulerItem item = m_items.at(m_boxes.at(boxIndex).item);
        setCurrentItem(item.id);
        const QString id = item.id;
        menu->addAction(tr("&Open"), this, [this, id] { Q_EMIT openRequested(id, false); });
        if (item.recurring)
            menu->addAction(tr("Edit Se&ries"), this, [this, id] { Q_EMIT openRequested(id, true); });
        menu->addSeparator();
        QMenu* showAs = menu->addMenu(tr("S&how Time As"));
        // An action group is exclusive by default, so one state at a time is checked.
        auto* showGroup = new QActionGroup(showAs);
        const QStringList states{tr("&Free"), tr("&Tentative"), tr("&Busy"), tr("&Out of Office")};
        // The row number is compared with showTimeAs and sent as the new state, so the order of
        // the texts must match those values.
        for (int state = 0; state < states.size(); ++state) {
            QAction* action =
                showAs->addAction(states.at(state), this, [this, id, state] { Q_EMIT showTimeAsRequested(id, state); });
            action->setCheckable(true);
            action->setChecked(item.showTimeAs == state);
            showGroup->addAction(action);
        }
        QMenu* labels = menu->addMenu(tr("&Label"));
        auto* labelGroup = new QActionGroup(labels);
        // A negative index, for a colour that isn't in the list, checks the first label.
        const int currentLabel = std::max(0, SchedulerLabels::indexOf(item.labelColor));
        for (int i = 0; i < SchedulerLabels::all().size(); ++i) {
            const auto& label = SchedulerLabels::all().at(i);
            QPixmap swatch(12, 12);
            // The swatch shows the label as the views paint it under the current palette.
            const QColor color = PaletteColors::labelFill(SchedulerLabels::color(label.colorValue), palette());
            swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
            const quint32 value = label.colorValue;
            QAction* action =
                labels->addAction(QIcon(swatch), QCoreApplication::translate("SchedulerLabels", label.caption), this,
                                  [this, id, value] { Q_EMIT labelRequested(id, value); });
            action->setCheckable(true);
            action->setChecked(i == currentLabel);
            labelGroup->addAction(action);
        }
        menu->addSeparator();
        menu->addAction(tr("&Delete"), this, [this, id] { Q_EMIT deleteRequested(id); });
        return menu;
    }

    const HitTime hit = hitTime(pos);
    if (hit.valid) {
        const QDateTime slot = hit.allDay ? hit.moment : slotStart(hit.moment, m_scale);
        // The test matches the one in mousePressEvent: a point inside the selection keeps it, and
        // one outside selects its own slot, so the commands below act on the place clicked.
        if (!(m_selAllDay == hit.allDay && slot >= m_selStart && slot < m_selEnd)) {
            m_selAnchor = slot;
            applySelection(slot, advance(slot, hit.allDay, qint64(m_scale) * 60), hit.allDay);
        }
    }
    // Where the point names no time, "Go to This Day" falls back on the first selected day.
    const QDate day = hit.valid ? hit.moment.date() : m_selStart.date();
    menu->addAction(tr("&New Event"), this, [this] { Q_EMIT newRequested(m_selStart, m_selEnd, m_selAllDay, false); });
    menu->addAction(tr("New All Day &Event"), this, [this] {
        // The end is exclusive, so one second is taken off to find the last day. Monday 00:00 to
        // Wednesday 00:00 gives Tuesday, and the new item ends at Wednesday 00:00; 10:00 to 10:30
        // becomes that whole day.
        const QDate last = m_selEnd.addSecs(-1).date();
        Q_EMIT newRequested(m_selStart.date().startOfDay(), std::max(last, m_selStart.date()).addDays(1).startOfDay(),
                            true, false);
    });
    menu->addAction(tr("New &Recurring Event"), this,
                    [this] { Q_EMIT newRequested(m_selStart, m_selEnd, m_selAllDay, true); });
    menu->addSeparator();
    menu->addAction(tr("Go to This &Day"), this, [this, day] { showView(SchedulerViewKind::Day, day); });
    menu->addAction(tr("T&oday"), this, [this] {
        // The clock is read when the command is chosen, so a menu left open over midnight still
        // goes to the right day.
        goToDate(m_clock().date());
        selectDay(m_clock().date());
    });
    menu->addAction(tr("Go &to Date..."), this, &SchedulerView::chooseGoToDate);
    return menu;
}

void SchedulerView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint pos = event->pos();
    // The menu key has no pointer position of its own, so the menu opens on the current item or
    // the selected cell. If that isn't in sight, the event's position is kept.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect r = m_current >= 0 ? itemRect(currentItemId()) : cellRect(m_selStart);
        if (!r.isEmpty())
            pos = r.center();
    }
    const auto menu = createContextMenu(pos);
    // exec() blocks until the menu closes, and the unique_ptr then deletes it on return.
    menu->exec(mapToGlobal(pos));
}

void SchedulerView::chooseGoToDate()
{
    QDate date = m_selStart.date();
    SchedulerViewKind kind = m_kind;
    // Cancelling leaves view and selection alone. The view changes first, because selectDay picks
    // whole day or time slot by the view shown.
    if (SchedulerGoToDateDialog::choose(this, date, kind)) {
        showView(kind, date);
        selectDay(date);
    }
}

void SchedulerView::turnPage(int sign)
{
    if (m_days.isEmpty())
        return;
    // The next or previous period of the view: as many days as the day view shows, a week, a month or a year;
    // the selection keeps its place in the period.
    const QDate cursor = m_selStart.date();
    QDate target;
    switch (m_kind) {
    case SchedulerViewKind::Day: {
        // First and last day both count: the 10th to the 12th is 2 + 1 = 3 days, so the next page
        // starts on the 13th.
        const qint64 count = m_days.first().daysTo(m_days.last()) + 1;
        target = cursor.addDays(sign * count);
        goToDate(m_days.first().addDays(sign * count));
        break;
    }
    case SchedulerViewKind::TimeGrid:
        target = cursor.addDays(7 * sign);
        // Moving the first day by whole weeks keeps the weekday the view starts on.
        goToDate(m_days.first().addDays(7 * sign));
        break;
    case SchedulerViewKind::WorkWeek:
    case SchedulerViewKind::Week:
        target = cursor.addDays(7 * sign);
        showView(m_kind, target);
        break;
    case SchedulerViewKind::Month: {
        // The month shown is the one of the middle row; the first and last rows hold days of its neighbours.
        const QDate middle = m_days.at(m_days.size() / 2);
        const QDate month = QDate(middle.year(), middle.month(), 1).addMonths(sign);
        // The day is cut to the month's length: the 31st becomes the 30th in a month of 30 days.
        // Starting from the 1st above keeps the step between months exact.
        target = QDate(month.year(), month.month(), std::min(cursor.day(), month.daysInMonth()));
        showView(m_kind, target);
        break;
    }
    case SchedulerViewKind::Year:
        target = cursor.addYears(sign);
        showView(m_kind, target);
        break;
    }
    // The target can be missing from the new period, as with a Saturday in a work week. The first
    // shown day is then selected.
    selectDay(m_days.contains(target) ? target : m_days.first());
}

void SchedulerView::selectDay(QDate date)
{
    // The day itself in the views of days, its time of day kept in the time grids.
    const bool days = selectsDays();
    // The time is set as wall-clock time on the new date, so a selection at 14:00 stays at 14:00
    // across a clock change.
    const QDateTime start = days ? date.startOfDay() : wallClockMoment(date, m_selStart.time());
    // A timed selection shrinks to one step whatever its length was: with a 30-minute scale, 14:00
    // to 16:00 becomes 14:00 to 14:30 on the new day.
    applySelection(start, days ? date.addDays(1).startOfDay() : start.addSecs(m_scale * 60), days);
}

void SchedulerView::notifyAccessibility()
{
    // The event is built only while an assistive tool is listening.
    if (!QAccessible::isActive())
        return;
    // Reports that the control's children changed, so that a listener asks for them again.
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}
