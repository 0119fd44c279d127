/*
 * Builds the main window and keeps its calendar, task and plan modules in step. The constructor
 * makes the pages and commands; FormShow, run each time the program shows the window, fills them
 * and picks the start page. Two dates drive the content, m_calDate for the calendar and m_taskDate
 * for the task list, and a choice in the navigator, the scheduler or the task calendar passes
 * through slots here that update the others. Changes from search, restore, import, sync, review or
 * other programs make the modules concerned read again. Leaving the program and asking for the
 * password are only signalled, through CloseFlag and NeedReEnterPassword.
 */
#include "mainwindow/Main.h"

#include "calendar/CalFrameAll.h"
#include "calendar/CalendarEditing.h"
#include "calendar/CalendarPrintCommands.h"
#include "calendar/CalendarReminders.h"
#include "calendar/CalendarTaskPane.h"
#include "core/calendar/CalendarStore.h"
#include "core/reminders/DesktopNotifications.h"
#include "core/reminders/ReminderAgentFiles.h"
#include "exchange/ExchangeCommands.h"
#include "mainwindow/AboutForm.h"
#include "mainwindow/DataBackupCommands.h"
#include "mainwindow/FormQuickAdd.h"
#include "mainwindow/HelpKey.h"
#include "mainwindow/MainTray.h"
#include "mainwindow/ProductInfo.h"
#include "options/ConfigForm.h"
#include "session/PasswordForm.h"
#include "templates/ModualForm.h"
#include "widgets/pictures/Pictures.h"

#include "ui_Main.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/RowVersion.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "plans/PlanFrameList.h"
#include "plans/PlanReviewCommands.h"
#include "search/SearchPanel.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "sync/SyncController.h"
#include "tasks/TaskFilterTree.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"
#include "widgets/datenavigator/DateNavigator.h"
#include "widgets/mnemonics/Mnemonics.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QActionGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// These are the object names of the navigation pages and also the values the start page setting
// mainDefaultModual is compared with, so a renamed page would no longer match a setting already
// stored.
const QString kPageCal = QStringLiteral("NavPageCal");
const QString kPageTask = QStringLiteral("NavPageTask");
const QString kPagePlan = QStringLiteral("NavPagePlan");
/// How often the window looks for writes of other programs: a read of one number of the file's header.
constexpr int kForeignWritePollMs = 1500;

// The object name matters beyond styling: ApplyLanguage and ShowCalendarDate find labels such as
// TasksHeader and CalTopLeft by it to set their text.
QLabel* makeLabel(QWidget* parent, const QString& name, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A content panel: a header strip (left part, module caption on the right) over the module's area.
QWidget* makeContentPanel(const QString& name, const QString& headerName, QLabel* headerLeft, QWidget* body)
{
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(panel);
    // The strip takes the name with a suffix, such as CalHeaderStrip, and leaves the plain
    // CalHeader to the caption label, which ApplyLanguage looks up.
    header->setObjectName(headerName + QStringLiteral("Strip"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Mid);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    QLabel* caption = makeLabel(header, headerName, Qt::AlignRight);
    QFont font = caption->font();
    font.setBold(true);
    // Relative to the label's own font, so the header follows the desktop's size: 10 points become
    // 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    caption->setFont(font);
    if (headerLeft) {
        headerLeft->setParent(header);
        headerLeft->setFont(font);
        headerLayout->addWidget(headerLeft, 1);
    }
    // Beside a left label the caption takes just the width it needs; alone it gets all the
    // stretch, and its right alignment keeps it at the edge.
    headerLayout->addWidget(caption, headerLeft ? 0 : 1);
    layout->addWidget(header);
    body->setParent(panel);
    layout->addWidget(body, 1);
    return panel;
}

QCalendarWidget* makeNavigator(QWidget* parent, const QString& name)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(name);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    // Its typed-date editor takes only the locale's short form ("11/18/26"); the keys move through the days.
    calendar->setDateEditEnabled(false);
    // The object name serves as the accessible name until ApplyLanguage puts the translated one
    // here.
    calendar->setAccessibleName(name);
    return calendar;
}

DateNavigator* makeDateNavigator(const QString& name)
{
    auto* navigator = new DateNavigator;
    navigator->setObjectName(name);
    navigator->setFirstDayOfWeek(Qt::Monday);
    navigator->setAccessibleName(name);
    return navigator;
}

QTreeWidget* makeFilterTree(QWidget* parent, const QString& name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setAccessibleName(name);
    return tree;
}

QWidget* makeNavPage(const QString& name, std::initializer_list<QWidget*> parts)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* part : parts) {
        part->setParent(page);
        // Date widgets keep their own height (stretch 0), and the side panel or filter tree below
        // them takes the rest of the page (stretch 1).
        layout->addWidget(part, qobject_cast<QCalendarWidget*>(part) || qobject_cast<DateNavigator*>(part) ? 0 : 1);
    }
    return page;
}
} // namespace

