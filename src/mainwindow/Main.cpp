#include "mainwindow/Main.h"

#include "mainwindow/AboutForm.h"
#include "mainwindow/ProductInfo.h"
#include "options/ConfigForm.h"
#include "session/PasswordForm.h"
#include "templates/ModualForm.h"

#include "ui_Main.h"

#include "options/Language.h"
#include "plans/PlanFrameList.h"
#include "shared/AppContext.h"
#include "shared/Clock.h"
#include "shared/Prompter.h"
#include "shared/PublicFunc.h"
#include "storage/ProgramSettings.h"
#include "storage/UserSettings.h"
#include "tasks/TaskFilterTree.h"
#include "tasks/TaskFrame2.h"
#include "widgets/richedit/ActionListRichEdit.h"

#include <QActionGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kPageCal = QStringLiteral("NavPageCal");
const QString kPageTask = QStringLiteral("NavPageTask");
const QString kPagePlan = QStringLiteral("NavPagePlan");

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
    header->setObjectName(headerName + QStringLiteral("Strip"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Mid);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    QLabel* caption = makeLabel(header, headerName, Qt::AlignRight);
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    caption->setFont(font);
    if (headerLeft) {
        headerLeft->setParent(header);
        headerLeft->setFont(font);
        headerLayout->addWidget(headerLeft, 1);
    }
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
    calendar->setAccessibleName(name);
    return calendar;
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
        layout->addWidget(part, qobject_cast<QCalendarWidget*>(part) ? 0 : 1);
    }
    return page;
}
} // namespace

TMainForm::TMainForm(AppContext& context, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_ui(std::make_unique<Ui::TMainForm>())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);

    QStyle* st = style();
    m_ui->RzToolButtonCalNewCal->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_ui->RzToolButtonTaskNewCal->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_ui->RzToolButtonCalNewTask->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    m_ui->RzToolButtonTaskNewtask->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    m_ui->RzToolButtonPlanNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    m_ui->RzToolButtonCalToday->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    m_ui->RzToolButtonCal1day->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->RzToolButtonCal5day->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    m_ui->RzToolButtonCal7day->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    m_ui->RzToolButtonCal31day->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
    for (QAction* help : {m_ui->RzToolButtonCalHelp, m_ui->RzToolButtonTaskHelp, m_ui->RzToolButtonPlanHelp})
        help->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    m_ui->RzToolButtonTaskDel->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    m_ui->RzToolButtonPlanDel->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    m_ui->RzToolButtonTaskRefresh->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    m_ui->RzToolButtonPlanConfig->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* views = new QActionGroup(this);
    for (QAction* view :
         {m_ui->RzToolButtonCal1day, m_ui->RzToolButtonCal5day, m_ui->RzToolButtonCal7day, m_ui->RzToolButtonCal31day})
        views->addAction(view);
    m_ui->RzToolButtonCal1day->setChecked(true);

    // Module pages: the left side of each page, and its content panel shown on the right.
    m_ui->NavPane->setContentStack(m_ui->RzPanelRight);
    auto* calSide = new QWidget;
    calSide->setObjectName(QStringLiteral("CalSidePanel"));
    calSide->setAutoFillBackground(true);
    calSide->setBackgroundRole(QPalette::Base);
    m_ui->NavPane->addPage(makeNavPage(kPageCal, {makeNavigator(nullptr, QStringLiteral("CalCal")), calSide}),
                           makeContentPanel(QStringLiteral("JzNavPanelCal"), QStringLiteral("CalHeader"),
                                            makeLabel(nullptr, QStringLiteral("CalTopLeft"), Qt::AlignLeft),
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("JzNavPanel3"));
                                                return area;
                                            }()),
                           QString(), st->standardIcon(QStyle::SP_FileDialogContentsView));
    m_ui->NavPane->addPage(makeNavPage(kPageTask, {makeNavigator(nullptr, QStringLiteral("CalTask")),
                                                   makeFilterTree(nullptr, QStringLiteral("TaskCheckTree"))}),
                           makeContentPanel(QStringLiteral("JzNavPanelTask"), QStringLiteral("TasksHeader"), nullptr,
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("TaskListPanel"));
                                                return area;
                                            }()),
                           QString(), st->standardIcon(QStyle::SP_FileDialogListView));
    m_ui->NavPane->addPage(makeNavPage(kPagePlan, {makeNavigator(nullptr, QStringLiteral("CalPlan")),
                                                   makeFilterTree(nullptr, QStringLiteral("PlanCheckTree"))}),
                           makeContentPanel(QStringLiteral("JzNavPanelPlan"), QStringLiteral("PlanHeader"),
                                            makeLabel(nullptr, QStringLiteral("PlanPanelKH"), Qt::AlignLeft),
                                            [] {
                                                auto* area = new QWidget;
                                                area->setObjectName(QStringLiteral("PlanListPanel"));
                                                return area;
                                            }()),
                           QString(), st->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->RzSplitter->setSizes({150, 950});
    m_ui->RzSplitter->setStretchFactor(1, 1);

    setUpCalendarCommands();
    setUpTaskCommands();
    setUpPlanCommands();
    setUpToolsCommands();
    setUpPrintCommands();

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
    m_ui->menHelp->setShortcut(QKeySequence::HelpContents);
}

