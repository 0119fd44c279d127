/*
 * Checks how recurrence rules in iCalendar text are turned into start times, both by the one-off
 * Recurrence::occurrencesBetween and by Recurrence::Series, which also numbers each occurrence.
 * Tables of rules give fixed expectations, and a plain walk from the first occurrence serves as
 * the reference for windows deep inside a series. The remaining tests cover the edges: indexes
 * outside a rule, limits, rules refused because expanding them would take too long, and costly
 * rules that a Series expands over several calls, keeping its progress in between.
 */
#include "core/calendar/Recurrence.h"

#include <QElapsedTimer>
#include <QtTest>

using Starts = QList<QDateTime>;

class TestRecurrence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expansion_data();
    void expansion();
    void ruleValidity_data();
    void ruleValidity();
    void limitAndEmptyWindow();
    void seriesNumbersOccurrences_data();
    void seriesNumbersOccurrences();
    void seriesOutsideItsRule();
    void hostileRulesEndFast_data();
    void hostileRulesEndFast();
    void costlyRuleIsExpandedInSteps();
};

namespace {
// Builds a local time; with hour and minute left out it is midnight, which is also how the starts
// of all-day items are written here.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
} // namespace

void TestRecurrence::expansion_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<Starts>("expected");

    QTest::newRow("daily count") << "FREQ=DAILY;COUNT=3" << at(2024, 3, 4, 9, 30) << false << at(2024, 3, 1)
                                 << at(2024, 4, 1)
                                 << Starts{at(2024, 3, 4, 9, 30), at(2024, 3, 5, 9, 30), at(2024, 3, 6, 9, 30)};
    // COUNT runs from the first occurrence, not from the window: 4, 5 and 6 March use it up, so
    // nothing is left from 10 March on.
    QTest::newRow("count ended before window")
        << "FREQ=DAILY;COUNT=3" << at(2024, 3, 4, 9) << false << at(2024, 3, 10) << at(2024, 3, 20) << Starts{};
    // The window covers just 6 March, the third of five occurrences; the two before it are counted
    // but not returned.
    QTest::newRow("count, window in the middle") << "FREQ=DAILY;COUNT=5" << at(2024, 3, 4, 9) << false << at(2024, 3, 6)
                                                 << at(2024, 3, 7) << Starts{at(2024, 3, 6, 9)};
    QTest::newRow("weekly two days") << "FREQ=WEEKLY;BYDAY=MO,WE" << at(2024, 3, 4, 8) << false << at(2024, 3, 4)
                                     << at(2024, 3, 18)
                                     << Starts{at(2024, 3, 4, 8), at(2024, 3, 6, 8), at(2024, 3, 11, 8),
                                               at(2024, 3, 13, 8)};
    QTest::newRow("every second week") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" << at(2024, 1, 2, 14) << false
                                       << at(2024, 1, 1) << at(2024, 2, 1)
                                       << Starts{at(2024, 1, 2, 14), at(2024, 1, 16, 14), at(2024, 1, 30, 14)};
    // Months without a 31st are left out, not moved to their last day, so February and April give
    // nothing.
    QTest::newRow("day 31 skips short months")
        << "FREQ=MONTHLY;BYMONTHDAY=31" << at(2024, 1, 31, 10) << false << at(2024, 1, 1) << at(2024, 6, 1)
        << Starts{at(2024, 1, 31, 10), at(2024, 3, 31, 10), at(2024, 5, 31, 10)};
    QTest::newRow("second tuesday") << "FREQ=MONTHLY;BYDAY=2TU" << at(2024, 1, 9, 18) << false << at(2024, 1, 1)
                                    << at(2024, 4, 1)
                                    << Starts{at(2024, 1, 9, 18), at(2024, 2, 13, 18), at(2024, 3, 12, 18)};
    QTest::newRow("leap day yearly") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29" << at(2024, 2, 29) << true
                                     << at(2024, 1, 1) << at(2033, 1, 1)
                                     << Starts{at(2024, 2, 29), at(2028, 2, 29), at(2032, 2, 29)};
    // 12,476 daily occurrences lie between the start in 1990 and this window, and none of them may
    // appear in the result or cut it short.
    QTest::newRow("long series, far window")
        << "FREQ=DAILY" << at(1990, 1, 1, 7, 15) << false << at(2024, 2, 28) << at(2024, 3, 2)
        << Starts{at(2024, 2, 28, 7, 15), at(2024, 2, 29, 7, 15), at(2024, 3, 1, 7, 15)};
    // UNTIL is compared with the time of day included: 6 March 9:00 is before 23:59:59 on that day
    // and still counts.
    QTest::newRow("until") << "FREQ=DAILY;UNTIL=20240306T235959" << at(2024, 3, 4, 9) << false << at(2024, 3, 1)
                           << at(2024, 4, 1) << Starts{at(2024, 3, 4, 9), at(2024, 3, 5, 9), at(2024, 3, 6, 9)};
    // The start's 13:00 is dropped and occurrences come back at midnight. 4 March lies before the
    // window, which leaves Mondays 11 and 18 March.
    QTest::newRow("all-day ignores time") << "FREQ=WEEKLY" << at(2024, 3, 4, 13) << true << at(2024, 3, 10, 12)
                                          << at(2024, 3, 19) << Starts{at(2024, 3, 11), at(2024, 3, 18)};
    // A rule that cannot be read gives an empty list, the same result as a rule without
    // occurrences in the window; isValidRule() tells the two apart.
    QTest::newRow("invalid rule") << "FREQ=SOMETIMES" << at(2024, 3, 4) << false << at(2024, 3, 1) << at(2024, 4, 1)
                                  << Starts{};
}