// The order of the steps matters. The pages come first, because the setUp methods find their
// widgets by object name. setUpCalendarCommands makes the store that the print commands and the
// search panel take by reference, and setUpPlanCommands makes the plan list that the New Plan key
// uses. Filling the calendar and the filter trees waits for FormShow.
TMainForm::TMainForm(AppContext& context, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_ui(std::make_unique<Ui::TMainForm>())
{
    m_ui->setupUi(this);
    // Closing must not delete the window: its lifetime belongs to whoever created it, and the
    // listeners of CloseFlag still run while the close is handled.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_ui->RzToolButtonCalNewCal->setIcon(Pictures::icon(QStringLiteral("appointment-new")));
    m_ui->RzToolButtonTaskNewCal->setIcon(Pictures::icon(QStringLiteral("appointment-new")));
    m_ui->RzToolButtonCalNewTask->setIcon(Pictures::icon(QStringLiteral("task-new")));
    m_ui->RzToolButtonTaskNewtask->setIcon(Pictures::icon(QStringLiteral("task-new")));
    m_ui->RzToolButtonPlanNew->setIcon(Pictures::icon(QStringLiteral("document-new")));
    m_ui->RzToolButtonCalToday->setIcon(Pictures::icon(QStringLiteral("go-jump-today")));
    m_ui->RzToolButtonCal1day->setIcon(Pictures::icon(QStringLiteral("view-calendar-day")));
    m_ui->RzToolButtonCal5day->setIcon(Pictures::icon(QStringLiteral("view-calendar-workweek")));
    m_ui->RzToolButtonCal7day->setIcon(Pictures::icon(QStringLiteral("view-calendar-week")));
    m_ui->RzToolButtonCal31day->setIcon(Pictures::icon(QStringLiteral("view-calendar-month")));
    m_ui->RzToolButtonCalYear->setIcon(
        Pictures::icon(QStringLiteral("view-calendar-year"), QStringLiteral("view-calendar-month")));
    m_ui->RzToolButtonCalTimeGrid->setIcon(
        Pictures::icon(QStringLiteral("view-calendar-timeline"), QStringLiteral("view-calendar-workweek")));
    m_ui->RzToolButtonCalTaskPane->setIcon(
        Pictures::icon(QStringLiteral("view-task"), QStringLiteral("view-list-details")));
    for (QAction* help : {m_ui->RzToolButtonCalHelp, m_ui->RzToolButtonTaskHelp, m_ui->RzToolButtonPlanHelp})
        help->setIcon(Pictures::icon(QStringLiteral("help-contents")));
    m_ui->RzToolButtonTaskDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->RzToolButtonPlanDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->RzToolButtonTaskRefresh->setIcon(Pictures::icon(QStringLiteral("view-refresh")));
    m_ui->RzToolButtonPlanConfig->setIcon(Pictures::icon(QStringLiteral("document-properties")));
    auto* views = new QActionGroup(this);
    for (QAction* view : {m_ui->RzToolButtonCal1day, m_ui->RzToolButtonCal5day, m_ui->RzToolButtonCal7day,
                          m_ui->RzToolButtonCal31day, m_ui->RzToolButtonCalYear, m_ui->RzToolButtonCalTimeGrid})
        views->addAction(view);
    // The 1 Day button is down until SetUpCalendar applies the view the user last chose.
    m_ui->RzToolButtonCal1day->setChecked(true);

    // Module pages: the left side of each page, and its content panel shown on the right.
    m_ui->NavPane->setContentStack(m_ui->RzPanelRight);
    auto* calSide = new QWidget;
    calSide->setObjectName(QStringLiteral("CalSidePanel"));
    calSide->setAutoFillBackground(true);
    calSide->setBackgroundRole(QPalette::Base);
    // The pages are added in the order calendar, tasks, plans, and ApplyLanguage sets their
    // captions by the indexes 0, 1 and 2, so both places must change together. The captions are
    // empty until then. The content areas are bare widgets whose names let the setUp methods and
    // CreateTaskList find and fill them.
    m_ui->NavPane->addPage(makeNavPage(kPageCal, {makeDateNavigator(QStringLiteral("CalCal")), calSide}),
                           makeContentPanel(QStringLiteral("JzNavPanelCal"), QStringLiteral("CalHeader"),
                                            makeLabel(nullptr, QStringLiteral("CalTopLeft"), Qt::AlignLeft),
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("JzNavPanel3"));
                                                return area;
                                            }()),
                           QString(), Pictures::icon(QStringLiteral("x-office-calendar")));
    m_ui->NavPane->addPage(makeNavPage(kPageTask, {makeNavigator(nullptr, QStringLiteral("CalTask")),
                                                   makeFilterTree(nullptr, QStringLiteral("TaskCheckTree"))}),
                           makeContentPanel(QStringLiteral("JzNavPanelTask"), QStringLiteral("TasksHeader"), nullptr,
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("TaskListPanel"));
                                                return area;
                                            }()),
                           QString(), Pictures::icon(QStringLiteral("view-task")));
    m_ui->NavPane->addPage(makeNavPage(kPagePlan, {makeNavigator(nullptr, QStringLiteral("CalPlan")),
                                                   makeFilterTree(nullptr, QStringLiteral("PlanCheckTree"))}),
                           makeContentPanel(QStringLiteral("JzNavPanelPlan"), QStringLiteral("PlanHeader"),
                                            makeLabel(nullptr, QStringLiteral("PlanPanelKH"), Qt::AlignLeft),
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("PlanListPanel"));
                                                return area;
                                            }()),
                           QString(), Pictures::icon(QStringLiteral("view-list-tree")));
    m_ui->RzSplitter->setSizes({150, 950});
    m_ui->RzSplitter->setStretchFactor(1, 1);

    setUpCalendarCommands();
    setUpTaskCommands();
    setUpPlanCommands();
    setUpToolsCommands();
    setUpPrintCommands();
    m_search = new SearchPanel(m_context, *m_calendarStore, this);
    m_search->attachTo(*this, {m_ui->ToolbarCal, m_ui->ToolbarTask, m_ui->ToolBarPlan});
    connect(m_search, &SearchPanel::recordEdited, this, [this] {
        refreshTaskModule();
        refreshPlanModule();
    });

    m_backup = new DataBackupCommands(m_context, this);
    m_backup->attach(m_ui->BackupData, m_ui->RestoreData);
    // The backup on exit runs before the login window ends the run and closes the database.
    connect(this, &TMainForm::CloseFlag, m_backup, &DataBackupCommands::backupOnExit);
    connect(m_backup, &DataBackupCommands::restored, this, [this] {
        m_calendarStore->reload();
        refreshTaskModule();
        refreshPlanModule();
        // The restored rows may hold another account: its password is asked for before they show.
        hide();
        Q_EMIT NeedReEnterPassword();
    });
    m_exchange = new ExchangeCommands(m_context, this);
    m_exchange->attach(m_ui->ImportData, m_ui->ExportData);
    connect(m_exchange, &ExchangeCommands::imported, this, [this] {
        m_calendarStore->reload();
        refreshTaskModule();
        refreshPlanModule();
    });
    // The asker is made first because the controller takes it by reference; m_syncAsker keeps it
    // alive after the constructor.
    m_syncAsker = std::make_unique<DialogPasswordAsker>(this);
    m_sync = new SyncController(m_context, *m_syncAsker, this);
    m_sync->attach(*this, *m_ui->N1File, {m_ui->ToolbarCal, m_ui->ToolbarTask, m_ui->ToolBarPlan});
    connect(m_sync, &SyncController::finished, this, [this](const SyncResult& result) {
        // A run that only sent rows out leaves the local ones as they were, so nothing is read
        // again. With 2 rows downloaded and 1 deleted here the sum is 3, and all three modules
        // refresh.
        if (result.downloaded + result.deletedHere == 0)
            return;
        m_calendarStore->reload();
        refreshTaskModule();
        refreshPlanModule();
    });
    // Writes of other programs on the folder (the command line, a sync, a second window) show without Refresh.
    auto* others = new ForeignWriteWatch(m_context.dm, kForeignWritePollMs, this);
    connect(others, &ForeignWriteWatch::writtenElsewhere, this, &TMainForm::showForeignWrites);
    m_review = new PlanReviewCommands(m_context, this);
    m_review->attach(*m_ui->N9);
    connect(m_review, &PlanReviewCommands::reviewed, this, [this] {
        refreshTaskModule();
        refreshPlanModule();
    });
    // Connected after the pages are added, so adding them does not reach NavPaneChanged.
    connect(m_ui->NavPane, &NavigationPane::currentChanged, this, &TMainForm::NavPaneChanged);
    connect(m_ui->CloseApp, &QAction::triggered, this, &TMainForm::CloseAppClick);
    connect(m_ui->Homepage, &QAction::triggered, this, &TMainForm::HomepageClick);
    connect(m_ui->Contactus, &QAction::triggered, this, &TMainForm::ContactusClick);
    connect(m_ui->About, &QAction::triggered, this, &TMainForm::AboutClick);
    connect(m_ui->N7, &QAction::triggered, this, &TMainForm::N7Click);
    connect(m_ui->menHelp, &QAction::triggered, this, [this] { m_context.pf.ShowHelpTopic(HelpTopic::Introduction); });
    connect(m_ui->RzToolButtonCalHelp, &QAction::triggered, this,
            [this] { m_context.pf.ShowHelpTopic(HelpTopic::Calendar); });
    connect(m_ui->RzToolButtonTaskHelp, &QAction::triggered, this,
            [this] { m_context.pf.ShowHelpTopic(HelpTopic::Task); });
    connect(m_ui->RzToolButtonPlanHelp, &QAction::triggered, this,
            [this] { m_context.pf.ShowHelpTopic(HelpTopic::Plan); });
    setUpShortcuts();
    m_tray = new MainTray(*this);
}

// QWidget deletes the children in its own destructor, which runs after the members of this class,
// m_calendarStore among them, are gone. The frame therefore cannot be left to its parent. If the
// window was never shown the pointer is null and the delete does nothing.
TMainForm::~TMainForm()
{
    // The calendar frame reads the store: it goes before the store does.
    delete m_calFrame;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_inTray = false;
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and leaves the modules as they are. A show by the program, such as the one from
    // the tray, runs the whole of FormShow.
    if (!event->spontaneous())
        FormShow();
}

