// Drawing of the scheduler control's views.
#include "core/language/ShownDates.h"
#include "widgets/scheduler/SchedulerView.h"

#include "widgets/palette/PaletteColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

namespace {
// Used for both the stripe and the left inset of the text in paintItem, so the text keeps clear of
// the stripe when the width changes.
constexpr int StripeWidth = 5;

// An item whose label has no valid colour falls back to the palette's base colour. paintItem also
// derives the text colour from this fill.
QColor itemFill(const SchedulerItem& item, const QPalette& palette)
{
    const QColor label = SchedulerLabels::color(item.labelColor);
    return label.isValid() ? PaletteColors::labelFill(label, palette) : palette.color(QPalette::Base);
}
} // namespace

// The body is painted before the header, so the header covers whatever the body drew in its area.
// The timeline and year layouts do not use paintHeader.
void SchedulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    switch (layoutKind()) {
    case Layout::Columns:
        paintGrid(p);
        paintHeader(p);
        break;
    case Layout::Month:
        paintMonth(p);
        paintHeader(p);
        break;
    case Layout::Timeline:
        paintTimeline(p);
        break;
    case Layout::Year:
        paintYear(p);
        break;
    }
}

void SchedulerView::paintHeader(QPainter& p)
{
    const QDate today = m_clock().date();
    const QColor line = palette().color(QPalette::Mid);
    // The month header has one cell per weekday and takes its positions and day names from the
    // first seven days. The loop also stops at the end of m_days, so a short or empty list is
    // never read past its end.
    const int columns = isTimeGrid() ? int(m_days.size()) : 7;
    for (int i = 0; i < columns && i < m_days.size(); ++i) {
        const QRect cell = isTimeGrid() ? dayColumn(i) : monthCell(i);
        const QRect r(cell.left(), m_headerArea.top(), cell.width(), m_headerArea.height());
        // Only the time grid marks today in the header; paintMonth marks it on the day number
        // instead.
        const bool isToday = isTimeGrid() && m_days.at(i) == today;
        p.fillRect(r, isToday ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
        p.setPen(isToday ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText));
        const QString text = isTimeGrid() ? ShownDates::weekdayDayMonth(locale(), m_days.at(i))
                                          : locale().dayName(m_days.at(i).dayOfWeek(), QLocale::ShortFormat);
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                   fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, r.width() - 4)));
        p.setPen(line);
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    // Fills the corner above the ruler, from the top of the widget down to the end of the all-day
    // band, which the day columns leave free.
    if (isTimeGrid())
        p.fillRect(QRect(0, 0, m_rulerWidth, m_bandArea.bottom() + 1), palette().color(QPalette::Button));
}

