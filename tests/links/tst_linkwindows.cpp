// Links through the windows: the plan editor's Tasks panel, the task editor's plans, the task list's plan
// column and filter, and the plan list's progress column following a task's state.
#include "LinkTestData.h"

#include "core/plans/PlanLinks.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanFrameList.h"
#include "plans/PlanListModel.h"
#include "plans/PlanTasksPanel.h"
#include "plans/TaskPicker.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"
#include "tasks/TaskPlansBox.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/progress/ProgressBarDelegate.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// Each test fills a new LinkRun with plans and tasks, opens real windows on it and compares what
// they show with what the database file holds. The windows are locals of the test, so they are
// gone before cleanup() drops the run they work on.
class TestLinkWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void panelLinksMakesAndUnlinks();
    void unsavedPlanCannotLink();
    void taskEditorChoosesPlans();
    void taskListGroupsAndFiltersByPlan();
    void planListProgressFollowsTaskState();

private:
    // Texts of a tree widget's column, top to bottom.
    static QStringList column(const QTreeWidget& tree, int col);
    QString fileText(const QString& sql) const;

    std::unique_ptr<LinkRun> m_run;
};

void TestLinkWindows::init()
{
    m_run = std::make_unique<LinkRun>();
    // A constructor cannot report a failed check to the test, so LinkRun leaves its result in a
    // flag that is looked at here.
    QVERIFY(m_run->ok);
}

void TestLinkWindows::cleanup()
{
    m_run.reset();
}

// Reads top-level rows and does not go down into children; an empty tree gives an empty list.
QStringList TestLinkWindows::column(const QTreeWidget& tree, int col)
{
    QStringList texts;
    for (int r = 0; r < tree.topLevelItemCount(); ++r)
        texts.append(tree.topLevelItem(r)->text(col));
    return texts;
}

