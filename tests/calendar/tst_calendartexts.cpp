/*
 * Checks the text side of reminders and recurrences by comparing parser and formatter results with
 * tables of expected values. Reminder lengths go from minutes to text and back, and are matched to
 * the nearest list entry. Recurrence rules are parsed into a RecurrencePattern and written back in
 * one fixed form, then expanded into start times through Recurrence, so that what the pattern
 * writes is also what the expansion understands. Descriptions are built from a rule plus its start
 * and finish, in English and Chinese. The cases share no state; each row carries its own input and
 * expected result.
 */
#include "core/calendar/Recurrence.h"
#include "core/calendar/RecurrencePattern.h"
#include "core/calendar/RecurrenceText.h"
#include "core/calendar/ReminderText.h"

#include <QtTest>

using Starts = QList<QDateTime>;

// Qt Test finds the private slots through the meta-object and runs a test such as nearestEntry()
// once per row added by nearestEntry_data(). The pairing rests on the name alone, so renaming one
// slot without the other leaves its QFETCH calls without data. A failed QCOMPARE or QVERIFY
// returns from the slot, which ends that row but not the rows after it.
class TestCalendarTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reminderFromMinutes_data();
    void reminderFromMinutes();
    void reminderListTextsAreCanonical();
    void reminderToMinutes_data();
    void reminderToMinutes();
    void nearestEntry_data();
    void nearestEntry();
    void ruleRoundTrip_data();
    void ruleRoundTrip();
    void unreadableRules_data();
    void unreadableRules();
    void writtenRulesExpand_data();
    void writtenRulesExpand();
    void descriptions_data();
    void descriptions();
};

namespace {
// Builds a local-time QDateTime. Leaving out the time gives midnight, which the all-day rows use
// for their starts and for a finish on the following day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
} // namespace

void TestCalendarTexts::reminderFromMinutes_data()
{
    // The type streamed into a row must match its column exactly, hence the qint64(...) around
    // plain numbers in the rows. String literals are the exception: Qt Test converts them to
    // QString.
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "C"
                       << "0 minutes";
    QTest::newRow("1") << qint64(1) << "C"
                       << "1 minute";
    QTest::newRow("45") << qint64(45) << "C"
                        << "45 minutes";
    // 36 minutes is exactly 0.6 hours, but a larger unit is used only from one whole unit upwards,
    // so it stays in minutes.
    QTest::newRow("36 below an hour") << qint64(36) << "C"
                                      << "36 minutes";
    QTest::newRow("60") << qint64(60) << "C"
                        << "1 hour";
    QTest::newRow("90") << qint64(90) << "C"
                        << "1.5 hours";
    // Only the decimal separator follows the locale; the unit word stays English.
    QTest::newRow("90 comma locale") << qint64(90) << "de_DE"
                                     << "1,5 hours";
    // 100 / 60 is 1.666..., which one decimal can't hold, so the text falls back to minutes rather
    // than round and lose the exact value.
    QTest::newRow("100 not a tenth of an hour") << qint64(100) << "C"
                                                << "100 minutes";
    // 1452 / 60 is exactly 24.2, while 1452 / 1440 is about 1.008. Days are passed over because
    // they would need rounding, and hours are the largest unit that fits.
    QTest::newRow("1452 tenths of hours") << qint64(1452) << "C"
                                          << "24.2 hours";
    QTest::newRow("1440") << qint64(1440) << "C"
                          << "1 day";
    // 2160 minutes is both 36 hours and 1.5 days; the larger unit wins when both are exact.
    QTest::newRow("2160") << qint64(2160) << "C"
                          << "1.5 days";
    QTest::newRow("2160 comma locale") << qint64(2160) << "de_DE"
                                       << "1,5 days";
    // 4320 / 10080 is less than one week, so days are the largest unit that applies.
    QTest::newRow("4320 days not weeks") << qint64(4320) << "C"
                                         << "3 days";
    QTest::newRow("10080") << qint64(10080) << "C"
                           << "1 week";
    QTest::newRow("20160") << qint64(20160) << "C"
                           << "2 weeks";
    QTest::newRow("30240") << qint64(30240) << "C"
                           << "3 weeks";
    // The upper limit is odd and so not a multiple of 6 minutes, a tenth of an hour. It therefore
    // prints as plain minutes.
    QTest::newRow("largest") << ReminderText::MaxMinutes << "C"
                             << "2147483647 minutes";
}

