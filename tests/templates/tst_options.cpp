/*
 * Tests the options window against an account of its own: values go from the settings into the
 * controls, through the confirm or cancel button, and back into the file and the settings
 * snapshot. Before each test, init builds the account and a fixed set of templates, and the tests
 * name templates by the ids those rows get. Changes to settings or language come before
 * openWindow, which builds the window whose controls are then looked up by object name. Further
 * tests check that new task records follow the same choices, also after a change of program
 * language, and that the main window's commands open the right window.
 */
#include "TemplateTestSupport.h"

#include "core/storage/UserSettingsKeys.h"
#include "mainwindow/Main.h"
#include "options/ConfigForm.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "templates/TemplatePlaces.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace TemplateTest;

class TestOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsOfferLanguageAndKind_data();
    void listsOfferLanguageAndKind();
    void showsFileValues();
    void confirmWritesEveryKeyInOrder();
    void confirmReloadsSnapshot();
    void nextTaskUsesNewTemplate();
    void cancelWritesNothing();
    void planKindSwitchedOffWritesOne();
    void planChoiceKeptBetweenKinds();
    void idsThatAreNotNumbers_data();
    void idsThatAreNotNumbers();
    void choicesOfAnotherLanguageKept();
    void newRecordsTakeTheLanguagesTemplates();
    void mainWindowOpensWindows_data();
    void mainWindowOpensWindows();

private:
    void openWindow();
    // Gives null when no child has that name and type, and callers use the result directly, so the
    // name must match the control's object name exactly.
    template <class T> T* control(const char* name) const { return m_window->findChild<T*>(QLatin1String(name)); }
    QComboBox* list(const char* name) const { return control<QComboBox>(name); }
    QStringList names(const char* listName) const;
    // Rows are addressed by position; the tests rely on 1 being the year, 3 the month and 4 the
    // week plan.
    QTreeWidgetItem* planKind(int i) const { return control<QTreeWidget>("PlanModualTree")->topLevelItem(i); }
    /// Picks the entry of a list with the keyboard until it shows the template name, as a user does.
    void pick(const char* listName, const QString& name);
    void confirm() { QTest::mouseClick(control<QPushButton>("RzButtonConfirm"), Qt::LeftButton); }
    QString settingsText() const { return QString::fromUtf8(TestFolders::readFile(m_t->settings.filePath())); }

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TConfigFor> m_window;
};

void TestOptions::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(openAccount(*m_t));
    QCOMPARE(m_t->language.code(), QStringLiteral("eng"));
    // The ids follow the row order: 1 Eng content, 2 Eng summary, 3 and 4 the Chinese pair, 5 My
    // content, 6 My summary, 7 Odd kind. The tests write and expect these numbers, so a row added
    // in the middle would break them.
    setTemplates(*m_t, {{"1", "eng", "Eng content", {}, {}},
                        {"2", "eng", "Eng summary", {}, {}},
                        {"1", "chs", "中文内容", {}, {}},
                        {"2", "chs", "中文总结", {}, {}},
                        {"1", "self", "My content", {}, {}},
                        {"2", "self", "My summary", {}, {}},
                        {"3", "self", "Odd kind", {}, {}}});
}

// Runs after every test, a failed one included. The window goes before the context it was built
// on.
void TestOptions::cleanup()
{
    SessionTest::stopWatchers();
    m_window.reset();
    m_t.reset();
}

// Calling it again replaces the window, so a second call shows what the settings hold by then; the
// new window is built before the old one is destroyed.
void TestOptions::openWindow()
{
    m_window = std::make_unique<TConfigFor>(m_t->context);
    m_window->show();
}

QStringList TestOptions::names(const char* listName) const
{
    QStringList result;
    for (int i = 0; i < list(listName)->count(); ++i)
        result.append(list(listName)->itemText(i));
    return result;
}

// A failed check in here by default leaves only this helper; the calling test is marked failed but
// goes on.
void TestOptions::pick(const char* listName, const QString& name)
{
    QComboBox* box = list(listName);
    const int wanted = box->findText(name);
    QVERIFY2(wanted >= 0, qPrintable(name));
    // A list without a selection has index -1, which is below every entry, so Down walks it to the
    // wanted one. Each press has to move the selection for the loops to end.
    while (box->currentIndex() < wanted)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > wanted)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), name);
}

