#include "core/storage/DateText.h"

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

/// The decimal number in text[from, from + length); -1 when a character is not a digit.
int number(const QString& text, int from, int length)
{
    int result = 0;
    for (int i = from; i < from + length; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        result = result * 10 + (c - u'0');
    }
    return result;
}

} // namespace

namespace DateText {
QString fromDate(const QDate& date)
{
    return date.toString(kDateFormat);
}

QString fromDateTime(const QDateTime& dateTime)
{
    return dateTime.toString(kDateTimeFormat);
}

QString fromWallClock(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    return fromDate(date) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString storedDate(const QDate& date)
{
    return date.isValid() ? fromDate(date) + QStringLiteral(" 00:00:00") : QString();
}

QString zeroDate()
{
    return QStringLiteral("1899-12-30 00:00:00");
}

bool toWallClock(const QString& text, QDate& date, QTime& time)
{
    date = QDate();
    time = QTime();
    const QString trimmed = text.trimmed();
    if (trimmed.size() != kDateTimeFormat.size() && trimmed.size() != kDateFormat.size())
        return false;
    if (trimmed[4] != u'-' || trimmed[7] != u'-')
        return false;
    // A year that is not four digits would read as a year before the common era, which QDate takes.
    const int year = number(trimmed, 0, 4);
    if (year < 0)
        return false;
    const QDate day(year, number(trimmed, 5, 2), number(trimmed, 8, 2));
    QTime clock(0, 0);
    if (trimmed.size() == kDateTimeFormat.size()) {
        if (trimmed[10] != u' ' || trimmed[13] != u':' || trimmed[16] != u':')
            return false;
        clock = QTime(number(trimmed, 11, 2), number(trimmed, 14, 2), number(trimmed, 17, 2));
    }
    if (!day.isValid() || !clock.isValid())
        return false;
    date = day;
    time = clock;
    return true;
}

QDateTime toDateTime(const QString& text)
{
    QDate date;
    QTime time;
    return toWallClock(text, date, time) ? moment(date, time) : QDateTime();
}

QDateTime moment(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    constexpr qint64 kNear = 3 * 3600;
    const QDateTime local(date, time);
    // No clock change within hours: the time names exactly one moment.
    if (local.isValid() && local.addSecs(-kNear).offsetFromUtc() == local.offsetFromUtc() &&
        local.addSecs(kNear).offsetFromUtc() == local.offsetFromUtc())
        return local;
    // Near a change the same wall-clock time a day earlier and a day later give the offsets from before and after
    // it. A time shown twice (clocks set back) is its first showing; a time skipped is read with the offset from
    // before the change, so it lands as far after the change as it lay after its start.
    const QDateTime wall(date, time, Qt::UTC);
    QDateTime shown;
    QDateTime skipped;
    for (const int days : {-1, 1}) {
        const QDateTime near(date.addDays(days), time);
        if (!near.isValid())
            continue;
        const QDateTime candidate = wall.addSecs(-near.offsetFromUtc()).toLocalTime();
        if (candidate.date() == date && candidate.time() == time) {
            if (!shown.isValid() || candidate < shown)
                shown = candidate;
        } else if (days < 0) {
            skipped = candidate;
        }
    }
    if (shown.isValid())
        return shown;
    if (skipped.isValid() && skipped.date() >= date)
        return skipped;
    return local.isValid() ? local : date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
}

} // namespace DateText