void TestLinkWindows::panelLinksMakesAndUnlinks()
{
    LinkRun& r = *m_run;
    const QDate inMay(2024, 5, 8);
    const qint64 plan = r.addPlan(PlanKind::Month, inMay, "May");
    r.addTask("read the report", "2", QDate(2024, 5, 2), QDate(2024, 5, 3));
    r.addTask("write the summary", "1", QDate(2024, 5, 6), QDate(2024, 5, 9));
    r.addTask("report to the board", "0", QDate(2024, 5, 20), QDate(2024, 5, 20));

    TPlanAllForm editor(r.t.context);
    QVERIFY(editor.loadPlan(QString::number(plan)));
    editor.show();
    PlanTasksPanel* panel = editor.tasksPanel();
    // The panel takes the plan's id from the loaded plan; links are written under this id.
    QCOMPARE(panel->planId(), plan);
    QCOMPARE(panel->taskList()->topLevelItemCount(), 0);

    // The picker's filter narrows the tasks by title; the two chosen are linked together.
    QStringList offered;
    // Stands in for showing the picker to a user. It runs inside ButtonLinkTasksClick(), so
    // "offered" is filled by the time that call returns.
    panel->setPickerRunner([&offered](TaskPicker& picker) {
        // "report" occurs in two of the three titles, which leaves "write the summary" out.
        picker.filterField()->setText(QStringLiteral("report"));
        for (int i = 0; i < picker.choices()->count(); ++i) {
            offered.append(picker.choices()->item(i)->text());
            picker.choices()->item(i)->setSelected(true);
        }
        return picker.chosen();
    });
    panel->ButtonLinkTasksClick();
    // The picker lists the latest start first, 20 May before 2 May, while the panel below lists
    // the earliest first.
    QCOMPARE(offered, QStringList({"report to the board  (2024-05-20)", "read the report  (2024-05-02)"}));
    QCOMPARE(column(*panel->taskList(), PlanTasksPanel::ColTitle),
             QStringList({"read the report", "report to the board"}));
    QCOMPARE(column(*panel->taskList(), PlanTasksPanel::ColStatus), QStringList({"Completed", "Not started"}));
    QCOMPARE(column(*panel->taskList(), PlanTasksPanel::ColStart), QStringList({"2024-05-02", "2024-05-20"}));
    // Read through a second connection, which sees committed rows alone, so this also shows that
    // the links were really written and not left in an open transaction.
    QCOMPARE(r.fileValue(QStringLiteral("SELECT count(*) FROM PlanTask WHERE PlanID = %1").arg(plan)), 2);
    auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("PlanProgress"));
    // State "2" counts as finished and "0" does not, so one of the two linked tasks is done.
    QCOMPARE(bar->text(), QStringLiteral("1 of 2 tasks finished"));

    // A new task from the panel: dated in the plan's period (today, 6 March, lies outside it) and linked on
    // its first save, in the same write.
    QDate newStart;
    // Replaces the editor's dialog loop: sets a title, notes the start date offered before saving,
    // and reports acceptance only if the save worked.
    panel->setEditorRunner([&newStart](TTaskFormModify& task) {
        task.findChild<QLineEdit*>(QStringLiteral("TaskTitle"))->setText(QStringLiteral("book the room"));
        newStart = task.findChild<QDateEdit*>(QStringLiteral("TaskStartDate"))->date();
        return task.SaveTask() == TTaskFormModify::SaveResult::Saved ? QDialog::Accepted : QDialog::Rejected;
    });
    panel->ButtonNewTaskClick();
    // The first day of the plan's month, not the 8 May the plan was created with.
    QCOMPARE(newStart, QDate(2024, 5, 1));
    // The highest id belongs to the newest row, here the task the panel has just made.
    const qint64 made = r.lastId(QStringLiteral("TTask"), QStringLiteral("TaskID"));
    QCOMPARE(r.fileValue(
                 QStringLiteral("SELECT count(*) FROM PlanTask WHERE PlanID = %1 AND TaskID = %2").arg(plan).arg(made)),
             1);
    QCOMPARE(panel->taskList()->topLevelItemCount(), 3);
    // The new task is unfinished, so the total rises from 2 to 3 and the finished count stays at
    // 1.
    QCOMPARE(bar->text(), QStringLiteral("1 of 3 tasks finished"));

    // Unlinking drops the link alone; the task stays.
    panel->taskList()->setCurrentItem(
        panel->taskList()->findItems(QStringLiteral("read the report"), Qt::MatchExactly).value(0));
    // Works on the tree's current item, which is why "read the report" was made current first.
    panel->ButtonUnlinkTaskClick();
    // In order of start date: the new task is dated 1 May, the other 20 May.
    QCOMPARE(column(*panel->taskList(), PlanTasksPanel::ColTitle),
             QStringList({"book the room", "report to the board"}));
    QCOMPARE(r.fileValue(QStringLiteral("SELECT count(*) FROM PlanTask WHERE PlanID = %1").arg(plan)), 2);
    QCOMPARE(r.fileValue("SELECT count(*) FROM TTask WHERE TaskTitle = 'read the report'"), 1);
    // The task removed was the finished one, so both numbers drop: 1 of 3 becomes 0 of 2.
    QCOMPARE(bar->text(), QStringLiteral("0 of 2 tasks finished"));
    // None of the steps above may have asked or warned about anything.
    QVERIFY(r.t.prompter.messages.isEmpty());
}

void TestLinkWindows::unsavedPlanCannotLink()
{
    LinkRun& r = *m_run;
    TPlanAllForm editor(r.t.context);
    editor.setPlanKind(PlanKind::Week);
    editor.setPlanDate(QDate(2024, 3, 6));
    editor.show();
    PlanTasksPanel* panel = editor.tasksPanel();
    // A link row needs the plan's id, and an unsaved plan has none; -1 stands for that, and both
    // buttons stay disabled.
    QCOMPARE(panel->planId(), -1);
    QVERIFY(!panel->findChild<QPushButton*>(QStringLiteral("ButtonLinkTasks"))->isEnabled());
    QVERIFY(!panel->findChild<QPushButton*>(QStringLiteral("ButtonNewTask"))->isEnabled());
    editor.findChild<QLineEdit*>(QStringLiteral("PlanTitle"))->setText(QStringLiteral("week ten"));
    QVERIFY(editor.SavePlan());
    // Saving gives the plan its id, and the panel must take it over in the open window, with no
    // reload.
    QCOMPARE(panel->planId(), r.lastId(QStringLiteral("TPlan"), QStringLiteral("PlanID")));
    QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("ButtonLinkTasks"))->isEnabled());
}

