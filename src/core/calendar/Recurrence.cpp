#include "core/calendar/Recurrence.h"

#include "core/storage/DateText.h"

#include <libical/ical.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace {
icaltimetype toIcal(const QDateTime& when, bool allDay)
{
    icaltimetype t = icaltime_null_time();
    const QDate date = when.date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = allDay ? 1 : 0;
    if (!allDay) {
        const QTime time = when.time();
        t.hour = time.hour();
        t.minute = time.minute();
        t.second = time.second();
    }
    return t;
}

/// The local moment of a wall-clock occurrence; a time the clocks skip is moved past the change, not dropped.
QDateTime fromIcal(const icaltimetype& t)
{
    const QDate date(t.year, t.month, t.day);
    return t.is_date ? date.startOfDay() : DateText::moment(date, QTime(t.hour, t.minute, t.second));
}

bool parse(const QString& text, icalrecurrencetype& rule)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return false;
    icalerror_clear_errno();
    rule = icalrecurrencetype_from_string(utf8.constData());
    return rule.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
}

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

bool isEmptyList(const short* list)
{
    return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

/// Qt day of the week (1 Monday .. 7 Sunday) of a libical weekday (1 Sunday .. 7 Saturday).
int qtDayOfWeek(icalrecurrencetype_weekday day)
{
    return (int(day) + 5) % 7 + 1;
}

/// Seconds of wall-clock time between two moments, the way the rule counts them (no daylight-saving jumps).
qint64 wallSeconds(const QDateTime& from, const QDateTime& to)
{
    return from.date().daysTo(to.date()) * 86400 + from.time().secsTo(to.time());
}

qint64 wallSeconds(const icaltimetype& from, const icaltimetype& to)
{
    const qint64 days = QDate(from.year, from.month, from.day).daysTo(QDate(to.year, to.month, to.day));
    return days * 86400 + (to.hour - from.hour) * 3600 + (to.minute - from.minute) * 60 + (to.second - from.second);
}

QDateTime addWallSeconds(const QDateTime& when, qint64 seconds)
{
    const qint64 total = when.time().msecsSinceStartOfDay() / 1000 + seconds;
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    return DateText::moment(when.date().addDays(days), QTime(0, 0).addSecs(int(total - days * 86400)));
}

/// Wall-clock seconds of one period of the rule's frequency (a month counts as four weeks).
qint64 periodSeconds(const icalrecurrencetype& rule)
{
    const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                        : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                        : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                        : rule.freq == ICAL_DAILY_RECURRENCE    ? 86400
                        : rule.freq == ICAL_WEEKLY_RECURRENCE   ? 7 * 86400
                        : rule.freq == ICAL_MONTHLY_RECURRENCE  ? 28 * 86400
                                                                : 365 * 86400;
    return unit * std::max<int>(1, rule.interval);
}

bool hasFilters(const icalrecurrencetype& rule)
{
    return !isEmptyList(rule.by_second) || !isEmptyList(rule.by_minute) || !isEmptyList(rule.by_hour) ||
           !isEmptyList(rule.by_day) || !isEmptyList(rule.by_month_day) || !isEmptyList(rule.by_year_day) ||
           !isEmptyList(rule.by_week_no) || !isEmptyList(rule.by_month) || !isEmptyList(rule.by_set_pos);
}

/// The days a rule's day parts (BYMONTH, BYMONTHDAY, BYYEARDAY and the weekdays of BYDAY) allow. Every
/// occurrence falls on such a day, whatever the frequency; parts that are not looked at here allow every day.
class DayFilter
{
public:
    explicit DayFilter(const icalrecurrencetype& rule)
    {
        if (!isEmptyList(rule.by_month))
            m_months = 0;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (rule.by_month[i] >= 1 && rule.by_month[i] <= 12)
                m_months |= 1u << rule.by_month[i];
            else
                m_months = kAll;
        }
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int day = rule.by_month_day[i];
            if (day >= 1 && day <= 31)
                m_monthDays |= quint64(1) << day;
            else if (day <= -1 && day >= -31)
                m_monthDaysFromEnd |= quint64(1) << -day;
        }
        for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && rule.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int day = rule.by_year_day[i];
            if (day >= 1 && day <= 366)
                m_yearDays[day] = true;
            else if (day <= -1 && day >= -366)
                m_yearDaysFromEnd[-day] = true;
            m_anyYearDay = true;
        }
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            m_weekDays |= 1u << qtDayOfWeek(icalrecurrencetype_day_day_of_week(rule.by_day[i]));
        if (m_weekDays == 0)
            m_weekDays = kAll;
        if (m_monthDays == 0 && m_monthDaysFromEnd == 0)
            m_monthDays = ~quint64(0);
    }

    bool filters() const
    {
        return m_months != kAll || m_weekDays != kAll || m_monthDays != ~quint64(0) || m_anyYearDay;
    }

    /// The longest run of days without an allowed day plus one (1: every day is allowed), over the 400 years
    /// after which the calendar repeats itself, weekdays included; 0 when no day is ever allowed.
    qint64 longestGap(int fromYear) const
    {
        // Round the cycle the longest gap is the same from whichever year it is counted: a filter is walked once
        // per thread, not once for every series read (a walk steps through 146,097 days).
        if (fromYear < 1)
            return walkGap(fromYear);
        thread_local QHash<QByteArray, qint64> known;
        const QByteArray key = this->key();
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return *found;
        const qint64 gap = walkGap(1);
        if (known.size() < kKnownFilters)
            known.insert(key, gap);
        return gap;
    }

