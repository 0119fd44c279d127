/*
 * Opens the program's windows over a small seeded database and walks their accessibility trees as
 * a screen reader would. The walk gathers the names it can read and the paths of controls without
 * a role or a name; the tests fail on such a control, or when a seeded calendar item, task or plan
 * cannot be found by name. Qt Test calls init() before a data row to build the data and cleanup()
 * after it to tear it down, so rows share no records. A test gets its window from build() or
 * showMain(), lets pending layout run where rows matter, and then reads it through walkWindow().
 * Accessibility has to be active before the first window is made, which initTestCase() sees to.
 */
#include "../tasks/TaskTestHelpers.h"

#include "calendar/CalFrameAll.h"
#include "calendar/CalendarPrintDialog.h"
#include "calendar/CalendarReminders.h"
#include "calendar/EventEditorForm.h"
#include "calendar/FormReminders.h"
#include "calendar/RecurringChoiceDialog.h"
#include "core/calendar/CalendarPrinter.h"
#include "core/calendar/CalendarStore.h"
#include "core/plans/PlanReview.h"
#include "exchange/ExportDialog.h"
#include "mainwindow/AboutForm.h"
#include "mainwindow/HelpForm.h"
#include "mainwindow/Main.h"
#include "options/ConfigForm.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanPage.h"
#include "plans/PlanReviewForm.h"
#include "plans/TaskPicker.h"
#include "session/LoginForm.h"
#include "session/NewuserForm.h"
#include "session/PasswordForm.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "templates/ModualFormUse.h"
#include "widgets/accessibility/AccessibleFactories.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/scheduler/SchedulerGoToDateDialog.h"
#include "widgets/scheduler/SchedulerRecurrenceDialog.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAccessible>
#include <QApplication>
#include <QDockWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <map>

namespace {
// The test clock's day.
const QDate Today(2024, 3, 6);
// The calendar tests look for the first two titles as the start of a longer name, the list test
// for the last two as a whole name, so no title may be the beginning of another.
const QString Dentist = QStringLiteral("Dentist");
const QString Harbour = QStringLiteral("Harbour trip");
const QString TaskTitle = QStringLiteral("Renew passport");
const QString PlanTitle = QStringLiteral("Learn Portuguese");

// Roles of what a user operates or reads as one thing: a screen reader must be able to say what each is.
bool needsName(QAccessible::Role role)
{
    // Roles outside this list, such as rows, cells and static text, may stay unnamed. A node with
    // no role at all also gets false here, because visit() reports it separately.
    switch (role) {
    case QAccessible::ToolBar:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Rows and tree items count as views too, so that their cells are treated as view content, where
// an empty cell is normal.
bool isItemView(QAccessible::Role role)
{
    return role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree ||
           role == QAccessible::TreeItem || role == QAccessible::Row;
}

/// What a screen reader reaches from a window: the controls that say nothing and every name it can read.
struct Walk
{
    // Paths of controls that should have a name, each ending in its role in hex: a nameless push
    // button ends in "role 0x2b".
    QStringList unnamed;
    QStringList noRole;
    // Names in the order of the walk, untrimmed and with repeats, including those found inside
    // item views.
    QStringList names;
    // Counts valid nodes over the whole walk, not per level, so that a tree that loops back on
    // itself still ends.
    int visited = 0;

    // Goes depth first, a parent before its children. A return before the loop drops the node's
    // whole subtree, so nothing below a hidden control is reported or collected. The parent's name
    // and role are passed down just to judge the text field of a combo box; the root has neither.
    void visit(QAccessibleInterface* iface, const QString& path, bool insideView, const QString& parentName = {},
               QAccessible::Role parentRole = QAccessible::NoRole)
    {
        // Bound the walk: a window of a few records has a few hundred nodes.
        if (!iface || !iface->isValid() || ++visited > 20000)
            return;
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name);
        // A hidden control is not read; an item scrolled out of a view still is, marked off-screen.
        if (iface->state().invisible && iface->object())
            return;
        // Adds "/Class#objectName" for a node backed by a QObject. Nodes without one, such as the
        // items of a view, keep the path of their nearest ancestor that has an object.
        QString where = path;
        if (QObject* object = iface->object())
            where += QLatin1Char('/') + QString::fromLatin1(object->metaObject()->className()) + QLatin1Char('#') +
                     object->objectName();
        // Collected before the checks on item views, since reaches() and the list test look for
        // names that lie inside them.
        if (!name.isEmpty())
            names.append(name);
        if (!insideView && role == QAccessible::NoRole)
            noRole.append(where);
        // The text field of an editable combo box is read out with the box's name.
        const bool namedByBox =
            role == QAccessible::EditableText && parentRole == QAccessible::ComboBox && !parentName.trimmed().isEmpty();
        // Qt's own button for the tools that do not fit a toolbar has no name of its own.
        const bool toolbarOverflow = iface->object() && iface->object()->objectName() == "qt_toolbar_ext_button";
        // A name of blanks counts as none, because it would be read out as silence.
        if (!insideView && needsName(role) && name.trimmed().isEmpty() && !namedByBox && !toolbarOverflow)
            unnamed.append(where + QStringLiteral(" role 0x") + QString::number(role, 16));
        // Once set, the flag stays set for the whole subtree, however deep: a button inside a
        // table cell is no longer checked for a name, though a name it has is still collected.
        const bool childrenInView = insideView || isItemView(role);
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i), where, childrenInView, name, role);
    }

