/*
 * Converts between RRULE text and the limited set of recurrence forms the record can hold. Reading
 * collects the parts of a rule in whatever order they come, then settles those that depend on each
 * other, chiefly BYDAY, whose meaning follows from the frequency. Unknown keys and out-of-range
 * numbers refuse the whole rule instead of giving a half-filled record. Writing consults just the
 * fields that matter for the chosen frequency, so values left in the others don't reach the text.
 */
#include "core/calendar/RecurrencePattern.h"

#include <QStringList>

namespace {
// Monday first, so that index + 1 is the Qt::DayOfWeek number; both lookups below rely on this
// order.
const char* const kDayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Qt::DayOfWeek of a two-letter RRULE day code, 0 when it is none.
int dayOfCode(QStringView code)
{
    for (int i = 0; i < 7; ++i) {
        if (code == QLatin1String(kDayCodes[i]))
            return i + 1;
    }
    return 0;
}

// Needs a day of 1 or more: C++ keeps the sign of a remainder, so 0 would give index -1.
QString codeOfDay(int day)
{
    return QLatin1String(kDayCodes[(day - 1) % 7]);
}

// Writes to `value` even when it returns false, so a caller has to drop the record on failure, as
// fromRule does.
bool positive(const QString& text, int& value, int max)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 1 && value <= max;
}

// "2TU", "-1FR": an ordinal and a day code.
bool parseNthDay(const QString& text, int& number, int& day)
{
    // At least one character must stand before the two-letter code, so a bare "TU" is refused
    // here.
    if (text.size() < 3)
        return false;
    day = dayOfCode(QStringView(text).right(2));
    bool ok = false;
    number = text.left(text.size() - 2).toInt(&ok);
    // A fifth weekday is refused, since the record knows just 1 to 4 and -1 for the last.
    return ok && day != 0 && ((number >= 1 && number <= 4) || number == -1);
}
} // namespace

std::optional<RecurrencePattern> RecurrencePattern::fromRule(const QString& rule)
{
    RecurrencePattern p;
    // Zero stands for "not given" while reading, in place of the record's default of 1. The checks
    // at the end depend on it, and toRule leaves out a day or month that is 0.
    p.monthDay = 0;
    p.month = 0;
    bool haveFreq = false;
    QString byDay;
    int setPos = 0;
    for (const QString& part : rule.trimmed().split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        // Refuses a part without "=" as well as one with nothing before it.
        if (eq <= 0)
            return std::nullopt;
        const QString key = part.left(eq).trimmed().toUpper();
        const QString value = part.mid(eq + 1).trimmed().toUpper();
        if (key == QLatin1String("FREQ")) {
            static const QStringList names{QStringLiteral("DAILY"), QStringLiteral("WEEKLY"), QStringLiteral("MONTHLY"),
                                           QStringLiteral("YEARLY")};
            const qsizetype index = names.indexOf(value);
            if (index < 0)
                return std::nullopt;
            // The position in `names` is cast straight to the enum, so both must keep the same
            // order.
            p.frequency = Frequency(index);
            haveFreq = true;
        } else if (key == QLatin1String("INTERVAL")) {
            if (!positive(value, p.interval, 999))
                return std::nullopt;
        } else if (key == QLatin1String("BYDAY")) {
            // Kept as text until the loop is over, because FREQ or BYSETPOS may still follow.
            byDay = value;
        } else if (key == QLatin1String("BYMONTHDAY")) {
            if (!positive(value, p.monthDay, 31))
                return std::nullopt;
        } else if (key == QLatin1String("BYMONTH")) {
            if (!positive(value, p.month, 12))
                return std::nullopt;
        } else if (key == QLatin1String("BYSETPOS")) {
            bool ok = false;
            setPos = value.toInt(&ok);
            if (!ok || !((setPos >= 1 && setPos <= 4) || setPos == -1))
                return std::nullopt;
        } else if (key == QLatin1String("COUNT")) {
            if (!positive(value, p.count, 999))
                return std::nullopt;
            p.end = End::AfterCount;
        } else if (key == QLatin1String("UNTIL")) {
            // The first eight characters are the date; a time after it is dropped, so
            // "20250131T120000" gives 31 January 2025.
            p.until = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
            if (!p.until.isValid())
                return std::nullopt;
            p.end = End::ByDate;
        } else if (key != QLatin1String("WKST")) {
            return std::nullopt;
        }
    }
    if (!haveFreq)
        return std::nullopt;

    if (!byDay.isEmpty()) {
        if (p.frequency == Frequency::Weekly) {
            for (const QString& code : byDay.split(u',')) {
                const int day = dayOfCode(code);
                if (day == 0)
                    return std::nullopt;
                // One bit per day, so a repeated day changes nothing: MO,WE gives 1 | 4 = 5.
                p.weekDays |= 1 << (day - 1);
            }
        } else if (p.frequency == Frequency::Daily || p.monthDay != 0) {
            // A daily rule has no place for weekdays, and the record holds either a day of the
            // month or an nth weekday, not both.
            return std::nullopt;
        } else if (setPos != 0) {
            // BYDAY=TU;BYSETPOS=2 is another spelling of BYDAY=2TU.
            p.weekDay = dayOfCode(byDay);
            // The whole text must be one day code, so a list such as MO,TU is refused with
            // BYSETPOS.
            if (p.weekDay == 0)
                return std::nullopt;
            p.weekNumber = setPos;
            p.byWeekDay = true;
        } else {
            if (!parseNthDay(byDay, p.weekNumber, p.weekDay))
                return std::nullopt;
            p.byWeekDay = true;
        }
    } else if (setPos != 0) {
        return std::nullopt;
    }
    if ((p.frequency == Frequency::Daily || p.frequency == Frequency::Weekly) && (p.monthDay != 0 || p.month != 0))
        return std::nullopt;
    if (p.frequency == Frequency::Monthly && p.month != 0)
        return std::nullopt;
    return p;
}

