/*
 * Exercises backup and restore from the menu, the backup made on exit, the options that control
 * it, and a save that has to wait for a locked database. Before each test init() opens a new
 * database with one account and attaches the commands to two actions. File dialogs are replaced by
 * the queue m_files and questions by a recording prompter, so a test queues its answers first,
 * then triggers an action, then checks messages, task rows and files.
 */
#include "TestContext.h"

#include "app/BusyNotice.h"
#include "core/account/Account.h"
#include "core/storage/Backup.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettingsKeys.h"
#include "mainwindow/DataBackupCommands.h"
#include "options/ConfigForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

class TestBackupCommands final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void backupThenRestoreFromTheMenu();
    void restoreRefusesAForeignFile();
    void backupOnExitKeepsTheNewestCopies_data();
    void backupOnExitKeepsTheNewestCopies();
    void optionsWindowSavesTheExitBackup();
    void saveWaitsForAnotherProgramVisibly_data();
    void saveWaitsForAnotherProgramVisibly();

private:
    int taskCount();
    bool addTask(const QString& title);
    QString folder() const { return m_t->folders.dataFolder(); }

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<QWidget> m_window;
    DataBackupCommands* m_commands = nullptr;
    // Both actions are children of m_window and die with it, so the pointers are stale between
    // cleanup() and the next init().
    QAction* m_backup = nullptr;
    QAction* m_restore = nullptr;
    QStringList m_files; // answers of the file dialogs, in order
};

void TestBackupCommands::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(folder())), TDM::OpenResult::Opened);
    QVERIFY(Account::addAccount(m_t->dm, QStringLiteral("Ann"), QStringLiteral("secret")));
    m_t->settings.setDataFolder(folder());
    m_t->settings.LoadUserSettings();
    m_window = std::make_unique<QWidget>();
    m_backup = new QAction(m_window.get());
    m_restore = new QAction(m_window.get());
    // Starts hidden so that the visibility check in backupThenRestoreFromTheMenu() can only pass
    // if attach() shows it.
    m_backup->setVisible(false);
    m_commands = new DataBackupCommands(m_t->context, m_window.get());
    m_commands->attach(m_backup, m_restore);
    // The test object lives through all tests, so paths left over by an earlier one have to go.
    m_files.clear();
    // Saving and opening draw from the same queue, so paths must be queued in the order the
    // dialogs come. An empty queue gives an empty string, as a cancelled QFileDialog does.
    m_commands->setFileChooser(
        [this](QWidget*, bool, const QString&) { return m_files.isEmpty() ? QString() : m_files.takeFirst(); });
}

void TestBackupCommands::cleanup()
{
    // The commands were given m_t->context, so the window goes before the context.
    m_window.reset();
    m_t.reset();
}

int TestBackupCommands::taskCount()
{
    m_t->dm.OpenQuery(QStringLiteral("SELECT count(*) FROM TTask"));
    const int count = m_t->dm.DMQuery.value(0, 0).toInt();
    // Leaves no open result on the shared query when the caller goes on to write or restore.
    m_t->dm.DMQuery.close();
    return count;
}

bool TestBackupCommands::addTask(const QString& title)
{
    TDM::Transaction work(m_t->dm);
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle) VALUES (?, ?)"), {TDM::NewGuid(), title});
    // The result of the commit is the result of the save; saveWaitsForAnotherProgramVisibly()
    // relies on false when the wait is cancelled.
    return work.commit();
}