TMainForm::~TMainForm() = default;

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Commands of windows that are not part of the program yet stay disabled.
void TMainForm::setUpCalendarCommands()
{
    for (QAction* pending :
         {m_ui->RzToolButtonCalNewCal, m_ui->RzToolButtonTaskNewCal, m_ui->RzToolButtonCalToday,
          m_ui->RzToolButtonCal1day, m_ui->RzToolButtonCal5day, m_ui->RzToolButtonCal7day, m_ui->RzToolButtonCal31day})
        pending->setEnabled(false);
}

void TMainForm::setUpTaskCommands()
{
    m_taskDate = m_context.clock.today();
    m_taskFilterTimer.setSingleShot(true);
    m_taskFilterTimer.setInterval(0);
    connect(&m_taskFilterTimer, &QTimer::timeout, this, &TMainForm::ApplyTaskFilter);
    auto* tree = findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree"));
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) { m_taskFilterTimer.start(); });
    connect(tree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0)
            item->setExpanded(true);
    });
    auto* calendar = findChild<QCalendarWidget*>(QStringLiteral("CalTask"));
    connect(calendar, &QCalendarWidget::selectionChanged, this, &TMainForm::CalTaskSelectionChanged);
    connect(m_ui->RzToolButtonTaskNewtask, &QAction::triggered, this, &TMainForm::TaskFra1N2NewTaskClick);
    connect(m_ui->RzToolButtonCalNewTask, &QAction::triggered, this, &TMainForm::TaskFra1N2NewTaskClick);
    // Del and Refresh act on the list: delete the current task, re-run the filter.
    connect(m_ui->RzToolButtonTaskDel, &QAction::triggered, this, [this] {
        if (m_taskList)
            m_taskList->MnuDelClick();
    });
    connect(m_ui->RzToolButtonTaskRefresh, &QAction::triggered, this, &TMainForm::ApplyTaskFilter);
}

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
    if (auto* button = qobject_cast<QToolButton*>(m_ui->ToolBarPlan->widgetForAction(m_ui->RzToolButtonPlanNew)))
        button->setPopupMode(QToolButton::InstantPopup);
    connect(m_ui->RzToolButtonPlanDel, &QAction::triggered, m_planList, &TFraPlanList::MnuDelClick);
}

void TMainForm::setUpToolsCommands()
{
    for (QAction* tool : {m_ui->N19, m_ui->N10, m_ui->RzToolButtonPlanConfig})
        tool->setEnabled(true);
    connect(m_ui->N19, &QAction::triggered, this, [this] { TModualFor::execute(m_context, this); });
    connect(m_ui->N10, &QAction::triggered, this, [this] { TConfigFor::execute(m_context, this); });
    connect(m_ui->RzToolButtonPlanConfig, &QAction::triggered, this,
            [this] { TConfigFor::execute(m_context, this, TConfigFor::Page::Plan); });
}

// Print preview and print act on the body editor that last had the focus, in whichever window; they are
// offered while such an editor exists.
void TMainForm::setUpPrintCommands()
{
    ActionListRichEdit& list = m_context.pf.actionListRichEdit();
    m_ui->N13->setText(list.action(QStringLiteral("rvActionPrintPreview1"))->text());
    m_ui->N14->setText(list.action(QStringLiteral("rvActionPrint1"))->text());
    const auto follow = [this, &list] {
        m_ui->N13->setEnabled(list.editor() != nullptr);
        m_ui->N14->setEnabled(list.editor() != nullptr);
    };
    connect(&list, &ActionListRichEdit::editorChanged, this, follow);
    connect(m_ui->N13, &QAction::triggered, &list, &ActionListRichEdit::printPreviewBody);
    connect(m_ui->N14, &QAction::triggered, &list, &ActionListRichEdit::printBody);
    follow();
}

