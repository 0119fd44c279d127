/*
 * Runs the calendar's time blocking from end to end against a plan database made anew for each
 * test: tasks go in as rows, the real frame, pane or editor is driven with Qt events, signals or
 * calls, and the outcome is read back by SQL and from what the widgets show. The tests share the
 * plan's one query object, its recording prompter and its settable clock. A block is a calendar
 * row in TTask tied to its task by a row in ItemTask, so most checks come down to joining those
 * two tables.
 */
#include "PlanTestData.h"

#include "calendar/CalFrameAll.h"
#include "calendar/CalendarTaskPane.h"
#include "calendar/EventEditorForm.h"
#include "calendar/TaskLinkBar.h"
#include "calendar/TaskPaneModel.h"
#include "calendar/TimeBlocking.h"
#include "core/calendar/CalendarStore.h"
#include "core/plans/PlanLinks.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskListModel.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

// Time blocking: tasks dropped on the calendar views, the item editor's link, finishing offered once.
class TestTimeBlocking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function, and around each data row of the
    // data-driven ones, so no row sees tasks or prompts left by another.
    void init();
    void cleanup();
    // Qt Test pairs a function with its rows by the _data suffix, so the two names must be changed
    // together.
    void dropOnEachView_data();
    void dropOnEachView();
    void dropOfUnknownTasksMakesNothing();
    void taskPaneListsOpenTasksOfTheShownDays();
    void taskPaneDragAndEnterSetTimeAside();
    void editorShowsTheLinkAndOpensTheTask();
    void finishingOfferedOnceAfterTheLastBlock();
    void seriesKeepsItsLinksWhenSaved_data();
    void seriesKeepsItsLinksWhenSaved();

private:
    qint64 addTask(const QString& title, const QString& status);
    int count(const QString& sql, const QVariantList& params = {});
    QString taskField(qint64 taskId, const char* name);
    /// The drag data the task list gives for a task's row.
    std::unique_ptr<QMimeData> dragOf(qint64 taskId);
    qint64 addDatedTask(const QString& title, const QString& status, const QString& start, const QString& end);
    static QStringList paneTitles(const TFrameCalAll& frame);
    /// The start of the item set aside for a task; empty when there is none.
    QString blockStart(qint64 taskId);

    // The store is built over the plan's database, so the plan has to outlive it. Members are
    // destroyed in reverse order, which means m_run must stay declared before m_store.
    std::unique_ptr<PlanRun> m_run;
    std::unique_ptr<CalendarStore> m_store;
};

// A check that fails here makes Qt Test skip the test function, so the tests use both pointers
// without testing them.
void TestTimeBlocking::init()
{
    m_run = std::make_unique<PlanRun>();
    QVERIFY(m_run->ok);
    m_store = std::make_unique<CalendarStore>(m_run->t.dm);
    QVERIFY(m_store->reload());
}

void TestTimeBlocking::cleanup()
{
    // The store goes first because it was constructed with the database that m_run owns.
    m_store.reset();
    m_run.reset();
}

// Adds a row shown in the task list but not in the calendar, running from Monday 4 March to Friday
// 8 March 2024. The tests choose their days around that span: Wednesday 6 March lies inside it,
// May does not.
qint64 TestTimeBlocking::addTask(const QString& title, const QString& status)
{
    TDM& dm = m_run->t.dm;
    dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, CalDisplay, TaskStatus, "
                              "TaskStartDate, TaskEndDate) VALUES (?, ?, 'Y', 'N', ?, '2024-03-04 00:00:00', "
                              "'2024-03-08 00:00:00')"),
               {TDM::NewGuid(), title, status});
    // The new row is found as the one with the highest TaskID, which holds as long as ids grow and
    // nothing else inserts in between.
    dm.OpenQuery(QStringLiteral("SELECT max(TaskID) AS m FROM TTask"));
    return dm.DMQuery.fieldByName(QStringLiteral("m")).toLongLong();
}