// Makes the store, the navigator's connections and an empty layout; the calendar frame itself is
// put into that layout by SetUpCalendar at the first show. Until then m_calFrame is null, which is
// why the toolbar slots test it before they act.
void TMainForm::setUpCalendarCommands()
{
    m_calendarStore = std::make_unique<CalendarStore>(m_context.dm);
    m_calDate = m_context.clock.now();
    m_calCal = findChild<DateNavigator*>(QStringLiteral("CalCal"));
    m_calCal->setToday(m_calDate.date());
    auto* area = findChild<QWidget*>(QStringLiteral("JzNavPanel3"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    // The hidden field is an input for code: setting its text to a date moves both the calendar
    // date and the task date through CalDateTransEditChange.
    m_calDateTransEdit = new QLineEdit(area);
    m_calDateTransEdit->setObjectName(QStringLiteral("CalDateTransEdit"));
    m_calDateTransEdit->hide();
    connect(m_calDateTransEdit, &QLineEdit::textChanged, this, &TMainForm::CalDateTransEditChange);

    connect(m_calCal, &DateNavigator::clicked, this, &TMainForm::CalCalClick);
    connect(m_calCal, &DateNavigator::selectionChanged, this, &TMainForm::calCalRangeChosen);
    connect(findChild<QCalendarWidget*>(QStringLiteral("CalTask")), &QCalendarWidget::clicked, this,
            &TMainForm::CalCalClick);
    connect(m_ui->RzToolButtonCalToday, &QAction::triggered, this, &TMainForm::RzToolButtonCalTodayClick);
    connect(m_ui->RzToolButtonCalNewCal, &QAction::triggered, this, &TMainForm::RzToolButtonCalNewCalClick);
    connect(m_ui->RzToolButtonTaskNewCal, &QAction::triggered, this, &TMainForm::RzToolButtonCalNewCalClick);
    // The numbers are the codes that ApplyCalendarView understands and the user settings store.
    // They are not always counts of days: 4 is the time grid and 32 the year.
    connect(m_ui->RzToolButtonCal1day, &QAction::triggered, this, [this] { chooseCalendarView(1); });
    connect(m_ui->RzToolButtonCal5day, &QAction::triggered, this, [this] { chooseCalendarView(5); });
    connect(m_ui->RzToolButtonCal7day, &QAction::triggered, this, [this] { chooseCalendarView(7); });
    connect(m_ui->RzToolButtonCal31day, &QAction::triggered, this, [this] { chooseCalendarView(31); });
    connect(m_ui->RzToolButtonCalYear, &QAction::triggered, this, [this] { chooseCalendarView(32); });
    connect(m_ui->RzToolButtonCalTimeGrid, &QAction::triggered, this, [this] { chooseCalendarView(4); });
    connect(m_ui->RzToolButtonCalTaskPane, &QAction::triggered, this, &TMainForm::RzToolButtonCalTaskPaneClick);
}

void TMainForm::setUpShortcuts()
{
    // Window-wide, from every page: the actions are also the window's own, so a hidden toolbar does not
    // switch them off. The task toolbar's copies of New Calendar and New Task carry none, which would clash.
    // Keys taken elsewhere: Ctrl+F (search), and while a list has the focus Ctrl+O/T/D/R/L/Y/Q/M/W, Delete.
    const std::initializer_list<std::pair<QAction*, QKeySequence>> keys{
        {m_ui->RzToolButtonCalNewCal, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {m_ui->RzToolButtonCalNewTask, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {m_ui->RzToolButtonCalToday, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {m_ui->RzToolButtonCal1day, QKeySequence(Qt::CTRL | Qt::Key_1)},
        {m_ui->RzToolButtonCal5day, QKeySequence(Qt::CTRL | Qt::Key_2)},
        {m_ui->RzToolButtonCal7day, QKeySequence(Qt::CTRL | Qt::Key_3)},
        {m_ui->RzToolButtonCal31day, QKeySequence(Qt::CTRL | Qt::Key_4)},
        {m_ui->RzToolButtonCalYear, QKeySequence(Qt::CTRL | Qt::Key_5)},
        {m_ui->RzToolButtonCalTimeGrid, QKeySequence(Qt::CTRL | Qt::Key_6)},
        {m_ui->RzToolButtonCalTaskPane, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {m_ui->N10, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {m_ui->QuickAdd, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}};
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        addAction(action);
    }
    // New Plan opens its menu of plan kinds under its button. The key is an action of its own: the button's
    // action carries the menu, and a menu's keys count wherever the action that holds it is.
    auto* newPlan = new QAction(this);
    newPlan->setObjectName(QStringLiteral("NewPlanKey"));
    newPlan->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addAction(newPlan);
    connect(newPlan, &QAction::triggered, this, [this] {
        // Selecting the page first brings up the plan toolbar, through NavPaneChanged, before its
        // button is looked for.
        SelectModulePage(kPagePlan);
        QWidget* button = m_ui->ToolBarPlan->widgetForAction(m_ui->RzToolButtonPlanNew);
        // The button can be out of sight, for instance when the toolbar is too narrow for it; the
        // menu then opens at the lower edge of the plan list.
        QWidget* anchor = button && button->isVisible() ? button : m_planList;
        m_planList->MnuPopupPlanNew()->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    });
    // F1 opens the page of what the window in front is about.
    new HelpKey(
        m_context.pf,
        [this] {
            // Any page other than tasks and plans counts as the calendar.
            const QString page = activePageName();
            return page == kPageTask ? HelpTopic::Task : page == kPagePlan ? HelpTopic::Plan : HelpTopic::Calendar;
        },
        this);
}

void TMainForm::setUpTaskCommands()
{
    m_taskDate = m_context.clock.today();
    // With an interval of 0 the filter runs once control is back in the event loop. Ticking a
    // parent item can change many children, each sending itemChanged, and each signal merely
    // restarts the timer, so ten changes in a row give one query.
    m_taskFilterTimer.setSingleShot(true);
    m_taskFilterTimer.setInterval(0);
    connect(&m_taskFilterTimer, &QTimer::timeout, this, &TMainForm::ApplyTaskFilter);
    auto* tree = findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree"));
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) { m_taskFilterTimer.start(); });
    // A click on a group opens it and leaves an open one open, so ticking a group shows what it
    // covers.
    connect(tree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            item->setExpanded(true);
    });
    auto* calendar = findChild<QCalendarWidget*>(QStringLiteral("CalTask"));
    connect(calendar, &QCalendarWidget::selectionChanged, this, &TMainForm::CalTaskSelectionChanged);
    connect(m_ui->RzToolButtonTaskNewtask, &QAction::triggered, this, &TMainForm::TaskFra1N2NewTaskClick);
    connect(m_ui->QuickAdd, &QAction::triggered, this, &TMainForm::QuickAddClick);
    connect(m_ui->RzToolButtonCalNewTask, &QAction::triggered, this, &TMainForm::TaskFra1N2NewTaskClick);
    // Del and Refresh act on the list: delete the current task, re-run the filter.
    connect(m_ui->RzToolButtonTaskDel, &QAction::triggered, this, [this] {
        // The list is made at the first show or on the first demand of the print commands, so it
        // can still be missing when an action fires.
        if (m_taskList)
            m_taskList->MnuDelClick();
    });
    connect(m_ui->RzToolButtonTaskRefresh, &QAction::triggered, this, &TMainForm::ApplyTaskFilter);
}

// The plan list is made here, during construction, and not at the first show like the calendar
// frame. That is why refreshPlanModule, languageChanged and the New Plan key use m_planList
// without a test.
void TMainForm::setUpPlanCommands()
{
    auto* panel = findChild<QWidget*>(QStringLiteral("PlanListPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_planList = new TFraPlanList(m_context, panel);
    layout->addWidget(m_planList);
    m_planList->InitPlanList();
    m_planList->attachFilter(findChild<QTreeWidget*>(QStringLiteral("PlanCheckTree")),
                             findChild<QCalendarWidget*>(QStringLiteral("CalPlan")));
    m_ui->RzToolButtonPlanNew->setMenu(m_planList->MnuPopupPlanNew());
    // In its other popup modes a tool button opens its menu on a long press or from an arrow;
    // InstantPopup makes a plain click open the plan kinds.
    if (auto* button = qobject_cast<QToolButton*>(m_ui->ToolBarPlan->widgetForAction(m_ui->RzToolButtonPlanNew)))
        button->setPopupMode(QToolButton::InstantPopup);
    connect(m_ui->RzToolButtonPlanDel, &QAction::triggered, m_planList, &TFraPlanList::MnuDelClick);
}

void TMainForm::setUpToolsCommands()
{
    for (QAction* tool : {m_ui->N19, m_ui->N10, m_ui->RzToolButtonPlanConfig})
        tool->setEnabled(true);
    connect(m_ui->N19, &QAction::triggered, this, [this] { TModualFor::execute(m_context, this); });
    // The start page is read before the dialog opens, because a confirmed dialog may change it and
    // optionsConfirmed needs the old value to compare. Both connections hold a copy of this
    // lambda, so it outlives the method.
    const auto runOptions = [this](TConfigFor::Page page) {
        const QString startPage = m_context.settings.snapshot().mainDefaultModual;
        if (TConfigFor::execute(m_context, this, page))
            optionsConfirmed(startPage);
    };
    connect(m_ui->N10, &QAction::triggered, this, [runOptions] { runOptions(TConfigFor::Page::General); });
    connect(m_ui->RzToolButtonPlanConfig, &QAction::triggered, this,
            [runOptions] { runOptions(TConfigFor::Page::Plan); });
}

// Print preview and print act on the body editor that last had the focus, in whichever window; they are
// offered while such an editor exists.
void TMainForm::setUpPrintCommands()
{
    ActionListRichEdit& list = m_context.pf.actionListRichEdit();
    m_ui->N13->setText(m_context.language.text(QStringLiteral("Lang_RichEdit_CmdPrintPreview")));
    m_ui->N14->setText(m_context.language.text(QStringLiteral("Lang_RichEdit_CmdPrint")));
    const auto follow = [this, &list] {
        m_ui->N13->setEnabled(list.editor() != nullptr);
        m_ui->N14->setEnabled(list.editor() != nullptr);
    };
    connect(&list, &ActionListRichEdit::editorChanged, this, follow);
    connect(m_ui->N13, &QAction::triggered, &list, &ActionListRichEdit::printPreviewBody);
    connect(m_ui->N14, &QAction::triggered, &list, &ActionListRichEdit::printBody);
    // editorChanged reports later changes only, so the state at the start is set by calling the
    // function once.
    follow();
    // Calendar printing sits before the body's print commands and reads the current calendar date.
    m_calendarPrint = new CalendarPrintCommands(
        m_context, *m_calendarStore,
        {[this] { return m_calDate.date(); },
         [this]() -> const QAbstractItemModel* {
             // Creates the list on demand, so that there is a model even before the task module
             // was set up; an existing list is kept.
             CreateTaskList();
             return m_taskList->model();
         },
         [this] { return m_calFrame ? m_calFrame->scheduler()->viewKind() : SchedulerViewKind::Week; }},
        *m_ui->N1File, m_ui->N13, this);
}

// Runs at each show by the program. The dates go back to today and the view to the stored one each
// time, but the frame and its connections are made once: connecting again would make each signal
// act twice.
void TMainForm::SetUpCalendar()
{
    m_calDate = m_context.clock.now();
    const QDate today = m_calDate.date();
    m_calCal->setToday(today);
    m_calCal->setSelection(today, today);
    if (!m_calFrame) {
        auto* area = findChild<QWidget*>(QStringLiteral("JzNavPanel3"));
        m_calFrame = new TFrameCalAll(m_context, *m_calendarStore, area);
        area->layout()->addWidget(m_calFrame);
        connect(m_calFrame, &TFrameCalAll::newItemRequested, this,
                [this](const QDateTime& start, const QDateTime& end, bool allDay, bool recurring) {
                    CalendarEditing::newItem(m_context, *m_calendarStore, start, end, allDay, recurring, this);
                });
        connect(m_calFrame, &TFrameCalAll::openItemRequested, this, &TMainForm::openCalendarItem);
        connect(m_calFrame, &TFrameCalAll::openTaskRequested, this, &TMainForm::openTask);
        // A missing setting reads as "1", and any value but "0" shows the pane. Button and pane
        // are both set here, because setChecked does not send triggered and so would not reach
        // RzToolButtonCalTaskPaneClick.
        const bool paneShown =
            m_context.settings.ReadUserSetting(QLatin1String(UserKeys::Cal), QLatin1String(UserKeys::CalTaskPane),
                                               QStringLiteral("1")) != QLatin1String("0");
        m_ui->RzToolButtonCalTaskPane->setChecked(paneShown);
        m_calFrame->setTaskPaneShown(paneShown);
        // From here on CalCal marks the days the calendar shows and draws the days with items in bold.
        SchedulerView* view = m_calFrame->scheduler();
        // Navigator and scheduler must start the week on the same day; otherwise a week shown in
        // the scheduler would be marked across two rows of the navigator.
        view->setFirstDayOfWeek(m_calCal->firstDayOfWeek());
        connect(view, &SchedulerView::shownDaysChanged, this, &TMainForm::cxScheduler1ShownDaysChanged);
        connect(view, &SchedulerView::selectionChanged, this, &TMainForm::cxScheduler1SelectionChanged);
        // The signal connected above tells only of later changes, so the days already shown are
        // marked by hand.
        m_calCal->setMarkedDays(view->shownDays().first(), view->shownDays().last());
        CalendarStore* store = m_calendarStore.get();
        // The navigator asks for the busy days of a range itself, and the connection below makes
        // it ask again when the store changes, so bold days follow added and deleted items.
        m_calCal->setBoldDaysProvider([store](QDate first, QDate last) { return store->busyDays(first, last); });
        connect(store, &CalendarStore::changed, m_calCal, &DateNavigator::refreshBoldDays);
        m_calFrame->ApplyWorkTime();
    }
    ApplyCalendarView(1);
    ShowCalendarDate();
    // Without a stored view the default "1" gives the day view, and a text that is no number falls
    // back to the same. A stored "31" opens the month.
    bool isNumber = false;
    const int code = m_context.settings
                         .ReadUserSetting(QLatin1String(UserKeys::Cal), QLatin1String(UserKeys::CalDefaultDisplay),
                                          QStringLiteral("1"))
                         .toInt(&isNumber);
    ApplyCalendarView(isNumber ? code : 1);
}

// Turns a view code into a view around m_calDate and does nothing before the frame exists. The
// toolbar button is not set here: the scheduler reports the days it now shows, and
// cxScheduler1ShownDaysChanged presses the button that fits.
void TMainForm::ApplyCalendarView(int code)
{
    if (!m_calFrame)
        return;
    SchedulerView* view = m_calFrame->scheduler();
    // Every view opens around the current calendar date, so that switching views never loses the chosen day.
    const QDate day = m_calDate.date();
    switch (code) {
    case 1:
        view->showView(SchedulerViewKind::Day, day);
        break;
    case 4:
        view->showView(SchedulerViewKind::TimeGrid, day);
        break;
    case 5:
        view->showView(SchedulerViewKind::WorkWeek, day);
        break;
    case 7:
        view->showView(SchedulerViewKind::Week, day);
        break;
    case 31:
        view->showView(SchedulerViewKind::Month, day);
        break;
    case 32:
        view->showView(SchedulerViewKind::Year, day);
        break;
    default: {
        // Any other code only shows the week of the day.
        const QDate first = SchedulerLayout::weekStart(day, view->firstDayOfWeek());
        view->showDayRange(first, first.addDays(6));
        break;
    }
    }
}

// Handles a view chosen by button or key. The code is also stored as text, "32" for the year, so
// that SetUpCalendar opens the same view at the next show. A range picked in the navigator does
// not come through here and leaves the stored view alone.
void TMainForm::chooseCalendarView(int code)
{
    if (!m_calFrame)
        return;
    // From another page (by its key) the view is brought on screen too.
    SelectModulePage(kPageCal);
    ApplyCalendarView(code);
    m_context.settings.WriteUserSetting(QLatin1String(UserKeys::Cal), QLatin1String(UserKeys::CalDefaultDisplay),
                                        QString::number(code));
}

void TMainForm::RzToolButtonCalTaskPaneClick(bool shown)
{
    if (!m_calFrame)
        return;
    // From another page (by its key) the calendar is brought on screen too.
    SelectModulePage(kPageCal);
    m_calFrame->setTaskPaneShown(shown);
    // Opening the pane moves the keyboard into its list, so the key leads straight to the tasks;
    // closing it does not set the focus.
    if (shown)
        m_calFrame->taskPane()->list()->setFocus(Qt::ShortcutFocusReason);
    m_context.settings.WriteUserSetting(QLatin1String(UserKeys::Cal), QLatin1String(UserKeys::CalTaskPane),
                                        QLatin1String(shown ? "1" : "0"));
}

void TMainForm::openTask(qint64 taskId)
{
    TableRow row(m_context.dm, QStringLiteral("TTask"));
    // The task may have been deleted since the pane was filled. No editor opens then, and the pane
    // reads again so that the outdated row goes.
    if (!row.open(QStringLiteral("TaskID"), taskId) || row.isEmpty()) {
        m_calFrame->taskPane()->refresh();
        return;
    }
    TTaskFormModify editor(m_context, this);
    editor.LoadTask(row);
    // Set after the load, so that filling the fields does not count as a change by the user.
    editor.SetModified(QStringLiteral("False"));
    editor.exec();
    // The result of the editor is not looked at, so the list and the pane are refreshed after a
    // cancel as well.
    refreshTaskModule();
}

void TMainForm::ShowCalendarDate()
{
    const QDate day = m_calDate.date();
    // The short weekday comes from the default locale and the date from DateText. languageChanged
    // calls this method again so that the weekday follows a new language.
    findChild<QLabel*>(QStringLiteral("CalTopLeft"))
        ->setText(QLocale().toString(day, QStringLiteral("ddd")) + QStringLiteral("   ") + DateText::fromDate(day));
}

void TMainForm::CalCalClick()
{
    // A clicked day carries no time, so m_calDate becomes the start of that day, whereas
    // SetUpCalendar and the Today button keep the time of the clock.
    m_calDate = m_calCal->selectionFirst().startOfDay();
}

void TMainForm::calCalRangeChosen(QDate first, QDate last)
{
    // Chosen by mouse or keys alike: the first day is the one "1 Day" returns to.
    m_calDate = first.startOfDay();
    if (m_calFrame) {
        // showDayRange makes the scheduler report its shown days while it runs. The flag lets
        // cxScheduler1ShownDaysChanged mark those days but stops it from moving m_calDate or
        // choosing a button; CalCalSelectionChanged does that part from the range the user picked.
        m_calRangeChosen = true;
        m_calFrame->scheduler()->showDayRange(first, last);
        m_calRangeChosen = false;
    }
    CalCalSelectionChanged(first, last);
}

void TMainForm::cxScheduler1ShownDaysChanged(QDate first, QDate last)
{
    m_calCal->setMarkedDays(first, last);
    if (m_calRangeChosen)
        return;
    // The calendar moved on its own (its Go to Date, its Today, the keys): the day follows into the shown days.
    const QDate day = m_calDate.date();
    // The day moves only when it is out of view. With the 18th chosen, the week of the 16th to the
    // 22nd keeps it, while going on to the 23rd to the 29th takes the day at the start of the
    // scheduler's selection.
    if (day < first || day > last)
        m_calDate = m_calFrame->scheduler()->selectionStart().date().startOfDay();
    ShowCalendarDate();
    setViewButton(viewButtonOf(m_calFrame->scheduler()->viewKind(), first, last));
}

void TMainForm::cxScheduler1SelectionChanged(const QDateTime& start)
{
    const QDate day = start.date();
    // Moving between the hours of one day ends here, so the navigator is not touched and m_calDate
    // keeps its time. An invalid start changes nothing either.
    if (!day.isValid() || day == m_calDate.date())
        return;
    m_calDate = day.startOfDay();
    m_calCal->setSelection(day, day);
    ShowCalendarDate();
}

// Picks the button that describes what is shown. Four kinds of view name their button directly;
// day and month views are judged by the length of the range, because a run of days picked in the
// navigator can have any length.
QAction* TMainForm::viewButtonOf(SchedulerViewKind kind, QDate first, QDate last) const
{
    switch (kind) {
    case SchedulerViewKind::WorkWeek:
        return m_ui->RzToolButtonCal5day;
    case SchedulerViewKind::Week:
        return m_ui->RzToolButtonCal7day;
    case SchedulerViewKind::Year:
        return m_ui->RzToolButtonCalYear;
    case SchedulerViewKind::TimeGrid:
        return m_ui->RzToolButtonCalTimeGrid;
    case SchedulerViewKind::Day:
    case SchedulerViewKind::Month:
        break;
    }
    // daysTo is one less than the number of days shown. One day gives 0 and the 1 Day button,
    // Monday to Friday gives 4 and the 5 Days button, and Monday to Sunday gives 6 and the 7 Days
    // button. Six days give 5 and match no button. Up to 17 days, a difference of 16, still count
    // as weeks; longer ranges press the month button.
    const qint64 n = first.daysTo(last);
    return n < 1     ? m_ui->RzToolButtonCal1day
           : n < 5   ? m_ui->RzToolButtonCal5day
           : n == 5  ? nullptr
           : n <= 16 ? m_ui->RzToolButtonCal7day
                     : m_ui->RzToolButtonCal31day;
}

// A null action, as for a range of six days, leaves the last button down. setChecked does not send
// triggered, so pressing a button here neither switches the view again nor stores it in the
// settings.
void TMainForm::setViewButton(QAction* down)
{
    // The buttons form an exclusive group: putting one down releases the others.
    if (down)
        down->setChecked(true);
}

void TMainForm::CalCalSelectionChanged(QDate first, QDate last)
{
    ShowCalendarDate();
    // A choice in the navigator is told by its number of days.
    setViewButton(viewButtonOf(SchedulerViewKind::Day, first, last));
}

void TMainForm::RzToolButtonCalTodayClick()
{
    SelectModulePage(kPageCal);
    // The clock is read anew, so a window left open over midnight gets the new day both as the
    // navigator's today and as its selection.
    const QDateTime now = m_context.clock.now();
    const QDate today = now.date();
    m_calDate = now;
    m_calCal->setToday(today);
    m_calCal->setSelection(today, today);
    if (m_calFrame) {
        SchedulerView* view = m_calFrame->scheduler();
        view->goToDate(today);
        // A day off is not in the work week: today shows on its own.
        if (!view->shownDays().contains(today))
            view->showView(SchedulerViewKind::Day, today);
        // The keyboard goes on from today.
        view->selectDay(today);
    }
    ShowCalendarDate();
}

void TMainForm::RzToolButtonCalNewCalClick()
{
    // The action is also offered by the task toolbar and the tray. Coming from the tray, the
    // window is shown first, which makes the frame if there is none yet.
    if (m_calFrame)
        m_calFrame->newItemInSelection();
}

void TMainForm::CalDateTransEditChange(const QString& text)
{
    // Text that is no date, such as one only partly set, leaves both dates as they were.
    const QDateTime when = DateText::toDateTime(text.trimmed());
    if (!when.isValid())
        return;
    m_calDate = when;
    ShowCalendarDate();
    // The task date is set first, so that moving CalTask is not taken for a choice of the user.
    m_taskDate = when.date();
    findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->setSelectedDate(m_taskDate);
    ApplyTaskFilter();
}

void TMainForm::showTaskModule()
{
    // The tree is built from the login's settings once; rebuilding it at a later show would bring back
    // the states of the login and drop the user's changes since.
    if (!m_shown) {
        // CalTask is set to the value m_taskDate already has, so CalTaskSelectionChanged sees no
        // difference and returns. The list must exist before ApplyTaskFilter, which does nothing
        // without it.
        findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->setSelectedDate(m_taskDate);
        CreateTaskList();
        BuildTaskCheckTree();
    }
    ApplyTaskFilter();
}

void TMainForm::showPlanModule()
{
    // The date and the tree are set once; later shows keep what the user chose in them and only
    // run the query again.
    if (!m_shown) {
        findChild<QCalendarWidget*>(QStringLiteral("CalPlan"))->setSelectedDate(m_context.clock.today());
        m_planList->BuildPlanCheckTree();
    }
    m_planList->ApplyPlanFilter();
}

// Runs at each show by the program. The modules are set up first, while m_shown still tells
// whether their one-time part is due and NavPaneChanged holds back. The flag is set before the
// language and the start page, so that selecting that page already refreshes its module.
void TMainForm::FormShow()
{
    SetUpCalendar();
    showTaskModule();
    showPlanModule();
    m_shown = true;
    ApplyLanguage();
    QString module = m_context.settings.snapshot().mainDefaultModual;
    // With no start page stored the calendar opens.
    if (module.isEmpty())
        module = kPageCal;
    // The toolbar is set directly as well, because selecting the page that is already in front
    // need not report a change.
    ShowModuleToolbar(module);
    SelectModulePage(module);
    startReminders();
    m_sync->start(SyncController::Trigger::Login);
    // After the window shows, so that the progress of a first-time index build has a window to stand on.
    QTimer::singleShot(0, m_search, &SearchPanel::buildPendingIndex);
    // Plans that ended since the last login are offered for review once the window stands.
    QTimer::singleShot(0, m_review, &PlanReviewCommands::checkEndedPlans);
}

// Sets each caption of the window from the language in effect, at each show and after a language
// change. It leaves data, dates and check states alone. The helpers translate their own commands
// first, since the access keys given out at the end depend on the final texts of the whole menu.
void TMainForm::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    auto text = [&](const char* key) { return lang.text(QLatin1String(key)); };
    m_ui->N1File->setTitle(text("Lang_Mnu_File"));
    m_ui->N7->setText(text("Lang_Mnu_Passowrd"));
    m_ui->CloseApp->setText(text("Lang_Mnu_Exit"));
    m_ui->N9->setTitle(text("Lang_Mnu_Tools"));
    m_ui->N19->setText(text("Lang_Mnu_Modual"));
    m_ui->N10->setText(text("Lang_Mnu_Option"));
    m_ui->N3->setTitle(text("Lang_Mnu_Help"));
    m_ui->menHelp->setText(text("Lang_Mnu_Help1"));
    m_ui->Homepage->setText(text("Lang_Mnu_HomePage"));
    m_ui->Contactus->setText(text("Lang_Mnu_ContactUS"));
    m_ui->About->setText(text("Lang_Mnu_About"));
    m_ui->QuickAdd->setText(text("Lang_Mnu_QuickAdd"));
    m_backup->ApplyLanguage();
    m_exchange->ApplyLanguage();
    m_review->ApplyLanguage();
    m_search->ApplyLanguage();
    m_sync->ApplyLanguage();
    m_calendarPrint->ApplyLanguage();
    // The body's commands, shared by every editor, take the language in effect.
    m_context.pf.actionListRichEdit().setLanguage(lang);
    // The captions come from the language, not from the shared actions, whose texts an editor's menu may have given
    // other access keys.
    m_ui->N13->setText(text("Lang_RichEdit_CmdPrintPreview"));
    m_ui->N14->setText(text("Lang_RichEdit_CmdPrint"));

    const QString newCal = text("Lang_Cal_NewCal");
    const QString newTask = text("Lang_Task_NewTask");
    const QString help = text("Lang_Public_Help");
    const QString del = text("Lang_Public_Del");
    m_ui->RzToolButtonCalNewCal->setText(newCal);
    m_ui->RzToolButtonTaskNewCal->setText(newCal);
    m_ui->RzToolButtonCalNewTask->setText(newTask);
    m_ui->RzToolButtonTaskNewtask->setText(newTask);
    m_ui->RzToolButtonCalToday->setText(text("Lang_Cal_Tool_Today"));
    m_ui->RzToolButtonCalHelp->setText(help);
    m_ui->RzToolButtonTaskHelp->setText(help);
    m_ui->RzToolButtonPlanHelp->setText(help);
    m_ui->RzToolButtonTaskDel->setText(del);
    m_ui->RzToolButtonPlanDel->setText(del);
    m_ui->RzToolButtonTaskRefresh->setText(text("Lang_Public_Refresh"));
    m_ui->RzToolButtonPlanNew->setText(text("Lang_Plan_Tool_New"));
    m_ui->RzToolButtonPlanConfig->setText(text("Lang_Config_Tool_Config"));
    m_ui->RzToolButtonCal1day->setText(text("Lang_Main_View1Day"));
    m_ui->RzToolButtonCal5day->setText(text("Lang_Main_View5Days"));
    m_ui->RzToolButtonCal7day->setText(text("Lang_Main_View7Days"));
    m_ui->RzToolButtonCal31day->setText(text("Lang_Main_View31Days"));
    m_ui->RzToolButtonCalYear->setText(text("Lang_Main_ViewYear"));
    m_ui->RzToolButtonCalTimeGrid->setText(text("Lang_Main_ViewTimeGrid"));
    m_ui->RzToolButtonCalTaskPane->setText(text("Lang_TaskPane_Tool"));
    // Before the first show there is no calendar frame and so no task pane to translate.
    if (m_calFrame)
        m_calFrame->taskPane()->ApplyLanguage();
    // A toolbar is announced by its accessible name; without one, screen readers fall back on the object name.
    for (const auto& [bar, key] :
         {std::pair{m_ui->ToolbarCal, "Lang_Main_ToolbarCal"}, std::pair{m_ui->ToolbarTask, "Lang_Main_ToolbarTask"},
          std::pair{m_ui->ToolBarPlan, "Lang_Main_ToolbarPlan"}}) {
        bar->setWindowTitle(text(key));
        bar->setAccessibleName(text(key));
    }
    // Addresses the program settings do not name are not offered.
    m_ui->Homepage->setVisible(!ProductInfo::homePage(m_context.program).isEmpty());
    m_ui->Contactus->setVisible(!ProductInfo::supportMail(m_context.program).isEmpty());

    const QString cal = text("Lang_Cal_NavPageCalCaption");
    const QString task = text("Lang_Task_NavPageTaskCaption");
    const QString plan = text("Lang_Plan_NavPagePlanCaption");
    m_ui->NavPane->setAccessibleName(text("Lang_Locale_Navigation"));
    for (const char* name : {"CalCal", "CalTask", "CalPlan"})
        findChild<QWidget*>(QLatin1String(name))->setAccessibleName(text("Lang_Locale_DateNavigator"));
    for (const char* name : {"TaskCheckTree", "PlanCheckTree"})
        findChild<QWidget*>(QLatin1String(name))->setAccessibleName(text("Lang_Locale_Filters"));
    m_ui->NavPane->setPageCaption(0, cal);
    m_ui->NavPane->setPageCaption(1, task);
    m_ui->NavPane->setPageCaption(2, plan);
    findChild<QLabel*>(QStringLiteral("CalHeader"))->setText(cal);
    findChild<QLabel*>(QStringLiteral("TasksHeader"))->setText(task);
    findChild<QLabel*>(QStringLiteral("PlanHeader"))->setText(plan);
    findChild<QLabel*>(QStringLiteral("PlanPanelKH"))->setText(text("Lang_Plan_PlanPanelKH"));
    // Access keys last, from the captions as they now read.
    Mnemonics::assign(*m_ui->MainMenu);
}

// QMainWindow makes this context menu from the toggles of its toolbars and docks. The three module
// toolbars are taken out, because ShowModuleToolbar decides which of them is up and a toggle would
// work against it.
QMenu* TMainForm::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (!menu)
        return nullptr;
    for (QToolBar* bar : {m_ui->ToolbarCal, m_ui->ToolbarTask, m_ui->ToolBarPlan})
        menu->removeAction(bar->toggleViewAction());
    const QList<QAction*> left = menu->actions();
    // The menu belongs to the caller, so one with nothing but separators left is deleted here.
    // Returning null makes QMainWindow open no menu at all.
    if (std::none_of(left.begin(), left.end(), [](const QAction* a) { return !a->isSeparator(); })) {
        delete menu;
        return nullptr;
    }
    return menu;
}

// ApplyLanguage covers the fixed captions. The rest here renews the date text, the tree captions
// and both lists in place, without the return to today and to the start page that a run of
// FormShow would bring.
void TMainForm::languageChanged()
{
    ApplyLanguage();
    ShowCalendarDate();
    // The trees keep the check states the user set; only their captions change.
    TaskFilterTree::SetCaptions(*findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree")), m_context.language);
    if (m_taskList)
        m_taskList->ApplyLanguage();
    // A new locale gives QCalendarWidget the locale's first day of the week and leaves the selection drawn in
    // the cell it had; setting Monday first again also marks the selected day anew.
    for (const char* name : {"CalTask", "CalPlan"})
        findChild<QCalendarWidget*>(QLatin1String(name))->setFirstDayOfWeek(Qt::Monday);
    ApplyTaskFilter();
    m_planList->InitPlanList();
    m_planList->BuildPlanList();
}

// Applies confirmed options to the open window. The page changes only if the start page itself was
// changed: NavPageCal before and NavPageTask now leads to the tasks, while confirming other
// options leaves the user on the current page.
void TMainForm::optionsConfirmed(const QString& startPageBefore)
{
    if (m_calFrame)
        m_calFrame->ApplyWorkTime();
    m_planList->BuildPlanCheckTree();
    m_planList->ApplyPlanFilter();
    const QString startPage = m_context.settings.snapshot().mainDefaultModual;
    if (!startPage.isEmpty() && startPage != startPageBefore) {
        ShowModuleToolbar(startPage);
        SelectModulePage(startPage);
    }
}

void TMainForm::ShowModuleToolbar(const QString& pageName)
{
    QToolBar* shown = pageName == kPageCal    ? m_ui->ToolbarCal
                      : pageName == kPageTask ? m_ui->ToolbarTask
                      : pageName == kPagePlan ? m_ui->ToolBarPlan
                                              : nullptr;
    // An unknown name, for example from a start page setting that matches no module, gives a
    // warning and leaves the toolbars as they are instead of hiding all three.
    if (!shown) {
        m_context.prompter.warning(QStringLiteral("Error:No this Function Code:main373"));
        return;
    }
    for (QToolBar* bar : {m_ui->ToolbarCal, m_ui->ToolbarTask, m_ui->ToolBarPlan})
        bar->setVisible(bar == shown);
}

// Finds the page by its object name; a name that fits none leaves the current page in front. A
// real change of page goes on to NavPaneChanged, which refreshes the module and switches the
// toolbar.
void TMainForm::SelectModulePage(const QString& pageName)
{
    for (int i = 0; i < m_ui->NavPane->count(); ++i) {
        if (m_ui->NavPane->page(i)->objectName() == pageName)
            m_ui->NavPane->setCurrentIndex(i);
    }
}

QString TMainForm::activePageName() const
{
    return m_ui->NavPane->currentPage()->objectName();
}

void TMainForm::NavPaneChanged(int index)
{
    // Until the first FormShow has set up the modules, changes of page are ignored; FormShow sets
    // the first toolbar itself.
    if (!m_shown)
        return;
    const QString page = m_ui->NavPane->page(index)->objectName();
    if (page == kPageTask)
        refreshTaskModule();
    else if (page == kPagePlan)
        refreshPlanModule();
    ShowModuleToolbar(page);
}

// The task pane beside the calendar lists tasks too, so it is brought up to date together with the
// task module, if the calendar frame exists.
void TMainForm::refreshTaskModule()
{
    ApplyTaskFilter();
    if (m_calFrame)
        m_calFrame->taskPane()->refreshIfChanged();
}

void TMainForm::CreateTaskList()
{
    // Later calls end here, which lets both showTaskModule and the print commands ask for the list
    // without knowing who comes first.
    if (m_taskList)
        return;
    auto* panel = findChild<QWidget*>(QStringLiteral("TaskListPanel"));
    m_taskList = new TFrameTaskList(m_context, panel);
    m_taskList->InitTaskList();
    // Given before any query, so that the list starts on the day chosen in the window.
    m_taskList->setTaskDate(m_taskDate);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_taskList);
}

void TMainForm::BuildTaskCheckTree()
{
    TaskFilterTree::BuildTaskCheckTree(*findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree")),
                                       m_context.settings.snapshot(), m_context.language);
}

// Runs the task query for the current check states and date. The list has to exist; a call before
// that only cancels the timer.
void TMainForm::ApplyTaskFilter()
{
    // A direct call also does the work of a pending one, so stopping the timer saves a second
    // query with the same states.
    m_taskFilterTimer.stop();
    if (!m_taskList)
        return;
    TaskFilterFlags& flags = m_taskList->flags();
    // Emptied first, so that a state unticked since the last run does not linger. StoreStates
    // fills the flags from the tree, and the query comes last because it depends on the flags and
    // the date.
    flags.clear();
    TaskFilterTree::StoreStates(*findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree")), m_context.settings, flags);
    m_taskList->setTaskDate(m_taskDate);
    m_taskList->BuildTaskQuery();
    // Opens the calendar store if nothing has read it yet; a store that is open is left alone, as
    // a change of task filter does not concern it.
    if (!m_calendarStore->isOpen())
        m_calendarStore->reload();
}

void TMainForm::QuickAddClick()
{
    const std::optional<QuickAddEntry::Kind> added = TFormQuickAdd::add(m_context, this);
    // No value means that nothing was added, so there is nothing to refresh.
    if (!added)
        return;
    // The new row shows where its kind is listed.
    if (*added == QuickAddEntry::Kind::Task)
        ApplyTaskFilter();
    else
        m_calendarStore->reload();
}

void TMainForm::TaskFra1N2NewTaskClick()
{
    // The task calendar's day is handed to the new task, also when the command came from the
    // calendar toolbar or the tray.
    if (m_taskList)
        m_taskList->NewTask(m_taskDate);
}

void TMainForm::CalTaskSelectionChanged()
{
    const QDate day = findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->selectedDate();
    // Setting the date of the list already in effect changes nothing, which ends the signals
    // caused by code that set m_taskDate beforehand.
    if (!day.isValid() || day == m_taskDate)
        return;
    m_taskDate = day;
    ApplyTaskFilter();
    // The calendar follows the task date: CalCal selects it and the calendar brings it into view.
    m_calCal->setSelection(m_taskDate, m_taskDate);
    // Set before the scheduler moves, so that cxScheduler1ShownDaysChanged finds the day inside
    // the new range and keeps it.
    m_calDate = m_taskDate.startOfDay();
    if (m_calFrame)
        m_calFrame->scheduler()->goToDate(m_taskDate);
    ShowCalendarDate();
}

void TMainForm::refreshPlanModule()
{
    m_planList->ApplyPlanFilter();
}

void TMainForm::showForeignWrites()
{
    // Nothing needs refreshing before the first show, since FormShow fills the modules then.
    if (!m_shown)
        return;
    // The calendar drops every item it read; the lists read again and keep the record the user is on.
    m_calendarStore->reload();
    // The query alone is enough here: a write from elsewhere changes neither the check states nor
    // the task date, so the filter need not be read from the tree again.
    if (m_taskList)
        m_taskList->BuildTaskQuery();
    if (m_planList)
        m_planList->ApplyPlanFilter();
    m_search->refreshIfChanged();
}

void TMainForm::CloseAppClick()
{
    // Does not pass through closeEvent, so Exit asks for the end of the run even when closing the
    // window is set to keep the program going.
    Q_EMIT CloseFlag();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_context.settings.snapshot().mainCloseMinApp) {
        // Ignoring the event keeps the program running; the window is then minimised, hidden
        // behind the password or hidden in the tray.
        event->ignore();
        // Where the desktop has a tray the window goes into it; the password is asked for as after minimising.
        if (!MainTray::isAvailable()) {
            // Minimising comes back as a WindowStateChange event, where changeEvent asks for the
            // password if the settings want one.
            showMinimized();
        } else if (m_context.settings.snapshot().mainReMaxPasswordNeed) {
            hide();
            Q_EMIT NeedReEnterPassword();
        } else {
            // Marks a hide that needs no password. The branch above leaves the flag alone, since
            // that window waits for the password instead.
            m_inTray = true;
            hide();
        }
        return;
    }
    event->accept();
    Q_EMIT CloseFlag();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Before the first show the event needs no answer, because FormShow applies the language
    // itself.
    if (event->type() == QEvent::LanguageChange && m_shown)
        languageChanged();
    // The same event also reports maximising and restoring, hence the test for minimised. Where a
    // password is needed the window is hidden instead of staying minimised, so it cannot simply be
    // restored from the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        m_context.settings.snapshot().mainReMaxPasswordNeed) {
        hide();
        Q_EMIT NeedReEnterPassword();
    }
}

void TMainForm::HomepageClick()
{
    ProductInfo::openHomePage(m_context.urlOpener, m_context.program);
}

void TMainForm::ContactusClick()
{
    ProductInfo::openSupportMail(m_context.urlOpener, m_context.program);
}

void TMainForm::AboutClick()
{
    TFormAbout::execute(m_context, this);
}

void TMainForm::N7Click()
{
    TFormPassword::execute(m_context, this);
}

// Each show checks at once: reminders that fell due while the program was closed, or while the window waited
// for the password, show now.
void TMainForm::startReminders()
{
    // The objects are made at the first show and kept, so their connections exist once. The claim
    // is held before the reminders are made, and m_notifications owns the object that the
    // reminders get as a bare pointer.
    if (!m_reminders) {
        // While the program runs on the folder, the reminder agent leaves the folder's reminders to it.
        m_reminderClaim = std::make_unique<ReminderClaim>(m_context.settings.dataFolder());
        m_reminderClaim->hold();
        m_reminders = std::make_unique<CalendarReminders>(m_context, *m_calendarStore, this);
        m_notifications = std::make_unique<DesktopNotifications>();
        m_reminders->setNotifications(m_notifications.get());
        // Given as a function, so that the reminders learn the lock state of the moment and not
        // the one at the start.
        m_reminders->setLockedTest([this] { return isLocked(); });
        connect(m_reminders.get(), &CalendarReminders::openItemRequested, this, [this](const QString& shownId) {
            // Asked from a notification, the window may lie minimised under others.
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
            openCalendarItem(shownId, false);
        });
    }
    m_reminders->start();
}

QDate TMainForm::today() const
{
    return m_context.clock.today();
}

QList<QAction*> TMainForm::trayCommands() const
{
    // These are the same actions the window uses, so the tray shares their captions from
    // ApplyLanguage and their handlers.
    return {m_ui->RzToolButtonCalNewCal, m_ui->RzToolButtonCalNewTask, m_ui->QuickAdd};
}

// Hides a visible window and brings back a hidden one. While the window is locked neither happens,
// since showing it here would pass over the password. Qt counts a minimised window as visible, so
// that one is hidden too.
void TMainForm::toggleFromTray()
{
    if (isLocked())
        return;
    if (isVisible()) {
        m_inTray = true;
        hide();
        return;
    }
    runFromTray(nullptr);
}

// Brings the window to the front and then triggers the command, if there is one; null only shows
// the window. Showing a hidden window runs FormShow through showEvent, so the calendar frame and
// the task list exist by the time the command needs them.
void TMainForm::runFromTray(QAction* command)
{
    if (isLocked())
        return;
    if (!isVisible() || isMinimized()) {
        m_inTray = false;
        showNormal();
    }
    raise();
    activateWindow();
    if (command)
        command->trigger();
}

void TMainForm::openFromTray(const QString& shownId)
{
    // Tested here as well as in runFromTray, which merely returns when locked; without this test
    // the item would still open over a locked window.
    if (isLocked())
        return;
    runFromTray(nullptr);
    openCalendarItem(shownId, false);
}

// The single way to an existing item's editor for the calendar frame, the reminders and the tray.
// The last two pass false for series; only the frame's signal brings a value of its own.
void TMainForm::openCalendarItem(const QString& shownId, bool series)
{
    CalendarEditing::openItem(m_context, *m_calendarStore, shownId, series, this);
}