    // Matches the start of a name, so that a caller can find an item by its subject without
    // knowing the details that follow it.
    bool reaches(const QString& start) const
    {
        return std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return n.startsWith(start); });
    }
};

// A widget without an accessible interface gives an empty walk, and its empty problem lists look
// like success. A test that checks those lists must therefore verify the interface first, as
// windowsSpeak() does.
Walk walkWindow(QWidget* window)
{
    Walk walk;
    walk.visit(QAccessible::queryAccessibleInterface(window), QString(), false);
    return walk;
}

// Brings the page of a tab or page control that holds the named widget forward.
void bringForward(QWidget* window, const QString& name)
{
    QWidget* page = window->findChild<QWidget*>(name);
    // On failure this leaves bringForward() alone: the test is marked as failed, but the caller
    // carries on with its next line.
    QVERIFY2(page, qPrintable(name));
    // Climbs from the widget to the window and switches at each stack on the way, so a page nested
    // inside another page is brought forward as well.
    for (QWidget* w = page; w && w != window; w = w->parentWidget()) {
        // A QTabWidget keeps its pages in an inner QStackedWidget. Switching through the tab
        // widget keeps its tab bar in step with the page, which setting the inner stack directly
        // would not do.
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
            else
                stack->setCurrentWidget(w);
        }
    }
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowsSpeak_data();
    void windowsSpeak();
    void calendarItemsInEveryView_data();
    void calendarItemsInEveryView();
    void listRowsReachable_data();
    void listRowsReachable();

private:
    QString addItem(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay);
    QWidget* build(const QString& window);
    TMainForm* showMain();

    // The members depend on each other in order of declaration: the store works on the run's
    // database, and windows use both. Destruction runs in reverse, so keep this order.
    std::unique_ptr<TaskRun> m_run;
    std::unique_ptr<CalendarStore> m_store;
    QString m_dentistId;
    // Set by init() from the inserted plan; -1 until then.
    qint64 m_planId = -1;
    // Owns the top-level windows opened by a test; pointers returned by build() and showMain() are
    // valid until cleanup() at the latest.
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

void TestAccessibility::initTestCase()
{
    // As a screen reader would find the program: on before the first widget, with the factories in place.
    installAccessibleFactories();
    QAccessible::setActive(true);
}

