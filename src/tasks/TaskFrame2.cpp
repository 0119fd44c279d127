/*
 * Shows the task list in a groupable grid with a plan filter, and opens, creates and deletes tasks
 * from it. BuildTaskQuery turns the flags, the date and the plan filter into m_statement;
 * RefreshTaskQuery runs that statement again and reloads the model, keeping the current task
 * selected. Filter changes take the first path, while editor signals and deletions need only the
 * second. InitTaskList has to follow construction, as it sets the captions and restores the saved
 * grouping. Plan titles are loaded apart from the tasks, so link changes can update them without a
 * new query.
 */
#include "tasks/TaskFrame2.h"
#include "core/tasks/TaskStore.h"
#include "tasks/TaskEditing.h"

#include "core/tasks/HiddenTaskNotice.h"
#include "tasks/TaskCodes.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskListModel.h"
#include "ui_TaskFrame2.h"
#include "widgets/pictures/Pictures.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <exception>

namespace {
// The common start of the error messages; each caller appends its own code, which tells the
// failing step.
const QString kSysError = QStringLiteral("Error(Sys Error,Pls contact the author)");

// The six groupable columns in the order of their settings keys.
constexpr std::array<int, 6> kGroupColumns{TaskListModel::ColPriority, TaskListModel::ColStartDate,
                                           TaskListModel::ColEndDate,  TaskListModel::ColAimRelate,
                                           TaskListModel::ColType,     TaskListModel::ColStatus};
// Starting widths in column order. ApplyLanguage widens a column whose captions need more room.
constexpr std::array<int, TaskListModel::ColumnCount> kWidths{70, 372, 80, 80, 70, 80, 80, 160};

} // namespace

