#pragma once

#include <QDate>
#include <QDateTime>

/// The first and last day of the week (Monday to Sunday) and month a day falls in.
namespace PeriodBounds {
/// The Monday of the date's week.
QDate weekStart(const QDate& d);
/// The Sunday of the date's week.
QDate weekEnd(const QDate& d);
/// The last day of the date's month; an invalid QDate for an invalid d.
QDate monthEnd(const QDate& d);
/// The Monday of d's week, same wall-clock time of day (moved past a clock change that skips it).
QDateTime weekStart(const QDateTime& d);
/// The Sunday of d's week, same wall-clock time of day (moved past a clock change that skips it).
QDateTime weekEnd(const QDateTime& d);
/// The start of the last day of d's month; an invalid QDateTime for an invalid d.
QDateTime monthEnd(const QDateTime& d);
} // namespace PeriodBounds
