/*
 * Converts reminder lengths between minutes and text. Both directions try the shared entry table
 * first, in its current translation, and only then calculate with weeks, days, hours and minutes.
 * Text calculated this way has English unit words and the locale's decimal separator, both of
 * which the parser reads back.
 */
#include "core/calendar/ReminderText.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace {
// The shortest decimal form of a whole number divided by another, with the locale's separator.
QString decimal(qint64 numerator, qint64 denominator, const QLocale& locale)
{
    // The 'g' form drops trailing zeros, so 90 over 60 becomes "1.5" and 120 over 60 would be "2".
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
    // Must stay in ascending order, because nearestEntry stops at the first entry closer than its
    // successor. The texts are translation keys, looked up at each use.
    static const QList<Entry> list{
        {"0 minutes", 0},   {"5 minutes", 5},  {"10 minutes", 10}, {"15 minutes", 15}, {"20 minutes", 20},
        {"30 minutes", 30}, {"1 hour", 60},    {"2 hours", 120},   {"3 hours", 180},   {"4 hours", 240},
        {"5 hours", 300},   {"6 hours", 360},  {"7 hours", 420},   {"8 hours", 480},   {"9 hours", 540},
        {"10 hours", 600},  {"11 hours", 660}, {"12 hours", 720},  {"18 hours", 1080}, {"1 day", 1440},
        {"2 days", 2880},   {"3 days", 4320},  {"4 days", 5760},   {"1 week", 10080},  {"2 weeks", 20160},
    };
    return list;
}

QString fromMinutes(qint64 m, const QLocale& locale)
{
    // A value of the list reads as the list shows it, in the language in effect.
    for (const Entry& entry : entries()) {
        if (entry.minutes == m)
            return QCoreApplication::translate("ReminderText", entry.text);
    }
    if (m >= 10080 && m % 10080 == 0)
        return withUnit(QString::number(m / 10080), m == 10080, "week", "weeks");
    // Days are used only when two decimals express them exactly: 1800 gives "1.25 days", but 1500
    // leaves a remainder and becomes "25 hours".
    if (m >= 1440 && (m * 100) % 1440 == 0)
        return withUnit(decimal(m, 1440, locale), m == 1440, "day", "days");
    // Hours need an exact tenth: 90 gives "1.5 hours", while 100 stays "100 minutes". Negative
    // values also end here.
    if (m < 60 || (m * 10) % 60 != 0)
        return withUnit(QString::number(m), m == 1, "minute", "minutes");
    return withUnit(decimal(m, 60, locale), m == 60, "hour", "hours");
}

std::optional<qint64> toMinutes(const QString& typed, const QLocale& locale)
{
    QString text = typed.trimmed();
    for (const Entry& entry : entries()) {
        if (text == QCoreApplication::translate("ReminderText", entry.text))
            return entry.minutes;
    }
    const QString separator = locale.decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(separator, QStringLiteral("."));
    static const QRegularExpression leading(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double amount = match.captured(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString unit = text.mid(match.capturedLength()).trimmed().toLower();
    // Stays 1 when no unit below matches, so a bare number counts as minutes.
    double factor = 1;
    // English units, and the Chinese ones the Chinese list shows.
    const auto isOneOf = [&unit](std::initializer_list<const char16_t*> names) {
        return std::any_of(names.begin(), names.end(), [&unit](const char16_t* name) { return unit == name; });
    };
    if (isOneOf({u"hour", u"hours", u"h", u"小时", u"时"}))
        factor = 60;
    else if (isOneOf({u"day", u"days", u"d", u"天", u"日"}))
        factor = 1440;
    else if (isOneOf({u"week", u"weeks", u"w", u"周", u"星期"}))
        factor = 10080;
    // The sign is dropped and fractions are rounded: "-1.5 h" gives 90. The range is checked
    // before the cast, since converting an infinite or oversized double to an integer is
    // undefined.
    const double minutes = std::round(std::fabs(amount * factor));
    if (!std::isfinite(minutes) || minutes > double(MaxMinutes))
        return std::nullopt;
    return qint64(minutes);
}

int nearestEntry(qint64 minutes)
{
    const QList<Entry>& list = entries();
    for (int i = 0; i + 1 < list.size(); ++i) {
        // The strict comparison moves ties onward: 25 is 5 away from both 20 and 30, and yields
        // the index of 30.
        if (std::llabs(list[i].minutes - minutes) < std::llabs(list[i + 1].minutes - minutes))
            return i;
    }
    return int(list.size()) - 1;
}
} // namespace ReminderText