void TMainForm::showCalendarModule()
{
    const QDate today = m_context.clock.today();
    findChild<QCalendarWidget*>(QStringLiteral("CalCal"))->setSelectedDate(today);
    findChild<QLabel*>(QStringLiteral("CalTopLeft"))->setText(QLocale().toString(today, QLocale::LongFormat));
}

void TMainForm::showTaskModule()
{
    // The tree is built from the login's settings once; rebuilding it at a later show would bring back
    // the states of the login and drop the user's changes since.
    if (!m_shown) {
        findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->setSelectedDate(m_taskDate);
        CreateTaskList();
        BuildTaskCheckTree();
    }
    ApplyTaskFilter();
}

void TMainForm::showPlanModule()
{
    if (!m_shown) {
        findChild<QCalendarWidget*>(QStringLiteral("CalPlan"))->setSelectedDate(m_context.clock.today());
        m_planList->BuildPlanCheckTree();
    }
    m_planList->ApplyPlanFilter();
}

void TMainForm::FormShow()
{
    showCalendarModule();
    showTaskModule();
    showPlanModule();
    m_shown = true;
    ApplyLanguage();
    QString module = m_context.settings.snapshot().mainDefaultModual;
    if (module.isEmpty())
        module = kPageCal;
    ShowModuleToolbar(module);
    SelectModulePage(module);
}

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

    const QString cal = text("Lang_Cal_NavPageCalCaption");
    const QString task = text("Lang_Task_NavPageTaskCaption");
    const QString plan = text("Lang_Plan_NavPagePlanCaption");
    m_ui->NavPane->setPageCaption(0, cal);
    m_ui->NavPane->setPageCaption(1, task);
    m_ui->NavPane->setPageCaption(2, plan);
    findChild<QLabel*>(QStringLiteral("CalHeader"))->setText(cal);
    findChild<QLabel*>(QStringLiteral("TasksHeader"))->setText(task);
    findChild<QLabel*>(QStringLiteral("PlanHeader"))->setText(plan);
    findChild<QLabel*>(QStringLiteral("PlanPanelKH"))->setText(text("Lang_Plan_PlanPanelKH"));
}

void TMainForm::ShowModuleToolbar(const QString& pageName)
{
    QToolBar* shown = pageName == kPageCal    ? m_ui->ToolbarCal
                      : pageName == kPageTask ? m_ui->ToolbarTask
                      : pageName == kPagePlan ? m_ui->ToolBarPlan
                                              : nullptr;
    if (!shown) {
        m_context.prompter.warning(QStringLiteral("Error:No this Function Code:main373"));
        return;
    }
    for (QToolBar* bar : {m_ui->ToolbarCal, m_ui->ToolbarTask, m_ui->ToolBarPlan})
        bar->setVisible(bar == shown);
}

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
    if (!m_shown)
        return;
    const QString page = m_ui->NavPane->page(index)->objectName();
    if (page == kPageTask)
        refreshTaskModule();
    else if (page == kPagePlan)
        refreshPlanModule();
    ShowModuleToolbar(page);
}

void TMainForm::refreshTaskModule()
{
    ApplyTaskFilter();
}

void TMainForm::CreateTaskList()
{
    if (m_taskList)
        return;
    auto* panel = findChild<QWidget*>(QStringLiteral("TaskListPanel"));
    m_taskList = new TFrameTaskList(m_context, panel);
    m_taskList->InitTaskList();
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

void TMainForm::ApplyTaskFilter()
{
    m_taskFilterTimer.stop();
    if (!m_taskList)
        return;
    TaskFilterFlags& flags = m_taskList->flags();
    flags.clear();
    TaskFilterTree::StoreStates(*findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree")), m_context.settings, flags);
    m_taskList->setTaskDate(m_taskDate);
    m_taskList->BuildTaskQuery();
}

void TMainForm::TaskFra1N2NewTaskClick()
{
    if (m_taskList)
        m_taskList->NewTask(m_taskDate);
}

void TMainForm::CalTaskSelectionChanged()
{
    const QDate day = findChild<QCalendarWidget*>(QStringLiteral("CalTask"))->selectedDate();
    if (!day.isValid() || day == m_taskDate)
        return;
    m_taskDate = day;
    ApplyTaskFilter();
}

void TMainForm::refreshPlanModule()
{
    m_planList->ApplyPlanFilter();
}

void TMainForm::CloseAppClick()
{
    Q_EMIT CloseFlag();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_context.settings.snapshot().mainCloseMinApp) {
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    Q_EMIT CloseFlag();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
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
