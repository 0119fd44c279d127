/*
 * Exercises the review of ended plans against a real database: open tasks are carried to the next
 * period, cancelled or left, and a summary paragraph is written into the plan. Helpers store
 * plans, tasks and the PlanTask links between them, and read the tables back, so results are
 * judged by what was stored as well as by what the form shows. The carry is tested directly on
 * PlanReview, the choices through TPlanReviewForm, and the login notice and menu through
 * PlanReviewCommands. The last two tests build the period page, one of them as a PDF. Tests that
 * depend on which plans have ended set the run's clock first.
 */
#include "PlanTestData.h"

#include "core/common/BodyFormat.h"
#include "core/plans/PlanReview.h"
#include "plans/PlanPage.h"
#include "plans/PlanReviewCommands.h"
#include "plans/PlanReviewForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

// Period review (carry over, cancel, leave, summary, login notice) and the period page.
class TestPlanReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void carryMovesLinkAndShiftsDates_data();
    void carryMovesLinkAndShiftsDates();
    void failedCarryLeavesThatTaskWhole();
    void choicesAndSummaryParagraph();
    void loginNoticeAsksOnce();
    void menuListsPlansWithOpenTasks();
    void periodPageToPdf();
    void periodPageHeadsOnlyCaptions();

private:
    qint64 addTask(const QString& title, const QString& status, const QString& start, const QString& end);
    void link(qint64 planId, qint64 taskId);
    QList<qint64> plansOf(qint64 taskId);
    QString field(qint64 taskId, const char* name);
    qint64 addPeriodPlan(int kind, const QDate& date, const QString& title);

    // Made anew for each test and data row, so plan and task ids, messages and the clock start
    // afresh.
    std::unique_ptr<PlanRun> m_run;
};

void TestPlanReview::init()
{
    m_run = std::make_unique<PlanRun>();
    QVERIFY(m_run->ok);
}

void TestPlanReview::cleanup()
{
    m_run.reset();
}

// Stores a task that is shown as a task but not in the calendar, and returns its id. The id is
// read back as the largest TaskID, which holds because nothing else inserts between the two
// statements.
qint64 TestPlanReview::addTask(const QString& title, const QString& status, const QString& start, const QString& end)
{
    TDM& dm = m_run->t.dm;
    dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, CalDisplay, TaskStatus, "
                              "TaskPRI, TaskStartDate, TaskEndDate) VALUES (?, ?, 'Y', 'N', ?, '1', ?, ?)"),
               {TDM::NewGuid(), title, status, start, end});
    dm.OpenQuery(QStringLiteral("SELECT max(TaskID) AS m FROM TTask"));
    // OpenQuery leaves its rows in the shared DMQuery, so the value has to be read before the next
    // query replaces them.
    return dm.DMQuery.fieldByName(QStringLiteral("m")).toLongLong();
}

void TestPlanReview::link(qint64 planId, qint64 taskId)
{
    // Exactly one row must have been inserted; a link that silently failed would make later checks
    // on the task meaningless.
    QCOMPARE(
        m_run->t.dm.ExecSql(QStringLiteral("INSERT INTO PlanTask (PlanID, TaskID) VALUES (?, ?)"), {planId, taskId}),
        1);
}

QList<qint64> TestPlanReview::plansOf(qint64 taskId)
{
    QList<qint64> ids;
    TDM& dm = m_run->t.dm;
    // Sorted by id, so that callers can compare whole lists. More than one entry would mean that a
    // carry had copied the link instead of moving it.
    dm.OpenQuery(QStringLiteral("SELECT PlanID FROM PlanTask WHERE TaskID = ? ORDER BY PlanID"), {taskId});
    for (dm.DMQuery.first(); !dm.DMQuery.eof(); dm.DMQuery.next())
        ids.append(dm.DMQuery.fieldByName(QStringLiteral("PlanID")).toLongLong());
    return ids;
}

