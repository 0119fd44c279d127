/*
 * Drives the main window's calendar page with simulated clicks, drags and keys and checks what the
 * user sees against what reaches the TTask table and the settings file. Each test starts from an
 * emptied store, adds rows and CAL settings first and then calls showForm(), because the window
 * takes its starting state from them. The helpers read results back from the database and the file
 * and not from the window, so a display that is right but not stored still fails. Expected dates
 * hang on a test clock set to Wednesday, 6 March 2024.
 */
#include "../richedit/ModalAnswer.h"
#include "TestContext.h"

#include "calendar/RecurringChoiceDialog.h"

#include "calendar/CalFrameAll.h"
#include "calendar/CalendarTaskPane.h"
#include "calendar/TaskPaneModel.h"
#include "core/calendar/CalendarStore.h"
#include "core/storage/DateText.h"
#include "core/storage/IniFile.h"
#include "core/tasks/TaskDrag.h"
#include "mainwindow/Main.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/navpane/NavigationPane.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {
// The test clock's day, a Wednesday.
const QDate Today(2024, 3, 6);
// The Monday of the test clock's week, where the week view starts and where the daily series
// begins.
const QDate Monday(2024, 3, 4);

using Settings = QList<std::pair<QString, QString>>;

/// Closes the modal window that the next step opens (the step's own modal loop runs the timer) and keeps its title.
void closeNextModal(QStringList& titles)
{
    // A zero timer waits until an event loop runs, and the modal window's own loop is the one
    // expected to reach it. It must be set before the click, which does not return while the
    // window is open. The list is held by reference and must outlive the timer; if no window
    // opens, nothing is added and the caller's comparison fails.
    QTimer::singleShot(0, [&titles] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            titles.append(window->windowTitle());
            window->close();
        }
    });
}
} // namespace

// The data functions give the settings, gestures and expected results, and each row gets its own
// store and window through init() and cleanup(). Tests call writeSettings(), addItem() and then
// showForm(), in that order.
class TestCalendarModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startView_data();
    void startView();
    void buttonRemembersView();
    void viewCodes_data();
    void viewCodes();
    void navigatorChoiceSetsButton_data();
    void navigatorChoiceSetsButton();
    void monthFromThirdMarch();
    void viewSwitchKeepsDay_data();
    void viewSwitchKeepsDay();
    void workWeek_data();
    void workWeek();
    void today();
    void workTime_data();
    void workTime();
    void onlyCalendarRowsShown();
    void newCalendarFromTasksPage();
    void newCalendarNeedsOpenStore();
    void doubleClickOpensEditor();
    void dragWritesRow_data();
    void dragWritesRow();
    void itemMenuWritesRow_data();
    void itemMenuWritesRow();
    void subjectInPlace();
    void occurrenceChangesKeepSeries();
    void failedWriteIsReported();
    void deleteFromView_data();
    void deleteFromView();
    void viewButtonsShowPicturesAndNames();
    void taskDateLink();
    void dateTransfer();
    void taskPaneBesideTheCalendar();
    void dragRestingOnAModuleOpensIt();

private:
    void writeSettings(const Settings& cal);
    void showForm();
    QString addItem(const QString& title, const QDateTime& start, const QDateTime& end, const QVariant& calDisplay);
    QVariant field(const QString& id, const QString& name);
    SchedulerView* view() const { return m_form->calendarFrame()->scheduler(); }
    DateNavigator* calCal() const { return m_form->findChild<DateNavigator*>(QStringLiteral("CalCal")); }
    // Finds an action by object name anywhere under the window and gives null for an unknown name,
    // so a renamed button shows up here first.
    QAction* action(const QString& name) const { return m_form->findChild<QAction*>(name); }
    void clickToolButton(const QString& toolbar, const QString& name);
    QString downButton() const;
    QString header() const { return m_form->findChild<QLabel*>(QStringLiteral("CalTopLeft"))->text(); }
    static QString headerFor(QDate day)
    {
        // Short weekday in the current locale, three spaces, then the stored date form. The header
        // label must match this exactly, spaces included.
        return QLocale().toString(day, QStringLiteral("ddd")) + "   " + DateText::fromDate(day);
    }
    QString storedSetting(const QString& key) const;
    void dragOnNavigator(QDate first, QDate last);

    // Declared before m_form so that, even without cleanup(), the window is destroyed first.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

// The order matters: the folder must exist before the settings and the database file are placed in
// it.
void TestCalendarModule::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    // Clears whatever rows a newly opened store holds, so that row counts and shown items in the
    // tests come from addItem() and their own inserts.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
}

// The window was built on the context inside m_t, so it has to go first.
void TestCalendarModule::cleanup()
{
    m_form.reset();
    m_t.reset();
}

// Writes the given keys to the CAL section and loads the settings again. Keys not given stay
// absent, which is how the tests reach the default values.
void TestCalendarModule::writeSettings(const Settings& cal)
{
    IniFile file(m_t->settings.filePath());
    for (const auto& [key, value] : cal)
        QVERIFY(file.writeString(QStringLiteral("CAL"), key, value));
    m_t->settings.LoadUserSettings();
}

// Loads the settings once more, for tests that skip writeSettings(), and waits until the window is
// exposed, since the mouse tests need cell and item rectangles of a laid-out window.
void TestCalendarModule::showForm()
{
    m_t->settings.LoadUserSettings();
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(m_form->calendarFrame());
}

// Adds a plain row, type 0, with a reminder 15 minutes before its start: 09:00 gives 08:45. The
// drag tests rely on that distance. calDisplay may be a null QVariant to store no flag. An empty
// id is returned when the insert did not add exactly one row.
QString TestCalendarModule::addItem(const QString& title, const QDateTime& start, const QDateTime& end,
                                    const QVariant& calDisplay)
{
    const QString id = TDM::NewGuid();
    const int added = m_t->dm.ExecSql(
        QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, TaskEndDate, EventType, "
                       "TaskOption, LabelColor, TimeUsedState, RemindPar, RemindTime) "
                       "VALUES (?, ?, ?, ?, ?, 0, 2, 536870912, 2, 15, ?)"),
        {id, title, calDisplay, DateText::fromDateTime(start), DateText::fromDateTime(end),
         DateText::fromDateTime(start.addSecs(-15 * 60))});
    return added == 1 ? id : QString();
}

