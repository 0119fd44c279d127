/*
 * Checks the arithmetic behind the scheduler without opening a window: columns for overlapping
 * spans, rows for day spans, the days a view shows, rounding to the time step and the label
 * colours. The layout tables write input and result as short texts or lists, which spansOf() and
 * placementsText() translate from and to the layout types. Results are expected in the order of
 * the input, even where the layout has to place items in another order. The tests share no state
 * and can run in any order.
 */
#include "core/calendar/SchedulerItem.h"
#include "widgets/scheduler/SchedulerLayout.h"

#include <QTest>

using namespace SchedulerLayout;

// Qt Test calls a slot ending in _data first and then runs its partner once for each row; labels()
// has no table and runs once.
class TestSchedulerLayout final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data();
    void columns();
    void rows_data();
    void rows();
    void viewDays_data();
    void viewDays();
    void snap_data();
    void snap();
    void labels();
};

// Spans and placements written as "start-end" and "column/count" lists.
static QList<Span> spansOf(const QString& text)
{
    QList<Span> spans;
    // Skipping empty parts makes an empty text an empty list, which the "none" rows rely on.
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The dash separates the bounds, so negative numbers cannot be written, and each part
        // needs both of its bounds.
        const auto ends = part.split(QLatin1Char('-'));
        spans.append({ends.at(0).toLongLong(), ends.at(1).toLongLong()});
    }
    return spans;
}

// Columns count from zero: "1/3" is the second of three columns.
static QString placementsText(const QList<ColumnPlacement>& placements)
{
    QStringList parts;
    for (const auto& p : placements)
        parts.append(QStringLiteral("%1/%2").arg(p.column).arg(p.columnCount));
    return parts.join(QLatin1Char(' '));
}

void TestSchedulerLayout::columns_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("single") << "60-120"
                            << "0/1";
    QTest::newRow("apart") << "60-120 180-240"
                           << "0/1 0/1";
    // Ends are exclusive here: a span ending at 120 and one starting at 120 are two clusters, each
    // of full width.
    QTest::newRow("touching ends do not overlap") << "60-120 120-180"
                                                  << "0/1 0/1";
    // 90 lies before 120, so the two form one cluster, and the first item too must learn that the
    // cluster is two wide.
    QTest::newRow("two overlap") << "60-120 90-150"
                                 << "0/2 1/2";
    // The span from 60 starts first and takes column 0 although it is given second; the answers
    // stay in input order.
    QTest::newRow("given out of order") << "90-150 60-120"
                                        << "1/2 0/2";
    QTest::newRow("three at once") << "0-60 0-60 0-60"
                                   << "0/3 1/3 2/3";
    // On an equal start the longer span, 0-90, is placed first and gets column 0.
    QTest::newRow("longer first on equal start") << "0-30 0-90"
                                                 << "1/2 0/2";
    // The third item overlaps only the second: it takes column 0 again; the cluster stays two wide.
    QTest::newRow("chain reuses freed column") << "0-60 30-90 60-120"
                                               << "0/2 1/2 0/2";
    // A long item keeps column 0 while short ones fill column 1 one after another.
    QTest::newRow("long beside short ones") << "0-240 0-60 60-120 120-180"
                                            << "0/2 1/2 1/2 1/2";
    // Widths belong to clusters: the lone item after the cluster is full width.
    QTest::newRow("cluster then lone") << "0-60 30-90 45-100 200-260"
                                       << "0/3 1/3 2/3 0/1";
    // An empty span still needs a column of its own, or it would be lost under the item around it.
    QTest::newRow("zero length inside item") << "0-60 30-30"
                                             << "0/2 1/2";
    // The end at 50 lies before the start at 100. The span still counts at its start, meets
    // 100-150 there and, being the shorter, comes second.
    QTest::newRow("end before start") << "100-50 100-150"
                                      << "1/2 0/2";
}

void TestSchedulerLayout::columns()
{
    QFETCH(QString, spans);
    QFETCH(QString, expected);
    QCOMPARE(placementsText(layoutColumns(spansOf(spans))), expected);
}

