/*
 * Serves the rows of an open data set to the views as a flat table. reload() caches the row count,
 * the position of each field and the code lists; data() then reads cells straight from the data
 * set through those positions, so reload() has to follow each re-opening. Plan captions come
 * separately through setPlanCaptions() and feed two columns, the plan column and the aim related
 * one. The data set and the language are held by reference and must outlive the model.
 */
#include "tasks/TaskListModel.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/tasks/TaskDrag.h"
#include "widgets/groupgrid/GroupingModel.h"

namespace {
// Same order as the Column enum, which indexes it. The plan column has no field behind it, hence
// the null name at the end.
constexpr std::array<const char*, TaskListModel::ColumnCount> kFields{
    "TaskPRI", "TaskTitle", "TaskStartDate", "TaskEndDate", "AimRelate", "TaskType", "TaskStatus", nullptr};

// Which code list a column shows; -1 for the others.
int codeListOf(int column)
{
    // The number returned indexes m_codes, so the values of TaskCodeField used here must stay
    // within 0 to 3.
    switch (column) {
    case TaskListModel::ColPriority:
        return static_cast<int>(TaskCodeField::Priority);
    case TaskListModel::ColAimRelate:
        return static_cast<int>(TaskCodeField::AimRelate);
    case TaskListModel::ColType:
        return static_cast<int>(TaskCodeField::Type);
    case TaskListModel::ColStatus:
        return static_cast<int>(TaskCodeField::Status);
    default:
        return -1;
    }
}
} // namespace

TaskListModel::TaskListModel(const DataSet& rows, const LanguageStrings& language, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_language(language)
{
    // -1 marks a column without a field. The zero the array starts with would be a real field
    // position.
    m_fields.fill(-1);
    reload();
}

void TaskListModel::reload()
{
    // Row count, field positions and captions change together, so the whole change sits inside one
    // model reset and no view reads a half-updated table.
    beginResetModel();
    for (int field = 0; field < 4; ++field) {
        // Captions and pictures are appended in pairs, and data() uses the stored code as the
        // position in both lists. The entries must therefore come in code order, starting at 0.
        CodeList& list = m_codes[static_cast<size_t>(field)];
        list.captions.clear();
        list.pictures.clear();
        for (const TaskCodeEntry& entry : TaskCodes::entries(static_cast<TaskCodeField>(field), m_language)) {
            list.captions.append(entry.caption);
            list.pictures.append(TaskCodes::picture(entry.image));
        }
    }
    m_rowCount = m_rows.isOpen() ? m_rows.recordCount() : 0;
    // Stops before the plan column, whose null name must not be looked up.
    for (int c = 0; c < ColPlan; ++c)
        m_fields[static_cast<size_t>(c)] = m_rows.fieldIndex(QLatin1String(kFields[static_cast<size_t>(c)]));
    m_fields[ColPlan] = -1;
    m_idField = m_rows.fieldIndex(QStringLiteral("TaskID"));
    // Without TaskID no row could be opened, dragged or matched to a plan, so the table shows as
    // empty.
    if (m_idField < 0)
        m_rowCount = 0;
    endResetModel();
}

void TaskListModel::setPlanCaptions(QHash<qint64, QString> captions)
{
    m_planCaptions = std::move(captions);
    // With no rows the last index would be row -1, which is not a valid range to announce.
    if (m_rowCount > 0) {
        // The aim related column changes too, because data() derives it from the same map. Type
        // and status lie between the two columns and are left out of the signals.
        Q_EMIT dataChanged(index(0, ColAimRelate), index(m_rowCount - 1, ColAimRelate));
        Q_EMIT dataChanged(index(0, ColPlan), index(m_rowCount - 1, ColPlan));
    }
}

qint64 TaskListModel::taskId(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    bool ok = false;
    // A failed conversion gives 0, so only ok tells a missing id from a stored 0.
    const qint64 id = m_rows.value(row, m_idField).toLongLong(&ok);
    return ok ? id : -1;
}

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TaskListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    // Handled before the field lookup, since the plan column's field is -1 and would always give
    // an empty cell. A task without plans gives an empty string.
    if (index.column() == ColPlan) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == GroupingModel::SortKeyRole)
            return m_planCaptions.value(taskId(index.row()));
        return {};
    }
    const int field = m_fields[static_cast<size_t>(index.column())];
    if (field < 0)
        return {};
    // A task that serves a plan is aim related, whatever its own choice says.
    static const QVariant related(QStringLiteral("2"));
    // The override is the stored form of code 2, so it takes the same path to caption, picture and
    // sort key as a value from the data set. The isEmpty test comes first to spare the id lookup
    // when there are no plan captions.
    const QVariant& value =
        index.column() == ColAimRelate && !m_planCaptions.isEmpty() && m_planCaptions.contains(taskId(index.row()))
            ? related
            : m_rows.value(index.row(), field);
    const int list = codeListOf(index.column());
    if (list >= 0) {
        // A code outside the list (or none) is shown as stored and sorts after the known codes.
        bool ok = false;
        const QString text = value.toString().trimmed();
        const int code = text.toInt(&ok);
        const CodeList& codes = m_codes[static_cast<size_t>(list)];
        // Only a single digit counts as a code: "2" becomes code 2 if the list has more than two
        // entries, while "02" converts to 2 as well but is shown as stored.
        const bool known = ok && code >= 0 && code < codes.captions.size() && text.size() == 1;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return known ? codes.captions[code] : text;
        case Qt::DecorationRole:
            return known ? QVariant(codes.pictures[code]) : QVariant();
        case GroupingModel::SortKeyRole:
            return known ? QVariant(code) : QVariant(text);
        default:
            return {};
        }
    }
    // The sort key of a date is cut just like its display text, so values that differ only after
    // the tenth character have equal keys.
    switch (index.column()) {
    case ColStartDate:
    case ColEndDate:
        // Dates are shown without their time of day; the stored text sorts in time order.
        if (role == Qt::DisplayRole || role == GroupingModel::SortKeyRole)
            return value.toString().left(10);
        return {};
    default:
        if (role == Qt::DisplayRole || role == GroupingModel::SortKeyRole)
            return value.toString();
        if (role == Qt::ToolTipRole) {
            const QString text = value.toString();
            // A text of 300 characters is shown whole; one of 301 becomes its first 300 and an
            // ellipsis.
            return text.size() > 300 ? text.left(300) + QChar(0x2026) : text;
        }
        return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    if (section == ColPlan)
        return m_language.text(QStringLiteral("Lang_Links_Plan"));
    // One key for each column before the plan column, in the order of the enum.
    static const std::array<const char*, ColPlan> headers{
        "Lang_Task_Priority",  "Lang_Task_Title",    "Lang_Task_StartDate", "Lang_Task_EndDate",
        "Lang_Task_AimRelate", "Lang_Task_TaskType", "Lang_Task_Status"};
    return m_language.text(QLatin1String(headers[static_cast<size_t>(section)]));
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

QStringList TaskListModel::mimeTypes() const
{
    return {QLatin1String(TaskDrag::MimeType)};
}

QMimeData* TaskListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<qint64> ids;
    for (const QModelIndex& index : indexes) {
        // A selected row arrives as one index per column, so the same id turns up several times
        // and is kept once. Rows without an id give -1 and are dropped.
        const qint64 id = taskId(index.row());
        if (id >= 0 && !ids.contains(id))
            ids.append(id);
    }
    // Without data the view starts no drag. Otherwise the caller owns the object returned.
    return ids.isEmpty() ? nullptr : TaskDrag::encode(ids);
}
