/*
 * Keeps the state of a calendar widget and works out where its items go. Navigation settles on a
 * list of days and passes it to setDays(), which keeps the selection inside them and calls
 * refresh(). That reads the items from the source, converts their times in timesOf() and sorts
 * them, after which relayout() fills m_boxes for the current layout. m_items and m_times run in
 * parallel and boxes refer to both by index, so new items need a new layout before the boxes are
 * used. Scrolling repeats the layout alone.
 */
#include "widgets/scheduler/SchedulerView.h"
#include "core/language/ShownDates.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <numeric>

using namespace SchedulerLayout;

namespace {
constexpr int SecondsPerDay = 24 * 60 * 60;

// Each day is exactly 86400 long on this scale, whatever the clocks do. An invalid time counts as
// midnight, and milliseconds are dropped.
qint64 wallSeconds(QDate date, QTime time = QTime(0, 0))
{
    return date.toJulianDay() * SecondsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

qint64 wallSeconds(const QDateTime& moment)
{
    return wallSeconds(moment.date(), moment.time());
}
} // namespace

// The order at the end matters: the selection is put on today before setDays(), which would
// otherwise move it, and scrollToTime() comes last because it needs the scroll range that the
// layout sets.
SchedulerView::SchedulerView(QWidget* parent)
    : QWidget(parent), m_clock([] { return QDateTime::currentDateTime(); }),
      m_scrollBar(new QScrollBar(Qt::Vertical, this)), m_hScrollBar(new QScrollBar(Qt::Horizontal, this)),
      m_minuteTimer(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so the paint code must cover every pixel
    // or old content shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    retranslate();
    // Boxes hold scrolled positions, so a new value needs a new layout and not just a repaint.
    // Layout code that changes the bar must block its signals, or it would re-enter itself through
    // this handler.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_scroll = value;
        relayout();
        update();
    });
    // The time-grid view scrolls across its hours once zoomed in.
    m_hScrollBar->hide();
    connect(m_hScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_hScroll = value;
        relayout();
        update();
    });
    // The current-time line follows the clock.
    m_minuteTimer->setInterval(60 * 1000);
    connect(m_minuteTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_minuteTimer->start();
    const QDate today = m_clock().date();
    m_selStart = wallClockMoment(today, m_workStart);
    m_selEnd = m_selStart.addSecs(qint64(m_scale) * 60);
    setDays(SchedulerViewKind::Day, {today});
    scrollToTime(m_workStart);
}

SchedulerView::~SchedulerView() = default;

// A null source is accepted; refresh() then leaves the view without items.
void SchedulerView::setSource(SchedulerSource* source)
{
    m_source = source;
    refresh();
}

void SchedulerView::setClock(std::function<QDateTime()> clock)
{
    // An empty function brings back the system clock, so m_clock can be called without a check.
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
    update();
}

void SchedulerView::setWorkTime(QTime start, QTime end)
{
    m_workStart = start.isValid() ? start : QTime(8, 0);
    m_workEnd = end.isValid() ? end : QTime(18, 0);
    update();
}

void SchedulerView::setWorkDays(const QSet<int>& days)
{
    m_workDays = days;
    if ((m_kind == SchedulerViewKind::WorkWeek || m_kind == SchedulerViewKind::TimeGrid) && !m_days.isEmpty())
        showView(m_kind, m_days.first());
    else
        update();
}

void SchedulerView::setFirstDayOfWeek(Qt::DayOfWeek day)
{
    m_firstDayOfWeek = day;
    if (m_kind != SchedulerViewKind::Day && !m_days.isEmpty())
        showView(m_kind, m_days.first());
}

void SchedulerView::setTimeScale(int minutes)
{
    // Only steps that divide an hour keep the grid lines on the hours.
    if (minutes <= 0 || 60 % minutes != 0)
        return;
    // The time at the top edge is worked out with the old scale and scrolled to with the new one.
    // With slots of 20 pixels, a scroll of 320 at 30 minutes is 08:00; at 15 minutes the same time
    // lies at 640.
    const QTime top = QTime(0, 0).addSecs(m_scroll * m_scale * 60 / std::max(1, slotHeight()));
    m_scale = minutes;
    // Must precede the scrolling: a finer scale needs a longer scroll range, and the old one would
    // cut the position off.
    relayout();
    scrollToTime(top);
}