private:
    static constexpr quint32 kAll = 0xffffffffu;
    static constexpr qsizetype kKnownFilters = 4096;

    /// The parts of the filter, as a lookup key.
    QByteArray key() const
    {
        QByteArray bytes;
        bytes.reserve(int(sizeof(quint32) * 2 + sizeof(quint64) * 2 + 1 + 2 * 367));
        const auto add = [&bytes](const auto& value) {
            bytes.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof(value)));
        };
        add(m_months);
        add(m_weekDays);
        add(m_monthDays);
        add(m_monthDaysFromEnd);
        add(m_anyYearDay);
        if (m_anyYearDay) {
            add(m_yearDays);
            add(m_yearDaysFromEnd);
        }
        return bytes;
    }

    static int daysInMonth(int year, int month, bool leap)
    {
        static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Years before the first have no day count of their own here: QDate knows them.
        if (year < 1)
            return QDate(year, month, 1).daysInMonth();
        return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
    }

    qint64 walkGap(int fromYear) const
    {
        qint64 day = 0;
        qint64 firstMatch = -1;
        qint64 lastMatch = -1;
        qint64 gap = 0;
        int weekDay = QDate(fromYear, 1, 1).dayOfWeek();
        for (int year = fromYear; year < fromYear + 400; ++year) {
            const bool leap = QDate::isLeapYear(year);
            const int daysInYear = leap ? 366 : 365;
            int yearDay = 1;
            for (int month = 1; month <= 12; ++month) {
                const int daysInMonth = DayFilter::daysInMonth(year, month, leap);
                const bool monthAllowed = m_months & (1u << month);
                for (int monthDay = 1; monthDay <= daysInMonth; ++monthDay, ++yearDay, ++day) {
                    const bool allowed =
                        monthAllowed && (m_weekDays & (1u << weekDay)) &&
                        ((m_monthDays >> monthDay) & 1 || (m_monthDaysFromEnd >> (daysInMonth - monthDay + 1)) & 1) &&
                        (!m_anyYearDay || m_yearDays[yearDay] || m_yearDaysFromEnd[daysInYear - yearDay + 1]);
                    weekDay = weekDay % 7 + 1;
                    if (!allowed)
                        continue;
                    if (firstMatch < 0)
                        firstMatch = day;
                    else
                        gap = std::max(gap, day - lastMatch);
                    lastMatch = day;
                }
            }
        }
        if (firstMatch < 0)
            return 0;
        return std::max(gap, firstMatch + day - lastMatch);
    }

    quint32 m_months = kAll;
    quint32 m_weekDays = 0;
    quint64 m_monthDays = 0;
    quint64 m_monthDaysFromEnd = 0;
    bool m_anyYearDay = false;
    std::array<bool, 367> m_yearDays{};
    std::array<bool, 367> m_yearDaysFromEnd{};
};

