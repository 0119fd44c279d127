/*
 * Works the import and export commands as a user would: it triggers two menu actions, answers
 * their questions from test members, and reads the outcome from the recorded messages, the written
 * files and the database. init() opens a database and ties the commands to a window and two
 * actions. A test then fills m_paths and m_choice before it triggers an action, because the
 * choosers read them at that moment. The last test leaves the commands aside and operates the
 * export dialog through its named widgets.
 */
#include "core/storage/DateText.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ExportDialog.h"

#include "TestContext.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

class TestExchangeCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test slot, so a test starts with its
    // own database and window.
    void init();
    void cleanup();

    void exportAndImportThroughTheMenu();
    void badFileSaysWhyAndChangesNothing();
    void cancelledChoicesDoNothing();
    void exportDialogChoice();

private:
    int taskCount();

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<QWidget> m_window;
    // These three point to objects built in init() with m_window as parent or argument; do not use
    // them after cleanup().
    ExchangeCommands* m_commands = nullptr;
    QAction* m_import = nullptr;
    QAction* m_export = nullptr;
    // Answers for the file chooser, taken from the front, one per question. An empty list answers
    // with an empty path, which stands for a cancelled file dialog.
    QStringList m_paths;
    // Answer of the export chooser; no value stands for a cancelled choice.
    std::optional<ICalExportChoice> m_choice;
    QTemporaryDir m_files;
};

void TestExchangeCommands::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + "/dcrndb.sp"), TDM::OpenResult::Opened);
    m_window = std::make_unique<QWidget>();
    m_import = new QAction(m_window.get());
    m_export = new QAction(m_window.get());
    m_commands = new ExchangeCommands(m_t->context, m_window.get());
    m_commands->attach(m_import, m_export);
    // The test object lives on between tests, so answers left over from the test before must go.
    m_paths.clear();
    m_choice = ICalExportChoice();
    // The lambdas capture this and look at the members when called, so a test can change its
    // answers after init().
    m_commands->setFileChooser([this](QWidget*, bool) { return m_paths.isEmpty() ? QString() : m_paths.takeFirst(); });
    m_commands->setExportChooser([this](QWidget*) { return m_choice; });
}

void TestExchangeCommands::cleanup()
{
    // The window goes first, because the commands created with it were given m_t->context.
    m_window.reset();
    m_t.reset();
}

int TestExchangeCommands::taskCount()
{
    DataSet set;
    // A failed query gives -1, so it cannot pass for an empty table.
    return m_t->dm.OpenQueryInto(set, "SELECT COUNT(*) FROM TTask") ? set.value(0, 0).toInt() : -1;
}

void TestExchangeCommands::exportAndImportThroughTheMenu()
{
    QCOMPARE(m_import->text(), "Import...");
    QCOMPARE(m_export->text(), "Export...");
    QVERIFY(m_t->dm.insertRows("TTask", {"TaskAutoID", "TaskTitle", "TaskDisplay", "TaskStatus"},
                               {{TDM::NewGuid(), "Call the bank", "Y", "1"}}));
    const QString path = m_files.filePath("tasks.ics");
    m_paths = {path};
    m_choice->kinds = ICalResources::Tasks;
    m_export->trigger();
    // value(0) gives an empty string when no message came, so the comparison fails with a readable
    // text instead of an index out of range.
    QCOMPARE(m_t->prompter.messages.value(0), "1 records were exported to " + QDir::toNativeSeparators(path) + ".");
    QVERIFY(TestFolders::readFile(path).contains("SUMMARY:Call the bank"));

    // With the exported row gone, the import has to add it again; otherwise the summary would say
    // updated.
    QCOMPARE(m_t->dm.ExecSql("DELETE FROM TTask"), 1);
    QSignalSpy imported(m_commands, &ExchangeCommands::imported);
    m_paths = {path};
    m_import->trigger();
    QCOMPARE(imported.count(), 1);
    QCOMPARE(m_t->prompter.messages.value(1), "The file was imported.\n"
                                              "Added: 0 calendar items, 1 tasks, 0 plans.\n"
                                              "Updated: 0 calendar items, 0 tasks, 0 plans.");
    QCOMPARE(taskCount(), 1);

    // Read again, the file updates what it made; what another program wrote and the model cannot hold is listed.
    QByteArray text = TestFolders::readFile(path);
    text.replace("END:VTODO", "ATTENDEE:mailto:someone@example.org\r\nEND:VTODO");
    TestFolders::writeFile(path, text);
    m_paths = {path};
    m_import->trigger();
    QCOMPARE(m_t->prompter.messages.value(2), "The file was imported.\n"
                                              "Added: 0 calendar items, 0 tasks, 0 plans.\n"
                                              "Updated: 0 calendar items, 1 tasks, 0 plans.\n"
                                              "Not kept, as Daycairn cannot hold them:\n"
                                              "  1 \u00d7 VTODO: ATTENDEE");
    QCOMPARE(taskCount(), 1);
}

