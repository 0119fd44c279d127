/*
 * Turns a flat source model into a tree by sorting source row numbers and cutting the sorted list
 * into nested groups. rebuild() does this inside a model reset, and a change of source, grouping,
 * sorting or source data runs it again from scratch. The result lies in m_nodes, where node 0 is
 * the root and the other nodes are group rows; data rows have no node of their own. An index
 * carries the number of its parent's node, from which childNode(), sourceRow() and parent() work
 * out the rest. Cell values are read from the source on demand.
 */
#include "widgets/groupgrid/GroupingModel.h"

#include <QMimeData>
#include <algorithm>
#include <numeric>

namespace {
// A key read once per row, so that sorting 100,000 rows compares plain values.
struct Key
{
    int kind = 0; // 0 no value (sorts first), 1 number, 2 text
    double number = 0;
    QString text;
};

// Reduces a value to something compareKeys() can order. Types outside the listed ones go by their
// text, and an empty text counts as no value, so blank and missing cells fall into the same group.
Key makeKey(const QVariant& value)
{
    Key key;
    if (!value.isValid() || value.isNull())
        return key;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        key.kind = 1;
        key.number = value.toDouble();
        return key;
    default:
        key.text = value.toString();
        key.kind = key.text.isEmpty() ? 0 : 2;
        return key;
    }
}

// Gives a negative, zero or positive result. The kind decides first, so the number 5 comes before
// the text "10"; texts compare case-sensitively by character code, which puts "B" before "a". A
// result of 0 also means "same group" in rebuild().
int compareKeys(const Key& a, const Key& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.kind == 2)
        return a.text.compare(b.text);
    return 0;
}
} // namespace

GroupingModel::GroupingModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The root must exist even without a source, because childNode() answers 0 for an invalid
    // index and rowCount() then reads that node.
    m_nodes.emplace_back();
}

void GroupingModel::setSourceModel(QAbstractItemModel* source)
{
    // Without this the former source would go on triggering rebuilds.
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (m_source) {
        // Even a plain data change rebuilds everything, since a new value can move a row to
        // another group. The reset makes views drop their indexes into this model.
        const auto changed = [this] { rebuild(); };
        connect(m_source, &QAbstractItemModel::modelReset, this, changed);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, changed);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_source, &QAbstractItemModel::columnsInserted, this, changed);
        connect(m_source, &QAbstractItemModel::columnsRemoved, this, changed);
        connect(m_source, &QAbstractItemModel::dataChanged, this, changed);
        // Columns are the same here as in the source, so the section numbers can be passed on
        // unchanged.
        connect(m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
}

void GroupingModel::setGroupColumns(const QList<int>& columns)
{
    // Repeats are dropped and the first mention keeps its place: 2, 0, 2 becomes 2, 0. Columns the
    // source does not have stay in the list; rebuild() skips them until the source has them.
    QList<int> unique;
    for (int column : columns) {
        if (!unique.contains(column))
            unique.append(column);
    }
    // Spares the views a reset when nothing changes.
    if (unique == m_groupColumns)
        return;
    m_groupColumns = unique;
    rebuild();
}

// A column outside the source, such as -1, leaves the rows of a group in source order.
void GroupingModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
}

// Needs a source; rebuild() calls it only for rows that a source has reported.
QVariant GroupingModel::keyOf(int sourceRow, int column) const
{
    const QModelIndex index = m_source->index(sourceRow, column);
    QVariant key = index.data(SortKeyRole);
    return key.isValid() ? key : index.data(Qt::DisplayRole);
}

