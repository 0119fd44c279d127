/*
 * Checks the task page of the main window: the check tree of filters, the SQL statement built from
 * it, the grouped grid, the list's commands, and the messages for a list that cannot be read or a
 * saved task that stays hidden. A test first writes its settings and mostly its rows, then calls
 * show(), because the list takes its filters and grouping from the settings. Rows added later
 * appear only after a refresh. The next login is played by dropping the form, loading the settings
 * again and calling show() once more.
 */
#include "TaskTestHelpers.h"

#include "mainwindow/Main.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

class TestTaskList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void filterStatesRestoredAndSaved();
    void groupHeadChecksItsFilters();
    void showingAgainKeepsChangedStates();
    void oddCheckStatesShowUnchecked();
    void dateFollowsCalTask();
    void groupingSavedAndRestored();
    void oddGroupLevels();
    void gridColumnsAndCodes();
    void badRowsShownSensibly();
    void modelsStayConsistent();
    void deleteFromList_data();
    void deleteFromList();
    void toolbarDelAndRefreshActOnList();
    void unreadableListIsReported();
    void menuAndShortcuts();
    void newAccountShowsItsFirstTask();
    void hiddenSavedTaskIsExplained_data();
    void hiddenSavedTaskIsExplained();

private:
    void show();
    // The settings number the nodes from 0, each head before its children: 0 is the dates head
    // with 1 to 5 below it, 6 the states head with 7 to 11, and 12 the priorities head with 13 to
    // 15. TaskCheckTree_8 is thus child 1 of top level item 1. The stored value is 1 for
    // unchecked, 2 for checked and 3 for partially checked.
    QTreeWidget* tree() const { return m_form->findChild<QTreeWidget*>("TaskCheckTree"); }
    TFrameTaskList* list() const { return m_form->taskList(); }
    QStringList titles() const;
    void selectTitle(const QString& title);
    void dropOnGroupBox(int column);
    /// Makes a task through the list's New command: title, then state and dates when given, Save and Close.
    void newTaskThroughEditor(const QString& title, const QString& state = {}, const QDate& start = {});
    /// Whether the grid's own view shows a row with this title.
    bool viewShows(const QString& title) const;

    std::unique_ptr<TaskRun> m_run;
    std::unique_ptr<TMainForm> m_form;
};

void TestTaskList::init()
{
    m_run = std::make_unique<TaskRun>();
    QVERIFY(m_run->ok);
}

// The form works on the run's context, so it has to go first.
void TestTaskList::cleanup()
{
    m_form.reset();
    m_run.reset();
}

// Call this after the settings are written. Assigning builds the new form before the old one is
// destroyed, so tests that play a new login reset m_form themselves first. A failure here returns
// only from this helper, not from the test.
void TestTaskList::show()
{
    m_form = std::make_unique<TMainForm>(m_run->t.context);
    m_form->show();
    QVERIFY(list());
}

// Reads the list's flat model, so group rows do not appear among the titles. They are sorted to
// keep expectations independent of the order of the rows.
QStringList TestTaskList::titles() const
{
    QStringList result;
    const TaskListModel* model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        result.append(model->index(r, TaskListModel::ColTitle).data().toString());
    result.sort();
    return result;
}

// Makes the task with this title current for the commands that follow. Without a match the current
// row stays as it was; with duplicates the last one wins.
void TestTaskList::selectTitle(const QString& title)
{
    const TaskListModel* model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, TaskListModel::ColTitle).data().toString() == title)
            list()->grid()->setCurrentSourceRow(r);
    }
}

// Sends the drag events straight to the box, which avoids the nested event loop of a real drag.
// The column travels as decimal text under the grid's own MIME type.
void TestTaskList::dropOnGroupBox(int column)
{
    QWidget* box = list()->grid()->groupByBox();
    QMimeData data;
    data.setData(GroupGridView::ColumnMimeType, QByteArray::number(column));
    // Two pixels from the right edge, so a further column lands behind those already in the box.
    // Successive drops therefore give the levels 0, 1 and so on.
    const QPoint at(box->width() - 2, box->height() / 2);
    // A drop is preceded by an enter event, in which the box can accept the drag.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
}

