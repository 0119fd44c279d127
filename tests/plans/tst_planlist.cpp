// The plan list and its filter tree, driven through the widgets; effects checked in the database and the
// settings file.
#include "PlanTestData.h"

#include "mainwindow/Main.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanFrameList.h"
#include "plans/PlanListModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using GroupTitles = QMap<QString, QStringList>;

namespace {
using Col = PlanListModel::Column;

// The plan row whose column holds text, searched in every group; invalid when there is none.
QModelIndex findRow(const QAbstractItemModel& model, int column, const QString& text)
{
    // The model has two levels: groups at the top and plans beneath them. Children belong to
    // column 0 of a group, so the parent index is always taken there. With equal texts the first
    // match wins.
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        for (int i = 0; i < model.rowCount(group); ++i) {
            const QModelIndex item = model.index(i, column, group);
            if (item.data().toString() == text)
                return item;
        }
    }
    return {};
}

QString textOf(const QModelIndex& item, int column)
{
    // Keeps row and parent and changes just the column, so any cell of a plan's row will do as the
    // starting point.
    return item.siblingAtColumn(column).data().toString();
}

const QString kSaveErr = QStringLiteral("Error(Pls Close the Application and retry)");
const QString kAskDelete = QStringLiteral("Are you sure you want to delete this item?");
} // namespace

// Plans are added to the database first; makeFrame() then builds the list and its filter tree over
// them, and the tests click rows, trigger actions or change check marks and compare the result
// with the model, the database file and the settings file. The order matters: a plan added after
// makeFrame() is not listed until the list is refreshed. MainWindow behaviour is tested
// separately, with a real TMainForm in place of the small window.
class TestPlanList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void groupsColumnsAndTexts();
    void filterSelectsPlans_data();
    void filterSelectsPlans();
    void calendarDayRebuildsTheList();
    void mainWindowFilterStatesPersisted();
    void listDelete_data();
    void listDelete();
    void deleteFollowsTheHighlightedRow_data();
    void deleteFollowsTheHighlightedRow();
    void badInputIsListed();
    void otherGroupFollowsChanges();
    void menuAndDoubleClickRunTheEditor();
    void menuShortcutsAreDistinct();

private:
    // The argument is settings text, one "PlanCheckTree_n=value" per line; when empty, the
    // settings stay as PlanRun made them.
    void makeFrame(const QByteArray& states = QByteArray());
    /// Titles of each group, by group caption.
    QMap<QString, QStringList> listed() const;
    // Gives an invalid index when the plan is not listed, which tests use to check for absence.
    QModelIndex itemOf(qint64 id) const;
    /// Clicks a row of the list as the user does.
    void clickRow(const QModelIndex& row, bool doubleClick = false);
    /// Opens the pop-up menu on a row, as a right click does, and closes it again.
    void rightClickRow(const QModelIndex& row);

    // The window owns the frame, tree and calendar; the raw pointers below merely refer to them.
    // They are set by makeFrame() and dangle after cleanup(), so a test must call makeFrame()
    // before using them.
    std::unique_ptr<PlanRun> m_run;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    TFraPlanList* m_frame = nullptr;
    QTreeWidget* m_tree = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

void TestPlanList::init()
{
    m_run = std::make_unique<PlanRun>();
    QVERIFY(m_run->ok);
}

void TestPlanList::cleanup()
{
    // Order matters: the tester watches the frame's model, and the frame works on the run's
    // context, so each goes before the thing it depends on.
    m_tester.reset();
    m_window.reset();
    m_run.reset();
}

// A window holding the frame, a filter tree and a calendar, as the Plan page does.
void TestPlanList::makeFrame(const QByteArray& states)
{
    // The states must be in the settings before the tree is built from them.
    if (!states.isEmpty())
        m_run->writePlanSettings(states);
    m_window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(m_window.get());
    m_tree = new QTreeWidget;
    m_calendar = new QCalendarWidget;
    m_frame = new TFraPlanList(m_run->t.context);
    // Attached before the list is first filled, so that each later rebuild is checked for
    // consistent model signals. In QtTest mode a violation fails the running test.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_frame->model(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Adding a widget to the window's layout makes it a child of the window, which from then on
    // deletes it.
    layout->addWidget(m_tree);
    layout->addWidget(m_calendar);
    layout->addWidget(m_frame);
    // The tree and calendar have to be handed over before the check tree can be built, and the
    // filter comes last because it selects plans by the tree's check marks.
    m_frame->InitPlanList();
    m_frame->attachFilter(m_tree, m_calendar);
    m_frame->BuildPlanCheckTree();
    m_frame->ApplyPlanFilter();
    // Clicks are aimed at row rectangles, which need a shown window with room for the rows.
    m_window->resize(1200, 600);
    m_window->show();
}

