#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <vector>

/// A tree over a flat table model: rows grouped by one or more columns (outermost first), each group row
/// showing the column's caption, the value and the number of rows under it; rows sorted by one column
/// inside their groups. Built for big lists: the rows are never copied, only their numbers.
class GroupingModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupingModel)

public:
    /// Role of the source model that gives the value a column groups and sorts by (a number or a text);
    /// the display text is used when the source gives none.
    static constexpr int SortKeyRole = Qt::UserRole + 1;
    /// Role of this model: true on group rows.
    static constexpr int GroupRowRole = Qt::UserRole + 2;

    explicit GroupingModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source);
    QAbstractItemModel* sourceModel() const { return m_source; }

    /// Source columns grouped, outermost first.
    const QList<int>& groupColumns() const { return m_groupColumns; }
    void setGroupColumns(const QList<int>& columns);
    /// Grouping level of a column: -1 not grouped, 0 outermost.
    int groupLevel(int column) const { return static_cast<int>(m_groupColumns.indexOf(column)); }

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// The source row of a data row; -1 for a group row or an invalid index.
    int sourceRow(const QModelIndex& index) const;
    /// The first data row showing a source row (in the first group that holds it).
    QModelIndex indexOfSourceRow(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// Dragging data rows hands the source model's drag data on; group rows give none.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    // A group row, or the root (node 0). A node at the last grouping level lists source rows, the others
    // list child nodes.
    struct Node
    {
        int parent = -1;
        int rowInParent = 0;
        int column = -1;
        int firstSourceRow = -1;
        int count = 0;
        std::vector<int> children;
        bool leafRows = true;
    };

    void rebuild();
    QVariant keyOf(int sourceRow, int column) const;
    int childNode(const QModelIndex& index) const;

    QPointer<QAbstractItemModel> m_source;
    QList<int> m_groupColumns;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<Node> m_nodes;
};