// Only the first task passes all three checked filters: the second fails on priority, the third on
// the month. The test then changes a filter and logs in again to see that the choice was kept.
void TestTaskList::filterStatesRestoredAndSaved()
{
    // Month, In progress and High checked at the last run.
    m_run->writeTaskSettings("TaskCheckTree_3=2\nTaskCheckTree_8=2\nTaskCheckTree_15=2\n");
    m_run->addTask("in March, high", QDate(2024, 3, 1), QDate(2024, 3, 2), "2", "1");
    m_run->addTask("in March, low", QDate(2024, 3, 1), QDate(2024, 3, 2), "0", "1");
    m_run->addTask("in May, high", QDate(2024, 5, 1), QDate(2024, 5, 2), "2", "1");
    show();
    QCOMPARE(tree()->topLevelItemCount(), 3);
    QCOMPARE(tree()->topLevelItem(0)->child(2)->checkState(0), Qt::Checked);
    QCOMPARE(tree()->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    QVERIFY(!tree()->topLevelItem(0)->isExpanded());
    QCOMPARE(titles(), QStringList{"in March, high"});
    // Each group becomes one bracket that starts with 1=0 and adds an "or" for every checked
    // entry. State code 1 comes from node 8 and priority code 2 from node 15.
    QVERIFY(list()->statement().endsWith(" and (1=0 or  TaskStatus ='1') and (1=0 or  TaskPRI ='2')"));
    // Every state is written when the filter runs: heads as shown, unchecked as 1.
    QCOMPARE(m_run->taskSetting("TaskCheckTree_0"), "3");
    QCOMPARE(m_run->taskSetting("TaskCheckTree_1"), "1");
    QCOMPARE(m_run->taskSetting("TaskCheckTree_3"), "2");

    // Checking Low shows the low task and is saved at once.
    tree()->topLevelItem(2)->child(0)->setCheckState(0, Qt::Checked);
    // Polled instead of compared once, since the filter may run from the event loop after the
    // check mark changes.
    QTRY_COMPARE(titles(), (QStringList{"in March, high", "in March, low"}));
    QCOMPARE(m_run->taskSetting("TaskCheckTree_13"), "2");

    // The next login shows the same selection.
    m_form.reset();
    // Reads the stored settings again, so the restored check marks come from what was saved and
    // not from values left in memory.
    m_run->t.settings.LoadUserSettings();
    show();
    QCOMPARE(tree()->topLevelItem(2)->child(0)->checkState(0), Qt::Checked);
    QCOMPARE(titles(), (QStringList{"in March, high", "in March, low"}));
}

void TestTaskList::groupHeadChecksItsFilters()
{
    // Node 5 is the last date filter and node 14 the priority with code 1, so both tasks pass the
    // dates and the priorities. Only the states group has nothing checked.
    m_run->writeTaskSettings("TaskCheckTree_5=2\nTaskCheckTree_14=2\n");
    m_run->addTask("waiting", QDate(2024, 3, 1), QDate(2024, 3, 2), "1", "3");
    m_run->addTask("done", QDate(2024, 3, 1), QDate(2024, 3, 2), "1", "2");
    show();
    QVERIFY(titles().isEmpty()); // no state checked: " and (1=0)"
    QVERIFY(list()->statement().contains(" 1=1 and (1=0) and"));
    QTreeWidgetItem* states = tree()->topLevelItem(1);
    // Checking the head must check its five children too. Their codes then let in both tasks,
    // which have states 3 and 2.
    states->setCheckState(0, Qt::Checked);
    QTRY_COMPARE(titles(), (QStringList{"done", "waiting"}));
    // Node 6 is the head itself, 7 to 11 are its states.
    for (int n = 6; n <= 11; ++n)
        QCOMPARE(m_run->taskSetting(QString("TaskCheckTree_%1").arg(n)), "2");
}

void TestTaskList::showingAgainKeepsChangedStates()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    show();
    tree()->topLevelItem(0)->child(4)->setCheckState(0, Qt::Unchecked);
    // Waits until the change is stored before the form is hidden, so that showing it again meets a
    // finished change.
    QTRY_COMPARE(m_run->taskSetting("TaskCheckTree_5"), "1");
    // Shown again after the password was asked on restore: the user's choice stands.
    m_form->hide();
    m_form->show();
    QCOMPARE(tree()->topLevelItem(0)->child(4)->checkState(0), Qt::Unchecked);
    QCOMPARE(m_run->taskSetting("TaskCheckTree_5"), "1");
}

