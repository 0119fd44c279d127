#include "core/common/PeriodBounds.h"

#include "core/storage/DateText.h"

namespace PeriodBounds {

QDate weekStart(const QDate& d)
{
    return d.addDays(1 - d.dayOfWeek());
}

QDate weekEnd(const QDate& d)
{
    return d.addDays(7 - d.dayOfWeek());
}

QDate monthEnd(const QDate& d)
{
    return d.isValid() ? QDate(d.year(), d.month(), d.daysInMonth()) : QDate();
}

// Days are counted on the calendar, not in elapsed hours, so that a clock change between them moves nothing.
QDateTime weekStart(const QDateTime& d)
{
    return d.isValid() ? DateText::moment(weekStart(d.date()), d.time()) : QDateTime();
}

QDateTime weekEnd(const QDateTime& d)
{
    return d.isValid() ? DateText::moment(weekEnd(d.date()), d.time()) : QDateTime();
}

QDateTime monthEnd(const QDateTime& d)
{
    const QDate last = monthEnd(d.date());
    return last.isValid() ? last.startOfDay() : QDateTime();
}

} // namespace PeriodBounds