void TestCalendarTexts::reminderFromMinutes()
{
    QFETCH(qint64, minutes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(ReminderText::fromMinutes(minutes, QLocale(locale)), text);
}

// Ties the fixed list to both conversions: each entry's minutes must format to exactly its text,
// and that text must read back to the same minutes. A new entry worded differently from
// fromMinutes() fails here.
void TestCalendarTexts::reminderListTextsAreCanonical()
{
    const auto& entries = ReminderText::entries();
    // The size and the two end values pin the list, so adding or removing an entry means changing
    // them too. nearestEntry_data() also depends on the last entry being two weeks.
    QCOMPARE(entries.size(), 25);
    QCOMPARE(QLatin1String(entries.first().text), QLatin1String("0 minutes"));
    QCOMPARE(entries.last().minutes, 20160);
    for (const ReminderText::Entry& entry : entries) {
        QCOMPARE(ReminderText::fromMinutes(entry.minutes, QLocale::c()), QLatin1String(entry.text));
        QCOMPARE(ReminderText::toMinutes(QLatin1String(entry.text), QLocale::c()),
                 std::optional<qint64>(entry.minutes));
    }
}

void TestCalendarTexts::reminderToMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("minutes"); // -1: not a valid reminder
    QTest::newRow("number") << "90"
                            << "C" << qint64(90);
    QTest::newRow("blanks around") << "  15 minutes "
                                   << "C" << qint64(15);
    QTest::newRow("1.5h") << "1.5h"
                          << "C" << qint64(90);
    QTest::newRow("1.5 hours") << "1.5 hours"
                               << "C" << qint64(90);
    QTest::newRow("2 days") << "2 days"
                            << "C" << qint64(2880);
    QTest::newRow("unit in capitals") << "1 WEEK"
                                      << "C" << qint64(10080);
    QTest::newRow("single letters") << "3 w"
                                    << "C" << qint64(30240);
    QTest::newRow("d") << "1d"
                       << "C" << qint64(1440);
    QTest::newRow("m") << "7 m"
                       << "C" << qint64(7);
    // An unknown word after the number isn't an error; the number then counts as minutes.
    QTest::newRow("unknown unit") << "3 fortnights"
                                  << "C" << qint64(3);
    // The sign is dropped instead of the text being refused, so -5 reads as 5, and -2 h below as
    // 120.
    QTest::newRow("negative number") << "-5"
                                     << "C" << qint64(5);
    QTest::newRow("negative hours") << "-2 h"
                                    << "C" << qint64(120);
    QTest::newRow("rounded half up") << "2.5"
                                     << "C" << qint64(3);
    // Rounds to 0, which is a valid reminder and differs from the -1 that marks unreadable text.
    QTest::newRow("rounded down") << "0.4"
                                  << "C" << qint64(0);
    QTest::newRow("comma locale") << "2,5 h"
                                  << "de_DE" << qint64(150);
    // The point is accepted as a decimal separator even where the locale uses a comma: 2.5 * 60 =
    // 150.
    QTest::newRow("point in comma locale") << "2.5 h"
                                           << "de_DE" << qint64(150);
    // The reverse doesn't hold. In the C locale the number ends at the comma, and the remainder
    // ",5 h" isn't a known unit, so the result is 2 minutes and not 2 hours.
    QTest::newRow("comma in point locale") << "2,5 h"
                                           << "C" << qint64(2);
    QTest::newRow("exponent") << "1e3"
                              << "C" << qint64(1000);
    QTest::newRow("Chinese hours") << "2 小时"
                                   << "zh_CN" << qint64(120);
    QTest::newRow("Chinese days") << "1.5天"
                                  << "zh_CN" << qint64(2160);
    QTest::newRow("Chinese weeks") << "2 周"
                                   << "zh_CN" << qint64(20160);
    QTest::newRow("abc") << "abc"
                         << "C" << qint64(-1);
    QTest::newRow("empty") << ""
                           << "C" << qint64(-1);
    QTest::newRow("blanks") << "   "
                            << "C" << qint64(-1);
    QTest::newRow("unit only") << "hours"
                               << "C" << qint64(-1);
    // The number itself is readable, but 1e9 * 10080 minutes is far above MaxMinutes, so the limit
    // has to apply after the unit is multiplied in.
    QTest::newRow("1e9 weeks") << "1e9 weeks"
                               << "C" << qint64(-1);
    QTest::newRow("huge number") << "99999999999999999999"
                                 << "C" << qint64(-1);
    QTest::newRow("inf") << "inf"
                         << "C" << qint64(-1);
    // Reads like the unknown unit above: the leading 1 is taken as minutes and the rest is
    // ignored.
    QTest::newRow("sql") << "1'; DROP TABLE TTask;--"
                         << "C" << qint64(1);
}