// Paints in layers, where later ones cover earlier ones: backgrounds, selection, lines, items,
// drag preview and the line of the current moment. The grid and the all-day band are painted under
// separate clips, so the boxes and the preview are each drawn in two passes, split by inGrid.
void SchedulerView::paintGrid(QPainter& p)
{
    const QColor base = palette().color(QPalette::Base);
    const QColor shaded = PaletteColors::shadedBase(palette());
    const QColor line = palette().color(QPalette::Midlight);
    const QColor hourLine = palette().color(QPalette::Mid);
    const QColor selection = PaletteColors::selectionFill(palette());
    const int sh = slotHeight();
    const int total = slotCount() * sh;

    // All-day band.
    p.fillRect(m_bandArea.adjusted(m_rulerWidth, 0, 0, 0), shaded);
    if (m_selAllDay) {
        for (int d = 0; d < m_days.size(); ++d) {
            // The end date is exclusive: a selection from 3 May 00:00 to 5 May 00:00 marks 3 and 4
            // May.
            if (m_days.at(d) >= m_selStart.date() && m_days.at(d) < m_selEnd.date()) {
                const QRect c = dayColumn(d);
                p.fillRect(QRect(c.left(), m_bandArea.top(), c.width(), m_bandArea.height()), selection);
            }
        }
    }

    p.save();
    // Columns are filled at their full height from gridTop(), which can reach beyond the visible
    // grid, so the clip keeps them off the band and header. It starts at x = 0 to take in the
    // ruler.
    p.setClipRect(QRect(0, m_gridArea.top(), width(), m_gridArea.height()));
    // Pixels from the top of the grid. With 30-minute slots 20 pixels high, 08:00 gives 28800 * 20
    // / 1800 = 320. Multiplying before dividing keeps times that fall inside a slot.
    const int workTop = QTime(0, 0).secsTo(m_workStart) * sh / (m_scale * 60);
    const int workBottom = QTime(0, 0).secsTo(m_workEnd) * sh / (m_scale * 60);
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = dayColumn(d);
        p.fillRect(QRect(c.left(), gridTop(), c.width(), total), shaded);
        // Work hours that end at or before their start leave the whole column shaded, as on a day
        // off.
        if (m_workDays.contains(m_days.at(d).dayOfWeek()) && workBottom > workTop)
            p.fillRect(QRect(c.left(), gridTop() + workTop, c.width(), workBottom - workTop), base);
        // Half-open overlap with the day, so a selection ending at midnight leaves the next day
        // unmarked, and one that crosses midnight gets a piece in each shown day it touches.
        if (!m_selAllDay && m_selEnd > m_days.at(d).startOfDay() && m_selStart < m_days.at(d).addDays(1).startOfDay()) {
            const int top = yForTime(m_days.at(d), m_selStart);
            const int bottom = yForTime(m_days.at(d), m_selEnd);
            p.fillRect(QRect(c.left(), top, c.width(), bottom - top), selection);
        }
    }
    // Ruler and lines.
    p.fillRect(QRect(0, m_gridArea.top(), m_rulerWidth, m_gridArea.height()), palette().color(QPalette::Button));
    // Runs one past the last slot to draw the closing line at the bottom; that extra line gets no
    // hour label.
    for (int s = 0; s <= slotCount(); ++s) {
        const int y = gridTop() + s * sh;
        // The margin of one slot matters at the top: the label hangs below its line, so a line
        // just above the visible area can still have a visible label.
        if (y < m_gridArea.top() - sh || y > m_gridArea.bottom() + sh)
            continue;
        // With a 15-minute scale every fourth line is an hour line, with 30 minutes every second
        // one.
        const bool hour = (s * m_scale) % 60 == 0;
        p.setPen(hour ? hourLine : line);
        p.drawLine(m_rulerWidth, y, m_gridArea.right(), y);
        if (hour && s < slotCount()) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawLine(m_rulerWidth - 6, y, m_rulerWidth, y);
            p.drawText(QRect(2, y + 1, m_rulerWidth - 8, sh), Qt::AlignRight | Qt::AlignTop,
                       QTime(s * m_scale / 60, 0).toString(QStringLiteral("HH:mm")));
        }
    }
    p.setPen(hourLine);
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = dayColumn(d);
        p.drawLine(c.left(), m_bandArea.top(), c.left(), m_gridArea.bottom());
    }
    for (const ItemBox& box : m_boxes) {
        // A dragged item is left out here because paintPreview draws it at its new place.
        if (box.inGrid && !isDraggedBox(box))
            paintItem(p, box, box.rect);
    }
    paintPreview(p, true);
    // The current moment, on today's column, with a mark on the ruler.
    const QDateTime now = m_clock();
    // The index is -1 when today is not among the shown days, and then no line is drawn.
    const int todayIndex = int(m_days.indexOf(now.date()));
    if (todayIndex >= 0) {
        const int y = yForTime(now.date(), now);
        const QRect c = dayColumn(todayIndex);
        p.setPen(QPen(PaletteColors::accent(QColor(0xD0, 0x30, 0x30), palette()), 2));
        p.drawLine(c.left(), y, c.right(), y);
        p.drawLine(m_rulerWidth - 10, y, m_rulerWidth, y);
    }
    p.restore();

    p.save();
    // The band needs its own clip, set after restore() has dropped the grid's; otherwise the two
    // would not be independent and band items could spill over the header or grid.
    p.setClipRect(m_bandArea);
    for (const ItemBox& box : m_boxes) {
        if (!box.inGrid && !isDraggedBox(box))
            paintItem(p, box, box.rect);
    }
    paintPreview(p, false);
    p.restore();
}