// Reads one column straight from the table, with the column name put into the text because SQL
// cannot bind names. A missing row or a closed query gives the marker "<no row>", which the delete
// test expects as its value. The call reuses DMQuery, so results of an earlier query there must be
// read first.
QVariant TestCalendarModule::field(const QString& id, const QString& name)
{
    m_t->dm.OpenQuery(QStringLiteral("SELECT %1 FROM TTask WHERE TaskAutoID = ?").arg(name), {id});
    if (!m_t->dm.DMQuery.isOpen() || m_t->dm.DMQuery.recordCount() == 0)
        return QStringLiteral("<no row>");
    return m_t->dm.DMQuery.value(0, 0);
}

// Clicks the real button and not the action, so the click also fails to count if the action is not
// on that toolbar: widgetForAction() then gives null.
void TestCalendarModule::clickToolButton(const QString& toolbar, const QString& name)
{
    auto* bar = m_form->findChild<QToolBar*>(toolbar);
    QWidget* button = bar->widgetForAction(action(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Collects every checked view button, joined by commas. Two buttons down at once, or none,
// therefore fail a comparison with a single name.
QString TestCalendarModule::downButton() const
{
    QStringList down;
    for (const char* name : {"RzToolButtonCal1day", "RzToolButtonCal5day", "RzToolButtonCal7day",
                             "RzToolButtonCal31day", "RzToolButtonCalYear", "RzToolButtonCalTimeGrid"}) {
        if (action(QLatin1String(name))->isChecked())
            down.append(QLatin1String(name));
    }
    return down.join(u',');
}

// Opens the settings file anew, so the answer is what was written to disk and not what the program
// holds in memory. An absent key gives "<missing>" and cannot pass for a stored value.
QString TestCalendarModule::storedSetting(const QString& key) const
{
    return IniFile(m_t->settings.filePath()).readString(QStringLiteral("CAL"), key, QStringLiteral("<missing>"));
}

// Chooses days as a user would: press on the first, move, release on the last. With both dates
// equal it is a plain click. Both days must be visible in the navigator, or their rectangles are
// empty and the helper stops.
void TestCalendarModule::dragOnNavigator(QDate first, QDate last)
{
    DateNavigator* nav = calCal();
    const QRect from = nav->dayRect(first);
    const QRect to = nav->dayRect(last);
    QVERIFY(!from.isEmpty() && !to.isEmpty());
    QTest::mousePress(nav, Qt::LeftButton, {}, from.center());
    QTest::mouseMove(nav, to.center());
    QTest::mouseRelease(nav, Qt::LeftButton, {}, to.center());
}

void TestCalendarModule::startView_data()
{
    QTest::addColumn<Settings>("cal");
    QTest::addColumn<SchedulerViewKind>("kind");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("button");
    QTest::newRow("missing: the day") << Settings{} << SchedulerViewKind::Day << Today << Today
                                      << "RzToolButtonCal1day";
    QTest::newRow("week") << Settings{{"DefaultDisplay", "7"}} << SchedulerViewKind::Week << Monday << Monday.addDays(6)
                          << "RzToolButtonCal7day";
    // The month is shown in whole weeks from Monday. 1 March 2024 is a Friday, so the grid begins
    // on 26 February, and 31 March is a Sunday and ends it.
    QTest::newRow("month") << Settings{{"DefaultDisplay", "31"}} << SchedulerViewKind::Month << QDate(2024, 2, 26)
                           << QDate(2024, 3, 31) << "RzToolButtonCal31day";
    QTest::newRow("not a number: the day")
        << Settings{{"DefaultDisplay", "week"}} << SchedulerViewKind::Day << Today << Today << "RzToolButtonCal1day";
}

// Whatever view is stored, the header and the navigator start on today alone, even where the first
// day shown is another one.
void TestCalendarModule::startView()
{
    QFETCH(Settings, cal);
    QFETCH(SchedulerViewKind, kind);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, button);
    writeSettings(cal);
    showForm();
    QCOMPARE(view()->viewKind(), kind);
    QCOMPARE(view()->shownDays().first(), first);
    QCOMPARE(view()->shownDays().last(), last);
    QCOMPARE(downButton(), button);
    QCOMPARE(header(), headerFor(Today));
    QCOMPARE(calCal()->selectionFirst(), Today);
    QCOMPARE(calCal()->selectionLast(), Today);
}

// A click on a view button is stored, while a day chosen in the navigator and a view set by code
// are not.
void TestCalendarModule::buttonRemembersView()
{
    showForm();
    clickToolButton("ToolbarCal", "RzToolButtonCal31day");
    QCOMPARE(view()->viewKind(), SchedulerViewKind::Month);
    QCOMPARE(storedSetting("DefaultDisplay"), QStringLiteral("31"));

    // The next show of the window starts on today in the remembered view.
    dragOnNavigator(QDate(2024, 3, 20), QDate(2024, 3, 20));
    // Choosing one day switched to the day view, yet the next show brings back the month. This
    // tells the stored view apart from the one last seen.
    m_form->hide();
    m_form->show();
    QCOMPARE(view()->viewKind(), SchedulerViewKind::Month);
    QVERIFY(view()->shownDays().contains(Today));
    QCOMPARE(header(), headerFor(Today));
    QCOMPARE(downButton(), QStringLiteral("RzToolButtonCal31day"));

    // A view code set by the program is not remembered.
    m_form->ApplyCalendarView(7);
    QCOMPARE(storedSetting("DefaultDisplay"), QStringLiteral("31"));
}

void TestCalendarModule::viewCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<SchedulerViewKind>("kind");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("button");
    // The calendar moved on its own to 13 March (a Wednesday): the calendar date followed it there.
    const QDate monday(2024, 3, 11);
    // 13 March is a Wednesday of the week from 11 to 17 March, so the day, work week and week rows
    // each give different first or last days.
    QTest::newRow("1: the current date") << 1 << SchedulerViewKind::Day << QDate(2024, 3, 13) << QDate(2024, 3, 13)
                                         << "RzToolButtonCal1day";
    QTest::newRow("4: time grid of work days")
        << 4 << SchedulerViewKind::TimeGrid << monday << monday.addDays(4) << "RzToolButtonCalTimeGrid";
    QTest::newRow("5: work week") << 5 << SchedulerViewKind::WorkWeek << monday << monday.addDays(4)
                                  << "RzToolButtonCal5day";
    QTest::newRow("7: week") << 7 << SchedulerViewKind::Week << monday << monday.addDays(6) << "RzToolButtonCal7day";
    QTest::newRow("31: month in whole weeks")
        << 31 << SchedulerViewKind::Month << QDate(2024, 2, 26) << QDate(2024, 3, 31) << "RzToolButtonCal31day";
    QTest::newRow("32: year") << 32 << SchedulerViewKind::Year << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                              << "RzToolButtonCalYear";
    // A code with no view of its own, here 12, falls back to the week.
    QTest::newRow("other: the week") << 12 << SchedulerViewKind::Week << monday << monday.addDays(6)
                                     << "RzToolButtonCal7day";
}

void TestCalendarModule::viewCodes()
{
    QFETCH(int, code);
    QFETCH(SchedulerViewKind, kind);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, button);
    showForm();
    // Moves the scheduler directly and not through the navigator, so its date and the navigator's
    // choice differ. ApplyCalendarView() must start from the former.
    view()->showView(SchedulerViewKind::Day, QDate(2024, 3, 13));
    m_form->ApplyCalendarView(code);
    QCOMPARE(view()->viewKind(), kind);
    QCOMPARE(view()->shownDays().first(), first);
    QCOMPARE(view()->shownDays().last(), last);
    QCOMPARE(downButton(), button);
    QCOMPARE(calCal()->selectionFirst(), Today); // the navigator's choice is left alone
}

