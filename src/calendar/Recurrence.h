#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

/// Recurrence of calendar series. A series keeps its rule as RFC 5545 RRULE text ("FREQ=WEEKLY;BYDAY=MO,WE")
/// in the RepeatStr field; its first occurrence is the series' own start.
namespace Recurrence {
/// True when the text is a rule that can be expanded.
bool isValidRule(const QString& rule);

/// Starts of the occurrences of a series, first occurrence at `first`, that start in [from, to), in order;
/// at most `limit` of them. All-day series recur by dates (the time of day of `first` is ignored); timed
/// series keep the wall-clock time of `first`. An invalid rule gives no occurrences.
QList<QDateTime> occurrencesBetween(const QString& rule, const QDateTime& first, bool allDay, const QDateTime& from,
                                    const QDateTime& to, int limit = 10000);

/// One occurrence of a series with its number, 0 for the first one.
struct Occurrence
{
    QDateTime start;
    int index = -1;

    bool operator==(const Occurrence& other) const = default;
};

/// A rule read once, with its first occurrence, to be expanded for many windows. Plain daily, weekly and
/// shorter rules are worked out from the occurrence numbers directly. Other rules are counted from the first
/// occurrence and what was counted is kept (copies of a Series share it); counting is given up (no further
/// occurrences) past `maxCountedSteps` occurrences or `maxCountedUnits` periods of the rule's frequency (weeks
/// for monthly and yearly rules). Filtered rules of seconds or minutes would have to be counted second by
/// second and are not valid series.
class Series final
{
public:
    static constexpr int maxCountedSteps = 20000;
    static constexpr int maxCountedUnits = 50000;

    Series();
    Series(const QString& rule, const QDateTime& first, bool allDay);

    /// The rule can be expanded and the first occurrence is a valid moment.
    bool isValid() const;
    /// Occurrences that start in [from, to), in order, with their numbers; at most `limit` of them.
    QList<Occurrence> between(const QDateTime& from, const QDateTime& to, int limit = 10000) const;
    /// The start of the occurrence with this number; invalid when the series has no such occurrence.
    QDateTime startOf(int index) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};
} // namespace Recurrence