void TestOptions::listsOfferLanguageAndKind_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QStringList>("offered");

    // The English templates plus the "self" ones, in id order. The Chinese rows and the row of
    // kind 3 must stay out of every list.
    const QStringList content{"Eng content", "My content"};
    const QStringList summary{"Eng summary", "My summary"};
    QTest::newRow("calendar content") << "CalModuleContent" << content;
    QTest::newRow("calendar analysis") << "CalModuleAnalysis" << content;
    QTest::newRow("calendar summary") << "CalModuleZJ" << summary;
    QTest::newRow("task content") << "TaskModuleContent" << content;
    QTest::newRow("task analysis") << "TaskModuleAnalysis" << content;
    QTest::newRow("task summary") << "TaskModuleZJ" << summary;
    QTest::newRow("plan main") << "PlanModuleContent" << content;
    QTest::newRow("plan capability") << "PlanModuleContent2" << content;
    QTest::newRow("plan summary") << "PlanModuleZJ" << summary;
}

void TestOptions::listsOfferLanguageAndKind()
{
    QFETCH(QString, listName);
    QFETCH(QStringList, offered);
    openWindow();
    // The plan lists show the choices of the kind selected in the tree, so one is selected before
    // they are read.
    control<QTreeWidget>("PlanModualTree")->setCurrentItem(planKind(0));
    QCOMPARE(names(listName.toLatin1().constData()), offered);
}

void TestOptions::showsFileValues()
{
    m_t->settings.WriteUserSetting("MAIN", "MainDefaultModual", "NavPageTask");
    // Loaded at once because the window takes the start module from the snapshot. The values below
    // are written with no load after them and must still reach the controls.
    m_t->settings.LoadUserSettings();
    m_t->settings.WriteUserSetting("MAIN", "MainCloseMinApp", "1");
    m_t->settings.WriteUserSetting("CAL", "CalCheckBoxSat", "1");
    m_t->settings.WriteUserSetting("CAL", "CalCheckBoxMon", "0");
    m_t->settings.WriteUserSetting("CAL", "CalStartTime", "7:30");
    m_t->settings.WriteUserSetting("CAL", "CalEndTime", "25:00");
    m_t->settings.WriteUserSetting("CAL", "CalModuleZJ", "2");
    m_t->settings.WriteUserSetting("PLAN", "Plan_DayModualWork", "x");
    openWindow();
    QCOMPARE(list("DefaultModual")->currentData().toString(), QStringLiteral("NavPageTask"));
    QVERIFY(control<QCheckBox>("RzCheckBoxMinApp")->isChecked());
    QVERIFY(!control<QCheckBox>("RzCheckBoxPasswordNeed")->isChecked());
    QVERIFY(control<QCheckBox>("CalCheckBoxSat")->isChecked());
    QVERIFY(!control<QCheckBox>("CalCheckBoxMon")->isChecked());
    QVERIFY(control<QCheckBox>("CalCheckBoxTus")->isChecked());
    // Two entries for each of 24 hours; the hour has no leading zero, as in 7:30.
    QCOMPARE(list("CalStartTime")->count(), 48);
    QCOMPARE(list("CalStartTime")->currentText(), QStringLiteral("7:30"));
    // 25:00 is not an entry, so the list stays without a selection instead of falling back to a
    // default.
    QCOMPARE(list("CalEndTime")->currentIndex(), -1);
    QCOMPARE(list("CalModuleZJ")->currentText(), QStringLiteral("Eng summary"));
    QCOMPARE(list("CalModuleContent")->currentText(), QStringLiteral("My content"));
    QCOMPARE(list("TaskModuleZJ")->currentIndex(), -1); // template 8 is not among the rows
    QVERIFY(!control<QGroupBox>("GroupBoxPlanModualSet")->isEnabled());
    QCOMPARE(planKind(1)->text(0), QStringLiteral("Year Plan"));
    QCOMPARE(planKind(1)->checkState(0), Qt::Checked);
    QCOMPARE(planKind(5)->checkState(0), Qt::Checked); // not a number: the default, in use
    QVERIFY(!control<QCheckBox>("RzCheckBoxBackup")->isVisibleTo(m_window.get()));
    auto* pages = control<QTabWidget>("RzPageControl1");
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheetGeneral"));
    QVERIFY(!pages->isTabVisible(pages->indexOf(control<QWidget>("TabSheetRemind"))));

    // Ctrl+Tab goes round the pages shown, and only those.
    const int shown = pages->count() - 2;
    // A hidden tab still counts in count(), so the two hidden pages were taken off above; they are
    // the ones checked for below.
    QStringList round;
    for (int i = 0; i < shown; ++i) {
        QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        round.append(pages->currentWidget()->objectName());
    }
    QVERIFY(!round.contains(QStringLiteral("TabSheetRemind")));
    QVERIFY(!round.contains(QStringLiteral("TabSheetOther")));
    // The last press comes back to the starting page, and as many different names as presses means
    // no page was passed twice or left out.
    QCOMPARE(round.last(), QStringLiteral("TabSheetGeneral"));
    QCOMPARE(QSet<QString>(round.cbegin(), round.cend()).size(), shown);
    // The pages open on their settings, with no picture above them.
    for (const QLabel* label : m_window->findChildren<QLabel*>())
        QVERIFY2(!label->isVisibleTo(m_window.get()) || label->pixmap().isNull(), qPrintable(label->objectName()));
}

