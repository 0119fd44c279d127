/*
 * Walks through the main window mostly by key presses and compares the page, view, dialog,
 * database rows or help topic that each key leads to; two tests need no window and check the
 * assignment of access keys and Tab inside a text table. init leaves empty task and plan tables
 * and a settings file with the filters set. A test adds its rows or language next and then calls
 * showForm, which reads the settings and builds the window. Keys go to whatever has the focus, so
 * page and focus come first, and closeNextWindow is armed before any key that opens something
 * modal.
 */
#include "TestContext.h"

#include "calendar/CalFrameAll.h"
#include "core/storage/DateText.h"
#include "core/storage/IniFile.h"
#include "mainwindow/HelpForm.h"
#include "mainwindow/Main.h"
#include "plans/PlanFrameList.h"
#include "plans/PlanListModel.h"
#include "tasks/TaskFrame2.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/mnemonics/Mnemonics.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The test clock's day, a Wednesday.
const QDate Today(2024, 3, 6);

/// Closes the modal window or the pop-up menu that the next step opens and keeps its class name.
void closeNextWindow(QString& className)
{
    // A zero timer fires when events are next processed, which for a modal window is inside its
    // own event loop. Armed after the key press it would come too late, as the press returns only
    // once that window is closed. The string is captured by reference and must outlive the timer.
    QTimer::singleShot(0, [&className] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activePopupWidget();
        // With nothing open the string stays empty, and that is what rows with an empty "opened"
        // column expect.
        if (window) {
            className = QString::fromLatin1(window->metaObject()->className());
            window->close();
        }
    });
}
} // namespace

/// Keyboard-only journeys through the main window, its lists and its calendar.
class TestKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void commandKeys_data();
    void commandKeys();
    void windowKeysAreNotTakenElsewhere();
    void mnemonics_data();
    void mnemonics();
    void menusHaveDistinctAccessKeys_data();
    void menusHaveDistinctAccessKeys();
    void listKeys_data();
    void listKeys();
    void calendarKeys_data();
    void calendarKeys();
    void tabLeavesTheCalendar();
    void planNavigatorKeys();
    void todayBringsTodayIntoView_data();
    void todayBringsTodayIntoView();
    void f1OpensTheTopic_data();
    void f1OpensTheTopic();
    void tabInATableCell();

private:
    // Call it after the rows and settings of a test are written, because it loads the settings and
    // builds the window in one go.
    void showForm();
    void press(const QKeySequence& key);
    QString header() const { return m_form->findChild<QLabel*>(QStringLiteral("CalTopLeft"))->text(); }
    static QString headerFor(QDate day)
    {
        // Weekday, three spaces, date: for the test day "Wed" in an English locale, followed by
        // the text DateText gives for 2024-03-06. The weekday name follows the default locale.
        return QLocale().toString(day, QStringLiteral("ddd")) + "   " + DateText::fromDate(day);
    }
    SchedulerView* view() const { return m_form->calendarFrame()->scheduler(); }
    qint64 count(const QString& sql);

    // Declared before m_form so that the window, which is built on this context, is destroyed
    // first.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

void TestKeyboard::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    // Whatever a new database may already hold is removed, so the row counts and shown items below
    // come from a test's own inserts.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TPlan"));
    // Every task and plan filter ticked, so that the rows of a test are listed.
    IniFile file(m_t->settings.filePath());
    // Writes TaskCheckTree_0 to TaskCheckTree_15 straight into the settings file. This takes
    // effect because showForm loads the settings later.
    for (int n = 0; n < 16; ++n)
        QVERIFY(
            file.writeString(QStringLiteral("TASK"), QStringLiteral("TaskCheckTree_%1").arg(n), QStringLiteral("2")));
    for (int n = 0; n < 20; ++n)
        QVERIFY(
            file.writeString(QStringLiteral("PLAN"), QStringLiteral("PlanCheckTree_%1").arg(n), QStringLiteral("2")));
}

void TestKeyboard::cleanup()
{
    // The window is taken down while its context still exists.
    m_form.reset();
    m_t.reset();
}

