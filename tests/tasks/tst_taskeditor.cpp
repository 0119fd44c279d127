/*
 * Drives the task editor through its own widgets, looked up by object name, and checks three
 * outcomes: the rows in TTask, the questions and messages the prompter recorded, and whether the
 * window stayed open. Each test gets a fresh TaskRun with its own database, settings and prompter.
 * Editors come from newEditor() for an unsaved task, from openTask() for a stored row, or from the
 * main form's list through an editor runner. A click runs its slots before it returns, so a
 * prompter answer has to be set, or the database closed, before the click that depends on it.
 */
#include "TaskTestHelpers.h"

#include "../richedit/UnreadableBodies.h"

#include "mainwindow/HelpForm.h"
#include "mainwindow/Main.h"
#include "shared/BodyFields.h"
#include "tasks/TaskFormMod.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// Qt Test calls init() and cleanup() around every test function, and around every data row where a
// matching _data() function supplies rows, so no row sees what another one stored.
class TestTaskEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void newTaskSavedTwiceReopenedDeleted();
    void templateIdWithoutRow_data();
    void templateIdWithoutRow();
    void closeWithChanges_data();
    void closeWithChanges();
    void emptySubjectRefused_data();
    void emptySubjectRefused();
    void deleteNewTask_data();
    void deleteNewTask();
    void oddRowSavedUnchanged();
    void captionsAndHelp();
    void unreadableBodyKeptUntilWritten_data();
    void unreadableBodyKeptUntilWritten();
    void unreadableTemplateStartsEmpty();
    void deleteOpenedTask_data();
    void deleteOpenedTask();
    void failedSaveKeepsEditorOpen();

private:
    std::unique_ptr<TTaskFormModify> newEditor();
    static QString bodyText(TTaskFormModify& editor, const char* name);
    QString templateText(qint64 id);
    static void click(TTaskFormModify& editor, const char* button);
    std::unique_ptr<TTaskFormModify> openTask(qint64 id);

    // Owns the context the editors are built on. Tests keep their editors and forms as locals, so
    // these are gone before cleanup() releases the run.
    std::unique_ptr<TaskRun> m_run;
};

// A failed QVERIFY here makes Qt Test skip the test function, so tests may use m_run without
// checking it again.
void TestTaskEditor::init()
{
    m_run = std::make_unique<TaskRun>();
    QVERIFY(m_run->ok);
    m_run->writeTaskSettings(TaskRun::allChecked());
}

void TestTaskEditor::cleanup()
{
    m_run.reset();
}

// Setting the dates could count as a change, so the modified flag is cleared after it; from then
// on only what a test does makes the editor modified. The window is shown because the tests judge
// closing by isVisible().
std::unique_ptr<TTaskFormModify> TestTaskEditor::newEditor()
{
    auto editor = std::make_unique<TTaskFormModify>(m_run->t.context);
    editor->SetTaskDates(QDate(2024, 3, 6), QDate(2024, 3, 6));
    editor->SetModified("False");
    editor->show();
    return editor;
}

QString TestTaskEditor::bodyText(TTaskFormModify& editor, const char* name)
{
    return editor.findChild<RichBodyEdit*>(name)->toPlainText();
}

// Loads the template through a RichBodyEdit, the same widget class the editor uses, so the plain
// text compares directly with bodyText(). The marker text keeps a missing or unreadable template
// apart from one that is merely empty.
QString TestTaskEditor::templateText(qint64 id)
{
    TableRow row(m_run->t.dm, "TModule");
    RichBodyEdit body;
    if (!row.open("ModuleID", id) || row.isEmpty() || !LoadBodyFromField(body, row, "ModuleContent"))
        return "<no template>";
    return body.toPlainText();
}

// Returns null when the row does not exist, so callers check the result first. The modified flag
// is cleared only after LoadTask(), so that loading does not count as an edit. When a body cannot
// be read, the prompter already holds that message by the time this returns.
std::unique_ptr<TTaskFormModify> TestTaskEditor::openTask(qint64 id)
{
    TableRow row(m_run->t.dm, "TTask");
    if (!row.open("TaskID", id) || row.isEmpty())
        return nullptr;
    auto editor = std::make_unique<TTaskFormModify>(m_run->t.context);
    editor->LoadTask(row);
    editor->SetModified("False");
    editor->show();
    // A dialog shows its first field selected; the tests add their words after the title.
    editor->findChild<QLineEdit*>("TaskTitle")->end(false);
    return editor;
}