RecurrencePattern RecurrencePattern::defaultFor(const QDate& start)
{
    RecurrencePattern p;
    // An invalid date has weekday 0, which would make the shift below negative; a fixed valid date
    // avoids that.
    const QDate day = start.isValid() ? start : QDate(2000, 1, 1);
    p.weekDays = 1 << (day.dayOfWeek() - 1);
    p.monthDay = day.day();
    p.weekDay = day.dayOfWeek();
    // Days 1 to 7 are the first of their weekday, 8 to 14 the second: day 15 gives 14 / 7 + 1 = 3.
    // Days 29 to 31 give 5, which becomes -1, the last one.
    p.weekNumber = (day.day() - 1) / 7 + 1;
    if (p.weekNumber > 4)
        p.weekNumber = -1;
    p.month = day.month();
    return p;
}

QString RecurrencePattern::toRule() const
{
    static const char* const freqNames[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(freqNames[int(frequency)])};
    if (interval > 1)
        parts << QStringLiteral("INTERVAL=%1").arg(interval);
    switch (frequency) {
    case Frequency::Daily:
        break;
    case Frequency::Weekly: {
        QStringList days;
        for (int day = 1; day <= 7; ++day) {
            if (weekDays & (1 << (day - 1)))
                days << codeOfDay(day);
        }
        if (!days.isEmpty())
            parts << QStringLiteral("BYDAY=") + days.join(u',');
        break;
    }
    case Frequency::Monthly:
    case Frequency::Yearly:
        // Number and code are joined without a space: 2 and Tuesday give "2TU", -1 and Friday
        // "-1FR". A rule read with BYSETPOS is therefore written back in this shorter form.
        if (byWeekDay)
            parts << QStringLiteral("BYDAY=%1%2").arg(weekNumber).arg(codeOfDay(weekDay));
        else if (monthDay > 0)
            parts << QStringLiteral("BYMONTHDAY=%1").arg(monthDay);
        if (frequency == Frequency::Yearly && month > 0)
            parts << QStringLiteral("BYMONTH=%1").arg(month);
        break;
    }
    // With an end by date but no valid date, no end part is written and the rule runs on without
    // end.
    if (end == End::AfterCount)
        parts << QStringLiteral("COUNT=%1").arg(count);
    else if (end == End::ByDate && until.isValid())
        // The end of the last day, so that a timed series keeps its occurrence on that day too.
        parts << QStringLiteral("UNTIL=") + until.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    return parts.join(u';');
}