void TestLinkWindows::taskEditorChoosesPlans()
{
    LinkRun& r = *m_run;
    // A leap day and the last day of its month, so February's period must reach the 29th and
    // include its end. March begins one day later and must not be offered.
    const QDate day(2024, 2, 29);
    const qint64 year = r.addPlan(PlanKind::Year, day, "2024");
    const qint64 february = r.addPlan(PlanKind::Month, day, "February");
    r.addPlan(PlanKind::Month, QDate(2024, 3, 1), "March");
    const qint64 task = r.addTask("leap day walk", "0", day, day);
    // Fixes the task's own choice at '1', which the box shows as "No"; a "Yes" further down can
    // then come from a checked plan alone.
    r.t.dm.ExecSql(QStringLiteral("UPDATE TTask SET AimRelate = '1' WHERE TaskID = ?"), {task});

    const auto open = [&r, task](TTaskFormModify& editor) {
        TableRow row(r.t.dm, QStringLiteral("TTask"));
        QVERIFY(row.open(QStringLiteral("TaskID"), task) && !row.isEmpty());
        editor.LoadTask(row);
        // Clears the modified state after loading, so that the isModified() check below can be put
        // down to the checked plan.
        editor.SetModified(QStringLiteral("False"));
    };
    TTaskFormModify editor(r.t.context);
    open(editor);
    QListWidget* plans = editor.plansBox()->list();
    auto* aim = editor.findChild<QComboBox*>(QStringLiteral("AimRelate"));
    // Only plans whose periods hold the task's day, newest first.
    QStringList listed;
    for (int i = 0; i < plans->count(); ++i)
        listed.append(plans->item(i)->text());
    QCOMPARE(listed, QStringList({"February  (2024-02-01 \u2013 2024-02-29)", "2024  (2024-01-01 \u2013 2024-12-31)"}));
    QCOMPARE(aim->currentText(), QStringLiteral("No"));
    QVERIFY(aim->isEnabled());

    // The first entry is February. Checking it marks the task as modified, shows "Yes" and locks
    // the box, because a linked task counts as aim related whatever its own choice is.
    plans->item(0)->setCheckState(Qt::Checked);
    QVERIFY(editor.isModified());
    QCOMPARE(aim->currentText(), QStringLiteral("Yes"));
    QVERIFY(!aim->isEnabled());
    QCOMPARE(editor.SaveTask(), TTaskFormModify::SaveResult::Saved);
    // fileValue() gives -1 when there is no row, so a link that was not saved cannot match the
    // plan's id.
    QCOMPARE(r.fileValue(QStringLiteral("SELECT PlanID FROM PlanTask WHERE TaskID = %1").arg(task)), february);
    // The task's own choice is kept for when it serves no plan.
    QCOMPARE(r.fileValue(QStringLiteral("SELECT AimRelate FROM TTask WHERE TaskID = %1").arg(task)), 1);

    // Moved to March, the task lists March's plan and keeps February checked until unchecked.
    TTaskFormModify again(r.t.context);
    open(again);
    again.findChild<QDateEdit*>(QStringLiteral("TaskStartDate"))->setDate(QDate(2024, 3, 4));
    again.findChild<QDateEdit*>(QStringLiteral("TaskEndDate"))->setDate(QDate(2024, 3, 4));
    QListWidget* moved = again.plansBox()->list();
    QStringList checked;
    for (int i = 0; i < moved->count(); ++i) {
        // Keeps the text before the first space, so "February  (2024-02-01 ..." becomes
        // "February".
        if (moved->item(i)->checkState() == Qt::Checked)
            checked.append(moved->item(i)->text().section(u' ', 0, 0));
    }
    QCOMPARE(checked, QStringList({"February"}));
    // March and 2024 hold 4 March; February does not and is listed because it is still linked.
    QCOMPARE(moved->count(), 3);
    // Entry 0 is February and entry 2 the year here, which the final check depends on: with
    // another order the year would not be left as the sole link.
    moved->item(0)->setCheckState(Qt::Unchecked);
    moved->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(again.SaveTask(), TTaskFormModify::SaveResult::Saved);
    // group_concat() joins the ids of all linked plans. A single id reads as a number, while two
    // would give text such as "1,2" that converts to 0, so a match means the year is the one link
    // left.
    QCOMPARE(r.fileValue(QStringLiteral("SELECT group_concat(PlanID) FROM PlanTask WHERE TaskID = %1").arg(task)),
             year);
}