// Sends a real press and release, so the button's slots, and the questions they ask, have finished
// when this returns.
void TestTaskEditor::click(TTaskFormModify& editor, const char* button)
{
    QTest::mouseClick(editor.findChild<QPushButton*>(button), Qt::LeftButton);
}

// Follows one task through its life: created from the toolbar, saved twice, reopened from the list
// and deleted. Content and analysis both start from template 5, the TaskZJ body from template 8.
void TestTaskEditor::newTaskSavedTwiceReopenedDeleted()
{
    const QString contentTemplate = templateText(5);
    const QString summaryTemplate = templateText(8);
    QVERIFY(!contentTemplate.isEmpty() && contentTemplate != "<no template>");
    TMainForm form(m_run->t.context);
    form.show();
    TFrameTaskList* list = form.taskList();
    QVERIFY(list);

    // New Task from the Tasks toolbar: template bodies, edited, saved twice.
    bool ran = false;
    // The list hands the editor it made to this runner, so the test can work in it while the
    // toolbar action is still being carried out.
    list->setEditorRunner([&](TTaskFormModify& editor) {
        ran = true;
        // QVERIFY and QCOMPARE leave the function with a plain return, which a lambda returning
        // int does not allow. The inner void lambda gives them somewhere to return from; a failed
        // check ends only that inner part.
        [&] {
            QVERIFY(!editor.isModified());
            QCOMPARE(bodyText(editor, "TaskContent"), contentTemplate);
            QCOMPARE(bodyText(editor, "TaskAnalysis"), contentTemplate);
            QCOMPARE(bodyText(editor, "TaskZJ"), summaryTemplate);
            QCOMPARE(editor.findChild<QDateEdit*>("TaskStartDate")->date(), QDate(2024, 3, 6));
            QCOMPARE(editor.findChild<QComboBox*>("TaskPRI")->currentText(), "Normal");
            // Index -1 means no type is chosen. It is stored as null, as the TaskType check
            // further down shows.
            QCOMPARE(editor.findChild<QComboBox*>("TaskType")->currentIndex(), -1);
            QTest::keyClicks(editor.findChild<QLineEdit*>("TaskTitle"), "  Plan the trip  ");
            QVERIFY(editor.isModified());
            auto* content = editor.findChild<RichBodyEdit*>("TaskContent");
            // Typing at the start puts the own words before the template text, which is what
            // startsWith() looks for after reopening.
            content->moveCursor(QTextCursor::Start);
            QTest::keyClicks(content, "Own words. ");
            // An emptied body must come back empty after reopening; the template may not be filled
            // in a second time.
            editor.findChild<RichBodyEdit*>("TaskAnalysis")->clear();
            editor.findChild<QComboBox*>("TaskStatus")->setCurrentIndex(1);
            click(editor, "ButtonSave");
            QVERIFY(!editor.isModified());
            // A change after the first save makes the second one do real work. It must update the
            // row just inserted, so the count afterwards is 1 and not 2.
            QTest::keyClicks(editor.findChild<QLineEdit*>("TaskTitle"), "!");
            click(editor, "ButtonSaveClose");
            QVERIFY(!editor.isVisible());
        }();
        return 0;
    });
    form.findChild<QAction*>("RzToolButtonTaskNewtask")->trigger();
    // Without this check, a command that never opened an editor would skip every check inside the
    // runner and go unnoticed.
    QVERIFY(ran);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 1);
    m_run->t.dm.OpenQuery("SELECT TaskTitle, TaskDisplay, TaskStartDate, TaskEndDate, TaskPRI, TaskStatus, AimRelate, "
                          "TaskType, RemindTime, OperateTime, length(TaskAutoID) FROM TTask");
    const DataSet& row = m_run->t.dm.DMQuery;
    QCOMPARE(row.value(0, 0).toString(), "  Plan the trip  !"); // stored with its blanks
    QCOMPARE(row.value(0, 1).toString(), "Y");
    QCOMPARE(row.value(0, 2).toString(), "2024-03-06 00:00:00");
    QCOMPARE(row.value(0, 3).toString(), "2024-03-06 00:00:00");
    // Codes are stored, not captions: the priority shown as "Normal" is 1, and the status chosen
    // by index 1 is also 1.
    QCOMPARE(row.value(0, 4).toString(), "1");
    QCOMPARE(row.value(0, 5).toString(), "1");
    QCOMPARE(row.value(0, 6).toString(), "0");
    QVERIFY(row.value(0, 7).isNull());
    QCOMPARE(row.value(0, 8).toString(), "1899-12-30 00:00:00");
    QCOMPARE(row.value(0, 9).toString(), "2024-03-06 00:00:00");
    QCOMPARE(row.value(0, 10).toInt(), 38);
    // The list re-opened its query: the new task shows.
    QCOMPARE(list->model()->rowCount(), 1);

    // Reopened: its own bodies, not the templates; then deleted.
    list->grid()->setCurrentSourceRow(0);
    // Reset so that the next QVERIFY(ran) speaks for the second runner and not for the first.
    ran = false;
    list->setEditorRunner([&](TTaskFormModify& editor) {
        ran = true;
        [&] {
            QVERIFY(!editor.isModified());
            // The stored title is "  Plan the trip  !". The editor shows it without the leading
            // blanks but keeps the two inner ones, and the delete question below quotes the title
            // as shown.
            QCOMPARE(editor.findChild<QLineEdit*>("TaskTitle")->text(), "Plan the trip  !");
            QVERIFY(bodyText(editor, "TaskContent").startsWith("Own words. "));
            QCOMPARE(bodyText(editor, "TaskAnalysis"), QString());
            QCOMPARE(bodyText(editor, "TaskZJ"), summaryTemplate);
            QCOMPARE(editor.findChild<QComboBox*>("TaskStatus")->currentText(), "In progress");
            // The question is asked during the click, so its answer has to be in place before it.
            m_run->t.prompter.setNextAnswer(Prompter::Answer::Yes);
            click(editor, "ButtonDel");
            QVERIFY(!editor.isVisible());
        }();
        return 0;
    });
    list->findChild<QAction*>("OpenTask1")->trigger();
    QVERIFY(ran);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 0);
    QCOMPARE(list->model()->rowCount(), 0);
    const QStringList asked{"Are you sure you want to delete this item? \"Plan the trip  !\""};
    // The prompter records everything from the start of the test. One single entry therefore also
    // proves that neither of the two saves asked or reported anything.
    QCOMPARE(m_run->t.prompter.messages, asked);
    QCOMPARE(m_run->t.prompter.deleteQuestions, asked);
}

