/*
 * Lays out calendar items and tasks on paper as day, week, month or task list pages. print() asks
 * pageStarts() for one start date per page or page run, fills a Page with the printable area, the
 * scale and the days shown, and hands it to paintHeader() and then to the painter of the chosen
 * style. Items come from the SchedulerSource, tasks from the model given to setTaskModel(), which
 * has to be called before a task list is printed. The painters work in device units and turn
 * millimetres into them through Page::mm. Page::first and Page::last must be set before
 * paintHeader() runs, because the small month navigator marks its days from them.
 */
#include "core/calendar/CalendarPrinter.h"
#include "core/language/ShownDates.h"

#include "core/storage/DateText.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

// The state of the page being painted, shared by the painters. print() reuses one Page for the
// whole job and changes just the dates between pages.
struct CalendarPrinter::Page
{
    QRectF area;
    /// Device units per millimetre.
    qreal mm = 1;
    /// The days the page shows, marked in the navigator.
    QDate first;
    QDate last;
    // Points at the caller's request, so a Page must not outlive the print() call that filled it.
    const CalendarPrintRequest* request = nullptr;

    qreal headerHeight() const { return 24 * mm; }
    // The header's rule is drawn 1 mm below the header, so starting 3 mm below leaves 2 mm of
    // white under it.
    QRectF body() const { return area.adjusted(0, headerHeight() + 3 * mm, 0, 0); }
};

