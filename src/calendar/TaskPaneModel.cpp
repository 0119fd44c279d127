/*
 * Feeds the calendar's task pane from the task store and turns dragged rows into task ids.
 * reload() fills m_rows in one go, and the view's calls for cells, tooltips and ids read from that
 * list without going back to the database. Header texts are handed in separately, so a change of
 * language needs no new read.
 */
#include "calendar/TaskPaneModel.h"

#include "core/plans/PlanLinks.h"
#include "core/storage/DateText.h"
#include "core/tasks/TaskDrag.h"
#include "core/tasks/TaskStore.h"

#include <QMimeData>

TaskPaneModel::TaskPaneModel(TDM& dm, QObject* parent) : QAbstractTableModel(parent), m_dm(dm) {}

bool TaskPaneModel::reload(const QDate& first, const QDate& last, const QString& filter)
{
    if (!first.isValid() || !last.isValid())
        return false;
    const std::optional<QList<LinkedTask>> open = TaskStore(m_dm).openBetween(first, last, filter.trimmed(), MaxListed);
    if (!open)
        return false;
    QList<Row> read;
    read.reserve(open->size());
    for (const LinkedTask& task : *open)
        read.append(Row{task.taskId, task.title, task.start, task.end});
    // The new rows are complete before the reset begins, so views see either the old list or the
    // new one.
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
    // Section numbers are inclusive: with two columns this announces sections 0 to 1.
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
    // Rejects foreign and out-of-range indexes, which keeps m_rows.at() below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == ColTitle ? QVariant(row.title) : QVariant(DateText::fromDate(row.end));
    case Qt::ToolTipRole:
        return QString(row.title + QLatin1Char('\n') + DateText::fromDate(row.start) + QStringLiteral(" – ") +
                       DateText::fromDate(row.end));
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
        // A selected row arrives as one index per column, so two rows give four indexes but two
        // ids.
        if (index.isValid() && id > 0 && !ids.contains(id))
            ids.append(id);
    }
    // With nullptr the view starts no drag.
    return ids.isEmpty() ? nullptr : TaskDrag::encode(ids);
}

Qt::DropActions TaskPaneModel::supportedDragActions() const
{
    // Copy leaves the row in the pane; after a move the view would try to remove it.
    return Qt::CopyAction;
}
