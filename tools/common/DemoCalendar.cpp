/*
 * Builds the calendar rows of a demonstration week around a given date. weekRows() finds the
 * Monday of that week, turns a fixed table of items with day offsets into database values, and
 * then adds two rows that change single occurrences of the first series. These two refer to the
 * series by the id kept while the table is worked through. fields() names the columns, and its
 * order has to match the order of the values in each row.
 */
#include "DemoCalendar.h"

#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <array>

namespace {
QString stored(const QDateTime& when)
{
    return DateText::fromDateTime(when);
}

/// One calendar row of the demonstration week.
struct WeekItem
{
    const char* subject;
    // UTF-8 bytes, decoded with fromUtf8() when the row is built, since a place such as "Café
    // Aurora" goes beyond ASCII.
    const char* place;
    // Negative values start a series before the week: -28 is a Monday four weeks earlier, -17 a
    // Friday, so each start falls on a day its rule names.
    int day;     // 0 = Monday of the centre's week
    QTime start; // invalid: all day
    int length;  // minutes, or whole days for all-day items
    qint64 label;
    int state;
    const char* rule; // series rule, or nullptr
    int reminder;     // minutes before start, -1 for none
};
} // namespace

QList<QVariantList> DemoCalendar::weekRows(QDate centre)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. Thursday 2024-02-29 goes back 3 days to
    // the 26th, and a Sunday goes back 6, staying in the week it ends.
    const QDate monday = centre.addDays(1 - centre.dayOfWeek());
    // The stand-up has to stay first, because the id of the first row becomes the parent of the
    // two rows added at the end. The ten items and those two make up WeekRowCount, which has to
    // change with them.
    const std::array<WeekItem, 10> items{{
        {"Team stand-up", "Room 2.14", -28, QTime(9, 0), 15, 14982788, 2, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", 5},
        {"Project review", "Main office", 0, QTime(10, 0), 90, 14982788, 2, nullptr, 15},
        {"Call with supplier", "Online", 0, QTime(11, 0), 60, 7661308, 1, nullptr, -1},
        {"Lunch with Sam", "Café Aurora", 1, QTime(12, 30), 60, 6610596, 2, nullptr, -1},
        {"Conference", "Lisbon", 2, QTime(), 2, 16051844, 3, nullptr, -1},
        {"Budget meeting", "Room 2.14", 3, QTime(14, 0), 120, 8689404, 2, nullptr, 30},
        {"Dentist", "Clinic", 3, QTime(15, 0), 30, 6610596, 3, nullptr, 60},
        {"Anna's birthday", "Home", 4, QTime(), 1, 16033476, 0, "FREQ=YEARLY", 1440},
        {"Yoga class", "Gym", -17, QTime(18, 0), 60, 6610596, 2, "FREQ=WEEKLY;BYDAY=FR", -1},
        {"Garden work", "Home", 5, QTime(10, 0), 120, 536870912, 0, nullptr, -1},
    }};
    QList<QVariantList> rows;
    QString standUp;
    for (const WeekItem& item : items) {
        const QDate day = monday.addDays(item.day);
        const bool allDay = !item.start.isValid();
        const QDateTime start(day, allDay ? QTime(0, 0) : item.start);
        // An all-day item ends at midnight after its last day: the conference, day 2 with length
        // 2, runs from Wednesday 0:00 to Friday 0:00.
        const QDateTime end = allDay ? start.addDays(item.length) : start.addSecs(60 * item.length);
        // Bit 1 marks all-day and bit 4 a reminder, while 2 is set in every row. The birthday gets
        // 1 + 2 + 4 = 7, the yoga class 2.
        const int option = (allDay ? 1 : 0) | 2 | (item.reminder >= 0 ? 4 : 0);
        const QString id = TDM::NewGuid();
        if (standUp.isEmpty())
            standUp = id;
        // Without a reminder the time column gets the zero date, not a null. The rule, parent and
        // index are typed nulls where they don't apply.
        rows.append({id, QString::fromUtf8(item.subject), QStringLiteral("Y"), stored(start), stored(end),
                     QString::fromUtf8(item.place), item.rule ? 1 : 0, item.label, option,
                     item.reminder >= 0 ? QString::number(item.reminder) : QString(),
                     item.reminder >= 0 ? stored(start.addSecs(-60 * item.reminder)) : DateText::zeroDate(),
                     item.rule ? QVariant(QByteArray(item.rule)) : QVariant(QMetaType(QMetaType::QByteArray)),
                     item.state, QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::Int))});
    }
    // The stand-up began four weeks earlier on a Monday, five a week: this week's Wednesday is occurrence 22
    // (left out for the conference) and Thursday's, 23, moves to 10:00.
    const QDateTime thursday(monday.addDays(3), QTime(10, 0));
    // Occurrences count from 0: four weeks of five days are 0 to 19, so Monday is 20 and Wednesday
    // 22. Changing the start or the rule of the series shifts these numbers.
    rows.append({TDM::NewGuid(), QStringLiteral("Team stand-up"), QStringLiteral("Y"),
                 stored(QDateTime(monday.addDays(2), QTime(9, 0))), stored(QDateTime(monday.addDays(2), QTime(9, 15))),
                 QStringLiteral("Room 2.14"), 3, 14982788, 2, QString(), DateText::zeroDate(),
                 QVariant(QMetaType(QMetaType::QByteArray)), 2, standUp, 22});
    // Carries the new time, with its reminder at 9:55; the index 23 is what ties it to the
    // occurrence it replaces.
    rows.append({TDM::NewGuid(), QStringLiteral("Team stand-up (moved)"), QStringLiteral("Y"), stored(thursday),
                 stored(thursday.addSecs(15 * 60)), QStringLiteral("Room 2.14"), 4, 14982788, 6, QStringLiteral("5"),
                 stored(thursday.addSecs(-5 * 60)), QVariant(QMetaType(QMetaType::QByteArray)), 2, standUp, 23});
    return rows;
}

QStringList DemoCalendar::fields()
{
    return {QStringLiteral("TaskAutoID"),    QStringLiteral("TaskTitle"),    QStringLiteral("CalDisplay"),
            QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"),  QStringLiteral("TaskLocation"),
            QStringLiteral("EventType"),     QStringLiteral("LabelColor"),   QStringLiteral("TaskOption"),
            QStringLiteral("RemindPar"),     QStringLiteral("RemindTime"),   QStringLiteral("RepeatStr"),
            QStringLiteral("TimeUsedState"), QStringLiteral("ParentTaskID"), QStringLiteral("RepeatIndex")};
}