void SchedulerView::showView(SchedulerViewKind kind, QDate day)
{
    if (!day.isValid())
        return;
    setDays(kind, viewDays(kind, day, m_firstDayOfWeek, m_workDays, m_clock().date()));
}

// Picks the view from the length of the range: up to 14 days stand side by side, longer ranges
// become whole weeks in the month view. Reversed ends are swapped.
void SchedulerView::showDayRange(QDate first, QDate last)
{
    if (!first.isValid() || !last.isValid())
        return;
    if (last < first)
        std::swap(first, last);
    const qint64 count = first.daysTo(last) + 1;
    if (count <= 14) {
        QList<QDate> days;
        for (QDate d = first; d <= last; d = d.addDays(1))
            days.append(d);
        // Seven days from the first day of the week are the week view; other ranges are days side by side.
        const bool week = count == 7 && first == weekStart(first, m_firstDayOfWeek);
        setDays(week ? SchedulerViewKind::Week : SchedulerViewKind::Day, days);
        return;
    }
    QList<QDate> days;
    // The loop runs past the last day until the week is full, because monthCell() divides the list
    // into rows of seven. With weeks from Monday, a range of 17 days from a Wednesday starts two
    // days earlier and grows to 21.
    for (QDate d = weekStart(first, m_firstDayOfWeek); d <= last || days.size() % 7 != 0; d = d.addDays(1))
        days.append(d);
    setDays(SchedulerViewKind::Month, days);
}

void SchedulerView::goToDate(QDate date)
{
    // A date already on screen moves nothing, so the shown days do not jump.
    if (!date.isValid() || m_days.contains(date))
        return;
    switch (m_kind) {
    case SchedulerViewKind::Day: {
        // Keep the number of days shown, starting at the date.
        const qint64 count = m_days.isEmpty() ? 1 : m_days.first().daysTo(m_days.last()) + 1;
        // Several days go through showDayRange(), so a span of seven that now begins on the first
        // day of the week turns into the week view.
        if (count <= 1)
            setDays(m_kind, {date});
        else
            showDayRange(date, date.addDays(count - 1));
        break;
    }
    case SchedulerViewKind::TimeGrid: {
        // The shown work days start at the date.
        QList<QDate> days;
        for (int i = 0; i < 7; ++i) {
            if (m_workDays.contains(date.addDays(i).dayOfWeek()))
                days.append(date.addDays(i));
        }
        // With no work days the list stays empty and setDays() would ignore it, so the date alone
        // is shown.
        setDays(m_kind, days.isEmpty() ? QList<QDate>{date} : days);
        break;
    }
    case SchedulerViewKind::WorkWeek:
    case SchedulerViewKind::Week:
    case SchedulerViewKind::Month:
    case SchedulerViewKind::Year:
        showView(m_kind, date);
        break;
    }
}

// The changes of view and days end here. An empty list is refused, which lets the code below use
// the first and last day freely. The signal comes last, when items and layout already match the
// new days.
void SchedulerView::setDays(SchedulerViewKind kind, const QList<QDate>& days)
{
    if (days.isEmpty())
        return;
    const bool changed = days != m_days;
    const Layout before = layoutKind();
    // The scroll bar serves the hours of the time grid and the rows of the time-grid view: each keeps its own.
    if (before == Layout::Columns)
        m_gridScroll = m_scrollBar->value();
    m_kind = kind;
    m_days = days;
    if (before != layoutKind()) {
        // The handler must stay quiet here: the days are new but the items are still the old ones.
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setValue(0);
    }
    // A selection outside the new days moves to the first shown day at the same time of day.
    if (!m_days.contains(m_selStart.date())) {
        if (m_selAllDay || selectsDays()) {
            // The end is exclusive, so a second comes off before counting: 3 June 00:00 to 5 June
            // 00:00 is two days. The moved selection keeps that number of days.
            const qint64 count = std::max<qint64>(1, m_selStart.date().daysTo(m_selEnd.addSecs(-1).date()) + 1);
            m_selStart = m_days.first().startOfDay();
            m_selEnd = m_days.first().addDays(count).startOfDay();
            m_selAllDay = true;
        } else {
            // The length is kept too, but is at least one slot.
            const qint64 length = std::max<qint64>(m_selStart.secsTo(m_selEnd), qint64(m_scale) * 60);
            m_selStart = wallClockMoment(m_days.first(), m_selStart.time());
            m_selEnd = m_selStart.addSecs(length);
        }
        m_selAnchor = m_selStart;
    }
    refresh();
    // Only after refresh() does the bar have the range of the hours; set earlier, the value could
    // be clamped to the range of the other layout.
    if (before != layoutKind() && isTimeGrid())
        m_scrollBar->setValue(m_gridScroll);
    if (changed)
        Q_EMIT shownDaysChanged(m_days.first(), m_days.last());
}

