#include "core/calendar/CalendarStore.h"
#include "core/calendar/Recurrence.h"
#include "core/calendar/SchedulerItem.h"
#include "core/plans/PlanStatement.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettingsKeys.h"
#include "core/tasks/TaskQuery.h"
#include "shared/PublicFunc.h"

#include "TestSupport.h"

#include <QtTest>

/// Dates around clock changes. Each test runs once per zone under CTest (TZ set in its environment); rows of
/// other zones are skipped, so every row runs in its own zone.
class TestTimeZones : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void changeAtMidnight_data();
    void changeAtMidnight();
    void seriesThroughSkippedTime_data();
    void seriesThroughSkippedTime();
    void anyZone_data();
    void anyZone();
};

namespace {
QString zone()
{
    return QString::fromLocal8Bit(qgetenv("TZ"));
}

#define SKIP_UNLESS_IN(z)                                                                                              \
    if (zone() != QLatin1String(z))                                                                                    \
    QSKIP(QByteArray("runs under TZ=" + (z)).constData())

int countOf(TDM& dm, const QString& sql)
{
    DataSet set;
    if (!dm.OpenQueryInto(set, sql))
        return -1;
    return set.recordCount();
}
} // namespace

void TestTimeZones::initTestCase()
{
    // The program reads the system's zone when TZ is unset: these tests must name theirs.
    QVERIFY2(!zone().isEmpty(), "TZ must be set");
}

void TestTimeZones::changeAtMidnight_data()
{
    QTest::addColumn<QByteArray>("zoneName");
    QTest::addColumn<QDate>("day");
    QTest::newRow("Santiago") << QByteArray("America/Santiago") << QDate(2024, 9, 8);
    QTest::newRow("Beirut") << QByteArray("Asia/Beirut") << QDate(2024, 3, 31);
    QTest::newRow("Azores") << QByteArray("Atlantic/Azores") << QDate(2024, 3, 31);
    QTest::newRow("Cairo") << QByteArray("Africa/Cairo") << QDate(2024, 4, 26);
    QTest::newRow("Havana") << QByteArray("America/Havana") << QDate(2024, 3, 10);
}