// Of the values used here only 2 checks a filter; a word, an empty value and 9 all leave it
// unchecked. The unusable "yes" is then replaced by a plain 1 when the filter states are written.
void TestTaskList::oddCheckStatesShowUnchecked()
{
    m_run->writeTaskSettings("TaskCheckTree_5=yes\nTaskCheckTree_7=\nTaskCheckTree_13=9\nTaskCheckTree_1=2\n");
    show();
    QCOMPARE(tree()->topLevelItem(0)->child(4)->checkState(0), Qt::Unchecked);
    QCOMPARE(tree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
    QCOMPARE(tree()->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(tree()->topLevelItem(2)->child(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(m_run->taskSetting("TaskCheckTree_5"), "1");
}

void TestTaskList::dateFollowsCalTask()
{
    // The lines appended here repeat keys that allChecked() already sets, and the later value
    // counts. States and priorities stay checked, so the date alone decides what is listed.
    m_run->writeTaskSettings(TaskRun::allChecked() +
                             "TaskCheckTree_0=1\nTaskCheckTree_2=1\nTaskCheckTree_3=1\nTaskCheckTree_4=1\n"
                             "TaskCheckTree_5=1\n"); // Today only
    m_run->addTask("on the 6th", QDate(2024, 3, 6), QDate(2024, 3, 6));
    m_run->addTask("on the 20th", QDate(2024, 3, 20), QDate(2024, 3, 21));
    show();
    QCOMPARE(m_form->taskDate(), QDate(2024, 3, 6)); // the clock's today
    QCOMPARE(titles(), QStringList{"on the 6th"});
    // The Today filter goes by the date selected in the calendar, not by the clock. The 21st falls
    // within the task of 20 to 21 March and outside the one on the 6th. The list has to follow
    // within this call, as the titles are compared right after it.
    m_form->findChild<QCalendarWidget*>("CalTask")->setSelectedDate(QDate(2024, 3, 21));
    QCOMPARE(m_form->taskDate(), QDate(2024, 3, 21));
    QCOMPARE(titles(), QStringList{"on the 20th"});
}

// Status is dropped first and gets level 0, Priority second and gets level 1; columns that are not
// grouped are stored as -1. The expected values are in the order of the keys, which is why
// Priority's 1 stands first and Status's 0 last.
void TestTaskList::groupingSavedAndRestored()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    m_run->addTask("a", QDate(2024, 3, 1), QDate(2024, 3, 2), "2", "1");
    m_run->addTask("b", QDate(2024, 3, 1), QDate(2024, 3, 2), "0", "1");
    m_run->addTask("c", QDate(2024, 3, 1), QDate(2024, 3, 2), "2", "3");
    show();
    dropOnGroupBox(TaskListModel::ColStatus);
    dropOnGroupBox(TaskListModel::ColPriority);
    const QStringList keys{"Con_TaskListGroup_Priority",   "Con_TaskListGroup_StartDate", "Con_TaskListGroup_EndDate",
                           "Con_TaskListGroup_AimRelated", "Con_TaskListGroup_Type",      "Con_TaskListGroup_Status"};
    const QStringList expected{"1", "-1", "-1", "-1", "-1", "0"};
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(m_run->taskSetting(keys[i]), expected[i]);
    GroupingModel* model = list()->grid()->groupingModel();
    // Tasks a and b share state 1, which gives the count of 2; c has state 3 and forms the other
    // top-level group.
    QCOMPARE(model->index(0, 0).data().toString(), "Status: In progress (2)");
    // Low has code 0 and High code 2. Low comes first although High precedes it in the alphabet,
    // so the groups follow the codes and not the captions.
    QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(), "Priority: Low (1)");

    // The next login groups the same way, both columns still shown as data columns.
    m_form.reset();
    m_run->t.settings.LoadUserSettings();
    show();
    QCOMPARE(list()->grid()->groupColumns(), (QList<int>{TaskListModel::ColStatus, TaskListModel::ColPriority}));
    QTreeView* view = list()->grid()->treeView();
    QVERIFY(!view->isColumnHidden(TaskListModel::ColStatus));
    QVERIFY(!view->isColumnHidden(TaskListModel::ColPriority));
    QCOMPARE(list()->grid()->groupingModel()->rowCount(), 2);
}

void TestTaskList::oddGroupLevels()
{
    // Levels need not be consecutive. Priority at 3 comes before Status at 7, so they become the
    // first and second group column.
    m_run->writeTaskSettings("Con_TaskListGroup_Type=abc\nCon_TaskListGroup_Status=7\nCon_TaskListGroup_Priority=3\n");
    show();
    // A level that is not a number means not grouped; the others keep their order.
    QCOMPARE(list()->grid()->groupColumns(), (QList<int>{TaskListModel::ColPriority, TaskListModel::ColStatus}));
    QCOMPARE(m_run->taskSetting("Con_TaskListGroup_Type"), "abc"); // stored unchanged until the user regroups
}

void TestTaskList::gridColumnsAndCodes()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    m_run->addTask("code row", QDate(2024, 3, 1), QDate(2024, 3, 2), "2", "4");
    show();
    const TaskListModel* model = list()->model();
    // Every header is a caption of the language file, never a field name.
    const QStringList headers{"Priority",    "Title",     "Start Date", "End Date",
                              "Aim Related", "Task Type", "Status",     "Plan"};
    for (int c = 0; c < TaskListModel::ColumnCount; ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The row was stored with priority 2 and state 4; the model shows their captions and gives the
    // priority an icon as well.
    QCOMPARE(model->index(0, TaskListModel::ColPriority).data().toString(), "High");
    QVERIFY(!model->index(0, TaskListModel::ColPriority).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(model->index(0, TaskListModel::ColStatus).data().toString(), "Postponed");
    QCOMPARE(model->index(0, TaskListModel::ColType).data().toString(), "Working");
    QCOMPARE(model->index(0, TaskListModel::ColAimRelate).data().toString(), "Unknown");
    QCOMPARE(model->index(0, TaskListModel::ColStartDate).data().toString(), "2024-03-01");
    QTreeView* view = list()->grid()->treeView();
    QCOMPARE(view->columnWidth(TaskListModel::ColTitle), 372);
    QCOMPARE(view->sizeHintForRow(0), 22);
    // Code columns show their longest caption whole, and the last column takes the room left over.
    const int icon = view->iconSize().width();
    // Text and icon share the cell, so the column must be wider than both together for the caption
    // not to be cut off.
    QVERIFY(view->columnWidth(TaskListModel::ColStatus) >
            view->fontMetrics().horizontalAdvance(QStringLiteral("Not started")) + icon);
    QVERIFY(view->columnWidth(TaskListModel::ColPriority) >
            view->fontMetrics().horizontalAdvance(QStringLiteral("Normal")) + icon);
    QVERIFY(view->header()->stretchLastSection());
    QVERIFY(!list()->grid()->isColumnGroupable(TaskListModel::ColTitle));
}

// Puts awkward rows into a list grouped by type and expects them to be shown as they are: SQL and
// quotes in a title, right-to-left text, an unknown type, and a row without dates or type.
void TestTaskList::badRowsShownSensibly()
{
    m_run->writeTaskSettings(TaskRun::allChecked() + "Con_TaskListGroup_Type=0\n");
    // Text that would break a statement put together from strings, followed by 10000 more
    // characters. The title must come back complete in the list and be found again by a bound
    // query.
    const QString odd = QStringLiteral("It's \"quoted\" 100% _x_ #1#'; DROP TABLE TTask; -- ") + QString(10000, 'x');
    const qint64 oddId = m_run->addTask(odd, QDate(2024, 3, 1), QDate(2024, 3, 2), "1", "1");
    m_run->t.dm.ExecSql("UPDATE TTask SET TaskType = '9' WHERE TaskID = ?", {oddId});
    m_run->addTask(QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QDate(2024, 3, 1), QDate(2024, 3, 2), "1", "1");
    m_run->t.dm.ExecSql("INSERT INTO TTask (TaskTitle, TaskDisplay, TaskStatus, TaskPRI) VALUES ('no dates', 'Y', "
                        "'1', '1')");
    // A priority outside the list matches no priority filter: the statement leaves it out.
    m_run->addTask("priority 7", QDate(2024, 3, 1), QDate(2024, 3, 2), "7", "1");
    show();
    // Four rows were inserted. The one with priority 7 is filtered out, which leaves three.
    QCOMPARE(list()->model()->rowCount(), 3);
    GroupingModel* model = list()->grid()->groupingModel();
    QCOMPARE(model->rowCount(), 3);
    // The row without a type forms a group with a blank caption, and type 9, which has no caption,
    // is shown as its bare code. Each of the three groups holds one task.
    QCOMPARE(model->index(0, 0).data().toString(), "Task Type:  (1)");
    QCOMPARE(model->index(1, 0).data().toString(), "Task Type: Working (1)");
    QCOMPARE(model->index(2, 0).data().toString(), "Task Type: 9 (1)");
    // Row 0 inside the third group, the one for type 9. The group's index is the parent, so the
    // row number counts within that group.
    const QModelIndex oddRow = model->index(0, TaskListModel::ColTitle, model->index(2, 0));
    QCOMPARE(oddRow.data().toString(), odd);
    const QModelIndex noDates = model->index(0, TaskListModel::ColStartDate, model->index(0, 0));
    QCOMPARE(model->index(0, TaskListModel::ColTitle, model->index(0, 0)).data().toString(), "no dates");
    QCOMPARE(noDates.data().toString(), QString());
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask WHERE TaskTitle = ?", {odd}), 1);
}

void TestTaskList::modelsStayConsistent()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    // i % 4 == 3 holds for 10 of the 40 tasks and gives them priority 7. The others get 0 to 2,
    // the states run through 0 to 4, and the dates cover 1 to 20 March.
    for (int i = 0; i < 40; ++i)
        m_run->addTask(QString("task %1").arg(i), QDate(2024, 3, 1 + i % 20), QDate(2024, 3, 1 + i % 20),
                       QString::number(i % 4 == 3 ? 7 : i % 3), QString::number(i % 5));
    show();
    // The testers watch the models' signals and fail the test when a signal does not fit the data.
    // They are attached before the changes below, so that regrouping, sorting and reloading are
    // all checked.
    QAbstractItemModelTester flat(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester grouped(list()->grid()->groupingModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    list()->grid()->setGroupColumns({TaskListModel::ColStatus, TaskListModel::ColStartDate});
    list()->grid()->groupingModel()->sort(TaskListModel::ColTitle, Qt::DescendingOrder);
    // Runs the query again while the grid is grouped and sorted, the state in which the grouping
    // has to be rebuilt on new rows.
    m_form->ApplyTaskFilter();
    list()->grid()->setGroupColumns({});
    // Without group columns the top-level rows are the tasks themselves: 40 less the 10 with
    // priority 7.
    QCOMPARE(list()->grid()->groupingModel()->rowCount(), 30); // priority 7 matches no priority filter
}

void TestTaskList::deleteFromList_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("yes") << Prompter::Answer::Yes << QStringList{"keep"};
    QTest::newRow("no") << Prompter::Answer::No << QStringList{"drop", "keep"};
}

// The task to delete is the current row, and the question must name it. After "no" both the list
// and the table stay as they were.
void TestTaskList::deleteFromList()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(QStringList, remaining);
    m_run->writeTaskSettings(TaskRun::allChecked());
    m_run->addTask("keep", QDate(2024, 3, 1), QDate(2024, 3, 2));
    m_run->addTask("drop", QDate(2024, 3, 1), QDate(2024, 3, 2));
    show();
    selectTitle("drop");
    m_run->t.prompter.setNextAnswer(answer);
    list()->MnuDelClick();
    QCOMPARE(m_run->t.prompter.deleteQuestions, QStringList{"Are you sure you want to delete this item? \"drop\""});
    // No message beyond the question may appear, whichever answer was given.
    QCOMPARE(m_run->t.prompter.messages, m_run->t.prompter.deleteQuestions);
    QCOMPARE(titles(), remaining);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), remaining.size());
}