/// Sub-daily rules: the longest wall-clock wait, in seconds, from one time of day the rule's steps reach and its
/// hour, minute and second parts allow to the next (round the clock); 0 when there is none. Steps of an
/// interval that does not divide a day reach every time of day that differs from the first one's by a multiple
/// of the greatest common divisor. Daily and longer rules: a day.
qint64 timeOfDayGap(const icalrecurrencetype& rule, const icaltimetype& first)
{
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE &&
        rule.freq != ICAL_HOURLY_RECURRENCE)
        return 86400;
    const auto allows = [](const short* list, int size, int value) {
        if (isEmptyList(list))
            return true;
        for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (list[i] == value)
                return true;
        }
        return false;
    };
    const qint64 step = std::gcd(periodSeconds(rule), qint64(86400));
    const qint64 firstSecond = first.hour * 3600 + first.minute * 60 + first.second;
    qint64 firstAllowed = -1;
    qint64 lastAllowed = -1;
    qint64 gap = 0;
    for (qint64 t = firstSecond % step; t < 86400; t += step) {
        if (!allows(rule.by_hour, ICAL_BY_HOUR_SIZE, int(t / 3600)) ||
            !allows(rule.by_minute, ICAL_BY_MINUTE_SIZE, int(t / 60 % 60)) ||
            !allows(rule.by_second, ICAL_BY_SECOND_SIZE, int(t % 60)))
            continue;
        if (firstAllowed < 0)
            firstAllowed = t;
        else
            gap = std::max(gap, t - lastAllowed);
        lastAllowed = t;
    }
    return firstAllowed < 0 ? 0 : std::max(gap, firstAllowed + 86400 - lastAllowed);
}

/// libical steps through every period of the rule's frequency until one passes all of its parts: the most
/// steps one occurrence may cost; 0 when no occurrence can ever come.
qint64 stepsPerOccurrence(const icalrecurrencetype& rule, const icaltimetype& first)
{
    if (!hasFilters(rule))
        return 1;
    const qint64 timeGap = timeOfDayGap(rule, first);
    const DayFilter days(rule);
    const qint64 dayGap = days.filters() ? days.longestGap(first.year) : 1;
    if (timeGap == 0 || dayGap == 0)
        return 0;
    return std::max<qint64>(1, ((dayGap - 1) * 86400 + timeGap) / periodSeconds(rule));
}

/// A libical iterator that keeps count of its work: each occurrence costs the periods of the rule's frequency
/// that libical stepped through to reach it.
/// The end of year 9999: date texts hold four-digit years.
QDateTime lastYearEnd()
{
    return QDate(10000, 1, 1).startOfDay();
}

class Walk
{
public:
    Walk(const icalrecurrencetype& rule, const icaltimetype& start)
        : m_it(icalrecur_iterator_new(rule, start)), m_last(start), m_period(periodSeconds(rule))
    {
    }

    bool isValid() const { return m_it != nullptr; }
    void jumpTo(const icaltimetype& start)
    {
        if (icalrecur_iterator_set_start(m_it.get(), start))
            m_last = start;
    }
    /// The next occurrence, or null when the rule has ended or `budget` is spent (then `spent` is set).
    icaltimetype next(qint64& budget, bool& spent)
    {
        spent = budget <= 0;
        if (spent)
            return icaltime_null_time();
        const icaltimetype found = icalrecur_iterator_next(m_it.get());
        if (icaltime_is_null_time(found))
            return found;
        budget -= 1 + std::max<qint64>(0, wallSeconds(m_last, found)) / m_period;
        m_last = found;
        return found;
    }

private:
    Iterator m_it;
    icaltimetype m_last;
    qint64 m_period;
};
} // namespace