void TestTimeZones::changeAtMidnight()
{
    QFETCH(QByteArray, zoneName);
    QFETCH(QDate, day);
    SKIP_UNLESS_IN(zoneName);
    // The day has no midnight here: what the rest checks is real.
    QVERIFY(!QDateTime(day, QTime(0, 0)).isValid());
    const QString stored = DateText::storedDate(day);

    // Date text read back: the day it names, as a moment at the start of that day.
    for (const QString& text : {stored, DateText::fromDate(day)}) {
        const QDateTime when = DateText::toDateTime(text);
        QVERIFY2(when.isValid(), qPrintable(text));
        QCOMPARE(when.date(), day);
        QCOMPARE(when, day.startOfDay());
    }
    QDate date;
    QTime time;
    QVERIFY(DateText::toWallClock(stored, date, time));
    QCOMPARE(DateText::fromWallClock(date, time), stored);
    QCOMPARE(TPF::WeekStart(day.addDays(3).startOfDay()).date(), TPF::WeekStart(day.addDays(3)));
    QVERIFY(TPF::MonthEnd(day.startOfDay()).isValid());

    TestFolders folders;
    QVERIFY(folders.makeDataFolder());
    TDM dm;
    QCOMPARE(dm.OpenDatabase(folders.dataFolder() + "/dcrndb.sp"), TDM::OpenResult::Opened);

    // A task and a plan of that day are found by the lists of the day, its week and its month.
    QCOMPARE(dm.ExecSql("INSERT INTO TTask (TaskTitle, TaskDisplay, TaskStartDate, TaskEndDate, TaskStatus, TaskPRI) "
                        "VALUES ('task', 'Y', ?, ?, '1', '1')",
                        {stored, stored}),
             1);
    QCOMPARE(dm.ExecSql("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanTime, PlanStatus, PlanStartDate, PlanEndDate, "
                        "PlanTitle) VALUES (?, 6, ?, '1', ?, ?, 'plan')",
                        {TDM::NewGuid(), stored, stored, stored}),
             1);
    for (const char* range : {"TaskToday", "TaskWeek", "TaskMonth"}) {
        TaskFilterFlags flags;
        for (const char* key : {range, "TaskWorking", "TaskNormal"})
            flags.setKey(QLatin1String(key));
        QCOMPARE(countOf(dm, BuildTaskQueryText(flags, day)), 1);
    }
    TaskFilterFlags week;
    for (const char* key : {"TaskWeek", "TaskWorking", "TaskNormal"})
        week.setKey(QLatin1String(key));
    QCOMPARE(countOf(dm, BuildTaskQueryText(week, day.addDays(day.dayOfWeek() == 7 ? -1 : 1))), 1);
    for (const char* range : {"today", "week", "month"}) {
        PlanFilterFlags flags;
        for (const char* key : {range, "working", UserKeys::PlanKindPrefixes[5]})
            flags.set(QLatin1String(key));
        QCOMPARE(countOf(dm, BuildPlanListStatement(flags, day).sql), 1);
    }

    // An all-day item of that day is saved as the day's midnight and shown on it, as is a weekly series through it.
    CalendarStore store(dm);
    QVERIFY(store.reload());
    CalendarItem item;
    item.subject = QStringLiteral("all day");
    item.start = day.startOfDay();
    item.finish = day.addDays(1).startOfDay();
    item.setAllDay(true);
    QVERIFY(store.post(QString(), item));
    CalendarItem series = item;
    series.id.clear();
    series.subject = QStringLiteral("weekly");
    series.start = day.addDays(-7).startOfDay();
    series.finish = day.addDays(-6).startOfDay();
    series.eventType = CalendarEventType::Pattern;
    series.rule = QStringLiteral("FREQ=WEEKLY");
    QVERIFY(store.post(QString(), series));
    QCOMPARE(countOf(dm, QStringLiteral("SELECT * FROM TTask WHERE TaskTitle = 'all day' AND TaskStartDate = '%1' "
                                        "AND TaskEndDate = '%2'")
                             .arg(stored, DateText::storedDate(day.addDays(1)))),
             1);
    QVERIFY(store.reload());
    const QList<SchedulerItem> shown = store.itemsBetween(day.startOfDay(), day.addDays(1).startOfDay());
    QStringList subjects;
    for (const SchedulerItem& one : shown) {
        subjects.append(one.subject);
        QCOMPARE(one.start.date(), day);
        QCOMPARE(one.end.date(), day.addDays(1));
    }
    subjects.sort();
    QCOMPARE(subjects, QStringList({"all day", "weekly"}));
    QCOMPARE(store.busyDays(day.addDays(-1), day.addDays(1)), QSet<QDate>({day}));
}

void TestTimeZones::seriesThroughSkippedTime_data()
{
    QTest::addColumn<QByteArray>("zoneName");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QDate>("changeDay");

    // Last Sunday of the month at 02:30: the March one falls in the skipped hour.
    QTest::newRow("Berlin monthly") << QByteArray("Europe/Berlin") << "FREQ=MONTHLY;BYDAY=-1SU" << QDate(2024, 1, 28)
                                    << QTime(2, 30) << 12 << QDate(2024, 3, 31);
    QTest::newRow("Berlin weekly") << QByteArray("Europe/Berlin") << "FREQ=WEEKLY;BYDAY=SU" << QDate(2024, 1, 7)
                                   << QTime(2, 30) << 52 << QDate(2024, 3, 31);
    QTest::newRow("Berlin daily until") << QByteArray("Europe/Berlin") << "FREQ=DAILY;UNTIL=20241231T235959"
                                        << QDate(2024, 1, 1) << QTime(2, 15) << 365 << QDate(2024, 3, 31);
    QTest::newRow("Berlin hourly") << QByteArray("Europe/Berlin") << "FREQ=HOURLY;INTERVAL=24;BYMONTH=3,4"
                                   << QDate(2024, 3, 1) << QTime(2, 0) << 61 << QDate(2024, 3, 31);
    QTest::newRow("Auckland weekly") << QByteArray("Pacific/Auckland") << "FREQ=WEEKLY;BYDAY=SU" << QDate(2024, 9, 1)
                                     << QTime(2, 10) << 18 << QDate(2024, 9, 29);
    QTest::newRow("Santiago monthly all day") << QByteArray("America/Santiago") << "FREQ=MONTHLY;BYDAY=2SU"
                                              << QDate(2024, 1, 14) << QTime() << 12 << QDate(2024, 9, 8);
}