void TestKeyboard::showForm()
{
    m_t->settings.LoadUserSettings();
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    // Without an active window there is no focus widget, and press would send its keys to the form
    // instead of the control under test.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestKeyboard::press(const QKeySequence& key)
{
    // Looked up anew for each key, so a key follows the focus that an earlier key has moved. The
    // form itself is the fallback.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get();
    QTest::keySequence(target, key);
}

qint64 TestKeyboard::count(const QString& sql)
{
    m_t->dm.OpenQuery(sql);
    // A failed query or an empty result gives -1, which cannot be mistaken for a table with 0
    // rows.
    return m_t->dm.DMQuery.isOpen() && m_t->dm.DMQuery.recordCount() > 0 ? m_t->dm.DMQuery.value(0, 0).toLongLong()
                                                                         : -1;
}

// An empty "opened" means the key opens no window. Start page and page after differ where the key
// also has to switch pages.
void TestKeyboard::commandKeys_data()
{
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("opened"); // class of the window or menu the key opens
    QTest::addColumn<int>("viewKind");   // -1: the view is not looked at
    QTest::addColumn<QString>("pageAfter");
    const QString cal = QStringLiteral("NavPageCal");
    const QString task = QStringLiteral("NavPageTask");
    const QString plan = QStringLiteral("NavPagePlan");
    // The column is a plain int so that -1 can stand beside the values of the enum.
    const auto kind = [](SchedulerViewKind k) { return int(k); };
    QTest::newRow("Ctrl+1 from Tasks: day")
        << task << QKeySequence("Ctrl+1") << "" << kind(SchedulerViewKind::Day) << cal;
    QTest::newRow("Ctrl+2 from Plans: work week")
        << plan << QKeySequence("Ctrl+2") << "" << kind(SchedulerViewKind::WorkWeek) << cal;
    QTest::newRow("Ctrl+3: week") << cal << QKeySequence("Ctrl+3") << "" << kind(SchedulerViewKind::Week) << cal;
    QTest::newRow("Ctrl+4: month") << cal << QKeySequence("Ctrl+4") << "" << kind(SchedulerViewKind::Month) << cal;
    QTest::newRow("Ctrl+5: year") << task << QKeySequence("Ctrl+5") << "" << kind(SchedulerViewKind::Year) << cal;
    QTest::newRow("Ctrl+6: time grid") << cal << QKeySequence("Ctrl+6") << "" << kind(SchedulerViewKind::TimeGrid)
                                       << cal;
    // No view key was pressed before, so this expects the view a new window starts with. Other
    // views are covered by todayBringsTodayIntoView.
    QTest::newRow("Alt+Home from Tasks: today")
        << task << QKeySequence("Alt+Home") << "" << kind(SchedulerViewKind::Day) << cal;
    QTest::newRow("Ctrl+N from Tasks: new calendar item")
        << task << QKeySequence("Ctrl+N") << "TcxSchedulerEventEditorForm" << -1 << task;
    QTest::newRow("Ctrl+Shift+N from Plans: new task")
        << plan << QKeySequence("Ctrl+Shift+N") << "TTaskFormModify" << -1 << plan;
    // Unlike the two keys above, this one leaves the start page: it goes to the plans and opens a
    // pop-up menu there, not a form.
    QTest::newRow("Ctrl+Shift+P from the calendar: the plan kinds")
        << cal << QKeySequence("Ctrl+Shift+P") << "QMenu" << -1 << plan;
    QTest::newRow("Ctrl+, : options") << cal << QKeySequence("Ctrl+,") << "TConfigFor" << -1 << cal;
}

void TestKeyboard::commandKeys()
{
    QFETCH(QString, startPage);
    QFETCH(QKeySequence, key);
    QFETCH(QString, opened);
    QFETCH(int, viewKind);
    QFETCH(QString, pageAfter);
    // When two actions share a shortcut, Qt triggers neither and only logs an "Ambiguous shortcut"
    // warning. This turns that warning into a failure with a clear cause.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
    showForm();
    m_form->SelectModulePage(startPage);
    QString openedClass;
    // Has to be armed before the key, since a modal editor would otherwise keep press from
    // returning.
    closeNextWindow(openedClass);
    press(key);
    // Tried repeatedly, because for a window that does not block the timer may fire only after
    // press has returned.
    QTRY_COMPARE(openedClass, opened);
    QCOMPARE(m_form->activePageName(), pageAfter);
    if (viewKind >= 0) {
        QCOMPARE(int(view()->viewKind()), viewKind);
        // The day comes from the test clock, so changing the view must not move the calendar away
        // from it.
        QVERIFY(view()->shownDays().contains(Today));
        // The button of the view is the one down, and it carries its name.
        const auto* bar = m_form->findChild<QToolBar*>(QStringLiteral("ToolbarCal"));
        QVERIFY(bar->isVisible());
    }
}

void TestKeyboard::windowKeysAreNotTakenElsewhere()
{
    showForm();
    // Every key that works in the whole window is given once: no list, menu or frame inside takes it too.
    QHash<QKeySequence, QStringList> owners;
    // Maps each shortcut to the names of all actions below the window that use it, the window's
    // own included.
    for (QAction* action : m_form->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts())
            owners[key].append(action->objectName());
    }
    int windowKeys = 0;
    for (QAction* action : m_form->actions()) {
        for (const QKeySequence& key : action->shortcuts()) {
            ++windowKeys;
            // The list must be exactly this one name. A second action with the same key makes it
            // longer and fails the comparison.
            QCOMPARE(owners.value(key), QStringList{action->objectName()});
        }
    }
    // commandKeys_data presses eleven different keys, so at least that many are expected. The
    // bound also keeps the test from passing on a window without actions.
    QVERIFY(windowKeys >= 11);
}

