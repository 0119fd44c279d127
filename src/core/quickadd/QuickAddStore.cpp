/*
 * Turns a parsed entry into preview lines, a reason for refusal, or a new TTask row. The preview
 * spells the repeat rule out in words, while saving stores the rule text unchanged. Saving asks
 * for the refusal reason first, so an incomplete entry is turned away before the database is
 * touched. It then fills one row inside a transaction, with one set of fields for tasks and
 * another for calendar items, and hands back the row's id only after the commit.
 */
#include "core/quickadd/QuickAddStore.h"

#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QLocale>

namespace {
// TTask.TaskOption bits and the values a new calendar item gets, as the calendar writes them.
constexpr int kAllDay = 1;
constexpr int kEnabled = 2;
constexpr qint64 kNoLabel = 0x20000000;
// Goes to TimeUsedState, not into the TaskOption bits, although the value equals kEnabled.
constexpr int kBusy = 2;
constexpr int kFree = 0;
constexpr int kReminderMinutes = 15;
constexpr int kSingle = 0;
constexpr int kPattern = 1;

// The C locale keeps the weekday in English, matching the other preview text whatever the user's
// locale is.
QString dayText(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("ddd yyyy-MM-dd"));
}

// Words a rule for the preview: "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE" becomes "every 2 weeks on
// Monday, Wednesday". Expects a non-empty rule; describe checks that before calling.
QString ruleText(const QString& rule)
{
    static const QHash<QString, QString> days{
        {QStringLiteral("MO"), QStringLiteral("Monday")},    {QStringLiteral("TU"), QStringLiteral("Tuesday")},
        {QStringLiteral("WE"), QStringLiteral("Wednesday")}, {QStringLiteral("TH"), QStringLiteral("Thursday")},
        {QStringLiteral("FR"), QStringLiteral("Friday")},    {QStringLiteral("SA"), QStringLiteral("Saturday")},
        {QStringLiteral("SU"), QStringLiteral("Sunday")}};
    static const QHash<QString, QString> units{{QStringLiteral("DAILY"), QStringLiteral("day")},
                                               {QStringLiteral("WEEKLY"), QStringLiteral("week")},
                                               {QStringLiteral("MONTHLY"), QStringLiteral("month")},
                                               {QStringLiteral("YEARLY"), QStringLiteral("year")}};
    // Keyed by name, so the order of the rule's parts does not matter; a name given twice keeps
    // its last value.
    QHash<QString, QString> parts;
    for (const QString& part : rule.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        parts.insert(part.left(equals), part.mid(equals + 1));
    }
    // A missing INTERVAL counts as 1. Text that is no number converts to 0 and takes the singular
    // wording too.
    const int interval = parts.value(QStringLiteral("INTERVAL"), QStringLiteral("1")).toInt();
    QString text =
        interval > 1
            ? QStringLiteral("every %1 %2s").arg(interval).arg(units.value(parts.value(QStringLiteral("FREQ"))))
            : QStringLiteral("every %1").arg(units.value(parts.value(QStringLiteral("FREQ"))));
    if (parts.contains(QStringLiteral("BYDAY"))) {
        QStringList names;
        for (const QString& day : parts.value(QStringLiteral("BYDAY")).split(u','))
            names.append(days.value(day));
        text += QStringLiteral(" on ") + names.join(QStringLiteral(", "));
    }
    if (parts.contains(QStringLiteral("BYMONTHDAY")))
        text += QStringLiteral(" on day %1").arg(parts.value(QStringLiteral("BYMONTHDAY")));
    return text;
}
} // namespace

// Works on incomplete entries as well, so the user can see what is still wrong before saving.
// Place and repeat are shown for calendar items only.
QStringList QuickAddStore::describe(const QuickAddEntry& entry)
{
    const bool task = entry.kind == QuickAddEntry::Kind::Task;
    QStringList lines{QStringLiteral("What: %1").arg(task ? QStringLiteral("Task") : QStringLiteral("Calendar item")),
                      QStringLiteral("Title: %1").arg(entry.title)};
    if (task) {
        lines.append(
            QStringLiteral("Date: %1").arg(entry.date.isValid() ? dayText(entry.date) : QStringLiteral("none")));
    } else {
        // Stays empty when the line named a day, so the last placeholder in the formats below
        // simply vanishes.
        const QString today = entry.dateGiven ? QString() : QStringLiteral(" (today: no day given)");
        // The end day is printed only when it is later than the first: 23:30 to 00:30 reads "Thu
        // 2027-03-11 23:30 - Fri 2027-03-12 00:30", while a same-day item shows just the end time.
        if (entry.allDay)
            lines.append(entry.endDate > entry.date
                             ? QStringLiteral("When: %1 - %2, all day").arg(dayText(entry.date), dayText(entry.endDate))
                             : QStringLiteral("When: %1, all day%2").arg(dayText(entry.date), today));
        else
            lines.append(QStringLiteral("When: %1 %2 - %3%4%5")
                             .arg(dayText(entry.date), entry.start.toString(QStringLiteral("HH:mm")),
                                  entry.endDate > entry.date ? dayText(entry.endDate) + u' ' : QString(),
                                  entry.end.toString(QStringLiteral("HH:mm")), today));
        if (!entry.location.isEmpty())
            lines.append(QStringLiteral("Where: %1").arg(entry.location));
        if (!entry.rule.isEmpty())
            lines.append(QStringLiteral("Repeats: %1").arg(ruleText(entry.rule)));
    }
    for (const QString& phrase : entry.unread)
        lines.append(QStringLiteral("Not understood: %1").arg(phrase));
    return lines;
}

