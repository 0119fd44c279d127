// Layout and drawing of the scheduler control's time-grid view (days side by side, hours across) and year view
// (a row of day cells per month).
#include "core/language/ShownDates.h"
#include "widgets/scheduler/SchedulerView.h"

#include "widgets/palette/PaletteColors.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

using namespace SchedulerLayout;

namespace {
constexpr int SecondsPerDay = 24 * 60 * 60;
constexpr int SecondsPerHour = 60 * 60;
/// Narrowest bar of the time-grid view, so that short items can still be seen and picked.
constexpr int MinimumBarWidth = 4;
/// The time-grid view stretches up to this many times its width.
constexpr double MaximumZoom = 24.0;

// Counts seconds on a plain wall-clock scale, the Julian day number times 86400, with no time zone
// involved. A day is therefore exactly 86400 long even when the clocks change. The values need 64
// bits: Julian day 2460000 gives 212544000000.
qint64 wallSeconds(QDate date)
{
    return date.toJulianDay() * SecondsPerDay;
}

// Adds the time of day, without its milliseconds. The start and end in ItemTimes are on this same
// scale, so the two can be compared directly.
qint64 wallSeconds(const QDateTime& moment)
{
    return wallSeconds(moment.date()) + QTime(0, 0).secsTo(moment.time());
}
} // namespace

// ---- time-grid view ----

QRect SchedulerView::timelineDay(int dayIndex) const
{
    // Both edges come from the running product rather than a fixed day width, so neighbouring days
    // share an edge and rounding leaves no gap: 1000 pixels over 3 days give edges 0, 333, 666 and
    // 1000. The floor of 1 avoids dividing by zero when there are no days. The rectangle starts at
    // y 0, so it covers the header too.
    const qint64 n = std::max<qint64>(1, m_days.size());
    const qint64 width = qint64(m_gridArea.width() * m_timelineZoom);
    const int left = int(width * dayIndex / n) - m_hScroll;
    const int right = int(width * (dayIndex + 1) / n) - m_hScroll;
    return QRect(left, 0, right - left, m_gridArea.bottom() + 1);
}

// Zooms about the middle of the grid, so the moment shown there stays put.
void SchedulerView::setTimelineZoom(double zoom)
{
    zoomTimeline(zoom, m_gridArea.center().x());
}

// Reduces the position under anchorX to zoom 1, then scales it up again to find the new scroll
// offset. With anchorX 300, scroll 100 and zoom 2 the position is 200; at zoom 4 it lies at 800,
// so the scroll becomes 500.
void SchedulerView::zoomTimeline(double zoom, int anchorX)
{
    zoom = std::clamp(zoom, 1.0, MaximumZoom);
    if (zoom == m_timelineZoom)
        return;
    // The moment under the anchor stays where it is.
    const double at = (anchorX + m_hScroll) / m_timelineZoom;
    // The position above had to be divided by the old zoom, so the member changes only now.
    m_timelineZoom = zoom;
    // Zooming out near the left edge can give a negative offset, hence the floor of 0. The upper
    // limit comes from layoutTimeline(), where the scroll bar clamps the value to its new range.
    m_hScroll = std::max(0, int(at * zoom) - anchorX);
    relayout();
    update();
}

// Goes through the scroll bar, which clamps the value and whose valueChanged handler stores
// m_hScroll and lays the bars out again.
void SchedulerView::scrollTimeline(int pixels)
{
    m_hScrollBar->setValue(m_hScrollBar->value() + pixels);
}

// Walks the shown days in ascending order and interpolates within the one that holds the moment.
// Unscrolled, with two days of 500 pixels and hours 8 to 18, 13:00 on the first day gives 250,
// while 20:00 falls through to the second day's left edge, 500. The hour range, m_gridArea and
// m_hScroll must be set before this is called.
int SchedulerView::timelineX(qint64 wallSecond) const
{
    // Moments between the shown hours of two days (nights, days not shown) fall on the boundary between them.
    for (int d = 0; d < m_days.size(); ++d) {
        const qint64 from = wallSeconds(m_days.at(d)) + qint64(m_hourFrom) * SecondsPerHour;
        const qint64 to = wallSeconds(m_days.at(d)) + qint64(m_hourTo) * SecondsPerHour;
        const QRect segment = timelineDay(d);
        if (wallSecond <= from)
            return segment.left();
        // The division below runs only with from < wallSecond < to, so its divisor cannot be zero.
        if (wallSecond < to)
            return segment.left() + int((wallSecond - from) * segment.width() / (to - from));
    }
    // Beyond the last shown hour the result is one pixel past the last day, an exclusive right
    // edge.
    return m_days.isEmpty() ? m_gridArea.right() + 1 : timelineDay(int(m_days.size()) - 1).right() + 1;
}