namespace Recurrence {
bool isValidRule(const QString& rule)
{
    icalrecurrencetype parsed;
    return parse(rule, parsed);
}

bool canExpand(const QString& rule, const QDateTime& first, bool allDay)
{
    icalrecurrencetype parsed;
    if (!first.isValid() || !parse(rule, parsed))
        return false;
    const qint64 steps = stepsPerOccurrence(parsed, toIcal(first, allDay));
    return steps > 0 && steps <= maxStepsPerOccurrence;
}

QList<QDateTime> occurrencesBetween(const QString& rule, const QDateTime& first, bool allDay, const QDateTime& from,
                                    const QDateTime& to, int limit)
{
    QList<QDateTime> starts;
    icalrecurrencetype parsed;
    if (!first.isValid() || !from.isValid() || !to.isValid() || from >= to || !canExpand(rule, first, allDay) ||
        !parse(rule, parsed))
        return starts;
    Walk walk(parsed, toIcal(first, allDay));
    if (!walk.isValid())
        return starts;
    // Jumping to the window is far faster for long series; libical refuses it for rules with COUNT, which
    // are then walked from the first occurrence (they are short by nature).
    if (parsed.count == 0 && from > first)
        walk.jumpTo(toIcal(from, allDay));
    const QDateTime windowStart = allDay ? from.date().startOfDay() : from;
    qint64 budget = stepBudget;
    bool spent = false;
    for (icaltimetype next = walk.next(budget, spent); !icaltime_is_null_time(next); next = walk.next(budget, spent)) {
        const QDateTime start = fromIcal(next);
        if (start >= to || starts.size() >= limit)
            break;
        if (start >= windowStart)
            starts.append(start);
    }
    return starts;
}

struct Series::Data
{
    /// How occurrence numbers are found.
    enum class Numbering
    {
        /// Counted from the first occurrence.
        Counted,
        /// Every `step` seconds of wall-clock time.
        Fixed,
        /// Every `interval` days.
        Daily,
        /// On the days `offsets` of every `interval`-th week.
        Weekly
    };

    icalrecurrencetype rule;
    /// The rule without COUNT, for jumping into a window; COUNT is then checked against the numbers.
    icalrecurrencetype openRule;
    icaltimetype dtstart;
    QDateTime first;
    /// Counted rules are followed up to here only: libical steps through every unit of the rule's frequency.
    QDateTime countedEnd;
    bool allDay = false;
    Numbering numbering = Numbering::Counted;
    qint64 step = 0;
    int interval = 1;
    /// Weekly: days after the start of the week (week starting on `weekStart`), in order.
    QList<int> offsets;
    int weekStart = Qt::Monday;

    QDate startOfWeek(QDate date) const { return date.addDays(-((date.dayOfWeek() - weekStart + 7) % 7)); }
    int offsetOf(QDate date) const { return (date.dayOfWeek() - weekStart + 7) % 7; }
    /// Days of the week pattern before the given one.
    int rankOf(QDate date) const
    {
        const int offset = offsetOf(date);
        return int(std::count_if(offsets.cbegin(), offsets.cend(), [offset](int o) { return o < offset; }));
    }

    void chooseNumbering();
    qint64 numberOf(const icaltimetype& start) const;
    /// The wall-clock date and time of the occurrence with this number.
    bool computedWall(qint64 index, QDate& date, QTime& time) const;
    QDateTime computedStart(qint64 index) const;
    /// Counted rules: the occurrences from the first one, walked as far as a window needs and kept.
    mutable QList<QDateTime> walked;
    mutable std::unique_ptr<Walk> walker;
    mutable bool walkerDone = false;