// Unread phrases are reported ahead of a missing title, so an entry with both faults names the
// phrases first.
QString QuickAddStore::problem(const QuickAddEntry& entry)
{
    if (!entry.unread.isEmpty())
        return QStringLiteral("Not understood: %1").arg(entry.unread.join(QStringLiteral("; ")));
    if (entry.title.isEmpty())
        return QStringLiteral("There is no title");
    return {};
}

// `error` must point to a string: it is written without a null check, and only on failure. `today`
// is used for tasks alone.
qint64 QuickAddStore::add(TDM& dm, const QuickAddEntry& entry, const QDate& today, QString* error)
{
    if (const QString why = problem(entry); !why.isEmpty()) {
        *error = why;
        return -1;
    }
    const QString guid = TDM::NewGuid();
    // Declared outside the block so that it outlives the row and the transaction, which are both
    // destroyed before the return.
    qint64 rowId = -1;
    {
        TDM::Transaction work(dm);
        TableRow row(dm, QStringLiteral("TTask"));
        // The row is opened only if the transaction started; every later step hangs on `ok` in the
        // same way.
        bool ok = work.ok() && row.open(QStringLiteral("TaskAutoID"), guid);
        if (ok) {
            row.setField(QStringLiteral("TaskAutoID"), guid);
            row.setField(QStringLiteral("TaskTitle"), entry.title);
            if (entry.kind == QuickAddEntry::Kind::Task) {
                // A task without a day stores null in both date fields; with one, start and end
                // are the same day.
                const QVariant day = entry.date.isValid() ? QVariant(DateText::storedDate(entry.date)) : QVariant();
                row.setField(QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
                row.setField(QStringLiteral("TaskStartDate"), day);
                row.setField(QStringLiteral("TaskEndDate"), day);
                row.setField(QStringLiteral("TaskPRI"), QStringLiteral("1"));
                row.setField(QStringLiteral("TaskStatus"), QStringLiteral("0"));
                row.setField(QStringLiteral("AimRelate"), QStringLiteral("0"));
                row.setField(QStringLiteral("RemindDesk"), QStringLiteral(""));
                row.setField(QStringLiteral("Remind"), QStringLiteral(""));
                row.setField(QStringLiteral("RemindPar"), QStringLiteral(""));
                row.setField(QStringLiteral("RemindTime"), DateText::zeroDate());
                row.setField(QStringLiteral("OperateTime"), DateText::storedDate(today));
            } else {
                // Wall-clock text, so that a time the clocks skip is kept as typed.
                const QString start =
                    entry.allDay ? DateText::storedDate(entry.date) : DateText::fromWallClock(entry.date, entry.start);
                // The stored end of an all-day item is exclusive, whereas endDate is included: 11
                // to 12 March is stored as ending on 13 March. Dropping the added day would
                // shorten each all-day item by one.
                const QString finish = entry.allDay ? DateText::storedDate(entry.endDate.addDays(1))
                                                    : DateText::fromWallClock(entry.endDate, entry.end);
                QDate remindDay = entry.date;
                QTime remindTime = entry.allDay ? QTime(0, 0) : entry.start;
                // Counted in minutes from midnight, because QTime alone cannot show that the
                // reminder slips into the day before. A 12:30 start gives 750 - 15 = 735; an
                // all-day item counts from 00:00 and gives -15.
                const int remindMinute = remindTime.hour() * 60 + remindTime.minute() - kReminderMinutes;
                if (remindMinute < 0)
                    remindDay = remindDay.addDays(-1);
                // A full day is added before the remainder is taken, since % keeps the sign of a
                // negative number in C++. So -15 becomes 1425, 23:45 on the previous day, and 735
                // stays 735, 12:15.
                remindTime = QTime(0, 0).addSecs(((remindMinute + 24 * 60) % (24 * 60)) * 60);
                row.setField(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
                row.setField(QStringLiteral("TaskStartDate"), start);
                row.setField(QStringLiteral("TaskEndDate"), finish);
                row.setField(QStringLiteral("TaskLocation"), entry.location);
                // Decided by the same test as RepeatStr below; the two must agree, or a row would
                // be marked as repeating without a rule.
                row.setField(QStringLiteral("EventType"), entry.rule.isEmpty() ? kSingle : kPattern);
                row.setField(QStringLiteral("LabelColor"), kNoLabel);
                // Bits are combined here: 2 for a timed item, 3 for an all-day one.
                row.setField(QStringLiteral("TaskOption"), kEnabled | (entry.allDay ? kAllDay : 0));
                row.setField(QStringLiteral("RepeatStr"), entry.rule.isEmpty() ? QVariant() : QVariant(entry.rule));
                row.setField(QStringLiteral("TimeUsedState"), entry.allDay ? kFree : kBusy);
                row.setField(QStringLiteral("RemindPar"), QString::number(kReminderMinutes));
                row.setField(QStringLiteral("RemindTime"), DateText::fromWallClock(remindDay, remindTime));
            }
            ok = row.post();
        }
        if (ok)
            rowId = row.rowId();
        // Commit is tried only after a successful post. The database's own message is preferred
        // and the row's is the fallback, so this has to run while `row` still exists.
        if (!ok || !work.commit()) {
            *error = dm.lastError().isEmpty() ? row.lastError() : dm.lastError();
            return -1;
        }
    }
    return rowId;
}
