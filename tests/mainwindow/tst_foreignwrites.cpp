/*
 * Changes rows behind the back of a running main window and of open editors, then checks what the
 * user sees and what ends up in the database. Before each test a new data folder gets an account,
 * one event and one task. One test overwrites both through a command line import and waits for
 * calendar, task list and search to follow by themselves. The other loads an editor, alters its
 * row over a second connection and saves, so the load must come before the foreign write and the
 * prompt's answer must be set before the save.
 */
#include "CliRunner.h"
#include "TestContext.h"

#include "calendar/EventEditorForm.h"
#include "core/account/Account.h"
#include "core/calendar/CalendarStore.h"
#include "core/exchange/ICalResources.h"
#include "mainwindow/Main.h"
#include "plans/PlanFormMod.h"
#include "search/SearchPanel.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest>

using Answer = Prompter::Answer;

namespace {
// The UID is fixed, so a later import with another summary means the same event and not a second
// one. The summary goes in unescaped and must hold no comma, semicolon, backslash or line break.
QByteArray eventPart(const QByteArray& summary)
{
    // The start has no zone and is read as local time: 10:00 on 6 March 2024, the day
    // subjectsToday asks for.
    return "BEGIN:VEVENT\r\nUID:dentist\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240306T100000\r\n"
           "DTEND:20240306T110000\r\nSUMMARY:" +
           summary + "\r\nEND:VEVENT\r\n";
}

// The task counterpart of eventPart, with a UID of its own, so both parts can stand in one
// calendar.
QByteArray taskPart(const QByteArray& summary)
{
    return "BEGIN:VTODO\r\nUID:plants\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20240306\r\n"
           "DUE;VALUE=DATE:20240307\r\nPRIORITY:5\r\nSTATUS:IN-PROCESS\r\nSUMMARY:" +
           summary + "\r\nEND:VTODO\r\n";
}

QByteArray calendar(const QByteArray& components)
{
    // The components bring their own closing line break, which puts END:VCALENDAR at the start of
    // a line as the format demands.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + components + "END:VCALENDAR\r\n";
}
} // namespace

/// The open program and other writers on one folder: the window shows their writes without Refresh, and an
/// editor open on a record they changed asks before it writes over the change.
class TestForeignWrites final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void windowShowsWritesOfAnotherProcess();
    void editorAsksBeforeOverwriting_data();
    void editorAsksBeforeOverwriting();

private:
    QString databasePath() const { return ProgramSettings::databasePath(m_t->folders.dataFolder()); }
    // Gives the first column of the first row, or an invalid QVariant when nothing matches. It
    // runs on the shared DMQuery, so every call replaces the result of the one before.
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        m_t->dm.OpenQuery(sql, params);
        return m_t->dm.DMQuery.recordCount() > 0 ? m_t->dm.DMQuery.value(0, 0) : QVariant();
    }
    /// Writes through a connection of its own, as another program would.
    bool writeElsewhere(const QString& sql, const QVariantList& params)
    {
        TDM other;
        if (other.OpenDatabase(databasePath()) != TDM::OpenResult::Opened)
            return false;
        const int changed = other.ExecSql(sql, params);
        other.CloseDatabase();
        // Exactly one row has to change. A key that matches nothing gives 0 and stops the test
        // here, before it waits for a conflict that cannot arise.
        return changed == 1;
    }
    QStringList subjectsToday() const;
    QStringList taskTitles() const;

    // Declared before m_form, so that the window is destroyed first even without cleanup; it is
    // built on this context.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

void TestForeignWrites::init()
{
    // Qt Test calls init for every data row too, so a title overwritten in one row is back to its
    // first value in the next.
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    m_t->settings.LoadUserSettings();
    QCOMPARE(m_t->dm.OpenDatabase(databasePath()), TDM::OpenResult::Opened);
    // The import in the window test logs in with this same name and password.
    QVERIFY(Account::addAccount(m_t->dm, QStringLiteral("Ann"), QStringLiteral("pw")));
    ICalResources resources(m_t->dm);
    QString uid;
    QVERIFY(resources.apply(calendar(eventPart("Dentist")), &uid, nullptr));
    QVERIFY(resources.apply(calendar(taskPart("Water plants")), &uid, nullptr));
}

void TestForeignWrites::cleanup()
{
    // The window goes before the context it was constructed with.
    m_form.reset();
    m_t.reset();
}

QStringList TestForeignWrites::subjectsToday() const
{
    QStringList subjects;
    // startOfDay gives the first valid moment of a day, also where a clock change skips midnight.
    const QDate today(2024, 3, 6);
    for (const SchedulerItem& item :
         m_form->calendarStore().itemsBetween(today.startOfDay(), today.addDays(1).startOfDay()))
        subjects.append(item.subject);
    return subjects;
}