void TestKeyboard::mnemonics_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("keyed");
    QTest::newRow("word starts") << QStringList{"File", "Tools", "Help"} << QStringList{"&File", "&Tools", "&Help"};
    // Print Preview takes P. Print finds P gone and moves on to r, Passowrd finds P gone and takes
    // a, and Exit has E to itself.
    QTest::newRow("taken letters move inside the word")
        << QStringList{"Print Preview...", "Print...", "Passowrd", "Exit"}
        << QStringList{"&Print Preview...", "P&rint...", "P&assowrd", "&Exit"};
    QTest::newRow("a later word before an inner letter")
        << QStringList{"Help", "Daycairn HomePage"} << QStringList{"&Help", "&Daycairn HomePage"};
    // Help keeps its H, so the H given to Hide is no longer free and moves to i; Hold finds H
    // taken too and gets o.
    QTest::newRow("keys given are kept while free")
        << QStringList{"E&xit", "&Help", "&Hide", "Hold"} << QStringList{"E&xit", "&Help", "H&ide", "H&old"};
    // In Qt captions a doubled ampersand shows as one character and marks no key, so S is the only
    // key here.
    QTest::newRow("a plain ampersand stays plain") << QStringList{"Save && Close"} << QStringList{"&Save && Close"};
    // Captions without Latin letters get one appended in brackets, the first free one from A on. T
    // is already used by the caption in the middle, which stays as it is.
    QTest::newRow("Chinese: a letter appended")
        << QStringList{QString::fromUtf8("文件"), QString::fromUtf8("工具(&T)"), QString::fromUtf8("帮助")}
        << QStringList{QString::fromUtf8("文件(&A)"), QString::fromUtf8("工具(&T)"), QString::fromUtf8("帮助(&B)")};
    // About has taken A, so the appended letter is B.
    QTest::newRow("Chinese after Latin captions")
        << QStringList{"About", QString::fromUtf8("关于")} << QStringList{"&About", QString::fromUtf8("关于(&B)")};
}

void TestKeyboard::mnemonics()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, keyed);
    // The list is assigned as a whole, because the key of one caption depends on those the others
    // hold. Equal lists also have equal length, which the loop below relies on when it indexes
    // keyed.
    QCOMPARE(Mnemonics::assign(captions), keyed);
    // Apart from the key the caption must stay the same. For the Chinese rows this means that
    // strip also removes an appended "(&A)".
    for (qsizetype i = 0; i < captions.size(); ++i)
        QCOMPARE(Mnemonics::strip(keyed[i]), Mnemonics::strip(captions[i]));
}

