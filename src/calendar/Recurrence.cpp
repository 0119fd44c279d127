#include "calendar/Recurrence.h"

#include <libical/ical.h>

#include <memory>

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
    std::unique_ptr<icalrecur_iterator, IteratorDeleter> it(icalrecur_iterator_new(parsed, dtstart));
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
} // namespace Recurrence