void TestCalendarTexts::reminderToMinutes()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(qint64, minutes);
    const std::optional<qint64> read = ReminderText::toMinutes(text, QLocale(locale));
    // Checks whether there is a value before looking at it. Rows with -1 expect an empty optional
    // and end here, since there is nothing to dereference.
    QCOMPARE(read.has_value(), minutes >= 0);
    if (read)
        QCOMPARE(*read, minutes);
}

void TestCalendarTexts::nearestEntry_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("entry");
    QTest::newRow("0") << qint64(0) << "0 minutes";
    QTest::newRow("7 nearer 5") << qint64(7) << "5 minutes";
    QTest::newRow("8 nearer 10") << qint64(8) << "10 minutes";
    // 25 lies 5 minutes from both 20 and 30, and the longer reminder is chosen. The next row does
    // the same with 90, 30 minutes from both one and two hours.
    QTest::newRow("25 tie goes later") << qint64(25) << "30 minutes";
    QTest::newRow("90 tie goes later") << qint64(90) << "2 hours";
    QTest::newRow("exact") << qint64(1440) << "1 day";
    // Values past the end of the list clamp to its last entry.
    QTest::newRow("beyond the list") << qint64(1000000) << "2 weeks";
}

void TestCalendarTexts::nearestEntry()
{
    QFETCH(qint64, minutes);
    QFETCH(QString, entry);
    // nearestEntry() returns an index into entries(), not a number of minutes.
    QCOMPARE(QLatin1String(ReminderText::entries().at(ReminderText::nearestEntry(minutes)).text), entry);
}

