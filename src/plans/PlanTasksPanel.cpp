/*
 * Shows the tasks linked to one plan under a progress bar, and runs the commands that work on
 * those links. setPlan stores the plan and calls reload, which rereads rows and progress and then
 * sets the bar, the hint and the buttons. The LinkEvents signals lead to the same reload, so
 * changes made elsewhere arrive by the same path. A negative plan id means there is nothing to
 * link to yet: the list stays empty and the buttons are disabled.
 */
#include "plans/PlanTasksPanel.h"
#include "tasks/TaskEditing.h"

#include "plans/TaskPicker.h"
#include "tasks/TaskCodes.h"
#include "tasks/TaskFormMod.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Finds the caption by comparing the code as text. A code without an entry is shown as it is
// stored, so an unknown value stays visible in the row.
QString caption(const QList<TaskCodeEntry>& entries, const QString& code)
{
    for (const TaskCodeEntry& entry : entries) {
        if (QString::number(entry.code) == code)
            return entry.caption;
    }
    return code;
}

// Same lookup as caption, but an unknown code gives an empty icon.
QIcon picture(const QList<TaskCodeEntry>& entries, const QString& code)
{
    for (const TaskCodeEntry& entry : entries) {
        if (QString::number(entry.code) == code)
            return TaskCodes::picture(entry.image);
    }
    return {};
}
} // namespace

PlanTasksPanel::PlanTasksPanel(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_bar(new QProgressBar(this)), m_hint(new QLabel(this)),
      m_list(new QTreeWidget(this)), m_linkButton(new QPushButton(this)), m_newButton(new QPushButton(this)),
      m_unlinkButton(new QPushButton(this)), m_openButton(new QPushButton(this)), m_runPicker([](TaskPicker& picker) {
          // The default runners block in exec(). A cancelled picker gives an empty list, which
          // ButtonLinkTasksClick takes as nothing to do.
          return picker.exec() == QDialog::Accepted ? picker.chosen() : QList<qint64>();
      }),
      m_runEditor([](TTaskFormModify& editor) { return editor.exec(); })
{
    const LanguageStrings& lang = context.language;
    auto text = [&lang](const char* key) { return lang.text(QLatin1String(key)); };
    setObjectName(QStringLiteral("PlanTasksPanel"));
    m_bar->setObjectName(QStringLiteral("PlanProgress"));
    m_bar->setAccessibleName(text("Lang_Links_Progress"));
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_hint->setObjectName(QStringLiteral("PlanTasksHint"));
    m_hint->setText(text("Lang_Links_SaveFirst"));
    m_list->setObjectName(QStringLiteral("PlanTaskList"));
    m_list->setAccessibleName(text("Lang_Links_Tasks"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({text("Lang_Links_Title"), text("Lang_Links_Status"), text("Lang_Links_Start"),
                             text("Lang_Links_End"), text("Lang_Links_Priority")});
    m_list->header()->resizeSection(ColTitle, 230);
    // Each button is paired with its object name and the key of its caption; the array order is
    // also the order in the row.
    const std::array<std::pair<QPushButton*, std::pair<const char*, const char*>>, 4> buttons{{
        {m_linkButton, {"ButtonLinkTasks", "Lang_Links_LinkTasks"}},
        {m_newButton, {"ButtonNewTask", "Lang_Links_NewTask"}},
        {m_unlinkButton, {"ButtonUnlinkTask", "Lang_Links_Unlink"}},
        {m_openButton, {"ButtonOpenTask", "Lang_Links_OpenTask"}},
    }};
    auto* row = new QHBoxLayout;
    for (const auto& [button, names] : buttons) {
        button->setObjectName(QLatin1String(names.first));
        button->setText(text(names.second));
        button->setAccessibleName(button->text());
        row->addWidget(button);
    }
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_hint);
    layout->addWidget(m_list, 1);
    layout->addLayout(row);

    connect(m_linkButton, &QPushButton::clicked, this, &PlanTasksPanel::ButtonLinkTasksClick);
    connect(m_newButton, &QPushButton::clicked, this, &PlanTasksPanel::ButtonNewTaskClick);
    connect(m_unlinkButton, &QPushButton::clicked, this, &PlanTasksPanel::ButtonUnlinkTaskClick);
    connect(m_openButton, &QPushButton::clicked, this, &PlanTasksPanel::ButtonOpenTaskClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &PlanTasksPanel::ButtonOpenTaskClick);
    // The unlink and open buttons depend on the current row, so they are set again whenever it
    // changes.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &PlanTasksPanel::updateButtons);
    // A task changed anywhere (its editor, the task list, a review) shows here at once.
    LinkEvents& events = LinkEvents::of(context.dm);
    connect(&events, &LinkEvents::tasksChanged, this, &PlanTasksPanel::reload);
    connect(&events, &LinkEvents::plansChanged, this, &PlanTasksPanel::reload);
    connect(&events, &LinkEvents::linksReset, this, &PlanTasksPanel::reload);
    // No plan is set yet, so this first call shows the hint to save first and disables all four
    // buttons.
    reload();
}

PlanTasksPanel::~PlanTasksPanel() = default;

// The period is kept only for the start date of a new task; the list itself depends on the id
// alone.
void PlanTasksPanel::setPlan(qint64 planId, const PlanPeriod& period)
{
    m_planId = planId;
    m_period = period;
    reload();
}

void PlanTasksPanel::reload()
{
    // Read before clear(), which destroys the items and with them the current row.
    const qint64 current = currentTask();
    m_list->clear();
    // Reset first, so that a plan not saved yet shows zero progress and not the counts of the plan
    // before it.
    m_progress = PlanProgress{};
    if (m_planId >= 0) {
        PlanLinks links(m_context.dm);
        const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, m_context.language);
        const QList<TaskCodeEntry> priorities = TaskCodes::entries(TaskCodeField::Priority, m_context.language);
        for (const LinkedTask& task : links.tasksOfPlan(m_planId)) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(ColTitle, task.title);
            item->setText(ColStatus, caption(states, task.status));
            item->setIcon(ColStatus, picture(states, task.status));
            item->setText(ColStart, task.start.isValid() ? task.start.toString(Qt::ISODate) : QString());
            item->setText(ColEnd, task.end.isValid() ? task.end.toString(Qt::ISODate) : QString());
            item->setText(ColPriority, caption(priorities, task.priority));
            item->setIcon(ColPriority, picture(priorities, task.priority));
            // The row carries its TaskID here; currentTask reads it back from the same column and
            // role.
            item->setData(ColTitle, Qt::UserRole, task.taskId);
            // Puts the user back on the same task after a refresh. If that task is no longer
            // linked, no row matches and none is made current here.
            if (task.taskId == current)
                m_list->setCurrentItem(item);
        }
        m_progress = links.progressOf(m_planId);
    }
    showProgress();
    updateButtons();
}