// Gives the first column of the first row, or -1 when the query did not open, so that broken SQL
// cannot pass for an expected count of 0.
int TestTimeBlocking::count(const QString& sql, const QVariantList& params)
{
    m_run->t.dm.OpenQuery(sql, params);
    return m_run->t.dm.DMQuery.isOpen() ? m_run->t.dm.DMQuery.value(0, 0).toInt() : -1;
}

// A column name cannot be a bound parameter, so it is put into the SQL text; pass only literal
// column names here. The task id is still bound.
QString TestTimeBlocking::taskField(qint64 taskId, const char* name)
{
    m_run->t.dm.OpenQuery(QStringLiteral("SELECT %1 FROM TTask WHERE TaskID = ?").arg(QLatin1String(name)), {taskId});
    return m_run->t.dm.DMQuery.fieldText(QLatin1String(name));
}

// Builds the task list's own model and grid so that the drag data comes from the code a real drag
// would use. Returns null when the task has no row in the grid or its row may not be dragged.
std::unique_ptr<QMimeData> TestTimeBlocking::dragOf(qint64 taskId)
{
    TDM& dm = m_run->t.dm;
    dm.OpenQueryInto(dm.ADOQueryTask, QStringLiteral("SELECT * FROM TTask WHERE TaskDisplay = 'Y' ORDER BY TaskID"));
    TaskListModel model(dm.ADOQueryTask, m_run->t.language);
    model.reload();
    GroupGridView grid;
    grid.setSourceModel(&model);
    GroupingModel* rows = grid.groupingModel();
    // Rows are walked as the grid presents them, so each one is mapped back to its source row
    // before its task id is read.
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, TaskListModel::ColTitle);
        if (model.taskId(rows->sourceRow(index)) == taskId) {
            if (!(rows->flags(index) & Qt::ItemIsDragEnabled))
                return nullptr;
            // mimeData hands its result over to the caller. The unique_ptr takes it, and the data
            // outlives the model and grid, which end with this function.
            return std::unique_ptr<QMimeData>(rows->mimeData({index}));
        }
    }
    return nullptr;
}

// Does the same as addTask, but with dates of the caller's choosing, for tasks that must fall at
// the edge of the shown days or outside them.
qint64 TestTimeBlocking::addDatedTask(const QString& title, const QString& status, const QString& start,
                                      const QString& end)
{
    TDM& dm = m_run->t.dm;
    dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, CalDisplay, TaskStatus, "
                              "TaskStartDate, TaskEndDate) VALUES (?, ?, 'Y', 'N', ?, ?, ?)"),
               {TDM::NewGuid(), title, status, start, end});
    dm.OpenQuery(QStringLiteral("SELECT max(TaskID) AS m FROM TTask"));
    return dm.DMQuery.fieldByName(QStringLiteral("m")).toLongLong();
}

// Reads the titles in the order the model holds them, so comparing the lists checks the sorting as
// well as the filtering.
QStringList TestTimeBlocking::paneTitles(const TFrameCalAll& frame)
{
    QStringList titles;
    const TaskPaneModel* model = frame.taskPane()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, TaskPaneModel::ColTitle).data().toString());
    return titles;
}

QString TestTimeBlocking::blockStart(qint64 taskId)
{
    m_run->t.dm.OpenQuery(QStringLiteral("SELECT i.TaskStartDate FROM TTask i JOIN ItemTask l ON l.ItemID = i.TaskID "
                                         "WHERE l.TaskID = ?"),
                          {taskId});
    // Exactly one linked item is required. A task blocked twice also gives an empty string, so a
    // drop that made two items fails the comparison instead of passing on the first one.
    return m_run->t.dm.DMQuery.recordCount() == 1 ? m_run->t.dm.DMQuery.fieldText(QStringLiteral("TaskStartDate"))
                                                  : QString();
}

