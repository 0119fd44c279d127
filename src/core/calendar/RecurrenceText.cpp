/*
 * Turns a recurrence rule into a sentence for the user, in Chinese for the language code "chs" and
 * in English otherwise. The rule is first parsed into a RecurrencePattern, which goes with the
 * start and finish to one of two builders. Both work in the same order: the frequency phrase, the
 * effective date, the end of the series and, for timed series, the clock times. A day or month the
 * rule leaves out is taken from the start. A rule that can't be parsed is shown as its own text.
 */
#include "core/calendar/RecurrenceText.h"
#include "core/language/ShownDates.h"

#include "core/calendar/RecurrencePattern.h"
#include "core/storage/DateText.h"

#include <QStringList>

#include <type_traits>

namespace {
using Frequency = RecurrencePattern::Frequency;

// The day tables start with Monday, so that a Qt::DayOfWeek number is a 1-based position for
// nameAt.
const char* const kEnglishDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kEnglishMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishOrdinals[] = {"first", "second", "third", "fourth"};
const char16_t* const kChineseDays[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};
const char16_t* const kChineseOrdinals[] = {u"第一个", u"第二个", u"第三个", u"第四个"};

QString time(const QDateTime& when)
{
    return ShownDates::shownTime(when.time());
}

/// The name at a 1-based position of a table; empty for a number outside it (an invalid date gives 0).
template <typename Char, std::size_t N> QString nameAt(const Char* const (&names)[N], int number)
{
    // The length N is deduced from the array itself, so a table can change size without a count to
    // keep in step.
    if (number < 1 || std::size_t(number) > N)
        return {};
    // Decided at compile time for each table type: the branch not taken isn't instantiated, which
    // matters because neither conversion accepts the other's character type.
    if constexpr (std::is_same_v<Char, char>)
        return QLatin1String(names[number - 1]);
    else
        return QString::fromUtf16(names[number - 1]);
}

QString englishOrdinal(int number)
{
    // Any negative number reads as "last"; 0 or a number above 4 gives an empty string through
    // nameAt.
    return number < 0 ? QStringLiteral("last") : nameAt(kEnglishOrdinals, number);
}

QString chineseOrdinal(int number)
{
    return number < 0 ? QStringLiteral(u"最后一个") : nameAt(kChineseOrdinals, number);
}

QString englishList(const QStringList& items)
{
    // Handles the empty list too, for which last() below would not be allowed. Three items give
    // "Monday, Tuesday and Friday", two give "Monday and Friday".
    if (items.size() <= 1)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString english(const RecurrencePattern& p, const QDateTime& start, const QDateTime& finish, bool allDay)
{
    const int n = p.interval;
    // The parser leaves 0 for a missing BYMONTHDAY or BYMONTH. A plain FREQ=MONTHLY starting on
    // the 15th thus reads "day 15 of every month".
    const int monthDay = p.monthDay > 0 ? p.monthDay : start.date().day();
    const int month = p.month > 0 ? p.month : start.date().month();
    QString text = QStringLiteral("Occurs ");
    switch (p.frequency) {
    case Frequency::Daily:
        text += n == 1 ? QStringLiteral("every day") : QStringLiteral("every %1 days").arg(n);
        break;
    case Frequency::Weekly: {
        QStringList days;
        for (int day = 1; day <= 7; ++day) {
            // Going through the bits from Monday up lists the days in week order, whatever their
            // order in the rule: 5 gives Monday and Wednesday.
            if (p.weekDays & (1 << (day - 1)))
                days << nameAt(kEnglishDays, day);
        }
        // A weekly rule without BYDAY recurs on the weekday of its start. Without this the
        // sentence would stop after "on".
        if (days.isEmpty())
            days << nameAt(kEnglishDays, start.date().dayOfWeek());
        text += (n == 1 ? QStringLiteral("every week") : QStringLiteral("every %1 weeks").arg(n)) +
                QStringLiteral(" on ") + englishList(days);
        break;
    }
    case Frequency::Monthly: {
        // Built beforehand because both forms below end with it. BYDAY=-1FR with an interval of 2
        // gives "the last Friday of every 2 months".
        const QString every = n == 1 ? QStringLiteral("every month") : QStringLiteral("every %1 months").arg(n);
        text += p.byWeekDay ? QStringLiteral("the %1 %2 of %3")
                                  .arg(englishOrdinal(p.weekNumber), nameAt(kEnglishDays, p.weekDay), every)
                            : QStringLiteral("day %1 of %2").arg(monthDay).arg(every);
        break;
    }
    case Frequency::Yearly: {
        const QString monthName = nameAt(kEnglishMonths, month);
        text += n == 1 ? QStringLiteral("every year on ") : QStringLiteral("every %1 years on ").arg(n);
        // The interval is already in the text at this point, so here the phrase ends with the
        // month name, not with "every".
        text += p.byWeekDay ? QStringLiteral("the %1 %2 of %3")
                                  .arg(englishOrdinal(p.weekNumber), nameAt(kEnglishDays, p.weekDay), monthName)
                            : QStringLiteral("%1 %2").arg(monthName).arg(monthDay);
        break;
    }
    }
    text += QStringLiteral(" effective ") + DateText::fromDate(start.date());
    if (p.end == RecurrencePattern::End::AfterCount)
        text += p.count == 1 ? QStringLiteral(" once") : QStringLiteral(" for %1 occurrences").arg(p.count);
    else if (p.end == RecurrencePattern::End::ByDate)
        text += QStringLiteral(" until ") + DateText::fromDate(p.until);
    // Just the times of day are shown; the date of `finish` doesn't appear, even when it differs
    // from that of the start.
    if (!allDay)
        text += QStringLiteral(" from %1 to %2").arg(time(start), time(finish));
    return text;
}

// Mirrors the English builder step by step, so a new frequency or kind of end has to be added to
// both.
QString chinese(const RecurrencePattern& p, const QDateTime& start, const QDateTime& finish, bool allDay)
{
    const int n = p.interval;
    const int monthDay = p.monthDay > 0 ? p.monthDay : start.date().day();
    const int month = p.month > 0 ? p.month : start.date().month();
    QString text;
    switch (p.frequency) {
    case Frequency::Daily:
        text = n == 1 ? QStringLiteral(u"每天") : QStringLiteral(u"每 %1 天").arg(n);
        break;
    case Frequency::Weekly: {
        QStringList days;
        for (int day = 1; day <= 7; ++day) {
            if (p.weekDays & (1 << (day - 1)))
                days << nameAt(kChineseDays, day);
        }
        // Same fallback to the start's weekday as in the English text.
        if (days.isEmpty())
            days << nameAt(kChineseDays, start.date().dayOfWeek());
        // The days are joined with the Chinese enumeration comma throughout, with no separate word
        // before the last one, so englishList isn't needed here.
        text = (n == 1 ? QStringLiteral(u"每周的") : QStringLiteral(u"每 %1 周的").arg(n)) +
               days.join(QStringLiteral(u"、"));
        break;
    }
    case Frequency::Monthly:
        text = n == 1 ? QStringLiteral(u"每月") : QStringLiteral(u"每 %1 个月").arg(n);
        text += p.byWeekDay
                    ? QStringLiteral(u"的%1%2").arg(chineseOrdinal(p.weekNumber), nameAt(kChineseDays, p.weekDay))
                    : QStringLiteral(u"的第 %1 天").arg(monthDay);
        break;
    case Frequency::Yearly:
        text = n == 1 ? QStringLiteral(u"每年") : QStringLiteral(u"每 %1 年").arg(n);
        // The month goes in as a number, not a name. It is turned into a string first because the
        // arg() overload that fills several places at once takes strings only.
        text += p.byWeekDay
                    ? QStringLiteral(u" %1 月的%2%3")
                          .arg(QString::number(month), chineseOrdinal(p.weekNumber), nameAt(kChineseDays, p.weekDay))
                    : QStringLiteral(u" %1 月 %2 日").arg(month).arg(monthDay);
        break;
    }
    text += QStringLiteral(u"，自 %1 起").arg(DateText::fromDate(start.date()));
    // One phrase serves every count, while the English text has a separate wording for 1.
    if (p.end == RecurrencePattern::End::AfterCount)
        text += QStringLiteral(u"，共 %1 次").arg(p.count);
    else if (p.end == RecurrencePattern::End::ByDate)
        text += QStringLiteral(u"，直到 %1").arg(DateText::fromDate(p.until));
    if (!allDay)
        text += QStringLiteral(u"，时间 %1 至 %2").arg(time(start), time(finish));
    return text;
}
} // namespace

namespace RecurrenceText {
QString describe(const QString& rule, const QDateTime& start, const QDateTime& finish, bool allDay,
                 const QString& languageCode)
{
    // Rules outside the record's forms, such as FREQ=HOURLY, give nothing here and are returned
    // unchanged, so the user still sees the rule.
    const std::optional<RecurrencePattern> pattern = RecurrencePattern::fromRule(rule);
    // Without a valid start the days and months the rule takes from it are unknown.
    if (!pattern || !start.isValid())
        return rule;
    // The code is compared exactly, and every value other than "chs" gets the English sentence.
    return languageCode == QLatin1String("chs") ? chinese(*pattern, start, finish, allDay)
                                                : english(*pattern, start, finish, allDay);
}
} // namespace RecurrenceText
