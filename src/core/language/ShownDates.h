#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

/// The forms the program shows, the same in every window: numbers as the stored text gives them and times on
/// the 24-hour clock, so that an editor, a list and the calendar read alike; names of months and days and their
/// order are the locale's.
namespace ShownDates {
/// A date as the stored text gives it: "2026-12-18".
QString date(const QDate& date);
/// "HH:mm", the form of time boxes and of every time of day shown.
QString timeFormat();
/// A time of day: "09:30".
QString shownTime(const QTime& time);
/// A moment: "2026-12-18 09:30".
QString shownDateTime(const QDateTime& when);
/// Month and year: "December 2026", "2026年12月".
QString monthYear(const QLocale& locale, const QDate& date);
/// Day and short month: "30 Nov", "11月30日".
QString dayMonth(const QLocale& locale, const QDate& date);
/// Short day of the week, day and month: "Mon 30 Nov", "11月30日 周一".
QString weekdayDayMonth(const QLocale& locale, const QDate& date);
/// The whole date in words: "30 November 2026", "2026年11月30日".
QString longDate(const QLocale& locale, const QDate& date);
} // namespace ShownDates