QStringList TestForeignWrites::taskTitles() const
{
    // Flattens all cells, so callers need not know the title's column. A lookup with contains
    // compares whole cells: "Water plants" does not match "Water plants daily".
    QStringList titles;
    const TaskListModel* model = m_form->taskList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col)
            titles.append(model->index(row, col).data().toString());
    }
    return titles;
}

void TestForeignWrites::windowShowsWritesOfAnotherProcess()
{
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    QCoreApplication::processEvents();
    auto* search = m_form->findChild<SearchPanel*>();
    QVERIFY(search);
    // The title after the import still contains this word, so there is one hit before and after,
    // and the hit's title tells the two states apart.
    search->field()->setText(QStringLiteral("Dentist"));
    search->runSearch();
    QCOMPARE(subjectsToday(), QStringList{QStringLiteral("Dentist")});
    QVERIFY2(taskTitles().contains(QStringLiteral("Water plants")), qPrintable(taskTitles().join(u'|')));
    QCOMPARE(search->hits().size(), 1);

    // An editor is open on the task while the other process writes.
    const QVariant taskId = value(QStringLiteral("SELECT TaskID FROM TTask WHERE TaskTitle = 'Water plants'"));
    TableRow row(m_t->dm, QStringLiteral("TTask"));
    QVERIFY(row.open(QStringLiteral("TaskID"), taskId) && !row.isEmpty());
    TTaskFormModify editor(m_t->context);
    editor.LoadTask(row);
    // The editor starts as unmodified whatever loading did to the flag, which leaves the typing
    // further down as its only edit.
    editor.SetModified(QStringLiteral("False"));
    editor.show();

    // The file lies beside the data folder and not in it, so writing it changes nothing inside the
    // folder the window works on.
    const QString file = m_t->folders.dataFolder() + QStringLiteral("/../changed.ics");
    TestFolders::writeFile(file, calendar(eventPart("Dentist moved to noon") + taskPart("Water the plants")));
    const CliRun run = runCli({QStringLiteral("import"), QStringLiteral("--folder"), m_t->folders.dataFolder(),
                               QStringLiteral("--user"), QStringLiteral("Ann"), file},
                              "pw\n");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Both records must count as updated, which shows that the import matched them by UID instead
    // of adding new ones.
    QVERIFY2(run.out.contains(QStringLiteral("updated\t1 calendar items\t1 tasks")), qPrintable(run.out));

    // Nobody presses Refresh: the calendar drops what it read, the lists and the search read again.
    QTRY_COMPARE_WITH_TIMEOUT(subjectsToday(), QStringList{QStringLiteral("Dentist moved to noon")}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(taskTitles().contains(QStringLiteral("Water the plants")), 10000);
    // The old title has to be gone as well; finding both would mean a second row and not a changed
    // one.
    QVERIFY(!taskTitles().contains(QStringLiteral("Water plants")));
    QTRY_COMPARE_WITH_TIMEOUT(search->hits().size(), 1, 10000);
    QCOMPARE(search->hits().constFirst().title, QStringLiteral("Dentist moved to noon"));

    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("TaskTitle"));
    title->selectAll();
    // Typed keys make the line edit report a user's edit, which setText does not (textEdited stays
    // silent).
    QTest::keyClicks(title, QStringLiteral("Water plants daily"));
    m_t->prompter.setNextAnswer(Answer::No);
    editor.findChild<QAbstractButton*>(QStringLiteral("ButtonSaveClose"))->click();
    QVERIFY(!editor.isVisible());
    // No closes the editor and leaves the imported title in place; the typed one is dropped.
    QCOMPARE(value(QStringLiteral("SELECT TaskTitle FROM TTask WHERE TaskID = ?"), {taskId}).toString(),
             QStringLiteral("Water the plants"));
}

// Yes writes the editor's title and closes it, No keeps the other program's title and closes it,
// Cancel keeps that title too but leaves the editor open.
void TestForeignWrites::editorAsksBeforeOverwriting_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("open");
    QTest::newRow("item, other kept") << "item" << int(Answer::No) << "Theirs" << false;
    QTest::newRow("item, back to editing") << "item" << int(Answer::Cancel) << "Theirs" << true;
    QTest::newRow("item, mine written") << "item" << int(Answer::Yes) << "Mine" << false;
    QTest::newRow("task, other kept") << "task" << int(Answer::No) << "Theirs" << false;
    QTest::newRow("task, back to editing") << "task" << int(Answer::Cancel) << "Theirs" << true;
    QTest::newRow("task, mine written") << "task" << int(Answer::Yes) << "Mine" << false;
    QTest::newRow("plan, other kept") << "plan" << int(Answer::No) << "Theirs" << false;
    QTest::newRow("plan, mine written") << "plan" << int(Answer::Yes) << "Mine" << false;
}