// Rebuilds m_items and m_times from the source and then everything that depends on their indices.
// The current item is remembered by id because its index may change or vanish.
void SchedulerView::refresh()
{
    const QString current = currentItemId();
    m_items.clear();
    if (m_source && !m_days.isEmpty()) {
        const QDateTime from = m_days.first().startOfDay();
        // The range ends at the midnight after the last day and also takes in days missing between
        // the shown ones; the layouts skip items that lie only there.
        const QDateTime to = m_days.last().addDays(1).startOfDay();
        for (SchedulerItem& item : m_source->itemsBetween(from, to)) {
            // Items without a start cannot be placed anywhere.
            if (item.start.isValid())
                m_items.append(std::move(item));
        }
    }
    QList<ItemTimes> times;
    times.reserve(m_items.size());
    for (const SchedulerItem& item : std::as_const(m_items))
        times.append(timesOf(item));
    QList<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&times](int a, int b) {
        // Earlier items come first, and of those starting together the longer one. The sort is
        // stable, so complete ties keep the source's order.
        if (times.at(a).start != times.at(b).start)
            return times.at(a).start < times.at(b).start;
        return times.at(a).end > times.at(b).end;
    });
    QList<SchedulerItem> items;
    items.reserve(m_items.size());
    m_times.clear();
    m_times.reserve(m_items.size());
    // Sorting indices keeps both lists in step. Each index occurs once, so no item is moved from
    // twice.
    for (int i : order) {
        items.append(std::move(m_items[i]));
        m_times.append(times.at(i));
    }
    m_items = std::move(items);
    m_current = indexOfItem(current);
    if (m_editor)
        finishSubjectEdit(false);
    relayout();
    update();
    notifyAccessibility();
}

void SchedulerView::setSelection(const QDateTime& start, const QDateTime& end, bool allDay)
{
    applySelection(start, end, allDay);
}

// Puts the ends in order and makes sure the selection has a length. If nothing differs from the
// current selection it returns without a signal.
void SchedulerView::applySelection(const QDateTime& start, const QDateTime& end, bool allDay)
{
    if (!start.isValid() || !end.isValid())
        return;
    QDateTime s = std::min(start, end);
    QDateTime e = std::max(start, end);
    if (allDay) {
        s = s.date().startOfDay();
        // An all-day selection covers whole days with an exclusive end: 3 June 10:00 to 4 June
        // 09:00 becomes 3 June 00:00 to 5 June 00:00.
        e = std::max(e, s.addDays(1));
        if (e.time() != QTime(0, 0))
            e = e.date().addDays(1).startOfDay();
    } else if (s == e) {
        e = s.addSecs(qint64(m_scale) * 60);
    }
    if (s == m_selStart && e == m_selEnd && allDay == m_selAllDay)
        return;
    m_selStart = s;
    m_selEnd = e;
    m_selAllDay = allDay;
    update();
    Q_EMIT selectionChanged(m_selStart, m_selEnd, m_selAllDay);
}

QString SchedulerView::currentItemId() const
{
    return m_current >= 0 && m_current < m_items.size() ? m_items.at(m_current).id : QString();
}