void TestRecurrence::expansion()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, first);
    QFETCH(bool, allDay);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(Starts, expected);
    QCOMPARE(Recurrence::occurrencesBetween(rule, first, allDay, from, to), expected);
}

void TestRecurrence::ruleValidity_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("valid");
    QTest::newRow("weekly") << "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("garbage") << "\x01\x02 not a rule" << false;
    // The other parts of a rule only refine FREQ, so an interval alone is not a rule.
    QTest::newRow("no frequency") << "INTERVAL=2" << false;
}

void TestRecurrence::ruleValidity()
{
    QFETCH(QString, rule);
    QFETCH(bool, valid);
    QCOMPARE(Recurrence::isValidRule(rule), valid);
}

// The last argument caps the result: a year of minutes would give over half a million starts, and
// 50 come back. A window whose ends are equal is empty even though an occurrence falls exactly on
// that moment.
void TestRecurrence::limitAndEmptyWindow()
{
    QCOMPARE(Recurrence::occurrencesBetween("FREQ=MINUTELY", at(2024, 1, 1), false, at(2024, 1, 1), at(2025, 1, 1), 50)
                 .size(),
             50);
    QVERIFY(
        Recurrence::occurrencesBetween("FREQ=DAILY", at(2024, 1, 1), false, at(2024, 2, 1), at(2024, 2, 1)).isEmpty());
}

// Mixes rules with even steps, rules with filters or uneven gaps, and rules that end. Each must
// give more than 8 occurrences within 40 years for the checks to work; the 29 February rule has
// ten from 2024 to 2060.
void TestRecurrence::seriesNumbersOccurrences_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<bool>("allDay");

    QTest::newRow("daily") << "FREQ=DAILY" << at(2023, 1, 1, 7, 30) << false;
    QTest::newRow("every third day") << "FREQ=DAILY;INTERVAL=3" << at(2023, 1, 1, 7, 30) << false;
    QTest::newRow("work days") << "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR" << at(2023, 1, 4, 9) << false;
    QTest::newRow("weekly, one day") << "FREQ=WEEKLY" << at(2023, 1, 5, 18) << false;
    QTest::newRow("weekly, three days") << "FREQ=WEEKLY;BYDAY=SU,TU,FR" << at(2023, 1, 3, 10) << false;
    // This row and the next differ only in the first day of the week. 7 January 2023 is a
    // Saturday: with weeks from Sunday the next dates are 15 and 21 January, with weeks from
    // Monday they are 8 and 21 January.
    QTest::newRow("every second week from sunday")
        << "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,SA" << at(2023, 1, 7) << true;
    QTest::newRow("every second week from monday") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,SA" << at(2023, 1, 7) << true;
    // 4 January 2023 is a Wednesday, so the start itself does not match the rule's Monday. Index 0
    // must still be whatever the walk returns first.
    QTest::newRow("weekly, start off the days") << "FREQ=WEEKLY;BYDAY=MO" << at(2023, 1, 4, 9) << false;
    // The 40 occurrences end after 20 weeks, so the last window tested, from index 35, reaches
    // right to the end of the rule.
    QTest::newRow("weekly with count") << "FREQ=WEEKLY;BYDAY=MO,TH;COUNT=40" << at(2023, 1, 2, 9) << false;
    QTest::newRow("daily until") << "FREQ=DAILY;UNTIL=20230601T000000" << at(2023, 1, 1, 9) << false;
    QTest::newRow("every 90 minutes") << "FREQ=MINUTELY;INTERVAL=90" << at(2023, 1, 1, 9) << false;
    QTest::newRow("hourly, filtered") << "FREQ=HOURLY;BYHOUR=9,17" << at(2023, 1, 1, 9) << false;
    QTest::newRow("monthly by day") << "FREQ=MONTHLY;BYMONTHDAY=31" << at(2023, 1, 31, 10) << false;
    QTest::newRow("monthly last friday") << "FREQ=MONTHLY;BYDAY=-1FR" << at(2023, 1, 27, 10) << false;
    QTest::newRow("yearly") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29" << at(2024, 2, 29) << true;
}

