#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

/// The reminder time of calendar items as the editor shows it: minutes before the start as text such as
/// "15 minutes", "1.5 hours" or "2 weeks", and typed text read back as minutes.
namespace ReminderText {
struct Entry
{
    const char* text;
    int minutes;
};

/// Largest reminder accepted, in minutes.
inline constexpr qint64 MaxMinutes = 2147483647;

/// The 25 entries of the reminder list, "0 minutes" to "2 weeks".
const QList<Entry>& entries();
/// The canonical text of a number of minutes, decimals in the locale's form.
QString fromMinutes(qint64 minutes, const QLocale& locale = QLocale());
/// The minutes a typed text stands for: a number, optionally followed by a unit (minute, hour, day, week or
/// their plurals or first letters); nothing when the text does not start with a number or is too large.
std::optional<qint64> toMinutes(const QString& text, const QLocale& locale = QLocale());
/// Index of the list entry nearest to a number of minutes; with equal distances the later entry.
int nearestEntry(qint64 minutes);
} // namespace ReminderText