    /// Walks on until an occurrence reaches `to` (an invalid `to`: until `count` are known), as far as one
    /// call's budget goes; the next call goes on from there.
    void countUntil(const QDateTime& to, qsizetype count) const;
    QList<Occurrence> counted(const QDateTime& windowStart, const QDateTime& to, int limit) const;
    QList<Occurrence> computed(const QDateTime& windowStart, const QDateTime& to, int limit) const;
    QDateTime countedStart(int index) const;
};

void Series::Data::chooseNumbering()
{
    numbering = Numbering::Counted;
    if (rule.rscale || !isEmptyList(rule.by_second) || !isEmptyList(rule.by_minute) || !isEmptyList(rule.by_hour) ||
        !isEmptyList(rule.by_month_day) || !isEmptyList(rule.by_year_day) || !isEmptyList(rule.by_week_no) ||
        !isEmptyList(rule.by_month) || !isEmptyList(rule.by_set_pos))
        return;
    interval = std::max<int>(1, rule.interval);
    QList<int> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return;
        days.append(qtDayOfWeek(icalrecurrencetype_day_day_of_week(rule.by_day[i])));
    }
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE:
        if (!days.isEmpty() || allDay)
            return;
        step = qint64(interval) * (rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                   : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                           : 3600);
        numbering = Numbering::Fixed;
        return;
    case ICAL_DAILY_RECURRENCE:
        if (days.isEmpty()) {
            numbering = Numbering::Daily;
            return;
        }
        // Every day of some weekdays is a weekly pattern of one-week steps.
        if (interval != 1)
            return;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        if (days.isEmpty())
            days.append(first.date().dayOfWeek());
        break;
    default:
        return;
    }
    // The series' first occurrence must be one of the pattern's days for the numbers to start at it.
    if (!days.contains(first.date().dayOfWeek()))
        return;
    weekStart = rule.week_start == ICAL_NO_WEEKDAY ? int(Qt::Monday) : qtDayOfWeek(rule.week_start);
    offsets.clear();
    for (int day : std::as_const(days)) {
        const int offset = (day - weekStart + 7) % 7;
        if (!offsets.contains(offset))
            offsets.append(offset);
    }
    std::sort(offsets.begin(), offsets.end());
    numbering = Numbering::Weekly;
}

// Numbers are worked out from the wall-clock time the rule gives, not from the moment: a time the clocks
// skip is moved past the change and would count as a later one.
qint64 Series::Data::numberOf(const icaltimetype& start) const
{
    const QDate date(start.year, start.month, start.day);
    switch (numbering) {
    case Numbering::Fixed:
        return wallSeconds(dtstart, start) / step;
    case Numbering::Daily:
        return first.date().daysTo(date) / interval;
    case Numbering::Weekly: {
        const qint64 weeks = startOfWeek(first.date()).daysTo(startOfWeek(date)) / 7 / interval;
        return weeks * offsets.size() + rankOf(date) - rankOf(first.date());
    }
    case Numbering::Counted:
        break;
    }
    return -1;
}

bool Series::Data::computedWall(qint64 index, QDate& date, QTime& time) const
{
    time = allDay ? QTime(0, 0) : first.time();
    switch (numbering) {
    case Numbering::Fixed: {
        const qint64 total = first.time().msecsSinceStartOfDay() / 1000 + index * step;
        const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
        date = first.date().addDays(days);
        time = QTime(0, 0).addSecs(int(total - days * 86400));
        return date.isValid();
    }
    case Numbering::Daily:
        date = first.date().addDays(index * interval);
        return date.isValid();
    case Numbering::Weekly: {
        const qint64 k = index + rankOf(first.date());
        const qint64 week = k / offsets.size();
        const int offset = offsets[int(k % offsets.size())];
        date = startOfWeek(first.date()).addDays(week * 7 * interval + offset);
        return date.isValid();
    }
    case Numbering::Counted:
        break;
    }
    return false;
}

