/*
 * Shows a flat table as a tree whose upper levels are the grouped columns, and lets the user
 * change the grouping by dragging. The header and the group box both start drags carrying a column
 * number; a drop on the box leads to groupByColumn(), a drop on the header to ungroupColumn().
 * Both change the column list in the grouping model, rebuild the box from it and then announce the
 * change. The model holds the grouping and sorting, so the box entries are only a picture of it.
 * When the model resets, the view's row spans and expansion are set up again.
 */
#include "widgets/groupgrid/GroupGridView.h"

#include "widgets/groupgrid/GroupingModel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <optional>

const char* const GroupGridView::ColumnMimeType = "application/x-groupgrid-column";

namespace {
// Reads the column number out of drag data. Foreign data or text that is not a number gives
// nullopt, so callers must test whether there is a value, not the value itself: column 0 is valid.
std::optional<int> columnOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(QLatin1String(GroupGridView::ColumnMimeType)))
        return std::nullopt;
    bool ok = false;
    const int column = QString::fromLatin1(data->data(QLatin1String(GroupGridView::ColumnMimeType))).toInt(&ok);
    return ok ? std::optional<int>(column) : std::nullopt;
}

void startColumnDrag(QWidget* source, int column)
{
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(QLatin1String(GroupGridView::ColumnMimeType), QByteArray::number(column));
    drag->setMimeData(data);
    // Blocks in its own event loop until the drop is done, so the drop handlers have already run
    // when this returns. Callers must settle their own state before calling.
    drag->exec(Qt::MoveAction);
}

// Every row the same height: the grid's fixed row height, and fast layout of long lists.
class FixedHeightDelegate final : public QStyledItemDelegate
{
public:
    // Keeps a reference to the grid's row height rather than a copy, so a later setRowHeight()
    // takes effect without a new delegate. The integer must outlive the delegate's use.
    FixedHeightDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    const int& m_height;
};

// The header: a click sorts, a drag of a groupable section starts grouping, a dropped group entry ungroups.
class GroupGridHeader final : public QHeaderView
{
public:
    explicit GroupGridHeader(GroupGridView& grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setSortIndicatorShown(true);
        // Section -1 means that no column is shown as sorted at first.
        setSortIndicator(-1, Qt::AscendingOrder);
        setAcceptDrops(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressPos = event->position().toPoint();
        // The column is remembered at the press, since the pointer may be over another section by
        // the time the drag distance is reached. It is -1 when the press hits no section.
        m_pressed = logicalIndexAt(m_pressPos);
        QHeaderView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The split cursor means the pointer is on a section border, where the base class resizes.
        // The distance is the sum of both axes: with a drag distance of 10, moving 6 across and 4
        // down is enough.
        if ((event->buttons() & Qt::LeftButton) && m_pressed >= 0 && m_grid.isColumnGroupable(m_pressed) &&
            cursor().shape() != Qt::SplitHCursor &&
            (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int column = m_pressed;
            // Cleared before the blocking drag, so that further moves do not start a second one
            // until the next press.
            m_pressed = -1;
            startColumnDrag(this, column);
            return;
        }
        QHeaderView::mouseMoveEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // A column dragged from this header is refused here, so letting go over the header again
        // changes nothing. Entries of the group box have the box as their source and are accepted.
        if (columnOf(event->mimeData()) && event->source() != this)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (columnOf(event->mimeData()) && event->source() != this)
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (const auto column = columnOf(event->mimeData()); column && event->source() != this) {
            event->acceptProposedAction();
            m_grid.ungroupColumn(*column);
        }
    }

private:
    GroupGridView& m_grid;
    QPoint m_pressPos;
    int m_pressed = -1;
};
} // namespace

GroupGridView::GroupGridView(QWidget* parent)
    : QWidget(parent), m_model(new GroupingModel(this)), m_box(new GroupByBox(*this)), m_view(new QTreeView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_box);
    layout->addWidget(m_view, 1);

    m_view->setObjectName(QStringLiteral("GroupGridTree"));
    m_view->setHeader(new GroupGridHeader(*this));
    // The tree view makes its header unclickable unless it sorts itself: sorting is ours here.
    m_view->header()->setSectionsClickable(true);
    // Drag events over a scroll area arrive at its viewport, which hands them to the header's
    // handlers.
    m_view->header()->viewport()->setAcceptDrops(true);
    m_view->setModel(m_model);
    // The view measures one row and uses its height for all, which holds because the delegate
    // gives every row the same height.
    m_view->setUniformRowHeights(true);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setItemDelegate(new FixedHeightDelegate(m_rowHeight, this));

    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool same = m_model->sortColumn() == column;
        // A first click on a column sorts ascending, a second descending, a third ascending again;
        // moving to another column starts over with ascending.
        const Qt::SortOrder order =
            same && m_model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_view->header()->setSortIndicator(column, order);
        m_model->sort(column, order);
    });
    // Connected after setModel(), so the view's own reset, which forgets spans and expanded rows,
    // runs before afterReset() sets them again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &GroupGridView::afterReset);
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_model->sourceRow(index);
        // Group rows have no source row and give a negative number, so double-clicking one only
        // expands or collapses it.
        if (row >= 0)
            Q_EMIT sourceRowActivated(row);
    });
}

