#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

/// What one line of quick add was read as: a calendar item or a task, with the parts the line named. Dates
/// and times are wall-clock values; what the line did not say is filled in by QuickAddParser::parse as the
/// fields below describe.
struct QuickAddEntry
{
    enum class Kind
    {
        CalendarItem,
        Task,
    };

    Kind kind = Kind::CalendarItem;
    /// The words left once the phrases that were read are taken out.
    QString title;
    QString location;
    /// Calendar items: the first day (today when the line named none, dateGiven false). Tasks: the day, or
    /// invalid when the line named none.
    QDate date;
    bool dateGiven = false;
    /// Calendar items: the start and end of a timed item (the end may fall on a later day); invalid times for
    /// an all-day item, which runs from `date` to `endDate`, both included.
    QTime start;
    QTime end;
    QDate endDate;
    bool allDay = false;
    /// Repeat as RFC 5545 RRULE text; empty for none. `date` is then the series' first occurrence.
    QString rule;
    /// Phrases that look like a date or time but name none ("31 April", "25:00"); they stay in the title and
    /// the entry is not to be saved while any is left.
    QStringList unread;

    /// The entry can be saved: it has a title and every date or time phrase was read.
    bool isComplete() const { return !title.isEmpty() && unread.isEmpty(); }
};

/// Reads a line such as "Lunch with Ann tomorrow 12:30 at Bistro" or "明天下午三点在会议室开会" into a calendar
/// item or a task. English and Chinese phrases are read: days (today, tomorrow, weekdays, "next Friday", "on 3
/// March", 明天, 下周五, 3月3日), times and ranges ("7pm", "from 9 to 10:30", 下午三点, 9点到10点半), lengths ("for
/// 45 minutes", 两小时), places ("at Room 2", 在会议室), all-day, repeats ("every Monday", 每周一, 每月15号) and the
/// words that make the line a task ("todo", "remind me to", 待办). A task takes only a day from the line.
namespace QuickAddParser {
/// The length of a timed item whose line gives neither an end nor a length.
constexpr int DefaultMinutes = 60;
/// Lines longer than this are refused whole (read as a title only), so that pasted text costs no time.
constexpr int MaxLength = 500;

/// Reads `text` as of `today` (relative days count from it).
QuickAddEntry parse(const QString& text, const QDate& today);
} // namespace QuickAddParser
