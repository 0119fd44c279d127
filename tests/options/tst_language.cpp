/*
 * Checks how interface texts are found and how dates are written for each language. Most tests
 * write a settings file that names a language, load it into a LanguageStrings and compare the
 * result with the built-in texts or with a small file of their own. The caption lists are tested
 * by position, since they are put together from single texts. The date tests need no language
 * file: they pass a locale made from the language code to ShownDates.
 */
#include "TestSupport.h"
#include "core/language/ShownDates.h"

#include "core/language/Language.h"
#include "core/storage/DateText.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "options/ProgramLanguage.h"

#include <QtTest>

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void builtInTextsBeforeLoad();
    void shippedLanguages_data();
    void shippedLanguages();
    void fallbackAndPartialFiles();
    void derivedCaptionLists();
    void datesInTheLanguagesOrder_data();
    void datesInTheLanguagesOrder();

private:
    void setLanguage(const QByteArray& code);
    std::unique_ptr<TestFolders> m_folders;
};

// Each test and each data row gets new folders; the assignment deletes those of the run before, so
// no cleanup slot is needed.
void TestLanguage::init()
{
    m_folders = std::make_unique<TestFolders>();
}

// Only names the language in the program settings. Nothing changes in a LanguageStrings until
// LoadLanguage is called with those settings.
void TestLanguage::setLanguage(const QByteArray& code)
{
    TestFolders::writeFile(ProgramSettings(m_folders->programFolder()).settingsFilePath(),
                           "[LANGUAGE]\nLanguage=" + code + "\n");
}

// Before any load the code is already "chs", while the texts are the built-in English ones. The
// two agree only after LoadLanguage has run.
void TestLanguage::builtInTextsBeforeLoad()
{
    const LanguageStrings strings;
    QCOMPARE(strings.code(), QStringLiteral("chs"));
    QCOMPARE(strings.text(QStringLiteral("Lang_Mnu_Passowrd")), QStringLiteral("Change Password..."));
    QCOMPARE(strings.text(QStringLiteral("Lang_Config_PlanType")), QStringLiteral("Plan Kind"));
    // Pins the number of keys, so adding or removing one means changing this figure as well as the
    // language files. The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(LanguageStrings::keys().size(), size_t(784));
}

void TestLanguage::shippedLanguages_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("english");
    QTest::newRow("eng") << QByteArray("eng") << true;
    QTest::newRow("chs") << QByteArray("chs") << false;
}

void TestLanguage::shippedLanguages()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, english);
    setLanguage(code);
    const ProgramSettings program(m_folders->programFolder());
    // The file is also read directly, because LanguageStrings falls back to the built-in text and
    // would hide a key the file lacks.
    const IniFile file(program.languageFilePath(QString::fromLatin1(code)));
    LanguageStrings strings;
    strings.LoadLanguage(program);
    QCOMPARE(strings.code(), QString::fromLatin1(code));
    for (const LanguageKey& key : LanguageStrings::keys()) {
        const QString section = QLatin1String(key.section);
        const QString name = QLatin1String(key.key);
        QVERIFY2(file.hasKey(section, name), key.key);
        const QString text = strings.text(name);
        QVERIFY2(!text.isEmpty(), key.key);
        // The English file must match the built-in texts word for word. In the other language a
        // text equal to the English one counts as untranslated.
        if (english)
            QCOMPARE(text, QString::fromUtf8(key.defaultText));
        else if (text != QStringLiteral("Daycairn")) // the product name stays as it is
            QVERIFY2(text != QString::fromUtf8(key.defaultText), key.key);
    }
}

// Each block loads into its own LanguageStrings, so no text is carried over from the block before.
// The third block removes the settings file, so it has to come after those that need it.
void TestLanguage::fallbackAndPartialFiles()
{
    const ProgramSettings program(m_folders->programFolder());
    {
        setLanguage("fra"); // no such folder: built-in texts
        LanguageStrings strings;
        strings.LoadLanguage(program);
        // The code stays as the settings give it, even though no texts were found for it.
        QCOMPARE(strings.code(), QStringLiteral("fra"));
        QCOMPARE(strings.text(QStringLiteral("Lang_Mnu_File")), QStringLiteral("File"));
    }
    {
        setLanguage("tst");
        TestFolders::writeFile(program.languageFilePath(QStringLiteral("tst")),
                               "[MENU]\nLang_Mnu_File=Fichier\nLang_Mnu_Exit=\n[PLAN]\n");
        LanguageStrings strings;
        strings.LoadLanguage(program);
        QCOMPARE(strings.text(QStringLiteral("Lang_Mnu_File")), QStringLiteral("Fichier"));
        // An empty value counts as a translation and is not replaced by the built-in text; only a
        // key that is absent falls back, as the next two checks show.
        QCOMPARE(strings.text(QStringLiteral("Lang_Mnu_Exit")), QString()); // present but empty
        QCOMPARE(strings.text(QStringLiteral("Lang_Config_PlanType")), QStringLiteral("Plan Kind"));
        QCOMPARE(strings.text(QStringLiteral("Lang_Public_Save")), QStringLiteral("Save"));
    }
    {
        // No program settings file: English.
        QFile::remove(program.settingsFilePath());
        LanguageStrings strings;
        strings.LoadLanguage(program);
        QCOMPARE(strings.code(), QStringLiteral("eng"));
    }
    {
        // Another program folder (the files beside the executable are not found): built-in texts.
        LanguageStrings strings;
        strings.LoadLanguage(ProgramSettings(m_folders->dataFolder()));
        QCOMPARE(strings.text(QStringLiteral("Lang_Login_Login")), QStringLiteral("Login"));
    }
}