void TestBackupCommands::backupThenRestoreFromTheMenu()
{
    QVERIFY(m_backup->isVisible());
    QVERIFY(m_restore->isVisible());
    QCOMPARE(m_backup->text(), QStringLiteral("Backup Data..."));
    QVERIFY(addTask(QStringLiteral("first")));
    // Later counts are compared with this one: saved + 1 with the second task, saved again once
    // the restore has dropped it.
    const int saved = taskCount();

    // A name typed without a suffix gets the backup suffix.
    m_files << m_t->folders.programFolder() + QStringLiteral("mine");
    m_backup->trigger();
    const QString file = m_t->folders.programFolder() + QStringLiteral("mine.dcbak");
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(m_t->prompter.messages.last().startsWith(QStringLiteral("The backup was saved:")));

    QVERIFY(addTask(QStringLiteral("second")));
    QSignalSpy restored(m_commands, &DataBackupCommands::restored);
    m_files << file;
    // The refused attempt must leave the second task in place and emit nothing.
    m_t->prompter.setNextAnswer(Prompter::Answer::No);
    m_restore->trigger();
    QCOMPARE(taskCount(), saved + 1);
    QCOMPARE(restored.count(), 0);
    QVERIFY(m_t->prompter.messages.last().contains(QLatin1String("\"Ann\"")));
    // When the backup was made, in the form every window shows a moment.
    static const QRegularExpression moment(QStringLiteral(R"(\b\d{4}-\d\d-\d\d \d\d:\d\d\b)"));
    QVERIFY2(moment.match(m_t->prompter.messages.last()).hasMatch(), qPrintable(m_t->prompter.messages.last()));
    QVERIFY(!m_t->prompter.messages.last().contains(QLatin1String("another account")));

    m_files << file;
    m_restore->trigger();
    QCOMPARE(restored.count(), 1);
    QCOMPARE(taskCount(), saved);
    QVERIFY(m_t->prompter.messages.last().startsWith(QStringLiteral("The backup was restored.")));
    QVERIFY(m_t->dm.isConnected());
    // The accepted restore keeps a copy of the data it replaces. Exactly one copy shows that the
    // attempt answered No made none.
    const QStringList kept = Backup::listBackups(Backup::backupFolder(folder()), QStringLiteral("before-restore-"));
    QCOMPARE(kept.size(), 1);
    QVERIFY(m_t->prompter.messages.last().contains(kept.first()));
}

void TestBackupCommands::restoreRefusesAForeignFile()
{
    QVERIFY(addTask(QStringLiteral("mine")));
    const QByteArray database = TestFolders::readFile(ProgramSettings::databasePath(folder()));
    QSignalSpy restored(m_commands, &DataBackupCommands::restored);
    m_files << ProgramSettings::userSettingsPath(folder());
    // One more message means the refusal came straight away, without a question before it.
    const qsizetype asked = m_t->prompter.messages.size();
    m_restore->trigger();
    QCOMPARE(m_t->prompter.messages.size(), asked + 1);
    QVERIFY2(m_t->prompter.messages.last().startsWith(
                 QStringLiteral("The backup was not restored and nothing was changed:")),
             qPrintable(m_t->prompter.messages.last()));
    QVERIFY(m_t->prompter.messages.last().contains(QLatin1String("The file is not a Daycairn backup")));
    QCOMPARE(restored.count(), 0);
    QCOMPARE(TestFolders::readFile(ProgramSettings::databasePath(folder())), database);
    // No backup folder means no before-restore copy was made for a file that was turned down.
    QVERIFY(!QFileInfo::exists(Backup::backupFolder(folder())));
}

void TestBackupCommands::backupOnExitKeepsTheNewestCopies_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("expected");
    // Four backups are attempted in each row, so the expected number is the smaller of keep and 4,
    // or 0 when switched off.
    QTest::newRow("off") << false << 3 << 0;
    QTest::newRow("keep 2") << true << 2 << 2;
    QTest::newRow("keep more than made") << true << 9 << 4;
}

void TestBackupCommands::backupOnExitKeepsTheNewestCopies()
{
    QFETCH(bool, enabled);
    QFETCH(int, keep);
    QFETCH(int, expected);
    {
        IniFile ini(m_t->settings.filePath());
        QVERIFY(ini.writeBool(QLatin1String(UserKeys::Main), QLatin1String(UserKeys::MainBackupOnExit), enabled));
        QVERIFY(ini.writeInteger(QLatin1String(UserKeys::Main), QLatin1String(UserKeys::MainBackupKeep), keep));
    }
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(addTask(QStringLiteral("exit %1").arg(i)));
        m_commands->backupOnExit();
        const QStringList now = Backup::listBackups(Backup::backupFolder(folder()), DataBackupCommands::exitPrefix());
        // The list is taken as newest first, so prepending keeps made in the same order. With keep
        // 2, made ends as copies 4, 3, 2, 1 and its first two, 4 and 3, must be left.
        if (enabled)
            made.prepend(now.value(0));
    }
    const QStringList left = Backup::listBackups(Backup::backupFolder(folder()), DataBackupCommands::exitPrefix());
    QCOMPARE(left, made.mid(0, expected));
    if (enabled) {
        // The newest holds the last task.
        BackupInfo info;
        QVERIFY(Backup::inspect(left.first(), &info).ok());
        TDM copy;
        QCOMPARE(copy.OpenDatabase(left.first()), TDM::OpenResult::Opened);
        copy.OpenQuery(QStringLiteral("SELECT count(*) FROM TTask WHERE TaskTitle = 'exit 3'"));
        QCOMPARE(copy.DMQuery.value(0, 0).toInt(), 1);
    }
    // A backup on exit must not ask or report anything.
    QCOMPARE(m_t->prompter.messages, QStringList());
}