GroupGridView::~GroupGridView() = default;

void GroupGridView::setSourceModel(QAbstractItemModel* model)
{
    m_model->setSourceModel(model);
    // The captions in the box come from the model's header texts, which may differ with the new
    // source.
    refreshBox();
}

// Affects later grouping requests only; a column that is already grouped stays so when it stops
// being groupable.
void GroupGridView::setColumnGroupable(int column, bool groupable)
{
    if (groupable)
        m_groupable.insert(column);
    else
        m_groupable.remove(column);
}

QList<int> GroupGridView::groupColumns() const
{
    return m_model->groupColumns();
}

void GroupGridView::setGroupColumns(const QList<int>& columns)
{
    QList<int> usable;
    for (int column : columns) {
        // Columns not marked groupable are dropped silently, so setColumnGroupable() has to be
        // called before a grouping is restored.
        if (m_groupable.contains(column))
            usable.append(column);
    }
    m_model->setGroupColumns(usable);
    refreshBox();
}

void GroupGridView::groupByColumn(int column, int position)
{
    if (!m_groupable.contains(column))
        return;
    QList<int> columns = m_model->groupColumns();
    const qsizetype old = columns.indexOf(column);
    if (old >= 0) {
        // The position counts the levels with the column still in place, so taking it out shifts
        // the later ones by one. With columns 3, 5, 7, moving 3 to position 2 leaves 5, 7, lowers
        // the position to 1 and gives 5, 3, 7.
        columns.removeAt(old);
        if (position > old)
            --position;
    }
    // A negative position or one past the end means the innermost level. This is checked after the
    // removal, against the shortened list.
    if (position < 0 || position > columns.size())
        position = static_cast<int>(columns.size());
    columns.insert(position, column);
    m_model->setGroupColumns(columns);
    refreshBox();
    Q_EMIT groupingChanged();
}

void GroupGridView::ungroupColumn(int column)
{
    QList<int> columns = m_model->groupColumns();
    // A column that is not grouped changes nothing and sends no signal, for instance when its drag
    // data is dropped on the header.
    if (!columns.removeOne(column))
        return;
    m_model->setGroupColumns(columns);
    refreshBox();
    Q_EMIT groupingChanged();
}

void GroupGridView::setGroupByHint(const QString& text)
{
    m_box->setHint(text);
}

void GroupGridView::setRemoveGroupingCaption(const QString& text)
{
    m_box->setRemoveCaption(text);
    // Existing entries took the old caption when they were built, so they are built anew.
    refreshBox();
}

void GroupGridView::setRowHeight(int height)
{
    m_rowHeight = height;
    // The delegate already sees the new height through its reference, but the view keeps its old
    // layout until it is told to redo it.
    m_view->doItemsLayout();
}

int GroupGridView::currentSourceRow() const
{
    return m_model->sourceRow(m_view->currentIndex());
}

void GroupGridView::setCurrentSourceRow(int sourceRow)
{
    const QModelIndex index = m_model->indexOfSourceRow(sourceRow);
    // When no row shows the source row, the current row is left as it was.
    if (index.isValid())
        m_view->setCurrentIndex(index);
}

void GroupGridView::refreshBox()
{
    // Group levels indent the first column: widen it by as much, so that its content keeps its room.
    const auto groups = static_cast<int>(m_model->groupColumns().size());
    m_view->setRootIsDecorated(groups > 0);
    const int levels = groups > 0 ? groups + 1 : 0; // data rows sit one level below the innermost groups
    if (levels != m_indentedLevels && m_model->columnCount() > 0) {
        QHeaderView* header = m_view->header();
        // Only the difference to the last applied depth is added, which keeps a width the user has
        // set. With an indentation of 20, the first group adds 40 (levels 0 to 2), a second adds
        // 20, and removing both takes the 60 off again.
        header->resizeSection(0, header->sectionSize(0) + m_view->indentation() * (levels - m_indentedLevels));
        // Stored only when the width was really changed. While the model has no columns the old
        // value stays, and a later call makes up the difference.
        m_indentedLevels = levels;
    }
    QStringList captions;
    const QList<int> columns = m_model->groupColumns();
    for (int column : columns)
        captions.append(m_model->headerData(column, Qt::Horizontal).toString());
    m_box->setEntries(columns, captions);
}