void TestAccessibility::init()
{
    m_run = std::make_unique<TaskRun>();
    QVERIFY(m_run->ok);
    TestContext& t = m_run->t;
    QVERIFY(t.program.registerDataFolder(t.folders.dataFolder()));
    // Emptying both tables leaves just the records added below, and lets the plan's id be read
    // back as the highest one.
    t.dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    t.dm.ExecSql(QStringLiteral("DELETE FROM TPlan"));
    // A timed item from 10:00 to 11:00 on a Wednesday, so the work-week view has it among its days
    // too.
    m_dentistId = addItem(Dentist, QDateTime(Today, QTime(10, 0)), QDateTime(Today, QTime(11, 0)), false);
    QVERIFY(!m_dentistId.isEmpty());
    // An all-day item from midnight on 6 March to midnight on 8 March, 48 hours, which gives the
    // views an item longer than one day.
    QVERIFY(!addItem(Harbour, QDateTime(Today, QTime(0, 0)), QDateTime(Today.addDays(2), QTime(0, 0)), true).isEmpty());
    m_run->writeTaskSettings(TaskRun::allChecked());
    QVERIFY(m_run->addTask(TaskTitle, Today, Today.addDays(3)) > 0);
    const PlanPeriod month = ComputePlanPeriod(PlanKind::Month, Today, QString());
    t.dm.ExecSql(QStringLiteral("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanTime, PlanStatus, PlanStartDate, "
                                "PlanEndDate, PlanTitle, CreateTime, OperateTime) VALUES (?,?,?,?,?,?,?,?,?)"),
                 {TDM::NewGuid(), PlanKind::Month, DateText::storedDate(Today), QStringLiteral("0"),
                  DateText::storedDate(month.first), DateText::storedDate(month.last), PlanTitle,
                  DateText::storedDate(Today), DateText::storedDate(Today)});
    // The insert does not return the new PlanID. The table was emptied above, so the highest id
    // belongs to this plan.
    m_planId = m_run->count(QStringLiteral("SELECT max(PlanID) FROM TPlan"));
    QVERIFY(m_planId > 0);
    // Created after the inserts, so that reload() finds both calendar items.
    m_store = std::make_unique<CalendarStore>(t.dm);
    m_store->reload();
}

void TestAccessibility::cleanup()
{
    // Windows go first because they hold references to the store and the run's context, then the
    // store, which uses the run's database. Each step does nothing on an empty member, so this
    // also works after an init() that stopped early.
    m_windows.clear();
    m_store.reset();
    m_run.reset();
}

// Writes the row directly with SQL and returns its new id, or an empty string unless exactly one
// row was added; init() checks for that.
QString TestAccessibility::addItem(const QString& title, const QDateTime& start, const QDateTime& end, bool allDay)
{
    const QString id = TDM::NewGuid();
    const int added = m_run->t.dm.ExecSql(
        QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, TaskEndDate, EventType, "
                       "TaskOption, LabelColor, TimeUsedState) VALUES (?, ?, 'Y', ?, ?, 0, ?, 536870912, 2)"),
        {id, title, DateText::fromDateTime(start), DateText::fromDateTime(end),
         CalendarOption::Enabled | (allDay ? CalendarOption::AllDay : 0)});
    return added == 1 ? id : QString();
}

TMainForm* TestAccessibility::showMain()
{
    // The raw pointer is taken before the move, since form is empty afterwards. m_windows owns the
    // window from then on, so callers must not delete it.
    auto form = std::make_unique<TMainForm>(m_run->t.context);
    TMainForm* main = form.get();
    m_windows.push_back(std::move(form));
    main->resize(1100, 700);
    main->show();
    // Item views lay out their rows when the events of the show have run.
    QApplication::processEvents();
    return main;
}