void GroupingModel::rebuild()
{
    beginResetModel();
    m_nodes.clear();
    m_nodes.emplace_back();
    const int rows = m_source ? m_source->rowCount() : 0;
    const int columns = m_source ? m_source->columnCount() : 0;
    QList<int> levels;
    for (int column : std::as_const(m_groupColumns)) {
        // levels may be shorter than m_groupColumns, so the tree depth follows levels and not the
        // requested list.
        if (column >= 0 && column < columns)
            levels.append(column);
    }
    const bool sorted = m_sortColumn >= 0 && m_sortColumn < columns;

    // Keys of every column that takes part, read once.
    std::vector<std::vector<Key>> keys(static_cast<size_t>(columns));
    // A column that is both grouped and sorted by is read just once, as its list is already filled
    // on the second call.
    const auto load = [&](int column) {
        auto& list = keys[static_cast<size_t>(column)];
        if (!list.empty() || rows == 0)
            return;
        list.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            list[static_cast<size_t>(r)] = makeKey(keyOf(r, column));
    };
    for (int column : std::as_const(levels))
        load(column);
    if (sorted)
        load(m_sortColumn);

    // Starts as 0, 1, 2 and so on, the source order, which stays as it is when there is neither
    // grouping nor sorting.
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    if (!levels.isEmpty() || sorted) {
        // The keys of each comparison in turn, with their direction; equal rows keep their order by row number,
        // which makes a plain sort as stable as a stable one at a fraction of its cost.
        std::vector<std::pair<const Key*, bool>> compared;
        // Group columns are compared before the sort column, so rows of one group end up next to
        // each other; the splitting below relies on that. A group level runs descending only when
        // it is itself the sort column. The pointers stay good because the key lists are not
        // resized after loading.
        for (int column : std::as_const(levels))
            compared.emplace_back(keys[static_cast<size_t>(column)].data(),
                                  column == m_sortColumn && m_sortOrder == Qt::DescendingOrder);
        if (sorted)
            compared.emplace_back(keys[static_cast<size_t>(m_sortColumn)].data(), m_sortOrder == Qt::DescendingOrder);
        // The first differing key decides. Descending turns only the key comparison round: rows 4
        // and 7 with equal keys stay 4, 7 in both directions.
        std::sort(order.begin(), order.end(), [&compared](int a, int b) {
            for (const auto& [list, descending] : compared) {
                if (const int c = compareKeys(list[a], list[b]))
                    return descending ? c > 0 : c < 0;
            }
            return a < b;
        });
    }

    // Split the sorted rows into groups, level by level.
    const auto build = [&](auto& self, int node, int level, size_t begin, size_t end) -> void {
        // Below the last level the node takes the row numbers from begin up to, but not including,
        // end. Without any level this happens to the root at once, and the model is a flat list.
        if (level >= levels.size()) {
            m_nodes[static_cast<size_t>(node)].leafRows = true;
            m_nodes[static_cast<size_t>(node)].children.assign(order.begin() + static_cast<std::ptrdiff_t>(begin),
                                                               order.begin() + static_cast<std::ptrdiff_t>(end));
            return;
        }
        m_nodes[static_cast<size_t>(node)].leafRows = false;
        const int column = levels[level];
        const auto& list = keys[static_cast<size_t>(column)];
        size_t first = begin;
        while (first < end) {
            // Finds the end of the run of equal keys. For the sorted keys A, A, B the runs are 0
            // to 2 and 2 to 3, giving groups of two rows and one row.
            size_t last = first + 1;
            while (last < end &&
                   compareKeys(list[static_cast<size_t>(order[first])], list[static_cast<size_t>(order[last])]) == 0)
                ++last;
            Node group;
            group.parent = node;
            // The number of children so far is the position this group gets when it is appended
            // below; parent() depends on the two agreeing.
            group.rowInParent = static_cast<int>(m_nodes[static_cast<size_t>(node)].children.size());
            group.column = column;
            // Any row of the run would do, as their keys are equal; data() takes the group's text
            // and icon from this one.
            group.firstSourceRow = order[first];
            group.count = static_cast<int>(last - first);
            const int id = static_cast<int>(m_nodes.size());
            // Adding a node can move the whole vector, so nodes are looked up by number each time
            // and no reference to one is kept across this line or the recursive call.
            m_nodes.push_back(std::move(group));
            m_nodes[static_cast<size_t>(node)].children.push_back(id);
            self(self, id, level + 1, first, last);
            first = last;
        }
    };
    m_nodes[0].count = rows;
    build(build, 0, 0, 0, order.size());
    endResetModel();
}

// Node number that an index stands for: 0 (the root) for an invalid index, -1 for a data row. The
// index holds its parent's node, so its own is found in that node's child list.
int GroupingModel::childNode(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    const Node& parent = m_nodes[static_cast<size_t>(index.internalId())];
    return parent.leafRows ? -1 : parent.children[static_cast<size_t>(index.row())];
}