QDateTime Series::Data::computedStart(qint64 index) const
{
    QDate date;
    QTime time;
    if (!computedWall(index, date, time))
        return {};
    return allDay ? date.startOfDay() : DateText::moment(date, time);
}

void Series::Data::countUntil(const QDateTime& to, qsizetype count) const
{
    if (!walker && !walkerDone) {
        walker = std::make_unique<Walk>(rule, dtstart);
        walkerDone = !walker->isValid();
    }
    qint64 budget = stepBudget;
    while (!walkerDone && walked.size() < maxCountedSteps && walked.size() < count &&
           (!to.isValid() || walked.isEmpty() || walked.last() < to)) {
        bool spent = false;
        const icaltimetype next = walker->next(budget, spent);
        if (spent)
            return;
        const QDateTime start = icaltime_is_null_time(next) ? QDateTime() : fromIcal(next);
        if (!start.isValid() || start > countedEnd) {
            walkerDone = true;
            walker.reset();
        } else {
            walked.append(start);
        }
    }
}

QList<Occurrence> Series::Data::counted(const QDateTime& windowStart, const QDateTime& to, int limit) const
{
    countUntil(to, std::numeric_limits<qsizetype>::max());
    QList<Occurrence> found;
    auto it = std::lower_bound(walked.cbegin(), walked.cend(), windowStart);
    for (; it != walked.cend() && *it < to && found.size() < limit; ++it)
        found.append({*it, int(it - walked.cbegin())});
    return found;
}

QList<Occurrence> Series::Data::computed(const QDateTime& windowStart, const QDateTime& to, int limit) const
{
    QList<Occurrence> found;
    // A first guess at or before the window's first occurrence, then forward to it.
    qint64 index = 0;
    if (windowStart > first) {
        switch (numbering) {
        case Numbering::Fixed:
            index = wallSeconds(first, windowStart) / step;
            break;
        case Numbering::Daily:
            index = first.date().daysTo(windowStart.date()) / interval;
            break;
        case Numbering::Weekly:
            index = startOfWeek(first.date()).daysTo(startOfWeek(windowStart.date())) / 7 / interval * offsets.size() -
                    rankOf(first.date());
            break;
        case Numbering::Counted:
            return found;
        }
        // A moment just past a clock change reads an hour later on the wall: one step back is enough.
        index = std::max<qint64>(0, index - 1);
    }
    const qint64 count = rule.count > 0 ? rule.count : std::numeric_limits<int>::max();
    QDateTime start = computedStart(index);
    while (start.isValid() && start < windowStart && index < count)
        start = computedStart(++index);
    for (; start.isValid() && start < to && index < count && found.size() < limit; start = computedStart(++index))
        found.append({start, int(index)});
    return found;
}

QDateTime Series::Data::countedStart(int index) const
{
    countUntil(QDateTime(), qsizetype(index) + 1);
    return index < walked.size() ? walked[index] : QDateTime();
}

Series::Series() = default;

Series::Series(const QString& rule, const QDateTime& first, bool allDay)
{
    auto data = std::make_shared<Data>();
    if (!first.isValid() || !parse(rule, data->rule) || !canExpand(rule, first, allDay))
        return;
    data->first = allDay ? first.date().startOfDay() : first;
    data->allDay = allDay;
    data->dtstart = toIcal(first, allDay);
    data->openRule = data->rule;
    data->openRule.count = 0;
    data->chooseNumbering();
    if (data->numbering == Data::Numbering::Counted) {
        // Filtered rules of seconds or minutes cost a libical step per second or minute: not expanded at all.
        if (data->rule.freq == ICAL_SECONDLY_RECURRENCE || data->rule.freq == ICAL_MINUTELY_RECURRENCE)
            return;
        const qint64 unit = data->rule.freq == ICAL_HOURLY_RECURRENCE  ? 3600
                            : data->rule.freq == ICAL_DAILY_RECURRENCE ? 86400
                                                                       : 7 * 86400;
        data->countedEnd = addWallSeconds(data->first, unit * std::max<int>(1, data->rule.interval) * maxCountedUnits);
    }
    d = std::move(data);
}