QString TestPlanReview::field(qint64 taskId, const char* name)
{
    TDM& dm = m_run->t.dm;
    // A column name cannot be a bound parameter, so it is put into the text; callers pass literal
    // column names only. The id is bound as usual.
    dm.OpenQuery(QStringLiteral("SELECT %1 FROM TTask WHERE TaskID = ?").arg(QLatin1String(name)), {taskId});
    // A missing row gives a marker of its own, so a deleted task cannot be mistaken for one with
    // an empty field.
    return dm.DMQuery.recordCount() ? dm.DMQuery.fieldText(QLatin1String(name)) : QStringLiteral("<gone>");
}

// Stores a plan whose dates are those of the period around the given date: a month plan for
// 2024-01-10 runs from 2024-01-01 to 2024-01-31. The name passed to ComputePlanPeriod is empty
// because only the dates are used. The date itself is stored as the plan's own date.
qint64 TestPlanReview::addPeriodPlan(int kind, const QDate& date, const QString& title)
{
    const PlanPeriod period = ComputePlanPeriod(kind, date, QString());
    return m_run->addPlan(kind, QStringLiteral("1"), DateText::storedDate(period.first),
                          DateText::storedDate(period.last), title, DateText::storedDate(date));
}

void TestPlanReview::carryMovesLinkAndShiftsDates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("planDate");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("newStart");
    QTest::addColumn<QString>("newEnd");
    QTest::addColumn<QDate>("nextFirst");
    QTest::addColumn<bool>("nextExists");

    // The 15th stays the 15th and keeps its time, while 31 January, a month's last day, becomes
    // February's last day, the 29th in 2024.
    QTest::newRow("month end into a leap February") << PlanKind::Month << QDate(2024, 1, 10) << "2024-01-15 09:30:00"
                                                    << "2024-01-31 00:00:00"
                                                    << "2024-02-15 09:30:00"
                                                    << "2024-02-29 00:00:00" << QDate(2024, 2, 1) << false;
    // 29 February is the last day of its month, so it goes to 31 March and not to the 29th. The
    // next plan is already stored in this row and has to be reused.
    QTest::newRow("leap day is February's end") << PlanKind::Month << QDate(2024, 2, 5) << "2024-02-29 00:00:00"
                                                << "2024-02-29 18:00:00"
                                                << "2024-03-31 00:00:00"
                                                << "2024-03-31 18:00:00" << QDate(2024, 3, 1) << true;
    // 30 January is not a month's end, but February 2023 has no 30th, so it is held back to the
    // 28th. Start and end then fall on the same day.
    QTest::newRow("day past a short month's end") << PlanKind::Month << QDate(2023, 1, 20) << "2023-01-30 00:00:00"
                                                  << "2023-01-31 00:00:00"
                                                  << "2023-02-28 00:00:00"
                                                  << "2023-02-28 00:00:00" << QDate(2023, 2, 1) << false;
    // The month-end rule holds for year plans too: 28 February 2023 closes its month, so it
    // becomes 29 February 2024.
    QTest::newRow("year end into a leap year") << PlanKind::Year << QDate(2023, 6, 1) << "2023-02-28 00:00:00"
                                               << "2023-12-31 00:00:00"
                                               << "2024-02-29 00:00:00"
                                               << "2024-12-31 00:00:00" << QDate(2024, 1, 1) << false;
    QTest::newRow("leap day into a common year") << PlanKind::Year << QDate(2024, 6, 1) << "2024-02-29 00:00:00"
                                                 << "2024-12-31 00:00:00"
                                                 << "2025-02-28 00:00:00"
                                                 << "2025-12-31 00:00:00" << QDate(2025, 1, 1) << true;
    // A quarter shifts by three months: 30 November goes to 28 February and 31 December to 31
    // March, both from month end to month end.
    QTest::newRow("last quarter over the year end") << PlanKind::Quarter << QDate(2024, 11, 2) << "2024-11-30 00:00:00"
                                                    << "2024-12-31 00:00:00"
                                                    << "2025-02-28 00:00:00"
                                                    << "2025-03-31 00:00:00" << QDate(2025, 1, 1) << false;
    // Weeks shift by seven days and days by one, across the end of a year or month as it comes: 30
    // December plus seven is 6 January.
    QTest::newRow("week over the year end") << PlanKind::Week << QDate(2024, 12, 31) << "2024-12-30 00:00:00"
                                            << "2025-01-05 00:00:00"
                                            << "2025-01-06 00:00:00"
                                            << "2025-01-12 00:00:00" << QDate(2025, 1, 6) << false;
    QTest::newRow("day onto the leap day") << PlanKind::Day << QDate(2024, 2, 28) << "2024-02-28 08:00:00"
                                           << "2024-02-28 10:00:00"
                                           << "2024-02-29 08:00:00"
                                           << "2024-02-29 10:00:00" << QDate(2024, 2, 29) << false;
}