// Builds one window of the program over the run's data, shown as the user sees it.
QWidget* TestAccessibility::build(const QString& window)
{
    // The map holds functions, not windows, so looking up a name constructs just the one asked
    // for. They capture locals by reference and must not outlive this call.
    AppContext& c = m_run->t.context;
    const LanguageStrings& lang = m_run->t.language;
    const std::map<QString, std::function<QWidget*()>> builders{
        {"login", [&] { return new TFormLogin(c); }},
        {"new user",
         [&] { return new TFormNewUser(c, m_run->t.folders.dataFolder(), [](const QString&, const QString&) {}); }},
        {"password", [&] { return new TFormPassword(c); }},
        {"calendar editor",
         [&] {
             // A missing item gives a null window, which the caller's check reports as a failure.
             const std::optional<CalendarItem> item = m_store->storedItem(m_dentistId);
             return item ? new TcxSchedulerEventEditorForm(c, *m_store, *item) : nullptr;
         }},
        {"task editor", [&] { return new TTaskFormModify(c); }},
        {"plan editor", [&] { return new TPlanAllForm(c); }},
        {"plan period", [&] { return new TPlanPageForm(c, m_planId); }},
        {"task picker", [&] { return new TaskPicker(c, m_planId); }},
        {"review",
         [&] {
             ReviewPlan plan;
             plan.id = m_planId;
             plan.kind = PlanKind::Month;
             plan.title = PlanTitle;
             plan.period = ComputePlanPeriod(PlanKind::Month, Today, QString());
             return new TPlanReviewForm(c, {plan});
         }},
        {"options", [&] { return new TConfigFor(c); }},
        {"templates", [&] { return new TModualFor(c); }},
        {"template places", [&] { return new TModualFormUseT(c, QStringLiteral("5"), QStringLiteral("Notes"), {}); }},
        {"about", [&] { return new TFormAbout(c); }},
        {"reminders",
         [&] {
             // One reminder for the seeded item, with the reference time set to 9:50, ten minutes
             // before its 10:00 start.
             auto* reminders = new TFormReminders;
             CalendarReminder due;
             due.shownId = due.rowId = m_dentistId;
             due.subject = Dentist;
             due.start = QDateTime(Today, QTime(10, 0));
             reminders->setReminders({due}, QDateTime(Today, QTime(9, 50)));
             return reminders;
         }},
        {"print",
         [&] {
             CalendarPrintRequest request;
             request.first = request.last = Today;
             return new CalendarPrintDialog(lang, request);
         }},
        {"export", [&] { return new ExportDialog(lang, Today); }},
        {"go to date", [&] { return new SchedulerGoToDateDialog; }},
        {"recurrence", [&] { return new SchedulerRecurrenceDialog; }},
        {"occurrence or series",
         [&] { return new RecurringChoiceDialog(RecurringChoiceDialog::Purpose::Open, Dentist, lang); }},
    };
    // These three names are handled apart from the map because their windows already have an
    // owner; adding them to m_windows below would give them a second one.
    if (window == QLatin1String("main"))
        return showMain();
    if (window == QLatin1String("search")) {
        auto* dock = showMain()->findChild<QDockWidget*>(QStringLiteral("SearchDock"));
        if (dock) {
            // A docked widget is part of the main window. Floating makes the dock a window of its
            // own, as windowsSpeak() requires.
            dock->setFloating(true);
            dock->show();
        }
        return dock;
    }
    if (window == QLatin1String("help")) {
        m_run->t.pf.ShowHelpTopic(HelpTopic::Task);
        return m_run->t.pf.helpForm();
    }
    const auto found = builders.find(window);
    if (found == builders.end())
        return nullptr;
    QWidget* made = found->second();
    // Stored before it is shown, so the window is owned from the start. A null entry does no harm.
    m_windows.emplace_back(made);
    if (made)
        made->show();
    return made;
}

void TestAccessibility::windowsSpeak_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QAccessible::Role>("role");
    // The row is tagged with the page when there is one, otherwise with the window. The three rows
    // for "options" thus become "options", "TabSheetPlan" and "TabSheetSync" and can be told apart
    // in the results.
    const auto row = [](const char* window, const char* page, QAccessible::Role role) {
        QTest::newRow(page[0] ? page : window) << QString::fromLatin1(window) << QString::fromLatin1(page) << role;
    };
    row("login", "", QAccessible::Window);
    row("new user", "", QAccessible::Dialog);
    row("password", "", QAccessible::Dialog);
    row("main", "", QAccessible::Window);
    row("search", "", QAccessible::Window);
    row("calendar editor", "", QAccessible::Dialog);
    row("task editor", "", QAccessible::Dialog);
    row("plan editor", "", QAccessible::Dialog);
    row("plan period", "", QAccessible::Dialog);
    row("task picker", "", QAccessible::Dialog);
    row("review", "", QAccessible::Dialog);
    row("options", "", QAccessible::Dialog);
    row("options", "TabSheetPlan", QAccessible::Dialog);
    row("options", "TabSheetSync", QAccessible::Dialog);
    row("templates", "", QAccessible::Dialog);
    row("template places", "", QAccessible::Dialog);
    row("help", "", QAccessible::Window);
    row("about", "", QAccessible::Dialog);
    row("reminders", "", QAccessible::Window);
    row("print", "", QAccessible::Dialog);
    row("export", "", QAccessible::Dialog);
    row("go to date", "", QAccessible::Dialog);
    row("recurrence", "", QAccessible::Dialog);
    row("occurrence or series", "", QAccessible::Dialog);
}

