/*
 * Checks GroupingModel, which turns a flat table into a tree of group rows over data rows, and
 * GroupGridView, which changes the grouping by columns dropped on a box and sorts by header
 * clicks. Both work on a six-row table that init() builds anew for each test, so a test may edit
 * it. Model tests read the tree by index; view tests send drag and mouse events to the widgets and
 * read the grouped columns or the model back.
 */
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

// The grouping parts on a small table of their own: they know nothing of tasks.
class TestGroupGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void groupsTwoLevelsWithCounts();
    void sortsInsideGroups();
    void modelStaysConsistent();
    void dropIntoBoxGroupsAndRemoveUngroups();
    void headerClickSorts();
    void onlyGroupableColumnsGroup();

private:
    void drop(QWidget* target, int column, QPoint at = {5, 5});
    std::unique_ptr<QStandardItemModel> m_table;
};

void TestGroupGrid::init()
{
    // colour, size, name
    m_table = std::make_unique<QStandardItemModel>(0, 3);
    m_table->setHorizontalHeaderLabels({"Colour", "Size", "Name"});
    // The order counts: tests refer to source rows by number, row 0 being b and row 3 being d. The
    // empty colour is there to check the group without a value.
    const QList<QStringList> rows{{"red", "2", "b"}, {"blue", "1", "c"}, {"red", "1", "a"},
                                  {"red", "2", "d"}, {"blue", "2", "e"}, {"", "1", "f"}};
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items.append(new QStandardItem(text));
        // The key is a number so that sizes sort by value; as text, "10" would come before "2".
        items[1]->setData(row[1].toInt(), GroupingModel::SortKeyRole);
        m_table->appendRow(items);
    }
}

// Plays a drag without a mouse: enter and drop are sent directly, carrying the column number as
// decimal text. sendEvent() returns after the event is handled, so the mime data can live on the
// stack.
void TestGroupGrid::drop(QWidget* target, int column, QPoint at)
{
    QMimeData data;
    data.setData(GroupGridView::ColumnMimeType, QByteArray::number(column));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
}

void TestGroupGrid::groupsTwoLevelsWithCounts()
{
    GroupingModel model;
    model.setSourceModel(m_table.get());
    model.setGroupColumns({0, 1});
    // Groups in key order, no value first: "", blue, red.
    QCOMPARE(model.rowCount(), 3);
    // Two blanks: the one after the colon and the one before the count, with nothing between.
    QCOMPARE(model.index(0, 0).data().toString(), "Colour:  (1)");
    QCOMPARE(model.index(1, 0).data().toString(), "Colour: blue (2)");
    const QModelIndex red = model.index(2, 0);
    // The count is of data rows, not of child groups: red has three rows but two sizes.
    QCOMPARE(red.data().toString(), "Colour: red (3)");
    QCOMPARE(model.rowCount(red), 2);
    QCOMPARE(model.index(0, 0, red).data().toString(), "Size: 1 (1)");
    const QModelIndex redTwo = model.index(1, 0, red);
    QCOMPARE(redTwo.data().toString(), "Size: 2 (2)");
    QCOMPARE(model.rowCount(redTwo), 2);
    // Data rows keep every column, the grouped ones included.
    QCOMPARE(model.index(0, 0, redTwo).data().toString(), "red");
    QCOMPARE(model.index(0, 1, redTwo).data().toString(), "2");
    QCOMPARE(model.groupLevel(0), 0);
    QCOMPARE(model.groupLevel(1), 1);
    QCOMPARE(model.groupLevel(2), -1);
    QCOMPARE(model.sourceRow(model.index(0, 2, redTwo)), 0);
    // Source row 3 is d, which shares red and size 2 with row 0, so both lie under the same group.
    QCOMPARE(model.indexOfSourceRow(3).parent(), redTwo);
}

void TestGroupGrid::sortsInsideGroups()
{
    GroupingModel model;
    model.setSourceModel(m_table.get());
    model.setGroupColumns({0});
    model.sort(2, Qt::DescendingOrder);
    const QModelIndex red = model.index(2, 0);
    QStringList names;
    for (int r = 0; r < model.rowCount(red); ++r)
        names.append(model.index(r, 2, red).data().toString());
    QCOMPARE(names, (QStringList{"d", "b", "a"}));
    // Sorting by the grouped column turns the group order round too.
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(model.index(0, 0).data().toString(), "Colour: red (3)");
}

void TestGroupGrid::modelStaysConsistent()
{
    GroupingModel model;
    // Attached before the source model, so the tester sees all the changes below and reports a
    // wrong signal or index as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(m_table.get());
    model.setGroupColumns({1, 0});
    model.sort(2);
    // Changes a grouped cell, so the row has to move from the red group to a new green one.
    m_table->item(0, 0)->setText("green");
    m_table->removeRow(1);
    model.setGroupColumns({});
    // Six rows less the removed one; without group columns they lie flat at the top level.
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(!model.hasChildren(model.index(0, 0)));
}

void TestGroupGrid::dropIntoBoxGroupsAndRemoveUngroups()
{
    GroupGridView grid;
    grid.setSourceModel(m_table.get());
    grid.setColumnGroupable(0, true);
    grid.setColumnGroupable(1, true);
    grid.resize(500, 300);
    grid.show();
    QSignalSpy changed(&grid, &GroupGridView::groupingChanged);
    drop(grid.groupByBox(), 1);
    drop(grid.groupByBox(), 0, {grid.groupByBox()->width() - 5, 5}); // after the first entry
    QCOMPARE(grid.groupColumns(), (QList<int>{1, 0}));
    QCOMPARE(changed.size(), 2);
    // Both grouped columns still show as data columns.
    QVERIFY(!grid.treeView()->isColumnHidden(0));
    QVERIFY(!grid.treeView()->isColumnHidden(1));
    QVERIFY(grid.treeView()->isExpanded(grid.groupingModel()->index(0, 0)));
    // An entry dropped back onto the header ends its grouping; the remove button does the same.
    drop(grid.treeView()->header()->viewport(), 1);
    QCOMPARE(grid.groupColumns(), (QList<int>{0}));
    auto* remove = grid.groupByBox()->findChild<QToolButton*>("GroupByRemove0");
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(grid.groupColumns().isEmpty());
    // One signal for each change: two drops into the box, one onto the header, one click on
    // remove.
    QCOMPARE(changed.size(), 4);
}

void TestGroupGrid::headerClickSorts()
{
    GroupGridView grid;
    grid.setSourceModel(m_table.get());
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.treeView()->header();
    const QPoint name(header->sectionViewportPosition(2) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    QCOMPARE(grid.groupingModel()->index(0, 2).data().toString(), "a");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    QCOMPARE(grid.groupingModel()->index(0, 2).data().toString(), "f");
    QCOMPARE(grid.groupingModel()->sortOrder(), Qt::DescendingOrder);
}

void TestGroupGrid::onlyGroupableColumnsGroup()
{
    GroupGridView grid;
    grid.setSourceModel(m_table.get());
    grid.setColumnGroupable(0, true);
    QSignalSpy changed(&grid, &GroupGridView::groupingChanged);
    drop(grid.groupByBox(), 2);
    grid.setGroupColumns({2, 0});
    QCOMPARE(grid.groupColumns(), (QList<int>{0}));
    // Neither the refused drop nor setGroupColumns() called from code gives the signal, although
    // the latter did change the grouping.
    QCOMPARE(changed.size(), 0);
}

QTEST_MAIN(TestGroupGrid)
#include "tst_groupgrid.moc"