// Days is the length of the drag and shrink the number of days taken off again by keyboard. One
// and five days have buttons of their own, 7 to 17 press the week and 18 the month, while six
// presses nothing and leaves the button that was down.
void TestCalendarModule::navigatorChoiceSetsButton_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("shrink");
    QTest::addColumn<QString>("button");
    QTest::newRow("one") << 1 << 0 << "RzToolButtonCal1day";
    QTest::newRow("five") << 5 << 0 << "RzToolButtonCal5day";
    // Pressing the mouse chose one day first; six days leave that button down.
    QTest::newRow("six") << 6 << 0 << "RzToolButtonCal1day";
    // The drag first covers seven days and presses the week button; shrinking to six then leaves
    // it down. The row above ends at six days too but with the day button, so the result depends
    // on the way there.
    QTest::newRow("six after seven") << 7 << 1 << "RzToolButtonCal7day";
    QTest::newRow("seven") << 7 << 0 << "RzToolButtonCal7day";
    QTest::newRow("seventeen") << 17 << 0 << "RzToolButtonCal7day";
    QTest::newRow("eighteen") << 18 << 0 << "RzToolButtonCal31day";
    // Eighteen days press the month button and one day less goes back to the week, which marks the
    // limit from both sides.
    QTest::newRow("eighteen less one") << 18 << 1 << "RzToolButtonCal7day";
}

void TestCalendarModule::navigatorChoiceSetsButton()
{
    QFETCH(int, days);
    QFETCH(int, shrink);
    QFETCH(QString, button);
    // Starting in the month view makes a change to the day or week button visible.
    writeSettings({{"DefaultDisplay", "31"}});
    showForm();
    const QDate first(2024, 3, 12);
    dragOnNavigator(first, first.addDays(days - 1));
    for (int i = 0; i < shrink; ++i)
        QTest::keyClick(calCal(), Qt::Key_Left, Qt::ShiftModifier);
    // For 18 days less one this is 12 March plus 16, the 28th. Choices of more than 14 days are
    // shown in whole weeks, so the first day shown is then Monday the 11th and not the chosen
    // 12th.
    const QDate last = first.addDays(days - 1 - shrink);
    QCOMPARE(downButton(), button);
    // The calendar shows the chosen days; the header shows the day clicked.
    QCOMPARE(view()->shownDays().first(), days - shrink > 14 ? QDate(2024, 3, 11) : first);
    QVERIFY(view()->shownDays().contains(last));
    // Up to 14 days the view must stop at the last chosen day; in whole weeks later days may
    // follow it.
    QVERIFY(!view()->shownDays().contains(last.addDays(1)) || days - shrink > 14);
    // The calendar date is the day where the press began, and shrinking the choice from its end
    // does not move it.
    QCOMPARE(m_form->calendarDate().date(), first);
    QCOMPARE(header(), headerFor(first));
}

// 3 March 2024 is a Sunday, in a week that starts on 26 February. A month worked out from the
// first day of that week would show February, so each day of March is checked.
void TestCalendarModule::monthFromThirdMarch()
{
    showForm();
    dragOnNavigator(QDate(2024, 3, 3), QDate(2024, 3, 3));
    QCOMPARE(view()->shownDays(), QList<QDate>{QDate(2024, 3, 3)});
    clickToolButton("ToolbarCal", "RzToolButtonCal31day");
    QCOMPARE(view()->viewKind(), SchedulerViewKind::Month);
    for (QDate d(2024, 3, 1); d.month() == 3; d = d.addDays(1))
        QVERIFY2(view()->shownDays().contains(d), qPrintable(d.toString()));
    QCOMPARE(view()->shownDays().size() % 7, 0);
    QCOMPARE(downButton(), QStringLiteral("RzToolButtonCal31day"));
}

// Pairs each of the six views with the other five, which gives 30 rows.
void TestCalendarModule::viewSwitchKeepsDay_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    const QStringList views{"RzToolButtonCal1day",  "RzToolButtonCal5day", "RzToolButtonCal7day",
                            "RzToolButtonCal31day", "RzToolButtonCalYear", "RzToolButtonCalTimeGrid"};
    for (const QString& from : views) {
        for (const QString& to : views) {
            if (from != to)
                QTest::newRow(qPrintable(from.mid(13) + " to " + to.mid(13))) << from << to;
        }
    }
}

// The day is a Wednesday, so the default work week from Monday to Friday contains it as well. The
// order from, to, from, to lets a small shift in either direction add up and push the day out of
// view.
void TestCalendarModule::viewSwitchKeepsDay()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    showForm();
    // A Wednesday in neither the first week of its month nor of its year.
    const QDate day(2024, 3, 27);
    dragOnNavigator(day, day);
    // There and back twice: no switch may walk the calendar away from the day.
    for (const QString& button : {from, to, from, to}) {
        clickToolButton("ToolbarCal", button);
        QVERIFY2(view()->shownDays().contains(day), qPrintable(button));
        QCOMPARE(downButton(), button);
        QCOMPARE(m_form->calendarDate().date(), day);
        QCOMPARE(header(), headerFor(day));
        QCOMPARE(calCal()->selectionFirst(), day);
    }
}

