#include "TestSupport.h"

#include "storage/ColorNames.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"
#include "storage/UserSettings.h"
#include "storage/UserSettingsKeys.h"

#include <QDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void iniMissingVersusEmpty();
    void iniOddFiles_data();
    void iniOddFiles();
    void iniWriteKeepsOtherLinesAndReplacesWhole();
    void iniNumbers_data();
    void iniNumbers();

    void folderRegistration();
    void folderListSkipsMissing();

    void snapshotDefaultsForEmptyFile();
    void snapshotStartValuesBeforeLoad();
    void templateIdRules();
    void checkStatesAndPlanKinds();
    void emptyDataFolderIsReported();
    void readAndWriteOneKey();
    void colours_data();
    void colours();

private:
    QString userFile() const { return ProgramSettings::userSettingsPath(m_folders->dataFolder()); }
    std::unique_ptr<TestFolders> m_folders;
    RecordingPrompter m_prompter;
};

void TestSettings::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_prompter.messages.clear();
}

void TestSettings::cleanup()
{
    m_folders.reset();
}

void TestSettings::iniMissingVersusEmpty()
{
    const QString path = m_folders->dataFolder() + QStringLiteral("/a.ini");
    TestFolders::writeFile(path, "[Sec]\nEmpty=\nText=  padded value  \n");
    const IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("Sec"), QStringLiteral("Missing"), QStringLiteral("def")),
             QStringLiteral("def"));
    QCOMPARE(ini.readString(QStringLiteral("Sec"), QStringLiteral("Empty"), QStringLiteral("def")), QString());
    QVERIFY(ini.hasKey(QStringLiteral("Sec"), QStringLiteral("Empty")));
    QCOMPARE(ini.readString(QStringLiteral("sec"), QStringLiteral("TEXT"), QString()), QStringLiteral("padded value"));
    QCOMPARE(IniFile(path + QStringLiteral(".none"))
                 .readString(QStringLiteral("Sec"), QStringLiteral("Text"), QStringLiteral("def")),
             QStringLiteral("def"));
}

void TestSettings::iniOddFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF[S]\nK=\xE4\xB8\xAD\xE6\x96\x87\n")
                                    << QStringLiteral("中文");
    QTest::newRow("8-bit text") << QByteArray("[S]\nK=caf\xE9\n") << QStringLiteral("caf\uFFFD");
    QTest::newRow("duplicate keys") << QByteArray("[S]\nK=first\nK=second\n") << QStringLiteral("second");
    QTest::newRow("very long line") << QByteArray("[S]\nK=") + QByteArray(200000, 'x') + "\n" << QString(200000, u'x');
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xFF\xFE[[[=\n\x00K=1", 12) << QStringLiteral("none");
    QTest::newRow("crlf") << QByteArray("[S]\r\nK=v\r\n") << QStringLiteral("v");
}

void TestSettings::iniOddFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = m_folders->dataFolder() + QStringLiteral("/odd.ini");
    TestFolders::writeFile(path, content);
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("none")), expected);
    // Whatever was read, a write leaves a file that reads back.
    QVERIFY(ini.writeString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("v")));
    QCOMPARE(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("New"), QString()), QStringLiteral("v"));
}

void TestSettings::iniWriteKeepsOtherLinesAndReplacesWhole()
{
    const QString path = m_folders->dataFolder() + QStringLiteral("/w.ini");
    TestFolders::writeFile(path, "; kept comment\n[MAIN]\nOther=keep me\n");
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("main"), QStringLiteral("Added"), QStringLiteral("a, b\\c\nd")));
    QVERIFY(ini.writeInteger(QStringLiteral("NEW"), QStringLiteral("Number"), -3));
    const QByteArray text = TestFolders::readFile(path);
    QVERIFY(text.contains("; kept comment"));
    QVERIFY(text.contains("Other=keep me") || text.contains("Other = keep me"));
    const IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("MAIN"), QStringLiteral("Added"), QString()), QStringLiteral("a, b\\c d"));
    QCOMPARE(again.readInteger(QStringLiteral("NEW"), QStringLiteral("Number"), 0), -3);
    // The save goes through a temporary file renamed over the old one: no leftovers beside it.
    QCOMPARE(QDir(m_folders->dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("w.ini")});
    // A file the program creates is its owner's alone.
    const QString fresh = m_folders->dataFolder() + QStringLiteral("/fresh.ini");
    QVERIFY(IniFile(fresh).writeBool(QStringLiteral("S"), QStringLiteral("K"), true));
    QCOMPARE(QFileInfo(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestSettings::iniNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("one") << "1" << 1 << true;
    QTest::newRow("other integer") << "-7" << -7 << true;
    QTest::newRow("not a number") << "yes" << 42 << true;
    QTest::newRow("empty") << "" << 42 << true;
    QTest::newRow("hex is not decimal") << "0x10" << 42 << true;
}

void TestSettings::iniNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    const QString path = m_folders->dataFolder() + QStringLiteral("/n.ini");
    TestFolders::writeFile(path, "[S]\nK=" + text.toUtf8() + "\n");
    const IniFile ini(path);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 42), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
}