// Three ways for a template setting to lead to no row: zero, an id that is not in the table, and
// text that is not a number.
void TestTaskEditor::templateIdWithoutRow_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("none") << QByteArray("0");
    QTest::newRow("no such row") << QByteArray("9999");
    QTest::newRow("not a number") << QByteArray("five");
}

void TestTaskEditor::templateIdWithoutRow()
{
    QFETCH(QByteArray, id);
    // Only the content template is misdirected. The analysis must still start from template 5, so
    // a bad id affects its own body and no other. The setting is written before the editor is
    // made, because the bodies are compared straight after that.
    m_run->writeTaskSettings("TaskModuleContent=" + id + "\n");
    auto editor = newEditor();
    QCOMPARE(bodyText(*editor, "TaskContent"), QString());
    QCOMPARE(bodyText(*editor, "TaskAnalysis"), templateText(5));
}

// The column "open" stands for three things at once: the window is visible, its changes are still
// pending, and no refresh was signalled. The column "rows" is the number of tasks saved. For "no"
// that gives a closed window, a cleared modified flag and 0 rows.
void TestTaskEditor::closeWithChanges_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("rows");
    QTest::newRow("yes") << Prompter::Answer::Yes << false << false << 1;
    QTest::newRow("no") << Prompter::Answer::No << false << false << 0;
    QTest::newRow("cancel") << Prompter::Answer::Cancel << false << true << 0;
    QTest::newRow("close box, cancel") << Prompter::Answer::Cancel << true << true << 0;
    QTest::newRow("close box, yes") << Prompter::Answer::Yes << true << false << 1;
}