void TestPlanReview::carryMovesLinkAndShiftsDates()
{
    QFETCH(int, kind);
    QFETCH(QDate, planDate);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, newStart);
    QFETCH(QString, newEnd);
    QFETCH(QDate, nextFirst);
    QFETCH(bool, nextExists);

    // Later than every period in the table and every period after it. The task must still go to
    // the period right after its plan's, not to the one that holds today.
    m_run->t.clock.current = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    const qint64 plan = addPeriodPlan(kind, planDate, QStringLiteral("Old plan"));
    // The -1 is a placeholder that is never compared, as the check on existing runs only when
    // nextExists is set.
    const qint64 existing = nextExists ? addPeriodPlan(kind, nextFirst, QStringLiteral("Next plan")) : -1;
    const qint64 task = addTask(QStringLiteral("Write the report"), QStringLiteral("1"), start, end);
    link(plan, task);
    // Counted after the next plan may have been added, so any difference later comes from the
    // carry alone.
    const int plansBefore = m_run->rowCount();

    PlanReview review(m_run->t.dm, {}, m_run->t.language.planKindCaptions());
    QVERIFY(review.carry(review.plan(plan), task, m_run->t.clock.today()));

    QCOMPARE(field(task, "TaskStartDate"), newStart);
    QCOMPARE(field(task, "TaskEndDate"), newEnd);
    const QList<qint64> now = plansOf(task);
    // One link, not two: the task has left the old plan.
    QCOMPARE(now.size(), 1);
    if (nextExists) {
        // A plan already stored for the next period is used as it is, and no second one appears
        // beside it.
        QCOMPARE(now.first(), existing);
        QCOMPARE(m_run->rowCount(), plansBefore);
    } else {
        // The next plan was made for the next period of the same kind.
        QCOMPARE(m_run->rowCount(), plansBefore + 1);
        const QVariantMap made = m_run->row(now.first());
        QCOMPARE(made.value(QStringLiteral("ModuleID")).toInt(), kind);
        QCOMPARE(made.value(QStringLiteral("PlanStartDate")).toString(), DateText::storedDate(nextFirst));
        // Only the presence of a title is required, not its wording.
        QVERIFY(!made.value(QStringLiteral("PlanTitle")).toString().isEmpty());
    }
}