void TestCalendarModule::workWeek_data()
{
    QTest::addColumn<Settings>("cal");
    QTest::addColumn<QList<QDate>>("shown");
    const QDate monday(2024, 3, 11);
    QTest::newRow("Monday to Friday") << Settings{}
                                      << QList<QDate>{monday, monday.addDays(1), monday.addDays(2), monday.addDays(3),
                                                      monday.addDays(4)};
    // Tuesday has no key in this row and keeps its default of a work day. Sunday belongs to the
    // end of the week that starts on Monday 11 March, so the days shown are the 12th and the 17th.
    QTest::newRow("Sunday and Tuesday") << Settings{{"CalCheckBoxSun", "1"},
                                                    {"CalCheckBoxMon", "0"},
                                                    {"CalCheckBoxWen", "0"},
                                                    {"CalCheckBoxThu", "0"},
                                                    {"CalCheckBoxFri", "0"}}
                                        << QList<QDate>{monday.addDays(1), monday.addDays(6)};
    // All seven keys are set to 0, since leaving out Monday to Friday would turn them on by
    // default. The result is today, 6 March, and not the 13th that the test chooses.
    Settings none;
    for (const char* key : {"CalCheckBoxSun", "CalCheckBoxMon", "CalCheckBoxTus", "CalCheckBoxWen", "CalCheckBoxThu",
                            "CalCheckBoxFri", "CalCheckBoxSat"})
        none.append({QLatin1String(key), QStringLiteral("0")});
    QTest::newRow("no work day: today alone") << none << QList<QDate>{Today};
}

void TestCalendarModule::workWeek()
{
    QFETCH(Settings, cal);
    QFETCH(QList<QDate>, shown);
    writeSettings(cal);
    showForm();
    dragOnNavigator(QDate(2024, 3, 13), QDate(2024, 3, 13)); // a Wednesday
    clickToolButton("ToolbarCal", "RzToolButtonCal5day");
    QCOMPARE(view()->shownDays(), shown);
    QVERIFY(view()->isTimeGrid());
    QCOMPARE(storedSetting("DefaultDisplay"), QStringLiteral("5"));
}

// Covers both outcomes of the Today button: today is already in view and the days stay put, or it
// is not and the same number of days moves.
void TestCalendarModule::today()
{
    writeSettings({{"DefaultDisplay", "7"}});
    showForm();
    // Another calendar date, the week of today still shown: Today changes nothing in the calendar.
    m_form->findChild<QLineEdit*>(QStringLiteral("CalDateTransEdit"))->setText(QStringLiteral("2024-03-08"));
    QCOMPARE(header(), headerFor(QDate(2024, 3, 8)));
    // Created after the date was typed and before the click, so the count covers the button alone.
    QSignalSpy shownChanged(view(), &SchedulerView::shownDaysChanged);
    clickToolButton("ToolbarCal", "RzToolButtonCalToday");
    QCOMPARE(shownChanged.size(), 0);
    QCOMPARE(view()->viewKind(), SchedulerViewKind::Week);
    QCOMPARE(view()->shownDays().first(), Monday);
    QCOMPARE(header(), headerFor(Today));
    // The button sets the clock's full date and time, unlike a typed date, which gives midnight.
    QCOMPARE(m_form->calendarDate(), m_t->clock.now());
    QCOMPARE(downButton(), QStringLiteral("RzToolButtonCal7day"));

    // Three days of another week: they move to start on today.
    dragOnNavigator(QDate(2024, 3, 18), QDate(2024, 3, 20));
    clickToolButton("ToolbarCal", "RzToolButtonCalToday");
    // Three days from 18 to 20 March become three days from 6 to 8 March. The navigator does not
    // follow with a span but selects today alone.
    QCOMPARE(view()->shownDays(), (QList<QDate>{Today, Today.addDays(1), Today.addDays(2)}));
    QCOMPARE(calCal()->selectionFirst(), Today);
    QCOMPARE(calCal()->selectionLast(), Today);
    QCOMPARE(header(), headerFor(Today));
}

// Days are numbered from Monday as 1 to Sunday as 7, so Saturday on and Monday off gives 2 to 6.
void TestCalendarModule::workTime_data()
{
    QTest::addColumn<Settings>("cal");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QSet<int>>("days");
    QTest::newRow("defaults") << Settings{} << QTime(8, 0) << QTime(18, 0) << QSet<int>{1, 2, 3, 4, 5};
    QTest::newRow("set") << Settings{{"CalStartTime", "7:30"},
                                     {"CalEndTime", "16:00"},
                                     {"CalCheckBoxSat", "1"},
                                     {"CalCheckBoxMon", "0"}}
                         << QTime(7, 30) << QTime(16, 0) << QSet<int>{2, 3, 4, 5, 6};
    // Each time falls back on its own: 08:00 for a start and 18:00 for an end that is no time of
    // day. The next row keeps its valid 9:00 beside a bad end.
    QTest::newRow("not times of day") << Settings{{"CalStartTime", "25:00"}, {"CalEndTime", "late"}} << QTime(8, 0)
                                      << QTime(18, 0) << QSet<int>{1, 2, 3, 4, 5};
    QTest::newRow("one bad") << Settings{{"CalStartTime", "9:00"}, {"CalEndTime", "24:30"}} << QTime(9, 0)
                             << QTime(18, 0) << QSet<int>{1, 2, 3, 4, 5};
}

void TestCalendarModule::workTime()
{
    QFETCH(Settings, cal);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QSet<int>, days);
    writeSettings(cal);
    showForm();
    QCOMPARE(view()->workStart(), start);
    QCOMPARE(view()->workEnd(), end);
    QCOMPARE(view()->workDays(), days);
}

