#pragma once

#include <QDateTime>
#include <QString>

/// Readable descriptions of series rules, for the editor's recurrence strip.
namespace RecurrenceText {
/// Describes a series: its rule (RRULE text), the first occurrence's start and finish and whether it lasts
/// whole days. Chinese for the language code "chs", English otherwise. A rule the program cannot read, or a series
/// without a valid start, is described by its own text.
QString describe(const QString& rule, const QDateTime& start, const QDateTime& finish, bool allDay,
                 const QString& languageCode);
} // namespace RecurrenceText
