/*
 * Checks the SELECT text built from a set of filter keys and a date, then runs one such statement
 * on a freshly made database to see that it picks the right rows. Table rows supply key names,
 * flagsOf turns them into flags, and the text from BuildTaskQueryText is compared character by
 * character, spaces included. The constants hold parts of the text that many rows share. Nothing
 * is kept between tests, so they can run in any order.
 */
#include "TestContext.h"

#include "core/storage/DateText.h"
#include "core/tasks/TaskQuery.h"

#include <QtTest>

class TestTaskQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statementText_data();
    void statementText();
    void widestDateWins_data();
    void widestDateWins();
    void monthRangeSelectsOverlappingTasks();
    void flagsIgnoreGroupHeads();
};

namespace {
// Ends in a space while the expected date clauses start with one, so the full text has a double
// space after this "and".
const QString kPrefix = QStringLiteral("SELECT * from TTask where TaskDisplay='Y' and ");
// The leading 1=0 lets each checked state follow as an "or" term and leaves the group false when
// none is checked; the parentheses keep those terms from escaping the surrounding "and".
const QString kAllStates = QStringLiteral(" and (1=0 or  TaskStatus ='0' or TaskStatus ='1' or TaskStatus ='2' or "
                                          "TaskStatus ='3' or TaskStatus ='4')");
const QString kAllPri = QStringLiteral(" and (1=0 or  TaskPRI ='0' or TaskPRI ='1' or TaskPRI ='2')");

// The result of setKey is dropped here, so a misspelt key in a table row sets nothing and shows up
// only as a wrong statement.
TaskFilterFlags flagsOf(const QStringList& keys)
{
    TaskFilterFlags flags;
    for (const QString& key : keys)
        flags.setKey(key);
    return flags;
}

// Holds no date key, so a row puts one in front and differs from its neighbours only in the date
// clause.
QStringList allStatesAndPriorities()
{
    return {"TaskNotbegin", "TaskWorking", "TaskComplete", "TaskWaiting",
            "TaskDelay",    "TaskLow",     "TaskNormal",   "TaskHigh"};
}
} // namespace

void TestTaskQuery::statementText_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    // Every group is false, so this statement selects no task at all instead of all of them.
    QTest::newRow("nothing checked") << QStringList() << QDate(2024, 3, 6) << kPrefix + " 1=0 and (1=0) and (1=2)";
    // 6 March 2024 is a Wednesday; its week runs from Monday the 4th to Sunday the 10th. A task
    // matches when it starts by the last day and ends on or after the first.
    QTest::newRow("week, two states, all priorities")
        << QStringList{"TaskWeek", "TaskNotbegin", "TaskWorking", "TaskLow", "TaskNormal", "TaskHigh"}
        << QDate(2024, 3, 6)
        << kPrefix + " TaskStartDate <=#2024-03-10# and TaskEndDate>=#2024-03-04# and (1=0 or  TaskStatus ='0' or "
                     "TaskStatus ='1') and (1=0 or  TaskPRI ='0' or TaskPRI ='1' or TaskPRI ='2')";
    QTest::newRow("today") << QStringList{"TaskToday"} + allStatesAndPriorities() << QDate(2024, 3, 6)
                           << kPrefix + " TaskStartDate <=#2024-03-06# and TaskEndDate>=#2024-03-06#" + kAllStates +
                                  kAllPri;
    // A Sunday closes its week: 10 March still gives 4 to 10 March, while the next row's Monday
    // already gives 11 to 17 March.
    QTest::newRow("week of a Sunday") << QStringList{"TaskWeek"} + allStatesAndPriorities() << QDate(2024, 3, 10)
                                      << kPrefix + " TaskStartDate <=#2024-03-10# and TaskEndDate>=#2024-03-04#" +
                                             kAllStates + kAllPri;
    QTest::newRow("week of a Monday") << QStringList{"TaskWeek"} + allStatesAndPriorities() << QDate(2024, 3, 11)
                                      << kPrefix + " TaskStartDate <=#2024-03-17# and TaskEndDate>=#2024-03-11#" +
                                             kAllStates + kAllPri;
    // 31 December 2024 is a Tuesday, so the week's Sunday falls in the next year, on 5 January
    // 2025.
    QTest::newRow("week across the new year")
        << QStringList{"TaskWeek"} + allStatesAndPriorities() << QDate(2024, 12, 31)
        << kPrefix + " TaskStartDate <=#2025-01-05# and TaskEndDate>=#2024-12-30#" + kAllStates + kAllPri;
    QTest::newRow("month of 31 January") << QStringList{"TaskMonth"} + allStatesAndPriorities() << QDate(2024, 1, 31)
                                         << kPrefix + " TaskEndDate >= #2024-01-01# and TaskStartDate <= #2024-01-31#" +
                                                kAllStates + kAllPri;
    QTest::newRow("month of a leap February")
        << QStringList{"TaskMonth"} + allStatesAndPriorities() << QDate(2024, 2, 1)
        << kPrefix + " TaskEndDate >= #2024-02-01# and TaskStartDate <= #2024-02-29#" + kAllStates + kAllPri;
    QTest::newRow("month of December") << QStringList{"TaskMonth"} + allStatesAndPriorities() << QDate(2023, 12, 15)
                                       << kPrefix + " TaskEndDate >= #2023-12-01# and TaskStartDate <= #2023-12-31#" +
                                              kAllStates + kAllPri;
    QTest::newRow("year") << QStringList{"TaskYear"} + allStatesAndPriorities() << QDate(2024, 7, 4)
                          << kPrefix + " TaskEndDate >= #2024-01-01# and TaskStartDate <= #2024-12-31#" + kAllStates +
                                 kAllPri;
    QTest::newRow("all, no state") << QStringList{"TaskAlldate", "TaskHigh"} << QDate(2024, 3, 6)
                                   << kPrefix + " 1=1 and (1=0) and (1=0 or  TaskPRI ='2')";
    QTest::newRow("all, no priority, later states only")
        << QStringList{"TaskAlldate", "TaskComplete", "TaskDelay"} << QDate(2024, 3, 6)
        << kPrefix + " 1=1 and (1=0 or  TaskStatus ='2' or TaskStatus ='4') and (1=2)";
    QTest::newRow("states only, no date") << QStringList{"TaskWaiting", "TaskNormal"} << QDate(2024, 3, 6)
                                          << kPrefix + " 1=0 and (1=0 or  TaskStatus ='3') and (1=0 or  TaskPRI ='1')";
}