// Builds the view and its connections without captions; those come with ApplyLanguage. The default
// m_runEditor runs the editor modally, which runEditor relies on.
TFrameTaskList::TFrameTaskList(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_ui(std::make_unique<Ui::TFrameTaskList>()),
      m_model(new TaskListModel(context.dm.ADOQueryTask, context.language, this)), m_menu(new QMenu(this)),
      m_planBox(new QComboBox(this)), m_planLabel(new QLabel(this)), m_taskDate(context.clock.today()),
      m_runEditor([](TTaskFormModify& editor) { return editor.exec(); })
{
    m_ui->setupUi(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(m_ui->OpenTask1);
    m_menu->addSeparator();
    m_menu->addAction(m_ui->MnuNewTask);
    m_menu->addSeparator();
    m_menu->addAction(m_ui->MnuDel);
    // An action's shortcut works only once the action belongs to a widget, so each is added to the
    // frame as well as to the menu. The context limits the keys to the frame and its children, so
    // they do not act elsewhere in the window.
    for (QAction* action : {m_ui->OpenTask1, m_ui->MnuNewTask, m_ui->MnuDel}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    m_ui->OpenTask1->setIcon(Pictures::icon(QStringLiteral("document-open")));
    m_ui->MnuNewTask->setIcon(Pictures::icon(QStringLiteral("task-new")));
    m_ui->MnuDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));

    GroupGridView* grid = m_ui->cxGrid1DBTableView1;
    grid->setSourceModel(m_model);
    grid->setRowHeight(22);
    for (int column : kGroupColumns)
        grid->setColumnGroupable(column, true);
    // Groupable like the others, but not in kGroupColumns, so grouping by plan is not written to
    // the settings and is not restored at the next start.
    grid->setColumnGroupable(TaskListModel::ColPlan, true);

    // The plan filter above the grid: all tasks, those of one plan, or those serving none.
    auto* planRow = new QHBoxLayout;
    planRow->setContentsMargins(4, 2, 4, 2);
    m_planLabel->setBuddy(m_planBox);
    m_planBox->setObjectName(QStringLiteral("PlanFilter"));
    m_planBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    planRow->addWidget(m_planLabel);
    planRow->addWidget(m_planBox);
    planRow->addStretch(1);
    static_cast<QBoxLayout*>(layout())->insertLayout(0, planRow);
    fillPlanFilter();
    // activated fires only for a choice made by the user. The refills in fillPlanFilter clear the
    // box and set its index, and with currentIndexChanged each of them would start a new query.
    connect(m_planBox, &QComboBox::activated, this, &TFrameTaskList::PlanFilterChange);
    // Links made elsewhere (the plan editor) show in the plan column at once.
    LinkEvents& events = LinkEvents::of(context.dm);
    // Updates the filter entries and the captions only; the task query is not run again for a link
    // change.
    const auto linksMoved = [this] {
        fillPlanFilter();
        loadPlanCaptions();
    };
    connect(&events, &LinkEvents::plansChanged, this, linksMoved);
    connect(&events, &LinkEvents::tasksChanged, this, linksMoved);
    connect(&events, &LinkEvents::linksReset, this, linksMoved);
    QTreeView* view = grid->treeView();
    view->setObjectName(QStringLiteral("TaskGridView"));
    for (int c = 0; c < TaskListModel::ColumnCount; ++c)
        view->header()->resizeSection(c, kWidths[static_cast<size_t>(c)]);
    // The last column takes the room the others leave, rather than blank space.
    view->header()->setStretchLastSection(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A task dragged onto the calendar sets time aside for it.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { m_menu->popup(view->viewport()->mapToGlobal(pos)); });
    // The row passed along is ignored: OpenCurrentTask asks the grid for its current row, so
    // double click, key and menu share one path.
    connect(grid, &GroupGridView::sourceRowActivated, this, [this](int) { OpenCurrentTask(); });
    // Enter opens and Delete deletes the highlighted task while the list has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, view, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated, this,
                &TFrameTaskList::OpenCurrentTask);
    // Like the Enter keys above, this works only while the view itself has the focus, so Delete
    // typed in another control cannot remove a task. The view owns the shortcut.
    connect(new QShortcut(QKeySequence(Qt::Key_Delete), view, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, &TFrameTaskList::MnuDelClick);
    // Connected to the saving of the levels, so a grouping the user changes is stored at once
    // rather than when the window closes.
    connect(grid, &GroupGridView::groupingChanged, this, &TFrameTaskList::cxGrid1DBTableView1ColumnPosChanged);
    connect(m_ui->OpenTask1, &QAction::triggered, this, &TFrameTaskList::OpenCurrentTask);
    connect(m_ui->MnuNewTask, &QAction::triggered, this, &TFrameTaskList::MnuNewTaskClick);
    connect(m_ui->MnuDel, &QAction::triggered, this, &TFrameTaskList::MnuDelClick);
}

TFrameTaskList::~TFrameTaskList() = default;

GroupGridView* TFrameTaskList::grid() const
{
    return m_ui->cxGrid1DBTableView1;
}

// May be called again after a language change. Column widths only grow here: a width the user has
// enlarged stays, and a shorter caption does not shrink its column.
void TFrameTaskList::ApplyLanguage()
{
    const LanguageStrings& language = m_context.language;
    m_ui->OpenTask1->setText(language.text(QStringLiteral("Lang_Task_Open")));
    m_ui->MnuNewTask->setText(language.text(QStringLiteral("Lang_Task_NewTask")));
    m_ui->MnuDel->setText(language.text(QStringLiteral("Lang_Public_Del")));
    grid()->setGroupByHint(language.text(QStringLiteral("Lang_Locale_GroupByHint")));
    grid()->setRemoveGroupingCaption(language.text(QStringLiteral("Lang_Locale_RemoveGrouping")));
    m_planLabel->setText(language.text(QStringLiteral("Lang_Links_FilterLabel")));
    m_planBox->setAccessibleName(language.text(QStringLiteral("Lang_Links_Plan")));
    // The two fixed entries carry translated texts, so the box is filled again; the chosen filter
    // is kept by its id.
    fillPlanFilter();
    QTreeView* view = grid()->treeView();
    for (QWidget* part : {static_cast<QWidget*>(this), static_cast<QWidget*>(grid()), static_cast<QWidget*>(view)})
        part->setAccessibleName(language.text(QStringLiteral("Lang_Task_NavPageTaskCaption")));
    // Every header shows its whole caption, in either language.
    QHeaderView* header = view->header();
    // Room for the margin on both sides plus the sort mark. With a margin of 4 and a mark of 16, a
    // caption 60 pixels wide needs 2 * 4 + 16 + 60 = 84, so a section of 80 grows to 84.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                        header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (int c = 0; c < TaskListModel::ColumnCount; ++c) {
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
        const int wanted = header->fontMetrics().horizontalAdvance(caption) + margins;
        if (header->sectionSize(c) < wanted)
            header->resizeSection(c, wanted);
    }
    // The code columns show every caption of their list whole, with its picture.
    const int cellRoom = view->iconSize().width() + 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    for (const auto& [column, field] : {std::pair{TaskListModel::ColPriority, TaskCodeField::Priority},
                                        std::pair{TaskListModel::ColAimRelate, TaskCodeField::AimRelate},
                                        std::pair{TaskListModel::ColType, TaskCodeField::Type},
                                        std::pair{TaskListModel::ColStatus, TaskCodeField::Status}}) {
        // Each entry can only widen the column, so it ends at least as wide as the longest caption
        // needs. With 40 pixels of cell room, captions of 25 and 50 pixels ask for 65 and 90, and
        // a column of 70 ends at 90.
        for (const TaskCodeEntry& entry : TaskCodes::entries(field, language)) {
            const int wanted = view->fontMetrics().horizontalAdvance(entry.caption) + cellRoom;
            if (header->sectionSize(column) < wanted)
                header->resizeSection(column, wanted);
        }
    }
}

