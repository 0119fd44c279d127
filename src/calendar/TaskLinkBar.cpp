#include "calendar/TaskLinkBar.h"

#include "options/Language.h"
#include "shared/AppContext.h"
#include "storage/FDataModule.h"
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
    const int code = m_task.status.trimmed().toInt(&known);
    const QString state = known && code >= 0 && code < states.size() ? states.at(code).caption : m_task.status;
    m_label->setText(m_context.language.text(QStringLiteral("Lang_Review_BlockFor")).arg(m_task.title, state));
}

void TaskLinkBar::ButtonOpenTaskClick()
{
    TableRow row(m_context.dm, QStringLiteral("TTask"));
    if (!row.open(QStringLiteral("TaskID"), m_task.taskId) || row.isEmpty()) {
        m_label->setText(m_context.language.text(QStringLiteral("Lang_Review_TaskGone")));
        m_open->setEnabled(false);
        return;
    }
    TTaskFormModify editor(m_context, window());
    editor.LoadTask(row);
    editor.SetModified(QStringLiteral("False"));
    m_runEditor(editor);
    // The task may have changed its title or state in its editor.
    if (std::optional<BlockedTask> now = [this]() -> std::optional<BlockedTask> {
            TableRow again(m_context.dm, QStringLiteral("TTask"));
            if (!again.open(QStringLiteral("TaskID"), m_task.taskId) || again.isEmpty())
                return std::nullopt;
            return BlockedTask{m_task.taskId, again.fieldText(QStringLiteral("TaskTitle")).trimmed(),
                               again.fieldText(QStringLiteral("TaskStatus"))};
        }()) {
        m_task = std::move(*now);
        showTask();
    }
}