namespace {
// Paper is white whatever the screen's palette is.
const QColor kInk(0x20, 0x20, 0x20);
constexpr qreal MinMarginMm = 12;
const QColor kLine(0x90, 0x90, 0x90);
const QColor kLightLine(0xD0, 0xD0, 0xD0);
const QColor kShade(0xEE, 0xEE, 0xEE);
const QColor kPaper(Qt::white);

// Sizes are in points, which keeps text the same size on paper at any printer resolution.
QFont sizedFont(qreal points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QDate weekStart(QDate day, Qt::DayOfWeek first)
{
    // Adding 7 before the modulo keeps the result from going negative. For Wednesday 15 May 2024
    // with weeks from Sunday: (3 - 7 + 7) % 7 = 3 days back, 12 May; with weeks from Monday: (3 -
    // 1 + 7) % 7 = 2 days back, 13 May.
    return day.addDays(-((day.dayOfWeek() - int(first) + 7) % 7));
}

QPen linePen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The day is the half-open span from its start to the start of the next, so an item from 23:00 to
// midnight touches the first day alone. An item without a usable end counts as one second long;
// with no length at all, one starting exactly at midnight would fail the end > from test.
bool touchesDay(const SchedulerItem& item, QDate day)
{
    const QDateTime from = day.startOfDay();
    const QDateTime to = day.addDays(1).startOfDay();
    const QDateTime end = item.end.isValid() && item.end > item.start ? item.end : item.start.addSecs(1);
    return item.start < to && end > from;
}

/// All-day items and items that fill the whole day go into the band above the hours.
bool inBand(const SchedulerItem& item, QDate day)
{
    // An item from Monday 20:00 to Wednesday 08:00 is thus in the band on Tuesday and among the
    // hours on Monday and Wednesday.
    return item.allDay || (item.start <= day.startOfDay() && item.end >= day.addDays(1).startOfDay());
}

QColor itemFill(const SchedulerItem& item)
{
    const QColor label = SchedulerLabels::color(item.labelColor);
    return label.isValid() ? label : kPaper;
}

// Sort order for std::sort: all-day items first, then by start, then by subject so that items
// starting together keep a predictable order. The column layout in paintTimeGrid() relies on the
// ordering by start.
bool earlier(const SchedulerItem& a, const SchedulerItem& b)
{
    if (a.allDay != b.allDay)
        return a.allDay;
    return a.start < b.start || (a.start == b.start && a.subject < b.subject);
}
// The text in at most `lines` lines of the width, broken between words where it can be; the last line elided.
QStringList wrapped(const QFontMetricsF& metrics, QString text, qreal width, int lines)
{
    QStringList out;
    // Breaks off all lines but the last; with lines == 1 the loop is skipped and the text is just
    // elided.
    while (out.size() + 1 < lines && metrics.horizontalAdvance(text) > width) {
        qsizetype cut = text.size();
        // Stops at one character even when that is too wide, so that each turn shortens the text
        // and the loop ends.
        while (cut > 1 && metrics.horizontalAdvance(text.left(cut)) > width)
            --cut;
        // The search starts at cut itself, so a space directly after the fitting part counts:
        // "alpha beta" with room for five characters breaks after "alpha". A space at position 0
        // is refused, as it would give an empty line.
        if (const qsizetype space = text.lastIndexOf(u' ', cut); space > 0)
            cut = space;
        out.append(text.left(cut).trimmed());
        text = text.mid(cut).trimmed();
    }
    out.append(metrics.elidedText(text, Qt::ElideRight, width));
    return out;
}
} // namespace

CalendarPrinter::CalendarPrinter(const SchedulerSource& source, const CalendarPrintTexts& texts, const QLocale& locale)
    : m_source(source), m_texts(texts), m_locale(locale)
{
}

// A null model is allowed: the task list then prints the "no tasks" text. A negative start or end
// column means that there is no such date, see taskRows().
void CalendarPrinter::setTaskModel(const QAbstractItemModel* model, int titleColumn, int startColumn, int endColumn)
{
    m_taskModel = model;
    m_taskTitle = titleColumn;
    m_taskStart = startColumn;
    m_taskEnd = endColumn;
}

QList<QDate> CalendarPrinter::pageStarts(const CalendarPrintRequest& request)
{
    if (!request.first.isValid())
        return {};
    const QDate first = request.first;
    // A missing or reversed last day shrinks the range to the first day, and a long range is cut
    // to MaxDays days, which bounds the number of pages.
    QDate last = request.last.isValid() && request.last >= first ? request.last : first;
    last = std::min(last, first.addDays(MaxDays - 1));
    QList<QDate> starts;
    switch (request.style) {
    case CalendarPrintStyle::Day:
        for (QDate day = first; day <= last; day = day.addDays(1))
            starts.append(day);
        break;
    case CalendarPrintStyle::WorkWeek:
    case CalendarPrintStyle::Week:
        // Starts at the beginning of the week that holds the first day, so the first page may show
        // days before the requested range.
        for (QDate day = weekStart(first, request.firstDayOfWeek); day <= last; day = day.addDays(7))
            starts.append(day);
        break;
    case CalendarPrintStyle::Month:
        // Starts at day 1, which paintMonth() expects; it also keeps addMonths() from shortening
        // the day, as it would from the 31st.
        for (QDate day(first.year(), first.month(), 1); day <= last; day = day.addMonths(1))
            starts.append(day);
        break;
    case CalendarPrintStyle::TaskList:
        starts.append(first);
        break;
    }
    return starts;
}

// Returns the number of pages, or -1 when the first date is invalid or the device cannot be
// painted on.
int CalendarPrinter::print(QPagedPaintDevice& device, const CalendarPrintRequest& request) const
{
    const QList<QDate> starts = pageStarts(request);
    QPainter p;
    if (starts.isEmpty() || !p.begin(&device))
        return -1;
    Page page;
    // Device units per millimetre: at 300 dpi this is 300 / 25.4, about 11.8.
    page.mm = device.logicalDpiX() / 25.4;
    // At least MinMarginMm of paper around the print, whatever margins the printer is set up with.
    const QPageLayout layout = device.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
    // Adds just what the printer's own margin lacks: a 5 mm margin gets 7 mm more, a 20 mm margin
    // gets nothing.
    const auto extra = [&page](qreal margin) { return std::max<qreal>(0, MinMarginMm - margin) * page.mm; };
    page.area = QRectF(0, 0, device.width(), device.height())
                    .adjusted(extra(printable.left() - paper.left()), extra(printable.top() - paper.top()),
                              -extra(paper.right() - printable.right()), -extra(paper.bottom() - printable.bottom()));
    page.request = &request;
    int pages = 0;
    // The painter's begin() already opened the first page, so newPage() is called from the second
    // page on; calling it for the first would leave a blank sheet.
    const auto nextPage = [&] {
        if (pages++ > 0)
            device.newPage();
    };
    for (const QDate& start : starts) {
        switch (request.style) {
        case CalendarPrintStyle::Day:
            nextPage();
            page.first = page.last = start;
            paintHeader(p, page, m_locale.toString(start, QStringLiteral("dddd")),
                        ShownDates::longDate(m_locale, start));
            paintTimeGrid(p, page, {start});
            break;
        case CalendarPrintStyle::WorkWeek:
        case CalendarPrintStyle::Week: {
            QList<QDate> days;
            for (int i = 0; i < 7; ++i) {
                const QDate day = start.addDays(i);
                // An empty list of work days is taken as no restriction, so the work week then
                // prints all seven days.
                if (request.style == CalendarPrintStyle::Week || request.workDays.isEmpty() ||
                    request.workDays.contains(day.dayOfWeek()))
                    days.append(day);
            }
            nextPage();
            page.first = days.first();
            page.last = days.last();
            paintHeader(p, page,
                        ShownDates::longDate(m_locale, page.first) + QStringLiteral(" \u2013 ") +
                            ShownDates::longDate(m_locale, page.last),
                        QString());
            paintTimeGrid(p, page, days);
            break;
        }
        case CalendarPrintStyle::Month:
            nextPage();
            page.first = start;
            page.last = start.addDays(start.daysInMonth() - 1);
            paintHeader(p, page, ShownDates::monthYear(m_locale, start), QString());
            paintMonth(p, page, start);
            break;
        case CalendarPrintStyle::TaskList: {
            page.first = start;
            // Applies the same limits as pageStarts(), which returns just the first day for a task
            // list.
            page.last = std::min(std::max(request.last, start), start.addDays(MaxDays - 1));
            const QList<int> rows = taskRows(page.first, page.last);
            const QString range = ShownDates::longDate(m_locale, page.first) + QStringLiteral(" \u2013 ") +
                                  ShownDates::longDate(m_locale, page.last);
            int from = 0;
            // The body runs once even without rows, so that an empty list still gives a page with
            // its header and the "no tasks" text. paintTasks() returns the first row it did not
            // take, which is where the next page goes on.
            do {
                nextPage();
                const QString title =
                    m_taskModel ? m_taskModel->headerData(m_taskTitle, Qt::Horizontal).toString() : QString();
                paintHeader(p, page, range, title);
                from = paintTasks(p, page, rows, from);
            } while (from < rows.size());
            break;
        }
        }
    }
    p.end();
    return pages;
}

void CalendarPrinter::paintHeader(QPainter& p, const Page& page, const QString& title, const QString& subtitle) const
{
    const qreal mm = page.mm;
    const QRectF header(page.area.left(), page.area.top(), page.area.width(), page.headerHeight());
    // The navigator takes 44 mm at the right, and the title and subtitle share what is left of it,
    // less a 4 mm gap. They are elided to that width so that they cannot run into it.
    const QRectF navigator(header.right() - 44 * mm, header.top(), 44 * mm, header.height());
    const QRectF text = header.adjusted(0, 0, -navigator.width() - 4 * mm, 0);
    p.setPen(kInk);
    p.setFont(sizedFont(16, true));
    // The title sits on the bottom of the upper half and the subtitle hangs from the top of the
    // lower one, so the two stay together whatever their font heights. The metrics are made for
    // the paint device, as screen metrics would elide at the wrong width.
    p.drawText(text.adjusted(0, 0, 0, -header.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
               QFontMetricsF(p.font(), p.device()).elidedText(title, Qt::ElideRight, text.width()));
    p.setFont(sizedFont(10));
    p.drawText(text.adjusted(0, header.height() / 2 + mm, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               QFontMetricsF(p.font(), p.device()).elidedText(subtitle, Qt::ElideRight, text.width()));
    paintNavigator(p, navigator, page, page.first);
    p.setPen(linePen(kInk, 0.4 * mm));
    p.drawLine(QPointF(header.left(), header.bottom() + mm), QPointF(header.right(), header.bottom() + mm));
}

void CalendarPrinter::paintNavigator(QPainter& p, const QRectF& area, const Page& page, QDate month) const
{
    const QDate first(month.year(), month.month(), 1);
    const QDate gridStart = weekStart(first, page.request->firstDayOfWeek);
    const qreal cellW = area.width() / 7;
    // Eight rows: the month's name, the day letters and six weeks.
    const qreal cellH = area.height() / 8;
    p.setFont(sizedFont(6.5, true));
    p.setPen(kInk);
    p.drawText(QRectF(area.left(), area.top(), area.width(), cellH), Qt::AlignCenter,
               ShownDates::monthYear(m_locale, first));
    p.setFont(sizedFont(5.5));
    for (int col = 0; col < 7; ++col) {
        // Qt counts Monday as 1 and Sunday as 7. With weeks from Sunday, column 0 gives (7 - 1 +
        // 0) % 7 + 1 = 7 and column 1 gives (7 - 1 + 1) % 7 + 1 = 1, Monday.
        const int dow = (int(page.request->firstDayOfWeek) - 1 + col) % 7 + 1;
        p.drawText(QRectF(area.left() + col * cellW, area.top() + cellH, cellW, cellH), Qt::AlignCenter,
                   m_locale.dayName(dow, QLocale::NarrowFormat));
    }
    const QFont normal = sizedFont(5.5);
    const QFont marked = sizedFont(5.5, true);
    // Six weeks hold any month: at worst six days of the month before and 31 of its own, 37 cells.
    // Days of the neighbouring months stay blank, so a week that crosses into the next month is
    // marked up to the month's end.
    for (int index = 0; index < 42; ++index) {
        const QDate day = gridStart.addDays(index);
        if (day.month() != first.month())
            continue;
        const QRectF cell(area.left() + (index % 7) * cellW, area.top() + (2 + index / 7) * cellH, cellW, cellH);
        const bool shown = day >= page.first && day <= page.last;
        if (shown)
            p.fillRect(cell, kShade);
        p.setFont(shown ? marked : normal);
        p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
}

// Builds "start-end subject (location)", leaving out the end when it is missing or not after the
// start, and the brackets when there is no location.
QString CalendarPrinter::itemText(const SchedulerItem& item, bool withTime) const
{
    QString text;
    if (withTime && !item.allDay) {
        text = ShownDates::shownTime(item.start.time());
        if (item.end.isValid() && item.end > item.start)
            text += QStringLiteral("-") + ShownDates::shownTime(item.end.time());
        text += QLatin1Char(' ');
    }
    text += item.subject;
    if (!item.location.isEmpty())
        text += QStringLiteral(" (") + item.location + QLatin1Char(')');
    return text;
}

// Month cells are narrow: the start time only.
QString CalendarPrinter::monthText(const SchedulerItem& item, QDate day) const
{
    // On a later day of a long item the start time would read as a time on that day, so it is left
    // out there.
    if (inBand(item, day) || item.start.date() != day)
        return itemText(item, false);
    return ShownDates::shownTime(item.start.time()) + QLatin1Char(' ') + itemText(item, false);
}

// Works in two passes because the scale depends on the content: first the items are sorted into
// days and stretch the hour range and the band, then the grid and the boxes are drawn with the
// final sizes. days must not be empty.
void CalendarPrinter::paintTimeGrid(QPainter& p, const Page& page, const QList<QDate>& days) const
{
    const qreal mm = page.mm;
    const QRectF body = page.body();
    const qreal ruler = 12 * mm;
    const qreal colW = (body.width() - ruler) / std::max<qsizetype>(1, days.size());
    const qreal dayRowH = 7 * mm;
    const qreal bandRowH = 5 * mm;
    constexpr int MaxBandRows = 6;
    const QFont itemFont = sizedFont(7);
    const QFontMetricsF itemMetrics(itemFont, p.device());

    // Each day's items, split into the band and the hours.
    QList<QList<SchedulerItem>> band(days.size());
    QList<QList<SchedulerItem>> timed(days.size());
    int firstHour = page.request->dayStart.hour();
    // A day end of 17:30 rounds up to 18 so that the last half hour is on the grid.
    int lastHour = page.request->dayEnd.hour() + (page.request->dayEnd.minute() > 0 ? 1 : 0);
    // Keeps at least one hour on the grid, since the hour height is a division by this range.
    if (lastHour <= firstHour)
        lastHour = std::min(24, firstHour + 1);
    const QList<SchedulerItem> all =
        m_source.itemsBetween(days.first().startOfDay(), days.last().addDays(1).startOfDay());
    for (int d = 0; d < days.size(); ++d) {
        const QDate day = days.at(d);
        for (const SchedulerItem& item : all) {
            if (!touchesDay(item, day))
                continue;
            if (inBand(item, day)) {
                band[d].append(item);
                continue;
            }
            timed[d].append(item);
            const QDateTime from = std::max(item.start, day.startOfDay());
            const QDateTime to = std::min(item.end.isValid() ? item.end : item.start, day.addDays(1).startOfDay());
            firstHour = std::min(firstHour, from.date() == day ? from.time().hour() : 0);
            // The part of an item on this day widens the grid for the whole page: one from 06:30
            // to 18:20 makes it run from 6 to 19. An end at midnight or later lies on the next
            // date and counts as 24, not as hour 0.
            const int endHour = to.date() > day ? 24 : to.time().hour() + (to.time().minute() > 0 ? 1 : 0);
            lastHour = std::max(lastHour, endHour);
        }
        std::sort(band[d].begin(), band[d].end(), earlier);
        std::sort(timed[d].begin(), timed[d].end(), earlier);
    }
    // At least one row, so that the "all day" label has its place, and at most MaxBandRows, so
    // that the band cannot crowd out the hours.
    qsizetype bandRows = 1;
    for (const auto& list : band)
        bandRows = std::max(bandRows, list.size());
    bandRows = std::min<qsizetype>(bandRows, MaxBandRows);

    const qreal bandTop = body.top() + dayRowH;
    const qreal gridTop = bandTop + bandRows * bandRowH + mm;
    const qreal hourH = (body.bottom() - gridTop) / (lastHour - firstHour);
    // Turns a moment into a height on the page for one day's column. With the grid starting at 8,
    // 09:30 is 570 - 480 = 90 minutes, one and a half hours' height below gridTop.
    const auto yFor = [&](QDate day, const QDateTime& moment) {
        if (moment.date() < day)
            return gridTop;
        // An item that runs past midnight has already raised lastHour to 24, so this is the bottom
        // of the grid.
        if (moment.date() > day)
            return gridTop + (24 - firstHour) * hourH;
        const qreal minutes = QTime(0, 0).secsTo(moment.time()) / 60.0 - firstHour * 60;
        return gridTop + std::clamp(minutes, 0.0, (lastHour - firstHour) * 60.0) * hourH / 60;
    };

    // Day names, band and hour lines.
    p.setFont(sizedFont(8, true));
    for (int d = 0; d < days.size(); ++d) {
        const QRectF cell(body.left() + ruler + d * colW, body.top(), colW, dayRowH);
        p.fillRect(cell, kShade);
        p.setPen(kInk);
        p.drawText(cell, Qt::AlignCenter, ShownDates::weekdayDayMonth(m_locale, days.at(d)));
    }
    p.setFont(sizedFont(6));
    p.drawText(QRectF(body.left(), bandTop, ruler - mm, bandRowH), Qt::AlignRight | Qt::AlignVCenter, m_texts.allDay);
    // Runs through lastHour to draw the closing line, which gets no label and no half-hour line.
    for (int h = firstHour; h <= lastHour; ++h) {
        const qreal y = gridTop + (h - firstHour) * hourH;
        p.setPen(linePen(kLine, 0.2 * mm));
        p.drawLine(QPointF(body.left() + ruler - 2 * mm, y), QPointF(body.right(), y));
        if (hourH > 8 * mm && h < lastHour) {
            p.setPen(linePen(kLightLine, 0.15 * mm));
            p.drawLine(QPointF(body.left() + ruler, y + hourH / 2), QPointF(body.right(), y + hourH / 2));
        }
        if (h < lastHour) {
            p.setPen(kInk);
            p.drawText(QRectF(body.left(), y + 0.5 * mm, ruler - 3 * mm, hourH), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
        }
    }
    p.setPen(linePen(kLine, 0.2 * mm));
    // One line more than there are days, to close the last column.
    for (int d = 0; d <= days.size(); ++d) {
        const qreal x = body.left() + ruler + d * colW;
        p.drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
    }
    p.drawLine(QPointF(body.left() + ruler, gridTop - mm), QPointF(body.right(), gridTop - mm));

    p.setFont(itemFont);
    const auto paintBox = [&](const QRectF& box, const SchedulerItem& item, bool withTime, int flags) {
        p.fillRect(box, itemFill(item));
        p.setPen(linePen(kInk, 0.2 * mm));
        p.drawRect(box);
        const QRectF text = box.adjusted(mm, 0.3 * mm, -mm, -0.3 * mm);
        QString shown = itemText(item, withTime);
        // Only single-line text is elided here; taller boxes leave the text to word wrapping.
        if (flags & Qt::TextSingleLine)
            shown = itemMetrics.elidedText(shown, Qt::ElideRight, text.width());
        p.drawText(text, flags, shown);
    };
    for (int d = 0; d < days.size(); ++d) {
        const QDate day = days.at(d);
        const qreal left = body.left() + ruler + d * colW;
        // The band: as many rows as there is room for, the rest counted.
        const auto& bandItems = band.at(d);
        for (qsizetype i = 0; i < bandItems.size() && i < bandRows; ++i) {
            const QRectF box(left + 0.5 * mm, bandTop + i * bandRowH + 0.3 * mm, colW - mm, bandRowH - 0.6 * mm);
            // When not all items fit, the last row is given to the count. With 8 items and 6 rows,
            // five are drawn and the sixth row counts 8 - 5 = 3 more.
            if (i == bandRows - 1 && bandItems.size() > bandRows) {
                p.setPen(kInk);
                p.drawText(box, Qt::AlignCenter, m_texts.more.arg(bandItems.size() - i));
                break;
            }
            paintBox(box, bandItems.at(i), false, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        }
        // The hours: items that overlap share the column's width.
        const auto& items = timed.at(d);
        struct Placed
        {
            qreal top, bottom;
            int column, columns;
        };
        QList<Placed> placed;
        // Holds the lower edge of the last box in each column of the current cluster. A cluster is
        // a run of items linked by overlaps, and its items share one column count.
        QList<qreal> columnEnds;
        qsizetype clusterStart = 0;
        qreal clusterEnd = -1;
        const auto closeCluster = [&](qsizetype end) {
            // The number of columns is known only once the cluster is complete, so it is written
            // back to all its items here.
            for (qsizetype i = clusterStart; i < end; ++i)
                placed[i].columns = int(columnEnds.size());
            columnEnds.clear();
            clusterStart = end;
        };
        for (const SchedulerItem& item : items) {
            const qreal top = yFor(day, item.start);
            // A short item gets at least a quarter hour of height so that it can be seen. The
            // overlap test uses this enlarged edge, so the boxes do not cover each other.
            const qreal bottom = std::max(yFor(day, item.end.isValid() ? item.end : item.start), top + hourH / 4);
            // An item that starts at or below everything placed so far overlaps none of it and
            // begins a new cluster at full width.
            if (top >= clusterEnd && !columnEnds.isEmpty())
                closeCluster(placed.size());
            int column = 0;
            // Takes the first column that is free again. With items at 9-11, 10-12 and 11-13, the
            // third returns to column 0, because 11 is not later than its start; all three still
            // belong to one cluster and are half a column wide.
            while (column < columnEnds.size() && columnEnds.at(column) > top)
                ++column;
            if (column == columnEnds.size())
                columnEnds.append(bottom);
            else
                columnEnds[column] = bottom;
            clusterEnd = std::max(clusterEnd, bottom);
            placed.append({top, bottom, column, 1});
        }
        // The last cluster has no following item to close it.
        closeCluster(placed.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // placed was filled in the order of items, so the same index belongs to both.
            const Placed& at = placed.at(i);
            const qreal width = (colW - mm) / at.columns;
            const QRectF box(left + 0.5 * mm + at.column * width, at.top, width, at.bottom - at.top);
            // A box lower than two text lines gets one elided line, as wrapped text would be cut
            // off.
            const bool oneLine = box.height() < 2 * itemMetrics.height();
            paintBox(box, items.at(i), true,
                     oneLine ? int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine)
                             : int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
        }
    }
}

void CalendarPrinter::paintMonth(QPainter& p, const Page& page, QDate month) const
{
    const qreal mm = page.mm;
    const QRectF body = page.body();
    const Qt::DayOfWeek firstDay = page.request->firstDayOfWeek;
    const QDate gridStart = weekStart(month, firstDay);
    const QDate monthEnd = month.addDays(month.daysInMonth() - 1);
    // The number of week rows depends on the month. September 2024 with weeks from Monday starts
    // its grid on 26 August, and its last day lies in the week of 30 September: 35 / 7 + 1 = 6
    // rows. May 2024 needs 5.
    const int weeks = int(gridStart.daysTo(weekStart(monthEnd, firstDay)) / 7) + 1;
    const qreal headH = 6 * mm;
    const qreal cellW = body.width() / 7;
    const qreal cellH = (body.height() - headH) / weeks;
    const QFont itemFont = sizedFont(6.5);
    const QFontMetricsF itemMetrics(itemFont, p.device());
    const qreal lineH = itemMetrics.height() + 0.4 * mm;

    p.setFont(sizedFont(8, true));
    for (int col = 0; col < 7; ++col) {
        const int dow = (int(firstDay) - 1 + col) % 7 + 1;
        const QRectF cell(body.left() + col * cellW, body.top(), cellW, headH);
        p.fillRect(cell, kShade);
        p.setPen(kInk);
        p.drawText(cell, Qt::AlignCenter, m_locale.dayName(dow, QLocale::LongFormat));
    }
    // One query covers the whole grid, including the shaded days of the neighbouring months, whose
    // items are printed too.
    const QList<SchedulerItem> all =
        m_source.itemsBetween(gridStart.startOfDay(), gridStart.addDays(7 * weeks).startOfDay());
    for (int index = 0; index < 7 * weeks; ++index) {
        const QDate day = gridStart.addDays(index);
        const QRectF cell(body.left() + (index % 7) * cellW, body.top() + headH + (index / 7) * cellH, cellW, cellH);
        if (day.month() != month.month())
            p.fillRect(cell, kShade);
        p.setPen(linePen(kLine, 0.2 * mm));
        p.drawRect(cell);
        p.setFont(sizedFont(8, true));
        p.setPen(kInk);
        const QRectF number(cell.left() + mm, cell.top() + 0.5 * mm, cell.width() - 2 * mm,
                            QFontMetricsF(p.font(), p.device()).height());
        // The first of a month carries the month's name, which shows where the neighbouring month
        // begins.
        p.drawText(number, Qt::AlignRight | Qt::AlignTop,
                   day.day() == 1 ? ShownDates::dayMonth(m_locale, day) : QString::number(day.day()));

        QList<SchedulerItem> items;
        for (const SchedulerItem& item : all) {
            if (touchesDay(item, day))
                items.append(item);
        }
        std::sort(items.begin(), items.end(), earlier);
        // How many text lines fit under the day number; a very low cell gives 0 and stays without
        // items.
        const int room = std::max(0, int((cell.bottom() - number.bottom() - 0.5 * mm) / lineH));
        const qreal textWidth = cell.width() - 2 * mm;
        // A title too long for one line takes two, while the cell has room and keeps a line for "+n more".
        QList<QStringList> texts;
        int used = 0;
        for (const SchedulerItem& item : items) {
            // Holds back one line while more items follow. With room for 4 lines and 3 long titles
            // they get 2, 1 and 1 lines; with 4 such titles the third finds 4 - 3 - 1 = 0 free, so
            // two are drawn and the held line says that 2 more exist.
            const int free = room - used - (texts.size() + 1 < items.size() ? 1 : 0);
            if (free < 1)
                break;
            texts.append(wrapped(itemMetrics, monthText(item, day), textWidth, std::min(2, free)));
            used += int(texts.last().size());
        }
        const qsizetype shown = texts.size();
        p.setFont(itemFont);
        int top = 0;
        for (qsizetype i = 0; i < shown; ++i) {
            const SchedulerItem& item = items.at(i);
            const QRectF box(cell.left() + 0.5 * mm, number.bottom() + top * lineH, cell.width() - mm,
                             texts[i].size() * lineH);
            const QColor label = SchedulerLabels::color(item.labelColor);
            // Band items without a label colour are shaded so that they stand out from timed ones,
            // which stay on plain paper.
            if (label.isValid() || inBand(item, day)) {
                p.fillRect(box.adjusted(0, 0.2 * mm, 0, -0.2 * mm), label.isValid() ? label : kShade);
            }
            p.setPen(kInk);
            for (const QString& line : texts[i]) {
                p.drawText(QRectF(box.left() + 0.5 * mm, number.bottom() + top * lineH, textWidth, lineH),
                           Qt::AlignLeft | Qt::AlignVCenter, line);
                // top counts text lines, not items, so the next box starts below a title that took
                // two lines.
                ++top;
            }
        }
        // Also covers a cell where no title was drawn: with room for one line and two items, that
        // line becomes the count.
        if (shown < items.size() && room > 0) {
            const QRectF line(cell.left() + mm, number.bottom() + top * lineH, cell.width() - 2 * mm, lineH);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_texts.more.arg(items.size() - shown));
        }
    }
}

// Selects the model rows whose dates overlap the range, both ends included, in the model's order.
QList<int> CalendarPrinter::taskRows(QDate first, QDate last) const
{
    QList<int> rows;
    if (!m_taskModel)
        return rows;
    const auto dateAt = [this](int row, int column) {
        if (column < 0)
            return QDate();
        // Reads the displayed text and keeps its first ten characters, so "2024-05-15T09:00" gives
        // 15 May 2024. Text that is no ISO date gives an invalid date and counts as missing.
        return QDate::fromString(m_taskModel->index(row, column).data().toString().left(10), Qt::ISODate);
    };
    const int count = m_taskModel->rowCount();
    for (int row = 0; row < count; ++row) {
        QDate start = dateAt(row, m_taskStart);
        QDate end = dateAt(row, m_taskEnd);
        // Tasks without a date belong to no particular range and are listed for every one.
        if (!start.isValid() && !end.isValid()) {
            rows.append(row);
            continue;
        }
        // With one date known the task counts as a single day; an end before the start is treated
        // the same way, at the start.
        if (!start.isValid())
            start = end;
        if (!end.isValid() || end < start)
            end = start;
        if (start <= last && end >= first)
            rows.append(row);
    }
    return rows;
}

// Paints one page of the table, beginning at position from in rows, and returns the position for
// the next page. The column headings are repeated on each page.
int CalendarPrinter::paintTasks(QPainter& p, const Page& page, const QList<int>& rows, int from) const
{
    const qreal mm = page.mm;
    const QRectF body = page.body();
    if (rows.isEmpty() || !m_taskModel) {
        p.setFont(sizedFont(10));
        p.setPen(kInk);
        p.drawText(body, Qt::AlignLeft | Qt::AlignTop, m_texts.noTasks);
        // With no rows, 0 is not below rows.size(), so the page loop in print() ends after this
        // page.
        return 0;
    }
    const int columns = m_taskModel->columnCount();
    QList<qreal> widths;
    qreal total = 0;
    for (int c = 0; c < columns; ++c) {
        // Shares of the width, scaled to the page below: with four columns the title gets 4/7 of
        // it and the others 1/7 each.
        widths.append(c == m_taskTitle ? 4 : 1);
        total += widths.last();
    }
    for (qreal& w : widths)
        w = w * body.width() / total;
    const QFont font = sizedFont(8);
    const QFontMetricsF metrics(font, p.device());
    const qreal rowH = metrics.height() + 2 * mm;

    // Used for the headings and the task rows alike; textOf supplies the text of a column, so both
    // line up.
    const auto paintRow = [&](qreal top, const auto& textOf) {
        qreal x = body.left();
        for (int c = 0; c < columns; ++c) {
            const QRectF cell(x + mm, top, widths.at(c) - 2 * mm, rowH);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(textOf(c), Qt::ElideRight, cell.width()));
            x += widths.at(c);
        }
    };
    p.fillRect(QRectF(body.left(), body.top(), body.width(), rowH), kShade);
    p.setFont(sizedFont(8, true));
    p.setPen(kInk);
    paintRow(body.top(), [this](int c) { return m_taskModel->headerData(c, Qt::Horizontal).toString(); });
    p.setFont(font);
    qreal top = body.top() + rowH;
    int index = from;
    // A row is started only when its full height still fits above the bottom edge.
    while (index < rows.size() && top + rowH <= body.bottom()) {
        const int row = rows.at(index);
        p.setPen(kInk);
        // simplified() turns line breaks and runs of spaces into single spaces, since a row has
        // just one line.
        paintRow(top, [this, row](int c) { return m_taskModel->index(row, c).data().toString().simplified(); });
        p.setPen(linePen(kLightLine, 0.15 * mm));
        p.drawLine(QPointF(body.left(), top + rowH), QPointF(body.right(), top + rowH));
        top += rowH;
        ++index;
    }
    // A page always takes at least one row, so that printing ends.
    return std::max(index, from + 1);
}
