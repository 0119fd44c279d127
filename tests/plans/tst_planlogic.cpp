// Plan periods and the plan list statement: pure functions, checked against hand-written expectations.
#include "core/plans/PlanPeriod.h"
#include "core/plans/PlanStatement.h"

#include <QtTest>

// Neither test needs a database or a window: the rows feed plain values to ComputePlanPeriod and
// BuildPlanListStatement, and the results are compared with literal text.
class TestPlanLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periods_data();
    void periods();
    void statements_data();
    void statements();
};

void TestPlanLogic::periods_data()
{
    // Kinds run from 1 to 6: life, year, quarter, month, week, day. The start and end columns hold
    // ISO dates as text, and an empty text means that the plan has no period.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");

    QTest::newRow("year") << 2 << QDate(2024, 5, 5) << "Year Plan"
                          << "2024-01-01"
                          << "2024-12-31"
                          << "Year Plan: 2024";
    // The given name goes into the line unchanged, followed by the range with an en dash (U+2013)
    // between the dates. A year, a month or a day is written as one value instead.
    QTest::newRow("quarter 15 Feb") << 3 << QDate(2024, 2, 15) << "Quarter Plan"
                                    << "2024-01-01"
                                    << "2024-03-31"
                                    << "Quarter Plan: 2024-01-01 \u2013 2024-03-31";
    QTest::newRow("quarter 5 May") << 3 << QDate(2024, 5, 5) << "Q"
                                   << "2024-04-01"
                                   << "2024-06-30"
                                   << "Q: 2024-04-01 \u2013 2024-06-30";
    // The last day of a quarter still belongs to it, and the next row takes the first day of one:
    // 30 September gives July to September, 1 October gives October to December.
    QTest::newRow("quarter 30 Sep") << 3 << QDate(2023, 9, 30) << "Q"
                                    << "2023-07-01"
                                    << "2023-09-30"
                                    << "Q: 2023-07-01 \u2013 2023-09-30";
    QTest::newRow("quarter 1 Oct") << 3 << QDate(2024, 10, 1) << "Q"
                                   << "2024-10-01"
                                   << "2024-12-31"
                                   << "Q: 2024-10-01 \u2013 2024-12-31";
    // The month's last day follows the calendar: 29 in February 2024, 28 in February 2023.
    QTest::newRow("month leap February") << 4 << QDate(2024, 2, 10) << "Month Plan"
                                         << "2024-02-01"
                                         << "2024-02-29"
                                         << "Month Plan: 2024-02";
    QTest::newRow("month common February") << 4 << QDate(2023, 2, 10) << "M"
                                           << "2023-02-01"
                                           << "2023-02-28"
                                           << "M: 2023-02";
    // Weeks run from Monday to Sunday, so Sunday 31 March closes the week begun on the 25th and
    // does not open a new one.
    QTest::newRow("week of a Sunday") << 5 << QDate(2024, 3, 31) << "Week Plan"
                                      << "2024-03-25"
                                      << "2024-03-31"
                                      << "Week Plan: 2024-03-25 \u2013 2024-03-31";
    QTest::newRow("week of a Monday") << 5 << QDate(2024, 3, 25) << "W"
                                      << "2024-03-25"
                                      << "2024-03-31"
                                      << "W: 2024-03-25 \u2013 2024-03-31";
    // 1 January 2025 is a Wednesday. Its week starts on Monday 30 December, so the start falls in
    // the year before the given date.
    QTest::newRow("week over new year") << 5 << QDate(2025, 1, 1) << "W"
                                        << "2024-12-30"
                                        << "2025-01-05"
                                        << "W: 2024-12-30 \u2013 2025-01-05";
    QTest::newRow("day") << 6 << QDate(2024, 2, 29) << "Day Plan"
                         << "2024-02-29"
                         << "2024-02-29"
                         << "Day Plan: 2024-02-29";
    // A life plan has no period at all. Its line is the bare name, and the next row shows that a
    // missing date makes no difference.
    QTest::newRow("life") << 1 << QDate(2024, 3, 6) << "Life Plan" << QString() << QString() << "Life Plan";
    QTest::newRow("life without date") << 1 << QDate() << "Life Plan" << QString() << QString() << "Life Plan";
    // Kinds outside 1 to 6 give neither dates nor a line; here the name passed in is empty as
    // well.
    QTest::newRow("no kind yet") << 0 << QDate(2024, 3, 6) << QString() << QString() << QString() << QString();
    QTest::newRow("unknown kind") << 9 << QDate(2024, 3, 6) << QString() << QString() << QString() << QString();
    // A dated kind with an invalid date keeps its name as the line but gets no period, the same
    // shape as a life plan.
    QTest::newRow("month without date") << 4 << QDate() << "M" << QString() << QString() << "M";
}

void TestPlanLogic::periods()
{
    QFETCH(int, kind);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, line);
    const PlanPeriod period = ComputePlanPeriod(kind, date, name);
    QCOMPARE(period.start(), start);
    QCOMPARE(period.end(), end);
    QCOMPARE(period.line, line);
    // Ties the QDate to its text: first must be valid exactly when a start is expected, so a
    // period cannot be empty in one form and set in the other.
    QCOMPARE(period.first.isValid(), !start.isEmpty());
}

namespace {
// The three ways a plan can overlap the range s to e: it starts inside, ends inside, or spans the
// whole of it. A plan for all of 2024 neither starts nor ends in the week of 25 to 31 March, so
// only the third part finds it. Spaces matter, as the statement is compared character by
// character.
QString dateClause(const QString& s, const QString& e)
{
    return " (PlanStartDate <= #" + e + "# and PlanStartDate >= #" + s + "#) or(PlanEndDate <= #" + e +
           "# and PlanEndDate >= #" + s + "#) or(PlanStartDate <= #" + s + "# and PlanEndDate >= #" + e + "#)";
}
} // namespace