void PlanTasksPanel::showProgress()
{
    const LanguageStrings& lang = m_context.language;
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so the maximum is at
    // least 1. Three of five finished gives range 0 to 5 and value 3; no counted tasks give an
    // empty bar with the no-tasks text.
    m_bar->setRange(0, std::max(m_progress.counted, 1));
    m_bar->setValue(m_progress.finished);
    m_bar->setFormat(
        m_progress.counted > 0
            ? lang.text(QStringLiteral("Lang_Links_ProgressText")).arg(m_progress.finished).arg(m_progress.counted)
            : lang.text(QStringLiteral("Lang_Links_NoTasks")));
}

void PlanTasksPanel::updateButtons()
{
    const bool saved = m_planId >= 0;
    m_hint->setVisible(!saved);
    m_linkButton->setEnabled(saved);
    m_newButton->setEnabled(saved);
    const bool chosen = currentTask() >= 0;
    m_unlinkButton->setEnabled(saved && chosen);
    m_openButton->setEnabled(saved && chosen);
}

// Gives -1 when no row is current, which the callers test as a negative id.
qint64 PlanTasksPanel::currentTask() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(ColTitle, Qt::UserRole).toLongLong() : -1;
}

void PlanTasksPanel::reportLinkFailure(const QString& reason)
{
    m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Links_LinkFailed")) + QStringLiteral(": ") +
                               reason);
}

void PlanTasksPanel::ButtonLinkTasksClick()
{
    if (m_planId < 0)
        return;
    TaskPicker picker(m_context, m_planId, this);
    const QList<qint64> chosen = m_runPicker(picker);
    if (chosen.isEmpty())
        return;
    PlanLinks links(m_context.dm);
    bool linked = true;
    {
        // The tasks chosen together are linked together.
        TDM::Transaction work(m_context.dm);
        // After the first failure the && skips the remaining calls: of three tasks, if the second
        // fails, the third is not tried.
        for (qint64 task : chosen)
            linked = linked && links.link(m_planId, task);
        linked = work.commit() && linked;
    }
    // A failed link leaves its reason in links; when that is empty, the reason is taken from the
    // data module, as for a failed commit.
    if (!linked)
        reportLinkFailure(links.lastError().isEmpty() ? m_context.dm.lastError() : links.lastError());
    // Sent after the transaction's scope has closed, and also after a failure. This panel
    // refreshes through its own connections to these signals, so there is no reload here.
    LinkEvents& events = LinkEvents::of(m_context.dm);
    Q_EMIT events.plansChanged({m_planId});
    Q_EMIT events.tasksChanged(chosen);
}

void PlanTasksPanel::ButtonNewTaskClick()
{
    if (m_planId < 0)
        return;
    // The new task starts today when the plan's period holds today, else on the period's first day.
    const QDate today = m_context.clock.today();
    // For a period of 2024-05-06 to 05-12, today 05-08 gives 05-08, while 05-20 gives 05-06. A
    // period without a valid first day leaves today.
    QDate day = today;
    if (m_period.first.isValid() && (today < m_period.first || today > m_period.last))
        day = m_period.first;
    TTaskFormModify editor(m_context, this);
    editor.SetTaskDates(day, day);
    editor.setPlans({m_planId});
    editor.SetModified(QStringLiteral("False"));
    m_runEditor(editor);
    // The editor's result is not looked at: the list is reread whether the task was saved or not.
    reload();
}

// Does nothing without both a saved plan and a current task, so a direct call is guarded as well
// as the button.
void PlanTasksPanel::ButtonUnlinkTaskClick()
{
    const qint64 task = currentTask();
    if (m_planId < 0 || task < 0)
        return;
    PlanLinks links(m_context.dm);
    if (!links.unlink(m_planId, task))
        reportLinkFailure(links.lastError());
}

// Also run by a double click on a row. A task that no longer exists gives a warning, and the
// reload after it brings the list up to date.
void PlanTasksPanel::ButtonOpenTaskClick()
{
    const qint64 task = currentTask();
    if (task < 0)
        return;
    if (TaskEditing::openTask(m_context, task, this, m_runEditor) == TaskEditing::Opened::Gone)
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Links_TaskGone")));
    reload();
}