void TestTaskList::toolbarDelAndRefreshActOnList()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    show();
    // Nothing listed: Del asks nothing.
    auto* del = m_form->findChild<QAction*>("RzToolButtonTaskDel");
    auto* refresh = m_form->findChild<QAction*>("RzToolButtonTaskRefresh");
    QVERIFY(del->isEnabled() && refresh->isEnabled());
    del->trigger();
    QVERIFY(m_run->t.prompter.messages.isEmpty());
    // A row added behind the list's back shows after Refresh; Del then removes the current one.
    m_run->addTask("late", QDate(2024, 3, 1), QDate(2024, 3, 2));
    QVERIFY(titles().isEmpty());
    refresh->trigger();
    QCOMPARE(titles(), QStringList{"late"});
    selectTitle("late");
    del->trigger();
    QVERIFY(titles().isEmpty());
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 0);
    // A row deleted elsewhere meanwhile: the code of a delete that removed nothing.
    m_run->addTask("gone", QDate(2024, 3, 1), QDate(2024, 3, 2));
    refresh->trigger();
    selectTitle("gone");
    // The row disappears from the table while the list still shows it, so the delete that follows
    // finds nothing to remove.
    m_run->t.dm.ExecSql("DELETE FROM TTask");
    // Clears what the earlier delete recorded, so that the last message belongs to the click
    // below.
    m_run->t.prompter.messages.clear();
    del->trigger();
    QCOMPARE(m_run->t.prompter.messages.last(), "Error(Sys Error,Pls contact the author)TaskFrame1101");
}

