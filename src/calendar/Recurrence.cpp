#include "calendar/Recurrence.h"

#include <libical/ical.h>

#include <algorithm>
#include <limits>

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

QDateTime fromIcal(const icaltimetype& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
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

QDateTime addWallSeconds(const QDateTime& when, qint64 seconds)
{
    const qint64 total = when.time().msecsSinceStartOfDay() / 1000 + seconds;
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    return QDateTime(when.date().addDays(days), QTime(0, 0).addSecs(int(total - days * 86400)));
}
} // namespace

namespace Recurrence {
bool isValidRule(const QString& rule)
{
    icalrecurrencetype parsed;
    return parse(rule, parsed);
}

QList<QDateTime> occurrencesBetween(const QString& rule, const QDateTime& first, bool allDay, const QDateTime& from,
                                    const QDateTime& to, int limit)
{
    QList<QDateTime> starts;
    icalrecurrencetype parsed;
    if (!first.isValid() || !from.isValid() || !to.isValid() || from >= to || !parse(rule, parsed))
        return starts;
    const icaltimetype dtstart = toIcal(first, allDay);
    Iterator it(icalrecur_iterator_new(parsed, dtstart));
    if (!it)
        return starts;
    // Jumping to the window is far faster for long series; libical refuses it for rules with COUNT, which
    // are then walked from the first occurrence (they are short by nature).
    if (parsed.count == 0 && from > first)
        icalrecur_iterator_set_start(it.get(), toIcal(from, allDay));
    const QDateTime windowStart = allDay ? QDateTime(from.date(), QTime(0, 0)) : from;
    for (icaltimetype next = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(it.get())) {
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
    qint64 numberOf(const QDateTime& start) const;
    QDateTime computedStart(qint64 index) const;
    /// Counted rules: the occurrences from the first one, walked as far as a window needs and kept.
    mutable QList<QDateTime> walked;
    mutable Iterator walker;
    mutable bool walkerDone = false;

    /// Walks on until an occurrence reaches `to` (an invalid `to`: until `count` are known).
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

qint64 Series::Data::numberOf(const QDateTime& start) const
{
    switch (numbering) {
    case Numbering::Fixed:
        return wallSeconds(first, start) / step;
    case Numbering::Daily:
        return first.date().daysTo(start.date()) / interval;
    case Numbering::Weekly: {
        const qint64 weeks = startOfWeek(first.date()).daysTo(startOfWeek(start.date())) / 7 / interval;
        return weeks * offsets.size() + rankOf(start.date()) - rankOf(first.date());
    }
    case Numbering::Counted:
        break;
    }
    return -1;
}

QDateTime Series::Data::computedStart(qint64 index) const
{
    const QTime time = allDay ? QTime(0, 0) : first.time();
    switch (numbering) {
    case Numbering::Fixed:
        return addWallSeconds(first, index * step);
    case Numbering::Daily:
        return QDateTime(first.date().addDays(index * interval), time);
    case Numbering::Weekly: {
        const qint64 k = index + rankOf(first.date());
        const qint64 week = k / offsets.size();
        const int offset = offsets[int(k % offsets.size())];
        return QDateTime(startOfWeek(first.date()).addDays(week * 7 * interval + offset), time);
    }
    case Numbering::Counted:
        break;
    }
    return {};
}

void Series::Data::countUntil(const QDateTime& to, qsizetype count) const
{
    if (!walker && !walkerDone) {
        walker.reset(icalrecur_iterator_new(rule, dtstart));
        walkerDone = !walker;
    }
    while (!walkerDone && walked.size() < maxCountedSteps && walked.size() < count &&
           (!to.isValid() || walked.isEmpty() || walked.last() < to)) {
        const icaltimetype next = icalrecur_iterator_next(walker.get());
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
        index = std::max<qint64>(0, index);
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
    if (!first.isValid() || !parse(rule, data->rule))
        return;
    data->first = allDay ? QDateTime(first.date(), QTime(0, 0)) : first;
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

QList<Occurrence> Series::between(const QDateTime& from, const QDateTime& to, int limit) const
{
    QList<Occurrence> found;
    if (!d || !from.isValid() || !to.isValid() || from >= to || to <= d->first || limit <= 0)
        return found;
    const QDateTime windowStart = d->allDay ? QDateTime(from.date(), QTime(0, 0)) : from;
    if (d->numbering == Data::Numbering::Counted)
        return d->counted(windowStart, to, limit);
    // Without an end date the plain rules are worked out here, far quicker than libical steps through them.
    if (icaltime_is_null_time(d->rule.until))
        return d->computed(windowStart, to, limit);

    Iterator it(icalrecur_iterator_new(d->openRule, d->dtstart));
    if (!it)
        return found;
    if (from > d->first)
        icalrecur_iterator_set_start(it.get(), toIcal(from, d->allDay));
    const qint64 count = d->rule.count > 0 ? d->rule.count : std::numeric_limits<qint64>::max();
    for (icaltimetype next = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(it.get())) {
        const QDateTime start = fromIcal(next);
        if (start >= to || found.size() >= limit)
            break;
        if (start < windowStart)
            continue;
        const qint64 index = d->numberOf(start);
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
    const QDateTime start = d->computedStart(index);
    // The rule's end (UNTIL) is libical's to judge: the occurrence must be one that the rule yields.
    Iterator it(icalrecur_iterator_new(d->openRule, d->dtstart));
    if (!it || !start.isValid())
        return {};
    if (start > d->first)
        icalrecur_iterator_set_start(it.get(), toIcal(start, d->allDay));
    const icaltimetype next = icalrecur_iterator_next(it.get());
    return !icaltime_is_null_time(next) && fromIcal(next) == start ? start : QDateTime();
}
} // namespace Recurrence