void TestTaskQuery::statementText()
{
    QFETCH(QStringList, keys);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(BuildTaskQueryText(flagsOf(keys), date), expected);
}

void TestTaskQuery::widestDateWins_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("dateClause");
    // Month covers today, so only its clause appears: 6 March gives 1 to 31 March.
    QTest::newRow("today and month") << QStringList{"TaskToday", "TaskMonth"}
                                     << " TaskEndDate >= #2024-03-01# and TaskStartDate <= #2024-03-31#";
    QTest::newRow("today and week") << QStringList{"TaskToday", "TaskWeek"}
                                    << " TaskStartDate <=#2024-03-10# and TaskEndDate>=#2024-03-04#";
    QTest::newRow("all with others") << QStringList{"TaskToday", "TaskWeek", "TaskYear", "TaskAlldate"} << " 1=1";
    QTest::newRow("week and year") << QStringList{"TaskWeek", "TaskYear"}
                                   << " TaskEndDate >= #2024-01-01# and TaskStartDate <= #2024-12-31#";
}

void TestTaskQuery::widestDateWins()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, dateClause);
    QCOMPARE(BuildTaskQueryText(flagsOf(keys), QDate(2024, 3, 6)), kPrefix + dateClause + " and (1=0) and (1=2)");
}

void TestTaskQuery::monthRangeSelectsOverlappingTasks()
{
    // The statement runs on the store as built: date literals become stored dates.
    TestFolders folders;
    QVERIFY(folders.makeDataFolder());
    TDM dm;
    QCOMPARE(dm.OpenDatabase(folders.dataFolder() + "/dcrndb.sp"), TDM::OpenResult::Opened);
    // January 2024 is the month asked for. "across" starts before it and ends after it, so a test
    // of start dates alone would miss it; the 31 December and 1 February tasks lie one day outside
    // either end.
    const QList<std::pair<QString, QPair<QDate, QDate>>> tasks{
        {"across", {QDate(2023, 12, 20), QDate(2024, 2, 3)}},
        {"ends 31 Dec", {QDate(2023, 12, 1), QDate(2023, 12, 31)}},
        {"starts 31 Jan", {QDate(2024, 1, 31), QDate(2024, 1, 31)}},
        {"starts 1 Feb", {QDate(2024, 2, 1), QDate(2024, 2, 2)}},
        {"no dates", {QDate(), QDate()}}};
    for (const auto& [title, range] : tasks) {
        // Invalid dates are bound as null; comparing null with a date is not true in SQL, so that
        // task drops out of any dated range.
        QCOMPARE(dm.ExecSql("INSERT INTO TTask (TaskTitle, TaskDisplay, TaskStartDate, TaskEndDate, TaskStatus, "
                            "TaskPRI) VALUES (?, 'Y', ?, ?, '1', '1')",
                            {title, range.first.isValid() ? DateText::storedDate(range.first) : QVariant(),
                             range.second.isValid() ? DateText::storedDate(range.second) : QVariant()}),
                 1);
    }
    // The state and priority keys match the '1' stored in both columns, leaving the dates to
    // decide.
    QVERIFY(dm.OpenQueryInto(
        dm.ADOQueryTask, BuildTaskQueryText(flagsOf({"TaskMonth", "TaskWorking", "TaskNormal"}), QDate(2024, 1, 31))));
    QStringList titles;
    for (dm.ADOQueryTask.first(); !dm.ADOQueryTask.eof(); dm.ADOQueryTask.next())
        titles.append(dm.ADOQueryTask.fieldText("TaskTitle"));
    // The statement has no ORDER BY, so the row order is not fixed.
    titles.sort();
    QCOMPARE(titles, (QStringList{"across", "starts 31 Jan"}));
}

void TestTaskQuery::flagsIgnoreGroupHeads()
{
    TaskFilterFlags flags;
    // False means the key is not one of the filters.
    QVERIFY(!flags.setKey("root"));
    QVERIFY(!flags.setKey("taskweek")); // keys match exactly
    QVERIFY(flags.setKey("TaskWeek"));
    QVERIFY(flags.isSet("TaskWeek"));
    flags.clear();
    QVERIFY(!flags.isSet("TaskWeek"));
}

QTEST_GUILESS_MAIN(TestTaskQuery)
#include "tst_taskquery.moc"
