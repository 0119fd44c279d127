/*
 * Serves plans to a view as a tree of two levels: groups by plan kind, and under them the plan
 * rows. The rows stay in two data sets, placed and unplaced, and a group holds just row numbers
 * into them, so sorting moves numbers and cell text is made when the view asks. An index carries
 * its group in its internal id, which index(), parent() and data() have to read in the same way.
 * Progress figures arrive apart from the rows and are matched by plan id, so either may be
 * replaced without the other.
 */
#include "plans/PlanListModel.h"

#include "core/storage/DateText.h"
#include "widgets/progress/ProgressBarDelegate.h"

#include <QSize>
#include <algorithm>

namespace {
// The top bit of a row number tells which data set it belongs to, leaving 31 bits for the row: row
// 5 of the unplaced set is 0x80000005.
constexpr quint32 UnplacedBit = quint32(1) << 31;
constexpr quintptr GroupId = 0; // internal id of a group row; a plan row holds its group's row + 1
constexpr int GroupRowHeight = 30;

// The fields behind the plan columns; the group column has none.
constexpr std::array<const char*, PlanListModel::ColumnCount> FieldNames{
    nullptr, "ModuleID", "PlanID", "PlanTitle", "PlanStatus", "PlanStartDate", "PlanEndDate", "OperateTime", nullptr};

// A stored date as the list shows it: the date alone at midnight, else with its time; other text as it is.
QString listDate(const QVariant& value)
{
    // "2024-03-05 00:00:00" is shown as "2024-03-05", while "2024-03-05 10:30:00" stays whole.
    const QString text = value.toString();
    // The stored form is read by hand: parsing with a format costs more than the rest of a row.
    static const QString midnight = QStringLiteral(" 00:00:00");
    // The length is tested first, which keeps the character positions after it within the text.
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':' &&
        text[16] == u':')
        return text.endsWith(midnight) ? text.left(10) : text;
    const QDateTime when = DateText::toDateTime(text);
    if (!when.isValid())
        return text;
    return when.time() == QTime(0, 0) ? DateText::fromDate(when.date()) : DateText::fromDateTime(when);
}
} // namespace

// These captions stand in the order of the column constants and hold until setHeaderCaption
// replaces them.
PlanListModel::PlanListModel(QObject* parent)
    : QAbstractItemModel(parent), m_headers{QString(),
                                            QStringLiteral("ColumnID"),
                                            QStringLiteral("PlanID"),
                                            QStringLiteral("Title"),
                                            QStringLiteral("State"),
                                            QStringLiteral("Start Date"),
                                            QStringLiteral("End Date"),
                                            QStringLiteral("Test"),
                                            QStringLiteral("Progress")}
{
    m_groupFont.setBold(true);
}

PlanListModel::~PlanListModel() = default;

// Looks up the field numbers once per data set, so that reading a cell needs no search by name. If
// the set is not open or lacks one of the fields, the whole set counts as unusable and setRows
// takes no rows from it.
void PlanListModel::takeSource(Source& source, DataSet&& rows)
{
    source.rows = std::move(rows);
    source.usable = source.rows.isOpen();
    source.fields.fill(-1);
    // The group and progress columns lie outside this range; they have no field name and keep -1.
    for (int col = ColKind; col < ColProgress; ++col) {
        const int field = source.rows.isOpen()
                              ? source.rows.fieldIndex(QLatin1String(FieldNames[static_cast<std::size_t>(col)]))
                              : -1;
        source.fields[static_cast<std::size_t>(col)] = field;
        source.usable = source.usable && field >= 0;
    }
}

int PlanListModel::groupOfKind(int kind) const
{
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g].group.kind == kind)
            return static_cast<int>(g);
    }
    return -1;
}

