/*
 * Converts between a number of minutes and the text of the reminder box, in both directions.
 * fromMinutes picks the largest unit that gives a short number, toMinutes reads what the user
 * typed, and nearestEntry finds the row of the fixed list closest to a value. Unit words are
 * English, while the decimal separator follows the locale.
 */
#include "calendar/ReminderText.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// The shortest decimal form of a whole number divided by another, with the locale's separator.
QString decimal(qint64 numerator, qint64 denominator, const QLocale& locale)
{
    // The 'g' format drops trailing zeros and writes a point whatever the locale, so 2160 / 1440
    // gives "1.5", and the point is then swapped for the locale's separator.
    QString text = QString::number(double(numerator) / double(denominator), 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

QString withUnit(const QString& number, bool single, const char* one, const char* many)
{
    return number + u' ' + QLatin1String(single ? one : many);
}
} // namespace

namespace ReminderText {
const QList<Entry>& entries()
{
    static const QList<Entry> list{
        {"0 minutes", 0},   {"5 minutes", 5},  {"10 minutes", 10}, {"15 minutes", 15}, {"20 minutes", 20},
        {"30 minutes", 30}, {"1 hour", 60},    {"2 hours", 120},   {"3 hours", 180},   {"4 hours", 240},
        {"5 hours", 300},   {"6 hours", 360},  {"7 hours", 420},   {"8 hours", 480},   {"9 hours", 540},
        {"10 hours", 600},  {"11 hours", 660}, {"12 hours", 720},  {"18 hours", 1080}, {"1 day", 1440},
        {"2 days", 2880},   {"3 days", 4320},  {"4 days", 5760},   {"1 week", 10080},  {"2 weeks", 20160},
    };
    return list;
}

// Units are tried from weeks down: weeks must be whole, days may have two decimals and hours one.
// So 2160 gives "1.5 days", 1500 gives "25 hours", and 100, which is no exact tenth of an hour,
// stays "100 minutes".
QString fromMinutes(qint64 m, const QLocale& locale)
{
    if (m >= 10080 && m % 10080 == 0)
        return withUnit(QString::number(m / 10080), m == 10080, "week", "weeks");
    if (m >= 1440 && (m * 100) % 1440 == 0)
        return withUnit(decimal(m, 1440, locale), m == 1440, "day", "days");
    if (m < 60 || (m * 10) % 60 != 0)
        return withUnit(QString::number(m), m == 1, "minute", "minutes");
    return withUnit(decimal(m, 60, locale), m == 60, "hour", "hours");
}

std::optional<qint64> toMinutes(const QString& typed, const QLocale& locale)
{
    QString text = typed.trimmed();
    const QString separator = locale.decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(separator, QStringLiteral("."));
    // Only the leading number is matched; what follows is taken as the unit, with or without a
    // space, so "1.5h" and "1.5 h" both give 90.
    static const QRegularExpression leading(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double amount = match.captured(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString unit = text.mid(match.capturedLength()).trimmed().toLower();
    // Text without a unit, or with one not listed below, counts as minutes.
    double factor = 1;
    if (unit == QLatin1String("hour") || unit == QLatin1String("hours") || unit == QLatin1String("h"))
        factor = 60;
    else if (unit == QLatin1String("day") || unit == QLatin1String("days") || unit == QLatin1String("d"))
        factor = 1440;
    else if (unit == QLatin1String("week") || unit == QLatin1String("weeks") || unit == QLatin1String("w"))
        factor = 10080;
    // The sign is dropped, so "-5" gives 5, and fractions of a minute are rounded. The limit is
    // checked before the cast, since converting a double that does not fit the integer is
    // undefined.
    const double minutes = std::round(std::fabs(amount * factor));
    if (!std::isfinite(minutes) || minutes > double(MaxMinutes))
        return std::nullopt;
    return qint64(minutes);
}

// Relies on the entries being in ascending order and stops at the first one closer than its
// successor. A tie goes to the later entry: 25 lies between 20 and 30 and gives the row of 30.
// Values beyond the list give the last row.
int nearestEntry(qint64 minutes)
{
    const QList<Entry>& list = entries();
    for (int i = 0; i + 1 < list.size(); ++i) {
        if (std::llabs(list[i].minutes - minutes) < std::llabs(list[i + 1].minutes - minutes))
            return i;
    }
    return int(list.size()) - 1;
}
} // namespace ReminderText
