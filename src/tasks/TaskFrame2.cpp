#include "tasks/TaskFrame2.h"

#include "shared/Pictures.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskListModel.h"
#include "ui_TaskFrame2.h"

#include "options/Language.h"
#include "shared/AppContext.h"
#include "shared/Clock.h"
#include "shared/Prompter.h"
#include "shared/PublicFunc.h"
#include "storage/FDataModule.h"
#include "storage/UserSettings.h"
#include "storage/UserSettingsKeys.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <exception>

namespace {
const QString kSysError = QStringLiteral("Error(Sys Error,Pls contact the author)");

// The six groupable columns in the order of their settings keys.
constexpr std::array<int, 6> kGroupColumns{TaskListModel::ColPriority, TaskListModel::ColStartDate,
                                           TaskListModel::ColEndDate,  TaskListModel::ColAimRelate,
                                           TaskListModel::ColType,     TaskListModel::ColStatus};
constexpr std::array<int, TaskListModel::ColumnCount> kWidths{70, 372, 80, 80, 70, 80, 80};

} // namespace

TFrameTaskList::TFrameTaskList(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_ui(std::make_unique<Ui::TFrameTaskList>()),
      m_model(new TaskListModel(context.dm.ADOQueryTask, context.language, this)), m_menu(new QMenu(this)),
      m_taskDate(context.clock.today()), m_runEditor([](TTaskFormModify& editor) { return editor.exec(); })
{
    m_ui->setupUi(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->addAction(m_ui->OpenTask1);
    m_menu->addSeparator();
    m_menu->addAction(m_ui->MnuNewTask);
    m_menu->addSeparator();
    m_menu->addAction(m_ui->MnuDel);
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
    QTreeView* view = grid->treeView();
    view->setObjectName(QStringLiteral("TaskGridView"));
    view->setAccessibleName(QStringLiteral("Tasks"));
    for (int c = 0; c < TaskListModel::ColumnCount; ++c)
        view->header()->resizeSection(c, kWidths[static_cast<size_t>(c)]);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A task dragged onto the calendar sets time aside for it.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { m_menu->popup(view->viewport()->mapToGlobal(pos)); });
    connect(grid, &GroupGridView::sourceRowActivated, this, [this](int) { OpenCurrentTask(); });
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

void TFrameTaskList::InitTaskList()
{
    const LanguageStrings& language = m_context.language;
    m_ui->OpenTask1->setText(language.text(QStringLiteral("Lang_Task_Open")));
    m_ui->MnuNewTask->setText(language.text(QStringLiteral("Lang_Task_NewTask")));
    m_ui->MnuDel->setText(language.text(QStringLiteral("Lang_Public_Del")));
    grid()->setGroupByHint(tr("Drag a column header here to group by that column"));
    m_model->reload();

    // Saved levels in level order; equal or odd levels keep the order of the keys.
    const auto& levels = m_context.settings.snapshot().taskListGroups;
    std::vector<std::pair<int, int>> grouped;
    for (size_t i = 0; i < kGroupColumns.size(); ++i) {
        if (levels[i] >= 0)
            grouped.emplace_back(levels[i], kGroupColumns[i]);
    }
    std::stable_sort(grouped.begin(), grouped.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> columns;
    for (const auto& entry : grouped)
        columns.append(entry.second);
    grid()->setGroupColumns(columns);
}

void TFrameTaskList::BuildTaskQuery()
{
    m_statement = BuildTaskQueryText(m_flags, m_taskDate);
    RefreshTaskQuery();
}

void TFrameTaskList::RefreshTaskQuery()
{
    const int current = grid()->currentSourceRow();
    const qint64 currentId = m_model->taskId(current);
    TDM& dm = m_context.dm;
    bool read = true;
    if (m_statement.isEmpty())
        dm.ADOQueryTask.close();
    else
        read = dm.OpenQueryInto(dm.ADOQueryTask, m_statement);
    m_model->reload();
    // An empty list must not pass for "no tasks" when the tasks could not be read.
    if (!read && dm.isConnected()) {
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_ListReadErr")) +
                                   QStringLiteral(" (") + dm.lastError() + QLatin1Char(')'));
        return;
    }
    // Keep the task the user was on when it is still listed.
    if (currentId >= 0) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->taskId(row) == currentId) {
                grid()->setCurrentSourceRow(row);
                break;
            }
        }
    }
}

void TFrameTaskList::runEditor(TTaskFormModify& editor)
{
    connect(&editor, &TTaskFormModify::taskQueryRefreshNeeded, this, &TFrameTaskList::RefreshTaskQuery);
    m_runEditor(editor);
}

void TFrameTaskList::OpenCurrentTask()
{
    const qint64 id = m_model->taskId(grid()->currentSourceRow());
    if (id < 0)
        return;
    try {
        TTaskFormModify editor(m_context, this);
        TableRow row(m_context.dm, QStringLiteral("TTask"));
        if (!row.open(QStringLiteral("TaskID"), id) || row.isEmpty()) {
            // The row went away since the list was read: show the list as it is now.
            RefreshTaskQuery();
            return;
        }
        editor.LoadTask(row);
        editor.SetModified(QStringLiteral("False"));
        runEditor(editor);
    } catch (const std::exception&) {
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1103"));
    }
}

void TFrameTaskList::MnuNewTaskClick()
{
    NewTask(m_taskDate);
}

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
    const QString title = m_model->index(current, TaskListModel::ColTitle).data().toString();
    if (m_context.prompter.confirmDelete(TPF::NamedQuestion(
            m_context.language.text(QStringLiteral("Lang_Hint_DelOrNot")), title)) != Prompter::Answer::Yes)
        return;
    TDM& dm = m_context.dm;
    int removed = 0;
    QString error;
    {
        TDM::Transaction work(dm);
        removed = dm.ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskID = ?"), {id});
        if (removed > 0 && !work.commit())
            removed = 0;
        error = dm.lastError();
    }
    if (removed > 0)
        RefreshTaskQuery();
    else if (error.isEmpty())
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1101"));
    else
        m_context.prompter.warning(kSysError + QStringLiteral("TaskFrame1102"));
}

void TFrameTaskList::cxGrid1DBTableView1ColumnPosChanged()
{
    const GroupingModel* model = grid()->groupingModel();
    for (size_t i = 0; i < kGroupColumns.size(); ++i) {
        m_context.settings.WriteUserSetting(QLatin1String(UserKeys::Task), QLatin1String(UserKeys::TaskListGroups[i]),
                                            QString::number(model->groupLevel(kGroupColumns[i])));
    }
}