void TestSettings::folderRegistration()
{
    const ProgramSettings program(m_folders->programFolder());
    QVERIFY(!QFile::exists(program.settingsFilePath()));
    QVERIFY(program.listDataFolders().folders.isEmpty());
    QCOMPARE(program.languageCode(), QStringLiteral("eng"));

    const QString first = m_folders->dataFolder();
    const QString second = m_folders->dataFolder() + QStringLiteral("/Second");
    const QString secondOtherCase = m_folders->dataFolder() + QStringLiteral("/second");
    QDir().mkpath(second);
    QDir().mkpath(secondOtherCase);

    QVERIFY(program.registerDataFolder(first));
    const IniFile ini1(program.settingsFilePath());
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("FOLDER NUM"), QString()), QStringLiteral("1"));
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("FOLDER1"), QString()), first);
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("DEAULTFOLDER"), QString()), first);

    QVERIFY(program.registerDataFolder(second));
    QVERIFY(program.registerDataFolder(first)); // listed already: only the last folder changes
    QVERIFY(program.registerDataFolder(secondOtherCase));
    const IniFile ini2(program.settingsFilePath());
    QCOMPARE(ini2.readInteger(QStringLiteral("FOLDER"), QStringLiteral("FOLDER NUM"), 0), 3);
    QVERIFY(TestFolders::readFile(program.settingsFilePath()).contains("FOLDER NUM"));

    const ProgramSettings::FolderList list = program.listDataFolders();
    QCOMPARE(list.folders, QStringList({first, second, secondOtherCase}));
    QCOMPARE(list.selected, secondOtherCase);
}

void TestSettings::folderListSkipsMissing()
{
    const ProgramSettings program(m_folders->programFolder());
    const QString folder = m_folders->dataFolder();
    TestFolders::writeFile(program.settingsFilePath(), QStringLiteral("[FOLDER]\nFOLDER NUM=5\nFOLDER1=%1/gone\n"
                                                                      "FOLDER2=\nFOLDER3=%1\nDEAULTFOLDER=%1/gone\n")
                                                           .arg(folder)
                                                           .toUtf8());
    const ProgramSettings::FolderList list = program.listDataFolders();
    QCOMPARE(list.folders, QStringList{folder});
    QVERIFY(list.selected.isEmpty());
    // The missing folder stays in the file.
    QVERIFY(TestFolders::readFile(program.settingsFilePath()).contains("/gone"));
}

void TestSettings::snapshotDefaultsForEmptyFile()
{
    TestFolders::writeFile(userFile(), "");
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    settings.LoadUserSettings();
    const SettingsSnapshot& s = settings.snapshot();
    QVERIFY(s.mainDefaultModual.isEmpty());
    QVERIFY(!s.mainCloseMinApp && !s.mainReMaxPasswordNeed);
    QCOMPARE(s.calWorkDays, (std::array<bool, 7>{false, true, true, true, true, true, false}));
    QCOMPARE(s.calStartTime, QStringLiteral("8:00"));
    QCOMPARE(s.calEndTime, QStringLiteral("18:00"));
    for (const PlanKindSettings& kind : s.planKinds)
        QVERIFY(kind.inUse());
    for (int state : s.taskCheckTree)
        QCOMPARE(state, 1);
    for (int state : s.planCheckTree)
        QCOMPARE(state, 2);
    for (int level : s.taskListGroups)
        QCOMPARE(level, -1);
    QCOMPARE(colorToText(s.taskColors[0]), QStringLiteral("clMaroon"));
    QCOMPARE(colorToText(s.taskColors[1]), QStringLiteral("clAppWorkSpace"));
    QCOMPARE(colorToText(s.taskColors[6]), QStringLiteral("clInfoText"));
    // Missing template id keys mean "no template".
    QCOMPARE(s.calModules[0], QStringLiteral("0"));
    QCOMPARE(s.taskModules[2], QStringLiteral("0"));
    QVERIFY(m_prompter.messages.isEmpty());
}

void TestSettings::snapshotStartValuesBeforeLoad()
{
    const UserSettings settings(m_prompter);
    const SettingsSnapshot& s = settings.snapshot();
    QCOMPARE(s.calModules, (std::array<QString, 3>{"5", "5", "15"}));
    QCOMPARE(s.taskModules, (std::array<QString, 3>{"5", "5", "8"}));
    for (const PlanKindSettings& kind : s.planKinds)
        QCOMPARE(kind.modules, (std::array<QString, 3>{"0", "0", "0"}));
}

