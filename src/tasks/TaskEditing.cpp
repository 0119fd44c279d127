/*
 * Loads a stored task and shows it in a modify window, telling a task that no longer exists from
 * one that could not be read.
 */
#include "tasks/TaskEditing.h"

#include "core/common/Prompter.h"
#include "core/tasks/TaskStore.h"
#include "shared/AppContext.h"
#include "tasks/TaskFormMod.h"

namespace TaskEditing {

Opened openTask(AppContext& context, qint64 taskId, QWidget* parent, const Runner& run)
{
    TaskStore store(context.dm);
    const std::optional<Task> task = store.load(taskId);
    if (!task) {
        // No task and no error text means the row is gone; this is left to the caller to report.
        if (store.lastError().isEmpty())
            return Opened::Gone;
        context.prompter.warning(store.lastError());
        return Opened::Failed;
    }
    TTaskFormModify editor(context, parent);
    editor.LoadTask(*task);
    // Set after loading, so the editor starts unmodified whatever filling its fields did.
    editor.SetModified(QStringLiteral("False"));
    // The editor lives on this stack frame, so a runner must be done with it when it returns. Its
    // result is dropped: Shown says nothing about saving.
    if (run)
        run(editor);
    else
        editor.exec();
    return Opened::Shown;
}

} // namespace TaskEditing