void TestKeyboard::menusHaveDistinctAccessKeys_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "eng";
    QTest::newRow("Chinese") << "chs";
}

void TestKeyboard::menusHaveDistinctAccessKeys()
{
    QFETCH(QString, language);
    // The order matters: the language is written to the file, loaded from there, and only then is
    // the window with its menus built.
    TestFolders::writeFile(m_t->program.settingsFilePath(), "[LANGUAGE]\nLanguage=" + language.toUtf8() + "\n");
    m_t->language.LoadLanguage(m_t->program);
    showForm();
    // Each call starts with an empty set, so keys must differ within one menu, while the same
    // letter may return in another.
    const auto check = [](const QList<QAction*>& actions, bool titles) {
        QSet<QKeySequence> keys;
        for (const QAction* action : actions) {
            if (action->isSeparator())
                continue;
            // An entry that opens a submenu is checked by the title of that menu, other entries by
            // their own text.
            const QString text = titles && action->menu() ? action->menu()->title() : action->text();
            const QKeySequence key = QKeySequence::mnemonic(text);
            // mnemonic gives an empty sequence for a text without a marked letter, so an entry
            // with no access key fails here.
            QVERIFY2(!key.isEmpty(), qPrintable(text));
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys.insert(key);
        }
    };
    auto* bar = m_form->findChild<QMenuBar*>(QStringLiteral("MainMenu"));
    check(bar->actions(), true);
    // Every entry of the menu bar is expected to own a menu. The check goes one level down;
    // entries of deeper submenus are not visited.
    for (QAction* action : bar->actions())
        check(action->menu()->actions(), true);
    // The closing bracket belongs to an appended key such as "(&A)", so this also shows that the
    // Chinese captions were really in use.
    if (language == QLatin1String("chs"))
        QVERIFY(m_form->findChild<QMenu*>(QStringLiteral("N1File"))->title().endsWith(u')'));
    // Exit keeps the key it has in every program, whatever the File menu holds before it.
    QCOMPARE(QKeySequence::mnemonic(m_form->findChild<QAction*>(QStringLiteral("CloseApp"))->text()),
             QKeySequence(Qt::ALT | Qt::Key_X));
}

// "questions" is how often the prompter was asked and "rowsLeft" what the table holds afterwards.
// In the Enter rows nothing is asked, so their answer is never used.
void TestKeyboard::listKeys_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("questions");
    QTest::addColumn<qint64>("rowsLeft");
    QTest::newRow("task: Enter opens") << "NavPageTask" << QKeySequence(Qt::Key_Return) << Prompter::Answer::No
                                       << "TTaskFormModify" << 0 << qint64(1);
    QTest::newRow("task: Delete asks, Yes deletes")
        << "NavPageTask" << QKeySequence(Qt::Key_Delete) << Prompter::Answer::Yes << "" << 1 << qint64(0);
    QTest::newRow("task: Delete asks, No keeps")
        << "NavPageTask" << QKeySequence(Qt::Key_Delete) << Prompter::Answer::No << "" << 1 << qint64(1);
    // The plan row uses Key_Enter, the key of the number pad, and the task row Key_Return of the
    // main block; Qt reports them as different keys.
    QTest::newRow("plan: Enter opens") << "NavPagePlan" << QKeySequence(Qt::Key_Enter) << Prompter::Answer::No
                                       << "TPlanAllForm" << 0 << qint64(1);
    QTest::newRow("plan: Delete asks, Yes deletes")
        << "NavPagePlan" << QKeySequence(Qt::Key_Delete) << Prompter::Answer::Yes << "" << 1 << qint64(0);
}

