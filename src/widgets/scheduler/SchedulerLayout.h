#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>

/// The views the scheduler control offers.
enum class SchedulerViewKind
{
    Day,
    WorkWeek,
    Week,
    Month,
    TimeGrid,
    Year
};

/// Widget-free layout rules of the scheduler control.
namespace SchedulerLayout {

/// A time span [start, end) in any unit; an end not after the start counts as one unit long.
struct Span
{
    qint64 start = 0;
    qint64 end = 0;
};

/// Where an item sits in a day column: its column and the column count of its cluster of overlapping items.
struct ColumnPlacement
{
    int column = 0;
    int columnCount = 1;
    friend bool operator==(const ColumnPlacement&, const ColumnPlacement&) = default;
};

/// Lays out overlapping spans side by side, one placement per span in the given order: each span takes the
/// lowest column free among the spans it overlaps (earlier starts placed first, longer first on equal starts),
/// and every span of a cluster (spans linked by overlaps) gets the cluster's largest column count.
QList<ColumnPlacement> layoutColumns(const QList<Span>& spans);

/// Days covered by an item in a row of days, as day numbers [first, last], inclusive.
struct DaySpan
{
    int first = 0;
    int last = 0;
};

/// Rows of items in a month or all-day band, one per span in the given order: longest spans first (earlier
/// first day, then given order, on ties), each in the lowest row free on all its days.
QList<int> layoutRows(const QList<DaySpan>& spans);

/// First day of the calendar week that holds the day.
QDate weekStart(QDate day, Qt::DayOfWeek firstDayOfWeek);

/// The days a view shows for a day: the day itself; the work days of its week (work-week and time-grid views;
/// today alone when no work day is set); its whole week; the whole weeks that cover its month, first to last
/// day; or every day of its year.
QList<QDate> viewDays(SchedulerViewKind kind, QDate day, Qt::DayOfWeek firstDayOfWeek, const QSet<int>& workDays,
                      QDate today);

/// The moment rounded to the nearest step of the time scale (counted from midnight).
QDateTime snapToScale(const QDateTime& moment, int scaleMinutes);

} // namespace SchedulerLayout