void TestPlanLogic::statements_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<int>>("kinds");

    const QStringList allStates{"notbegin", "working", "complete", "delay"};
    // Starts with a space because it is appended after "or ", which gives the double space that
    // the statement has at that place.
    const QString allStatesClause = " PlanStatus ='0' or PlanStatus ='1' or PlanStatus ='2' or PlanStatus ='3'";

    // Without a kind the statement is empty, whatever dates and states are ticked, and the caller
    // has nothing to run.
    QTest::newRow("no kind: nothing to run")
        << QStringList{"today", "alldate", "notbegin", "working"} << QDate(2024, 3, 6) << QString() << QList<int>{};
    // The date condition is spelled out here instead of coming from dateClause, so a slip in that
    // helper cannot pass unseen in every row.
    QTest::newRow("week of Sunday 31 March, year plans, every state")
        << (allStates + QStringList{"week", "Plan_YearModule"}) << QDate(2024, 3, 31)
        << "SELECT * from TPlan  Where ( (( ModuleID=2) and ( (PlanStartDate <= #2024-03-31# and PlanStartDate >= "
           "#2024-03-25#) or(PlanEndDate <= #2024-03-31# and PlanEndDate >= #2024-03-25#) or(PlanStartDate <= "
           "#2024-03-25# and PlanEndDate >= #2024-03-31#)))) and (PlanStatus='-1' or  PlanStatus ='0' or "
           "PlanStatus ='1' or PlanStatus ='2' or PlanStatus ='3') order by PlanID"
        << QList<int>{2};
    // Life stands outside the bracket with the date condition, since such plans have no period to
    // compare. The 1=2 opens the list of dated kinds, so that each of them can be added with "or".
    // For today both ends of the range are 2024-03-06.
    QTest::newRow("life and day, today, working only")
        << QStringList{"today", "working", "Plan_LifeModule", "Plan_DayModual"} << QDate(2024, 3, 6)
        << "SELECT * from TPlan  Where ( ModuleID=1 or  (( 1=2 or ModuleID=6) and (" +
               dateClause("2024-03-06", "2024-03-06") + "))) and (PlanStatus='-1' or  PlanStatus ='1') order by PlanID"
        << QList<int>{1, 6};
    // With no state ticked, only state -1 is let through. The kinds come back in ascending order
    // although the month key was given first.
    QTest::newRow("all dates with week: no date condition; no state")
        << QStringList{"week", "alldate", "Plan_MonthModual", "Plan_QuaterModule"} << QDate(2024, 3, 6)
        << "SELECT * from TPlan  Where ( (( ModuleID=3 or ModuleID=4))) and (PlanStatus='-1') order by PlanID"
        << QList<int>{3, 4};
    QTest::newRow("year wins over today")
        << QStringList{"today", "year", "complete", "delay", "Plan_WeekModual"} << QDate(2024, 3, 6)
        << "SELECT * from TPlan  Where ( (( ModuleID=5) and (" + dateClause("2024-01-01", "2024-12-31") +
               "))) and (PlanStatus='-1' or  PlanStatus ='2' or PlanStatus ='3') order by PlanID"
        << QList<int>{5};
    // The week of 10 February would be the 5th to the 11th; the month's range, the 1st to the
    // 29th, is used instead.
    QTest::newRow("month of leap February wins over week")
        << (allStates + QStringList{"week", "month", "Plan_YearModule", "Plan_DayModual"}) << QDate(2024, 2, 10)
        << "SELECT * from TPlan  Where ( (( ModuleID=2 or ModuleID=6) and (" + dateClause("2024-02-01", "2024-02-29") +
               "))) and (PlanStatus='-1' or " + allStatesClause + ") order by PlanID"
        << QList<int>{2, 6};
    // With no range ticked, 1=0 shuts out every dated kind while life plans still pass. The kinds
    // list names all six all the same.
    QTest::newRow("no date range checked")
        << QStringList{"notbegin",         "Plan_LifeModule", "Plan_YearModule", "Plan_QuaterModule",
                       "Plan_MonthModual", "Plan_WeekModual", "Plan_DayModual"}
        << QDate(2024, 3, 6)
        << "SELECT * from TPlan  Where ( ModuleID=1 or  (( 1=2 or ModuleID=2 or ModuleID=3 or ModuleID=4 or "
           "ModuleID=5 or ModuleID=6) and ( 1=0))) and (PlanStatus='-1' or  PlanStatus ='0') order by PlanID"
        << QList<int>{1, 2, 3, 4, 5, 6};
    // Only life is chosen, so the bracket of dated kinds holds nothing but 1=2 and matches no row.
    QTest::newRow("group heads and unknown keys change nothing")
        << QStringList{"root", "Plan_Unknown", "alldate", "Plan_LifeModule"} << QDate(2024, 3, 6)
        << "SELECT * from TPlan  Where ( ModuleID=1 or  (( 1=2))) and (PlanStatus='-1') order by PlanID"
        << QList<int>{1};
}

void TestPlanLogic::statements()
{
    QFETCH(QStringList, flags);
    QFETCH(QDate, date);
    QFETCH(QString, sql);
    QFETCH(QList<int>, kinds);
    PlanFilterFlags set;
    for (const QString& key : flags)
        set.set(key);
    const PlanListStatement statement = BuildPlanListStatement(set, date);
    // An exact comparison: any change to the builder's spacing or the order of its conditions
    // needs the same change in the rows above.
    QCOMPARE(statement.sql, sql);
    QCOMPARE(statement.kinds, kinds);
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestPlanLogic)
#include "tst_planlogic.moc"