// An item is shown for the flag "Y" alone. "N", a small "y" and no flag at all keep a row out of
// the calendar.
void TestCalendarModule::onlyCalendarRowsShown()
{
    const QString shown = addItem("shown", QDateTime(Today, QTime(10, 0)), QDateTime(Today, QTime(11, 0)), "Y");
    addItem("task only", QDateTime(Today, QTime(12, 0)), QDateTime(Today, QTime(13, 0)), "N");
    addItem("lower case", QDateTime(Today, QTime(12, 0)), QDateTime(Today, QTime(13, 0)), "y");
    addItem("no flag", QDateTime(Today, QTime(14, 0)), QDateTime(Today, QTime(15, 0)), QVariant());
    addItem("next day task", QDateTime(Today.addDays(1), QTime(9, 0)), QDateTime(Today.addDays(1), QTime(10, 0)), "N");
    // The week view includes tomorrow, so the row of that day is missing because of its flag and
    // not because of its date.
    writeSettings({{"DefaultDisplay", "7"}});
    showForm();
    QStringList subjects;
    for (const SchedulerItem& item : view()->shownItems())
        subjects.append(item.subject);
    QCOMPARE(subjects, QStringList{"shown"});
    QCOMPARE(view()->shownItems().first().id, shown);
    // Only days with calendar items are bold in the navigator.
    const QSet<QDate> bold = calCal()->boldDays();
    QVERIFY(bold.contains(Today));
    QVERIFY(!bold.contains(Today.addDays(1)));
}

// The time range chosen in the calendar must survive a change to the tasks page and be used by the
// new item button there.
void TestCalendarModule::newCalendarFromTasksPage()
{
    showForm();
    QSignalSpy requested(m_form->calendarFrame(), &TFrameCalAll::newItemRequested);
    // Choose 14:00 to 15:00 in the day view with the mouse.
    view()->scrollToTime(QTime(12, 0));
    // The drag ends in the 14:30 cell, and cells are half an hour long, so the range runs to the
    // end of that cell, 15:00.
    const QPoint from = view()->cellRect(QDateTime(Today, QTime(14, 0))).center();
    const QPoint to = view()->cellRect(QDateTime(Today, QTime(14, 30))).center();
    QTest::mousePress(view(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view(), to);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, to);

    m_form->SelectModulePage(QStringLiteral("NavPageTask"));
    QVERIFY(!view()->isVisible());
    QStringList editors;
    // Must come before the click: the editor opens modally and the click returns after it has been
    // closed. The same list is used again later, so it then holds two titles.
    closeNextModal(editors);
    clickToolButton("ToolbarTask", "RzToolButtonTaskNewCal");
    QCOMPARE(editors, QStringList{"Event - Untitled"});
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toDateTime(), QDateTime(Today, QTime(14, 0)));
    QCOMPARE(requested.at(0).at(1).toDateTime(), QDateTime(Today, QTime(15, 0)));
    QCOMPARE(requested.at(0).at(2).toBool(), false);
    QCOMPARE(requested.at(0).at(3).toBool(), false);

    // The calendar toolbar's button asks for the same.
    m_form->SelectModulePage(QStringLiteral("NavPageCal"));
    closeNextModal(editors);
    clickToolButton("ToolbarCal", "RzToolButtonCalNewCal");
    QCOMPARE(editors.size(), 2);
    QCOMPARE(requested.size(), 2);
    // Both buttons must pass the same four arguments, which ties the tasks toolbar to the
    // calendar's own button.
    QCOMPARE(requested.at(1), requested.at(0));
    // Closing the editors unchanged stores nothing.
    m_t->dm.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM TTask"));
    QCOMPARE(m_t->dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 0);
}

// Opens the editor from the item's rectangle and closes it again; the title in the table must be
// unchanged.
void TestCalendarModule::doubleClickOpensEditor()
{
    const QString id = addItem(QStringLiteral("Dentist"), QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)),
                               QStringLiteral("Y"));
    showForm();
    view()->scrollToTime(QTime(8, 0));
    QStringList editors;
    closeNextModal(editors);
    QTest::mouseDClick(view(), Qt::LeftButton, {}, view()->itemRect(id).center());
    QCOMPARE(editors, QStringList{"Event - Dentist"});
    QCOMPARE(field(id, QStringLiteral("TaskTitle")).toString(), QStringLiteral("Dentist"));
}

// The store is closed before the window is built. The click must then ask for no item at all, so
// no modal window is expected and none is prepared for.
void TestCalendarModule::newCalendarNeedsOpenStore()
{
    m_t->dm.CloseDatabase();
    showForm();
    QVERIFY(!m_form->calendarStore().isOpen());
    QSignalSpy requested(m_form->calendarFrame(), &TFrameCalAll::newItemRequested);
    clickToolButton("ToolbarCal", "RzToolButtonCalNewCal");
    QCOMPARE(requested.size(), 0);
}

// Rows counts half-hour cells, negative for upward. Moving by 2 shifts start, end and reminder by
// an hour; stretching the end by 3 adds 90 minutes and leaves the reminder; pulling the top by -2
// moves start and reminder and leaves the end.
void TestCalendarModule::dragWritesRow_data()
{
    QTest::addColumn<QString>("grip");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("remind");
    QTest::newRow("move down an hour") << "middle" << 2 << "2024-03-06 10:00:00"
                                       << "2024-03-06 11:00:00"
                                       << "2024-03-06 09:45:00";
    QTest::newRow("stretch the end") << "bottom" << 3 << "2024-03-06 09:00:00"
                                     << "2024-03-06 11:30:00"
                                     << "2024-03-06 08:45:00";
    QTest::newRow("earlier start") << "top" << -2 << "2024-03-06 08:00:00"
                                   << "2024-03-06 10:00:00"
                                   << "2024-03-06 07:45:00";
}

void TestCalendarModule::dragWritesRow()
{
    QFETCH(QString, grip);
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, remind);
    const QString id = addItem("meeting", QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)), "Y");
    showForm();
    // Scrolling to 07:00 brings the item and the earlier target row of 08:00 into view, so that
    // both can be reached with the mouse.
    view()->scrollToTime(QTime(7, 0));
    const QRect r = view()->itemRect(id);
    QVERIFY(!r.isEmpty());
    // A point one pixel inside an edge grips that edge, and the middle grips the whole item.
    const QPoint from = grip == "top"      ? QPoint(r.center().x(), r.top() + 1)
                        : grip == "bottom" ? QPoint(r.center().x(), r.bottom() - 1)
                                           : r.center();
    const int rowHeight = view()->cellRect(QDateTime(Today, QTime(9, 0))).height();
    const QPoint to = from + QPoint(0, rows * rowHeight);
    // The move is sent in two steps, halfway and then to the target, before the release that
    // writes the row.
    QTest::mousePress(view(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view(), from + (to - from) / 2);
    QTest::mouseMove(view(), to);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, to);

    QCOMPARE(field(id, "TaskStartDate").toString(), start);
    QCOMPARE(field(id, "TaskEndDate").toString(), end);
    QCOMPARE(field(id, "RemindTime").toString(), remind);
    QCOMPARE(field(id, "TaskTitle").toString(), QStringLiteral("meeting"));
    // The calendar shows the stored time.
    QCOMPARE(view()->shownItems().size(), 1);
    // The view is checked too, since a correct row with an old picture would mislead the next
    // drag.
    QCOMPARE(view()->shownItems().first().start, DateText::toDateTime(start));
    QCOMPARE(view()->shownItems().first().end, DateText::toDateTime(end));
}

