#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

/// Recurrence of calendar series. A series keeps its rule as RFC 5545 RRULE text ("FREQ=WEEKLY;BYDAY=MO,WE")
/// in the RepeatStr field; its first occurrence is the series' own start.
namespace Recurrence {
/// Work one expansion may do: libical steps through the periods of a rule's frequency (each hour of an hourly
/// rule) one by one until one passes the rule's filters. A call stops after this many periods stepped through
/// (a few milliseconds) and gives what it found; a series goes on from there at its next call.
constexpr qint64 stepBudget = 20000;
/// Rules that may need more periods than this for one occurrence are not expanded at all (an hourly rule for
/// one day every few years), nor are rules that can have no occurrence (30 February).
constexpr qint64 maxStepsPerOccurrence = 10000;

/// True when the text is a rule that can be read.
bool isValidRule(const QString& rule);
/// True when the rule can be read and expanded from this first occurrence within the limits above.
bool canExpand(const QString& rule, const QDateTime& first, bool allDay);

/// Starts of the occurrences of a series, first occurrence at `first`, that start in [from, to), in order;
/// at most `limit` of them, and only as far as one call's work goes (stepBudget). All-day series recur by dates (the
/// time of day of `first` is ignored); timed series keep the wall-clock time of `first`. An invalid rule gives no
/// occurrences.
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
/// for monthly and yearly rules). One call counts only as far as stepBudget lets it (isExpandedUntil tells); the
/// next call goes on from there. Filtered rules of seconds or minutes would have to be counted second by second
/// and are not valid series, nor are rules canExpand refuses.
class Series final
{
public:
    static constexpr int maxCountedSteps = 20000;
    static constexpr int maxCountedUnits = 50000;

    Series();
    Series(const QString& rule, const QDateTime& first, bool allDay);

    /// The rule can be expanded and the first occurrence is a valid moment.
    bool isValid() const;
    /// Everything before `to` has been counted (always so for rules that are not counted).
    bool isExpandedUntil(const QDateTime& to) const;
    /// Occurrences that start in [from, to), in order, with their numbers; at most `limit` of them.
    QList<Occurrence> between(const QDateTime& from, const QDateTime& to, int limit = 10000) const;
    /// The start of the occurrence with this number; invalid when the series has no such occurrence.
    QDateTime startOf(int index) const;
    /// Occurrences of a counted rule worked out so far: the work its lookups have cost (0 for other rules).
    qsizetype countedSoFar() const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};
} // namespace Recurrence