void TestRecurrence::seriesNumbersOccurrences()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, first);
    QFETCH(bool, allDay);
    // Walking from the first occurrence numbers them by position; windows far into the series must agree.
    const Starts all = Recurrence::occurrencesBetween(rule, first, allDay, first, first.addYears(40), 700);
    QVERIFY(all.size() > 8);
    const Recurrence::Series series(rule, first, allDay);
    QVERIFY(series.isValid());
    // Tests the start, the second occurrence, a third of the way in and the tail. With 10
    // occurrences k is 0, 1, 3 and 5. The series object is shared by all rounds, so later windows
    // also run on what earlier calls left in it.
    for (qsizetype k : {qsizetype(0), qsizetype(1), all.size() / 3, all.size() - 5}) {
        const qsizetype last = std::min(all.size() - 1, k + 4);
        const QList<Recurrence::Occurrence> found = series.between(all[k], all[last]);
        // The window includes its start and excludes its end, so from all[k] to all[last] there
        // are last - k occurrences: k = 5 and last = 9 give 4.
        QCOMPARE(found.size(), last - k);
        for (qsizetype i = 0; i < found.size(); ++i)
            QCOMPARE(found[i], (Recurrence::Occurrence{all[k + i], int(k + i)}));
        QCOMPARE(series.startOf(int(k)), all[k]);
    }
}

// Indexes start at 0, and one outside the rule gives an invalid QDateTime. With COUNT=3 index 2 is
// the last, on 6 March; the weekly rule has 4, 11 and 18 March, and the next one, 25 March, is
// past its UNTIL.
void TestRecurrence::seriesOutsideItsRule()
{
    const Recurrence::Series counted("FREQ=DAILY;COUNT=3", at(2024, 3, 4, 9), false);
    QCOMPARE(counted.startOf(2), at(2024, 3, 6, 9));
    QVERIFY(!counted.startOf(3).isValid());
    QVERIFY(!counted.startOf(-1).isValid());
    QVERIFY(counted.between(at(2024, 3, 7), at(2024, 4, 1)).isEmpty());
    const Recurrence::Series until("FREQ=WEEKLY;UNTIL=20240320T000000", at(2024, 3, 4, 9), false);
    QCOMPARE(until.startOf(2), at(2024, 3, 18, 9));
    QVERIFY(!until.startOf(3).isValid());
    QVERIFY(!Recurrence::Series("no rule", at(2024, 3, 4), false).isValid());
    QVERIFY(!Recurrence::Series("FREQ=DAILY", QDateTime(), false).isValid());
    // Rules that libical can only walk second by second are not expanded.
    QVERIFY(!Recurrence::Series("FREQ=SECONDLY;BYMINUTE=0", at(1990, 1, 1), false).isValid());
    // A counted rule is followed only so far from its first occurrence.
    const Recurrence::Series hourly("FREQ=HOURLY;BYHOUR=9", at(1990, 1, 1, 9), false);
    // The same rule works a month after its start, with 9:00 on 1 and 2 February, but gives
    // nothing 34 years on. An empty result is therefore no proof that the rule has no occurrence
    // there.
    QCOMPARE(hourly.between(at(1990, 2, 1), at(1990, 2, 3)).size(), 2);
    QVERIFY(hourly.between(at(2024, 2, 1), at(2024, 2, 3)).isEmpty());
}

