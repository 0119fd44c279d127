/*
 * Checks what the plan list widget shows: which plans land in which group under the ticked
 * filters, and how header clicks reorder them. A test first stores its plans through PlanRun, then
 * calls makeFrame, which writes the ticks to the settings, builds the widget in a shown window and
 * applies the filter. After that the tests read rows back through the widget's model, by listed
 * for every group or titlesOf for one. QtTest runs init and cleanup around each data row, so no
 * plan or tick carries over to the next.
 */
#include "PlanTestData.h"

#include "plans/PlanFrameList.h"
#include "plans/PlanListModel.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using Groups = QMap<QString, QStringList>;

/// The plan list's groups under the filters, and its order by column.
class TestPlanListOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void otherGroupFollowsTheFilters_data();
    void otherGroupFollowsTheFilters();
    void sortByColumns_data();
    void sortByColumns();

private:
    void makeFrame(const QList<int>& checkedEntries);
    Groups listed() const;
    QStringList titlesOf(int kind) const;
    void clickHeader(int column);

    // Declared before m_window, so that even plain member destruction takes the window down first,
    // while the context its list was built with still exists.
    std::unique_ptr<PlanRun> m_run;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout. It points to a live widget only from makeFrame until
    // cleanup.
    TFraPlanList* m_frame = nullptr;
};

void TestPlanListOrder::init()
{
    m_run = std::make_unique<PlanRun>();
    QVERIFY(m_run->ok);
}

void TestPlanListOrder::cleanup()
{
    // The window goes first because its list was constructed with m_run's context.
    m_window.reset();
    m_run.reset();
}

// The Plan page's parts: the filter tree with the entries of the plan filter list ticked, and its calendar.
void TestPlanListOrder::makeFrame(const QList<int>& checkedEntries)
{
    QByteArray lines;
    // All 18 entries are written, so none is left to a default: with {5, 13} ticked, entries 5 and
    // 13 get 2, the value of Qt::Checked, and the other sixteen get 0.
    for (int entry = 0; entry < 18; ++entry)
        lines +=
            "PlanCheckTree_" + QByteArray::number(entry) + "=" + (checkedEntries.contains(entry) ? "2" : "0") + "\n";
    m_run->writePlanSettings(lines);
    m_window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(m_window.get());
    auto* tree = new QTreeWidget;
    auto* calendar = new QCalendarWidget;
    // Created without a parent; adding it to the window's layout hands it to the window.
    m_frame = new TFraPlanList(m_run->t.context);
    layout->addWidget(tree);
    layout->addWidget(calendar);
    layout->addWidget(m_frame);
    // The order counts: the tree has to be attached before it is built, and its ticks have to be
    // there before the filter is applied.
    m_frame->InitPlanList();
    m_frame->attachFilter(tree, calendar);
    m_frame->BuildPlanCheckTree();
    m_frame->ApplyPlanFilter();
    m_window->resize(1200, 600);
    m_window->show();
    // clickHeader computes its click point from the real header geometry, so the window must be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

Groups TestPlanListOrder::listed() const
{
    // Empty groups are left out, so the expected maps name only groups that hold plans. The map is
    // sorted by caption, so the order of the groups is not compared, while the order of titles
    // inside a group is.
    Groups groups;
    const PlanListModel& model = *m_frame->model();
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        QString caption = group.data().toString();
        // Cuts the suffix in brackets: "Year Plan (2)" becomes "Year Plan". Searching from the end
        // keeps any earlier bracket that belongs to the name.
        caption.truncate(caption.lastIndexOf(QLatin1String(" (")));
        QStringList titles;
        for (int r = 0; r < model.rowCount(group); ++r)
            titles.append(model.index(r, PlanListModel::ColTitle, group).data().toString());
        if (!titles.isEmpty())
            groups.insert(caption, titles);
    }
    return groups;
}

QStringList TestPlanListOrder::titlesOf(int kind) const
{
    QStringList titles;
    // The rows are read from the model and not from the view, so a sort shows here only if the
    // model's own rows have moved.
    const QModelIndex group = m_frame->groupOf(kind);
    for (int r = 0; r < m_frame->model()->rowCount(group); ++r)
        titles.append(m_frame->model()->index(r, PlanListModel::ColTitle, group).data().toString());
    return titles;
}