void TestLinkWindows::taskListGroupsAndFiltersByPlan()
{
    LinkRun& r = *m_run;
    const QDate day(2024, 3, 6);
    const qint64 march = r.addPlan(PlanKind::Month, day, "March");
    const qint64 week = r.addPlan(PlanKind::Week, day, "week ten");
    const qint64 a = r.addTask("alpha", "0", day, day);
    const qint64 b = r.addTask("beta", "0", day, day);
    const qint64 c = r.addTask("gamma", "0", day, day);
    r.addTask("delta", "0", day, day);
    PlanLinks links(r.t.dm);
    // March gets two tasks, the week gets one and delta gets none; the counts below all follow
    // from this.
    QVERIFY(links.link(march, a) && links.link(march, b) && links.link(week, c));

    TFrameTaskList frame(r.t.context);
    // Attached before the list is first filled, so it checks the model's signals and indexes
    // through the filling and filter changes below and reports a breach as a test failure.
    QAbstractItemModelTester tester(frame.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    frame.InitTaskList();
    // The keys are set before BuildTaskQuery(), which builds the query from them. All four tasks,
    // in state "0" and dated the same day, must pass.
    frame.flags().setKey(QStringLiteral("TaskAlldate"));
    for (const char* key : {"TaskNotbegin", "TaskLow", "TaskNormal", "TaskHigh"})
        frame.flags().setKey(QLatin1String(key));
    frame.BuildTaskQuery();
    frame.show();
    const TaskListModel* model = frame.model();
    QCOMPARE(model->rowCount(), 4);
    // Keyed by title, so the comparison does not depend on the order of the rows.
    QMap<QString, QString> planOf;
    QMap<QString, QString> aimOf;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString title = model->index(row, TaskListModel::ColTitle).data().toString();
        planOf.insert(title, model->index(row, TaskListModel::ColPlan).data().toString());
        aimOf.insert(title, model->index(row, TaskListModel::ColAimRelate).data().toString());
    }
    QCOMPARE(planOf,
             (QMap<QString, QString>{{"alpha", "March"}, {"beta", "March"}, {"gamma", "week ten"}, {"delta", ""}}));
    // Linked tasks count as aim related; the one without a plan shows its own choice.
    QCOMPARE(aimOf, (QMap<QString, QString>{{"alpha", "Yes"}, {"beta", "Yes"}, {"gamma", "Yes"}, {"delta", "No"}}));

    frame.grid()->setGroupColumns({TaskListModel::ColPlan});
    // The view shows a grouped model, whose top-level rows are the groups themselves.
    QAbstractItemModel* grouped = frame.grid()->treeView()->model();
    QStringList groups;
    for (int g = 0; g < grouped->rowCount(); ++g)
        groups.append(grouped->index(g, 0).data().toString());
    // March, week ten and one group for the task without a plan. Alpha and beta share a group, so
    // March must turn up once.
    QCOMPARE(groups.size(), 3);
    QVERIFY2(groups.filter(QStringLiteral("March")).size() == 1, qPrintable(groups.join(u'|')));
    QVERIFY2(groups.filter(QStringLiteral("week ten")).size() == 1, qPrintable(groups.join(u'|')));

    QComboBox* filter = frame.planFilterBox();
    QCOMPARE(filter->count(), 4); // all, none, and the two plans with tasks
    // A plan's id keeps that plan's tasks, 0 keeps tasks without a plan, and -1 lifts the filter:
    // 2, 1 and 4 rows.
    frame.setPlanFilter(march);
    QCOMPARE(model->rowCount(), 2);
    frame.setPlanFilter(0);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, TaskListModel::ColTitle).data().toString(), QStringLiteral("delta"));
    frame.setPlanFilter(-1);
    QCOMPARE(model->rowCount(), 4);
}