// An unknown or empty id gives index -1 and so clears the current item. The signal is sent only
// when the index changes.
void SchedulerView::setCurrentItem(const QString& id)
{
    const int index = indexOfItem(id);
    if (index == m_current)
        return;
    m_current = index;
    update();
    Q_EMIT currentItemChanged(currentItemId());
    // The item's index serves as its child number for assistive tools, so it must match the order
    // in m_items.
    if (m_current >= 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current);
        QAccessible::updateAccessibility(&focus);
    }
}

int SchedulerView::indexOfItem(const QString& id) const
{
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}

// An item can have several boxes, one per day or week; the first with a visible part is returned.
// The result is empty for an unknown id or an item scrolled out of sight.
QRect SchedulerView::itemRect(const QString& id) const
{
    const int index = indexOfItem(id);
    for (const ItemBox& box : m_boxes) {
        if (box.item == index) {
            const QRect visible = visibleRect(box);
            if (!visible.isEmpty())
                return visible;
        }
    }
    return {};
}

QRect SchedulerView::cellRect(const QDateTime& moment) const
{
    const int dayIndex = int(m_days.indexOf(moment.date()));
    if (dayIndex < 0)
        return {};
    switch (layoutKind()) {
    case Layout::Columns:
        break;
    case Layout::Month:
        return monthCell(dayIndex);
    case Layout::Year:
        return yearCell(moment.date().month(), moment.date().day());
    case Layout::Timeline: {
        // The moment is rounded down to its slot, counted from midnight: at 30 minutes, 10:47
        // gives the cell from 10:30 to 11:00. Slots outside the shown hours shrink to one pixel.
        const qint64 step = qint64(m_scale) * 60;
        const qint64 dayStart = wallSeconds(moment.date());
        const qint64 start = dayStart + (wallSeconds(moment) - dayStart) / step * step;
        const int left = timelineX(start);
        return QRect(left, m_gridArea.top(), std::max(1, timelineX(start + step) - left), m_gridArea.height());
    }
    }
    const QRect column = dayColumn(dayIndex);
    const int slot = QTime(0, 0).secsTo(moment.time()) / (m_scale * 60);
    return QRect(column.left(), gridTop() + slot * slotHeight(), column.width(), slotHeight());
}

void SchedulerView::scrollToTime(QTime time)
{
    // Only the day and week views scroll through the hours.
    if (!time.isValid() || !isTimeGrid())
        return;
    const int y = QTime(0, 0).secsTo(time) * slotHeight() / (m_scale * 60);
    m_scrollBar->setValue(std::min(y, m_scrollBar->maximum()));
}

QString SchedulerView::timeText(const SchedulerItem& item)
{
    // The end of an all-day item is exclusive, so the last day is found one second before it: 3
    // June 00:00 to 5 June 00:00 reads as 3 to 4 June. A missing end or one not after the start
    // leaves a single day.
    if (item.allDay) {
        const QDate last =
            item.end.isValid() && item.end > item.start ? item.end.addSecs(-1).date() : item.start.date();
        return last == item.start.date()
                   ? ShownDates::date(item.start.date())
                   : ShownDates::date(item.start.date()) + QStringLiteral(" - ") + ShownDates::date(last);
    }
    const QString start = ShownDates::shownDateTime(item.start);
    if (!item.end.isValid() || item.end <= item.start)
        return start;
    return start + QStringLiteral(" - ") +
           (item.end.date() == item.start.date() ? ShownDates::shownTime(item.end.time())
                                                 : ShownDates::shownDateTime(item.end));
}

// ---- geometry ----

SchedulerView::Layout SchedulerView::layoutKind() const
{
    switch (m_kind) {
    case SchedulerViewKind::Day:
    case SchedulerViewKind::WorkWeek:
    case SchedulerViewKind::Week:
        break;
    case SchedulerViewKind::Month:
        return Layout::Month;
    case SchedulerViewKind::TimeGrid:
        return Layout::Timeline;
    case SchedulerViewKind::Year:
        return Layout::Year;
    }
    return Layout::Columns;
}

QRect SchedulerView::visibleRect(const ItemBox& box) const
{
    // Grid pieces and time-grid bars scroll under the header; only their part inside the item area counts.
    if (box.inGrid || layoutKind() == Layout::Timeline)
        return box.rect.intersected(m_gridArea);
    return box.rect;
}