// The test file sets only a few keys, so the lists mix its texts with built-in ones. That shows
// for each checked position which key feeds it.
void TestLanguage::derivedCaptionLists()
{
    setLanguage("tst");
    const ProgramSettings program(m_folders->programFolder());
    TestFolders::writeFile(program.languageFilePath(QStringLiteral("tst")),
                           "[PLAN]\nLang_Plan_DisplayDate=By date\nLang_Plan_DayModual=Today's plan\n"
                           "[TASK]\nLang_Task_PRI_2=Urgent\n");
    LanguageStrings strings;
    strings.LoadLanguage(program);
    const QStringList kinds = strings.planKindCaptions();
    QCOMPARE(kinds.size(), 6);
    QCOMPARE(kinds.first(), QStringLiteral("Life Plan"));
    QCOMPARE(kinds.last(), QStringLiteral("Today's plan"));
    const QStringList plan = strings.planFilterCaptions();
    // Position 11 is the caption of the kind group, and six places follow it, 12 to 17, as many as
    // there are plan kinds. The last kind therefore stands at 17.
    QCOMPARE(plan.size(), 18);
    QCOMPARE(plan[0], QStringLiteral("By date"));
    QCOMPARE(plan[10], QStringLiteral("Cancelled"));
    QCOMPARE(plan[11], QStringLiteral("By Kind"));
    QCOMPARE(plan[17], QStringLiteral("Today's plan"));
    const QStringList task = strings.taskFilterCaptions();
    // The priorities follow their caption at 12, and the text set for Lang_Task_PRI_2 comes last,
    // at 15. Both filter lists start with the same date caption, so changing that one text changes
    // both.
    QCOMPARE(task.size(), 16);
    QCOMPARE(task[0], QStringLiteral("By date")); // the task tree takes its date group caption from PLAN
    QCOMPARE(task[11], QStringLiteral("Postponed"));
    QCOMPARE(task[12], QStringLiteral("Priority"));
    QCOMPARE(task[15], QStringLiteral("Urgent"));
}

void TestLanguage::datesInTheLanguagesOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("monthYear");
    QTest::addColumn<QString>("dayMonth");
    QTest::addColumn<QString>("weekdayDayMonth");
    QTest::addColumn<QString>("longDate");
    // Chinese runs from year to day and puts the weekday last, while English starts with the
    // weekday or the day. 30 November 2026 is a Monday, which gives 周一 and Mon.
    QTest::newRow("chs") << "chs" << QStringLiteral("2026年11月") << QStringLiteral("11月30日")
                         << QStringLiteral("11月30日 周一") << QStringLiteral("2026年11月30日");
    QTest::newRow("eng") << "eng"
                         << "November 2026"
                         << "30 Nov"
                         << "Mon 30 Nov"
                         << "30 November 2026";
}

void TestLanguage::datesInTheLanguagesOrder()
{
    QFETCH(QString, code);
    const QLocale locale = ProgramLanguage::locale(code);
    const QDate day(2026, 11, 30);
    // QTEST compares the value with the column of that name in the current row, so no QFETCH is
    // needed for the expected texts.
    QTEST(ShownDates::monthYear(locale, day), "monthYear");
    QTEST(ShownDates::dayMonth(locale, day), "dayMonth");
    QTEST(ShownDates::weekdayDayMonth(locale, day), "weekdayDayMonth");
    QTEST(ShownDates::longDate(locale, day), "longDate");
    // Times and moments read alike in every language, on the 24-hour clock the calendar shows.
    QCOMPARE(ShownDates::shownDateTime(QDateTime(day, QTime(5, 44))), QStringLiteral("2026-11-30 05:44"));
}

// No widgets are used, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