void GroupGridView::afterReset()
{
    // Group rows span the grid; groups start open.
    if (m_model->groupColumns().isEmpty())
        return;
    // Walks down through group rows only, since data rows have nothing below them. It is a
    // std::function because the lambda has to call itself by name.
    const std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
        const int rows = m_model->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = m_model->index(r, 0, parent);
            if (m_model->data(child, GroupingModel::GroupRowRole).toBool()) {
                m_view->setFirstColumnSpanned(r, parent, true);
                span(child);
            }
        }
    };
    span({});
    m_view->expandAll();
}

GroupByBox::GroupByBox(GroupGridView& grid)
    : QFrame(&grid), m_grid(grid), m_layout(new QHBoxLayout(this)), m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("GroupByBox"));
    setAccessibleName(QStringLiteral("GroupByBox"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setMinimumHeight(34);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_hint->setObjectName(QStringLiteral("GroupByHint"));
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
}

void GroupByBox::setHint(const QString& text)
{
    // The hint doubles as the accessible name, which still describes the box when entries hide the
    // label.
    m_hint->setText(text);
    setAccessibleName(text);
}

// Rebuilds the box from scratch; columns and captions must be of equal length, as they are read by
// the same index.
void GroupByBox::setEntries(const QList<int>& columns, const QStringList& captions)
{
    // Deleting a widget also takes it out of the layout, so the new entries can be inserted from
    // index 0 again.
    qDeleteAll(m_entries);
    m_entries.clear();
    m_hint->setVisible(columns.isEmpty());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        auto* entry = new QFrame(this);
        entry->setObjectName(QStringLiteral("GroupByEntry%1").arg(columns[i]));
        entry->setFrameShape(QFrame::Box);
        entry->setAutoFillBackground(true);
        entry->setBackgroundRole(QPalette::Button);
        // Read back in eventFilter() to learn which column a dragged entry stands for.
        entry->setProperty("column", columns[i]);
        entry->setAccessibleName(captions[i]);
        // The entries are plain frames, so the box watches their mouse events to start drags.
        entry->installEventFilter(this);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(6, 1, 1, 1);
        auto* label = new QLabel(captions[i], entry);
        // Lets presses on the caption reach the entry below it, where the filter sees them;
        // otherwise only the narrow margin could be dragged.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
        auto* remove = new QToolButton(entry);
        remove->setObjectName(QStringLiteral("GroupByRemove%1").arg(columns[i]));
        remove->setAutoRaise(true);
        remove->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        // The default text with the caption "Country" gives "Remove grouping: Country".
        remove->setAccessibleName(m_removeCaption.arg(captions[i]));
        remove->setToolTip(remove->accessibleName());
        const int column = columns[i];
        connect(remove, &QToolButton::clicked, &m_grid, [this, column] { m_grid.ungroupColumn(column); });
        row->addWidget(remove);
        // Entries stand in grouping order, before the hint and the stretch.
        m_layout->insertWidget(static_cast<int>(i), entry);
        m_entries.append(entry);
    }
}

// The middle of each entry decides between before and after it. With entries centred at 40 and
// 120, x = 30 gives 0, x = 100 gives 1 and x = 200 gives 2, the end. An empty box gives 0.
int GroupByBox::dropPosition(int x) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (x < m_entries[i]->geometry().center().x())
            return static_cast<int>(i);
    }
    return static_cast<int>(m_entries.size());
}

void GroupByBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Unlike the header, the box also accepts drags that it started itself, which is how entries
    // are reordered.
    if (const auto column = columnOf(event->mimeData()); column && m_grid.isColumnGroupable(*column))
        event->acceptProposedAction();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (const auto column = columnOf(event->mimeData()); column && m_grid.isColumnGroupable(*column))
        event->acceptProposedAction();
}

void GroupByBox::dropEvent(QDropEvent* event)
{
    const auto column = columnOf(event->mimeData());
    if (!column || !m_grid.isColumnGroupable(*column))
        return;
    event->acceptProposedAction();
    // The position still counts the dragged entry when it is already in the box; groupByColumn()
    // corrects for that.
    m_grid.groupByColumn(*column, dropPosition(event->position().toPoint().x()));
}

bool GroupByBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* entry = qobject_cast<QWidget*>(watched);
    if (entry && m_entries.contains(entry)) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Kept in the entry's own coordinates, as are the move positions compared with it. The
            // press is not consumed and goes on as usual.
            m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            if ((move->buttons() & Qt::LeftButton) &&
                (move->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // The box is given as the drag source, so the header sees a source other than
                // itself and accepts the drop as ungrouping.
                startColumnDrag(this, entry->property("column").toInt());
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