void TestAccessibility::windowsSpeak()
{
    QFETCH(QString, window);
    QFETCH(QString, page);
    QFETCH(QAccessible::Role, role);
    QWidget* made = build(window);
    QVERIFY(made);
    // Has to come before the walk, which skips the hidden pages of a tab control.
    if (!page.isEmpty())
        bringForward(made, page);
    QVERIFY(made->isWindow());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(made);
    QVERIFY(iface);
    // A frame or a dialog, announced by its title.
    QCOMPARE(iface->role(), role);
    // Checked by itself because the comparison below would also hold if title and name were both
    // empty.
    QVERIFY(!made->windowTitle().isEmpty());
    QCOMPARE(iface->text(QAccessible::Name), made->windowTitle());
    const Walk walk = walkWindow(made);
    // On failure the message lists the paths collected by the walk, one per line.
    QVERIFY2(walk.noRole.isEmpty(), qPrintable(walk.noRole.join(u'\n')));
    QVERIFY2(walk.unnamed.isEmpty(), qPrintable(walk.unnamed.join(u'\n')));
}

void TestAccessibility::calendarItemsInEveryView_data()
{
    // The code is what the main window is asked for, the kind is what the scheduler must then
    // report: 31 has to lead to the month view, for example.
    QTest::addColumn<int>("code");
    QTest::addColumn<SchedulerViewKind>("kind");
    QTest::newRow("day") << 1 << SchedulerViewKind::Day;
    QTest::newRow("work week") << 5 << SchedulerViewKind::WorkWeek;
    QTest::newRow("week") << 7 << SchedulerViewKind::Week;
    QTest::newRow("time grid") << 4 << SchedulerViewKind::TimeGrid;
    QTest::newRow("month") << 31 << SchedulerViewKind::Month;
    QTest::newRow("year") << 32 << SchedulerViewKind::Year;
}

void TestAccessibility::calendarItemsInEveryView()
{
    QFETCH(int, code);
    QFETCH(SchedulerViewKind, kind);
    TMainForm* main = showMain();
    main->SelectModulePage(QStringLiteral("NavPageCal"));
    main->ApplyCalendarView(code);
    QApplication::processEvents();
    // Confirms the switch first, so that the names below are known to come from the intended view.
    QCOMPARE(main->calendarFrame()->scheduler()->viewKind(), kind);
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(main->calendarFrame()->scheduler());
    // As a list, the calendar counts as an item view in the walk: its items' names are collected,
    // but an unnamed item would not be reported. The two searches below cover that for the seeded
    // items.
    QCOMPARE(calendar->role(), QAccessible::List);
    const Walk walk = walkWindow(main);
    // The comma and blank make sure that more than the bare subject is read out. The walk starts
    // at the main window, so this also shows that the calendar can be reached from there.
    QVERIFY2(walk.reaches(Dentist + QStringLiteral(", ")), qPrintable(walk.names.join(u'\n')));
    QVERIFY(walk.reaches(Harbour + QStringLiteral(", ")));
    // The navigator's days, by their long dates.
    const DateNavigator* navigator = main->findChild<DateNavigator*>(QStringLiteral("CalCal"));
    QVERIFY(navigator);
    // Formatted with the navigator's own locale, so the expected text does not depend on the
    // language of the machine.
    QVERIFY(walk.names.contains(navigator->locale().toString(Today, QLocale::LongFormat)));
}

void TestAccessibility::listRowsReachable_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("tasks") << "NavPageTask" << TaskTitle;
    QTest::newRow("plans") << "NavPagePlan" << PlanTitle;
}

void TestAccessibility::listRowsReachable()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    TMainForm* main = showMain();
    main->ShowModuleToolbar(page);
    main->SelectModulePage(page);
    QApplication::processEvents();
    const Walk walk = walkWindow(main);
    // Compares whole names, unlike the calendar test: a row has to offer the title as a text of
    // its own.
    QVERIFY2(walk.names.contains(text), qPrintable(walk.names.join(u'\n')));
}

// Creates the QApplication that widgets need and runs the slots. The .moc file is included after
// it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
