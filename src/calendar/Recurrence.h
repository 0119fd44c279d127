#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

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
} // namespace Recurrence