void TestForeignWrites::editorAsksBeforeOverwriting()
{
    QFETCH(QString, editor);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(bool, open);
    // Owns the editor whichever branch made it. The raw pointers in title and save stay valid when
    // ownership moves here, since the object itself stays where it is.
    std::unique_ptr<QDialog> window;
    QLineEdit* title = nullptr;
    std::function<void()> save;
    QString table;
    QString key;
    QVariant id;
    CalendarStore store(m_t->dm);
    if (editor == "item") {
        // The new store is filled first, because the result of storedItem is dereferenced at once
        // below.
        QVERIFY(store.reload());
        table = QStringLiteral("TTask");
        // Events and tasks share TTask, but the event editor is found by TaskAutoID and the task
        // editor by TaskID.
        key = QStringLiteral("TaskAutoID");
        id = value(QStringLiteral("SELECT TaskAutoID FROM TTask WHERE TaskTitle = 'Dentist'"));
        auto item =
            std::make_unique<TcxSchedulerEventEditorForm>(m_t->context, store, *store.storedItem(id.toString()));
        item->showWindow();
        title = item->findChild<QLineEdit*>(QStringLiteral("teSubject"));
        save = [w = item.get()] { w->findChild<QAbstractButton*>(QStringLiteral("ButtonSaveClose"))->click(); };
        window = std::move(item);
    } else if (editor == "task") {
        table = QStringLiteral("TTask");
        key = QStringLiteral("TaskID");
        id = value(QStringLiteral("SELECT TaskID FROM TTask WHERE TaskTitle = 'Water plants'"));
        auto task = std::make_unique<TTaskFormModify>(m_t->context);
        TableRow row(m_t->dm, table);
        QVERIFY(row.open(key, id));
        task->LoadTask(row);
        task->SetModified(QStringLiteral("False"));
        task->show();
        title = task->findChild<QLineEdit*>(QStringLiteral("TaskTitle"));
        save = [w = task.get()] { w->findChild<QAbstractButton*>(QStringLiteral("ButtonSaveClose"))->click(); };
        window = std::move(task);
    } else {
        table = QStringLiteral("TPlan");
        key = QStringLiteral("PlanID");
        // init creates no plan, so this row is made here. PlanID is not among the inserted columns
        // and is therefore read back by title.
        m_t->dm.ExecSql(QStringLiteral("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanStatus, PlanTitle) "
                                       "VALUES (?, 1, '0', 'Learn Spanish')"),
                        {TDM::NewGuid()});
        id = value(QStringLiteral("SELECT PlanID FROM TPlan WHERE PlanTitle = 'Learn Spanish'"));
        auto plan = std::make_unique<TPlanAllForm>(m_t->context);
        QVERIFY(plan->loadPlan(id.toString()));
        plan->SetPlanModified(QStringLiteral("False"));
        plan->show();
        title = plan->findChild<QLineEdit*>(QStringLiteral("PlanTitle"));
        save = [w = plan.get()] { w->findChild<QAbstractButton*>(QStringLiteral("ButtonSaveClose"))->click(); };
        window = std::move(plan);
    }
    // Catches a child whose object name was not found and a query that returned no row, before
    // either is used.
    QVERIFY(title && id.isValid());
    const QString titleField =
        table == QLatin1String("TPlan") ? QStringLiteral("PlanTitle") : QStringLiteral("TaskTitle");
    // For a task this becomes UPDATE TTask SET TaskTitle = 'Theirs' WHERE TaskID = ?, with the key
    // bound as a parameter.
    QVERIFY(
        writeElsewhere(QStringLiteral("UPDATE %1 SET %2 = 'Theirs' WHERE %3 = ?").arg(table, titleField, key), {id}));
    // The row is found again by the key the other program left: a save of this editor gives the item a new one.
    const QVariant rowId = value(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(table, key), {id});
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Mine"));
    // Emptied so that the count of one below covers the save alone.
    m_t->prompter.messages.clear();
    m_t->prompter.setNextAnswer(Answer(answer));
    save();
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY2(m_t->prompter.messages.constFirst().contains(QStringLiteral("Another program changed")),
             qPrintable(m_t->prompter.messages.constFirst()));
    QCOMPARE(value(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(titleField, table), {rowId}).toString(),
             stored);
    QCOMPARE(window->isVisible(), open);
    // After Cancel the typed text must still be there for the user to go on with.
    if (open)
        QCOMPARE(title->text(), QStringLiteral("Mine"));
}

QTEST_MAIN(TestForeignWrites)
#include "tst_foreignwrites.moc"