void TestCalendarTexts::ruleRoundTrip_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("written");
    QTest::newRow("daily") << "FREQ=DAILY"
                           << "FREQ=DAILY";
    QTest::newRow("every 3 days") << "FREQ=DAILY;INTERVAL=3"
                                  << "FREQ=DAILY;INTERVAL=3";
    // Days come out in week order from Monday, whatever their order in the input.
    QTest::newRow("weekly days in order") << "FREQ=WEEKLY;BYDAY=FR,MO,WE"
                                          << "FREQ=WEEKLY;BYDAY=MO,WE,FR";
    // A missing BYDAY stays missing; the weekday isn't filled in here, because the rule alone
    // doesn't tell it. The description takes it from the start instead.
    QTest::newRow("weekly without days") << "FREQ=WEEKLY"
                                         << "FREQ=WEEKLY";
    QTest::newRow("monthly nth") << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10"
                                 << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10";
    QTest::newRow("monthly last friday") << "FREQ=MONTHLY;BYDAY=-1FR"
                                         << "FREQ=MONTHLY;BYDAY=-1FR";
    // A single weekday with BYSETPOS=3 means the same as 3TU, and the shorter form is the one
    // written.
    QTest::newRow("monthly setpos") << "FREQ=MONTHLY;BYDAY=TU;BYSETPOS=3"
                                    << "FREQ=MONTHLY;BYDAY=3TU";
    QTest::newRow("monthly day") << "FREQ=MONTHLY;BYMONTHDAY=31"
                                 << "FREQ=MONTHLY;BYMONTHDAY=31";
    QTest::newRow("yearly date") << "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5"
                                 << "FREQ=YEARLY;BYMONTHDAY=5;BYMONTH=3";
    QTest::newRow("yearly nth") << "FREQ=YEARLY;BYDAY=4TH;BYMONTH=11"
                                << "FREQ=YEARLY;BYDAY=4TH;BYMONTH=11";
    // The pattern keeps the end as a day and writes it as the last second of that day, so an
    // occurrence later on that day still counts. A time given in the input, as in the next row, is
    // replaced in the same way.
    QTest::newRow("until date") << "FREQ=DAILY;UNTIL=20240601"
                                << "FREQ=DAILY;UNTIL=20240601T235959";
    QTest::newRow("until with time") << "FREQ=DAILY;UNTIL=20240601T120000Z"
                                     << "FREQ=DAILY;UNTIL=20240601T235959";
    // Keywords and values are read in any case, and WKST is accepted but not written back.
    QTest::newRow("lower case, week start") << "freq=weekly;wkst=mo;byday=tu"
                                            << "FREQ=WEEKLY;BYDAY=TU";
}

void TestCalendarTexts::ruleRoundTrip()
{
    QFETCH(QString, rule);
    QFETCH(QString, written);
    const std::optional<RecurrencePattern> pattern = RecurrencePattern::fromRule(rule);
    // Must come before the dereference below; it leaves the slot when the rule couldn't be read.
    QVERIFY(pattern);
    QCOMPARE(pattern->toRule(), written);
    // Reading the written form must give an equal pattern, so a rule that is loaded and saved
    // again keeps its meaning even where its text changed.
    QCOMPARE(RecurrencePattern::fromRule(written), pattern);
    QVERIFY(Recurrence::isValidRule(written));
}

void TestCalendarTexts::unreadableRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::newRow("empty") << "";
    QTest::newRow("no frequency") << "INTERVAL=2";
    QTest::newRow("hourly") << "FREQ=HOURLY";
    QTest::newRow("unknown day") << "FREQ=WEEKLY;BYDAY=XX";
    // Refused although some months have a fifth Tuesday; the last weekday is expressed as -1
    // instead.
    QTest::newRow("fifth weekday") << "FREQ=MONTHLY;BYDAY=5TU";
    // A pattern holds one weekNumber and one weekDay, so two numbered days have no place in it.
    QTest::newRow("several nth days") << "FREQ=MONTHLY;BYDAY=1MO,3MO";
    QTest::newRow("hour part") << "FREQ=DAILY;BYHOUR=3";
    QTest::newRow("zero interval") << "FREQ=DAILY;INTERVAL=0";
    QTest::newRow("bad until") << "FREQ=DAILY;UNTIL=2024";
    QTest::newRow("day 32") << "FREQ=MONTHLY;BYMONTHDAY=32";
    QTest::newRow("not a rule") << "'; DROP TABLE TTask;--";
}

void TestCalendarTexts::unreadableRules()
{
    QFETCH(QString, rule);
    QVERIFY(!RecurrencePattern::fromRule(rule));
}

