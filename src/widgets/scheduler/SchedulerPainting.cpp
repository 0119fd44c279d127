// Drawing of the scheduler control's views.
#include "widgets/scheduler/SchedulerView.h"

#include "widgets/palette/PaletteColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int StripeWidth = 5;

QColor itemFill(const SchedulerItem& item, const QPalette& palette)
{
    const QColor label = SchedulerLabels::color(item.labelColor);
    return label.isValid() ? PaletteColors::labelFill(label, palette) : palette.color(QPalette::Base);
}
} // namespace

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
    const int columns = isTimeGrid() ? int(m_days.size()) : 7;
    for (int i = 0; i < columns && i < m_days.size(); ++i) {
        const QRect cell = isTimeGrid() ? dayColumn(i) : monthCell(i);
        const QRect r(cell.left(), m_headerArea.top(), cell.width(), m_headerArea.height());
        const bool isToday = isTimeGrid() && m_days.at(i) == today;
        p.fillRect(r, isToday ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
        p.setPen(isToday ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText));
        const QString text = isTimeGrid() ? locale().toString(m_days.at(i), QStringLiteral("ddd d MMM"))
                                          : locale().dayName(m_days.at(i).dayOfWeek(), QLocale::ShortFormat);
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                   fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, r.width() - 4)));
        p.setPen(line);
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (isTimeGrid())
        p.fillRect(QRect(0, 0, m_rulerWidth, m_bandArea.bottom() + 1), palette().color(QPalette::Button));
}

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
            if (m_days.at(d) >= m_selStart.date() && m_days.at(d) < m_selEnd.date()) {
                const QRect c = dayColumn(d);
                p.fillRect(QRect(c.left(), m_bandArea.top(), c.width(), m_bandArea.height()), selection);
            }
        }
    }

    p.save();
    p.setClipRect(QRect(0, m_gridArea.top(), width(), m_gridArea.height()));
    const int workTop = QTime(0, 0).secsTo(m_workStart) * sh / (m_scale * 60);
    const int workBottom = QTime(0, 0).secsTo(m_workEnd) * sh / (m_scale * 60);
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = dayColumn(d);
        p.fillRect(QRect(c.left(), gridTop(), c.width(), total), shaded);
        if (m_workDays.contains(m_days.at(d).dayOfWeek()) && workBottom > workTop)
            p.fillRect(QRect(c.left(), gridTop() + workTop, c.width(), workBottom - workTop), base);
        if (!m_selAllDay && m_selEnd > m_days.at(d).startOfDay() && m_selStart < m_days.at(d).addDays(1).startOfDay()) {
            const int top = yForTime(m_days.at(d), m_selStart);
            const int bottom = yForTime(m_days.at(d), m_selEnd);
            p.fillRect(QRect(c.left(), top, c.width(), bottom - top), selection);
        }
    }
    // Ruler and lines.
    p.fillRect(QRect(0, m_gridArea.top(), m_rulerWidth, m_gridArea.height()), palette().color(QPalette::Button));
    for (int s = 0; s <= slotCount(); ++s) {
        const int y = gridTop() + s * sh;
        if (y < m_gridArea.top() - sh || y > m_gridArea.bottom() + sh)
            continue;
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
        if (box.inGrid && m_drag != DragMode::None && m_dragMoved && box.item == m_dragItem)
            continue;
        if (box.inGrid)
            paintItem(p, box, box.rect);
    }
    // The item being dragged, where it would land.
    if (m_drag != DragMode::None && m_drag != DragMode::Select && m_dragMoved && m_dragItem >= 0 &&
        !isBandItem(m_dragItem)) {
        for (int d = 0; d < m_days.size(); ++d) {
            const QDateTime dayStart = m_days.at(d).startOfDay();
            if (m_dragStart >= dayStart.addDays(1) || m_dragEnd <= dayStart)
                continue;
            const QRect c = dayColumn(d);
            ItemBox box;
            box.item = m_dragItem;
            box.rect = QRect(QPoint(c.left() + 1, yForTime(m_days.at(d), m_dragStart)),
                             QPoint(c.right() - ItemGap, yForTime(m_days.at(d), m_dragEnd) - 1));
            paintItem(p, box, box.rect);
        }
    }
    // The current moment, on today's column, with a mark on the ruler.
    const QDateTime now = m_clock();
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
    p.setClipRect(m_bandArea);
    for (const ItemBox& box : m_boxes) {
        if (!box.inGrid)
            paintItem(p, box, box.rect);
    }
    p.restore();
}

void SchedulerView::paintMonth(QPainter& p)
{
    const QDate today = m_clock().date();
    const QColor base = palette().color(QPalette::Base);
    const QColor selection = PaletteColors::selectionFill(palette());
    const int month = m_days.isEmpty() ? 0 : m_days.at(std::min<int>(7, int(m_days.size()) - 1)).month();
    QList<int> shownRows(m_days.size(), 0);
    for (const ItemBox& box : m_boxes) {
        for (int d = 0; d < m_days.size(); ++d) {
            const QRect c = monthCell(d);
            if (c.intersects(box.rect))
                ++shownRows[d];
        }
    }
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect c = monthCell(d);
        const QDate day = m_days.at(d);
        p.fillRect(c, day.month() == month ? base : PaletteColors::shadedBase(palette(), 5));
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
        const QString text =
            day.day() == 1 || d == 0 ? locale().toString(day, QStringLiteral("d MMM")) : QString::number(day.day());
        p.drawText(number.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (const ItemBox& box : m_boxes)
        paintItem(p, box, box.rect);
    // Cells that hold more items than they can show get a marker.
    QList<int> counts(m_days.size(), 0);
    for (const ItemTimes& t : m_times) {
        for (int d = 0; d < m_days.size(); ++d) {
            if (m_days.at(d) >= t.first && m_days.at(d) <= t.last)
                ++counts[d];
        }
    }
    for (int d = 0; d < m_days.size(); ++d) {
        if (counts.at(d) > shownRows.at(d)) {
            const QRect c = monthCell(d);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(c.adjusted(2, 0, -4, -1), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("..."));
        }
    }
}

void SchedulerView::paintItem(QPainter& p, const ItemBox& box, const QRect& r) const
{
    const SchedulerItem& item = m_items.at(box.item);
    const bool current = box.item == m_current;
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
        p.fillRect(stripe, free);
        p.fillRect(stripe, QBrush(busy, Qt::BDiagPattern));
        break;
    case int(ShowTimeAs::OutOfOffice):
        p.fillRect(stripe, PaletteColors::accent(QColor(0x80, 0x30, 0x90), palette()));
        break;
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
        if (box.inGrid || !isBandItem(box.item))
            first = item.start.toString(QStringLiteral("HH:mm"));
        if (box.inGrid && item.end.isValid() && item.end > item.start)
            first += QStringLiteral("-") + item.end.toString(QStringLiteral("HH:mm"));
    }
    QString subject = item.subject;
    if (!item.location.isEmpty())
        subject += QStringLiteral(" (") + item.location + QLatin1Char(')');
    p.setPen(PaletteColors::textOn(fill, palette()));
    if (box.inGrid && textArea.height() >= 2 * fm.height()) {
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(first, Qt::ElideRight, textArea.width()));
        const QRect rest = textArea.adjusted(0, fm.height(), 0, 0);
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