void TestTimeBlocking::taskPaneListsOpenTasksOfTheShownDays()
{
    const qint64 draft = addTask(QStringLiteral("Draft the budget"), QStringLiteral("1"));
    addTask(QStringLiteral("Call the bank 100%"), QStringLiteral("0"));
    addTask(QStringLiteral("Filed"), QStringLiteral("2"));
    addTask(QStringLiteral("Put aside"), QStringLiteral("4"));
    // Ends on Monday 4 March, so it meets the week of 6 March by that one day and, being due
    // before the 8th, is expected at the top.
    addDatedTask(QStringLiteral("Due Monday"), QStringLiteral("3"), QStringLiteral("2024-02-26 00:00:00"),
                 QStringLiteral("2024-03-04 00:00:00"));
    addDatedTask(QStringLiteral("In May"), QStringLiteral("1"), QStringLiteral("2024-05-06 00:00:00"),
                 QStringLiteral("2024-05-07 00:00:00"));
    TFrameCalAll frame(m_run->t.context, *m_store);
    // The tester stays attached for the whole test and reports a failure if the model breaks the
    // item model rules while the list is filtered, hidden or refilled.
    QAbstractItemModelTester tester(frame.taskPane()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    frame.resize(1100, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    SchedulerView* scheduler = frame.scheduler();
    scheduler->showView(SchedulerViewKind::Week, QDate(2024, 3, 6));
    // Open tasks meeting the week, due first; done, put aside and later ones are not listed.
    QCOMPARE(paneTitles(frame), (QStringList{"Due Monday", "Draft the budget", "Call the bank 100%"}));

    // The filter narrows by what is typed, signs as they are.
    auto* filter = frame.taskPane()->findChild<QLineEdit*>(QStringLiteral("CalTaskPaneFilter"));
    // Of the three titles listed, just the one ending in "100%" contains "0%".
    QTest::keyClicks(filter, QStringLiteral("0%"));
    QCOMPARE(paneTitles(frame), QStringList{"Call the bank 100%"});
    // The filter has to be emptied again, or it would also narrow the lists compared below.
    filter->clear();

    // The list follows the days shown, also those chosen while the pane was hidden.
    frame.setTaskPaneShown(false);
    scheduler->showView(SchedulerViewKind::Month, QDate(2024, 5, 10));
    frame.setTaskPaneShown(true);
    QCOMPARE(paneTitles(frame), QStringList{"In May"});
    // Both tasks end at 2024-03-08 00:00:00 and are still expected on the 8th, so the end date
    // counts as a day of the task. "Due Monday" ended on the 4th and drops out.
    scheduler->showView(SchedulerViewKind::Day, QDate(2024, 3, 8));
    QCOMPARE(paneTitles(frame), (QStringList{"Draft the budget", "Call the bank 100%"}));

    // A task finished in its editor leaves the list.
    QCOMPARE(m_run->t.dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = '2' WHERE TaskID = ?"), {draft}), 1);
    Q_EMIT LinkEvents::of(m_run->t.dm).tasksChanged({draft});
    QCOMPARE(paneTitles(frame), QStringList{"Call the bank 100%"});
    // One task is still listed, so the label for an empty list must stay hidden.
    QVERIFY(frame.taskPane()->findChild<QLabel*>(QStringLiteral("CalTaskPaneEmpty"))->isHidden());
}

void TestTimeBlocking::taskPaneDragAndEnterSetTimeAside()
{
    const qint64 draft = addTask(QStringLiteral("Draft the budget"), QStringLiteral("1"));
    const qint64 call = addTask(QStringLiteral("Call the bank"), QStringLiteral("0"));
    TFrameCalAll frame(m_run->t.context, *m_store);
    frame.resize(1100, 700);
    frame.show();
    // Cell positions are needed below, so the window has to be on screen and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    SchedulerView* scheduler = frame.scheduler();
    scheduler->showView(SchedulerViewKind::Day, QDate(2024, 3, 6));
    scheduler->scrollToTime(QTime(8, 0));
    QTreeView* list = frame.taskPane()->list();
    // Fixes the order that the row numbers below depend on: row 0 is the draft, row 1 the call.
    QCOMPARE(paneTitles(frame), (QStringList{"Draft the budget", "Call the bank"}));

    // Dragged from the pane onto 14:00.
    const QRect cell = scheduler->cellRect(QDateTime(QDate(2024, 3, 6), QTime(14, 0)));
    const std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(1, 0)}));
    QVERIFY(data);
    // The drag is played by sending its events straight to the scheduler, since a real one would
    // run a loop of its own and need a moving mouse. Entry comes before the drop and must be
    // accepted.
    QDragEnterEvent enter(cell.center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scheduler, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(cell.center()), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scheduler, &drop);
    QCOMPARE(blockStart(call), QStringLiteral("2024-03-06 14:00:00"));

    // From the keyboard: Enter sets time aside where the calendar's selection is.
    scheduler->setSelection(QDateTime(QDate(2024, 3, 6), QTime(10, 30)), QDateTime(QDate(2024, 3, 6), QTime(11, 0)));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(blockStart(draft), QStringLiteral("2024-03-06 10:30:00"));
    QCOMPARE(scheduler->shownItems().size(), 2);
    QVERIFY(m_run->t.prompter.messages.isEmpty());
}