// Most rows name a day that no calendar has. The others are subtler: steps of 24 hours from 10:00
// stay at 10:00 and never meet hour 5, a 29 February on a Monday comes next in 2044, and the last
// rule does occur daily but takes 86,400 one-second steps for each hit.
void TestRecurrence::hostileRulesEndFast_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("allDay");
    QTest::newRow("hourly, 30 February") << "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30" << false;
    QTest::newRow("secondly, 30 February") << "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30" << false;
    QTest::newRow("daily, 31 April") << "FREQ=DAILY;BYMONTH=4;BYMONTHDAY=31" << false;
    QTest::newRow("monthly, 31 April") << "FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4" << false;
    QTest::newRow("yearly, 30 February, all day") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30" << true;
    QTest::newRow("day 367 of the year") << "FREQ=DAILY;BYYEARDAY=367,-367" << false;
    QTest::newRow("hours the steps never reach") << "FREQ=HOURLY;INTERVAL=24;BYHOUR=5" << false;
    QTest::newRow("hourly, Mondays that are 29 February") << "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO" << false;
    QTest::newRow("every second of one hour") << "FREQ=SECONDLY;BYHOUR=3;BYMINUTE=0;BYSECOND=0" << false;
}

// Rules that can never (or only once in years) give an occurrence are refused before libical steps through
// centuries of hours: no occurrences, at once.
void TestRecurrence::hostileRulesEndFast()
{
    QFETCH(QString, rule);
    QFETCH(bool, allDay);
    const QDateTime first = at(2024, 1, 1, 10);
    QElapsedTimer timer;
    timer.start();
    // All three ways in must refuse the rule, since callers may use any of them without asking
    // canExpand() first.
    QVERIFY(!Recurrence::canExpand(rule, first, allDay));
    QVERIFY(!Recurrence::Series(rule, first, allDay).isValid());
    QVERIFY(Recurrence::occurrencesBetween(rule, first, allDay, first, at(2100, 1, 1)).isEmpty());
    // One limit covers the three calls together, including a window that reaches to 2100.
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
}

// A rule that libical steps through hour by hour is counted a budget at a time: each call stays short and gives
// what it found, the next call goes on, and in the end every occurrence is there.
void TestRecurrence::costlyRuleIsExpandedInSteps()
{
    const QString rule = QStringLiteral("FREQ=HOURLY;BYMONTH=2;BYHOUR=9;BYMINUTE=0");
    const QDateTime first = at(2024, 2, 1, 9);
    const Recurrence::Series series(rule, first, false);
    QVERIFY(series.isValid());
    const QDateTime from = at(2028, 2, 1);
    const QDateTime to = at(2028, 3, 1);
    // Creating the series does not expand it this far; up to the end of the window there are up to
    // 35,760 hourly steps.
    QVERIFY(!series.isExpandedUntil(to));
    QList<Recurrence::Occurrence> found;
    int calls = 0;
    qint64 longest = 0;
    // Each call to between() moves the expansion on, which is what ends this loop. The bound of
    // 100 calls keeps the test from hanging if there is no progress.
    while (!series.isExpandedUntil(to) && calls < 100) {
        QElapsedTimer timer;
        timer.start();
        found = series.between(from, to);
        longest = std::max(longest, timer.elapsed());
        ++calls;
    }
    // More than one call shows that the work was really split; the time limit below applies to the
    // slowest single call, not to the sum.
    QVERIFY(calls > 1);
    QVERIFY2(longest < 250, qPrintable(QString::number(longest)));
    // Once isExpandedUntil() is true the result is complete, whereas an earlier call may have
    // returned only part of the window. 2028 is a leap year, hence 29 days.
    found = series.between(from, to);
    QCOMPARE(found.size(), 29);
    QCOMPARE(found.first().start, at(2028, 2, 1, 9));
    QCOMPARE(found.last().start, at(2028, 2, 29, 9));
    // The Februaries of 2024 (29 days) to 2027 before it.
    QCOMPARE(found.first().index, 29 + 3 * 28);
}

QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