void TestExchangeCommands::badFileSaysWhyAndChangesNothing()
{
    const QString path = m_files.filePath("bad.ics");
    TestFolders::writeFile(path, "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:ok\r\nEND:VTODO\r\n"
                                 "BEGIN:VEVENT\r\nDTSTART:soon\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    QSignalSpy imported(m_commands, &ExchangeCommands::imported);
    m_paths = {path};
    m_import->trigger();
    QCOMPARE(imported.count(), 0);
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY2(m_t->prompter.messages[0].startsWith("The file was not imported and nothing was changed:\n"
                                                  "line 6: DTSTART of the VEVENT that begins at line 5 cannot be read"),
             qPrintable(m_t->prompter.messages[0]));
    QCOMPARE(taskCount(), 0);

    // A folder is no file to read.
    m_paths = {m_files.path()};
    m_import->trigger();
    QVERIFY(m_t->prompter.messages.value(1).endsWith("is not a file"));
}

void TestExchangeCommands::cancelledChoicesDoNothing()
{
    // Three ways to cancel: import without a path, export without a choice though a path is
    // waiting, and export with a choice but no path. None may leave a message or a file.
    m_import->trigger();
    m_choice.reset();
    m_paths = {m_files.filePath("never.ics")};
    m_export->trigger();
    m_choice = ICalExportChoice();
    m_paths.clear();
    m_export->trigger();
    QVERIFY(m_t->prompter.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(m_files.filePath("never.ics")));
}

void TestExchangeCommands::exportDialogChoice()
{
    ExportDialog dialog(m_t->language, QDate(2024, 3, 6));
    auto* calendar = dialog.findChild<QCheckBox*>("exportCalendar");
    auto* tasks = dialog.findChild<QCheckBox*>("exportTasks");
    auto* plans = dialog.findChild<QCheckBox*>("exportPlans");
    auto* range = dialog.findChild<QCheckBox*>("exportRange");
    auto* from = dialog.findChild<QDateEdit*>("exportFrom");
    auto* to = dialog.findChild<QDateEdit*>("exportTo");
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(calendar && tasks && plans && range && from && to && ok);

    // A new dialog offers the three kinds and no range; its two dates are then invalid and the
    // date fields disabled.
    QCOMPARE(dialog.choice().kinds, unsigned(ICalResources::Calendar | ICalResources::Tasks | ICalResources::Plans));
    QVERIFY(!dialog.choice().from.isValid() && !dialog.choice().to.isValid());
    QVERIFY(!from->isEnabled());

    calendar->setChecked(false);
    plans->setChecked(false);
    QCOMPARE(dialog.choice().kinds, unsigned(ICalResources::Tasks));
    // With no kind left there is nothing to export, so OK has to be off until one is ticked again.
    tasks->setChecked(false);
    QVERIFY(!ok->isEnabled());
    tasks->setChecked(true);
    QVERIFY(ok->isEnabled());

    range->setChecked(true);
    QVERIFY(from->isEnabled());
    // The dates are entered the wrong way round, 1 May to 1 April; choice() has to return them in
    // order.
    from->setDate(QDate(2024, 5, 1));
    to->setDate(QDate(2024, 4, 1));
    QCOMPARE(dialog.choice().from, QDate(2024, 4, 1));
    QCOMPARE(dialog.choice().to, QDate(2024, 5, 1));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc file must be included below the
// class.
QTEST_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