void TestTimeZones::seriesThroughSkippedTime()
{
    QFETCH(QByteArray, zoneName);
    QFETCH(QString, rule);
    QFETCH(QDate, firstDay);
    QFETCH(QTime, time);
    QFETCH(int, expected);
    QFETCH(QDate, changeDay);
    SKIP_UNLESS_IN(zoneName);
    const bool allDay = !time.isValid();
    const QDateTime first = allDay ? firstDay.startOfDay() : QDateTime(firstDay, time);
    const QDateTime from = first;
    const QDateTime to = QDate(2024, 12, 31).startOfDay();
    const Recurrence::Series series(rule, first, allDay);
    QVERIFY(series.isValid());
    const QList<Recurrence::Occurrence> found = series.between(from, to);
    QCOMPARE(found.size(), expected);
    // The occurrence of the change day is there, moved past the change; it is found again by its number.
    bool sawChange = false;
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].index, i);
        QVERIFY(found[i].start.isValid());
        QCOMPARE(series.startOf(i), found[i].start);
        if (found[i].start.date() != changeDay)
            continue;
        sawChange = true;
        if (allDay)
            QCOMPARE(found[i].start, changeDay.startOfDay());
        else
            QCOMPARE(found[i].start, DateText::moment(changeDay, time));
    }
    QVERIFY(sawChange);
    const QList<QDateTime> starts = Recurrence::occurrencesBetween(rule, first, allDay, from, to, 1000);
    QCOMPARE(starts.size(), expected);
}

void TestTimeZones::anyZone_data()
{
    QTest::addColumn<QDate>("day");
    QTest::newRow("2024-03-31") << QDate(2024, 3, 31);
    QTest::newRow("2024-09-08") << QDate(2024, 9, 8);
    QTest::newRow("2024-10-27") << QDate(2024, 10, 27);
}

void TestTimeZones::anyZone()
{
    QFETCH(QDate, day);
    // Every wall-clock time of a day is a valid moment on that day or, skipped, just after the change.
    for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        const QTime time = QTime(0, 0).addSecs(minutes * 60);
        const QDateTime when = DateText::moment(day, time);
        QVERIFY2(when.isValid(), qPrintable(time.toString()));
        QCOMPARE(when.date(), day);
        if (QDateTime(day, time).isValid())
            QCOMPARE(when.time(), time);
        else
            QVERIFY(when.time() > time);
        QCOMPARE(DateText::toDateTime(DateText::fromWallClock(day, time)), when);
        // The calendar control places clicks and selections the same way.
        const QDateTime clicked = wallClockMoment(day, time);
        QVERIFY(clicked.isValid());
        QCOMPARE(clicked.date(), day);
        QCOMPARE(clicked.time(), when.time());
    }
    // Midnight, or where the clocks skip it, the first moment of the day.
    const QDateTime midnight = DateText::toDateTime(DateText::storedDate(day));
    QCOMPARE(midnight.date(), day);
    QVERIFY(midnight.time() == QTime(0, 0) || midnight == day.startOfDay());
}

QTEST_MAIN(TestTimeZones)
#include "tst_timezones.moc"