void TestPlanListOrder::clickHeader(int column)
{
    QHeaderView* header = m_frame->list()->header();
    // The middle of the section, away from the edges where a press would start a resize. The
    // position is relative to the viewport, which is also the widget that receives the click.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void TestPlanListOrder::otherGroupFollowsTheFilters_data()
{
    // Entries of the plan filter list: 1 today .. 4 year, 5 all dates; 7 not begun .. 10 delayed; 12 life .. 17 day.
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<Groups>("groups");
    const QList<int> everyState{7, 8, 9, 10};
    const QList<int> everyKind{12, 13, 14, 15, 16, 17};
    // Five kinds of match at once: kind 2 with state 1 or -1 goes to its own group, while kind 2
    // with state 7 and every kind 9 plan go to Other, in the order they were stored.
    QTest::newRow("every filter") << QList<int>{5} + everyState + everyKind
                                  << Groups{{"Year Plan", {"Placed", "State -1"}},
                                            {"Other", {"State 7", "Kind 9", "Kind 9 in 2020", "Kind 9 done"}}};
    // "Kind 9 in 2020" drops out by date and "Kind 9 done" by state, as only entry 8 is ticked.
    // State 7 has no entry of its own to fail, so it stays.
    QTest::newRow("this year, working, year plans")
        << QList<int>{4, 8, 13} << Groups{{"Year Plan", {"Placed", "State -1"}}, {"Other", {"State 7", "Kind 9"}}};
    // "State 7" is of kind 2, which has an entry that is not ticked, so Other does not take it in.
    // Kind 9 has no entry and stays.
    QTest::newRow("this year, month plans: a known kind not chosen stays out")
        << QList<int>{4, 15} + everyState << Groups{{"Other", {"Kind 9", "Kind 9 done"}}};
    QTest::newRow("no kind chosen: nothing") << QList<int>{5} + everyState << Groups{};
}

void TestPlanListOrder::otherGroupFollowsTheFilters()
{
    QFETCH(QList<int>, checked);
    QFETCH(Groups, groups);
    // Kind 9 and state 7 lie outside the kinds 1 to 6 and the states 0 to 3 that have filter
    // entries.
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Placed", "2024-03-01");
    m_run->addPlan(2, "7", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "State 7", "2024-03-01");
    m_run->addPlan(9, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Kind 9", "2024-03-01");
    m_run->addPlan(9, "1", "2020-01-01 00:00:00", "2020-12-31 00:00:00", "Kind 9 in 2020", "2020-03-01");
    m_run->addPlan(9, "2", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Kind 9 done", "2024-03-01");
    // State -1 passes every state filter: it is listed in its kind's group, and only there.
    m_run->addPlan(2, "-1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "State -1", "2024-03-01");
    makeFrame(checked);
    QCOMPARE(listed(), groups);
    // Unknown kinds and states must load without any message to the user.
    QCOMPARE(m_run->t.prompter.messages, QStringList());
}

void TestPlanListOrder::sortByColumns_data()
{
    QTest::addColumn<QList<int>>("clicks"); // columns clicked in turn
    QTest::addColumn<QStringList>("order");
    using Col = PlanListModel::Column;
    QTest::newRow("unsorted: as stored") << QList<int>{} << QStringList{"b", "A", "c"};
    QTest::newRow("title") << QList<int>{Col::ColTitle} << QStringList{"A", "b", "c"};
    QTest::newRow("title again: reversed") << QList<int>{Col::ColTitle, Col::ColTitle} << QStringList{"c", "b", "A"};
    // The start dates are 2023-11-05 for c, 2024-01-20 for A and 2024-02-10 for b.
    QTest::newRow("start: by date, not by its text") << QList<int>{Col::ColStart} << QStringList{"c", "A", "b"};
    // The ends are 1, 15 and 31 December for b, c and A. A click on another column starts
    // ascending there, whatever the title column had.
    QTest::newRow("end after title") << QList<int>{Col::ColTitle, Col::ColEnd} << QStringList{"b", "c", "A"};
    QTest::newRow("the group column: back to the stored order")
        << QList<int>{Col::ColTitle, Col::ColGroup} << QStringList{"b", "A", "c"};
}

void TestPlanListOrder::sortByColumns()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, order);
    m_run->addPlan(2, "1", "2024-02-10 00:00:00", "2024-12-01 00:00:00", "b", "2024-03-01");
    m_run->addPlan(2, "1", "2024-01-20 00:00:00", "2024-12-31 00:00:00", "A", "2024-03-01");
    m_run->addPlan(2, "1", "2023-11-05 00:00:00", "2024-12-15 00:00:00", "c", "2024-03-01");
    makeFrame({5, 7, 8, 9, 10, 13});
    QTreeView* list = m_frame->list();
    const QModelIndex group = m_frame->groupOf(2);
    // Row 1 is A only while the stored order b, A, c holds, so the highlight is set before the
    // first click and checked at once.
    list->setCurrentIndex(m_frame->model()->index(1, PlanListModel::ColTitle, group));
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("A"));
    for (int column : clicks)
        clickHeader(column);
    QCOMPARE(titlesOf(2), order);
    // The highlighted plan stays highlighted, wherever it went (a rebuild in the stored order highlights none).
    if (clicks.isEmpty() || clicks.last() != PlanListModel::ColGroup)
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("A"));
    // A rebuilt list keeps the order.
    m_frame->findChild<QAction*>(QStringLiteral("MnuRefresh"))->trigger();
    QCOMPARE(titlesOf(2), order);
}

QTEST_MAIN(TestPlanListOrder)
#include "tst_planlistorder.moc"