bool Series::isValid() const
{
    return d != nullptr;
}

bool Series::isExpandedUntil(const QDateTime& to) const
{
    if (!d || d->numbering != Data::Numbering::Counted)
        return true;
    return d->walkerDone || d->walked.size() >= maxCountedSteps || (!d->walked.isEmpty() && d->walked.last() >= to);
}

qsizetype Series::countedSoFar() const
{
    return d ? d->walked.size() : 0;
}

QList<Occurrence> Series::between(const QDateTime& from, const QDateTime& until, int limit) const
{
    QList<Occurrence> found;
    // As startOf: nothing past the years a date text can hold.
    const QDateTime to = std::min(until, lastYearEnd());
    if (!d || !from.isValid() || !to.isValid() || from >= to || to <= d->first || limit <= 0)
        return found;
    const QDateTime windowStart = d->allDay ? from.date().startOfDay() : from;
    if (d->numbering == Data::Numbering::Counted)
        return d->counted(windowStart, to, limit);
    // Without an end date the plain rules are worked out here, far quicker than libical steps through them.
    if (icaltime_is_null_time(d->rule.until))
        return d->computed(windowStart, to, limit);

    Walk walk(d->openRule, d->dtstart);
    if (!walk.isValid())
        return found;
    if (from > d->first)
        walk.jumpTo(toIcal(from, d->allDay));
    const qint64 count = d->rule.count > 0 ? d->rule.count : std::numeric_limits<qint64>::max();
    qint64 budget = stepBudget;
    bool spent = false;
    for (icaltimetype next = walk.next(budget, spent); !icaltime_is_null_time(next); next = walk.next(budget, spent)) {
        const QDateTime start = fromIcal(next);
        if (start >= to || found.size() >= limit)
            break;
        if (start < windowStart)
            continue;
        const qint64 index = d->numberOf(next);
        if (index >= count || index > std::numeric_limits<int>::max())
            break;
        found.append({start, int(index)});
    }
    return found;
}

QDateTime Series::startOf(int index) const
{
    if (!d || index < 0)
        return {};
    if (d->numbering == Data::Numbering::Counted)
        return d->countedStart(index);
    if (d->rule.count > 0 && index >= d->rule.count)
        return {};
    QDate date;
    QTime time;
    // Past the years a date text can hold no occurrence is stored or shown; libical would take seconds to get there.
    if (!d->computedWall(index, date, time) || date.year() < 1 || date.startOfDay() >= lastYearEnd())
        return {};
    // Without an end date the number alone gives the occurrence, as between() works it out.
    if (icaltime_is_null_time(d->rule.until))
        return d->allDay ? date.startOfDay() : DateText::moment(date, time);
    // The rule's end (UNTIL) is libical's to judge: the occurrence must be one that the rule yields.
    Walk walk(d->openRule, d->dtstart);
    if (!walk.isValid())
        return {};
    icaltimetype wall = icaltime_null_time();
    wall.year = date.year();
    wall.month = date.month();
    wall.day = date.day();
    wall.is_date = d->allDay ? 1 : 0;
    wall.hour = d->allDay ? 0 : time.hour();
    wall.minute = d->allDay ? 0 : time.minute();
    wall.second = d->allDay ? 0 : time.second();
    if (index > 0)
        walk.jumpTo(wall);
    qint64 budget = stepBudget;
    bool spent = false;
    const icaltimetype next = walk.next(budget, spent);
    return !icaltime_is_null_time(next) && icaltime_compare(next, wall) == 0 ? fromIcal(next) : QDateTime();
}
} // namespace Recurrence
