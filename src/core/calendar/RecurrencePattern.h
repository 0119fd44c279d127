#pragma once

#include <QDate>
#include <QString>

#include <optional>

/// The recurrence rules the recurrence dialog edits, as a plain record, read from and written to RFC 5545
/// RRULE text ("FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10").
struct RecurrencePattern
{
    enum class Frequency
    {
        Daily,
        Weekly,
        Monthly,
        Yearly
    };
    enum class End
    {
        Never,
        AfterCount,
        ByDate
    };

    Frequency frequency = Frequency::Weekly;
    /// Every `interval` days, weeks, months or years.
    int interval = 1;
    /// Weekly: the days of the week, bit (day - 1) for Qt::DayOfWeek day (Monday = bit 0).
    int weekDays = 0;
    /// Monthly and yearly: by day of month (false) or by the nth weekday (true).
    bool byWeekDay = false;
    /// Day of the month, 1..31.
    int monthDay = 1;
    /// The nth weekday: 1..4, or -1 for the last one.
    int weekNumber = 1;
    /// Weekday of the nth-weekday form, Qt::DayOfWeek (Monday = 1).
    int weekDay = 1;
    /// Yearly: the month, 1..12.
    int month = 1;
    End end = End::Never;
    int count = 10;
    QDate until;

    /// A rule the dialog can show; nothing for text outside these forms (other parts, unknown values).
    static std::optional<RecurrencePattern> fromRule(const QString& rule);
    /// The rule that recurs every week on the weekday of `start`, the usual start of a new series.
    static RecurrencePattern defaultFor(const QDate& start);
    /// RRULE text, parts in a fixed order: FREQ, INTERVAL (when not 1), BYDAY, BYMONTHDAY, BYMONTH, COUNT or UNTIL
    /// (the end of its day).
    QString toRule() const;

    bool operator==(const RecurrencePattern&) const = default;
};