void TestPlanReview::failedCarryLeavesThatTaskWhole()
{
    // Three tasks in one plan, so that the failing one has a successful carry both before and
    // after it.
    const qint64 plan = addPeriodPlan(PlanKind::Month, QDate(2024, 1, 10), QStringLiteral("January"));
    QList<qint64> tasks;
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
        tasks.append(addTask(title, QStringLiteral("0"), QStringLiteral("2024-01-20 00:00:00"),
                             QStringLiteral("2024-01-25 00:00:00")));
        link(plan, tasks.last());
    }
    // The second task's write fails half-way: after its next plan was found and its link moved.
    QVERIFY(m_run->t.dm.ExecSql(QStringLiteral("CREATE TRIGGER FailSecond BEFORE UPDATE OF TaskStartDate ON TTask "
                                               "WHEN old.TaskID = %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                    .arg(tasks.at(1))) >= 0);
    QVERIFY(m_run->t.dm.lastError().isEmpty());

    PlanReview review(m_run->t.dm, {}, m_run->t.language.planKindCaptions());
    TPlanReviewForm form(m_run->t.context, {review.plan(plan)});
    QCOMPARE(form.listedTasks().size(), 3);
    // No choice is set beforehand, so this also shows that a listed task is carried unless the
    // user picks something else.
    form.ButtonApplyClick();

    // The first carry makes the February plan and the third has to find that same one, so both
    // tasks end up with one id.
    const qint64 next = plansOf(tasks.at(0)).value(0);
    QVERIFY(next != plan);
    QCOMPARE(plansOf(tasks.at(2)), QList<qint64>{next});
    QCOMPARE(field(tasks.at(0), "TaskStartDate"), QStringLiteral("2024-02-20 00:00:00"));
    QCOMPARE(field(tasks.at(2), "TaskEndDate"), QStringLiteral("2024-02-25 00:00:00"));
    // The failed one is wholly where it was: link, dates.
    QCOMPARE(plansOf(tasks.at(1)), QList<qint64>{plan});
    QCOMPARE(field(tasks.at(1), "TaskStartDate"), QStringLiteral("2024-01-20 00:00:00"));
    QCOMPARE(field(tasks.at(1), "TaskEndDate"), QStringLiteral("2024-01-25 00:00:00"));
    // The message has to name the failed task by its title, so the user knows which one stayed
    // behind.
    QVERIFY(m_run->t.prompter.messages.join(u'\n').contains(QStringLiteral("Second")));
    // The two carried tasks leave the list, and the failed one stays there to be tried again.
    QCOMPARE(form.listedTasks().size(), 1);
}

void TestPlanReview::choicesAndSummaryParagraph()
{
    const qint64 plan = addPeriodPlan(PlanKind::Month, QDate(2024, 1, 10), QStringLiteral("January"));
    // The plan already has notes of its own, so the summary has something it must not overwrite.
    // ZJ1 holds the body as bytes in the BodyFormat form, hence the way through a BodyDocument.
    BodyDocument notes;
    BodyFormat::prepare(notes);
    notes.setPlainText(QStringLiteral("Earlier notes"));
    QCOMPARE(m_run->t.dm.ExecSql(QStringLiteral("UPDATE TPlan SET ZJ1 = ? WHERE PlanID = ?"),
                                 {BodyFormat::toBytes(notes), plan}),
             1);
    const QString day = QStringLiteral("2024-01-15 00:00:00");
    // Status 2 is the finished one; 0, 1 and 3 all count as open and are offered for a choice. All
    // four tasks share one day, so only status and choice tell them apart.
    const qint64 done = addTask(QStringLiteral("Done"), QStringLiteral("2"), day, day);
    const qint64 carried = addTask(QStringLiteral("Carried"), QStringLiteral("1"), day, day);
    const qint64 cancelled = addTask(QStringLiteral("Dropped"), QStringLiteral("0"), day, day);
    const qint64 left = addTask(QStringLiteral("Left"), QStringLiteral("3"), day, day);
    for (qint64 task : {done, carried, cancelled, left})
        link(plan, task);

    PlanReview review(m_run->t.dm, {}, m_run->t.language.planKindCaptions());
    TPlanReviewForm form(m_run->t.context, {review.plan(plan)});
    // Finished tasks are counted, not listed.
    QCOMPARE(form.listedTasks().size(), 3);
    for (int row = 0; row < form.listedTasks().size(); ++row) {
        // The row is matched by task id, so the test does not depend on the order in which the
        // form lists the tasks.
        const qint64 id = form.listedTasks().at(row).id;
        form.setChoice(row, id == cancelled ? TPlanReviewForm::Choice::Cancel
                            : id == left    ? TPlanReviewForm::Choice::Leave
                                            : TPlanReviewForm::Choice::Carry);
    }
    form.ButtonApplyClick();

    // Cancelling sets status 4 and does not delete the task. The task left alone keeps both its
    // link and its date.
    QCOMPARE(field(cancelled, "TaskStatus"), QStringLiteral("4"));
    QCOMPARE(plansOf(left), QList<qint64>{plan});
    QCOMPARE(field(left, "TaskStartDate"), day);
    QVERIFY(plansOf(carried).value(0) != plan);
    QCOMPARE(form.listedTasks().size(), 1);
    // Apply tells what it did, and the choices are shown whole.
    auto* result = form.findChild<QLabel*>(QStringLiteral("ResultLine"));
    // The form has not been shown yet, so isVisible would be false whatever the label's state.
    // isVisibleTo asks whether it would appear along with the form.
    QVERIFY(result->isVisibleTo(&form));
    QVERIFY2(result->text().endsWith(QStringLiteral(": 1 task(s) carried over, 1 cancelled, 1 left as they were. The "
                                                    "summary is in the plan.")),
             qPrintable(result->text()));
    QVERIFY(result->text().startsWith(QStringLiteral("January")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Row 0 is now the only task left, and column 4 holds its choice box.
    auto* choiceBox = qobject_cast<QComboBox*>(form.findChild<QTableWidget*>()->cellWidget(0, 4));
    QVERIFY(choiceBox);
    // Retried through the event loop, since the table may settle its column widths only after the
    // window is exposed.
    QTRY_VERIFY(choiceBox->width() >= choiceBox->sizeHint().width());

    BodyDocument summary;
    QVERIFY(BodyFormat::fromBytes(summary, m_run->row(plan).value(QStringLiteral("ZJ1")).toByteArray()));
    // One block for the old notes and one for the summary, so the summary is a paragraph of its
    // own after the text that was there.
    QCOMPARE(summary.blockCount(), 2);
    QCOMPARE(summary.firstBlock().text(), QStringLiteral("Earlier notes"));
    QCOMPARE(summary.lastBlock().text(),
             QStringLiteral("Review of 2024-01-01 to 2024-01-31: 1 finished, 1 carried over, 1 cancelled."));
    // Applying the review marks the plan as reviewed, the same list that the login notice adds to.
    QVERIFY(PlanReviewCommands::reviewedPlans(m_run->t.context).contains(plan));

    // The user writes on below the summary; the review applied again, now carrying the task left, replaces
    // its own paragraph, counting both carries, and keeps every paragraph of the user's.
    QTextCursor cursor(&summary);
    // The new text goes in a block after the summary, which leaves the summary in the middle. A
    // second review that just replaced the last paragraph, or added another, would then show in
    // the final comparison.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Own thoughts on January"));
    QCOMPARE(m_run->t.dm.ExecSql(QStringLiteral("UPDATE TPlan SET ZJ1 = ? WHERE PlanID = ?"),
                                 {BodyFormat::toBytes(summary), plan}),
             1);
    // Row 0 is the task "Left", the only one still listed.
    form.setChoice(0, TPlanReviewForm::Choice::Carry);
    form.ButtonApplyClick();
    QVERIFY(plansOf(left).value(0) != plan);
    QVERIFY(BodyFormat::fromBytes(summary, m_run->row(plan).value(QStringLiteral("ZJ1")).toByteArray()));
    // toPlainText puts a newline between blocks. The count is 2 carried over, one from each round,
    // while the 1 finished and 1 cancelled of the first round still stand.
    QCOMPARE(summary.toPlainText(),
             QStringLiteral("Earlier notes\nReview of 2024-01-01 to 2024-01-31: 1 finished, 2 carried over, 1 "
                            "cancelled.\nOwn thoughts on January"));
}

void TestPlanReview::loginNoticeAsksOnce()
{
    // On 3 February the January plan and the week of 22 to 28 January have ended, while the
    // February plan is still running.
    m_run->t.clock.current = QDateTime(QDate(2024, 2, 3), QTime(9, 0));
    const qint64 open = addPeriodPlan(PlanKind::Month, QDate(2024, 1, 10), QStringLiteral("January"));
    const qint64 finished = addPeriodPlan(PlanKind::Week, QDate(2024, 1, 24), QStringLiteral("Week 4"));
    const qint64 running = addPeriodPlan(PlanKind::Month, QDate(2024, 2, 1), QStringLiteral("February"));
    const QString day = QStringLiteral("2024-01-22 00:00:00");
    // Only the January plan is both over and holding an open task: the week's task is finished,
    // and the open task of February belongs to a period not yet over.
    link(open, addTask(QStringLiteral("Open"), QStringLiteral("1"), day, day));
    link(finished, addTask(QStringLiteral("Finished"), QStringLiteral("2"), day, day));
    link(running, addTask(QStringLiteral("Current"), QStringLiteral("1"), day, day));

    PlanReviewCommands commands(m_run->t.context, nullptr);
    // The answer is queued before the check so that the question is declined at once and no review
    // form opens.
    m_run->t.prompter.setNextAnswer(Prompter::Answer::No);
    commands.checkEndedPlans();
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    QVERIFY(m_run->t.prompter.messages.first().startsWith(QStringLiteral("1 plan(s)")));
    // Declining counts as well: the plan is remembered as reviewed although nothing was carried or
    // cancelled. The other two plans are not recorded.
    QCOMPARE(PlanReviewCommands::reviewedPlans(m_run->t.context), QList<qint64>{open});

    // The next login asks nothing about the same plan.
    commands.checkEndedPlans();
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
}

void TestPlanReview::menuListsPlansWithOpenTasks()
{
    m_run->t.clock.current = QDateTime(QDate(2024, 2, 3), QTime(9, 0));
    const qint64 open = addPeriodPlan(PlanKind::Month, QDate(2024, 1, 10), QStringLiteral("January"));
    const qint64 finished = addPeriodPlan(PlanKind::Week, QDate(2024, 1, 24), QStringLiteral("Week 4"));
    // An ended plan without any task has nothing to review and must not be offered.
    addPeriodPlan(PlanKind::Month, QDate(2023, 12, 10), QStringLiteral("December, no tasks"));
    const QString day = QStringLiteral("2024-01-22 00:00:00");
    const qint64 task = addTask(QStringLiteral("Open"), QStringLiteral("1"), day, day);
    link(open, task);
    link(finished, addTask(QStringLiteral("Finished"), QStringLiteral("2"), day, day));
    // Status 4, cancelled, is as closed as status 2, so the week has no open task left.
    link(finished, addTask(QStringLiteral("Dropped"), QStringLiteral("4"), day, day));

    PlanReviewCommands commands(m_run->t.context, nullptr);
    QList<qint64> listed;
    // The menu command opens a modal dialog and returns only when that closes, so this is queued
    // beforehand and runs inside the dialog's own event loop. It notes the plans on offer and then
    // rejects the form, without which the test would wait there for good. If some other window
    // were active, the list would stay empty and the comparison below would fail.
    QTimer::singleShot(0, [&listed] {
        if (auto* form = qobject_cast<TPlanReviewForm*>(QApplication::activeModalWidget())) {
            auto* plans = form->findChild<QComboBox*>(QStringLiteral("PlanChoice"));
            for (int i = 0; i < plans->count(); ++i)
                listed.append(plans->itemData(i).toLongLong());
            form->reject();
        }
    });
    commands.MnuPlanReviewClick();
    QCOMPARE(listed, QList<qint64>{open});

    // With the last open task done there is nothing to review: the user is told so.
    QCOMPARE(m_run->t.dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = '2' WHERE TaskID = ?"), {task}), 1);
    commands.MnuPlanReviewClick();
    // The whole message list is compared, so this also shows that the first click, which opened
    // the form, gave no message.
    QCOMPARE(m_run->t.prompter.messages, QStringList{m_run->t.language.text(QStringLiteral("Lang_Review_NoneEnded"))});
}

void TestPlanReview::periodPageToPdf()
{
    const qint64 plan = addPeriodPlan(PlanKind::Month, QDate(2024, 3, 4), QStringLiteral("Spring cleaning"));
    // The week of 11 to 17 March lies inside the month, so the month's page has to show it as
    // well.
    const qint64 week = addPeriodPlan(PlanKind::Week, QDate(2024, 3, 13), QStringLiteral("Attic week"));
    BodyDocument body;
    BodyFormat::prepare(body);
    body.setPlainText(QStringLiteral("Clear the attic"));
    m_run->t.dm.ExecSql(QStringLiteral("UPDATE TPlan SET PlanContent = ? WHERE PlanID = ?"),
                        {BodyFormat::toBytes(body), plan});
    const QString day = QStringLiteral("2024-03-12 00:00:00");
    const qint64 task = addTask(QStringLiteral("Sort the boxes"), QStringLiteral("2"), day, day);
    link(plan, task);
    link(week, addTask(QStringLiteral("Carry boxes down"), QStringLiteral("1"), day, day));
    // Inserted directly because addTask always sets CalDisplay to N and does not fill in EventType
    // or TaskOption. The entry is not linked to any plan and reaches the page by its date, 15
    // March.
    m_run->t.dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, "
                                       "TaskEndDate, EventType, TaskOption) VALUES (?, 'Skip lorry', 'Y', "
                                       "'2024-03-15 10:00:00', '2024-03-15 11:00:00', 0, 2)"),
                        {TDM::NewGuid()});

    TPlanPageForm form(m_run->t.context, plan);
    QVERIFY(form.hasPage());
    const QString text = form.document().toPlainText();
    // "Completed" comes from the month's own finished task, and "0 / 1" from the week plan, whose
    // single task is still open.
    for (const char* expected :
         {"Spring cleaning", "Clear the attic", "Sort the boxes", "Completed", "Attic week", "0 / 1", "Skip lorry"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);

    // Removed together with the PDF when the test ends, also when a check fails halfway.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("page.pdf"));
    QVERIFY(form.writePdf(pdf));
    QVERIFY(TestFolders::readFile(pdf).startsWith("%PDF"));
    // An optional tool: where it is not installed, the test ends after the check of the file's
    // first bytes.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return;
    QProcess convert;
    // The dash makes pdftotext write to standard output, so no second file is needed.
    convert.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(convert.waitForFinished(30000));
    const QString printed = QString::fromUtf8(convert.readAllStandardOutput());
    // Finding these words shows that the page was printed as text that can be extracted, and not
    // as a picture.
    for (const char* expected : {"Spring cleaning", "Sort the boxes", "Attic week", "Skip lorry"})
        QVERIFY2(printed.contains(QLatin1String(expected)), expected);
}

void TestPlanReview::periodPageHeadsOnlyCaptions()
{
    // A plan with nothing linked: each list says so in plain text under its heading.
    const qint64 plan = addPeriodPlan(PlanKind::Day, QDate(2024, 3, 4), QStringLiteral("Quiet day"));
    TPlanPageForm form(m_run->t.context, plan);
    QVERIFY(form.hasPage());
    int empty = 0;
    for (QTextBlock block = form.document().begin(); block.isValid(); block = block.next()) {
        if (block.text() != QLatin1String("None."))
            continue;
        ++empty;
        // Heading level and font weight are checked separately, because text can be bold through
        // its character format without the block being a heading, for instance when a heading's
        // format runs on into the next block.
        QCOMPARE(block.blockFormat().headingLevel(), 0);
        // The block is known to hold the text "None.", so it has a first fragment to look at.
        QVERIFY(block.begin().fragment().charFormat().fontWeight() <= QFont::Normal);
    }
    // Without this the test would pass even if no block matched and the loop had checked nothing.
    QVERIFY(empty > 0);
}

QTEST_MAIN(TestPlanReview)
#include "tst_planreview.moc"