void TFrameTaskList::InitTaskList()
{
    ApplyLanguage();
    m_model->reload();

    // Saved levels in level order; equal or odd levels keep the order of the keys.
    const auto& levels = m_context.settings.snapshot().taskListGroups;
    // Pairs of level and column. Entry i of the setting belongs to entry i of kGroupColumns, and a
    // negative level means the column is not grouped.
    std::vector<std::pair<int, int>> grouped;
    for (size_t i = 0; i < kGroupColumns.size(); ++i) {
        if (levels[i] >= 0)
            grouped.emplace_back(levels[i], kGroupColumns[i]);
    }
    // Levels 1, -1, -1, 0, -1, 1 leave priority at 1, aim at 0 and status at 1, which gives aim,
    // priority, status. A plain sort could swap the two columns that share level 1 from one run to
    // the next.
    std::stable_sort(grouped.begin(), grouped.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> columns;
    for (const auto& entry : grouped)
        columns.append(entry.second);
    grid()->setGroupColumns(columns);
}

void TFrameTaskList::BuildTaskQuery()
{
    // Comes first because it may set m_planFilter back to -1 when the plan is no longer offered,
    // and the filter text below is made from that value.
    fillPlanFilter();
    m_statement = BuildTaskQueryText(m_flags, m_taskDate);
    m_statement += PlanFilterText(m_planFilter);
    RefreshTaskQuery();
}

void TFrameTaskList::RefreshTaskQuery()
{
    // The task is remembered by its id, since its row number may differ after the reload. The id
    // must be read before the query is touched.
    const int current = grid()->currentSourceRow();
    const qint64 currentId = m_model->taskId(current);
    TDM& dm = m_context.dm;
    bool read = true;
    // Without a statement, as before the first BuildTaskQuery, the query is closed and the list is
    // shown empty.
    if (m_statement.isEmpty())
        dm.ADOQueryTask.close();
    else
        read = dm.OpenQueryInto(dm.ADOQueryTask, m_statement);
    // Runs after a failed read too, so the grid does not go on showing rows from before the query
    // was changed.
    m_model->reload();
    // An empty list must not pass for "no tasks" when the tasks could not be read.
    if (!read && dm.isConnected()) {
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_ListReadErr")) +
                                   QStringLiteral(" (") + dm.lastError() + QLatin1Char(')'));
        return;
    }
    loadPlanCaptions();
    // Keep the task the user was on when it is still listed.
    if (currentId >= 0) {
        // If the task is no longer listed, the loop ends without a match and the selection is left
        // to the grid.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->taskId(row) == currentId) {
                grid()->setCurrentSourceRow(row);
                break;
            }
        }
    }
}

void TFrameTaskList::loadPlanCaptions()
{
    m_model->setPlanCaptions(TaskStore(m_context.dm).planTitlesByTask());
}

void TFrameTaskList::fillPlanFilter()
{
    const LanguageStrings& lang = m_context.language;
    m_planBox->clear();
    // The entries carry ids as data: -1 for all tasks, 0 for those without a plan, otherwise the
    // plan's id. They are kept as qint64, the type in which m_planFilter is looked up.
    m_planBox->addItem(lang.text(QStringLiteral("Lang_Links_FilterAll")), qint64(-1));
    m_planBox->addItem(lang.text(QStringLiteral("Lang_Links_FilterNone")), qint64(0));
    for (const LinkedPlan& plan : TaskStore(m_context.dm).plansWithTasks())
        m_planBox->addItem(plan.title, plan.planId);
    // The filter is found again by id because positions shift when plans come and go. If plan 7
    // was chosen and is not offered any more, findData gives -1, the box shows entry 0 and
    // m_planFilter becomes -1, so box and filter agree.
    const int at = m_planBox->findData(m_planFilter);
    m_planBox->setCurrentIndex(at >= 0 ? at : 0);
    if (at < 0)
        m_planFilter = -1;
}

// The box is refilled first, so that a plan linked a moment ago can be found; an id that is not
// offered falls back to all tasks. Setting the index by code does not raise activated, so
// PlanFilterChange is called by hand.
void TFrameTaskList::setPlanFilter(qint64 planId)
{
    fillPlanFilter();
    const int at = m_planBox->findData(planId);
    m_planBox->setCurrentIndex(at >= 0 ? at : 0);
    PlanFilterChange();
}