// The path holds menu captions with their & marks, because they are compared with the action's raw
// text. The label's caption and value come from SchedulerLabels, so the test follows that table.
void TestCalendarModule::itemMenuWritesRow_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("free") << QStringList{"S&how Time As", "&Free"} << "TimeUsedState" << QVariant(0);
    QTest::newRow("out of office") << QStringList{"S&how Time As", "&Out of Office"} << "TimeUsedState" << QVariant(3);
    const SchedulerLabels::Label& label = SchedulerLabels::all().at(1);
    QTest::newRow("label") << QStringList{"&Label", QLatin1String(label.caption)} << "LabelColor"
                           << QVariant(qint64(label.colorValue));
    // Here the expected value is the marker that field() returns for a row that is gone.
    QTest::newRow("delete") << QStringList{"&Delete"} << "TaskTitle" << QVariant("<no row>");
}

void TestCalendarModule::itemMenuWritesRow()
{
    QFETCH(QStringList, path);
    QFETCH(QString, fieldName);
    QFETCH(QVariant, value);
    const QString id = addItem("meeting", QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)), "Y");
    showForm();
    view()->scrollToTime(QTime(7, 0));
    // The menu is built but not opened, so no event loop has to be answered. The pointer must stay
    // alive to the end, since the actions belong to the menu.
    std::unique_ptr<QMenu> menu = view()->createContextMenu(view()->itemRect(id).center());
    QMenu* current = menu.get();
    QAction* chosen = nullptr;
    for (const QString& text : path) {
        // Cleared at each level, so a caption not found stops the test and does not trigger the
        // entry of the level before.
        chosen = nullptr;
        for (QAction* a : current->actions()) {
            if (a->text() == text)
                chosen = a;
        }
        QVERIFY2(chosen, qPrintable(text));
        if (chosen->menu())
            current = chosen->menu();
    }
    chosen->trigger();
    QCOMPARE(field(id, fieldName).toString(), value.toString());
    if (fieldName == "TaskTitle")
        QVERIFY(view()->shownItems().isEmpty());
}

// Typing over the selected subject and pressing Return writes the title and leaves the start time
// as it was.
void TestCalendarModule::subjectInPlace()
{
    const QString id = addItem("meeting", QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)), "Y");
    showForm();
    view()->setCurrentItem(id);
    view()->editSubject();
    QLineEdit* editor = view()->subjectEditor();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("review"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(field(id, "TaskTitle").toString(), QStringLiteral("review"));
    QCOMPARE(field(id, "TaskStartDate").toString(), QStringLiteral("2024-03-06 09:00:00"));
    QCOMPARE(view()->shownItems().first().subject, QStringLiteral("review"));
}

// Changes two occurrences of one series, by dragging and by deleting, and checks after both that
// the pattern row still stands.
void TestCalendarModule::occurrenceChangesKeepSeries()
{
    // A daily series from Monday; today's is its third occurrence.
    const QString pattern = addItem("stand-up", QDateTime(Monday, QTime(9, 0)), QDateTime(Monday, QTime(9, 30)), "Y");
    QCOMPARE(m_t->dm.ExecSql(QStringLiteral("UPDATE TTask SET EventType = 1, RepeatStr = 'FREQ=DAILY;COUNT=5' "
                                            "WHERE TaskAutoID = ?"),
                             {pattern}),
             1);
    showForm();
    view()->scrollToTime(QTime(7, 0));
    // Occurrences are counted from 0, so 4 March is 0, 5 March is 1 and today is 2. Their ids are
    // made from the pattern's id and do not stand for rows of their own.
    const QString occurrence = CalendarStore::occurrenceId(pattern, 2);
    const QRect r = view()->itemRect(occurrence);
    QVERIFY(!r.isEmpty());
    const int rowHeight = view()->cellRect(QDateTime(Today, QTime(9, 0))).height();
    // Two half-hour rows down take the occurrence from 09:00 to 10:00.
    const QPoint to = r.center() + QPoint(0, 2 * rowHeight);
    QTest::mousePress(view(), Qt::LeftButton, {}, r.center());
    QTest::mouseMove(view(), r.center() + QPoint(0, rowHeight));
    QTest::mouseMove(view(), to);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, to);

    // The moved occurrence is a row of its own; the series is unchanged.
    m_t->dm.OpenQuery(QStringLiteral("SELECT EventType, ParentTaskID, RepeatIndex, TaskStartDate, CalDisplay FROM "
                                     "TTask WHERE TaskAutoID <> ?"),
                      {pattern});
    // One new row of type 4 holds the change. It names the series as its parent and keeps index 2,
    // which lets it take the place of the original occurrence. These values are read before
    // field() is called, because field() reuses DMQuery.
    QCOMPARE(m_t->dm.DMQuery.recordCount(), 1);
    QCOMPARE(m_t->dm.DMQuery.fieldText("EventType"), QStringLiteral("4"));
    QCOMPARE(m_t->dm.DMQuery.fieldText("ParentTaskID"), pattern);
    QCOMPARE(m_t->dm.DMQuery.fieldText("RepeatIndex"), QStringLiteral("2"));
    QCOMPARE(m_t->dm.DMQuery.fieldText("TaskStartDate"), QStringLiteral("2024-03-06 10:00:00"));
    QCOMPARE(m_t->dm.DMQuery.fieldText("CalDisplay"), QStringLiteral("Y"));
    QCOMPARE(field(pattern, "TaskStartDate").toString(), QStringLiteral("2024-03-04 09:00:00"));

    // Deleting tomorrow's occurrence from its menu takes only that day out of the series.
    clickToolButton("ToolbarCal", "RzToolButtonCal7day");
    const QString tomorrow = CalendarStore::occurrenceId(pattern, 3);
    std::unique_ptr<QMenu> menu = view()->createContextMenu(view()->itemRect(tomorrow).center());
    QAction* del = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("&Delete"))
            del = a;
    }
    QVERIFY(del);
    // The answer is prepared before the trigger, which opens the dialog modally. It is accepted
    // without a choice, so this also shows that a single occurrence is the preset one.
    answerNextDialog<RecurringChoiceDialog>([](RecurringChoiceDialog& dialog) { closeDialog(dialog, true); });
    del->trigger();
    QStringList shown;
    for (const SchedulerItem& item : view()->shownItems())
        shown.append(item.start.toString(QStringLiteral("MM-dd HH:mm")));
    // Five occurrences less the deleted 7 March leave four, with the moved one at its new time.
    QCOMPARE(shown, (QStringList{"03-04 09:00", "03-05 09:00", "03-06 10:00", "03-08 09:00"}));
    QCOMPARE(field(pattern, "EventType").toInt(), 1);
}

