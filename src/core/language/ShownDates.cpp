/*
 * Turns dates and times into the text the user reads. Plain dates go through DateText and times
 * through one fixed pattern, neither asking for a locale; the forms with month or weekday names
 * take a QLocale, whose language picks between two patterns.
 */
#include "core/language/ShownDates.h"

#include "core/storage/DateText.h"

namespace {
// Chinese writes the year first and the month and day with their own characters.
bool yearFirst(const QLocale& locale)
{
    // Only the language is compared, so both Chinese scripts and all territories take the same
    // patterns.
    return locale.language() == QLocale::Chinese;
}
} // namespace

namespace ShownDates {
QString date(const QDate& date)
{
    return DateText::fromDate(date);
}

QString timeFormat()
{
    return QStringLiteral("HH:mm");
}

QString shownTime(const QTime& time)
{
    // Seconds are cut off, not rounded: 09:30:59 gives "09:30".
    return time.toString(timeFormat());
}

QString shownDateTime(const QDateTime& when)
{
    return date(when.date()) + QLatin1Char(' ') + shownTime(when.time());
}

QString monthYear(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, yearFirst(locale) ? QStringLiteral("yyyy年M月") : QStringLiteral("MMMM yyyy"));
}

QString dayMonth(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, yearFirst(locale) ? QStringLiteral("M月d日") : QStringLiteral("d MMM"));
}

QString weekdayDayMonth(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, yearFirst(locale) ? QStringLiteral("M月d日 ddd") : QStringLiteral("ddd d MMM"));
}

QString longDate(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, yearFirst(locale) ? QStringLiteral("yyyy年M月d日") : QStringLiteral("d MMMM yyyy"));
}
} // namespace ShownDates
