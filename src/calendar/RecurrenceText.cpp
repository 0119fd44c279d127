/*
 * Turns a recurrence rule into a sentence a reader can follow, in English or Chinese. describe
 * parses the rule into a RecurrencePattern and hands it, with the series' start and finish, to one
 * of two builders. Both build the sentence in the same order: the repetition, the date it takes
 * effect, the end if there is one, then the times unless the series is all-day. What the pattern
 * leaves open is filled in from the start date. Nothing is stored between calls.
 */
#include "calendar/RecurrenceText.h"

#include "storage/DateText.h"
#include "widgets/scheduler/RecurrencePattern.h"

#include <QStringList>

namespace {
using Frequency = RecurrencePattern::Frequency;

// Monday comes first, to match QDate::dayOfWeek(), which counts Monday as 1 and Sunday as 7. A day
// number is therefore reduced by one to index this table and the Chinese one.
const char* const kEnglishDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kEnglishMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishOrdinals[] = {"first", "second", "third", "fourth"};
const char16_t* const kChineseDays[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};
const char16_t* const kChineseOrdinals[] = {u"第一个", u"第二个", u"第三个", u"第四个"};

QString time(const QDateTime& when)
{
    return when.time().toString(QStringLiteral("H:mm"));
}

// Takes a negative number for "last", or 1 to 4 for the table, so 2 gives "second". The table has
// four entries and the index is not checked, so a new caller must keep to that range.
QString englishOrdinal(int number)
{
    return number < 0 ? QStringLiteral("last") : QLatin1String(kEnglishOrdinals[number - 1]);
}

QString chineseOrdinal(int number)
{
    return number < 0 ? QStringLiteral(u"最后一个") : QString::fromUtf16(kChineseOrdinals[number - 1]);
}

// Commas separate all but the last item, which is joined by "and": three days give "Monday,
// Wednesday and Friday", two give "Monday and Friday". The early return also keeps last() from
// being called on an empty list.
QString englishList(const QStringList& items)
{
    if (items.size() <= 1)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// finish supplies only the closing time of day; its date does not appear in the sentence, so an
// item running past midnight reads simply as "from 23:00 to 1:00".
QString english(const RecurrencePattern& p, const QDateTime& start, const QDateTime& finish, bool allDay)
{
    const int n = p.interval;
    // A pattern without a positive month day or month takes them from the start. A monthly pattern
    // with no day that starts on 15 March reads "day 15 of every month".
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
            // weekDays is a bit mask with Monday in bit 0 and Sunday in bit 6. A value of 5
            // (binary 101) gives "Monday and Wednesday", and the loop lists the days in week
            // order.
            if (p.weekDays & (1 << (day - 1)))
                days << QLatin1String(kEnglishDays[day - 1]);
        }
        // An empty mask means the series repeats on the weekday of its start, so the sentence
        // still names a day.
        if (days.isEmpty())
            days << QLatin1String(kEnglishDays[start.date().dayOfWeek() - 1]);
        text += (n == 1 ? QStringLiteral("every week") : QStringLiteral("every %1 weeks").arg(n)) +
                QStringLiteral(" on ") + englishList(days);
        break;
    }
    case Frequency::Monthly: {
        const QString every = n == 1 ? QStringLiteral("every month") : QStringLiteral("every %1 months").arg(n);
        // The three texts go in through one arg call, which replaces all markers in a single pass.
        // An interval of 2 on the last Friday gives "the last Friday of every 2 months".
        text += p.byWeekDay ? QStringLiteral("the %1 %2 of %3")
                                  .arg(englishOrdinal(p.weekNumber), QLatin1String(kEnglishDays[p.weekDay - 1]), every)
                            : QStringLiteral("day %1 of %2").arg(monthDay).arg(every);
        break;
    }
    case Frequency::Yearly: {
        const QString monthName = QLatin1String(kEnglishMonths[month - 1]);
        text += n == 1 ? QStringLiteral("every year on ") : QStringLiteral("every %1 years on ").arg(n);
        text += p.byWeekDay
                    ? QStringLiteral("the %1 %2 of %3")
                          .arg(englishOrdinal(p.weekNumber), QLatin1String(kEnglishDays[p.weekDay - 1]), monthName)
                    : QStringLiteral("%1 %2").arg(monthName).arg(monthDay);
        break;
    }
    }
    text += QStringLiteral(" effective ") + DateText::fromDate(start.date());
    // An end that is neither a count nor a date adds nothing, so an open-ended series goes
    // straight on to the times.
    if (p.end == RecurrencePattern::End::AfterCount)
        text += p.count == 1 ? QStringLiteral(" once") : QStringLiteral(" for %1 occurrences").arg(p.count);
    else if (p.end == RecurrencePattern::End::ByDate)
        text += QStringLiteral(" until ") + DateText::fromDate(p.until);
    if (!allDay)
        text += QStringLiteral(" from %1 to %2").arg(time(start), time(finish));
    return text;
}

// Mirrors english branch by branch, so a new frequency or kind of end has to be added to both. The
// days are joined with the Chinese enumeration comma alone, with no special word before the last
// one.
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
                days << QString::fromUtf16(kChineseDays[day - 1]);
        }
        if (days.isEmpty())
            days << QString::fromUtf16(kChineseDays[start.date().dayOfWeek() - 1]);
        text = (n == 1 ? QStringLiteral(u"每周的") : QStringLiteral(u"每 %1 周的").arg(n)) +
               days.join(QStringLiteral(u"、"));
        break;
    }
    case Frequency::Monthly:
        text = n == 1 ? QStringLiteral(u"每月") : QStringLiteral(u"每 %1 个月").arg(n);
        text += p.byWeekDay ? QStringLiteral(u"的%1%2").arg(chineseOrdinal(p.weekNumber),
                                                            QString::fromUtf16(kChineseDays[p.weekDay - 1]))
                            : QStringLiteral(u"的第 %1 天").arg(monthDay);
        break;
    case Frequency::Yearly:
        text = n == 1 ? QStringLiteral(u"每年") : QStringLiteral(u"每 %1 年").arg(n);
        // The arg overload that fills several markers at once takes strings only, hence the
        // conversion of the month number here; the other branch chains single calls that accept
        // integers.
        text += p.byWeekDay ? QStringLiteral(u" %1 月的%2%3")
                                  .arg(QString::number(month), chineseOrdinal(p.weekNumber),
                                       QString::fromUtf16(kChineseDays[p.weekDay - 1]))
                            : QStringLiteral(u" %1 月 %2 日").arg(month).arg(monthDay);
        break;
    }
    text += QStringLiteral(u"，自 %1 起").arg(DateText::fromDate(start.date()));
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
// A rule that cannot be parsed is returned as it stands, so the caller gets the raw text instead
// of an empty line. Only the code "chs" selects Chinese; every other code gets English.
QString describe(const QString& rule, const QDateTime& start, const QDateTime& finish, bool allDay,
                 const QString& languageCode)
{
    const std::optional<RecurrencePattern> pattern = RecurrencePattern::fromRule(rule);
    if (!pattern)
        return rule;
    return languageCode == QLatin1String("chs") ? chinese(*pattern, start, finish, allDay)
                                                : english(*pattern, start, finish, allDay);
}
} // namespace RecurrenceText