void TestTaskEditor::closeWithChanges()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, closeBox);
    QFETCH(bool, open);
    QFETCH(int, rows);
    auto editor = newEditor();
    // The spy must be connected before the window closes, or the signal would be missed.
    QSignalSpy refreshed(editor.get(), &TTaskFormModify::taskQueryRefreshNeeded);
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "Call Sam");
    m_run->t.prompter.setNextAnswer(answer);
    if (closeBox)
        editor->close();
    else
        click(*editor, "ButtonClose");
    // value(0) gives an empty string when nothing was asked, so the comparison fails cleanly
    // instead of reading past the end of the list.
    QCOMPARE(m_run->t.prompter.messages.value(0), "Save Changes?");
    QCOMPARE(editor->isVisible(), open);
    QCOMPARE(editor->isModified(), open);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask WHERE TaskTitle = 'Call Sam'"), rows);
    // Closing signals a refresh even after "no", when nothing was saved; only a cancelled close
    // leaves the spy empty.
    QCOMPARE(refreshed.isEmpty(), open);
}

void TestTaskEditor::emptySubjectRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("save and close") << "ButtonSaveClose";
    QTest::newRow("close, yes") << "ButtonClose";
}

// A title of blanks alone counts as empty, although blanks around other text are stored. A refused
// save must leave the window open, the changes pending and the table empty.
void TestTaskEditor::emptySubjectRefused()
{
    QFETCH(QString, button);
    auto editor = newEditor();
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "   ");
    click(*editor, button.toLatin1().constData());
    // Searched for anywhere in the list, because the ButtonClose row has its question about saving
    // recorded as well.
    QVERIFY(m_run->t.prompter.messages.contains("Please Input Information!"));
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isModified());
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 0);
}

void TestTaskEditor::deleteNewTask_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("untouched") << false << QStringList();
    QTest::newRow("edited") << true << QStringList{"Are you sure you want to delete this item? \"draft\""};
}

// An untouched new task goes away without a question. Once a title is typed, the question is asked
// and quotes it, even though there is no row to delete in either case.
void TestTaskEditor::deleteNewTask()
{
    QFETCH(bool, edited);
    QFETCH(QStringList, messages);
    auto editor = newEditor();
    if (edited)
        QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "draft");
    click(*editor, "ButtonDel");
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_run->t.prompter.messages, messages);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 0);
}

void TestTaskEditor::oddRowSavedUnchanged()
{
    const qint64 id = m_run->addTask("odd", QDate(), QDate(), "7", "1");
    TMainForm form(m_run->t.context);
    form.show();
    TFrameTaskList* list = form.taskList();
    list->grid()->setCurrentSourceRow(0);
    list->setEditorRunner([&](TTaskFormModify& editor) {
        [&] {
            QCOMPARE(editor.findChild<QComboBox*>("TaskPRI")->currentText(), "7");
            QVERIFY(editor.findChild<QDateEdit*>("TaskStartDate")->text().trimmed().isEmpty());
            click(editor, "ButtonSaveClose");
        }();
        return 0;
    });
    list->OpenCurrentTask();
    QCOMPARE(
        m_run->count("SELECT count(*) FROM TTask WHERE TaskID = ? AND TaskPRI = '7' AND TaskStartDate IS NULL", {id}),
        1);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 1);
}

// A new editor is titled "Task - Untitled". Each typed title takes the place of the last word,
// without a save.
void TestTaskEditor::captionsAndHelp()
{
    auto editor = newEditor();
    // The window names the task, as its title is typed.
    QCOMPARE(editor->windowTitle(), "Task - Untitled");
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "Dentist");
    QCOMPARE(editor->windowTitle(), "Task - Dentist");
    QCOMPARE(editor->findChild<QPushButton*>("ButtonSaveClose")->text(), "Save and Close");
    QCOMPARE(editor->findChild<QLabel*>("LabelAimRelate")->text(), "Aim Related");
    QCOMPARE(editor->findChild<QLineEdit*>("TaskTitle")->accessibleName(), "Title");
    QCOMPARE(editor->findChild<QComboBox*>("TaskStatus")->count(), 5);
    QVERIFY(editor->findChild<QWidget*>("RzToolbarTools"));
    // The checks on the help window run after the click has returned, so opening help must not
    // block the editor.
    click(*editor, "ButtonHelp");
    // The help window shows the editor's page.
    QVERIFY(m_run->t.pf.helpForm());
    QVERIFY(m_run->t.pf.helpForm()->isVisible());
    QCOMPARE(m_run->t.pf.helpForm()->currentPage(), "Task-AddEdit-ui.htm");
}

