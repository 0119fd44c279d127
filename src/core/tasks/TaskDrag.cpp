#include "core/tasks/TaskDrag.h"

#include <QMimeData>

namespace TaskDrag {

QMimeData* encode(const QList<qint64>& taskIds)
{
    QByteArray bytes;
    for (qint64 id : taskIds)
        bytes += QByteArray::number(id) + '\n';
    auto* data = new QMimeData;
    data->setData(QLatin1String(MimeType), bytes);
    return data;
}

QList<qint64> decode(const QMimeData* data)
{
    QList<qint64> ids;
    if (!data || !data->hasFormat(QLatin1String(MimeType)))
        return ids;
    // Drag data may come from another program: only short lines of digits count, and only so many.
    const QByteArray bytes = data->data(QLatin1String(MimeType)).left(MaxTasks * 21);
    for (const QByteArray& line : bytes.split('\n')) {
        bool ok = false;
        const qint64 id = line.trimmed().toLongLong(&ok);
        if (ok && id > 0 && !ids.contains(id))
            ids.append(id);
        if (ids.size() >= MaxTasks)
            break;
    }
    return ids;
}

} // namespace TaskDrag
