/*
 * Converts dates to and from the text stored in the database. Writing and reading share two
 * fixed-width formats.
 */
#include "storage/DateText.h"

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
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

QString storedDate(const QDate& date)
{
    // An invalid date gives an empty string; without the test it would become " 00:00:00".
    return date.isValid() ? fromDate(date) + QStringLiteral(" 00:00:00") : QString();
}

QString zeroDate()
{
    return QStringLiteral("1899-12-30 00:00:00");
}

QDateTime toDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The length picks the format: 19 characters with a time, 10 without, which reads as midnight.
    // zeroDate() parses as a valid moment too.
    if (trimmed.size() == kDateTimeFormat.size())
        return QDateTime::fromString(trimmed, kDateTimeFormat);
    if (trimmed.size() == kDateFormat.size())
        return QDateTime(QDate::fromString(trimmed, kDateFormat), QTime(0, 0));
    return {};
}
} // namespace DateText