void TestCalendarTexts::writtenRulesExpand_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<Starts>("starts");
    RecurrencePattern monthly;
    monthly.frequency = RecurrencePattern::Frequency::Monthly;
    monthly.interval = 2;
    monthly.byWeekDay = true;
    monthly.weekNumber = 2;
    monthly.weekDay = Qt::Tuesday;
    monthly.end = RecurrencePattern::End::AfterCount;
    monthly.count = 3;
    QTest::newRow("second tuesday every 2 months") << monthly.toRule() << at(2024, 1, 9, 9) << false
                                                   << Starts{at(2024, 1, 9, 9), at(2024, 3, 12, 9), at(2024, 5, 14, 9)};
    RecurrencePattern daily;
    daily.frequency = RecurrencePattern::Frequency::Daily;
    daily.end = RecurrencePattern::End::ByDate;
    // The rule ends at 23:59:59 on 7 March, so the 09:00 occurrence on that day is included. An
    // end at midnight would lose it.
    daily.until = QDate(2024, 3, 7);
    QTest::newRow("timed until includes its last day")
        << daily.toRule() << at(2024, 3, 5, 9) << false
        << Starts{at(2024, 3, 5, 9), at(2024, 3, 6, 9), at(2024, 3, 7, 9)};
    QTest::newRow("all-day until") << daily.toRule() << at(2024, 3, 5) << true
                                   << Starts{at(2024, 3, 5), at(2024, 3, 6), at(2024, 3, 7)};
    RecurrencePattern weekly = RecurrencePattern::defaultFor(QDate(2024, 3, 6));
    // weekDays is a bit mask with Monday in bit 0. Qt::Friday is 5, so this sets bit 4 and keeps
    // the Wednesday that defaultFor() took from 6 March 2024.
    weekly.weekDays |= 1 << (Qt::Friday - 1);
    weekly.end = RecurrencePattern::End::AfterCount;
    weekly.count = 4;
    QTest::newRow("weekly wednesday and friday")
        << weekly.toRule() << at(2024, 3, 6, 8) << false
        << Starts{at(2024, 3, 6, 8), at(2024, 3, 8, 8), at(2024, 3, 13, 8), at(2024, 3, 15, 8)};
    // Month and day come from the date through defaultFor(); only the frequency and the end are
    // changed. Years without 29 February are skipped and don't use up the count, so the second of
    // the two occurrences falls in 2028.
    RecurrencePattern yearly = RecurrencePattern::defaultFor(QDate(2024, 2, 29));
    yearly.frequency = RecurrencePattern::Frequency::Yearly;
    yearly.end = RecurrencePattern::End::AfterCount;
    yearly.count = 2;
    QTest::newRow("yearly on 29 February")
        << yearly.toRule() << at(2024, 2, 29) << true << Starts{at(2024, 2, 29), at(2028, 2, 29)};
}

void TestCalendarTexts::writtenRulesExpand()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, first);
    QFETCH(bool, allDay);
    QFETCH(Starts, starts);
    // The window is wider than the expected series, so it is the rule's own count or until that
    // ends them, not the window.
    QCOMPARE(Recurrence::occurrencesBetween(rule, first, allDay, at(2020, 1, 1), at(2030, 1, 1)), starts);
}

