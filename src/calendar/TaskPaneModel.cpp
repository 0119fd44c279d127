#include "calendar/TaskPaneModel.h"

#include "plans/PlanLinks.h"
#include "storage/DateText.h"
#include "storage/FDataModule.h"
#include "tasks/TaskDrag.h"

#include <QMimeData>

TaskPaneModel::TaskPaneModel(TDM& dm, QObject* parent) : QAbstractTableModel(parent), m_dm(dm) {}

bool TaskPaneModel::reload(const QDate& first, const QDate& last, const QString& filter)
{
    if (!first.isValid() || !last.isValid())
        return false;
    // The typed text is matched as it is: % and _ are no wildcards here.
    QString pattern = filter.trimmed();
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    DataSet rows;
    if (!m_dm.OpenQueryInto(
            rows,
            QStringLiteral("SELECT TaskID, TaskTitle, TaskStartDate, coalesce(TaskEndDate, TaskStartDate) AS Due "
                           "FROM TTask WHERE TaskDisplay = 'Y' AND trim(coalesce(TaskStatus, '')) NOT IN (?, ?) "
                           "AND TaskStartDate < ? AND coalesce(TaskEndDate, TaskStartDate) >= ? "
                           "AND TaskTitle LIKE ? ESCAPE '\\' ORDER BY Due, TaskStartDate, TaskID LIMIT %1")
                .arg(MaxListed),
            {QString(TaskState::Completed), QString(TaskState::Cancelled), DateText::storedDate(last.addDays(1)),
             DateText::storedDate(first), QStringLiteral("%") + pattern + QStringLiteral("%")}))
        return false;
    QList<Row> read;
    read.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        Row row;
        row.id = rows.value(r, 0).toLongLong();
        row.title = rows.value(r, 1).toString().trimmed();
        QTime time;
        DateText::toWallClock(rows.value(r, 2).toString(), row.start, time);
        DateText::toWallClock(rows.value(r, 3).toString(), row.end, time);
        read.append(row);
    }
    beginResetModel();
    m_rows = std::move(read);
    endResetModel();
    return true;
}

qint64 TaskPaneModel::taskId(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : -1;
}

void TaskPaneModel::setHeaderTexts(const QString& title, const QString& end)
{
    m_titleHeader = title;
    m_endHeader = end;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int TaskPaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TaskPaneModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskPaneModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == ColTitle ? QVariant(row.title) : QVariant(DateText::fromDate(row.end));
    case Qt::ToolTipRole:
        return row.title + QLatin1Char('\n') + DateText::fromDate(row.start) + QStringLiteral(" – ") +
               DateText::fromDate(row.end);
    default:
        return {};
    }
}

QVariant TaskPaneModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ColTitle ? m_titleHeader : section == ColEnd ? m_endHeader : QString();
}

Qt::ItemFlags TaskPaneModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TaskPaneModel::mimeTypes() const
{
    return {QLatin1String(TaskDrag::MimeType)};
}

QMimeData* TaskPaneModel::mimeData(const QModelIndexList& indexes) const
{
    QList<qint64> ids;
    for (const QModelIndex& index : indexes) {
        const qint64 id = taskId(index.row());
        if (index.isValid() && id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids.isEmpty() ? nullptr : TaskDrag::encode(ids);
}

Qt::DropActions TaskPaneModel::supportedDragActions() const
{
    return Qt::CopyAction;
}