void TestTaskList::unreadableListIsReported()
{
    m_run->writeTaskSettings(TaskRun::allChecked());
    m_run->addTask("listed", QDate(2024, 3, 1), QDate(2024, 3, 2));
    show();
    QCOMPARE(titles(), QStringList{"listed"});
    QVERIFY(m_run->t.prompter.messages.isEmpty());
    // Another program takes the table away: the empty list is not passed off as "no tasks".
    {
        // A second, named connection to the same file. The inner block ends before
        // removeDatabase(), because Qt requires that no QSqlDatabase object or query still uses a
        // connection when it is removed.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(m_run->t.dm.databasePath());
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec("ALTER TABLE TTask RENAME TO TTaskAway"));
    }
    QSqlDatabase::removeDatabase("other");
    m_form->findChild<QAction*>("RzToolButtonTaskRefresh")->trigger();
    QVERIFY(titles().isEmpty());
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    const QString message = m_run->t.prompter.messages.first();
    // The message has to carry the cause as well: it names the table that could not be read.
    QVERIFY2(message.startsWith("The list could not be read (") && message.contains("TTask"), qPrintable(message));
}

void TestTaskList::menuAndShortcuts()
{
    show();
    const QList<QAction*> items = list()->popupMenu()->actions();
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[0]->objectName(), "OpenTask1");
    QCOMPARE(items[0]->text(), "Open Task");
    QCOMPARE(items[0]->shortcut(), QKeySequence("Ctrl+O"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->objectName(), "MnuNewTask");
    QCOMPARE(items[2]->shortcut(), QKeySequence("Ctrl+T"));
    QCOMPARE(items[4]->objectName(), "MnuDel");
    QCOMPARE(items[4]->text(), "Delete");
    QCOMPARE(items[4]->shortcut(), QKeySequence("Ctrl+D"));
    // Ctrl+T in the grid makes a new task on the task date.
    QDate start;
    // The start date stays an invalid QDate when the runner is not called, so the last check also
    // fails if the shortcut does nothing. The runner saves nothing.
    list()->setEditorRunner([&start](TTaskFormModify& editor) {
        start = editor.findChild<QDateEdit*>("TaskStartDate")->date();
        return 0;
    });
    m_form->SelectModulePage("NavPageTask");
    m_form->activateWindow();
    // Shortcuts are delivered only to an active window, so the key is sent after the page is
    // chosen, the window is active and the grid has the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTreeView* view = list()->grid()->treeView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(start, QDate(2024, 3, 6));
}