void SchedulerView::paintMonth(QPainter& p)
{
    const QDate today = m_clock().date();
    const QColor base = palette().color(QPalette::Base);
    const QColor selection = PaletteColors::selectionFill(palette());
    // The first row can begin in the previous month, but the eighth day is in the shown month.
    // With weeks from Monday, May 2021 starts with 26 April, while index 7 is 3 May. The std::min
    // guards against a shorter list.
    const int month = m_days.isEmpty() ? 0 : m_days.at(std::min<int>(7, int(m_days.size()) - 1)).month();
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = monthCell(d);
        const QDate day = m_days.at(d);
        p.fillRect(c, day.month() == month ? base : PaletteColors::shadedBase(palette(), 5));
        // Any part of a day selects its cell. The comparison with the start of the day keeps a
        // selection that ends at midnight from marking the following day.
        if (day >= m_selStart.date() && day.startOfDay() < m_selEnd)
            p.fillRect(c, selection);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(c.adjusted(0, 0, -1, -1));
        const QRect number(c.left() + 1, c.top() + 1, c.width() - 2, fontMetrics().height());
        if (day == today) {
            p.fillRect(number, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        // The first cell and the first of each month also name the month, so days from
        // neighbouring months can be told apart.
        const QString text =
            day.day() == 1 || d == 0 ? ShownDates::dayMonth(locale(), day) : QString::number(day.day());
        p.drawText(number.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (const ItemBox& box : m_boxes) {
        if (!isDraggedBox(box))
            paintItem(p, box, box.rect);
    }
    // Cells that hold more items than they can show get a marker that opens the day.
    for (int d = 0; d < m_days.size(); ++d) {
        if (hiddenItemCount(d) > 0) {
            p.setPen(palette().color(QPalette::Text));
            p.drawText(moreItemsMarker(d), Qt::AlignCenter, QStringLiteral("..."));
        }
    }
    paintPreview(p, false);
}

// Counts the items whose days cover this day, then takes off the boxes that touch its cell: five
// items and three boxes leave two hidden. A box spanning several days is counted in each cell it
// touches. An index out of range, such as the -1 of a failed indexOf, gives 0.
int SchedulerView::hiddenItemCount(int dayIndex) const
{
    if (layoutKind() != Layout::Month || dayIndex < 0 || dayIndex >= m_days.size())
        return 0;
    const QDate day = m_days.at(dayIndex);
    const QRect cell = monthCell(dayIndex);
    int count = 0;
    for (const ItemTimes& t : m_times) {
        if (day >= t.first && day <= t.last)
            ++count;
    }
    for (const ItemBox& box : m_boxes) {
        if (cell.intersects(box.rect))
            --count;
    }
    return std::max(0, count);
}

// The corner points are inclusive, so the marker is exactly `width` pixels wide and one text line
// high, just inside the cell's bottom right corner.
QRect SchedulerView::moreItemsMarker(int dayIndex) const
{
    const QRect cell = monthCell(dayIndex);
    const QFontMetrics fm = fontMetrics();
    const int width = fm.horizontalAdvance(QStringLiteral("...")) + 6;
    return QRect(QPoint(cell.right() - 3 - width, cell.bottom() - fm.height()),
                 QPoint(cell.right() - 4, cell.bottom() - 1));
}

// Gives the same rectangle that paintMonth draws the marker in, so a hit test agrees with the
// picture. It is null when the day is not shown or hides nothing.
QRect SchedulerView::moreItemsRect(QDate day) const
{
    const int dayIndex = int(m_days.indexOf(day));
    return hiddenItemCount(dayIndex) > 0 ? moreItemsMarker(dayIndex) : QRect();
}

// A press without movement shows no preview. The index check also covers an item list that has
// become shorter during the drag. previewBoxes returns nothing unless this holds, which lets
// paintPreview read m_items by m_dragItem.
bool SchedulerView::isDragShown() const
{
    const bool changing = m_drag == DragMode::Move || m_drag == DragMode::ResizeStart || m_drag == DragMode::ResizeEnd;
    return changing && m_dragMoved && m_dragItem >= 0 && m_dragItem < m_items.size();
}

// Lays out the dragged item as if it already had the drag times, without changing m_items. The
// timeline and year layouts have their own functions; the rest is split here into grid pieces, one
// per day, or bar pieces, one per row of cells.
QList<SchedulerView::ItemBox> SchedulerView::previewBoxes() const
{
    QList<ItemBox> boxes;
    if (!isDragShown())
        return boxes;
    SchedulerItem moved = m_items.at(m_dragItem);
    moved.start = m_dragStart;
    moved.end = m_dragEnd;
    // Worked out from the new times, so whether the preview goes to the band or the grid follows
    // the drag and not the item's present place.
    const ItemTimes times = timesOf(moved);
    // The preview keeps the row the item has now.
    const ItemBox* original = nullptr;
    for (const ItemBox& box : m_boxes) {
        if (box.item == m_dragItem && !box.inGrid) {
            original = &box;
            break;
        }
    }
    if (layoutKind() == Layout::Timeline)
        return timelinePreview(times, original);
    if (layoutKind() == Layout::Year)
        return yearPreview(times, original);

    const int rowHeight = fontMetrics().height() + 4;
    if (layoutKind() == Layout::Columns && !times.band) {
        for (int d = 0; d < m_days.size(); ++d) {
            const QDateTime dayStart = m_days.at(d).startOfDay();
            // Skips days the item does not touch. An end exactly at midnight does not reach into
            // the next day.
            if (m_dragStart >= dayStart.addDays(1) || m_dragEnd <= dayStart)
                continue;
            const QRect c = dayColumn(d);
            ItemBox box;
            box.item = m_dragItem;
            box.inGrid = true;
            const int top = yForTime(m_days.at(d), m_dragStart);
            // The bottom is at least top + 4, so a very short item stays visible: with top 100 and
            // its end at 102 the box reaches 104, not 101.
            box.rect = QRect(QPoint(c.left() + 1, top),
                             QPoint(c.right() - ItemGap, std::max(top + 4, yForTime(m_days.at(d), m_dragEnd) - 1)));
            box.startsHere = m_dragStart >= dayStart;
            // An end at the following midnight still counts as ending on this day.
            box.endsHere = m_dragEnd <= dayStart.addDays(1);
            boxes.append(box);
        }
        return boxes;
    }

    // Band and month pieces: one per row of cells, at the row the item has now.
    const bool month = layoutKind() == Layout::Month;
    // The band is a single row holding all shown days. The minimum of 1 keeps the division below
    // from failing when there are none.
    const int cellsPerRow = month ? 7 : std::max<int>(1, int(m_days.size()));
    const int dayNumberHeight = fontMetrics().height() + 2;
    int offset = month ? dayNumberHeight : 3;
    if (original) {
        for (int d = 0; d < m_days.size(); ++d) {
            const QRect cell =
                month ? monthCell(d)
                      : QRect(dayColumn(d).left(), m_bandArea.top(), dayColumn(d).width(), m_bandArea.height());
            // Finds the cell holding the item's first bar and takes the distance from the cell's
            // top. A bar at y 236 in a cell starting at 200 gives an offset of 36, which is then
            // used in each row the preview covers.
            if (cell.contains(original->rect.topLeft() + QPoint(0, 1))) {
                offset = original->rect.top() - cell.top();
                break;
            }
        }
    }
    // Both stay -1 when the item lies wholly outside the shown days, and the loop below then adds
    // nothing.
    int first = -1;
    int last = -1;
    for (int d = 0; d < m_days.size(); ++d) {
        if (m_days.at(d) >= times.first && m_days.at(d) <= times.last) {
            if (first < 0)
                first = d;
            last = d;
        }
    }
    while (first >= 0 && first <= last) {
        // Cuts the range at the end of each row. In a month, days 5 to 9 become 5 to 6 and 7 to 9.
        const int rowEnd = std::min(last, (first / cellsPerRow + 1) * cellsPerRow - 1);
        const QRect a = month ? monthCell(first) : dayColumn(first);
        const QRect b = month ? monthCell(rowEnd) : dayColumn(rowEnd);
        int top = (month ? a.top() : m_bandArea.top()) + offset;
        // Moves the piece up where the offset would push its bottom edge past the cell.
        if (month)
            top = std::min(top, a.bottom() - rowHeight + 3);
        ItemBox box;
        box.item = m_dragItem;
        box.rect = QRect(QPoint(a.left() + 2, top), QPoint(b.right() - 2, top + rowHeight - 3));
        // False when the item really begins before the shown days or in an earlier row; endsHere
        // works the same way for the other end.
        box.startsHere = m_days.at(first) == times.first;
        box.endsHere = m_days.at(rowEnd) == times.last;
        boxes.append(box);
        first = rowEnd + 1;
    }
    return boxes;
}

QList<QRect> SchedulerView::dragPreviewRects() const
{
    QList<QRect> rects;
    for (const ItemBox& box : previewBoxes())
        rects.append(box.rect);
    return rects;
}

// Called once for each clip in the columns layout, so inGrid picks the pieces that belong to the
// current one. Non-empty boxes mean isDragShown() held, so m_dragItem is a valid index here.
void SchedulerView::paintPreview(QPainter& p, bool inGrid) const
{
    const QList<ItemBox> boxes = previewBoxes();
    if (boxes.isEmpty())
        return;
    // The times it would get.
    SchedulerItem moved = m_items.at(m_dragItem);
    moved.start = m_dragStart;
    moved.end = m_dragEnd;
    for (const ItemBox& box : boxes) {
        if (box.inGrid == inGrid)
            paintItem(p, box, box.rect, &moved);
    }
}

// `shown` replaces the item's data, as the preview needs for its new times, while box.item still
// decides whether it is the current item and whether it counts as a band item.
void SchedulerView::paintItem(QPainter& p, const ItemBox& box, const QRect& r, const SchedulerItem* shown) const
{
    const SchedulerItem& item = shown ? *shown : m_items.at(box.item);
    const bool current = box.item == m_current;
    // True for everything outside the grid except a timed month item that is not a band item. Such
    // an item gets a fill only if it has a label.
    const bool bar = !box.inGrid && (item.allDay || isBandItem(box.item) || layoutKind() != Layout::Month);
    p.save();
    const bool labelled = SchedulerLabels::color(item.labelColor).isValid();
    // A month item without a label stands on its day's cell.
    const QColor fill = bar || box.inGrid || labelled ? itemFill(item, palette()) : palette().color(QPalette::Base);
    if (bar || box.inGrid || labelled)
        p.fillRect(r, fill);

    // Show-time-as stripe on the left.
    const QRect stripe(r.left(), r.top(), std::min(StripeWidth, r.width()), r.height());
    const QColor busy = PaletteColors::accent(QColor(0x30, 0x50, 0xB0), palette());
    const QColor free = palette().color(QPalette::Base);
    switch (item.showTimeAs) {
    case int(ShowTimeAs::Free):
        p.fillRect(stripe, free);
        break;
    case int(ShowTimeAs::Tentative):
        // The pattern brush paints only its lines, so the base colour goes underneath to keep the
        // item's fill from showing through.
        p.fillRect(stripe, free);
        p.fillRect(stripe, QBrush(busy, Qt::BDiagPattern));
        break;
    case int(ShowTimeAs::OutOfOffice):
        p.fillRect(stripe, PaletteColors::accent(QColor(0x80, 0x30, 0x90), palette()));
        break;
    // Values not listed above are shown as busy too.
    default:
        p.fillRect(stripe, busy);
        break;
    }
    p.setPen(QPen(current ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark), current ? 2 : 1));
    if (bar || box.inGrid || labelled)
        p.drawRect(r.adjusted(0, 0, -1, -1));
    else if (current)
        p.drawRect(r.adjusted(0, 0, -1, -1));

    // Texts, elided to the room there is.
    const QFontMetrics fm = fontMetrics();
    const QRect textArea = r.adjusted(StripeWidth + 3, 1, -3, -1);
    QString first;
    // The narrow bars of the time-grid and year views keep their room for the subject.
    const bool showTime = layoutKind() == Layout::Columns || layoutKind() == Layout::Month;
    if (!item.allDay && showTime) {
        // Grid items show start and end, single-day month items only the start, and band items no
        // time. The end is left out when it is not after the start.
        if (box.inGrid || !isBandItem(box.item))
            first = ShownDates::shownTime(item.start.time());
        if (box.inGrid && item.end.isValid() && item.end > item.start)
            first += QStringLiteral("-") + ShownDates::shownTime(item.end.time());
    }
    QString subject = item.subject;
    if (!item.location.isEmpty())
        subject += QStringLiteral(" (") + item.location + QLatin1Char(')');
    p.setPen(PaletteColors::textOn(fill, palette()));
    // With room for two lines the time gets the first one and the subject wraps below; otherwise
    // both share a single elided line.
    if (box.inGrid && textArea.height() >= 2 * fm.height()) {
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(first, Qt::ElideRight, textArea.width()));
        const QRect rest = textArea.adjusted(0, fm.height(), 0, 0);
        // A text area 50 pixels high with 16-pixel lines leaves 34 below the time, enough for two
        // whole lines.
        const int lines = std::max(1, rest.height() / fm.height());
        // Long subjects wrap over the room there is and end elided.
        QTextLayout layout(subject, font());
        layout.beginLayout();
        for (int line = 0; line < lines; ++line) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid())
                break;
            textLine.setLineWidth(rest.width());
            const bool more = textLine.textStart() + textLine.textLength() < subject.size();
            // The last line is given all the remaining text, not just its own part, so that
            // elidedText sees it is too long and adds the ellipsis.
            const QString text = line == lines - 1 && more
                                     ? fm.elidedText(subject.mid(textLine.textStart()), Qt::ElideRight, rest.width())
                                     : subject.mid(textLine.textStart(), textLine.textLength());
            p.drawText(QRect(rest.left(), rest.top() + line * fm.height(), rest.width(), fm.height()),
                       Qt::AlignLeft | Qt::AlignTop, text);
        }
        layout.endLayout();
    } else {
        const QString text = first.isEmpty() ? subject : first + QLatin1Char(' ') + subject;
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, textArea.width()));
    }
    p.restore();
}
