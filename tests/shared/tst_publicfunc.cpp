/*
 * Checks small helpers for dates, separated text, value lookup and help pages by calling them
 * directly, without a window. The inputs sit mostly at the edges, such as the turn of a month or
 * year, a lone separator or lists of unequal length. Messages go to a recording prompter, so the
 * lookup test can tell a refused call from one that found nothing.
 */
#include "TestSupport.h"

#include "app/AppWindowKit.h"
#include "core/language/Language.h"
#include "core/storage/ProgramSettings.h"
#include "shared/PublicFunc.h"

#include <QtTest>

class TestPublicFunc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void weekBounds_data();
    void weekBounds();
    void monthEnd_data();
    void monthEnd();
    void splitText_data();
    void splitText();
    void lookupItemByValue();
    void helpTopics();
};

void TestPublicFunc::weekBounds_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("monday") << QDate(2024, 3, 4) << QDate(2024, 3, 4) << QDate(2024, 3, 10);
    QTest::newRow("wednesday") << QDate(2024, 3, 6) << QDate(2024, 3, 4) << QDate(2024, 3, 10);
    QTest::newRow("sunday") << QDate(2024, 3, 10) << QDate(2024, 3, 4) << QDate(2024, 3, 10);
    // 1 March 2024 is a Friday. Its Monday lies four days back, on 26 February because that year
    // has a 29th, and its Sunday two days on, on 3 March.
    QTest::newRow("across months") << QDate(2024, 3, 1) << QDate(2024, 2, 26) << QDate(2024, 3, 3);
    QTest::newRow("across years") << QDate(2024, 12, 31) << QDate(2024, 12, 30) << QDate(2025, 1, 5);
}

void TestPublicFunc::weekBounds()
{
    QFETCH(QDate, day);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    // The odd time of day is there to be found again: both week functions move the date and keep
    // the time, while MonthEnd below sets it to midnight.
    const QDateTime d(day, QTime(13, 45, 7));
    QCOMPARE(TPF::WeekStart(d), QDateTime(start, QTime(13, 45, 7)));
    QCOMPARE(TPF::WeekEnd(d), QDateTime(end, QTime(13, 45, 7)));
}

void TestPublicFunc::monthEnd_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("end");
    QTest::newRow("leap february") << QDate(2008, 2, 3) << QDate(2008, 2, 29);
    QTest::newRow("february") << QDate(2023, 2, 28) << QDate(2023, 2, 28);
    // 1900 divides by 100 but not by 400, so it is no leap year and its February ends on the 28th.
    QTest::newRow("century not leap") << QDate(1900, 2, 10) << QDate(1900, 2, 28);
    QTest::newRow("december") << QDate(2024, 12, 1) << QDate(2024, 12, 31);
    QTest::newRow("april") << QDate(2024, 4, 30) << QDate(2024, 4, 30);
}

void TestPublicFunc::monthEnd()
{
    QFETCH(QDate, day);
    QFETCH(QDate, end);
    QCOMPARE(TPF::MonthEnd(QDateTime(day, QTime(18, 30))), QDateTime(end, QTime(0, 0)));
    // A date that is not valid must give one that is not valid either.
    QVERIFY(!TPF::MonthEnd(QDateTime()).isValid());
}

void TestPublicFunc::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
    // Each separator closes a piece, and nothing is added after the last one: "a,,b," gives three
    // pieces and not four. By the same rule a lone "," gives one empty piece, where QString::split
    // would give two.
    QTest::newRow("trailing separator") << "a,,b," << QStringList{"a", "", "b"};
    QTest::newRow("leading separator") << ",Cal_Content,Task_ZJ" << QStringList{"", "Cal_Content", "Task_ZJ"};
    QTest::newRow("only separator") << "," << QStringList{""};
    QTest::newRow("not trimmed") << " a , b" << QStringList{" a ", " b"};
}

void TestPublicFunc::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    // The list starts with an entry so that appending would show. The pieces must replace it, and
    // an empty text must leave the list empty.
    QStringList list{QStringLiteral("old")};
    TPF::SplitText(text, QLatin1Char(','), list);
    QCOMPARE(list, pieces);
}

void TestPublicFunc::lookupItemByValue()
{
    RecordingPrompter prompter;
    const ProgramSettings program(QStringLiteral("/nonexistent"));
    const LanguageStrings language;
    AppWindowKit kit(program, language, prompter);
    const TPF pf(prompter, kit);
    const QStringList items{"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
    const QStringList values{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    QString result = QStringLiteral("x");
    pf.LookupItemByValue(items, values, QStringLiteral("1"), result);
    QCOMPARE(result, QStringLiteral("i1"));
    pf.LookupItemByValue(items, values, QStringLiteral("9"), result);
    QCOMPARE(result, QStringLiteral("i9"));
    // A value that is not in the list clears the result without a message. "10" also shows that
    // whole values are compared, as it begins like "1".
    pf.LookupItemByValue(items, values, QStringLiteral("10"), result);
    QCOMPARE(result, QString());
    pf.LookupItemByValue({"a", "b"}, {"v", "v"}, QStringLiteral("v"), result);
    QCOMPARE(result, QStringLiteral("b")); // the last equal entry wins
    QVERIFY(prompter.messages.isEmpty());

    result = QStringLiteral("kept");
    // mid(1) drops the first value, leaving 8 values for 9 items. Such a call, like the one with a
    // null value below, raises a message and leaves the result as it was.
    pf.LookupItemByValue(items, values.mid(1), QStringLiteral("1"), result);
    QCOMPARE(result, QStringLiteral("kept"));
    pf.LookupItemByValue(items, values, QString(), result);
    QCOMPARE(result, QStringLiteral("kept"));
    QCOMPARE(prompter.messages, QStringList({"Error, Items and Values are not match!", "Error, Value is Null"}));
}

void TestPublicFunc::helpTopics()
{
    QCOMPARE(HelpTopic::pageFor(100001), QStringLiteral("Introduction.htm"));
    QCOMPARE(HelpTopic::pageFor(101002), QStringLiteral("Calendar-Events-ui.htm"));
    QCOMPARE(HelpTopic::pageFor(103002), QStringLiteral("Plan-AddEdit-UI.htm"));
    QCOMPARE(HelpTopic::pageFor(112001), QStringLiteral("Option.htm"));
    // A number without a page of its own falls back to the introduction.
    QCOMPARE(HelpTopic::pageFor(999), QStringLiteral("Introduction.htm"));
    QCOMPARE(HelpTopic::allPages().size(), 9);
}

// This main makes a QCoreApplication, so tests added here must not create widgets.
QTEST_GUILESS_MAIN(TestPublicFunc)
#include "tst_publicfunc.moc"