void TestTaskEditor::unreadableBodyKeptUntilWritten_data()
{
    // The shared helper adds the columns "stored" and "editBody" that the test fetches.
    UnreadableBodies::addEditorRows();
}

// Stored bytes that cannot be read must survive a save unless the user writes something in their
// place. The blobs are put into the database directly and read back raw, so the comparison does
// not depend on how the editor shows them.
void TestTaskEditor::unreadableBodyKeptUntilWritten()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, editBody);
    const qint64 id = m_run->addTask("Notes", QDate(2024, 3, 6), QDate(2024, 3, 6));
    const QString db = m_run->t.dm.databasePath();
    RichBodyEdit readable;
    readable.setPlainText("Readable content");
    // Kept for the end of the test, where the content field must still hold exactly these bytes.
    const QByteArray content = BodyFormat::toBytes(*readable.document());
    QVERIFY(UnreadableBodies::storeBlob(db, "TTask", "TaskContent", "TaskID", id, content));
    QVERIFY(UnreadableBodies::storeBlob(db, "TTask", "TaskAnalysis", "TaskID", id, stored));

    auto editor = openTask(id);
    QVERIFY(editor);
    // The user is told which body could not be read, and only that one.
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    QVERIFY2(m_run->t.prompter.messages[0].contains("\"Task Analysis\""), qPrintable(m_run->t.prompter.messages[0]));
    QVERIFY(!m_run->t.prompter.messages[0].contains("\"Content\""));
    QCOMPARE(bodyText(*editor, "TaskContent"), "Readable content");
    auto* analysis = editor->findChild<RichBodyEdit*>("TaskAnalysis");
    QCOMPARE(analysis->toPlainText(), QString());
    // The second page is brought up and its body clicked in both kinds of rows: entering the body
    // without typing must not count as editing it.
    editor->findChild<QTabWidget*>("AdvOfficePager1")->setCurrentIndex(1);
    QTest::mouseClick(analysis->viewport(), Qt::LeftButton);
    if (editBody)
        QTest::keyClicks(analysis, "Fresh analysis");
    // The new title gives the save something to write in the rows where the body is left alone.
    // Without it, unchanged bytes would prove nothing about saving.
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), " renamed");
    click(*editor, "ButtonSave");
    QVERIFY(!editor->isModified());
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask WHERE TaskTitle = 'Notes renamed'"), 1);

    const auto after = UnreadableBodies::rawField(db, "TTask", "TaskAnalysis", "TaskID", id);
    QCOMPARE(after.type, "blob");
    if (editBody) {
        BodyDocument written;
        QVERIFY(BodyFormat::fromBytes(written, after.bytes));
        QCOMPARE(written.toPlainText(), "Fresh analysis");
    } else {
        QCOMPARE(after.bytes, stored);
    }
    // The other bodies were not edited: not rewritten either.
    QCOMPARE(UnreadableBodies::rawField(db, "TTask", "TaskContent", "TaskID", id).bytes, content);
    // addTask() left ZJ1 null, and a save must not turn that into a stored empty body.
    QCOMPARE(UnreadableBodies::rawField(db, "TTask", "ZJ1", "TaskID", id).type, "null");
}