// The store is closed while the window is open, so the drag works on items already loaded and
// fails at the write.
void TestCalendarModule::failedWriteIsReported()
{
    const QString id = addItem("meeting", QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)), "Y");
    showForm();
    view()->scrollToTime(QTime(7, 0));
    // Taken while the store is still open, as the position to return to after the failed drag.
    const QRect r = view()->itemRect(id);
    m_t->dm.CloseDatabase();
    const int rowHeight = view()->cellRect(QDateTime(Today, QTime(9, 0))).height();
    QTest::mousePress(view(), Qt::LeftButton, {}, r.center());
    QTest::mouseMove(view(), r.center() + QPoint(0, rowHeight));
    QTest::mouseMove(view(), r.center() + QPoint(0, 2 * rowHeight));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, r.center() + QPoint(0, 2 * rowHeight));
    QCOMPARE(m_t->prompter.messages.size(), 1);
    // The text must begin with the general message and this second line; what follows, the reason,
    // is left open.
    QVERIFY(m_t->prompter.messages.first().startsWith(m_t->language.text(QStringLiteral("Lang_Hint_SaveErr")) +
                                                      QStringLiteral("\nThe change was not saved: ")));
    // The calendar keeps showing the item where it was.
    QCOMPARE(view()->itemRect(id), r);
}

// rowsLeft and exceptions describe TTask afterwards, type 3 being a left-out occurrence. Deleting
// one occurrence leaves 2 rows, the series and its exception, while deleting the series leaves
// none. An empty question means the yes or no prompt must not appear.
void TestCalendarModule::deleteFromView_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("exceptions");
    const QString single = QStringLiteral("Are you sure you want to delete this item? \"meeting\"");
    const QString series =
        QStringLiteral("Are you sure you want to delete every occurrence of this series? \"meeting\"");
    QTest::newRow("single, yes") << "single"
                                 << "yes" << single << 0 << 0;
    QTest::newRow("single, no") << "single"
                                << "no" << single << 1 << 0;
    QTest::newRow("occurrence") << "occurrence"
                                << "occurrence" << QString() << 2 << 1;
    QTest::newRow("whole series") << "occurrence"
                                  << "series" << QString() << 0 << 0;
    QTest::newRow("choice cancelled") << "occurrence"
                                      << "cancel" << QString() << 1 << 0;
    // With a rule that cannot be read the pattern is shown as one item under its own id. No
    // occurrence can be chosen then, so the plain prompt asks about the whole series.
    QTest::newRow("pattern shown alone, no") << "bad rule"
                                             << "no" << series << 1 << 0;
    QTest::newRow("pattern shown alone, yes") << "bad rule"
                                              << "yes" << series << 0 << 0;
}

void TestCalendarModule::deleteFromView()
{
    QFETCH(QString, kind);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(int, rowsLeft);
    QFETCH(int, exceptions);
    const QString id = addItem("meeting", QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)), "Y");
    if (kind != "single") {
        const QString rule = kind == "bad rule" ? "no rule at all" : "FREQ=DAILY;COUNT=3";
        QCOMPARE(m_t->dm.ExecSql("UPDATE TTask SET EventType = 1, RepeatStr = ? WHERE TaskAutoID = ?", {rule, id}), 1);
    }
    showForm();
    // An occurrence is addressed by the id made for index 0, the other kinds by the row's own id.
    const QString shownId = kind == "occurrence" ? CalendarStore::occurrenceId(id, 0) : id;
    view()->setCurrentItem(shownId);
    QCOMPARE(view()->currentItemId(), shownId);
    // Occurrences ask through the choice dialog and the others through the prompter. Either answer
    // must be in place before the Delete key is sent.
    if (kind == "occurrence") {
        answerNextDialog<RecurringChoiceDialog>([answer](RecurringChoiceDialog& dialog) {
            (answer == "series" ? dialog.seriesButton() : dialog.occurrenceButton())->click();
            // For "cancel" the occurrence button is pressed as well, so the test proves that
            // rejecting the dialog wins over a choice already made.
            closeDialog(dialog, answer != "cancel");
        });
    } else {
        m_t->prompter.setNextAnswer(answer == "yes" ? Prompter::Answer::Yes : Prompter::Answer::No);
    }
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(m_t->prompter.deleteQuestions, question.isEmpty() ? QStringList() : QStringList{question});
    // On an empty table sum() gives NULL, which toInt() reads as 0, so the rows that expect
    // nothing left need no case of their own.
    m_t->dm.OpenQuery(QStringLiteral("SELECT count(*), sum(EventType = 3) FROM TTask"));
    QCOMPARE(m_t->dm.DMQuery.value(0, 0).toInt(), rowsLeft);
    QCOMPARE(m_t->dm.DMQuery.value(0, 1).toInt(), exceptions);
}