// Divides evenly because setTimeScale() accepts only divisors of 60: 30 minutes give 48 slots.
int SchedulerView::slotCount() const
{
    return 24 * 60 / m_scale;
}

int SchedulerView::slotHeight() const
{
    return fontMetrics().height() + 6;
}

// Reduces an item to what the layouts need: a start and exclusive end in wall-clock seconds, the
// days it touches, and whether it belongs in the band. The end is always after the start, so the
// last day is never before the first.
SchedulerView::ItemTimes SchedulerView::timesOf(const SchedulerItem& item) const
{
    ItemTimes t;
    t.start = item.allDay ? wallSeconds(item.start.date()) : wallSeconds(item.start);
    const bool hasEnd = item.end.isValid() && wallSeconds(item.end) > t.start;
    const qint64 end = hasEnd ? wallSeconds(item.end) : t.start;
    if (item.allDay) {
        t.end = std::max(end, t.start + SecondsPerDay);
    } else {
        // Items of no length, or ending before they start, still get one row so they can be seen and picked.
        t.end = hasEnd ? std::max<qint64>(end, t.start + 5 * 60) : t.start + qint64(m_scale) * 60;
    }
    // The test uses the item's real end, not the one stretched for display. From 22:00 to 02:00 is
    // four hours, so that item stays in the hour grid and touches two days.
    t.band = item.allDay || end - t.start >= SecondsPerDay;
    t.first = QDate::fromJulianDay(t.start / SecondsPerDay);
    // One second less keeps an item that ends at midnight off the following day.
    t.last = QDate::fromJulianDay((t.end - 1) / SecondsPerDay);
    return t;
}

// Adjacent columns share computed edges, so rounding leaves no gaps: 100 pixels over 7 days give
// 0, 14, 28, 42, 57, 71, 85 and 100.
QRect SchedulerView::dayColumn(int dayIndex) const
{
    const int n = std::max<int>(1, int(m_days.size()));
    const int width = m_gridArea.width() - m_rulerWidth;
    const int left = m_rulerWidth + width * dayIndex / n;
    const int right = m_rulerWidth + width * (dayIndex + 1) / n;
    return QRect(left, m_gridArea.top(), right - left, m_gridArea.height());
}

// Takes a position in the list of days, not a date: position 9 is the third cell of the second
// week. The list must hold whole weeks.
QRect SchedulerView::monthCell(int dayIndex) const
{
    const int weeks = std::max<int>(1, int(m_days.size() / 7));
    const int row = dayIndex / 7;
    const int col = dayIndex % 7;
    const int left = m_gridArea.width() * col / 7;
    const int right = m_gridArea.width() * (col + 1) / 7;
    const int top = m_gridArea.top() + m_gridArea.height() * row / weeks;
    const int bottom = m_gridArea.top() + m_gridArea.height() * (row + 1) / weeks;
    return QRect(left, top, right - left, bottom - top);
}

// Moments before or after the day are clamped to its top or bottom, so 01:00 on the next day gives
// the lower edge.
int SchedulerView::yForTime(QDate day, const QDateTime& moment) const
{
    // Wall-clock time, as the rows are labelled, also on days when the clocks change.
    const qint64 seconds = std::clamp<qint64>(wallSeconds(moment) - wallSeconds(day), 0, SecondsPerDay);
    return gridTop() + int(seconds * slotHeight() / (m_scale * 60));
}

int SchedulerView::bandRows() const
{
    return std::max(1, m_bandRowCount);
}

