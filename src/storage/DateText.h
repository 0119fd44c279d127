#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

/// The one text form of dates: "yyyy-MM-dd", with a time "yyyy-MM-dd HH:mm:ss". The store keeps every
/// date/time in the long form, so that text order is time order.
namespace DateText {
/// "yyyy-MM-dd".
QString fromDate(const QDate& date);
/// "yyyy-MM-dd HH:mm:ss"; seconds and below are cut, never rounded.
QString fromDateTime(const QDateTime& dateTime);
/// The stored form of a date: the day at midnight.
QString storedDate(const QDate& date);
/// The zero date, "1899-12-30 00:00:00", written where a date/time field holds no moment.
QString zeroDate();
/// Reads either form; an invalid QDateTime for anything else.
QDateTime toDateTime(const QString& text);
} // namespace DateText