QMap<QString, QStringList> TestPlanList::listed() const
{
    // The captions include the number of plans, as in "Year Plan (1)", so comparing this map
    // checks the counts too. The map sorts by caption; the order of the groups themselves is
    // tested in groupsColumnsAndTexts().
    QMap<QString, QStringList> groups;
    const PlanListModel& model = *m_frame->model();
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        QStringList titles;
        // Titles keep the order in which the list shows them, so comparisons are sensitive to
        // sorting.
        for (int i = 0; i < model.rowCount(group); ++i)
            titles.append(model.index(i, Col::ColTitle, group).data().toString());
        groups.insert(group.data().toString(), titles);
    }
    return groups;
}

QModelIndex TestPlanList::itemOf(qint64 id) const
{
    // The id column is hidden in the view but still readable through the model. Ids are unique,
    // whereas titles may repeat.
    return findRow(*m_frame->model(), Col::ColPlanID, QString::number(id));
}

void TestPlanList::clickRow(const QModelIndex& row, bool doubleClick)
{
    QTreeView* list = m_frame->list();
    // visualRect() gives viewport coordinates, and a row scrolled out of sight would yield a point
    // that cannot be clicked.
    list->scrollTo(row);
    // The title column is used because the kind and id columns are hidden and have no area to hit.
    const QPoint at = list->visualRect(row.siblingAtColumn(Col::ColTitle)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick) // a double click follows a first click
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void TestPlanList::rightClickRow(const QModelIndex& row)
{
    QTreeView* list = m_frame->list();
    list->scrollTo(row);
    const QPoint at = list->visualRect(row.siblingAtColumn(Col::ColTitle)).center();
    // The event carries the position twice: in viewport coordinates, to find the row, and in
    // screen coordinates, to place the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    // The menu must open without blocking. If the list ran it with exec(), sendEvent() would not
    // return until it was closed, and this check would come too late.
    QTRY_VERIFY(m_frame->MnuPopupPlanNew()->isVisible());
    m_frame->MnuPopupPlanNew()->close();
}

void TestPlanList::groupsColumnsAndTexts()
{
    // The ids are relied on to be consecutive: month + 1 below is the life plan added next.
    const qint64 month = m_run->addPlan(4, "2", "2024-03-01 00:00:00", "2024-03-31 00:00:00", "March", "2024-03-10");
    m_run->addPlan(1, "0", QVariant(), QVariant(), "Life");
    m_run->addPlan(4, "1", "2024-04-01 00:00:00", "2024-04-30 00:00:00", "April", "2024-04-10");
    makeFrame();

    QTreeView* list = m_frame->list();
    const PlanListModel& model = *m_frame->model();
    // All stored plans are valid, so there are just the six kinds and no "Other" group. Empty
    // groups still appear, with a count of 0.
    QCOMPARE(model.rowCount(), 6);
    const QStringList expectedGroups{"Life Plan (1)",  "Year Plan (0)", "Quarter Plan (0)",
                                     "Month Plan (2)", "Week Plan (0)", "Day Plan (0)"};
    for (int g = 0; g < 6; ++g) {
        QCOMPARE(model.index(g, 0).data().toString(), expectedGroups[g]);
        // A group's caption runs across all columns; without the span it would be squeezed into
        // the first one.
        QVERIFY(list->isFirstColumnSpanned(g, QModelIndex()));
        QVERIFY(list->isExpanded(model.index(g, 0)));
    }
    QCOMPARE(listed().value("Month Plan (2)"), QStringList({"March", "April"}));

    const QModelIndex item = itemOf(month);
    QVERIFY(item.isValid());
    QStringList texts;
    // Starts at 1 because column 0 carries the group caption. State "2" is shown as "Completed",
    // the stored dates lose their time of day, and the change stamp keeps it.
    for (int col = 1; col < Col::ColumnCount; ++col)
        texts.append(textOf(item, col));
    QCOMPARE(texts, QStringList({"4", QString::number(month), "March", "Completed", "2024-03-01", "2024-03-31",
                                 "2024-01-03 10:15:00", ""}));
    QVERIFY(itemOf(month + 1).isValid());
    // A NULL date is shown as empty text, not as a made-up day.
    QCOMPARE(textOf(itemOf(month + 1), Col::ColStart), QString()); // the life plan has no dates

    QVERIFY(list->isColumnHidden(Col::ColKind));
    QVERIFY(list->isColumnHidden(Col::ColPlanID));
    QCOMPARE(list->columnWidth(Col::ColTitle), 290);
    QCOMPARE(list->columnWidth(Col::ColState), 80);
    QCOMPARE(list->columnWidth(Col::ColStart), 100);
    QStringList captions;
    // Captions are compared from the title on, as the columns before it are the group caption and
    // the two hidden ones.
    for (int col = Col::ColTitle; col < Col::ColumnCount; ++col)
        captions.append(model.headerData(col, Qt::Horizontal).toString());
    QCOMPARE(captions, QStringList({"Title", "State", "Start Date", "End Date", "Changed", "Progress"}));
    // Actions are looked up by object name, as the other tests do, so these names are part of what
    // must be kept.
    QCOMPARE(m_frame->findChild<QAction*>(QStringLiteral("MnuQPlan"))->text(), QStringLiteral("Quarter Plan"));
    QCOMPARE(m_frame->findChild<QAction*>(QStringLiteral("MnuRefresh"))->text(), QStringLiteral("Refresh"));
}

void TestPlanList::filterSelectsPlans_data()
{
    QTest::addColumn<QByteArray>("states");
    QTest::addColumn<QDate>("date");
    // The alias is needed for QFETCH: the comma inside QMap<QString, QStringList> would split the
    // macro's arguments.
    QTest::addColumn<GroupTitles>("expected");

    // Entries: 1 today, 2 week, 3 month, 4 year, 5 all; 7-10 states; 12-17 kinds.
    const QByteArray onlyWeek = "PlanCheckTree_1=1\nPlanCheckTree_3=1\nPlanCheckTree_4=1\nPlanCheckTree_5=1\n";
    // A stored 1 means unchecked, and entries that are absent count as checked, so of the date
    // entries just number 2 remains. The week is 25 to 31 March: the year and March plans overlap
    // it, 25 March lies inside, and 1 April falls out by a day. Life plans ignore the date filter,
    // even the one dated 2020.
    QTest::newRow("week of Sunday 31 March")
        << onlyWeek << QDate(2024, 3, 31)
        << QMap<QString, QStringList>{{"Life Plan (2)", {"Life, no dates", "Life, dated 2020"}},
                                      {"Year Plan (1)", {"Year 2024"}},
                                      {"Quarter Plan (0)", {}},
                                      {"Month Plan (1)", {"March"}},
                                      {"Week Plan (0)", {}},
                                      {"Day Plan (1)", {"25 March"}}};
    // Kind entries 13 to 17 are unchecked, leaving 12, the life plans. Groups of unchecked kinds
    // disappear altogether instead of staying with a count of 0.
    QTest::newRow("only life plans, today")
        << QByteArray("PlanCheckTree_2=1\nPlanCheckTree_3=1\nPlanCheckTree_4=1\nPlanCheckTree_5=1\n"
                      "PlanCheckTree_13=1\nPlanCheckTree_14=1\nPlanCheckTree_15=1\nPlanCheckTree_16=1\n"
                      "PlanCheckTree_17=1\n")
        << QDate(2024, 3, 31) << QMap<QString, QStringList>{{"Life Plan (2)", {"Life, no dates", "Life, dated 2020"}}};
    // Entries 7 to 10 stand for states 0 to 3, so leaving 9 selects state 2, which just "Year
    // 2024" has. Unlike the date filter, the state filter does apply to life plans.
    QTest::newRow("state filter, all dates")
        << QByteArray("PlanCheckTree_7=1\nPlanCheckTree_8=1\nPlanCheckTree_10=1\n") << QDate(2024, 3, 31)
        << QMap<QString, QStringList>{{"Life Plan (0)", {}},    {"Year Plan (1)", {"Year 2024"}},
                                      {"Quarter Plan (0)", {}}, {"Month Plan (0)", {}},
                                      {"Week Plan (0)", {}},    {"Day Plan (0)", {}}};
    // No checked state means no plans, not all plans; the groups stay because their kinds are
    // still checked.
    QTest::newRow("no state checked")
        << QByteArray("PlanCheckTree_7=1\nPlanCheckTree_8=1\nPlanCheckTree_9=1\nPlanCheckTree_10=1\n")
        << QDate(2024, 3, 31)
        << QMap<QString, QStringList>{{"Life Plan (0)", {}},  {"Year Plan (0)", {}}, {"Quarter Plan (0)", {}},
                                      {"Month Plan (0)", {}}, {"Week Plan (0)", {}}, {"Day Plan (0)", {}}};
    // Without a checked kind there are no groups at all.
    QTest::newRow("no kind checked")
        << QByteArray("PlanCheckTree_12=1\nPlanCheckTree_13=1\nPlanCheckTree_14=1\nPlanCheckTree_15=1\n"
                      "PlanCheckTree_16=1\nPlanCheckTree_17=1\n")
        << QDate(2024, 3, 31) << QMap<QString, QStringList>{};
}

void TestPlanList::filterSelectsPlans()
{
    QFETCH(QByteArray, states);
    QFETCH(QDate, date);
    QFETCH(GroupTitles, expected);
    // The same six plans serve each row; the two day plans lie on either side of the end of the
    // week of 31 March.
    m_run->addPlan(1, "1", QVariant(), QVariant(), "Life, no dates");
    m_run->addPlan(1, "1", "2020-01-01 00:00:00", "2020-12-31 00:00:00", "Life, dated 2020");
    m_run->addPlan(2, "2", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Year 2024", "2024-03-01");
    m_run->addPlan(4, "1", "2024-03-01 00:00:00", "2024-03-31 00:00:00", "March", "2024-03-01");
    m_run->addPlan(6, "0", "2024-03-25 00:00:00", "2024-03-25 00:00:00", "25 March", "2024-03-25");
    m_run->addPlan(6, "0", "2024-04-01 00:00:00", "2024-04-01 00:00:00", "1 April", "2024-04-01");
    // Set before the frame is made, so the list starts on this day. The filter entries for today,
    // week, month and year are measured from it.
    m_run->t.clock.current = QDateTime(date, QTime(8, 0));
    makeFrame(states);
    QCOMPARE(listed(), expected);
    // With no kind checked the list must be emptied without running a query. With no state checked
    // the groups remain, and a statement is still expected.
    QCOMPARE(m_frame->lastStatement().isEmpty(), expected.isEmpty());
}

void TestPlanList::calendarDayRebuildsTheList()
{
    m_run->addPlan(6, "0", "2024-03-25 00:00:00", "2024-03-25 00:00:00", "25 March", "2024-03-25");
    makeFrame("PlanCheckTree_2=1\nPlanCheckTree_3=1\nPlanCheckTree_4=1\nPlanCheckTree_5=1\n"); // today only
    // The single plan is dated 25 March and the list starts on another day, so its group exists
    // but is empty.
    QCOMPARE(m_frame->model()->rowCount(m_frame->groupOf(6)), 0);
    // Read after makeFrame(), so that anything written while the frame was built does not count as
    // a change.
    const QByteArray before = TestFolders::readFile(m_run->t.settings.filePath());
    m_calendar->setSelectedDate(QDate(2024, 3, 25));
    QCOMPARE(m_frame->planDate(), QDate(2024, 3, 25));
    QCOMPARE(m_frame->model()->rowCount(m_frame->groupOf(6)), 1);
    // Byte for byte the same file: the chosen day is a passing view and must not be stored or
    // cause the check marks to be written.
    QCOMPARE(TestFolders::readFile(m_run->t.settings.filePath()), before);
}

void TestPlanList::mainWindowFilterStatesPersisted()
{
    // The first entry takes the quarter plan out of use. The second gives its tree entry a value
    // that must survive, although the tree never shows that node.
    m_run->writePlanSettings("Plan_QuaterModuleWork=1\nPlanCheckTree_14=3\n");
    m_run->addPlan(3, "1", "2024-01-01 00:00:00", "2024-03-31 00:00:00", "Q1", "2024-03-01");
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Year", "2024-03-01");
    // Created after the settings and plans, so its first build of the page already sees both.
    TMainForm main(m_run->t.context);
    main.show();
    main.SelectModulePage(QStringLiteral("NavPagePlan"));

    auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("PlanCheckTree"));
    auto* frame = main.findChild<TFraPlanList*>();
    // Both pointers are checked here because everything below dereferences them.
    QVERIFY(tree && frame);
    QVERIFY(main.findChild<QWidget*>(QStringLiteral("PlanListPanel"))->isAncestorOf(frame));
    // The three heads are dates, states and kinds. The last has five children rather than six, and
    // the menu entry and list group for the quarter plan are missing as well.
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(2)->childCount(), 5); // the quarter plan is not in use
    QVERIFY(tree->findItems(QStringLiteral("Quarter Plan"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    QVERIFY(!frame->findChild<QAction*>(QStringLiteral("MnuQPlan"))->isVisible());
    QVERIFY(!frame->groupOf(3).isValid());
    // The year plan is there to show that the list was filled; without it, the absence of "Q1"
    // would prove little.
    QVERIFY(findRow(*frame->model(), Col::ColTitle, QStringLiteral("Year")).isValid());
    QVERIFY(!findRow(*frame->model(), Col::ColTitle, QStringLiteral("Q1")).isValid());

    auto* newPlan = main.findChild<QAction*>(QStringLiteral("RzToolButtonPlanNew"));
    // The toolbar button and the list's right click share one menu object, so hiding a kind there
    // takes effect in both places.
    QCOMPARE(newPlan->menu(), frame->MnuPopupPlanNew());
    QVERIFY(newPlan->isEnabled());

    // Unchecking "Week" writes every shown node's state; the removed kind keeps the file's value.
    QTreeWidgetItem* week = tree->topLevelItem(0)->child(1);
    // Entries are numbered head first, then its children: 0 is the dates' head, 1 is "Today" and 2
    // is "Week". The second child of the first head is therefore PlanCheckTree_2.
    QCOMPARE(week->text(0), QStringLiteral("Week"));
    week->setCheckState(0, Qt::Unchecked);
    // Waits for the value, so the test passes whether the settings are written at once or from the
    // event loop. The checks after it need no wait of their own.
    QTRY_COMPARE(m_run->setting("PlanCheckTree_2"), QStringLiteral("1"));
    // A 3 marks a head whose children are partly checked, 2 a checked node and 1 an unchecked one.
    QCOMPARE(m_run->setting("PlanCheckTree_0"), QStringLiteral("3"));
    QCOMPARE(m_run->setting("PlanCheckTree_1"), QStringLiteral("2"));
    QCOMPARE(m_run->setting("PlanCheckTree_11"), QStringLiteral("2"));
    QCOMPARE(m_run->setting("PlanCheckTree_14"), QStringLiteral("3"));
    // The day plan keeps number 17 although the quarter plan before it is absent: numbers belong
    // to the kinds and do not move up to fill a gap.
    QCOMPARE(m_run->setting("PlanCheckTree_17"), QStringLiteral("2"));

    // Unchecking the kinds' head unchecks every kind: nothing is listed.
    tree->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    // The change has to reach the children, not just the head: entry 13 is the year plan.
    QTRY_COMPARE(m_run->setting("PlanCheckTree_13"), QStringLiteral("1"));
    QCOMPARE(m_run->setting("PlanCheckTree_11"), QStringLiteral("1"));
    QCOMPARE(frame->model()->rowCount(), 0);
    QVERIFY(frame->lastStatement().isEmpty());
}

void TestPlanList::listDelete_data()
{
    QTest::addColumn<QString>("clicked"); // "", "group", "item", "item, right", "group, right", "item, refreshed"
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("breakStore");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("rowsAfter");

    const int yes = static_cast<int>(Prompter::Answer::Yes);
    const int no = static_cast<int>(Prompter::Answer::No);
    // Delete without a chosen plan does nothing, not even ask. The answer is set to Yes throughout
    // such rows, so a wrongly shown question would also cost the row.
    QTest::newRow("nothing clicked") << "" << yes << "" << QStringList() << 1;
    QTest::newRow("group row clicked") << "group" << yes << "" << QStringList() << 1;
    // A refresh rebuilds the list and drops the choice. Otherwise Delete could act on a plan the
    // user no longer sees highlighted.
    QTest::newRow("list refreshed after the click") << "item, refreshed" << yes << "" << QStringList() << 1;
    const QString ask = kAskDelete + QStringLiteral(" \"Year\"");
    QTest::newRow("answer No") << "item" << no << "" << QStringList{ask} << 1;
    QTest::newRow("answer Yes") << "item" << yes << "" << QStringList{ask} << 0;
    QTest::newRow("item right-clicked") << "item, right" << yes << "" << QStringList{ask} << 0;
    // The earlier click on a plan must not linger: after the right click on the group, the group
    // is the current row and there is nothing to delete.
    QTest::newRow("item, then group right-clicked") << "group, right" << yes << "" << QStringList() << 1;
    // As in the editor, a missing row and an unreachable store have separate codes, 011 and 012,
    // so that the message tells which case occurred.
    QTest::newRow("row already gone") << "item" << yes << "row gone" << QStringList{ask, kSaveErr + ":PlanList 011"}
                                      << 0;
    QTest::newRow("store failing") << "item" << yes << "closed" << QStringList{ask, kSaveErr + ":PlanList 012"} << 1;
}

void TestPlanList::listDelete()
{
    QFETCH(QString, clicked);
    QFETCH(int, answer);
    QFETCH(QString, breakStore);
    QFETCH(QStringList, messages);
    QFETCH(int, rowsAfter);
    const qint64 id = m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Year", "2024-03-01");
    makeFrame();
    // The text before the comma picks the row and the text after it the action. For an empty word
    // a target is worked out but not clicked.
    const QModelIndex target = clicked.startsWith(QLatin1String("group")) ? m_frame->groupOf(2) : itemOf(id);
    if (clicked == QLatin1String("group, right"))
        clickRow(itemOf(id));
    if (clicked.endsWith(QLatin1String(", right")))
        rightClickRow(target);
    else if (!clicked.isEmpty())
        clickRow(target);
    // Triggered after the click; target may no longer be used from here on, since the rebuild
    // replaces the rows it pointed to.
    if (clicked == QLatin1String("item, refreshed"))
        m_frame->findChild<QAction*>(QStringLiteral("MnuRefresh"))->trigger();
    if (breakStore == QLatin1String("row gone"))
        m_run->t.dm.ExecSql(QStringLiteral("DELETE FROM TPlan"));
    // Remembered before the close so that the same file can be opened again for the row count.
    const QString dbPath = m_run->t.dm.databasePath();
    if (breakStore == QLatin1String("closed"))
        m_run->t.dm.CloseDatabase();

    m_run->t.prompter.setNextAnswer(static_cast<Prompter::Answer>(answer));
    m_frame->findChild<QAction*>(QStringLiteral("MnuDel"))->trigger();
    QCOMPARE(m_run->t.prompter.messages, messages);
    if (breakStore == QLatin1String("closed"))
        m_run->t.dm.OpenDatabase(dbPath);
    QCOMPARE(m_run->rowCount(), rowsAfter);
    // Left out for the broken cases, where the row count alone is checked. The id is searched anew
    // because the old index does not survive a rebuild.
    if (rowsAfter == 0 && breakStore.isEmpty())
        QVERIFY(!itemOf(id).isValid()); // the list was rebuilt
}

void TestPlanList::deleteFollowsTheHighlightedRow_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("Yes deletes the highlighted plan") << Prompter::Answer::Yes << QStringList{"Clicked"};
    QTest::newRow("No keeps both") << Prompter::Answer::No << QStringList{"Clicked", "Highlighted"};
}

void TestPlanList::deleteFollowsTheHighlightedRow()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(QStringList, kept);
    // Two plans of one kind and period, so that they are neighbours in one group and a single Down
    // key leads from the first to the second.
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Clicked", "2024-03-01");
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Highlighted", "2024-03-01");
    makeFrame();
    // A click on one plan, then the arrow key moves the highlight to the next one.
    clickRow(findRow(*m_frame->model(), Col::ColTitle, QStringLiteral("Clicked")));
    // Moves the current row without a mouse event. A delete that remembered the last clicked row
    // would now remove the wrong plan.
    QTest::keyClick(m_frame->list(), Qt::Key_Down);
    QCOMPARE(textOf(m_frame->list()->currentIndex(), Col::ColTitle), QStringLiteral("Highlighted"));

    m_run->t.prompter.setNextAnswer(answer);
    m_frame->findChild<QAction*>(QStringLiteral("MnuDel"))->trigger();
    // The question must name the plan that will be deleted, so the user can notice a mix-up before
    // answering.
    QCOMPARE(m_run->t.prompter.deleteQuestions, QStringList{kAskDelete + QStringLiteral(" \"Highlighted\"")});

    // What the file holds, read through a connection of its own.
    QStringList stored;
    {
        // The inner block ends the lives of the query and the connection object before
        // removeDatabase(), which must not be called while either still uses the connection.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file"));
        file.setDatabaseName(m_run->t.dm.databasePath());
        QVERIFY(file.open());
        QSqlQuery rows(QStringLiteral("SELECT PlanTitle FROM TPlan ORDER BY PlanID"), file);
        while (rows.next())
            stored.append(rows.value(0).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("file"));
    QCOMPARE(stored, kept);
    // The caption is put together from the expected count: "Year Plan (1)" after Yes, "Year Plan
    // (2)" after No. This ties the list to what the file holds.
    QCOMPARE(listed().value(QStringLiteral("Year Plan (%1)").arg(kept.size())), kept);
}

void TestPlanList::badInputIsListed()
{
    const QString quotes = QStringLiteral("O'Brien \"quoted\" plan");
    const QString sql = QStringLiteral("x'); DROP TABLE TPlan; --");
    const QString rtl = QString::fromUtf8("خطة السنة");
    const QString longTitle(5000, u'w');
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", quotes, "2024-03-01");
    m_run->addPlan(2, "0", "2024-01-01 00:00:00", "2024-12-31 00:00:00", sql, "2024-03-01");
    m_run->addPlan(3, "2", "2024-01-01 00:00:00", "2024-03-31 00:00:00", rtl, "2024-03-01");
    // Both dates are NULL, yet the plan belongs to its month group, since kind and state are
    // valid.
    m_run->addPlan(4, "3", QVariant(), QVariant(), longTitle, QVariant());
    // The next four rows each have one fault that keeps them out of their group: state 7, kind 9,
    // no kind and no state. They must be gathered under "Other" rather than vanish.
    const qint64 badState = m_run->addPlan(2, "7", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "State 7");
    const qint64 badKind = m_run->addPlan(9, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Kind 9");
    const qint64 noKind = m_run->addPlan(QVariant(), "1", QVariant(), QVariant(), "No kind");
    m_run->addPlan(6, QVariant(), "not a date", QVariant(), "No state");
    makeFrame();

    const QMap<QString, QStringList> groups = listed();
    // The count is 2 although three rows have kind 2, because the one with state 7 is listed under
    // "Other".
    QCOMPARE(groups.value("Year Plan (2)"), QStringList({quotes, sql}));
    QCOMPARE(groups.value("Quarter Plan (1)"), QStringList{rtl});
    QCOMPARE(groups.value("Month Plan (1)"), QStringList{longTitle});
    QCOMPARE(groups.value("Other (4)"), QStringList({"State 7", "Kind 9", "No kind", "No state"}));
    // A state without a name is shown as stored, so the user can see what is wrong.
    QCOMPARE(textOf(itemOf(badState), Col::ColState), QStringLiteral("7"));
    QCOMPARE(m_frame->model()->index(0, Col::ColStart, m_frame->groupOf(4)).data().toString(), QString());
    // All eight rows are still there, so the title containing SQL was treated as text.
    QCOMPARE(m_run->rowCount(), 8);
    QCOMPARE(m_run->t.prompter.messages, QStringList());

    // A row with a kind opens; one without is left alone.
    auto editor = m_frame->makeOpenPlanEditor(itemOf(badKind));
    // An editor is made even for the unknown kind 9, which it keeps; a row without a kind and a
    // group row both give null, and callers must check for it.
    QVERIFY(editor);
    QCOMPARE(editor->planKind(), 9);
    QVERIFY(!m_frame->makeOpenPlanEditor(itemOf(noKind)));
    QVERIFY(!m_frame->makeOpenPlanEditor(m_frame->groupOf(2)));
}

void TestPlanList::otherGroupFollowsChanges()
{
    m_run->addPlan(2, "1", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "Year", "2024-03-01");
    makeFrame();
    // The "Other" group is addressed as kind 0 and exists just while it has something to hold,
    // unlike the six kinds.
    QVERIFY(!m_frame->groupOf(0).isValid());
    const qint64 bad = m_run->addPlan(2, "7", "2024-01-01 00:00:00", "2024-12-31 00:00:00", "State 7");
    m_frame->findChild<QAction*>(QStringLiteral("MnuRefresh"))->trigger();
    QCOMPARE(listed().value("Other (1)"), QStringList{"State 7"});

    // Another connection mends the row: the next rebuild lists it with its kind.
    {
        // A separate connection, so the frame gets no notice of the change and must read the
        // database again on refresh. The block lets the query and connection go before
        // removeDatabase().
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_run->t.dm.databasePath());
        QVERIFY(other.open());
        QSqlQuery update(other);
        QVERIFY(update.exec(QStringLiteral("UPDATE TPlan SET PlanStatus='1' WHERE PlanID=%1").arg(bad)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    m_frame->findChild<QAction*>(QStringLiteral("MnuRefresh"))->trigger();
    // The group itself must go once its last row has a valid state, not stay behind as "Other
    // (0)".
    QVERIFY(!m_frame->groupOf(0).isValid());
    QCOMPARE(listed().value("Year Plan (2)"), QStringList({"Year", "State 7"}));
}

void TestPlanList::menuAndDoubleClickRunTheEditor()
{
    makeFrame();
    // New plan from the menu: the editor runs modally; fill it in and save it from inside.
    QTimer::singleShot(0, this, [] {
        // This runs inside the editor's own event loop: trigger() below does not return until the
        // dialog closes, so the timer has to be started beforehand. The failed check would leave
        // just this lambda, not the test.
        auto* editor = qobject_cast<TPlanAllForm*>(QApplication::activeModalWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("PlanTitle")), QStringLiteral("Year goals"));
        QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("ButtonSaveClose")), Qt::LeftButton);
    });
    // Blocks until the lambda has saved and closed the editor; the checks after it therefore see
    // the stored plan.
    m_frame->MnuPopupPlanNew()->findChild<QAction*>(QStringLiteral("MnuYearPlan"))->trigger();
    QCOMPARE(m_run->rowCount(), 1);
    const qint64 id = m_run->maxId();
    QCOMPARE(m_run->row(id)["ModuleID"].toInt(), 2);
    const QModelIndex item = itemOf(id); // the list was rebuilt after the save
    QVERIFY(item.isValid());

    QString shownTitle;
    // Capturing by reference is sound here because the double click below blocks until the editor
    // is closed, while shownTitle is still alive.
    QTimer::singleShot(0, this, [&shownTitle] {
        auto* editor = qobject_cast<TPlanAllForm*>(QApplication::activeModalWidget());
        QVERIFY(editor);
        shownTitle = editor->findChild<QLineEdit*>(QStringLiteral("PlanTitle"))->text();
        QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("ButtonClose")), Qt::LeftButton);
    });
    // The double click follows a first click, which alone must not open the editor. The index is
    // fresh, taken after the rebuild.
    clickRow(item, true);
    QCOMPARE(shownTitle, QStringLiteral("Year goals"));
    // Closing the unchanged plan asks nothing: loading it must not have set the modified mark.
    QCOMPARE(m_run->t.prompter.messages, QStringList());
}

void TestPlanList::menuShortcutsAreDistinct()
{
    makeFrame();
    QList<QKeySequence> seen;
    for (QAction* action : m_frame->MnuPopupPlanNew()->actions()) {
        // An action may carry several key sequences, so all of them are compared. Qt treats a
        // sequence shared by two active actions as ambiguous and triggers neither in the usual
        // way.
        for (const QKeySequence& key : action->shortcuts()) {
            QVERIFY2(!seen.contains(key), qPrintable(key.toString()));
            seen.append(key);
        }
    }
    // contains() rather than equality, so Delete may have further shortcuts beside the Delete key.
    QVERIFY(m_frame->findChild<QAction*>(QStringLiteral("MnuDel"))->shortcuts().contains(QKeySequence(Qt::Key_Delete)));
}

// Provides a main() with a QApplication, which the widgets need. The .moc include after it belongs
// to the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestPlanList)
#include "tst_planlist.moc"