// Each row names a view, the moment whose cell is aimed at, the start and end expected in the
// database, and whether to aim at the band above the grid. The day is Wednesday 6 March 2024.
void TestTimeBlocking::dropOnEachView_data()
{
    QTest::addColumn<SchedulerViewKind>("view");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("band");

    const QDate day(2024, 3, 6);
    // 10:10 lies inside a slot, and the item is expected to start with that slot at 10:00 and to
    // last one hour.
    QTest::newRow("day") << SchedulerViewKind::Day << QDateTime(day, QTime(10, 10)) << "2024-03-06 10:00:00"
                         << "2024-03-06 11:00:00" << false;
    QTest::newRow("week") << SchedulerViewKind::Week << QDateTime(day.addDays(2), QTime(14, 0)) << "2024-03-08 14:00:00"
                          << "2024-03-08 15:00:00" << false;
    // A day cell names no time: the item takes the first work hour.
    QTest::newRow("month") << SchedulerViewKind::Month << QDateTime(day.addDays(13), QTime(0, 0))
                           << "2024-03-19 08:00:00"
                           << "2024-03-19 09:00:00" << false;
    // The all-day band above the time grid makes an item of the whole day.
    QTest::newRow("day, all-day band") << SchedulerViewKind::Day << QDateTime(day, QTime(0, 0)) << "2024-03-06 00:00:00"
                                       << "2024-03-07 00:00:00" << true;
    QTest::newRow("work week, all-day band")
        << SchedulerViewKind::WorkWeek << QDateTime(day.addDays(1), QTime(0, 0)) << "2024-03-07 00:00:00"
        << "2024-03-08 00:00:00" << true;
    QTest::newRow("week, all-day band") << SchedulerViewKind::Week << QDateTime(day.addDays(4), QTime(0, 0))
                                        << "2024-03-10 00:00:00"
                                        << "2024-03-11 00:00:00" << true;
}