// Recomputes areas, scroll ranges and boxes for the current layout from m_items and m_times,
// without asking the source. The boxes are emptied first because the layout helpers only append.
void SchedulerView::relayout()
{
    const QFontMetrics fm = fontMetrics();
    const int headerHeight = fm.height() + 8;
    const int rowHeight = fm.height() + 4;
    m_boxes.clear();
    if (layoutKind() != Layout::Timeline)
        m_hScrollBar->hide();

    if (layoutKind() == Layout::Timeline) {
        layoutTimeline(headerHeight, rowHeight);
        return;
    }
    if (layoutKind() == Layout::Year) {
        m_scrollBar->hide();
        layoutYear(headerHeight, rowHeight);
        return;
    }
    if (!isTimeGrid()) {
        m_scrollBar->hide();
        m_rulerWidth = 0;
        m_headerArea = QRect(0, 0, width(), headerHeight);
        m_bandArea = QRect();
        m_gridArea = QRect(0, headerHeight, width(), std::max(0, height() - headerHeight));
        QList<int> items;
        for (int i = 0; i < m_items.size(); ++i)
            items.append(i);
        // The month view treats timed items like all-day ones: all of them become bars, seven
        // cells to a row.
        layoutBandItems(items, m_gridArea, rowHeight, 7);
        return;
    }

    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_rulerWidth = fm.horizontalAdvance(QStringLiteral("00:00")) + 14;
    m_headerArea = QRect(0, 0, width() - scrollWidth, headerHeight);
    QList<int> bandItems;
    for (int i = 0; i < m_items.size(); ++i) {
        if (isBandItem(i))
            bandItems.append(i);
    }
    // The band grows with its rows, up to a third of the control; a first pass only counts the rows.
    layoutBandItems(bandItems, QRect(), rowHeight, int(m_days.size()));
    // With rows of 20 pixels, five rows ask for 106, but a control 240 high allows 80. One row has
    // room however small the control is.
    const int bandHeight = std::min(bandRows() * rowHeight + 6, std::max(rowHeight + 6, height() / 3));
    m_boxes.clear();
    m_bandArea = QRect(0, headerHeight, width() - scrollWidth, bandHeight);
    m_gridArea =
        QRect(0, m_bandArea.bottom() + 1, width() - scrollWidth, std::max(0, height() - m_bandArea.bottom() - 1));
    m_scrollBar->setGeometry(width() - scrollWidth, m_gridArea.top(), scrollWidth, m_gridArea.height());
    const int total = slotCount() * slotHeight();
    {
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setRange(0, std::max(0, total - m_gridArea.height()));
        m_scrollBar->setPageStep(std::max(1, m_gridArea.height()));
        m_scrollBar->setSingleStep(slotHeight());
    }
    // The bar may have clamped its value while blocked, so m_scroll is updated before the grid
    // items are placed.
    m_scroll = m_scrollBar->value();
    m_scrollBar->show();
    layoutBandItems(bandItems, m_bandArea, rowHeight, int(m_days.size()));
    layoutGridItems();
}

// Serves both the band and the month view. It turns dates into positions among the shown days,
// assigns rows over the whole length of each item, then cuts the items into boxes. A null area
// stops it after m_bandRowCount is set, as the first pass in relayout() needs.
void SchedulerView::layoutBandItems(const QList<int>& items, const QRect& area, int rowHeight, int cellsPerRow)
{
    // Each item covers the shown days (by position) from its first to its last day.
    QList<DaySpan> spans;
    QList<int> placed;
    for (int index : items) {
        const QDate firstDate = m_times.at(index).first;
        const QDate lastDate = m_times.at(index).last;
        int first = -1;
        int last = -1;
        for (int d = 0; d < m_days.size(); ++d) {
            if (m_days.at(d) >= firstDate && m_days.at(d) <= lastDate) {
                if (first < 0)
                    first = d;
                last = d;
            }
        }
        // No shown day falls within the item, so it gets neither a row nor a box.
        if (first < 0)
            continue;
        spans.append({first, last});
        placed.append(index);
    }
    const QList<int> rows = layoutRows(spans);
    m_bandRowCount = rows.isEmpty() ? 0 : *std::max_element(rows.cbegin(), rows.cend()) + 1;
    if (area.isNull())
        return;

    const bool month = !isTimeGrid();
    const int dayNumberHeight = month ? fontMetrics().height() + 2 : 0;
    for (int i = 0; i < placed.size(); ++i) {
        const ItemTimes& times = m_times.at(placed.at(i));
        // One piece per row of cells the item crosses.
        int first = spans.at(i).first;
        while (first <= spans.at(i).last) {
            // The last position in the row of cells that holds first. With 7 cells, an item over
            // positions 5 to 9 is cut into 5 to 6 and 7 to 9, both at the same row height.
            const int rowEnd = (first / cellsPerRow + 1) * cellsPerRow - 1;
            const int last = std::min(spans.at(i).last, rowEnd);
            const QRect a = month ? monthCell(first) : dayColumn(first);
            const QRect b = month ? monthCell(last) : dayColumn(last);
            const int top = (month ? a.top() + dayNumberHeight : area.top() + 3) + rows.at(i) * rowHeight;
            ItemBox box;
            box.item = placed.at(i);
            box.rect = QRect(QPoint(a.left() + 2, top), QPoint(b.right() - 2, top + rowHeight - 3));
            // True only for the piece that holds the item's real first day, not for a continuation
            // in a later week or an item begun before the shown days.
            box.startsHere = m_days.at(first) == times.first;
            box.endsHere = m_days.at(last) == times.last;
            // Rows that do not fit in a month cell are left out; the cell shows that it holds more.
            if (!month || box.rect.bottom() <= a.bottom())
                m_boxes.append(box);
            first = last + 1;
        }
    }
}

