/*
 * Shows which task a calendar item sets time aside for and opens that task on a click. make()
 * looks the task up first, so a bar is built just for items linked to one. A click hands the task
 * to m_runEditor, then reads it again and lets showTask() rewrite the label.
 */
#include "calendar/TaskLinkBar.h"
#include "core/tasks/TaskStore.h"
#include "tasks/TaskEditing.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"
#include "tasks/TaskCodes.h"
#include "tasks/TaskFormMod.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TaskLinkBar* TaskLinkBar::make(AppContext& context, const QString& itemAutoId, QWidget* parent)
{
    std::optional<BlockedTask> task = TimeBlocking::taskOfItem(context.dm, itemAutoId);
    return task ? new TaskLinkBar(context, std::move(*task), parent) : nullptr;
}

TaskLinkBar::TaskLinkBar(AppContext& context, BlockedTask task, QWidget* parent)
    : QWidget(parent), m_context(context), m_task(std::move(task)), m_label(new QLabel(this)),
      m_open(new QPushButton(this)), m_runEditor([](TTaskFormModify& editor) { return editor.exec(); })
{
    setObjectName(QStringLiteral("TaskLinkBar"));
    m_label->setObjectName(QStringLiteral("TaskLinkLabel"));
    m_open->setObjectName(QStringLiteral("ButtonOpenTask"));
    // Inside a dialog an auto-default button can take the Enter key, which would open the task
    // instead of confirming the item.
    m_open->setAutoDefault(false);
    m_open->setText(context.language.text(QStringLiteral("Lang_Review_OpenTask")));
    m_open->setAccessibleName(m_open->text());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, &TaskLinkBar::ButtonOpenTaskClick);
    showTask();
}

void TaskLinkBar::showTask()
{
    const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, m_context.language);
    bool known = false;
    // The status is text holding an index into the captions: "2" shows states.at(2), while "abc"
    // or an index past the end is shown as stored.
    const int code = m_task.status.trimmed().toInt(&known);
    const QString state = known && code >= 0 && code < states.size() ? states.at(code).caption : m_task.status;
    m_label->setText(m_context.language.text(QStringLiteral("Lang_Review_BlockFor")).arg(m_task.title, state));
}

void TaskLinkBar::ButtonOpenTaskClick()
{
    if (TaskEditing::openTask(m_context, m_task.taskId, window(), m_runEditor) == TaskEditing::Opened::Gone) {
        m_label->setText(m_context.language.text(QStringLiteral("Lang_Review_TaskGone")));
        m_open->setEnabled(false);
        return;
    }
    // The task may have changed its title or state in its editor.
    if (const std::optional<Task> now = TaskStore(m_context.dm).load(m_task.taskId)) {
        // When the task cannot be loaded, the label keeps the text from before the editor ran.
        m_task = BlockedTask{now->id, now->title, now->status};
        showTask();
    }
}