void TestTimeBlocking::dropOnEachView()
{
    QFETCH(SchedulerViewKind, view);
    QFETCH(QDateTime, at);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, band);

    const qint64 task = addTask(QStringLiteral("Draft the budget"), QStringLiteral("1"));
    TFrameCalAll frame(m_run->t.context, *m_store);
    frame.resize(900, 700);
    frame.show();
    SchedulerView* scheduler = frame.scheduler();
    scheduler->showView(view, at.date());
    if (scheduler->isTimeGrid())
        scheduler->scrollToTime(band ? QTime(0, 0) : at.time().addSecs(-3600));
    QRect cell = scheduler->cellRect(at);
    QVERIFY(!cell.isEmpty());
    // The band lies right above the grid's first row.
    if (band)
        cell = QRect(cell.left(), cell.top() - 6, cell.width(), 4);

    const std::unique_ptr<QMimeData> data = dragOf(task);
    QVERIFY(data);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(cell.center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scheduler, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(cell.center()), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scheduler, &drop);
    QVERIFY(drop.isAccepted());

    // One calendar row with the task's title and the time, linked to the task.
    m_run->t.dm.OpenQuery(QStringLiteral("SELECT i.TaskTitle, i.TaskStartDate, i.TaskEndDate, i.CalDisplay FROM "
                                         "TTask i JOIN ItemTask l ON l.ItemID = i.TaskID WHERE l.TaskID = ?"),
                          {task});
    // This is a reference to the shared query, not a copy. Calling count, taskField or blockStart
    // before the checks below are done would replace the rows being read.
    DataSet& rows = m_run->t.dm.DMQuery;
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Draft the budget"));
    QCOMPARE(rows.fieldText(QStringLiteral("CalDisplay")), QStringLiteral("Y"));
    QCOMPARE(rows.fieldText(QStringLiteral("TaskStartDate")), start);
    QCOMPARE(rows.fieldText(QStringLiteral("TaskEndDate")), end);

    // The calendar shows it with the task's state.
    const QList<SchedulerItem>& shown = scheduler->shownItems();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().subject, QStringLiteral("Draft the budget"));
    // The task was added with status 1, and the calendar is expected to show that state in the
    // place of the location.
    QCOMPARE(shown.first().location, QStringLiteral("Task: In progress"));
    QCOMPARE(shown.first().allDay, band);
}

void TestTimeBlocking::dropOfUnknownTasksMakesNothing()
{
    TimeBlocking blocking(m_run->t.context, *m_store);
    QMimeData data;
    // Three lines that match no task: an id that is not in the table, text that is no number, and
    // a negative number.
    data.setData(QStringLiteral("application/x-daycairn-task-ids"), "999\nnot a number\n-4\n");
    QCOMPARE(blocking.dropTasks(&data, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), false), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TTask WHERE CalDisplay = 'Y'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ItemTask")), 0);
    // One message is expected for the whole drop, not one for each bad line.
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
}

void TestTimeBlocking::editorShowsTheLinkAndOpensTheTask()
{
    const qint64 task = addTask(QStringLiteral("Call the bank"), QStringLiteral("0"));
    TimeBlocking blocking(m_run->t.context, *m_store);
    QVERIFY(blocking.blockTask(task, QDateTime(QDate(2024, 3, 6), QTime(15, 0)), false));
    const QList<SchedulerItem> items =
        m_store->itemsBetween(QDate(2024, 3, 6).startOfDay(), QDate(2024, 3, 7).startOfDay());
    QCOMPARE(items.size(), 1);
    // Goes from the shown id back to the stored item, as the editor needs a CalendarItem. The
    // check that follows guards the dereferences of the optional further down.
    const std::optional<CalendarItem> item = m_store->itemForShownId(items.first().id);
    QVERIFY(item);

    TcxSchedulerEventEditorForm editor(m_run->t.context, *m_store, *item);
    auto* bar = editor.findChild<TaskLinkBar*>(QStringLiteral("TaskLinkBar"));
    QVERIFY(bar);
    QCOMPARE(bar->label()->text(), QStringLiteral("Time set aside for the task \"Call the bank\" (Not started)"));
    QString opened;
    // The runner takes the place of showing the task editor, which would otherwise wait for a
    // user. It notes which task the editor was made for and answers as if the editor had been
    // cancelled.
    bar->setEditorRunner([&opened](TTaskFormModify& taskEditor) {
        opened = taskEditor.taskId();
        return int(QDialog::Rejected);
    });
    bar->openButton()->click();
    QCOMPARE(opened, QString::number(task));

    // An item set aside for nothing has no such line.
    CalendarItem plain = *item;
    // The copy keeps its subject and times but has no id, so no link can be found for it and the
    // bar must not be made.
    plain.id.clear();
    TcxSchedulerEventEditorForm other(m_run->t.context, *m_store, plain);
    QVERIFY(!other.findChild<TaskLinkBar*>());
}

