#include "calendar/Recurrence.h"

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
};

namespace {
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
    QTest::newRow("count ended before window")
        << "FREQ=DAILY;COUNT=3" << at(2024, 3, 4, 9) << false << at(2024, 3, 10) << at(2024, 3, 20) << Starts{};
    QTest::newRow("count, window in the middle") << "FREQ=DAILY;COUNT=5" << at(2024, 3, 4, 9) << false << at(2024, 3, 6)
                                                 << at(2024, 3, 7) << Starts{at(2024, 3, 6, 9)};
    QTest::newRow("weekly two days") << "FREQ=WEEKLY;BYDAY=MO,WE" << at(2024, 3, 4, 8) << false << at(2024, 3, 4)
                                     << at(2024, 3, 18)
                                     << Starts{at(2024, 3, 4, 8), at(2024, 3, 6, 8), at(2024, 3, 11, 8),
                                               at(2024, 3, 13, 8)};
    QTest::newRow("every second week") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" << at(2024, 1, 2, 14) << false
                                       << at(2024, 1, 1) << at(2024, 2, 1)
                                       << Starts{at(2024, 1, 2, 14), at(2024, 1, 16, 14), at(2024, 1, 30, 14)};
    QTest::newRow("day 31 skips short months")
        << "FREQ=MONTHLY;BYMONTHDAY=31" << at(2024, 1, 31, 10) << false << at(2024, 1, 1) << at(2024, 6, 1)
        << Starts{at(2024, 1, 31, 10), at(2024, 3, 31, 10), at(2024, 5, 31, 10)};
    QTest::newRow("second tuesday") << "FREQ=MONTHLY;BYDAY=2TU" << at(2024, 1, 9, 18) << false << at(2024, 1, 1)
                                    << at(2024, 4, 1)
                                    << Starts{at(2024, 1, 9, 18), at(2024, 2, 13, 18), at(2024, 3, 12, 18)};
    QTest::newRow("leap day yearly") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29" << at(2024, 2, 29) << true
                                     << at(2024, 1, 1) << at(2033, 1, 1)
                                     << Starts{at(2024, 2, 29), at(2028, 2, 29), at(2032, 2, 29)};
    QTest::newRow("long series, far window")
        << "FREQ=DAILY" << at(1990, 1, 1, 7, 15) << false << at(2024, 2, 28) << at(2024, 3, 2)
        << Starts{at(2024, 2, 28, 7, 15), at(2024, 2, 29, 7, 15), at(2024, 3, 1, 7, 15)};
    QTest::newRow("until") << "FREQ=DAILY;UNTIL=20240306T235959" << at(2024, 3, 4, 9) << false << at(2024, 3, 1)
                           << at(2024, 4, 1) << Starts{at(2024, 3, 4, 9), at(2024, 3, 5, 9), at(2024, 3, 6, 9)};
    QTest::newRow("all-day ignores time") << "FREQ=WEEKLY" << at(2024, 3, 4, 13) << true << at(2024, 3, 10, 12)
                                          << at(2024, 3, 19) << Starts{at(2024, 3, 11), at(2024, 3, 18)};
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
    QTest::newRow("no frequency") << "INTERVAL=2" << false;
}

void TestRecurrence::ruleValidity()
{
    QFETCH(QString, rule);
    QFETCH(bool, valid);
    QCOMPARE(Recurrence::isValidRule(rule), valid);
}

void TestRecurrence::limitAndEmptyWindow()
{
    QCOMPARE(Recurrence::occurrencesBetween("FREQ=MINUTELY", at(2024, 1, 1), false, at(2024, 1, 1), at(2025, 1, 1), 50)
                 .size(),
             50);
    QVERIFY(
        Recurrence::occurrencesBetween("FREQ=DAILY", at(2024, 1, 1), false, at(2024, 2, 1), at(2024, 2, 1)).isEmpty());
}

QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
