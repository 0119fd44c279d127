#pragma once

#include <QList>

class QMimeData;

/// Tasks dragged out of the task list: their TaskIDs as decimal text, one a line.
namespace TaskDrag {
inline constexpr const char* MimeType = "application/x-daycairn-task-ids";
/// At most this many tasks are read from one drop.
inline constexpr int MaxTasks = 100;

/// Drag data holding the TaskIDs.
QMimeData* encode(const QList<qint64>& taskIds);
/// The TaskIDs of drag data, in order, without repeats; lines that are no positive number are skipped and only
/// the first MaxTasks are read.
QList<qint64> decode(const QMimeData* data);
} // namespace TaskDrag