// Groups appear in the order given, also when they stay empty. Rows follow the order of their data
// set: an earlier sort is not carried over, so the caller has to sort again.
void PlanListModel::setRows(const QList<Group>& groups, DataSet placed, DataSet unplaced, const QString& otherCaption,
                            const QStringList& stateCaptions)
{
    beginResetModel();
    m_groups.clear();
    m_stateCaptions = stateCaptions;
    for (const Group& group : groups)
        m_groups.push_back({group, {}});
    takeSource(m_sources[0], std::move(placed));
    takeSource(m_sources[1], std::move(unplaced));

    // Finds or appends the group of kind 0, so that it appears only when some row needs it, unless
    // the caller listed it. It returns a position, not a reference, because appending may move the
    // groups in memory.
    const auto otherGroup = [this, &otherCaption] {
        int at = groupOfKind(0);
        if (at < 0) {
            at = static_cast<int>(m_groups.size());
            m_groups.push_back({{0, otherCaption}, {}});
        }
        return at;
    };
    const Source& first = m_sources[0];
    if (first.usable) {
        // Kinds 1 to 6 are looked up in a table; any other kind goes to the other group.
        std::array<int, 7> byKind{};
        // A kind without a group in the list gets -1 here, and its rows go to the other group.
        for (int kind = 1; kind < 7; ++kind)
            byKind[static_cast<std::size_t>(kind)] = groupOfKind(kind);
        const int count = first.rows.recordCount();
        const int kindField = first.fields[ColKind];
        for (int row = 0; row < count; ++row) {
            bool ok = false;
            const qlonglong kind = first.rows.value(row, kindField).toLongLong(&ok);
            // Text that is no number and kinds outside 1 to 6, such as 9, give -1 as well.
            int at = ok && kind > 0 && kind < 7 ? byKind[static_cast<std::size_t>(kind)] : -1;
            if (at < 0)
                at = otherGroup();
            m_groups[static_cast<std::size_t>(at)].rows.push_back(quint32(row));
        }
    }
    const Source& second = m_sources[1];
    // The count is tested before otherGroup() is called, as the call alone would add an empty
    // group.
    if (second.usable && second.rows.recordCount() > 0) {
        std::vector<quint32>& rows = m_groups[static_cast<std::size_t>(otherGroup())].rows;
        const int count = second.rows.recordCount();
        rows.reserve(rows.size() + static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            rows.push_back(quint32(row) | UnplacedBit);
    }
    endResetModel();
}

// Replaces both data sets with closed ones, which makes them unusable. The progress figures are
// kept.
void PlanListModel::clear()
{
    beginResetModel();
    m_groups.clear();
    for (Source& source : m_sources)
        takeSource(source, DataSet());
    endResetModel();
}

// Replaces all figures, so a plan missing from the new ones loses its bar. One signal goes out per
// group, because the two corners of a dataChanged range need the same parent; empty groups have no
// last row to name.
void PlanListModel::setProgress(QHash<qint64, PlanProgress> progress)
{
    m_progress = std::move(progress);
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        const int rows = static_cast<int>(m_groups[static_cast<std::size_t>(g)].rows.size());
        if (rows > 0)
            Q_EMIT dataChanged(index(0, ColProgress, index(g, 0)), index(rows - 1, ColProgress, index(g, 0)));
    }
}

// Merges the given figures and keeps the others. Nothing is removed here, so a plan that lost its
// last task has to come with a zero count for its bar to go.
void PlanListModel::updateProgress(const QHash<qint64, PlanProgress>& progress)
{
    if (progress.isEmpty())
        return;
    for (auto it = progress.cbegin(); it != progress.cend(); ++it)
        m_progress.insert(it.key(), it.value());
    // A handful of plans change at a time: their rows are found by a pass over the ids, no lookup is kept.
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        const auto& rows = m_groups[static_cast<std::size_t>(g)].rows;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            if (progress.contains(planIdOf(rows[static_cast<std::size_t>(r)]))) {
                const QModelIndex cell = index(r, ColProgress, index(g, 0));
                Q_EMIT dataChanged(cell, cell);
            }
        }
    }
}

// Takes the row number apart: 0x80000005 reads row 5 of the second data set.
qint64 PlanListModel::planIdOf(quint32 row) const
{
    const Source& source = m_sources[(row & UnplacedBit) ? 1 : 0];
    return source.rows.value(static_cast<int>(row & ~UnplacedBit), source.fields[ColPlanID]).toLongLong();
}

void PlanListModel::setHeaderCaption(int column, const QString& caption)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_headers[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// Returns an invalid index when no group of this kind exists.
QModelIndex PlanListModel::groupIndex(int kind) const
{
    const int at = groupOfKind(kind);
    return at < 0 ? QModelIndex() : createIndex(at, 0, GroupId);
}

bool PlanListModel::isGroup(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == GroupId;
}

// Only column 0 of a group has children, as Qt's views expect. A plan row gets its group's row
// plus 1 as internal id, which leaves 0 free to mark the groups.
QModelIndex PlanListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(m_groups.size()) ? createIndex(row, column, GroupId) : QModelIndex();
    if (!isGroup(parent) || parent.column() != 0 || parent.row() >= static_cast<int>(m_groups.size()))
        return {};
    const auto& rows = m_groups[static_cast<std::size_t>(parent.row())].rows;
    return row < static_cast<int>(rows.size()) ? createIndex(row, column, quintptr(parent.row()) + 1) : QModelIndex();
}

QModelIndex PlanListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == GroupId)
        return {};
    // Undoes the numbering of index(): internal id 3 belongs to the group in row 2.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, GroupId);
}

int PlanListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    if (!isGroup(parent) || parent.column() != 0)
        return 0;
    return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].rows.size());
}

int PlanListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// Needs a column with a field behind it; data() and sort() handle the group and progress columns
// before they come here.
QString PlanListModel::planText(quint32 row, int column) const
{
    const Source& source = m_sources[(row & UnplacedBit) ? 1 : 0];
    const QVariant value =
        source.rows.value(static_cast<int>(row & ~UnplacedBit), source.fields[static_cast<std::size_t>(column)]);
    switch (column) {
    case ColState: {
        const QString state = value.toString();
        bool known = false;
        const int code = state.toInt(&known);
        // The stored state is a position in the caption list. Text that is no number, or a number
        // outside the list, is shown as it is.
        return known && code >= 0 && code < m_stateCaptions.size() ? m_stateCaptions[code] : state;
    }
    case ColStart:
    case ColEnd:
    case ColOperateTime:
        return listDate(value);
    default:
        return value.toString();
    }
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (isGroup(index)) {
        // The caption stands in the group column alone; the other cells of a group row stay empty.
        if (index.column() != ColGroup)
            return {};
        const GroupRows& group = m_groups[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            // The number in brackets is the count of plans in the group, so a caption Week with 4
            // rows reads "Week (4)".
            return QStringLiteral("%1 (%2)").arg(group.group.caption).arg(group.rows.size());
        case Qt::FontRole:
            return m_groupFont;
        case Qt::SizeHintRole:
            return QSize(0, GroupRowHeight);
        default:
            return {};
        }
    }
    if (index.column() == ColGroup)
        return {};
    // Internal id and row lead to the row number, which in turn leads to the data set and its row.
    const GroupRows& group = m_groups[static_cast<std::size_t>(index.internalId() - 1)];
    const quint32 row = group.rows[static_cast<std::size_t>(index.row())];
    if (index.column() == ColProgress) {
        // A plan with no counted task shows no bar.
        const PlanProgress progress = m_progress.value(planIdOf(row));
        if (progress.counted <= 0)
            return {};
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1/%2").arg(progress.finished).arg(progress.counted);
        // The delegate gets the share as a number under its own role, next to the text for
        // display.
        if (role == ProgressBarDelegate::ProgressRole)
            return progress.ratio();
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    return planText(row, index.column());
}

QVariant PlanListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return m_headers[section];
}

Qt::ItemFlags PlanListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells the view that a plan row cannot be expanded, so that it need not ask for children.
    return isGroup(index) ? flags : flags | Qt::ItemNeverHasChildren;
}

// Sorts the plans within each group; the groups keep their places. Columns before the title are
// not sorted.
void PlanListModel::sort(int column, Qt::SortOrder order)
{
    if (column < ColTitle || column >= ColumnCount)
        return;
    // The key is made once per row, not at each comparison. Dates use the stored text, which sorts
    // by calendar with its year in front, and the state sorts by its caption.
    const auto key = [this, column](quint32 row) -> QVariant {
        if (column == ColProgress)
            return m_progress.value(planIdOf(row)).ratio();
        if (column == ColStart || column == ColEnd || column == ColOperateTime) {
            const Source& source = m_sources[(row & UnplacedBit) ? 1 : 0];
            return source.rows
                .value(static_cast<int>(row & ~UnplacedBit), source.fields[static_cast<std::size_t>(column)])
                .toString();
        }
        return planText(row, column);
    };
    const auto less = [column](const QVariant& a, const QVariant& b) {
        if (column == ColProgress)
            return a.toDouble() < b.toDouble();
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    };

    // Has to come before the persistent indexes are read, since views and proxies may create
    // theirs in answer to this signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> rowOf;
    rowOf.reserve(static_cast<std::size_t>(before.size()));
    // Notes which data row each persistent index stands for while the old order is still in place.
    // Groups get an unused 0, so that positions match those in before.
    for (const QModelIndex& index : before)
        rowOf.push_back(isGroup(index) ? 0
                                       : m_groups[static_cast<std::size_t>(index.internalId() - 1)]
                                             .rows[static_cast<std::size_t>(index.row())]);
    for (GroupRows& group : m_groups) {
        std::vector<std::pair<QVariant, quint32>> keyed;
        keyed.reserve(group.rows.size());
        for (quint32 row : group.rows)
            keyed.emplace_back(key(row), row);
        // Rows with equal keys keep their order in both directions. Descending swaps the
        // arguments; negating the result would make equal keys count as less than each other,
        // which the sort does not allow.
        std::stable_sort(keyed.begin(), keyed.end(), [&less, order](const auto& a, const auto& b) {
            return order == Qt::AscendingOrder ? less(a.first, b.first) : less(b.first, a.first);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            group.rows[i] = keyed[i].second;
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Finds the new place of each remembered row. The search succeeds because sorting only
    // rearranges a group's rows, and the internal id stays valid because no row changes its group.
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QModelIndex& index = before[i];
        if (isGroup(index)) {
            after.append(index);
            continue;
        }
        const auto& rows = m_groups[static_cast<std::size_t>(index.internalId() - 1)].rows;
        const auto at = std::find(rows.begin(), rows.end(), rowOf[static_cast<std::size_t>(i)]);
        after.append(createIndex(static_cast<int>(at - rows.begin()), index.column(), index.internalId()));
    }
    // Moves selection, current row and other persistent indexes along with their plans. Both lists
    // have to match entry by entry.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