// Cuts timed items at midnight and places the pieces day by day, so an item over midnight has a
// box in two columns. Overlaps are resolved within each day alone, and its two pieces can differ
// in width.
void SchedulerView::layoutGridItems()
{
    for (int d = 0; d < m_days.size(); ++d) {
        const qint64 dayStart = wallSeconds(m_days.at(d));
        const qint64 dayEnd = dayStart + SecondsPerDay;
        QList<int> pieces;
        QList<Span> spans;
        for (int i = 0; i < m_items.size(); ++i) {
            const ItemTimes& t = m_times.at(i);
            if (t.band || t.start >= dayEnd || t.end <= dayStart)
                continue;
            pieces.append(i);
            // Seconds since the day's midnight, cut to 0 up to 86400; they later become the
            // vertical position.
            spans.append({std::max(t.start, dayStart) - dayStart, std::min(t.end, dayEnd) - dayStart});
        }
        const QList<ColumnPlacement> placements = layoutColumns(spans);
        const QRect column = dayColumn(d);
        const int usable = std::max(4, column.width() - ItemGap - 1);
        for (int k = 0; k < pieces.size(); ++k) {
            const ItemTimes& t = m_times.at(pieces.at(k));
            // Overlapping pieces share the width by running product: with 100 usable pixels and
            // two columns, they start at 1 and 51. The right edge is drawn in by 2, which leaves a
            // pixel between them.
            const int left = column.left() + 1 + usable * placements.at(k).column / placements.at(k).columnCount;
            const int right = column.left() + 1 + usable * (placements.at(k).column + 1) / placements.at(k).columnCount;
            const int top = gridTop() + int(spans.at(k).start * slotHeight() / (m_scale * 60));
            const int bottom = gridTop() + int(spans.at(k).end * slotHeight() / (m_scale * 60));
            ItemBox box;
            box.item = pieces.at(k);
            box.inGrid = true;
            // However short the item is, its box is at least 5 pixels high.
            box.rect = QRect(QPoint(left, top), QPoint(right - 2, std::max(top + 4, bottom - 1)));
            box.startsHere = t.start >= dayStart;
            box.endsHere = t.end <= dayEnd;
            m_boxes.append(box);
        }
    }
}

void SchedulerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_editor)
        finishSubjectEdit(true);
    // Needed on each resize, since the boxes and both scroll ranges depend on the size of the
    // control.
    relayout();
}

void SchedulerView::retranslate()
{
    // A name the owner gave stays; the view's own follows the language.
    const QString ownName = tr("Calendar");
    // The name is replaced only if it is empty or still the one set here last time, which
    // m_ownName remembers; it must be compared before m_ownName is overwritten.
    if (accessibleName().isEmpty() || accessibleName() == m_ownName)
        setAccessibleName(ownName);
    m_ownName = ownName;
    m_scrollBar->setAccessibleName(tr("Time scroll bar"));
    m_hScrollBar->setAccessibleName(tr("Hours scroll bar"));
}

// Qt sends LanguageChange when a translator is installed or removed, and the names are then
// fetched again.
void SchedulerView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