// Works in order of dependency: the hour range, the areas and the horizontal offset come first
// because timelineX() reads them, then the bars; the vertical offset follows once the number of
// rows is known. Boxes are appended, so relayout() empties m_boxes beforehand.
void SchedulerView::layoutTimeline(int headerHeight, int rowHeight)
{
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_rulerWidth = 0;

    // The work hours, widened to the whole hours that hold the timed items of the shown days.
    int from = m_workStart.hour();
    // A work end inside an hour counts as the next whole hour: 17:30 gives 18, while 18:00 stays
    // 18.
    int to = m_workEnd.hour() + (m_workEnd.minute() > 0 || m_workEnd.second() > 0 ? 1 : 0);
    // An empty or reversed work time gives no usable span, so the whole day is shown.
    if (to <= from) {
        from = 0;
        to = 24;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const ItemTimes& t = m_times.at(i);
        // All-day items and those of a day or longer do not count; they would stretch the hours to
        // 0 to 24.
        if (t.band)
            continue;
        for (const QDate& day : std::as_const(m_days)) {
            const qint64 dayStart = wallSeconds(day);
            if (t.start >= dayStart + SecondsPerDay || t.end <= dayStart)
                continue;
            // The start is rounded down and the end up: with work hours 8 to 18, an item from
            // 06:40 to 19:10 gives 6 to 20. One range serves all days, so an item from 22:00 to
            // 02:00, with both its days shown, widens it to 0 to 24.
            from = std::min(from, int((std::max(t.start, dayStart) - dayStart) / SecondsPerHour));
            to = std::max(
                to, int((std::min(t.end, dayStart + SecondsPerDay) - dayStart + SecondsPerHour - 1) / SecondsPerHour));
        }
    }
    m_hourFrom = from;
    m_hourTo = to;

    // The header has two rows, day captions above hour numbers. Strips as thick as a scroll bar
    // stay free at the right and the bottom.
    m_headerArea = QRect(0, 0, width() - scrollWidth, 2 * headerHeight);
    m_bandArea = QRect();
    m_gridArea = QRect(0, m_headerArea.bottom() + 1, width() - scrollWidth,
                       std::max(0, height() - m_headerArea.bottom() - 1 - scrollWidth));
    // Zoomed in, the hours run wider than the control and scroll across.
    const int total = int(m_gridArea.width() * m_timelineZoom);
    m_hScrollBar->setGeometry(0, m_gridArea.bottom() + 1, m_gridArea.width(), scrollWidth);
    {
        // Unblocked, a changed value would emit valueChanged, whose handler calls relayout() and
        // so leads back here.
        const QSignalBlocker block(m_hScrollBar);
        m_hScrollBar->setRange(0, std::max(0, total - m_gridArea.width()));
        m_hScrollBar->setPageStep(std::max(1, m_gridArea.width()));
        // One step is about one hour: 1000 pixels over 5 days of 10 hours give 20.
        m_hScrollBar->setSingleStep(std::max(1, total / std::max(1, int(m_days.size()) * (to - from))));
        m_hScrollBar->setValue(m_hScroll);
    }
    // Read back because the bar may have clamped the value, for instance after zooming out;
    // timelineX() below depends on the corrected offset.
    m_hScroll = m_hScrollBar->value();
    m_hScrollBar->show();

    // Bars of the items on shown days, overlapping ones stacked in rows.
    QList<Span> spans;
    QList<int> placed;
    for (int i = 0; i < m_items.size(); ++i) {
        const ItemTimes& t = m_times.at(i);
        // Each day is tested because the shown days can have gaps: an item lying only on a
        // left-out weekend gets no bar, even when the days on both sides are shown.
        const bool shown = std::any_of(m_days.cbegin(), m_days.cend(),
                                       [&t](const QDate& day) { return day >= t.first && day <= t.last; });
        if (!shown)
            continue;
        const int left = timelineX(t.start);
        // Overlap is judged on the widened pixel spans, not on seconds, so short items whose bars
        // would collide get separate rows even if their times do not overlap. At 20 pixels an hour
        // a 5-minute item would be under 2 pixels wide and becomes 4.
        spans.append({left, std::max(timelineX(t.end), left + MinimumBarWidth)});
        placed.append(i);
    }
    // The column layout is used sideways here: its column number is the bar's row.
    const QList<ColumnPlacement> rows = layoutColumns(spans);
    int rowCount = 0;
    for (const ColumnPlacement& row : rows)
        rowCount = std::max(rowCount, row.column + 1);

    m_scrollBar->setGeometry(width() - scrollWidth, m_gridArea.top(), scrollWidth, m_gridArea.height());
    {
        const QSignalBlocker block(m_scrollBar);
        // With rows of 20 pixels, 15 rows and the margin of 4 need 304; a grid 200 high leaves 104
        // to scroll.
        m_scrollBar->setRange(0, std::max(0, rowCount * rowHeight + 4 - m_gridArea.height()));
        m_scrollBar->setPageStep(std::max(1, m_gridArea.height()));
        m_scrollBar->setSingleStep(rowHeight);
    }
    // The new range may have moved the value while signals were blocked, so m_scroll is refreshed
    // by hand before the tops are computed from it.
    m_scroll = m_scrollBar->value();
    m_scrollBar->show();

    for (int k = 0; k < placed.size(); ++k) {
        const ItemTimes& t = m_times.at(placed.at(k));
        const int top = m_gridArea.top() + 2 + rows.at(k).column * rowHeight - m_scroll;
        ItemBox box;
        box.item = placed.at(k);
        // QRect includes both corner points, hence the - 1 on the exclusive end. The height comes
        // to rowHeight - 2, which leaves 2 pixels between rows.
        box.rect = QRect(QPoint(int(spans.at(k).start), top), QPoint(int(spans.at(k).end) - 1, top + rowHeight - 3));
        box.startsHere = m_days.contains(t.first);
        box.endsHere = m_days.contains(t.last);
        m_boxes.append(box);
    }
}