QTEST_MAIN(TestTaskList)
void TestTaskList::newTaskThroughEditor(const QString& title, const QString& state, const QDate& start)
{
    // The runner captures the arguments by reference and so is meant only for the command started
    // below. A test that opens another editor later has to set a runner of its own.
    list()->setEditorRunner([&](TTaskFormModify& editor) {
        QTest::keyClicks(editor.findChild<QLineEdit*>("TaskTitle"), title);
        if (!state.isEmpty()) {
            auto* box = editor.findChild<QComboBox*>("TaskStatus");
            // The state is chosen by its caption, such as "Completed", not by its code.
            box->setCurrentIndex(box->findText(state));
        }
        // An invalid date, the default, leaves the dates the editor came up with. Otherwise start
        // and end get the same day.
        if (start.isValid()) {
            editor.findChild<QDateEdit*>("TaskStartDate")->setDate(start);
            editor.findChild<QDateEdit*>("TaskEndDate")->setDate(start);
        }
        QTest::mouseClick(editor.findChild<QPushButton*>("ButtonSaveClose"), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    // The runner has finished when this returns, so callers can check the table and the messages
    // at once.
    list()->MnuNewTaskClick();
}

// Searches the model the view really displays, down into the groups, and stops at the first exact
// match. titles() reads the list's flat model instead and says nothing about the view.
bool TestTaskList::viewShows(const QString& title) const
{
    const QAbstractItemModel* model = list()->grid()->treeView()->model();
    return !model
                ->match(model->index(0, TaskListModel::ColTitle), Qt::DisplayRole, title, 1,
                        Qt::MatchExactly | Qt::MatchRecursive)
                .isEmpty();
}

// With the settings a new account starts from, a task saved with its default date and state must
// show up at once and without a message.
void TestTaskList::newAccountShowsItsFirstTask()
{
    QVERIFY(m_run->restoreShippedSettings());
    show();
    newTaskThroughEditor("My first task");
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 1);
    QVERIFY(viewShows("My first task"));
    QCOMPARE(m_run->t.prompter.messages, QStringList());
    // The filters a new account starts with: this month, every state but Completed, every priority.
    QCOMPARE(tree()->topLevelItem(0)->child(2)->checkState(0), Qt::Checked);
    QCOMPARE(tree()->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(tree()->topLevelItem(1)->child(2)->checkState(0), Qt::Unchecked);
    QCOMPARE(tree()->topLevelItem(1)->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(tree()->topLevelItem(2)->checkState(0), Qt::Checked);
}

// A planFilter of -1 means the test sets none. Where both reasons apply, the date comes before the
// state. 2 April lies outside the month that the shipped filters show around the run's date of 6
// March 2024.
void TestTaskList::hiddenSavedTaskIsExplained_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("planFilter");
    QTest::addColumn<QStringList>("reasons");
    const QString byDate = "its dates lie outside the dates ticked in the filters";
    const QString byState = "its state is not ticked in the filters";
    QTest::newRow("completed") << "Completed" << QDate() << -1 << QStringList{byState};
    QTest::newRow("next month") << QString() << QDate(2024, 4, 2) << -1 << QStringList{byDate};
    QTest::newRow("both") << "Completed" << QDate(2024, 4, 2) << -1 << QStringList{byDate, byState};
    QTest::newRow("not serving the plan chosen")
        << QString() << QDate() << 1 << QStringList{"the plan filter above the list leaves it out"};
}

void TestTaskList::hiddenSavedTaskIsExplained()
{
    QFETCH(QString, state);
    QFETCH(QDate, start);
    QFETCH(int, planFilter);
    QFETCH(QStringList, reasons);
    QVERIFY(m_run->restoreShippedSettings());
    // The plan gets one task that serves it, so the filter has something to show. The new task has
    // no row in PlanTask, and that alone keeps it out of the list.
    if (planFilter > 0) {
        m_run->t.dm.ExecSql("INSERT INTO TPlan (PlanID, PlanTitle, ModuleID, PlanStartDate, PlanEndDate) "
                            "VALUES (1, 'Spring', 4, '2024-03-01', '2024-03-31')");
        const qint64 served = m_run->addTask("served", QDate(2024, 3, 6), QDate(2024, 3, 6));
        m_run->t.dm.ExecSql("INSERT INTO PlanTask (PlanID, TaskID) VALUES (1, ?)", {served});
    }
    show();
    // The plan filter belongs to the list, which exists only after show().
    if (planFilter > 0)
        list()->setPlanFilter(planFilter);
    newTaskThroughEditor("Out of sight", state, start);
    QVERIFY(!viewShows("Out of sight"));
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    // The first line names the task and each further line gives one reason.
    const QStringList lines = m_run->t.prompter.messages.first().split('\n');
    QCOMPARE(lines.first(), "The task \"Out of sight\" was saved, but the task list does not show it:");
    QStringList shown = lines.mid(1);
    for (QString& line : shown)
        line.remove(0, 2);
    QCOMPARE(shown, reasons);
}

#include "tst_tasklist.moc"