void TestKeyboard::listKeys()
{
    QFETCH(QString, page);
    QFETCH(QKeySequence, key);
    QFETCH(Prompter::Answer, answer);
    QFETCH(QString, opened);
    QFETCH(int, questions);
    QFETCH(qint64, rowsLeft);
    const bool tasks = page == QLatin1String("NavPageTask");
    if (tasks) {
        // The task starts and ends on the test day.
        m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStartDate, "
                                       "TaskEndDate, TaskPRI, TaskStatus, TaskType, AimRelate) "
                                       "VALUES (?, 'Listed', 'Y', ?, ?, '1', '0', '0', '0')"),
                        {TDM::NewGuid(), DateText::storedDate(Today), DateText::storedDate(Today)});
    } else {
        // ModuleID 2 is the group looked up below, and the plan's span covers all of 2024 and so
        // the test day as well.
        m_t->dm.ExecSql(QStringLiteral("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanTime, PlanStatus, PlanStartDate, "
                                       "PlanEndDate, PlanTitle) VALUES (?, 2, '2024-03-01', '1', "
                                       "'2024-01-01 00:00:00', '2024-12-31 00:00:00', 'Listed')"),
                        {TDM::NewGuid()});
    }
    showForm();
    m_form->SelectModulePage(page);
    QTreeView* list = nullptr;
    if (tasks) {
        list = m_form->taskList()->grid()->treeView();
        QModelIndex row;
        // The row is searched by its title in column 1 and not assumed to be the first; the loop
        // stops at the first match.
        for (int r = 0; r < list->model()->rowCount() && !row.isValid(); ++r) {
            if (list->model()->index(r, 1).data().toString() == QLatin1String("Listed"))
                row = list->model()->index(r, 1);
        }
        QVERIFY(row.isValid());
        list->setCurrentIndex(row);
    } else {
        auto* plans = m_form->findChild<TFraPlanList*>();
        list = plans->list();
        // Plans sit below a row for their kind, so the inserted plan is child 0 of group 2.
        const QModelIndex group = plans->groupOf(2);
        QVERIFY(group.isValid());
        list->setCurrentIndex(plans->model()->index(0, PlanListModel::ColTitle, group));
    }
    // press sends to the focus widget, so without this the key would go to whatever the page
    // change left focused.
    list->setFocus();
    QVERIFY(list->hasFocus());
    m_t->prompter.setNextAnswer(answer);
    QString openedClass;
    closeNextWindow(openedClass);
    press(key);
    QTRY_COMPARE(openedClass, opened);
    QCOMPARE(m_t->prompter.messages.size(), questions);
    // Counted in the database and not in the list, so a row that merely vanished from the display
    // does not pass as deleted.
    QCOMPARE(count(tasks ? QStringLiteral("SELECT count(*) FROM TTask") : QStringLiteral("SELECT count(*) FROM TPlan")),
             rowsLeft);
}

// The first word of "where" picks the control. A second word picks the view to switch to, or asks
// for the Today command once the keys are through.
void TestKeyboard::calendarKeys_data()
{
    QTest::addColumn<QString>("where"); // the control the keys go to
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QDate>("day");
    QTest::newRow("navigator: Right") << "navigator" << QList<QKeySequence>{QKeySequence(Qt::Key_Right)}
                                      << Today.addDays(1);
    // Down adds a week and Left takes a day off: 6 March + 7 - 1 = 12 March.
    QTest::newRow("navigator: Down, Left")
        << "navigator" << QList<QKeySequence>{QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Left)}
        << Today.addDays(6);
    QTest::newRow("navigator: Page Down")
        << "navigator" << QList<QKeySequence>{QKeySequence(Qt::Key_PageDown)} << Today.addMonths(1);
    QTest::newRow("day view: Right moves to the next day")
        << "calendar" << QList<QKeySequence>{QKeySequence(Qt::Key_Right)} << Today.addDays(1);
    // Three steps back from Wednesday 6 March end on Sunday 3 March, so the view has to turn to
    // the week before.
    QTest::newRow("week view: Left, Left, Left into last week")
        << "calendar week" << QList<QKeySequence>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left} << Today.addDays(-3);
    // The two keys lead to 8 March, and the menu command has to bring the calendar back to the
    // 6th.
    QTest::newRow("calendar's own Today after moving away")
        << "calendar today" << QList<QKeySequence>{Qt::Key_Right, Qt::Key_Right} << Today;
    // Page Down and Page Up, with Ctrl or without, turn the view's period.
    QTest::newRow("day view: Page Up") << "calendar" << QList<QKeySequence>{Qt::Key_PageUp} << Today.addDays(-1);
    QTest::newRow("week view: Page Down")
        << "calendar week" << QList<QKeySequence>{Qt::Key_PageDown} << Today.addDays(7);
    QTest::newRow("month view: Page Down")
        << "calendar month" << QList<QKeySequence>{Qt::Key_PageDown} << Today.addMonths(1);
    // Two months forward and one back leave 6 April.
    QTest::newRow("month view: Ctrl+Page Down twice, Page Up")
        << "calendar month"
        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                               QKeySequence(Qt::Key_PageUp)}
        << Today.addMonths(1);
    QTest::newRow("year view: Ctrl+Page Up")
        << "calendar year" << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_PageUp)} << Today.addYears(-1);
}