// The blocks last an hour each: the report has 9:00 to 10:00 and 13:00 to 14:00, the slides 11:00
// to 12:00. The plan's clock is set by hand, so the outcome does not depend on the time of the
// run.
void TestTimeBlocking::finishingOfferedOnceAfterTheLastBlock()
{
    const qint64 report = addTask(QStringLiteral("Write the report"), QStringLiteral("1"));
    const qint64 slides = addTask(QStringLiteral("Make the slides"), QStringLiteral("0"));
    TimeBlocking blocking(m_run->t.context, *m_store);
    const QDate day(2024, 3, 6);
    QVERIFY(blocking.blockTask(report, QDateTime(day, QTime(9, 0)), false));
    QVERIFY(blocking.blockTask(report, QDateTime(day, QTime(13, 0)), false));
    QVERIFY(blocking.blockTask(slides, QDateTime(day, QTime(11, 0)), false));
    RecordingPrompter& prompter = m_run->t.prompter;

    // 10:30: no task's last block has passed.
    m_run->t.clock.current = QDateTime(day, QTime(10, 30));
    blocking.offerFinishing();
    QVERIFY(prompter.messages.isEmpty());

    // 12:30: the slides' only block ended at 12:00; the report still has one to come.
    m_run->t.clock.current = QDateTime(day, QTime(12, 30));
    // The answer has to be set before the offer is made. No must leave the status at 0, and it
    // still counts as having been asked.
    prompter.setNextAnswer(Prompter::Answer::No);
    blocking.offerFinishing();
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages.first().contains(QStringLiteral("Make the slides")));
    QCOMPARE(taskField(slides, "TaskStatus"), QStringLiteral("0"));

    // 14:05: the report's last block has passed; the slides were offered already.
    m_run->t.clock.current = QDateTime(day, QTime(14, 5));
    prompter.setNextAnswer(Prompter::Answer::Yes);
    blocking.offerFinishing();
    QCOMPARE(prompter.messages.size(), 2);
    QVERIFY(prompter.messages.last().contains(QStringLiteral("Write the report")));
    QCOMPARE(taskField(report, "TaskStatus"), QStringLiteral("2"));

    // The clock has not moved: the report is finished and the slides were declined, so the number
    // of messages must stay at 2.
    blocking.offerFinishing();
    QCOMPARE(prompter.messages.size(), 2);
}

// The test starts with two calendar rows, the series and one changed occurrence. Changing another
// occurrence gives it a row of its own, which makes 3; saving the series or resizing the
// occurrence that already has a row leaves 2.
void TestTimeBlocking::seriesKeepsItsLinksWhenSaved_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rows"); // calendar rows afterwards, each of them set aside for the task

    QTest::newRow("editor saves the series") << "series" << 2;
    QTest::newRow("editor saves one occurrence") << "occurrence" << 3;
    QTest::newRow("drag moves an occurrence") << "drag" << 3;
    QTest::newRow("resize of the changed occurrence") << "resize" << 2;
}

