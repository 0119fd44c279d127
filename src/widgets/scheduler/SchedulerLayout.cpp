/*
 * Turns times and dates into plain positions for the scheduler: column and row indices, lists of
 * days and rounded moments. The two layout functions sort a list of indices instead of the input,
 * place items greedily in that order and write each result back at the item's own index, so
 * callers can match results to input by position. viewDays builds its day lists on weekStart.
 * Nothing is kept between calls.
 */
#include "widgets/scheduler/SchedulerLayout.h"

#include <algorithm>
#include <numeric>

namespace SchedulerLayout {

namespace {
// A span {100, 100} becomes [100, 101), so two empty spans with the same start still overlap and
// get separate columns.
qint64 effectiveEnd(const Span& s)
{
    return s.end > s.start ? s.end : s.start + 1;
}
} // namespace

QList<ColumnPlacement> layoutColumns(const QList<Span>& spans)
{
    QList<ColumnPlacement> result(spans.size());
    QList<int> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&spans](int a, int b) {
        if (spans.at(a).start != spans.at(b).start)
            return spans.at(a).start < spans.at(b).start;
        return effectiveEnd(spans.at(a)) > effectiveEnd(spans.at(b));
    });

    // Sweep in start order; a cluster ends where the next span starts at or after every end seen so far.
    QList<int> cluster;
    // Largest effective end in the open cluster, meaningful only while the cluster has members.
    qint64 clusterEnd = 0;
    auto closeCluster = [&]() {
        int width = 0;
        for (int i : cluster)
            width = std::max(width, result.at(i).column + 1);
        for (int i : cluster)
            result[i].columnCount = width;
        cluster.clear();
    };
    for (int index : order) {
        const Span& span = spans.at(index);
        if (!cluster.isEmpty() && span.start >= clusterEnd)
            closeCluster();
        QList<bool> used;
        for (int other : cluster) {
            const Span& o = spans.at(other);
            // Half-open test, so touching spans may share a column. With [0,60), [0,30) and
            // [30,90) the columns are 0, 1 and 1, and all three get a column count of 2. Closed
            // clusters need no check, because they end at or before this start.
            if (o.start < effectiveEnd(span) && span.start < effectiveEnd(o)) {
                const int column = result.at(other).column;
                if (used.size() <= column)
                    used.resize(column + 1, false);
                used[column] = true;
            }
        }
        int column = 0;
        while (column < used.size() && used.at(column))
            ++column;
        result[index].column = column;
        clusterEnd = cluster.isEmpty() ? effectiveEnd(span) : std::max(clusterEnd, effectiveEnd(span));
        cluster.append(index);
    }
    // The loop closes a cluster only when a later span starts a new one, so the last one is closed
    // here; otherwise its column counts would stay at 1.
    if (!cluster.isEmpty())
        closeCluster();
    return result;
}

QList<int> layoutRows(const QList<DaySpan>& spans)
{
    QList<int> result(spans.size(), 0);
    QList<int> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    auto length = [&spans](int i) { return std::max(0, spans.at(i).last - spans.at(i).first); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (length(a) != length(b))
            return length(a) > length(b);
        return spans.at(a).first < spans.at(b).first;
    });

    // Rows placed so far, each as the list of day spans it holds.
    QList<QList<DaySpan>> rows;
    for (int index : order) {
        DaySpan span = spans.at(index);
        span.last = std::max(span.first, span.last);
        int row = 0;
        for (; row < rows.size(); ++row) {
            // Both ends are inclusive, so sharing one day is a clash. {0,0}, {0,2} and {2,3} are
            // placed longest first and give rows 1, 0 and 1.
            const bool free = std::none_of(rows.at(row).cbegin(), rows.at(row).cend(), [&span](const DaySpan& o) {
                return o.first <= span.last && span.first <= o.last;
            });
            if (free)
                break;
        }
        if (row == rows.size())
            rows.append(QList<DaySpan>());
        rows[row].append(span);
        result[index] = row;
    }
    return result;
}

QDate weekStart(QDate day, Qt::DayOfWeek firstDayOfWeek)
{
    // Adding 7 keeps the remainder from going negative: Wednesday (3) with weeks from Sunday (7)
    // gives 3 days back.
    const int back = (day.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    return day.addDays(-back);
}

QList<QDate> viewDays(SchedulerViewKind kind, QDate day, Qt::DayOfWeek firstDayOfWeek, const QSet<int>& workDays,
                      QDate today)
{
    QList<QDate> days;
    if (!day.isValid())
        return days;
    switch (kind) {
    case SchedulerViewKind::Day:
        days.append(day);
        break;
    case SchedulerViewKind::WorkWeek:
    case SchedulerViewKind::TimeGrid: {
        const QDate first = weekStart(day, firstDayOfWeek);
        for (int i = 0; i < 7; ++i) {
            if (workDays.contains(first.addDays(i).dayOfWeek()))
                days.append(first.addDays(i));
        }
        if (days.isEmpty())
            days.append(today);
        break;
    }
    case SchedulerViewKind::Week: {
        const QDate first = weekStart(day, firstDayOfWeek);
        for (int i = 0; i < 7; ++i)
            days.append(first.addDays(i));
        break;
    }
    case SchedulerViewKind::Month: {
        const QDate monthFirst(day.year(), day.month(), 1);
        const QDate monthLast = monthFirst.addDays(monthFirst.daysInMonth() - 1);
        // Runs past the month's end until the last week is full. With weeks from Monday, May 2021
        // gives 26 April to 6 June, 42 days.
        for (QDate d = weekStart(monthFirst, firstDayOfWeek); d <= monthLast || days.size() % 7 != 0; d = d.addDays(1))
            days.append(d);
        break;
    }
    case SchedulerViewKind::Year:
        for (QDate d(day.year(), 1, 1); d.year() == day.year(); d = d.addDays(1))
            days.append(d);
        break;
    }
    return days;
}

QDateTime snapToScale(const QDateTime& moment, int scaleMinutes)
{
    if (!moment.isValid() || scaleMinutes <= 0)
        return moment;
    const qint64 step = qint64(scaleMinutes) * 60;
    const QDateTime midnight = moment.date().startOfDay();
    const qint64 seconds = midnight.secsTo(moment);
    // Rounds half a step up. At 15 minutes 10:07 gives 10:00 and 10:08 gives 10:15, while 23:55
    // gives the next midnight.
    const qint64 snapped = (seconds + step / 2) / step * step;
    return midnight.addSecs(snapped);
}

} // namespace SchedulerLayout
