#pragma once

#include <QFrame>
#include <QList>
#include <QSet>
#include <QWidget>

class GroupingModel;
class QAbstractItemModel;
class QBoxLayout;
class QLabel;
class QTreeView;
class GroupByBox;

/// A grid over a flat table model with grouping by column: the user drags a column header into the box
/// above the grid (several levels, reordered by dragging inside the box, removed with the button on each
/// entry or by dragging it back to the header). Group rows show the value and the row count; a grouped
/// column stays visible as a data column. Clicking a header sorts by that column.
class GroupGridView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupGridView)

public:
    /// Drag data of a column header or of an entry of the group box: the column number as text.
    static const char* const ColumnMimeType;

    explicit GroupGridView(QWidget* parent = nullptr);
    ~GroupGridView() override;

    /// The flat table shown; not owned.
    void setSourceModel(QAbstractItemModel* model);
    GroupingModel* groupingModel() const { return m_model; }
    QTreeView* treeView() const { return m_view; }
    GroupByBox* groupByBox() const { return m_box; }

    /// Only groupable columns can be dragged into the group box.
    void setColumnGroupable(int column, bool groupable);
    bool isColumnGroupable(int column) const { return m_groupable.contains(column); }

    /// Grouped columns, outermost first; setting them changes no saved state and emits nothing.
    QList<int> groupColumns() const;
    void setGroupColumns(const QList<int>& columns);
    /// Groups by a column at a level (-1: innermost), as a drop into the box does; emits groupingChanged.
    void groupByColumn(int column, int position = -1);
    /// Ends grouping by a column, as its remove button does; emits groupingChanged.
    void ungroupColumn(int column);

    /// The text the empty group box shows; it also names the box.
    void setGroupByHint(const QString& text);
    /// The name of a grouped column's remove button, "%1" standing for the column's caption.
    void setRemoveGroupingCaption(const QString& text);
    /// Height of every row, data and group rows alike.
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    /// The source row of the current index; -1 when none or a group row is current.
    int currentSourceRow() const;
    /// Makes the first data row showing a source row current.
    void setCurrentSourceRow(int sourceRow);

Q_SIGNALS:
    /// The user changed the grouping (drop into or out of the box, reorder, remove).
    void groupingChanged();
    /// A data row was double-clicked.
    void sourceRowActivated(int sourceRow);

private:
    friend class GroupByBox;
    void refreshBox();
    void afterReset();

    GroupingModel* m_model;
    GroupByBox* m_box;
    QTreeView* m_view;
    QSet<int> m_groupable;
    int m_rowHeight = 22;
    int m_indentedLevels = 0;
};

/// The box above the grid that holds the grouped columns.
class GroupByBox final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupByBox)

public:
    explicit GroupByBox(GroupGridView& grid);
    /// One entry per grouped column: caption and remove button.
    void setEntries(const QList<int>& columns, const QStringList& captions);
    void setHint(const QString& text);
    void setRemoveCaption(const QString& text) { m_removeCaption = text; }
    /// The position a drop at x goes to.
    int dropPosition(int x) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GroupGridView& m_grid;
    QBoxLayout* m_layout;
    QLabel* m_hint;
    QList<QWidget*> m_entries;
    QPoint m_pressPos;
    QString m_removeCaption = QStringLiteral("Remove grouping: %1");
};