// Goes through the toolbar's widgets and not the actions, because the button style belongs to the
// widget.
void TestCalendarModule::viewButtonsShowPicturesAndNames()
{
    showForm();
    auto* bar = m_form->findChild<QToolBar*>(QStringLiteral("ToolbarCal"));
    for (const char* name : {"RzToolButtonCal1day", "RzToolButtonCal5day", "RzToolButtonCal7day",
                             "RzToolButtonCal31day", "RzToolButtonCalYear", "RzToolButtonCalTimeGrid"}) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action(QLatin1String(name))));
        QVERIFY(button);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->text().isEmpty());
    }
    auto* today = qobject_cast<QToolButton*>(bar->widgetForAction(action(QStringLiteral("RzToolButtonCalToday"))));
    QCOMPARE(today->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

// A date chosen in CalTask moves the navigator, the calendar date, the header and the view. The
// way back is closed: a day chosen in the navigator leaves the task date alone.
void TestCalendarModule::taskDateLink()
{
    writeSettings({{"DefaultDisplay", "7"}});
    showForm();
    const QDate day(2024, 3, 21);
    m_form->findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->setSelectedDate(day);
    QCOMPARE(m_form->taskDate(), day);
    QCOMPARE(calCal()->selectionFirst(), day);
    QCOMPARE(calCal()->selectionLast(), day);
    QCOMPARE(m_form->calendarDate().date(), day);
    QCOMPARE(header(), headerFor(day));
    // The calendar brings the day into view in its view.
    QCOMPARE(view()->viewKind(), SchedulerViewKind::Week);
    // 21 March is a Thursday, so the week shown starts on Monday the 18th.
    QCOMPARE(view()->shownDays().first(), QDate(2024, 3, 18));

    // A day chosen in CalCal does not change the task date.
    dragOnNavigator(QDate(2024, 3, 25), QDate(2024, 3, 25));
    QCOMPARE(m_form->taskDate(), day);
    QCOMPARE(m_form->calendarDate().date(), QDate(2024, 3, 25));
}

// Setting the hidden field's text is enough to pass a date on. It sets the calendar and task dates
// but leaves the shown days and the navigator, unlike the same date chosen in CalTask itself.
void TestCalendarModule::dateTransfer()
{
    showForm();
    auto* edit = m_form->findChild<QLineEdit*>(QStringLiteral("CalDateTransEdit"));
    QVERIFY(edit);
    QVERIFY(!edit->isVisible());
    const QList<QDate> shownBefore = view()->shownDays();
    edit->setText(QStringLiteral("2024-04-02"));
    QCOMPARE(m_form->calendarDate(), QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
    QCOMPARE(header(), headerFor(QDate(2024, 4, 2)));
    QCOMPARE(m_form->taskDate(), QDate(2024, 4, 2));
    QCOMPARE(m_form->findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->selectedDate(), QDate(2024, 4, 2));
    // The calendar itself is not moved.
    QCOMPARE(view()->shownDays(), shownBefore);
    QCOMPARE(calCal()->selectionFirst(), Today);

    // Text that is no date is ignored as a whole, so the date accepted before stays in all three
    // places.
    edit->setText(QStringLiteral("next Tuesday"));
    QCOMPARE(m_form->calendarDate(), QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
    QCOMPARE(m_form->taskDate(), QDate(2024, 4, 2));
    QCOMPARE(header(), headerFor(QDate(2024, 4, 2)));
}

// The task row is marked with TaskDisplay and not with CalDisplay, so it belongs in the pane
// beside the calendar.
void TestCalendarModule::taskPaneBesideTheCalendar()
{
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStatus, TaskStartDate, "
                                   "TaskEndDate) VALUES (?, 'Write the report', 'Y', '1', ?, ?)"),
                    {TDM::NewGuid(), DateText::storedDate(Today), DateText::storedDate(Today)});
    showForm();
    CalendarTaskPane* pane = m_form->calendarFrame()->taskPane();
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->model()->rowCount(), 1);

    // A double click opens the task in its editor.
    QStringList titles;
    // Set before the clicks, as the double click does not return until the editor is closed.
    closeNextModal(titles);
    QTreeView* list = pane->list();
    const QRect row = list->visualRect(list->model()->index(0, TaskPaneModel::ColTitle));
    // A double click follows a first click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(titles.size(), 1);

    // The toolbar's button hides the pane, and it stays hidden at the next show of the window.
    clickToolButton("ToolbarCal", "RzToolButtonCalTaskPane");
    QVERIFY(!pane->isVisible());
    QCOMPARE(storedSetting("CalTaskPane"), QStringLiteral("0"));
    // Hiding and showing the window applies the stored settings again, so the pane and its button
    // must both come back switched off.
    m_form->hide();
    m_form->show();
    QVERIFY(!pane->isVisible());
    QVERIFY(!action("RzToolButtonCalTaskPane")->isChecked());
    clickToolButton("ToolbarCal", "RzToolButtonCalTaskPane");
    QVERIFY(pane->isVisible());
    QCOMPARE(storedSetting("CalTaskPane"), QStringLiteral("1"));
}

// Sends drag events straight to the buttons, with no real drag, to test the delay after which a
// button opens its page.
void TestCalendarModule::dragRestingOnAModuleOpensIt()
{
    showForm();
    m_form->SelectModulePage(QStringLiteral("NavPageTask"));
    QMimeData data;
    data.setData(QLatin1String(TaskDrag::MimeType), "1\n");
    // Returns whether the button accepted the drag. Since data is captured by reference, it has to
    // outlive the calls.
    auto hover = [&data](QWidget* button) {
        QDragEnterEvent enter(button->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &enter);
        return enter.isAccepted();
    };
    auto* calButton = m_form->findChild<QAbstractButton*>(QStringLiteral("NavPageCalButton"));
    auto* planButton = m_form->findChild<QAbstractButton*>(QStringLiteral("NavPagePlanButton"));
    QVERIFY(calButton && planButton);

    // Passing over a button on the way switches nothing.
    QVERIFY(hover(planButton));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(planButton, &leave);
    // Waits past the switch delay to show that leaving the button cancelled the pending change.
    QTest::qWait(NavigationPane::DragSwitchDelay + 100);
    QCOMPARE(m_form->activePageName(), QStringLiteral("NavPageTask"));

    // Resting on one opens its page, where the drag goes on.
    QVERIFY(hover(calButton));
    // The page must not change at once. The next line then waits for the delay to run out, trying
    // again until the page is open or its time limit is reached.
    QCOMPARE(m_form->activePageName(), QStringLiteral("NavPageTask"));
    QTRY_COMPARE(m_form->activePageName(), QStringLiteral("NavPageCal"));
    QVERIFY(m_form->findChild<QToolBar*>(QStringLiteral("ToolbarCal"))->isVisible());
}

// Supplies main() and runs the private slots as tests; the moc output for the class above has to
// be included in this source file.
QTEST_MAIN(TestCalendarModule)
#include "tst_calendarmodule.moc"