void TestTaskEditor::unreadableTemplateStartsEmpty()
{
    const QByteArray rtf = UnreadableBodies::kinds().value(1).bytes;
    // Template 5 is overwritten before the editor is made, since the new task takes its template
    // text at that point.
    QVERIFY(UnreadableBodies::storeBlob(m_run->t.dm.databasePath(), "TModule", "ModuleContent", "ModuleID", 5, rtf));
    auto editor = newEditor();
    // A new task does not take over a template it cannot read: its body starts empty and is written so.
    auto* content = editor->findChild<RichBodyEdit*>("TaskContent");
    QCOMPARE(content->toPlainText(), QString());
    // Differs from opening a stored task, where the unreadable bytes are held on to. Here nothing
    // of the task's own could be lost, so the body counts as an ordinary empty one.
    QVERIFY(!content->holdsUnreadableBody());
    QVERIFY(content->placeholderText().isEmpty());
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "From a broken template");
    click(*editor, "ButtonSave");
    // The id is asked for after the save, when the task has a row to read from.
    const auto stored = UnreadableBodies::rawField(m_run->t.dm.databasePath(), "TTask", "TaskContent", "TaskID",
                                                   editor->taskId().toLongLong());
    QCOMPARE(stored.type, "blob");
    BodyDocument written;
    QVERIFY(BodyFormat::fromBytes(written, stored.bytes));
    // The field holds a readable document without text, neither null nor the template's bytes.
    QVERIFY(written.isEmpty());
}

void TestTaskEditor::deleteOpenedTask_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("rows");
    QTest::newRow("No keeps the task") << Prompter::Answer::No << false << true << 1;
    QTest::newRow("Yes deletes it") << Prompter::Answer::Yes << false << false << 0;
    QTest::newRow("store failing: window stays") << Prompter::Answer::Yes << true << true << 1;
}

// Deletes a stored task whose title has an unsaved change. The question must quote "Call Sam back"
// as shown in the window, not the stored "Call Sam".
void TestTaskEditor::deleteOpenedTask()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, storeFails);
    QFETCH(bool, open);
    QFETCH(int, rows);
    const qint64 id = m_run->addTask("Call Sam", QDate(2024, 3, 6), QDate(2024, 3, 6));
    auto editor = openTask(id);
    QVERIFY(editor);
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), " back");
    // The path is noted while the database is open, because it is needed to open it again further
    // down.
    const QString db = m_run->t.dm.databasePath();
    if (storeFails)
        m_run->t.dm.CloseDatabase();
    m_run->t.prompter.setNextAnswer(answer);
    click(*editor, "ButtonDel");
    QCOMPARE(m_run->t.prompter.deleteQuestions,
             QStringList{"Are you sure you want to delete this item? \"Call Sam back\""});
    QCOMPARE(editor->isVisible(), open);
    if (storeFails) {
        // The delete question was recorded first, so the error is the last message.
        QCOMPARE(m_run->t.prompter.messages.last(), "Error(Pls Close the Application and retry):TaskForm 012");
        QCOMPARE(editor->findChild<QLineEdit*>("TaskTitle")->text(), "Call Sam back");
        QVERIFY(editor->isModified());
        // Opened again so that the row count below can run; the failed delete must have left the
        // one row in place.
        QCOMPARE(m_run->t.dm.OpenDatabase(db), TDM::OpenResult::Opened);
    }
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), rows);
}

// With the database closed the save fails, and the typed title must not be lost: the window stays
// open, still modified, with its text intact.
void TestTaskEditor::failedSaveKeepsEditorOpen()
{
    const qint64 id = m_run->addTask("Call Sam", QDate(2024, 3, 6), QDate(2024, 3, 6));
    auto editor = openTask(id);
    QVERIFY(editor);
    const QString db = m_run->t.dm.databasePath();
    m_run->t.dm.CloseDatabase();
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), " back");
    click(*editor, "ButtonSaveClose");
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isModified());
    QCOMPARE(editor->findChild<QLineEdit*>("TaskTitle")->text(), "Call Sam back");
    QCOMPARE(m_run->t.prompter.messages, QStringList{"Error(Pls Close the Application and retry):TaskForm 022"});
    QCOMPARE(m_run->t.dm.OpenDatabase(db), TDM::OpenResult::Opened);
    // Looks for the old title, which shows that nothing of the failed save reached the table.
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask WHERE TaskTitle = 'Call Sam'"), 1);
}

QTEST_MAIN(TestTaskEditor)
#include "tst_taskeditor.moc"