void TestOptions::confirmWritesEveryKeyInOrder()
{
    // Without the old file, whatever is read back below was written by the window.
    QFile::remove(m_t->settings.filePath());
    openWindow();
    confirm();
    QStringList keys;
    // Section lines keep their brackets and key lines give the part before the first '=', in file
    // order, so a missing, extra or moved key fails the comparison.
    for (const QString& line : settingsText().split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            keys.append(trimmed);
        else if (trimmed.contains(QLatin1Char('=')))
            keys.append(trimmed.section(QLatin1Char('='), 0, 0).trimmed());
    }
    // The sync page writes its section first: it may keep the window open before anything else is written.
    QStringList expected{"[SYNC]"};
    for (const char* key :
         {UserKeys::SyncServer, UserKeys::SyncUser, UserKeys::SyncEvents, UserKeys::SyncTasks, UserKeys::SyncInterval,
          UserKeys::SyncAfterSave, UserKeys::SyncCertificate, UserKeys::SyncPlainHttp, UserKeys::SyncTimeout})
        expected.append(QLatin1String(key));
    expected << "[MAIN]"
             << "MainDefaultModual"
             << "MainCloseMinApp"
             << "MainReMaxPasswordNeed"
             << "MainBackupOnExit"
             << "MainBackupKeep"
             << "[CAL]";
    for (const char* day : UserKeys::CalWorkDays)
        expected.append(QLatin1String(day));
    expected << "CalStartTime"
             << "CalEndTime"
             << "ReminderDisplay"
             << "ReminderAgent"
             << "CalModuleContent"
             << "CalModuleAnalysis"
             << "CalModuleZJ"
             << "[TASK]";
    for (const char* color : UserKeys::TaskColors)
        expected.append(QLatin1String(color));
    expected << "TaskModuleContent"
             << "TaskModuleAnalysis"
             << "TaskModuleZJ"
             << "[PLAN]";
    // Each kind has four keys made of prefix and suffix: "Plan_MonthModual" and "ZJModuleUsed"
    // give Plan_MonthModualZJModuleUsed. The prefixes are spelt Module for some kinds and Modual
    // for others, so they have to come from the table.
    for (const char* prefix : UserKeys::PlanKindPrefixes) {
        for (const char* suffix : {"ContentModuleUsed", "Content2ModuleUsed", "ZJModuleUsed", "Work"})
            expected.append(QLatin1String(prefix) + QLatin1String(suffix));
    }
    QCOMPARE(keys, expected);
    // A missing file gives the defaults; lists without a selection write the empty text; the start
    // module comes from the snapshot.
    QCOMPARE(settingsValue(*m_t, "MAIN", "MainDefaultModual"), QStringLiteral("NavPageCal"));
    QCOMPARE(settingsValue(*m_t, "CAL", "CalCheckBoxSun"), QStringLiteral("0"));
    QCOMPARE(settingsValue(*m_t, "CAL", "CalCheckBoxFri"), QStringLiteral("1"));
    QCOMPARE(settingsValue(*m_t, "CAL", "CalStartTime"), QStringLiteral("8:00"));
    QCOMPARE(settingsValue(*m_t, "CAL", "CalEndTime"), QStringLiteral("18:00"));
    // settingsValue gives "<missing>" for an absent key, so an empty result shows that the key was
    // written with no value.
    QCOMPARE(settingsValue(*m_t, "CAL", "CalModuleZJ"), QString());
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskColorGuoQi"), QStringLiteral("clMaroon"));
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskColorLowest"), QStringLiteral("clInfoText"));
    // 2 means the kind is in use, 1 that it is switched off.
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_DayModualWork"), QStringLiteral("2"));
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestOptions::confirmReloadsSnapshot()
{
    openWindow();
    QCOMPARE(list("TaskModuleContent")->currentText(), QStringLiteral("My content"));
    pick("TaskModuleContent", QStringLiteral("Eng content"));
    pick("CalModuleZJ", QStringLiteral("Eng summary"));
    pick("DefaultModual", QStringLiteral("Plan"));
    control<QCheckBox>("RzCheckBoxPasswordNeed")->click();
    confirm();
    // Read after confirm, so it shows that the settings were reloaded; a value only written to the
    // file would leave the old id 5 in taskModules[0].
    const SettingsSnapshot& s = m_t->settings.snapshot();
    QCOMPARE(s.taskModules[0], QStringLiteral("1"));
    QCOMPARE(s.calModules[2], QStringLiteral("2"));
    // The list shows "Plan" but stores the page name held as the entry's data.
    QCOMPARE(s.mainDefaultModual, QStringLiteral("NavPagePlan"));
    QVERIFY(s.mainReMaxPasswordNeed);
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskModuleContent"), QStringLiteral("1"));
    QCOMPARE(settingsValue(*m_t, "MAIN", "MainReMaxPasswordNeed"), QStringLiteral("1"));
}

void TestOptions::nextTaskUsesNewTemplate()
{
    // The templates made by init have empty bodies, so this one needs a text to be recognised by.
    // Changing the row in place keeps its id 1.
    sql(*m_t, QStringLiteral("UPDATE TModule SET ModuleContent = ? WHERE ModuleName = 'Eng content'"),
        {bodyWithText(QStringLiteral("Agenda from the chosen template"))});
    openWindow();
    pick("TaskModuleContent", QStringLiteral("Eng content"));
    confirm();
    TTaskFormModify editor(m_t->context);
    QCOMPARE(editor.findChild<RichBodyEdit*>(QStringLiteral("TaskContent"))->toPlainText(),
             QStringLiteral("Agenda from the chosen template"));
}

void TestOptions::cancelWritesNothing()
{
    // Taken before the window opens, so opening it must not change the file either.
    const QByteArray before = TestFolders::readFile(m_t->settings.filePath());
    openWindow();
    pick("TaskModuleContent", QStringLiteral("Eng content"));
    control<QCheckBox>("CalCheckBoxSun")->click();
    planKind(4)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(control<QPushButton>("RzButtonCancel"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(TestFolders::readFile(m_t->settings.filePath()), before);
    // Id 5 is the default, so the pick of id 1 did not reach the snapshot.
    QCOMPARE(m_t->settings.snapshot().taskModules[0], QStringLiteral("5"));
}

void TestOptions::planKindSwitchedOffWritesOne()
{
    openWindow();
    QCOMPARE(planKind(4)->text(0), QStringLiteral("Week Plan"));
    planKind(4)->setCheckState(0, Qt::Unchecked);
    confirm();
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_WeekModualWork"), QStringLiteral("1"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_MonthModualWork"), QStringLiteral("2"));
    QVERIFY(!m_t->settings.snapshot().planKinds[4].inUse());
    openWindow();
    QCOMPARE(planKind(4)->checkState(0), Qt::Unchecked);
}

void TestOptions::planChoiceKeptBetweenKinds()
{
    m_t->settings.WriteUserSetting("PLAN", "Plan_MonthModualContentModuleUsed", "5");
    m_t->settings.WriteUserSetting("PLAN", "Plan_LifeModuleZJModuleUsed", "6");
    openWindow();
    auto* kinds = control<QTreeWidget>("PlanModualTree");
    kinds->setCurrentItem(planKind(1));
    QVERIFY(control<QGroupBox>("GroupBoxPlanModualSet")->isEnabled());
    QCOMPARE(control<QGroupBox>("GroupBoxPlanModualSet")->title(), QStringLiteral("Year Plan"));
    pick("PlanModuleContent", QStringLiteral("Eng content"));
    pick("PlanModuleZJ", QStringLiteral("My summary"));

    // Leaving the year plan must put its picks aside: the same lists now show the month plan's own
    // id 5 and no summary selection.
    kinds->setCurrentItem(planKind(3));
    QCOMPARE(control<QGroupBox>("GroupBoxPlanModualSet")->title(), QStringLiteral("Month Plan"));
    QCOMPARE(list("PlanModuleContent")->currentText(), QStringLiteral("My content"));
    QCOMPARE(list("PlanModuleZJ")->currentIndex(), -1);

    // The year picks have not been confirmed at this point, so they can only come from what the
    // window itself remembers.
    kinds->setCurrentItem(planKind(1));
    QCOMPARE(list("PlanModuleContent")->currentText(), QStringLiteral("Eng content"));
    QCOMPARE(list("PlanModuleZJ")->currentText(), QStringLiteral("My summary"));
    confirm();
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleContentModuleUsed"), QStringLiteral("1"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleZJModuleUsed"), QStringLiteral("6"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_MonthModualContentModuleUsed"), QStringLiteral("5"));
    // A kind never selected keeps its ids.
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_LifeModuleZJModuleUsed"), QStringLiteral("6"));
    QCOMPARE(m_t->settings.snapshot().planKinds[1].modules[0], QStringLiteral("1"));
}

void TestOptions::idsThatAreNotNumbers_data()
{
    QTest::addColumn<QString>("stored");

    QTest::newRow("word") << "abc";
    // Starts with the existing id 1, so reading just the leading digits would wrongly select Eng
    // content.
    QTest::newRow("SQL") << "1 OR 1=1";
    QTest::newRow("negative") << "-1";
    // Trimmed to empty on the way, so the test expects an empty value back.
    QTest::newRow("blanks") << "   ";
    QTest::newRow("long") << QStringLiteral("9").repeated(150);
}

void TestOptions::idsThatAreNotNumbers()
{
    QFETCH(QString, stored);
    m_t->settings.WriteUserSetting("CAL", "CalModuleContent", stored);
    m_t->settings.WriteUserSetting("TASK", "TaskModuleZJ", stored);
    m_t->settings.WriteUserSetting("PLAN", "Plan_YearModuleContentModuleUsed", stored);
    openWindow();
    QCOMPARE(list("CalModuleContent")->currentIndex(), -1);
    QCOMPARE(list("TaskModuleZJ")->currentIndex(), -1);
    control<QTreeWidget>("PlanModualTree")->setCurrentItem(planKind(1));
    QCOMPARE(list("PlanModuleContent")->currentIndex(), -1);
    confirm();
    // Ids the lists cannot show go back as they were read.
    QCOMPARE(settingsValue(*m_t, "CAL", "CalModuleContent"), stored.trimmed());
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskModuleZJ"), stored.trimmed());
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleContentModuleUsed"), stored.trimmed());
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestOptions::choicesOfAnotherLanguageKept()
{
    // The program's settings file holds the language, so it is written first and then loaded. A
    // failed check in the lambda leaves only the lambda.
    const auto useLanguage = [this](const char* code) {
        QVERIFY(IniFile(m_t->program.settingsFilePath())
                    .writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), QLatin1String(code)));
        m_t->language.LoadLanguage(m_t->program);
        QCOMPARE(m_t->language.code(), QLatin1String(code));
    };
    // Chosen while the program spoke Chinese: templates 3 (content) and 4 (summary).
    useLanguage("chs");
    openWindow();
    pick("CalModuleContent", QStringLiteral("中文内容"));
    pick("TaskModuleZJ", QStringLiteral("中文总结"));
    control<QTreeWidget>("PlanModualTree")->setCurrentItem(planKind(1));
    pick("PlanModuleContent", QStringLiteral("中文内容"));
    pick("PlanModuleZJ", QStringLiteral("中文总结"));
    confirm();

    // In English the lists show the English templates for the same places, which new records take; confirming
    // after another pick keeps the Chinese choices in the file all the same.
    useLanguage("eng");
    openWindow();
    QCOMPARE(list("CalModuleContent")->currentText(), QStringLiteral("Eng content"));
    pick("CalModuleZJ", QStringLiteral("Eng summary"));
    control<QTreeWidget>("PlanModualTree")->setCurrentItem(planKind(1));
    QCOMPARE(list("PlanModuleContent")->currentText(), QStringLiteral("Eng content"));
    pick("PlanModuleContent2", QStringLiteral("My content"));
    confirm();
    // The list showed Eng content, id 1, but it was not picked there, so the stored 3 must
    // survive. Only the two lists picked in English change, to 2 and 5.
    QCOMPARE(settingsValue(*m_t, "CAL", "CalModuleContent"), QStringLiteral("3"));
    QCOMPARE(settingsValue(*m_t, "CAL", "CalModuleZJ"), QStringLiteral("2"));
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskModuleZJ"), QStringLiteral("4"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleContentModuleUsed"), QStringLiteral("3"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleContent2ModuleUsed"), QStringLiteral("5"));
    QCOMPARE(settingsValue(*m_t, "PLAN", "Plan_YearModuleZJModuleUsed"), QStringLiteral("4"));
    // The snapshot keeps the chosen id too; the English template takes its place in the list, not
    // in the settings.
    QCOMPARE(m_t->settings.snapshot().calModules[0], QStringLiteral("3"));
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestOptions::newRecordsTakeTheLanguagesTemplates()
{
    // Shipped templates of both languages marked for the same places, one English one with no Chinese
    // counterpart, all chosen while the account spoke English.
    setTemplates(*m_t,
                 {{"1", "eng", "Notes", bodyWithText(QStringLiteral("Notes")), QStringLiteral(",Task_Content")},
                  {"1", "eng", "Skills", bodyWithText(QStringLiteral("Skills")), QStringLiteral(",Task_Analysis")},
                  {"1", "chs", "会议", bodyWithText(QStringLiteral("会议")), QStringLiteral(",Cal_Content")},
                  {"1", "chs", "记录", bodyWithText(QStringLiteral("记录")), QStringLiteral(",Task_Content")}});
    // Ids again follow the rows: 1 Notes, 2 Skills, 3 会议, 4 记录. These writes go past the settings
    // object, so LoadUserSettings has to follow to bring them into the snapshot.
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeString(QStringLiteral("TASK"), QStringLiteral("TaskModuleContent"), QStringLiteral("1")));
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeString(QStringLiteral("TASK"), QStringLiteral("TaskModuleAnalysis"), QStringLiteral("2")));
    m_t->settings.LoadUserSettings();
    QVERIFY(IniFile(m_t->program.settingsFilePath())
                .writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), QStringLiteral("chs")));
    m_t->language.LoadLanguage(m_t->program);

    TTaskFormModify editor(m_t->context);
    // Id 1 is marked ",Task_Content", and so is the Chinese id 4, which takes its place. Id 3 is
    // also Chinese and of kind 1 but marked for the calendar, so taking the first Chinese template
    // would fail here.
    QCOMPARE(editor.findChild<RichBodyEdit*>(QStringLiteral("TaskContent"))->toPlainText(), QStringLiteral("记录"));
    // No Chinese template is marked ",Task_Analysis", so the chosen English one is used.
    QCOMPARE(editor.findChild<RichBodyEdit*>(QStringLiteral("TaskAnalysis"))->toPlainText(), QStringLiteral("Skills"));
    // Options names what new records take, whatever its language, and confirming keeps the file's choices.
    openWindow();
    QCOMPARE(list("TaskModuleContent")->currentText(), QStringLiteral("记录"));
    QCOMPARE(list("TaskModuleAnalysis")->currentText(), QStringLiteral("Skills"));
    // Nothing was picked, so confirming must not store the shown 4 in place of 1.
    confirm();
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskModuleContent"), QStringLiteral("1"));
    QCOMPARE(settingsValue(*m_t, "TASK", "TaskModuleAnalysis"), QStringLiteral("2"));
}

