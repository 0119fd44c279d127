#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

/// The one text form of dates: "yyyy-MM-dd", with a time "yyyy-MM-dd HH:mm:ss". The store keeps every
/// date/time in the long form, so that text order is time order. The text is wall-clock time: it is read into
/// a date and a time of day first, and only then made a moment of the local time zone.
namespace DateText {
/// "yyyy-MM-dd".
QString fromDate(const QDate& date);
/// "yyyy-MM-dd HH:mm:ss"; seconds and below are cut, never rounded.
QString fromDateTime(const QDateTime& dateTime);
/// "yyyy-MM-dd HH:mm:ss" of wall-clock parts, whether or not the local clocks show that time.
QString fromWallClock(const QDate& date, const QTime& time);
/// The stored form of a date: the day at midnight.
QString storedDate(const QDate& date);
/// The zero date, "1899-12-30 00:00:00", written where a date/time field holds no moment.
QString zeroDate();
/// Reads either form into its wall-clock parts (a date alone has the time 00:00). False, with both parts left
/// invalid, for anything else.
bool toWallClock(const QString& text, QDate& date, QTime& time);
/// Reads either form as a moment of local time (see moment()); an invalid QDateTime for anything else.
QDateTime toDateTime(const QString& text);
/// The local moment a wall-clock date and time name. A time the clocks skip (the hour a change to summer time
/// leaves out, midnight where the change happens then) is read with the offset from before the change, so it
/// lands as far after the change as it lay after its start: valid whenever date and time are.
QDateTime moment(const QDate& date, const QTime& time);

} // namespace DateText