void TestBackupCommands::optionsWindowSavesTheExitBackup()
{
    TConfigFor window(m_t->context);
    window.show();
    auto* exit = window.findChild<QCheckBox*>(QStringLiteral("RzCheckBoxBackupExit"));
    auto* keep = window.findChild<QSpinBox*>(QStringLiteral("SpinBackupKeep"));
    QVERIFY(exit && keep);
    QVERIFY(!exit->isChecked());
    QCOMPARE(keep->value(), UserKeys::MainBackupKeepDefault);
    QCOMPARE(exit->text(), QStringLiteral("Backup data on exit, keeping the last"));
    exit->setChecked(true);
    keep->setValue(7);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("RzButtonConfirm")), Qt::LeftButton);
    // Reads the file itself. The defaults false and 0 differ from the expected values, so a key
    // that was not written fails the test.
    const IniFile ini(m_t->settings.filePath());
    QCOMPARE(ini.readBool(QLatin1String(UserKeys::Main), QLatin1String(UserKeys::MainBackupOnExit), false), true);
    QCOMPARE(ini.readInteger(QLatin1String(UserKeys::Main), QLatin1String(UserKeys::MainBackupKeep), 0), 7);
}

void TestBackupCommands::saveWaitsForAnotherProgramVisibly_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the other program ends its write") << false;
    QTest::newRow("the user cancels") << true;
}

// Another connection holds the write lock (as an import from the command line does): the program's save waits,
// says so after a second with Cancel, and either lands once the lock is free or fails as busy when cancelled.
void TestBackupCommands::saveWaitsForAnotherProgramVisibly()
{
    QFETCH(bool, cancel);
    BusyNotice notice(m_t->language);
    TDM other;
    QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(folder())), TDM::OpenResult::Opened);
    // Held by pointer so that the lock can be ended at a chosen moment. In the cancel row it is
    // never committed, so the other program's task is not stored either.
    auto lock = std::make_unique<TDM::Transaction>(other);
    QVERIFY(lock->ok());
    other.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle) VALUES (?, 'other')"), {TDM::NewGuid()});

    QString shownText;
    bool tried = false;
    // addTask() below blocks in its wait, and this timer fires from inside that wait. At 1500 ms
    // the notice, due after one second, is already up.
    QTimer::singleShot(1500, this, [&] {
        if (QProgressDialog* dialog = notice.dialog()) {
            shownText = dialog->labelText();
            tried = true;
            if (cancel)
                dialog->cancel();
        }
        // The statement of this program refuses to run from inside its own wait.
        QVERIFY(m_t->dm.nativeHandle() == nullptr);
        // Committing frees the lock and lets the waiting save finish. In the cancel row the lock
        // stays, so only the cancel can end the wait.
        if (!cancel)
            QVERIFY(lock->commit());
    });
    const bool saved = addTask(QStringLiteral("mine"));
    QVERIFY(tried);
    QCOMPARE(shownText, QStringLiteral("Waiting for another program using this data folder..."));
    QCOMPARE(saved, !cancel);
    QCOMPARE(m_t->dm.lastErrorBusy(), cancel);
    lock.reset();
    QTRY_VERIFY(notice.dialog() == nullptr);
    m_t->dm.OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskTitle"));
    // Both tasks are there after a normal wait; after a cancel neither is, since both transactions
    // were dropped.
    QCOMPARE(m_t->dm.DMQuery.recordCount(), cancel ? 0 : 2);
    m_t->dm.DMQuery.close();
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below.
QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
