#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;
class TTaskFormModify;
struct AppContext;

/// Opening a stored task in its editor, the same from every list, panel and search hit.
namespace TaskEditing {
/// Runs an editor window made for a task; exec() unless the caller (or a test) runs it its own way.
using Runner = std::function<int(TTaskFormModify&)>;

enum class Opened
{
    Shown,
    Gone,  ///< no row holds the task any more: deleted elsewhere meanwhile
    Failed ///< the task could not be read; the user was told
};

/// Reads the task and runs its editor, unmodified, over parent.
Opened openTask(AppContext& context, qint64 taskId, QWidget* parent, const Runner& run = {});
} // namespace TaskEditing