// Unlike in columns_data(), both bounds are inclusive days: "2-2" is one whole day, and 0-1 and
// 1-2 meet on day 1.
void TestSchedulerLayout::rows_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("none") << "" << QList<int>{};
    QTest::newRow("apart share row") << "0-1 3-4" << QList<int>{0, 0};
    QTest::newRow("same day stack") << "2-2 2-2 2-2" << QList<int>{0, 1, 2};
    // The week-long item is placed first and takes row 0 although it is given last.
    QTest::newRow("longest first") << "1-1 3-3 0-6" << QList<int>{1, 1, 0};
    // Row 0 is free on days 4-5 but not on day 3: the second item goes below; the third fits in row 0.
    QTest::newRow("free on all its days") << "0-3 3-5 4-5" << QList<int>{0, 1, 0};
    // The lengths are 3, 4 and 2 days. 1-4 goes first into row 0, 0-2 meets it on days 1 and 2 and
    // drops to row 1, and 5-6 finds row 0 free again.
    QTest::newRow("fills gap in upper row") << "0-2 1-4 5-6" << QList<int>{1, 0, 0};
    // All are two days long, so the start decides: 0-1 takes row 0, 1-2 shares day 1 with it and
    // goes to row 1, 4-5 fits in row 0.
    QTest::newRow("equal length earlier first") << "4-5 0-1 1-2" << QList<int>{0, 0, 1};
}

void TestSchedulerLayout::rows()
{
    QFETCH(QString, spans);
    QFETCH(QList<int>, expected);
    QList<DaySpan> daySpans;
    for (const Span& s : spansOf(spans))
        daySpans.append({int(s.start), int(s.end)});
    QCOMPARE(layoutRows(daySpans), expected);
}

void TestSchedulerLayout::viewDays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("firstDayOfWeek");
    QTest::addColumn<QList<int>>("workDays");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("count");
    // Days are numbered as in Qt::DayOfWeek, 1 for Monday to 7 for Sunday.
    const QList<int> monToFri{1, 2, 3, 4, 5};
    const QDate wed(2026, 12, 16);
    QTest::newRow("day") << int(SchedulerViewKind::Day) << wed << int(Qt::Monday) << monToFri << wed << wed << 1;
    QTest::newRow("work week from Wednesday") << int(SchedulerViewKind::WorkWeek) << wed << int(Qt::Monday) << monToFri
                                              << QDate(2026, 12, 14) << QDate(2026, 12, 18) << 5;
    // With Sunday as first day the week runs from the 20th to the 26th, so work days 7, 2 and 4
    // are the 20th, 22nd and 24th, with Sunday in front.
    QTest::newRow("work week Sunday first holds Sunday")
        << int(SchedulerViewKind::WorkWeek) << QDate(2026, 12, 20) << int(Qt::Sunday) << QList<int>{7, 2, 4}
        << QDate(2026, 12, 20) << QDate(2026, 12, 24) << 3;
    // With no work days the requested Wednesday is ignored and the result is the "today" passed in
    // by viewDays().
    QTest::newRow("work week without work days shows today")
        << int(SchedulerViewKind::WorkWeek) << wed << int(Qt::Monday) << QList<int>{} << QDate(2027, 1, 5)
        << QDate(2027, 1, 5) << 1;
    QTest::newRow("week Sunday first") << int(SchedulerViewKind::Week) << wed << int(Qt::Sunday) << monToFri
                                       << QDate(2026, 12, 13) << QDate(2026, 12, 19) << 7;
    // 1 January 2027 is a Friday; its week starts on Monday 28 December of the old year.
    QTest::newRow("week across year end") << int(SchedulerViewKind::Week) << QDate(2027, 1, 1) << int(Qt::Monday)
                                          << monToFri << QDate(2026, 12, 28) << QDate(2027, 1, 3) << 7;
    // March 2027 starts on a Monday and ends on a Wednesday.
    QTest::newRow("month from 3 March") << int(SchedulerViewKind::Month) << QDate(2027, 3, 3) << int(Qt::Monday)
                                        << monToFri << QDate(2027, 3, 1) << QDate(2027, 4, 4) << 35;
    QTest::newRow("month Sunday first") << int(SchedulerViewKind::Month) << QDate(2027, 3, 31) << int(Qt::Sunday)
                                        << monToFri << QDate(2027, 2, 28) << QDate(2027, 4, 3) << 35;
    // February 2021 fills exactly four Monday weeks.
    QTest::newRow("month of four weeks") << int(SchedulerViewKind::Month) << QDate(2021, 2, 14) << int(Qt::Monday)
                                         << monToFri << QDate(2021, 2, 1) << QDate(2021, 2, 28) << 28;
    // August 2026 starts on a Saturday and its 31st is a Monday, which needs a sixth week of its
    // own.
    QTest::newRow("month of six weeks") << int(SchedulerViewKind::Month) << QDate(2026, 8, 9) << int(Qt::Monday)
                                        << monToFri << QDate(2026, 7, 27) << QDate(2026, 9, 6) << 42;
}