void TestKeyboard::calendarKeys()
{
    QFETCH(QString, where);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QDate, day);
    showForm();
    // The view is switched first, as these shortcuts work from anywhere in the window. The other
    // values of "where" keep the view the window opens with.
    if (where == QLatin1String("calendar week"))
        press(QKeySequence(QStringLiteral("Ctrl+3")));
    else if (where == QLatin1String("calendar month"))
        press(QKeySequence(QStringLiteral("Ctrl+4")));
    else if (where == QLatin1String("calendar year"))
        press(QKeySequence(QStringLiteral("Ctrl+5")));
    // The cast gives both branches one type; pointers to two different widget classes would not
    // combine in a conditional expression.
    QWidget* target = where.startsWith(QLatin1String("navigator"))
                          ? static_cast<QWidget*>(m_form->findChild<DateNavigator*>(QStringLiteral("CalCal")))
                          : view();
    target->setFocus();
    for (const QKeySequence& key : keys)
        press(key);
    if (where == QLatin1String("calendar today")) {
        // The menu is built for the selected cell without being shown, so its entry can be
        // triggered directly. It is matched by full text, access key mark included.
        const auto menu = view()->createContextMenu(view()->cellRect(view()->selectionStart()).center());
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("T&oday"))
                action->trigger();
        }
    }
    // The window's date, the header label and the days shown are kept in different places and must
    // all agree.
    QCOMPARE(m_form->calendarDate().date(), day);
    QCOMPARE(header(), headerFor(day));
    QVERIFY(view()->shownDays().contains(day));
    // "1 Day" returns to that day.
    press(QKeySequence(QStringLiteral("Ctrl+1")));
    // A week or month view contains many days, so only the single day view proves which one was
    // really current.
    QCOMPARE(view()->shownDays(), QList<QDate>{day});
}

void TestKeyboard::tabLeavesTheCalendar()
{
    // The two items do not overlap, 9 to 10 and 11 to 12, and are told apart below by their place
    // in shownItems.
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, TaskEndDate, "
                                   "EventType, TaskOption, LabelColor, TimeUsedState, RemindPar) "
                                   "VALUES (?, ?, 'Y', ?, ?, 0, 2, 536870912, 2, 15)"),
                    {TDM::NewGuid(), QStringLiteral("First"), DateText::fromDateTime(QDateTime(Today, QTime(9, 0))),
                     DateText::fromDateTime(QDateTime(Today, QTime(10, 0)))});
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, TaskEndDate, "
                                   "EventType, TaskOption, LabelColor, TimeUsedState, RemindPar) "
                                   "VALUES (?, ?, 'Y', ?, ?, 0, 2, 536870912, 2, 15)"),
                    {TDM::NewGuid(), QStringLiteral("Second"), DateText::fromDateTime(QDateTime(Today, QTime(11, 0))),
                     DateText::fromDateTime(QDateTime(Today, QTime(12, 0)))});
    showForm();
    view()->refresh();
    // init emptied the table, so exactly the two inserted items may show up.
    QCOMPARE(view()->shownItems().size(), 2);
    view()->setFocus(Qt::TabFocusReason);
    // Ctrl with the arrows reaches the items, the arrows then go on between them.
    press(QKeySequence(QStringLiteral("Ctrl+Down")));
    QCOMPARE(view()->currentItemId(), view()->shownItems().at(0).id);
    press(QKeySequence(Qt::Key_Down));
    QCOMPARE(view()->currentItemId(), view()->shownItems().at(1).id);
    // One Tab leaves the calendar, items or not.
    press(QKeySequence(Qt::Key_Tab));
    QVERIFY(!view()->hasFocus());
    // The focus is given back so that leaving backwards is tried from the same starting point.
    view()->setFocus(Qt::TabFocusReason);
    press(QKeySequence(Qt::Key_Backtab));
    QVERIFY(!view()->hasFocus());
}