int GroupingModel::sourceRow(const QModelIndex& index) const
{
    // The internal id of another model's index means nothing here and must not be used as a node
    // number.
    if (!index.isValid() || index.model() != this)
        return -1;
    const Node& parent = m_nodes[static_cast<size_t>(index.internalId())];
    return parent.leafRows ? parent.children[static_cast<size_t>(index.row())] : -1;
}

// Searches the nodes that list rows one after the other, so the cost grows with the number of
// rows. The result lies in column 0 and is invalid when the row is not found.
QModelIndex GroupingModel::indexOfSourceRow(int sourceRow) const
{
    for (size_t n = 0; n < m_nodes.size(); ++n) {
        const Node& node = m_nodes[n];
        if (!node.leafRows)
            continue;
        const auto it = std::find(node.children.begin(), node.children.end(), sourceRow);
        if (it != node.children.end())
            return createIndex(static_cast<int>(it - node.children.begin()), 0, static_cast<quintptr>(n));
    }
    return {};
}

QModelIndex GroupingModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only cells in column 0 have children, as is usual for Qt tree models.
    if (row < 0 || column < 0 || column >= columnCount(parent) || parent.column() > 0)
        return {};
    const int node = childNode(parent);
    if (node < 0 || row >= static_cast<int>(m_nodes[static_cast<size_t>(node)].children.size()))
        return {};
    // The id is the parent's node, not the item's own, since a data row has no node.
    return createIndex(row, column, static_cast<quintptr>(node));
}

// Id 0 means the item sits directly under the root. Otherwise the id names the group: a row with
// id 3, where node 3 is the second group under the root, gives row 1 with id 0.
QModelIndex GroupingModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const auto id = static_cast<size_t>(child.internalId());
    const Node& node = m_nodes[id];
    return createIndex(node.rowInParent, 0, static_cast<quintptr>(node.parent));
}

int GroupingModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const int node = childNode(parent);
    return node < 0 ? 0 : static_cast<int>(m_nodes[static_cast<size_t>(node)].children.size());
}

int GroupingModel::columnCount(const QModelIndex&) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool GroupingModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    const int row = sourceRow(index);
    // Data rows answer with the source's own data for every role except GroupRowRole, which is
    // settled here so that a source role of the same number cannot show through.
    if (row >= 0)
        return role == GroupRowRole ? QVariant(false) : m_source->index(row, index.column()).data(role);
    if (role == GroupRowRole)
        return true;
    if (index.column() != 0)
        return {};
    const Node& group = m_nodes[static_cast<size_t>(childNode(index))];
    const QModelIndex first = m_source->index(group.firstSourceRow, group.column);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // For a column headed City and three rows with Rome this gives "City: Rome (3)".
        return QStringLiteral("%1: %2 (%3)")
            .arg(m_source->headerData(group.column, Qt::Horizontal).toString(), first.data().toString())
            .arg(group.count);
    case Qt::DecorationRole:
        return first.data(Qt::DecorationRole);
    default:
        return {};
    }
}

QVariant GroupingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

QStringList GroupingModel::mimeTypes() const
{
    return m_source ? m_source->mimeTypes() : QStringList();
}

// Translates the dragged cells to source indexes and lets the source build the data. With group
// rows alone the result is nullptr, so there is nothing to drag.
QMimeData* GroupingModel::mimeData(const QModelIndexList& indexes) const
{
    if (!m_source)
        return nullptr;
    QModelIndexList rows;
    for (const QModelIndex& index : indexes) {
        const int row = sourceRow(index);
        if (row >= 0)
            rows.append(m_source->index(row, index.column()));
    }
    return rows.isEmpty() ? nullptr : m_source->mimeData(rows);
}

Qt::DropActions GroupingModel::supportedDragActions() const
{
    return m_source ? m_source->supportedDragActions() : Qt::IgnoreAction;
}

Qt::ItemFlags GroupingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Data rows keep the source's flags, such as being editable or draggable. Group rows get the
    // fixed set below, which has no drag flag.
    if (sourceRow(index) >= 0)
        return m_source->flags(m_source->index(sourceRow(index), index.column())) | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