// Places the dragged item's bar at its new times without stacking it again: it keeps the top of
// the original box, or takes the first row if there is none. The row height must match the one
// relayout() uses.
QList<SchedulerView::ItemBox> SchedulerView::timelinePreview(const ItemTimes& times, const ItemBox* original) const
{
    const int rowHeight = fontMetrics().height() + 4;
    const int left = timelineX(times.start);
    const int top = original ? original->rect.top() : m_gridArea.top() + 2 - m_scroll;
    ItemBox box;
    box.item = m_dragItem;
    box.rect = QRect(QPoint(left, top),
                     QPoint(std::max(timelineX(times.end), left + MinimumBarWidth) - 1, top + rowHeight - 3));
    box.startsHere = m_days.contains(times.first);
    box.endsHere = m_days.contains(times.last);
    return {box};
}

// Paints each day's background, selection and header first, then the items, and the current-time
// line last so that it lies over the bars.
void SchedulerView::paintTimeline(QPainter& p)
{
    const QPalette& pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor shaded = PaletteColors::shadedBase(pal);
    const QColor selection = PaletteColors::selectionFill(pal);
    const QDate today = m_clock().date();
    // Used as a divisor below, so it must not be zero.
    const int hours = std::max(1, m_hourTo - m_hourFrom);
    const int headerRow = m_headerArea.height() / 2;
    const QFontMetrics fm = fontMetrics();
    // Zoomed in, the days run on under the vertical scroll bar; keep them left of it.
    p.setClipRect(QRect(0, 0, m_gridArea.width(), height()));

    for (int d = 0; d < m_days.size(); ++d) {
        const QDate day = m_days.at(d);
        const QRect segment = timelineDay(d);
        const QRect area(segment.left(), m_gridArea.top(), segment.width(), m_gridArea.height());
        // Hours outside the work time are shaded.
        p.fillRect(area, shaded);
        const int workLeft = timelineX(wallSeconds(day) + QTime(0, 0).secsTo(m_workStart));
        const int workRight = timelineX(wallSeconds(day) + QTime(0, 0).secsTo(m_workEnd));
        // An empty or reversed work time lights nothing and the day stays shaded.
        if (workRight > workLeft)
            p.fillRect(QRect(workLeft, area.top(), workRight - workLeft, area.height()), base);
        if (!m_selAllDay && m_selEnd > day.startOfDay() && m_selStart < day.addDays(1).startOfDay()) {
            const qint64 dayStart = wallSeconds(day);
            // The selection is cut to this day, and timelineX() pulls hours that are not shown to
            // the day's edge. The minimum width of 1 keeps such a selection visible as a thin
            // line.
            const int left = timelineX(std::max(dayStart, wallSeconds(m_selStart)));
            const int right = timelineX(std::min(dayStart + SecondsPerDay, wallSeconds(m_selEnd)));
            p.fillRect(QRect(left, area.top(), std::max(1, right - left), area.height()), selection);
        } else if (m_selAllDay && day >= m_selStart.date() && day < m_selEnd.date()) {
            p.fillRect(area, selection);
        }

        // Day caption, today's highlighted, then the hours.
        const QRect caption(segment.left(), 0, segment.width(), headerRow);
        const bool isToday = day == today;
        p.fillRect(caption, isToday ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        p.setPen(isToday ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        p.drawText(caption.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                   fm.elidedText(ShownDates::weekdayDayMonth(locale(), day), Qt::ElideRight,
                                 std::max(0, caption.width() - 4)));
        p.fillRect(QRect(segment.left(), headerRow, segment.width(), m_headerArea.height() - headerRow),
                   pal.color(QPalette::Button));
        // Hour numbers appear only where two digits and a small margin fit; the hour lines are
        // drawn at any zoom.
        const int hourWidth = segment.width() / hours;
        for (int h = 0; h < hours; ++h) {
            const int x = segment.left() + segment.width() * h / hours;
            p.setPen(pal.color(QPalette::Midlight));
            if (h > 0)
                p.drawLine(x, m_gridArea.top(), x, m_gridArea.bottom());
            p.setPen(pal.color(QPalette::ButtonText));
            if (hourWidth >= fm.horizontalAdvance(QStringLiteral("00")) + 2)
                p.drawText(QRect(x, headerRow, hourWidth, m_headerArea.height() - headerRow), Qt::AlignCenter,
                           QString::number(m_hourFrom + h));
        }
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(segment.left(), 0, segment.left(), m_gridArea.bottom());
    }
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, headerRow, m_headerArea.right(), headerRow);
    p.drawLine(0, m_headerArea.bottom(), m_headerArea.right(), m_headerArea.bottom());

    p.save();
    // Scrolled rows must not paint over the header. This replaces the clip set above but has the
    // same width, so bars still end at the scroll bar.
    p.setClipRect(m_gridArea);
    for (const ItemBox& box : m_boxes) {
        if (!isDraggedBox(box))
            paintItem(p, box, box.rect);
    }
    paintPreview(p, false);
    // The current moment, when today is shown.
    const QDateTime now = m_clock();
    // Outside the shown hours the line sits on the edge of the day, since timelineX() does not go
    // beyond it.
    if (m_days.contains(now.date())) {
        const int x = timelineX(wallSeconds(now));
        p.setPen(QPen(PaletteColors::accent(QColor(0xD0, 0x30, 0x30), pal), 2));
        p.drawLine(x, m_gridArea.top(), x, m_gridArea.bottom());
    }
    p.restore();
}

// ---- year view ----

QRect SchedulerView::yearCell(int month, int day) const
{
    // Every month has 31 columns, so a day number lines up in all rows. Edges are computed as
    // running products: with 310 pixels for the days, day 3 covers 20 up to 30, counted from the
    // name column. A day past the month's end still yields a cell.
    const int width = m_gridArea.width() - m_yearNameWidth;
    const int left = m_yearNameWidth + width * (day - 1) / 31;
    const int right = m_yearNameWidth + width * day / 31;
    const int top = m_gridArea.top() + m_gridArea.height() * (month - 1) / 12;
    const int bottom = m_gridArea.top() + m_gridArea.height() * month / 12;
    return QRect(left, top, right - left, bottom - top);
}

void SchedulerView::layoutYear(int headerHeight, int rowHeight)
{
    m_rulerWidth = 0;
    m_yearNameWidth = 0;
    for (int month = 1; month <= 12; ++month)
        m_yearNameWidth =
            std::max(m_yearNameWidth, fontMetrics().horizontalAdvance(locale().monthName(month, QLocale::ShortFormat)));
    m_yearNameWidth += 10;
    m_headerArea = QRect(0, 0, width(), headerHeight);
    m_bandArea = QRect();
    m_gridArea = QRect(0, headerHeight, width(), std::max(0, height() - headerHeight));
    // The areas above are set even without days; only the bars need a year.
    if (m_days.isEmpty())
        return;

    const int year = m_days.first().year();
    for (int month = 1; month <= 12; ++month) {
        const QDate monthFirst(year, month, 1);
        const QDate monthLast = monthFirst.addDays(monthFirst.daysInMonth() - 1);
        QList<DaySpan> spans;
        QList<int> placed;
        for (int i = 0; i < m_items.size(); ++i) {
            const ItemTimes& t = m_times.at(i);
            if (t.first > monthLast || t.last < monthFirst)
                continue;
            // The item is cut to this month, in inclusive day numbers: 30 January to 2 February
            // gives 30 to 31 in one row and 1 to 2 in the next. Rows are assigned month by month,
            // so the two pieces can sit at different heights.
            spans.append({std::max(t.first, monthFirst).day(), std::min(t.last, monthLast).day()});
            placed.append(i);
        }
        const QList<int> rows = layoutRows(spans);
        const QRect row = yearCell(month, 1);
        for (int k = 0; k < placed.size(); ++k) {
            const int top = row.top() + 2 + rows.at(k) * rowHeight;
            // Bars that do not fit in the month's row are left out; their days show a mark.
            if (top + rowHeight - 3 > row.bottom())
                continue;
            const ItemTimes& t = m_times.at(placed.at(k));
            ItemBox box;
            box.item = placed.at(k);
            box.rect = QRect(QPoint(yearCell(month, spans.at(k).first).left() + 1, top),
                             QPoint(yearCell(month, spans.at(k).last).right() - 1, top + rowHeight - 3));
            box.startsHere = t.first >= monthFirst;
            box.endsHere = t.last <= monthLast;
            m_boxes.append(box);
        }
    }
}

// Builds one piece for each month the dragged item touches, cut at the month's ends as in
// layoutYear().
QList<SchedulerView::ItemBox> SchedulerView::yearPreview(const ItemTimes& times, const ItemBox* original) const
{
    QList<ItemBox> boxes;
    if (m_days.isEmpty())
        return boxes;
    const int rowHeight = fontMetrics().height() + 4;
    const int year = m_days.first().year();
    // The bar keeps its row in the month.
    int offset = 2;
    // The original's distance from the top of its month is reused in each month: a box at 122 in a
    // row starting at 100 gives 22. Without an original the bar takes the first row.
    if (original) {
        for (int month = 1; month <= 12; ++month) {
            const QRect row = yearCell(month, 1);
            if (original->rect.top() >= row.top() && original->rect.top() <= row.bottom())
                offset = original->rect.top() - row.top();
        }
    }
    for (int month = 1; month <= 12; ++month) {
        const QDate monthFirst(year, month, 1);
        const QDate monthLast = monthFirst.addDays(monthFirst.daysInMonth() - 1);
        if (times.first > monthLast || times.last < monthFirst)
            continue;
        const int top = yearCell(month, 1).top() + offset;
        ItemBox box;
        box.item = m_dragItem;
        box.rect =
            QRect(QPoint(yearCell(month, std::max(times.first, monthFirst).day()).left() + 1, top),
                  QPoint(yearCell(month, std::min(times.last, monthLast).day()).right() - 1, top + rowHeight - 3));
        box.startsHere = times.first >= monthFirst;
        box.endsHere = times.last <= monthLast;
        boxes.append(box);
    }
    return boxes;
}

void SchedulerView::paintYear(QPainter& p)
{
    if (m_days.isEmpty())
        return;
    const QPalette& pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor selection = PaletteColors::selectionFill(pal);
    const QDate today = m_clock().date();
    const int year = m_days.first().year();

    // Header: the day numbers; left column: the month names.
    p.fillRect(m_headerArea, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(QRect(0, 0, m_yearNameWidth, m_headerArea.height()), Qt::AlignCenter, QString::number(year));
    for (int day = 1; day <= 31; ++day) {
        const QRect cell = yearCell(1, day);
        p.drawText(QRect(cell.left(), 0, cell.width(), m_headerArea.height()), Qt::AlignCenter, QString::number(day));
    }

    // Items per day are compared further down with the bars that found room: three items and two
    // bars mean a mark. Both lists are indexed by the distance from the first day, so the shown
    // days must follow each other without gaps.
    QList<int> itemCounts(m_days.size(), 0);
    for (const ItemTimes& t : std::as_const(m_times)) {
        for (QDate d = std::max(t.first, m_days.first()); d <= t.last && d <= m_days.last(); d = d.addDays(1))
            ++itemCounts[int(m_days.first().daysTo(d))];
    }
    QList<int> barCounts(m_days.size(), 0);
    for (const ItemBox& box : std::as_const(m_boxes)) {
        const ItemTimes& t = m_times.at(box.item);
        for (QDate d = std::max(t.first, m_days.first()); d <= t.last && d <= m_days.last(); d = d.addDays(1)) {
            // An item over several months has one box in each, so a day counts only for the piece
            // that really covers its cell.
            if (yearCell(d.month(), d.day()).intersects(box.rect))
                ++barCounts[int(m_days.first().daysTo(d))];
        }
    }

    for (int month = 1; month <= 12; ++month) {
        const QRect row = yearCell(month, 1);
        const QRect name(0, row.top(), m_yearNameWidth, row.height());
        p.fillRect(name, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(name.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   locale().monthName(month, QLocale::ShortFormat));
        const int length = QDate(year, month, 1).daysInMonth();
        for (int day = 1; day <= 31; ++day) {
            const QRect cell = yearCell(month, day);
            if (day > length) {
                p.fillRect(cell, pal.color(QPalette::Window));
                continue;
            }
            const QDate date(year, month, day);
            p.fillRect(cell, m_workDays.contains(date.dayOfWeek()) ? base : PaletteColors::shadedBase(pal));
            // The end is exclusive: a selection from 10:00 to 11:00 fills its day, while one
            // ending at midnight does not fill the day that begins then.
            if (date >= m_selStart.date() && date.startOfDay() < m_selEnd)
                p.fillRect(cell, selection);
            p.setPen(pal.color(QPalette::Midlight));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, row.bottom(), m_gridArea.right(), row.bottom());
    }

    for (const ItemBox& box : std::as_const(m_boxes)) {
        if (!isDraggedBox(box))
            paintItem(p, box, box.rect);
    }
    paintPreview(p, false);

    // A separate pass after the bars, so that marks and today's frame stay on top of them.
    for (int d = 0; d < m_days.size(); ++d) {
        const QDate date = m_days.at(d);
        const QRect cell = yearCell(date.month(), date.day());
        // Days with more items than bars get a mark in their corner.
        if (itemCounts.at(d) > barCounts.at(d)) {
            const int size = std::max(3, std::min(cell.width(), cell.height()) / 4);
            const QPoint corner = cell.bottomRight() - QPoint(1, 1);
            const QPolygon mark({corner, corner - QPoint(size, 0), corner - QPoint(0, size)});
            p.setPen(Qt::NoPen);
            p.setBrush(pal.color(QPalette::Text));
            p.drawPolygon(mark);
            // Without this reset the frame around today would be drawn filled and hide the cell.
            p.setBrush(Qt::NoBrush);
        }
        if (date == today) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 2));
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}