void TestSettings::templateIdRules()
{
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    TestFolders::writeFile(userFile(), "[CAL]\nCalModuleContent=\n[TASK]\nTaskModuleZJ=abc\n"
                                       "[PLAN]\nPlan_WeekModualContent2ModuleUsed=7\n");
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("5"));    // empty: the start value stays
    QCOMPARE(settings.snapshot().calModules[1], QStringLiteral("0"));    // missing: no template
    QCOMPARE(settings.snapshot().taskModules[2], QStringLiteral("abc")); // kept as text; users check it
    QCOMPARE(settings.snapshot().planKinds[4].modules[1], QStringLiteral("7"));

    // Within one run an emptied id keeps the last id read.
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("CalModuleContent"), QStringLiteral("12")));
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("12"));
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("CalModuleContent"), QString()));
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("12"));
}

void TestSettings::checkStatesAndPlanKinds()
{
    TestFolders::writeFile(userFile(), "[TASK]\nTaskCheckTree_3=2\nCon_TaskListGroup_Status=0\n"
                                       "Con_TaskListGroup_Type=x\n"
                                       "[PLAN]\nPlan_WeekModualWork=1\nPlan_DayModualWork=2 \nPlan_YearModuleWork=02\n"
                                       "PlanCheckTree_13=1\n[MAIN]\nMainDefaultModual=NavPagePlan\n"
                                       "MainCloseMinApp=5\n[CAL]\nCalCheckBoxSat=1\nCalCheckBoxMon=no\n");
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    settings.LoadUserSettings();
    const SettingsSnapshot& s = settings.snapshot();
    for (int n = 0; n < 16; ++n)
        QCOMPARE(s.taskCheckTree[static_cast<size_t>(n)], n == 3 ? 2 : 1);
    QCOMPARE(s.planCheckTree[13], 1);
    QCOMPARE(s.planCheckTree[12], 2);
    QCOMPARE(s.taskListGroups[5], 0);
    QCOMPARE(s.taskListGroups[4], -1);
    QVERIFY(!s.planKinds[4].inUse());
    QVERIFY(s.planKinds[5].inUse());  // blanks around a value are not part of it
    QVERIFY(!s.planKinds[1].inUse()); // only the exact text "2" counts
    QCOMPARE(s.mainDefaultModual, QStringLiteral("NavPagePlan"));
    QVERIFY(s.mainCloseMinApp);
    QVERIFY(s.calWorkDays[6]);
    QVERIFY(s.calWorkDays[1]); // not a number: the default
}

void TestSettings::emptyDataFolderIsReported()
{
    UserSettings settings(m_prompter);
    settings.LoadUserSettings();
    QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("user folder initial error!")});
    QVERIFY(!settings.WriteUserSetting(QStringLiteral("MAIN"), QStringLiteral("X"), QStringLiteral("1")));
    QCOMPARE(settings.snapshot().calStartTime, QStringLiteral("8:00"));
}

void TestSettings::readAndWriteOneKey()
{
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    QCOMPARE(settings.ReadUserSetting(QStringLiteral("CAL"), QStringLiteral("DefaultDisplay"), QStringLiteral("1")),
             QStringLiteral("1"));
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("DefaultDisplay"), QStringLiteral("3")));
    QVERIFY(QFile::exists(userFile()));
    QCOMPARE(settings.ReadUserSetting(QStringLiteral("cal"), QStringLiteral("defaultdisplay"), QStringLiteral("1")),
             QStringLiteral("3"));
}

void TestSettings::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QColor>("painted");
    QTest::newRow("name") << "clRed"
                          << "clRed" << QColor(255, 0, 0);
    QTest::newRow("name any case") << "CLMAROON"
                                   << "clMaroon" << QColor(128, 0, 0);
    QTest::newRow("hex BGR") << "$00336699"
                             << "$00336699" << QColor(0x99, 0x66, 0x33);
    QTest::newRow("hex of named") << "$000000FF"
                                  << "clRed" << QColor(255, 0, 0);
    QTest::newRow("decimal") << "255"
                             << "clRed" << QColor(255, 0, 0);
    QTest::newRow("unknown") << "reddish"
                             << "clBlue" << QColor(0, 0, 255);
    QTest::newRow("system") << "clInfoText"
                            << "clInfoText" << QColor();
}

void TestSettings::colours()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(QColor, painted);
    const ColorValue value = colorFromText(text, colorFromText(QStringLiteral("clBlue"), 0));
    QCOMPARE(colorToText(value), written);
    QVERIFY(toQColor(value).isValid());
    if (painted.isValid())
        QCOMPARE(toQColor(value), painted);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