void TestOptions::mainWindowOpensWindows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");

    QTest::newRow("tools, option") << "N10"
                                   << "TabSheetGeneral";
    QTest::newRow("plan toolbar, config") << "RzToolButtonPlanConfig"
                                          << "TabSheetPlan";
    // An empty page tells the test to expect TModualFor instead of the options window.
    QTest::newRow("tools, modual") << "N19"
                                   << "";
}

void TestOptions::mainWindowOpensWindows()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    TMainForm main(m_t->context);
    main.show();
    auto* command = main.findChild<QAction*>(action);
    QVERIFY(command && command->isEnabled());
    // Stays as it is when no window comes up, which tells that case from the empty page expected
    // for TModualFor.
    QString shownPage = QStringLiteral("<none>");
    std::shared_ptr<bool> seen;
    // The watcher must be in place before the command is triggered: a modal window holds trigger()
    // until it closes, so the callback has to read the page and reject the window for the test to
    // go on.
    if (page.isEmpty()) {
        seen = SessionTest::whenModal<TModualFor>([&shownPage](TModualFor* window) {
            shownPage.clear();
            window->reject();
        });
    } else {
        seen = SessionTest::whenModal<TConfigFor>([&shownPage](TConfigFor* window) {
            shownPage = window->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->currentWidget()->objectName();
            window->reject();
        });
    }
    command->trigger();
    QVERIFY(*seen);
    QCOMPARE(shownPage, page);
}

// Creates a QApplication, which the widgets in these tests need before any of them is built.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