void TestSchedulerLayout::viewDays()
{
    QFETCH(int, kind);
    QFETCH(QDate, day);
    QFETCH(int, firstDayOfWeek);
    QFETCH(QList<int>, workDays);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, count);
    const QSet<int> work(workDays.cbegin(), workDays.cend());
    // The name is qualified because inside the class viewDays means this test method. The fixed
    // "today" keeps the result independent of the clock.
    const auto days =
        SchedulerLayout::viewDays(SchedulerViewKind(kind), day, Qt::DayOfWeek(firstDayOfWeek), work, QDate(2027, 1, 5));
    // The size is compared first, since first() and last() need a list that is not empty.
    QCOMPARE(days.size(), count);
    QCOMPARE(days.first(), first);
    QCOMPARE(days.last(), last);
    // Days must follow each other without a gap, except in a work week, which may skip days off;
    // the loop condition is false from the start there.
    for (int i = 1; i < days.size() && kind != int(SchedulerViewKind::WorkWeek); ++i)
        QCOMPARE(days.at(i - 1).daysTo(days.at(i)), 1);
}

void TestSchedulerLayout::snap_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2026, 12, 14);
    // 14 minutes past is less than half of the 30-minute step, so it goes down; the next row, at
    // exactly half, goes up.
    QTest::newRow("down") << QDateTime(d, QTime(9, 14)) << 30 << QDateTime(d, QTime(9, 0));
    QTest::newRow("half up") << QDateTime(d, QTime(9, 15)) << 30 << QDateTime(d, QTime(9, 30));
    // 9:08 is eight minutes after 9:00 and seven before 9:15.
    QTest::newRow("quarter scale") << QDateTime(d, QTime(9, 8)) << 15 << QDateTime(d, QTime(9, 15));
    // Rounding up may carry into the next date, not just wrap the time to 0:00.
    QTest::newRow("to next midnight") << QDateTime(d, QTime(23, 50)) << 30 << QDateTime(d.addDays(1), QTime(0, 0));
    QTest::newRow("on step") << QDateTime(d, QTime(10, 0)) << 60 << QDateTime(d, QTime(10, 0));
}

void TestSchedulerLayout::snap()
{
    QFETCH(QDateTime, moment);
    QFETCH(int, scale);
    QFETCH(QDateTime, expected);
    QCOMPARE(snapToScale(moment, scale), expected);
}

// An unknown colour is reported as index -1 and an invalid QColor, not replaced by a label that
// exists. "No colour" does have an index, 0, but its QColor is invalid too.
void TestSchedulerLayout::labels()
{
    QCOMPARE(SchedulerLabels::all().size(), 11);
    QCOMPARE(SchedulerLabels::indexOf(SchedulerLabels::NoColor), 0);
    QCOMPARE(SchedulerLabels::indexOf(7661308), 10);
    QCOMPARE(SchedulerLabels::indexOf(123), -1);
    QVERIFY(!SchedulerLabels::color(SchedulerLabels::NoColor).isValid());
    QVERIFY(!SchedulerLabels::color(123).isValid());
    // "Important" 8689404 = 0x8496FC: red in the low byte.
    QCOMPARE(SchedulerLabels::color(8689404), QColor(0xFC, 0x96, 0x84));
}

// No widget is created here, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSchedulerLayout)
#include "tst_schedulerlayout.moc"