void TFrameTaskList::PlanFilterChange()
{
    // Read before BuildTaskQuery, which clears and refills the box and finds its place again by
    // this value.
    m_planFilter = m_planBox->currentData().toLongLong();
    BuildTaskQuery();
}

// Used for new and existing tasks alike. m_runEditor must not return before the editor is
// finished, because the connection below writes to locals of this call.
void TFrameTaskList::runEditor(TTaskFormModify& editor)
{
    connect(&editor, &TTaskFormModify::taskQueryRefreshNeeded, this, &TFrameTaskList::RefreshTaskQuery);
    // Stays -1 when nothing is saved. With several saves in one session the last one counts, and
    // the title is copied at that moment, as the text may be edited further without being saved.
    qint64 savedId = -1;
    QString savedTitle;
    connect(&editor, &TTaskFormModify::taskSaved, this, [&savedId, &savedTitle, &editor](qint64 id) {
        savedId = id;
        savedTitle = editor.title();
    });
    m_runEditor(editor);
    // A task saved where the filters do not look would seem lost: say what hides it.
    const QString notice =
        HiddenTaskNotice::text(m_context.dm, m_context.language, m_flags, m_taskDate, m_statement, savedId, savedTitle);
    if (!notice.isEmpty())
        m_context.prompter.information(notice);
}

void TFrameTaskList::OpenCurrentTask()
{
    const qint64 id = m_model->taskId(grid()->currentSourceRow());
    // A negative id means no task is current, for instance in an empty list.
    if (id < 0)
        return;
    try {
        // The helper wants a callable that returns a value, so the editor run is wrapped and
        // returns a plain 0.
        const auto run = [this](TTaskFormModify& editor) {
            runEditor(editor);
            return 0;
        };
        // A row gone since the list was read: the list is shown as it is now.
        if (TaskEditing::openTask(m_context, id, this, run) != TaskEditing::Opened::Shown)
            RefreshTaskQuery();
    } catch (const std::exception&) {
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1103"));
    }
}

void TFrameTaskList::MnuNewTaskClick()
{
    NewTask(m_taskDate);
}

// Start and end get the same day. Setting them fires the editor's change handlers, so the flag is
// cleared afterwards; otherwise closing an untouched new task would ask whether to save it.
void TFrameTaskList::NewTask(const QDate& date)
{
    try {
        TTaskFormModify editor(m_context, this);
        editor.SetTaskDates(date, date);
        editor.SetModified(QStringLiteral("False"));
        runEditor(editor);
    } catch (const std::exception&) {
        // The editor could not be shown; nothing was written.
    }
}

void TFrameTaskList::MnuDelClick()
{
    const int current = grid()->currentSourceRow();
    const qint64 id = m_model->taskId(current);
    if (id < 0)
        return;
    // The title comes from the model, so the question names the task just as the list shows it.
    const QString title = m_model->index(current, TaskListModel::ColTitle).data().toString();
    if (m_context.prompter.confirmDelete(TPF::NamedQuestion(
            m_context.language.text(QStringLiteral("Lang_Hint_DelOrNot")), title)) != Prompter::Answer::Yes)
        return;
    // The list is read again only after a real removal; the other two outcomes just report their
    // code and leave the rows as they are.
    switch (TaskStore(m_context.dm).remove(id)) {
    case TaskStore::Removed::Yes:
        // Its links went with it: the progress of its plans is worked out again.
        Q_EMIT LinkEvents::of(m_context.dm).linksReset();
        // The signal before it has already renewed the filter and the captions through this
        // frame's own handler; this call takes the deleted row out of the list.
        RefreshTaskQuery();
        break;
    case TaskStore::Removed::Gone:
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1101"));
        break;
    case TaskStore::Removed::Failed:
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1102"));
        break;
    }
}

// Writes the level of each saved column on every change, ungrouped ones included, so that a column
// taken out of the grouping loses its old level. InitTaskList reads these values back and takes 0
// and above as grouped, lowest first.
void TFrameTaskList::cxGrid1DBTableView1ColumnPosChanged()
{
    const GroupingModel* model = grid()->groupingModel();
    for (size_t i = 0; i < kGroupColumns.size(); ++i) {
        m_context.settings.WriteUserSetting(QLatin1String(UserKeys::Task), QLatin1String(UserKeys::TaskListGroups[i]),
                                            QString::number(model->groupLevel(kGroupColumns[i])));
    }
}
