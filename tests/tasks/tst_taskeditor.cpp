#include "TaskTestHelpers.h"

#include "mainwindow/HelpForm.h"
#include "mainwindow/Main.h"
#include "shared/RichBodyField.h"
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
#include <QtTest>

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

private:
    std::unique_ptr<TTaskFormModify> newEditor();
    static QString bodyText(TTaskFormModify& editor, const char* name);
    QString templateText(qint64 id);
    static void click(TTaskFormModify& editor, const char* button);

    std::unique_ptr<TaskRun> m_run;
};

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

QString TestTaskEditor::templateText(qint64 id)
{
    TableRow row(m_run->t.dm, "TModule");
    RichBodyEdit body;
    if (!row.open("ModuleID", id) || row.isEmpty() || !LoadBodyFromField(body, row, "ModuleContent"))
        return "<no template>";
    return body.toPlainText();
}

void TestTaskEditor::click(TTaskFormModify& editor, const char* button)
{
    QTest::mouseClick(editor.findChild<QPushButton*>(button), Qt::LeftButton);
}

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
    list->setEditorRunner([&](TTaskFormModify& editor) {
        ran = true;
        [&] {
            QVERIFY(!editor.isModified());
            QCOMPARE(bodyText(editor, "TaskContent"), contentTemplate);
            QCOMPARE(bodyText(editor, "TaskAnalysis"), contentTemplate);
            QCOMPARE(bodyText(editor, "TaskZJ"), summaryTemplate);
            QCOMPARE(editor.findChild<QDateEdit*>("TaskStartDate")->date(), QDate(2024, 3, 6));
            QCOMPARE(editor.findChild<QComboBox*>("TaskPRI")->currentText(), "Normal");
            QCOMPARE(editor.findChild<QComboBox*>("TaskType")->currentIndex(), -1);
            QTest::keyClicks(editor.findChild<QLineEdit*>("TaskTitle"), "  Plan the trip  ");
            QVERIFY(editor.isModified());
            auto* content = editor.findChild<RichBodyEdit*>("TaskContent");
            content->moveCursor(QTextCursor::Start);
            QTest::keyClicks(content, "Own words. ");
            editor.findChild<RichBodyEdit*>("TaskAnalysis")->clear();
            editor.findChild<QComboBox*>("TaskStatus")->setCurrentIndex(1);
            click(editor, "ButtonSave");
            QVERIFY(!editor.isModified());
            QTest::keyClicks(editor.findChild<QLineEdit*>("TaskTitle"), "!");
            click(editor, "ButtonSaveClose");
            QVERIFY(!editor.isVisible());
        }();
        return 0;
    });
    form.findChild<QAction*>("RzToolButtonTaskNewtask")->trigger();
    QVERIFY(ran);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask"), 1);
    m_run->t.dm.OpenQuery("SELECT TaskTitle, TaskDisplay, TaskStartDate, TaskEndDate, TaskPRI, TaskStatus, AimRelate, "
                          "TaskType, RemindTime, OperateTime, length(TaskAutoID) FROM TTask");
    const DataSet& row = m_run->t.dm.DMQuery;
    QCOMPARE(row.value(0, 0).toString(), "  Plan the trip  !"); // stored with its blanks
    QCOMPARE(row.value(0, 1).toString(), "Y");
    QCOMPARE(row.value(0, 2).toString(), "2024-03-06 00:00:00");
    QCOMPARE(row.value(0, 3).toString(), "2024-03-06 00:00:00");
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
    ran = false;
    list->setEditorRunner([&](TTaskFormModify& editor) {
        ran = true;
        [&] {
            QVERIFY(!editor.isModified());
            QCOMPARE(editor.findChild<QLineEdit*>("TaskTitle")->text(), "Plan the trip  !");
            QVERIFY(bodyText(editor, "TaskContent").startsWith("Own words. "));
            QCOMPARE(bodyText(editor, "TaskAnalysis"), QString());
            QCOMPARE(bodyText(editor, "TaskZJ"), summaryTemplate);
            QCOMPARE(editor.findChild<QComboBox*>("TaskStatus")->currentText(), "In progress");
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
    QCOMPARE(m_run->t.prompter.messages, QStringList{"Are you sure you want to delete this item?"});
}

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
    m_run->writeTaskSettings("TaskModuleContent=" + id + "\n");
    auto editor = newEditor();
    QCOMPARE(bodyText(*editor, "TaskContent"), QString());
    QCOMPARE(bodyText(*editor, "TaskAnalysis"), templateText(5));
}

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
    QSignalSpy refreshed(editor.get(), &TTaskFormModify::taskQueryRefreshNeeded);
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "Call Sam");
    m_run->t.prompter.setNextAnswer(answer);
    if (closeBox)
        editor->close();
    else
        click(*editor, "ButtonClose");
    QCOMPARE(m_run->t.prompter.messages.value(0), "Save Changes?");
    QCOMPARE(editor->isVisible(), open);
    QCOMPARE(editor->isModified(), open);
    QCOMPARE(m_run->count("SELECT count(*) FROM TTask WHERE TaskTitle = 'Call Sam'"), rows);
    QCOMPARE(refreshed.isEmpty(), open);
}

void TestTaskEditor::emptySubjectRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("save and close") << "ButtonSaveClose";
    QTest::newRow("close, yes") << "ButtonClose";
}

void TestTaskEditor::emptySubjectRefused()
{
    QFETCH(QString, button);
    auto editor = newEditor();
    QTest::keyClicks(editor->findChild<QLineEdit*>("TaskTitle"), "   ");
    click(*editor, button.toLatin1().constData());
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
    QTest::newRow("edited") << true << QStringList{"Are you sure you want to delete this item?"};
}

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

void TestTaskEditor::captionsAndHelp()
{
    auto editor = newEditor();
    QCOMPARE(editor->windowTitle(), "Tasks");
    QCOMPARE(editor->findChild<QPushButton*>("ButtonSaveClose")->text(), "Save and Close");
    QCOMPARE(editor->findChild<QLabel*>("LabelAimRelate")->text(), "Aim Relate");
    QCOMPARE(editor->findChild<QLineEdit*>("TaskTitle")->accessibleName(), "Title");
    QCOMPARE(editor->findChild<QComboBox*>("TaskStatus")->count(), 5);
    QVERIFY(editor->findChild<QWidget*>("RzToolbarTools"));
    click(*editor, "ButtonHelp");
    // The help window shows the editor's page.
    QVERIFY(m_run->t.pf.helpForm());
    QVERIFY(m_run->t.pf.helpForm()->isVisible());
    QCOMPARE(m_run->t.pf.helpForm()->currentPage(), "Task-AddEdit-ui.htm");
}

QTEST_MAIN(TestTaskEditor)
#include "tst_taskeditor.moc"