void TestLinkWindows::planListProgressFollowsTaskState()
{
    LinkRun& r = *m_run;
    const QDate day(2024, 3, 6);
    const qint64 march = r.addPlan(PlanKind::Month, day, "March");
    // One task in state "2" and one in state "1", of which the first alone counts as finished, so
    // the plan starts at 1/2.
    const qint64 done = r.addTask("done", "2", day, day);
    const qint64 open = r.addTask("open", "1", day, day);
    PlanLinks links(r.t.dm);
    QVERIFY(links.link(march, done) && links.link(march, open));

    TFraPlanList frame(r.t.context);
    QAbstractItemModelTester tester(frame.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeWidget filterTree;
    QCalendarWidget calendar;
    frame.InitPlanList();
    // The filter's tree and calendar are attached before the check tree is built and the filter
    // applied; the model is read after that.
    frame.attachFilter(&filterTree, &calendar);
    frame.BuildPlanCheckTree();
    frame.ApplyPlanFilter();
    const PlanListModel& model = *frame.model();
    // Plans sit under group rows, so the plan is looked up by id instead of position. This plain
    // index is read again after the saves below, which works just as long as the list updates its
    // rows in place and does not rebuild them.
    QModelIndex cell;
    for (int g = 0; g < model.rowCount() && !cell.isValid(); ++g) {
        for (int row = 0; row < model.rowCount(model.index(g, 0)); ++row) {
            const QModelIndex item = model.index(row, PlanListModel::ColPlanID, model.index(g, 0));
            if (item.data().toLongLong() == march)
                cell = item.siblingAtColumn(PlanListModel::ColProgress);
        }
    }
    QVERIFY(cell.isValid());
    QCOMPARE(cell.data().toString(), QStringLiteral("1/2"));
    QCOMPARE(cell.data(ProgressBarDelegate::ProgressRole).toDouble(), 0.5);

    // The bar is drawn whole inside its cell, filled from the left, as the list's own view asks for it.
    QStyleOptionViewItem option;
    // initFrom() also copies the list's own rectangle, so the cell's rectangle has to be set after
    // it. It does not fill in the widget, hence the separate line.
    option.initFrom(frame.list());
    option.widget = frame.list();
    // The 120 by 20 cell lies well inside the 240 by 160 canvas, so painting past any of its sides
    // lands on pixels that are checked.
    option.rect = QRect(40, 40, 120, 20);
    QImage canvas(240, 160, QImage::Format_ARGB32);
    // A colour that marks untouched pixels: whatever is no longer magenta outside the cell was
    // painted there.
    canvas.fill(Qt::magenta);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&canvas);
        frame.list()->itemDelegateForColumn(PlanListModel::ColProgress)->paint(&painter, option, cell);
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (!option.rect.contains(x, y))
                QVERIFY2(canvas.pixel(x, y) == QColor(Qt::magenta).rgba(),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    const int edgeRow = option.rect.top() + 5;
    // Compares x = 60 with x = 139, as right() is 159. At 0.5 the fill ends near x = 100, so one
    // point lies in the filled part and the other beyond it.
    QVERIFY(canvas.pixel(option.rect.left() + 20, edgeRow) != canvas.pixel(option.rect.right() - 20, edgeRow));

    // The task editor finishes the open task: the list shows it without being rebuilt.
    TTaskFormModify editor(r.t.context);
    TableRow row(r.t.dm, QStringLiteral("TTask"));
    QVERIFY(row.open(QStringLiteral("TaskID"), open) && !row.isEmpty());
    editor.LoadTask(row);
    auto* status = editor.findChild<QComboBox*>(QStringLiteral("TaskStatus"));
    // The entry is found by its stored code, not by the text shown.
    status->setCurrentIndex(status->findData(QStringLiteral("2")));
    QCOMPARE(editor.SaveTask(), TTaskFormModify::SaveResult::Saved);
    // The frame is not touched between the save and this read, so the new value must have reached
    // it from the save itself.
    QCOMPARE(cell.data().toString(), QStringLiteral("2/2"));

    // Deleting a task takes its link: the progress is worked out again.
    TTaskFormModify remover(r.t.context);
    TableRow doneRow(r.t.dm, QStringLiteral("TTask"));
    QVERIFY(doneRow.open(QStringLiteral("TaskID"), done) && !doneRow.isEmpty());
    remover.LoadTask(doneRow);
    remover.ButtonDelClick();
    // The deleted task was one of two finished ones, so both numbers drop and 2/2 becomes 1/1; a
    // link left behind would keep the total at 2.
    QCOMPARE(cell.data().toString(), QStringLiteral("1/1"));
}

QTEST_MAIN(TestLinkWindows)
#include "tst_linkwindows.moc"