void TestCalendarTexts::descriptions_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("finish");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    const QDateTime nine = at(2024, 3, 5, 9);
    const QDateTime ten = at(2024, 3, 5, 10, 30);
    QTest::newRow("daily") << "FREQ=DAILY" << nine << ten << false << "eng"
                           << "Occurs every day effective 2024-03-05 from 09:00 to 10:30";
    QTest::newRow("every 3 days, count") << "FREQ=DAILY;INTERVAL=3;COUNT=4" << nine << ten << false << "eng"
                                         << "Occurs every 3 days effective 2024-03-05 for 4 occurrences from 09:00 "
                                            "to 10:30";
    QTest::newRow("weekly days") << "FREQ=WEEKLY;BYDAY=MO,WE,FR" << at(2024, 3, 4) << at(2024, 3, 5) << true << "eng"
                                 << "Occurs every week on Monday, Wednesday and Friday effective 2024-03-04";
    // 5 March 2024 is a Tuesday; with no BYDAY in the rule, the weekday named comes from the
    // start.
    QTest::newRow("weekly without days") << "FREQ=WEEKLY;INTERVAL=2" << nine << ten << false << "eng"
                                         << "Occurs every 2 weeks on Tuesday effective 2024-03-05 from 09:00 to 10:30";
    QTest::newRow("monthly nth until") << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;UNTIL=20241231" << nine << ten << false
                                       << "eng"
                                       << "Occurs the second Tuesday of every 2 months effective 2024-03-05 until "
                                          "2024-12-31 from 09:00 to 10:30";
    QTest::newRow("monthly day") << "FREQ=MONTHLY;BYMONTHDAY=15" << at(2024, 3, 15) << at(2024, 3, 16) << true << "eng"
                                 << "Occurs day 15 of every month effective 2024-03-15";
    // A count of 1 reads "once" instead of "for 1 occurrences". All-day rows also leave out the
    // from and to times.
    QTest::newRow("yearly last") << "FREQ=YEARLY;BYDAY=-1FR;BYMONTH=11;COUNT=1" << at(2024, 11, 29) << at(2024, 11, 30)
                                 << true << "eng"
                                 << "Occurs every year on the last Friday of November effective 2024-11-29 once";
    QTest::newRow("yearly date from start") << "FREQ=YEARLY" << at(2024, 3, 5) << at(2024, 3, 6) << true << "eng"
                                            << "Occurs every year on March 5 effective 2024-03-05";
    QTest::newRow("chinese daily") << "FREQ=DAILY" << nine << ten << false << "chs"
                                   << QString::fromUtf16(u"每天，自 2024-03-05 起，时间 09:00 至 10:30");
    QTest::newRow("chinese weekly") << "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=6" << at(2024, 3, 4) << at(2024, 3, 5) << true
                                    << "chs" << QString::fromUtf16(u"每周的星期一、星期三，自 2024-03-04 起，共 6 次");
    QTest::newRow("chinese monthly nth") << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU" << at(2024, 3, 12) << at(2024, 3, 13)
                                         << true << "chs"
                                         << QString::fromUtf16(u"每 2 个月的第二个星期二，自 2024-03-12 起");
    QTest::newRow("chinese yearly") << "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5;UNTIL=20300101" << at(2024, 3, 5)
                                    << at(2024, 3, 6) << true << "chs"
                                    << QString::fromUtf16(u"每年 3 月 5 日，自 2024-03-05 起，直到 2030-01-01");
    // A rule that RecurrencePattern can't read is returned unchanged, so the user still sees
    // something.
    QTest::newRow("unreadable rule shown as it is") << "FREQ=HOURLY" << nine << ten << false << "eng"
                                                    << "FREQ=HOURLY";
    // A changed occurrence's series opened without a start: the names the rule takes from it are unknown.
    for (const char* language : {"eng", "chs"}) {
        // With an invalid start the raw rule is expected in both languages, even for the daily
        // rule, which names no weekday or month. The monthly and yearly rules with BYDAY are here
        // because a partly complete rule must not produce a partial sentence.
        for (const char* rule : {"FREQ=WEEKLY", "FREQ=YEARLY", "FREQ=YEARLY;BYDAY=2TU", "FREQ=MONTHLY",
                                 "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=DAILY;INTERVAL=2"})
            QTest::addRow("no start, %s, %s", rule, language)
                << rule << QDateTime() << QDateTime() << false << language << rule;
    }
}

void TestCalendarTexts::descriptions()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, finish);
    QFETCH(bool, allDay);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(RecurrenceText::describe(rule, start, finish, allDay, language), text);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCalendarTexts)
#include "tst_calendartexts.moc"