void TestTimeBlocking::seriesKeepsItsLinksWhenSaved()
{
    QFETCH(QString, change);
    QFETCH(int, rows);

    const qint64 task = addTask(QStringLiteral("Practise the piano"), QStringLiteral("1"));
    const QDate monday(2024, 3, 4);
    CalendarItem series;
    series.id = TDM::NewGuid();
    series.subject = QStringLiteral("Practise the piano");
    series.start = QDateTime(monday, QTime(18, 0));
    series.finish = QDateTime(monday, QTime(19, 0));
    series.eventType = CalendarEventType::Pattern;
    // Five evenings from Monday 4 to Friday 8 March, with indexes 0 to 4.
    series.rule = QStringLiteral("FREQ=DAILY;COUNT=5");
    QVERIFY(m_store->post(QString(), series));
    // The third evening was moved an hour earlier before.
    CalendarItem moved = series;
    moved.id = TDM::NewGuid();
    moved.eventType = CalendarEventType::ChangedOccurrence;
    moved.parentId = series.id;
    moved.recurrenceIndex = 2;
    moved.rule.clear();
    moved.start = QDateTime(monday.addDays(2), QTime(17, 0));
    moved.finish = QDateTime(monday.addDays(2), QTime(18, 0));
    QVERIFY(m_store->post(QString(), moved));
    PlanLinks links(m_run->t.dm);
    // Links are kept by the numeric TaskID, while the items know just their GUID, so count is used
    // here to look the number up. Both rows are linked, as a new row should take over the link of
    // its series.
    for (const QString& id : {series.id, moved.id})
        QVERIFY(links.linkItem(count(QStringLiteral("SELECT TaskID FROM TTask WHERE TaskAutoID = ?"), {id}), task));

    // Types into the subject so that there is a change to save, then presses the save button. The
    // window closing is taken as success; an editor that stays open makes the check fail.
    const auto saveInEditor = [this](const CalendarItem& item, bool seriesMode) {
        TcxSchedulerEventEditorForm editor(m_run->t.context, *m_store, item);
        editor.setSeriesMode(seriesMode);
        editor.showWindow();
        QTest::keyClicks(editor.findChild<QLineEdit*>(QStringLiteral("teSubject")), QStringLiteral(" daily"));
        QTest::mouseClick(editor.findChild<QAbstractButton*>(QStringLiteral("ButtonSaveClose")), Qt::LeftButton);
        return !editor.isVisible();
    };
    // The frame is there for the drag and resize cases, which send its scheduler's signals as the
    // mouse would and rely on the frame to store the change.
    TFrameCalAll frame(m_run->t.context, *m_store);
    if (change == QLatin1String("series")) {
        QVERIFY(saveInEditor(*m_store->storedItem(series.id), true));
    } else if (change == QLatin1String("occurrence")) {
        // Index 1 is Tuesday 5 March, an evening that has no row of its own yet. Series mode is
        // off, so just this evening is to be saved.
        QVERIFY(saveInEditor(*m_store->itemForShownId(CalendarStore::occurrenceId(series.id, 1)), false));
    } else if (change == QLatin1String("drag")) {
        // Index 3 is Thursday 7 March, also without a row before the move, hence the same offset
        // of three days from Monday.
        const QDate day = monday.addDays(3);
        Q_EMIT frame.scheduler()->itemMoved(CalendarStore::occurrenceId(series.id, 3), QDateTime(day, QTime(20, 0)),
                                            QDateTime(day, QTime(21, 0)));
    } else {
        // The changed occurrence is stored under its own id, so the signal carries that id and not
        // one made from the series and an index.
        const QDate day = monday.addDays(2);
        Q_EMIT frame.scheduler()->itemResized(moved.id, QDateTime(day, QTime(17, 0)), QDateTime(day, QTime(18, 30)));
    }
    QVERIFY(m_run->t.prompter.messages.isEmpty());

    // Every row of the series, old or new, is still time set aside for the task.
    const QString shownRows = QStringLiteral("FROM TTask i WHERE i.CalDisplay = 'Y' AND i.EventType <> 3");
    QCOMPARE(count(QStringLiteral("SELECT count(*) ") + shownRows), rows);
    QCOMPARE(count(QStringLiteral("SELECT count(*) ") + shownRows +
                       QStringLiteral(" AND i.TaskID IN (SELECT ItemID FROM ItemTask WHERE TaskID = ?)"),
                   {task}),
             rows);
}

// Supplies main with an application object for the widgets. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestTimeBlocking)
#include "tst_timeblocking.moc"