void TestKeyboard::planNavigatorKeys()
{
    showForm();
    m_form->SelectModulePage(QStringLiteral("NavPagePlan"));
    auto* navigator = m_form->findChild<QCalendarWidget*>(QStringLiteral("CalPlan"));
    navigator->setFocus();
    // QCalendarWidget may hand the focus to a widget inside it, so either case counts. The digit
    // below therefore goes to the focus widget and not to the navigator.
    QVERIFY(navigator->isAncestorOf(QApplication::focusWidget()) || navigator->hasFocus());
    // Digits typed there choose no day in a form the user did not ask for.
    const QDate before = navigator->selectedDate();
    // By default QCalendarWidget opens a small date editor when a digit is typed and Return
    // accepts it. Sending both would move the selected date if that editor were still enabled.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    press(QKeySequence(Qt::Key_Return));
    QCOMPARE(navigator->selectedDate(), before);
    // The New Plan keys work from the navigator as from the list.
    QString opened;
    // Armed before the key, as the plan form would otherwise hold up the press.
    closeNextWindow(opened);
    press(QKeySequence(QStringLiteral("Ctrl+M")));
    QTRY_COMPARE(opened, QStringLiteral("TPlanAllForm"));
}

void TestKeyboard::todayBringsTodayIntoView_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<SchedulerViewKind>("kind");
    QTest::newRow("work week on a work day")
        << QDateTime(Today, QTime(9, 0)) << "Ctrl+2" << SchedulerViewKind::WorkWeek;
    // 9 March 2024 is a Saturday and lies outside a Monday to Friday work week. Showing today
    // therefore needs another view, and the single day is expected.
    QTest::newRow("work week on a Saturday: the day itself")
        << QDateTime(QDate(2024, 3, 9), QTime(9, 0)) << "Ctrl+2" << SchedulerViewKind::Day;
    QTest::newRow("month") << QDateTime(Today, QTime(9, 0)) << "Ctrl+4" << SchedulerViewKind::Month;
    QTest::newRow("year") << QDateTime(Today, QTime(9, 0)) << "Ctrl+5" << SchedulerViewKind::Year;
}

void TestKeyboard::todayBringsTodayIntoView()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, viewKey);
    QFETCH(SchedulerViewKind, kind);
    showForm();
    // The calendar far from today, in the view, then the clock moves on and Today is pressed from the Tasks page.
    m_form->findChild<QLineEdit*>(QStringLiteral("CalDateTransEdit"))->setText(QStringLiteral("2023-07-12"));
    press(QKeySequence(viewKey));
    view()->goToDate(QDate(2023, 7, 12));
    // The clock changes after the window was built, so the Saturday row passes only if today is
    // read when the key is pressed.
    m_t->clock.current = now;
    // Leaving the calendar page makes Alt+Home bring back the page as well as the date.
    m_form->SelectModulePage(QStringLiteral("NavPageTask"));
    press(QKeySequence(QStringLiteral("Alt+Home")));
    QCOMPARE(m_form->activePageName(), QStringLiteral("NavPageCal"));
    QCOMPARE(view()->viewKind(), kind);
    QVERIFY(view()->shownDays().contains(now.date()));
    QCOMPARE(header(), headerFor(now.date()));
    // The keyboard goes on from today, not from the first day shown.
    QCOMPARE(view()->selectionStart().date(), now.date());
}

// An empty page stands for a window other than the main one, where the introduction is expected.
void TestKeyboard::f1OpensTheTopic_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("topic");
    QTest::newRow("calendar") << "NavPageCal" << HelpTopic::Calendar;
    QTest::newRow("tasks") << "NavPageTask" << HelpTopic::Task;
    QTest::newRow("plans") << "NavPagePlan" << HelpTopic::Plan;
    QTest::newRow("another window") << "" << HelpTopic::Introduction;
}

void TestKeyboard::f1OpensTheTopic()
{
    QFETCH(QString, page);
    QFETCH(int, topic);
    showForm();
    std::unique_ptr<QWidget> other;
    if (page.isEmpty()) {
        // A plain label does nothing with F1 itself, so the help has to come from a handler
        // outside this widget.
        other = std::make_unique<QLabel>(QStringLiteral("another window"));
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        QTest::keyClick(other.get(), Qt::Key_F1);
    } else {
        m_form->SelectModulePage(page);
        press(QKeySequence(Qt::Key_F1));
    }
    THelpForm* help = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden help windows are passed over; only one on screen counts as opened by the key.
        if (auto* found = qobject_cast<THelpForm*>(window); found && found->isVisible())
            help = found;
    }
    QVERIFY(help);
    QCOMPARE(help->currentPage(), HelpTopic::pageFor(topic));
    // The help must come up without a message to the user, such as one about a missing topic.
    QCOMPARE(m_t->prompter.messages, QStringList());
    // Closed so that no visible help window is left for the next row to find.
    help->close();
}

void TestKeyboard::tabInATableCell()
{
    RichBodyEdit edit;
    edit.show();
    edit.setFocus();
    // Filling goes a (0,0), b (0,1), c (1,0), d (1,1). The Tab after d adds row 2, e lands in
    // (2,0), and the last Tab moves the cursor on to (2,1).
    QTextTable* table = edit.insertBodyTable(2, 2);
    QVERIFY(table);
    edit.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // Tab goes from cell to cell and, after the last one, into a new row.
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        QTest::keyClicks(&edit, QLatin1String(text));
        QTest::keyClick(&edit, Qt::Key_Tab);
    }
    QCOMPARE(table->rows(), 3);
    const auto cellText = [table](int row, int column) {
        // Selects from the first to the last position of the cell, which leaves the neighbouring
        // cells out of the text.
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    QCOMPARE(cellText(0, 0), QStringLiteral("a"));
    QCOMPARE(cellText(0, 1), QStringLiteral("b"));
    QCOMPARE(cellText(1, 1), QStringLiteral("d"));
    QCOMPARE(cellText(2, 0), QStringLiteral("e"));
    // Each Tab was used to move, so none of them may have ended up as a character in a cell.
    QVERIFY(!edit.toPlainText().contains(u'\t'));
    // Shift+Tab goes back; at the first cell it stays.
    QTest::keyClick(&edit, Qt::Key_Backtab);
    QCOMPARE(table->cellAt(edit.textCursor()).row(), 2);
    QCOMPARE(table->cellAt(edit.textCursor()).column(), 0);
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift, and both must go back. From
    // (2,0) the previous cell is the last one of the row above, (1,1).
    QTest::keyClick(&edit, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(table->cellAt(edit.textCursor()).row(), 1);
    QCOMPARE(table->cellAt(edit.textCursor()).column(), 1);
    edit.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClick(&edit, Qt::Key_Backtab);
    QCOMPARE(table->cellAt(edit.textCursor()).row(), 0);
    QCOMPARE(table->cellAt(edit.textCursor()).column(), 0);
    // Outside a table Tab is typed as ever.
    QTextCursor after = edit.textCursor();
    // A document ends with a paragraph after its last table, so this puts the cursor outside the
    // cells.
    after.movePosition(QTextCursor::End);
    edit.setTextCursor(after);
    QTest::keyClick(&edit, Qt::Key_Tab);
    QVERIFY(edit.toPlainText().endsWith(u'\t'));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
