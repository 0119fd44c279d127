/*
 * Runs the built command line program as a process of its own and checks its exit status, its
 * output and what it left in the data folder. The test keeps a connection to the same folder, as
 * the running program would, to prepare rows and to read the results back. Passwords go in on
 * standard input, ended by a line break. The expected statuses are 0 for success, 1 for work that
 * failed or a bad file, 2 for input that cannot be used, 3 for a refused account or password and 4
 * for a missing folder or file. Tests that need something to happen during a run start QProcess
 * themselves, since runCli() waits for the end.
 */
#include "CliRunner.h"
#include "TestSupport.h"

#include "core/account/Account.h"
#include "core/account/PasswordHash.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

class TestCli final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exitStatuses_data();
    void exitStatuses();
    void helpForEachCommand_data();
    void helpForEachCommand();
    void legacyPlainPasswordIsAcceptedAndHashed();
    void backupThenRestore();
    void searchFindsRecordsWrittenByTheProgram();
    void addWritesTheRecordTheLineNames();
    void exportThenImportIntoAnEmptyAccount();
    void importRefusesABrokenFileWhole();
    void check_data();
    void check();
    void backupWhileTheProgramWrites();
    void passwordsAreTakenWholeOrRefused_data();
    void passwordsAreTakenWholeOrRefused();
    void exportIsPrivateAndTellsWhyItFailed();
    void processesSideBySideWaitForEachOther();

private:
    bool addTask(const QString& title, int bodyBytes = 0);
    QStringList titles();
    QString folder() const { return m_folders->dataFolder(); }

    // Declared before the connection, so it outlives it when the object is destroyed.
    std::unique_ptr<TestFolders> m_folders;
    // The program's connection: it holds the folder open while the command line works on it.
    std::unique_ptr<TDM> m_dm;
};

void TestCli::init()
{
    // The order is fixed: the folder brings the database, the connection opens it, and the account
    // is added through that connection. Tests below log in as Ann with the password "secret".
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(folder())), TDM::OpenResult::Opened);
    QVERIFY(Account::addAccount(*m_dm, QStringLiteral("Ann"), QStringLiteral("secret")));
}

void TestCli::cleanup()
{
    // The connection goes first, while the folder it works in still exists.
    m_dm.reset();
    m_folders.reset();
}

// Adds a task dated 14 March 2026, a date that the search and import tests expect. bodyBytes fills
// the content, to make the database large where a test needs size or time. The result is that of
// the commit.
bool TestCli::addTask(const QString& title, int bodyBytes)
{
    TDM::Transaction work(*m_dm);
    m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStartDate, TaskContent) "
                                 "VALUES (?, ?, 'Y', ?, ?)"),
                  {TDM::NewGuid(), title, DateText::storedDate(QDate(2026, 3, 14)), QByteArray(bodyBytes, 'x')});
    return work.commit();
}

// Reads through the test's own connection, so it shows what another process has committed. The
// list is sorted by title. A query that fails leaves the data set closed, the loop does not run
// and the list is empty.
QStringList TestCli::titles()
{
    QStringList result;
    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskTitle"));
    for (m_dm->DMQuery.first(); m_dm->DMQuery.isOpen() && !m_dm->DMQuery.eof(); m_dm->DMQuery.next())
        result.append(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")));
    m_dm->DMQuery.close();
    return result;
}

// Qt Test calls this before init(), when there is no folder yet. The rows therefore carry @folder
// and @backup, which exitStatuses() replaces with real paths.
void TestCli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const QString backup = QStringLiteral("@backup");
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << 2 << "unknown command frobnicate";
    // The folder and the command are good here, so only the option can be the reason.
    QTest::newRow("unknown option") << QStringList{"check", "--folder", "@folder", "--colour"} << QByteArray() << 2
                                    << "Unknown option 'colour'";
    // The parent folder exists and the last part does not. A right password makes sure that the
    // folder is what is refused.
    QTest::newRow("missing folder") << QStringList{"backup",   "--folder", "@folder/nowhere", "--user", "Ann",
                                                   "--output", backup}
                                    << QByteArray("secret\n") << 4 << "no data folder";
    QTest::newRow("no --user") << QStringList{"backup", "--folder", "@folder", "--output", backup}
                               << QByteArray("secret\n") << 2 << "--user is required";
    // Differs from the real password only in the case of its first letter.
    QTest::newRow("wrong password") << QStringList{"backup", "--folder", "@folder", "--user", "Ann", "--output", backup}
                                    << QByteArray("Secret\n") << 3 << "wrong password for Ann";
    // The right password stands among the arguments and standard input is empty. It has to be
    // refused, so a password can never be passed where other processes could read it.
    QTest::newRow("password on the command line is no password")
        << QStringList{"backup", "--folder", "@folder", "--user", "Ann", "--output", backup, "secret"} << QByteArray()
        << 3 << "wrong password for Ann";
    QTest::newRow("unknown account") << QStringList{"backup", "--folder", "@folder", "--user",
                                                    "Bob",    "--output", backup}
                                     << QByteArray("secret\n") << 3 << "no account Bob";
    // A file that exists but is something else gives 1, while the missing backup file below gives
    // 4.
    QTest::newRow("restore of a foreign file")
        << QStringList{"restore", "--folder", "@folder", "--user", "Ann", "@folder/DCRNUser.mms"}
        << QByteArray("secret\n") << 1 << "is not a Daycairn backup";
    QTest::newRow("export with a bad date")
        << QStringList{"export", "--folder", "@folder", "--user", "Ann", "--output", "@folder/x.ics", "--from", "3/14"}
        << QByteArray("secret\n") << 2 << "--from and --to take a date";
    QTest::newRow("restore of a missing file")
        << QStringList{"restore", "--folder", "@folder", "--user", "Ann", "@folder/none.dcbak"}
        << QByteArray("secret\n") << 4 << "no backup file";
    // April has 30 days. The whole line is refused, not stored with "on 31 April" left in the
    // title.
    QTest::newRow("add with a day that is no day")
        << QStringList{"add", "--folder", "@folder", "--user", "Ann", "Dentist on 31 April"} << QByteArray("secret\n")
        << 2 << "Not understood: on 31 April: nothing was added";
    QTest::newRow("add with a wrong password")
        << QStringList{"add", "--folder", "@folder", "--user", "Ann", "Dentist tomorrow"} << QByteArray("Secret\n") << 3
        << "wrong password for Ann";
}

void TestCli::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // Works on the fetched copy, so the table of rows keeps its placeholders.
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@folder"), folder());
        argument.replace(QStringLiteral("@backup"), m_folders->programFolder() + QStringLiteral("out.dcbak"));
    }
    // Another connection's commit moves the data version; taking the log into the file does not.
    const qint64 stamp = m_dm->changeStamp();
    // The stamp is read before the run, to be compared after it.
    const CliRun run = runCli(arguments, input);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // One line break means one line of message: no usage text and no second error after the first.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY(run.err.startsWith(QLatin1String("daycairn-cli: ")));
    // A refused backup must not leave an output file, not even an empty one.
    QVERIFY(!QFileInfo::exists(m_folders->programFolder() + QStringLiteral("out.dcbak")));
    // An unchanged stamp shows that the refused command committed nothing to the database.
    QCOMPARE(m_dm->changeStamp(), stamp);
    // A restore puts a copy of the old data here first; one that is refused must stop before that.
    QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/Backups")));
}

void TestCli::helpForEachCommand_data()
{
    QTest::addColumn<QString>("command");
    // A new command has to be added to this list to have its help checked.
    for (const char* command : {"check", "backup", "restore", "search", "export", "import", "add"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestCli::helpForEachCommand()
{
    QFETCH(QString, command);
    // Neither folder nor password is given: help has to come before both are asked for. It goes to
    // standard output, so it can be piped, and leaves the error output empty.
    const CliRun run = runCli({command, QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("Usage: daycairn-cli %1 [options]").arg(command)), qPrintable(run.out));
    QVERIFY(run.out.contains(QLatin1String("--folder <DIR>")));
    QVERIFY(run.err.isEmpty());
}

void TestCli::legacyPlainPasswordIsAcceptedAndHashed()
{
    // Replaces the hash by the bare password, as an old data folder may hold it. Exactly one row
    // changes because init() adds one account.
    QVERIFY(m_dm->ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = 'plain'")) == 1);
    const QString output = m_folders->programFolder() + QStringLiteral("out.dcbak");
    // The line ends with a carriage return as well as a line feed; neither may count as part of
    // the password.
    const CliRun run = runCli({QStringLiteral("backup"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                               QStringLiteral("Ann"), QStringLiteral("--output"), output},
                              "plain\r\n");
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(output).isFile());
    // Read again after the run, because the login itself is expected to rewrite the stored
    // password.
    m_dm->OpenQuery(QStringLiteral("SELECT PWD FROM UserInfo"));
    const QString stored = m_dm->DMQuery.fieldText(QStringLiteral("PWD"));
    m_dm->DMQuery.close();
    QCOMPARE(PasswordHash::verify(stored, QStringLiteral("plain")), PasswordHash::Check::Correct);
}

void TestCli::backupThenRestore()
{
    QVERIFY(addTask(QStringLiteral("before")));
    {
        // The block ends the settings object before the other process reads the file.
        IniFile settings(ProgramSettings::userSettingsPath(folder()));
        QVERIFY(settings.writeString(QStringLiteral("CLITEST"), QStringLiteral("Key"), QStringLiteral("saved")));
    }
    const QString output = m_folders->programFolder() + QStringLiteral("ann.dcbak");
    const QStringList account{QStringLiteral("--folder"), folder(), QStringLiteral("--user"), QStringLiteral("Ann")};
    CliRun run =
        runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--output"), output} + account, "secret\n");
    QCOMPARE(run.status, 0);
    // Standard output is nothing but the path, so a script can use it as it is.
    QCOMPARE(run.out.trimmed(), output);

    // From here the folder differs from the backup in a row and in a setting, so the restore has
    // to bring back both.
    QVERIFY(addTask(QStringLiteral("after")));
    {
        IniFile settings(ProgramSettings::userSettingsPath(folder()));
        QVERIFY(settings.writeString(QStringLiteral("CLITEST"), QStringLiteral("Key"), QStringLiteral("changed")));
    }
    run = runCli(QStringList{QStringLiteral("restore")} + account + QStringList{output}, "secret\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The program's open connection sees the restored rows.
    QCOMPARE(titles(), QStringList{QStringLiteral("before")});
    // A new IniFile reads the file as it now is, not values held from before the restore.
    QCOMPARE(IniFile(ProgramSettings::userSettingsPath(folder()))
                 .readString(QStringLiteral("CLITEST"), QStringLiteral("Key"), QString()),
             QStringLiteral("saved"));
    const QStringList kept = QDir(folder() + QStringLiteral("/Backups")).entryList(QDir::Files);
    // One restore makes one copy of what it replaced, and the output below names it, so the user
    // can find the way back.
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().startsWith(QLatin1String("before-restore-")));
    QVERIFY(run.out.contains(kept.first()));

    // The kept copy is a backup of what was replaced.
    run = runCli(QStringList{QStringLiteral("restore")} + account +
                     QStringList{folder() + QStringLiteral("/Backups/") + kept.first()},
                 "secret\n");
    QCOMPARE(run.status, 0);
    // The copy was taken just before the first restore, when both tasks existed, so restoring it
    // undoes that restore.
    QCOMPARE(titles(), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
}

void TestCli::addWritesTheRecordTheLineNames()
{
    const QStringList account{QStringLiteral("add"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                              QStringLiteral("Ann")};
    // What the line was read as is shown first; a dry run adds nothing.
    CliRun run = runCli(account + QStringList{QStringLiteral("--dry-run"), QStringLiteral("Yoga on 3 March 2027 "
                                                                                          "7am every Wednesday")});
    // No password is sent for the dry run, and it still ends with 0.
    QCOMPARE(run.status, 0);
    // 3 March 2027 is itself a Wednesday, so the first occurrence falls on the date given. Without
    // an end in the line, 7am becomes one hour, 07:00 to 08:00.
    QVERIFY2(run.out.contains(QLatin1String("When: Wed 2027-03-03 07:00 - 08:00\nRepeats: every week on Wednesday")),
             qPrintable(run.out));
    QVERIFY(titles().isEmpty());

    // The same line with a place added; "at Studio 5" must end up in the location and not in the
    // title.
    run = runCli(account + QStringList{QStringLiteral("Yoga on 3 March 2027 7am every Wednesday at Studio 5")},
                 "secret\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.endsWith(QLatin1String("added\tcalendar item\t1\n")), qPrintable(run.out));
    // Two arguments are read as one line. The first word makes it a task; neither that word nor
    // the date stays in the title.
    run = runCli(account + QStringList{QStringLiteral("待办"), QStringLiteral("2027年3月5日 交报告")}, "secret\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("What: Task\nTitle: 交报告\nDate: Fri 2027-03-05\nadded\ttask\t2")),
             qPrintable(run.out));

    // Ordered by TaskID, so the records come in the order they were added.
    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle, CalDisplay, TaskDisplay, TaskStartDate, TaskEndDate, "
                                   "TaskLocation, EventType, RepeatStr, TaskOption FROM TTask ORDER BY TaskID"));
    DataSet& rows = m_dm->DMQuery;
    QCOMPARE(rows.recordCount(), 2);
    // Joins the fields of one record with bars. NULL and empty text look the same here, both as
    // nothing between two bars.
    const auto row = [&](int index) {
        QStringList values;
        for (int column = 0; column < rows.fieldNames().size(); ++column)
            values.append(rows.value(index, column).toString());
        return values.join(u'|');
    };
    // The calendar item has "Y" in CalDisplay, leaves TaskDisplay empty and carries the rule in
    // RepeatStr.
    QCOMPARE(row(0), QStringLiteral("Yoga|Y||2027-03-03 07:00:00|2027-03-03 08:00:00|Studio 5|1|"
                                    "FREQ=WEEKLY;BYDAY=WE|2"));
    // For a task it is the other way round: "Y" in TaskDisplay, both dates at midnight, and no
    // place, type, rule or options.
    QCOMPARE(row(1), QStringLiteral("交报告||Y|2027-03-05 00:00:00|2027-03-05 00:00:00||||"));
}

void TestCli::searchFindsRecordsWrittenByTheProgram()
{
    QVERIFY(addTask(QStringLiteral("Budget review")));
    QVERIFY(addTask(QStringLiteral("季度预算会议")));
    QVERIFY(addTask(QStringLiteral("Holiday")));
    const QStringList account{QStringLiteral("search"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                              QStringLiteral("Ann")};
    // Lower case in the search and upper case in the title: the match ignores case.
    CliRun run = runCli(account + QStringList{QStringLiteral("budget")}, "secret\n");
    QCOMPARE(run.status, 0);
    QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // Three fields divided by tabs: the kind of record, its date and its title.
    QCOMPARE(lines.first().split(QLatin1Char('\t')).size(), 3);
    QVERIFY2(lines.first().startsWith(QLatin1String("task\t2026-03-14\t")), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QLatin1String("\tBudget review")));

    // The two characters stand in the middle of a title without spaces, so the search cannot
    // depend on word breaks.
    run = runCli(account + QStringList{QStringLiteral("预算")}, "secret\n");
    QCOMPARE(run.status, 0);
    lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("\t季度预算会议")));

    run = runCli(account + QStringList{QStringLiteral("nothing-like-it")}, "secret\n");
    // Finding nothing is a normal result: status 0 and no output at all.
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.isEmpty());
}

void TestCli::exportThenImportIntoAnEmptyAccount()
{
    QVERIFY(addTask(QStringLiteral("Budget review")));
    QVERIFY(addTask(QStringLiteral("季度预算会议")));
    const QString file = m_folders->programFolder() + QStringLiteral("tasks.ics");
    CliRun run = runCli({QStringLiteral("export"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                         QStringLiteral("Ann"), QStringLiteral("--output"), file, QStringLiteral("--tasks")},
                        "secret\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(TestFolders::readFile(file).startsWith("BEGIN:VCALENDAR"));

    const QString empty = m_folders->programFolder() + QStringLiteral("empty");
    QVERIFY(QDir().mkpath(empty));
    // The second folder gets its database from the same templates that a new data folder starts
    // from.
    QVERIFY(Account::copyTemplates(ProgramSettings(m_folders->programFolder()), empty).failedCopy == 0);
    {
        // The block closes this connection before the import runs on the folder.
        TDM other;
        QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(empty)), TDM::OpenResult::Opened);
        QVERIFY(Account::addAccount(other, QStringLiteral("Bob"), QStringLiteral("bob")));
    }
    // The same arguments serve both runs below; only what the folder already holds differs.
    const QStringList import{QStringLiteral("import"), QStringLiteral("--folder"), empty,
                             QStringLiteral("--user"), QStringLiteral("Bob"),      file};
    run = runCli(import, "bob\n");
    QCOMPARE(run.status, 0);
    // A first import counts both tasks as added.
    QVERIFY2(run.out.startsWith(QStringLiteral("added\t0 calendar items\t2 tasks\t0 plans\n")), qPrintable(run.out));
    // Read again, the file updates what it made.
    run = runCli(import, "bob\n");
    QCOMPARE(run.status, 0);
    // The second reading recognises both records and updates them, so importing a file twice makes
    // no duplicates.
    QVERIFY2(run.out.contains(QStringLiteral("updated\t0 calendar items\t2 tasks\t0 plans\n")), qPrintable(run.out));

    TDM other;
    QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(empty)), TDM::OpenResult::Opened);
    other.OpenQuery(QStringLiteral("SELECT TaskTitle, TaskStartDate FROM TTask ORDER BY TaskTitle"));
    // The count in the table bears out the message: still two rows after two imports.
    QCOMPARE(other.DMQuery.recordCount(), 2);
    other.DMQuery.first();
    QCOMPARE(other.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Budget review"));
    // The date has gone from the database to the file and back without moving by a day.
    QCOMPARE(DateText::toDateTime(other.DMQuery.fieldText(QStringLiteral("TaskStartDate"))).date(), QDate(2026, 3, 14));
    other.DMQuery.next();
    QCOMPARE(other.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("季度预算会议"));
}

void TestCli::importRefusesABrokenFileWhole()
{
    const QString file = m_folders->programFolder() + QStringLiteral("broken.ics");
    // The first task is complete and good. The second has a date with month 13 and day 45, and the
    // file stops before its END lines.
    TestFolders::writeFile(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:fine\r\n"
                                 "END:VTODO\r\nBEGIN:VTODO\r\nUID:b\r\nDTSTART:2026-13-45\r\nSUMMARY:bad\r\n");
    const CliRun run = runCli({QStringLiteral("import"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                               QStringLiteral("Ann"), file},
                              "secret\n");
    QCOMPARE(run.status, 1);
    // The message starts with the file, so the user knows which one was refused.
    QVERIFY2(run.err.startsWith(QStringLiteral("daycairn-cli: ") + file), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    // The good first task is not there either: the file goes in whole or not at all.
    QCOMPARE(titles(), QStringList());
}

// damage is a key word that check() acts on; an empty word leaves the file as it is.
void TestCli::check_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("good") << "" << 0 << "";
    QTest::newRow("page overwritten") << "page" << 1 << "The file is damaged";
    QTest::newRow("not a database") << "bytes" << 1 << "is not a Daycairn backup";
    QTest::newRow("table missing") << "table" << 1 << "no table TPlan";
    QTest::newRow("extra trigger") << "trigger" << 1 << "an extra trigger Wipe";
    QTest::newRow("older layout") << "older" << 0 << "";
}

void TestCli::check()
{
    QFETCH(QString, damage);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // 30 tasks of 8 KB make about 240 KB, so the file has many pages beyond those of the table
    // layout and its last ones hold rows.
    for (int i = 0; i < 30; ++i)
        QVERIFY(addTask(QStringLiteral("task %1").arg(i), 8 * 1024));
    const QString path = ProgramSettings::databasePath(folder());
    // These two changes are made by SQL, so they need the open connection; the others work on the
    // closed file.
    if (damage == QLatin1String("table")) {
        m_dm->ExecSql(QStringLiteral("DROP TABLE TPlan"));
        QVERIFY2(m_dm->lastError().isEmpty(), qPrintable(m_dm->lastError()));
    } else if (damage == QLatin1String("trigger")) {
        m_dm->ExecSql(QStringLiteral("CREATE TRIGGER Wipe AFTER INSERT ON TTask BEGIN DELETE FROM TPlan; END"));
        QVERIFY2(m_dm->lastError().isEmpty(), qPrintable(m_dm->lastError()));
    }
    // Closing takes what is still in the log into the file. Bytes changed before that could be
    // replaced by the log.
    m_dm->CloseDatabase();
    if (damage == QLatin1String("older")) {
        // A file of the first layout: check judges it as the next login will make it, and leaves it as it is.
        QVERIFY(QFile::remove(path));
        QVERIFY(TestFolders::writeFirstLayout(path));
    }
    // Read after closing, so the size and the place of the page are those of the finished file.
    QByteArray bytes = TestFolders::readFile(path);
    if (damage == QLatin1String("page")) {
        // The last pages hold the task rows: overwrite one of them with bytes that are no b-tree page.
        const qsizetype pageStart = bytes.size() - 4096 * 3;
        // Replaces exactly one page, the third from the end. In a file of 409,600 bytes that is
        // the one at 397,312; the header and the table layout stay readable.
        bytes.replace(pageStart, 4096, QByteArray(4096, '\x5a'));
        TestFolders::writeFile(path, bytes);
    } else if (damage == QLatin1String("bytes")) {
        TestFolders::writeFile(path, QByteArray(8192, 'x'));
    }
    // check takes no user and no password, since it judges the file and shows none of its content.
    const CliRun run = runCli({QStringLiteral("check"), QStringLiteral("--folder"), folder()});
    QCOMPARE(run.status, status);
    if (status == 0) {
        // A good file gives its path and "ok", and nothing else.
        QCOMPARE(run.out.trimmed(), path + QStringLiteral(": ok"));
        // The layout version, at byte 60 of the header, is still the first.
        if (damage == QLatin1String("older"))
            QCOMPARE(TestFolders::readFile(path).mid(60, 4), QByteArray("\0\0\0\1", 4));
    } else {
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // Even a badly damaged file is reported in one line, not with a list of each fault found.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }
}

// The command line copies while the program writes: every write of the program lands, the copy is whole.
void TestCli::backupWhileTheProgramWrites()
{
    // 60 tasks of 256 KB make 15 MB, enough for the copy to take a while and for the writes below
    // to fall into it.
    for (int i = 0; i < 60; ++i)
        QVERIFY(addTask(QStringLiteral("base %1").arg(i), 256 * 1024));
    const QString output = m_folders->programFolder() + QStringLiteral("busy.dcbak");
    QProcess process;
    // Started by hand and not with runCli(), which would wait for the end and leave no time to
    // write.
    process.start(QStringLiteral(DAYCAIRN_CLI),
                  {QStringLiteral("backup"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                   QStringLiteral("Ann"), QStringLiteral("--output"), output});
    QVERIFY(process.waitForStarted());
    process.write("secret\n");
    process.closeWriteChannel();
    int written = 0;
    // Waits up to 5 ms for the end and otherwise stores one more task, so writes go on for as long
    // as the backup runs.
    while (!process.waitForFinished(5)) {
        QVERIFY2(addTask(QStringLiteral("during %1").arg(written)), qPrintable(m_dm->lastError()));
        ++written;
    }
    QCOMPARE(process.exitCode(), 0);
    // Without a single write during the backup, the test would prove nothing.
    QVERIFY(written > 0);
    // Each commit that was reported as done must be in the table: the backup may neither block the
    // program for good nor lose its work.
    QCOMPARE(titles().filter(QStringLiteral("during ")).size(), written);

    TDM copy;
    QCOMPARE(copy.OpenDatabase(output), TDM::OpenResult::Opened);
    copy.OpenQuery(QStringLiteral("SELECT count(*) AS N FROM TTask WHERE TaskTitle LIKE 'base %'"));
    // Counts only the tasks stored before the backup began. How many of the later ones got into
    // the copy depends on timing.
    QCOMPARE(copy.DMQuery.fieldByName(QStringLiteral("N")).toInt(), 60);
    copy.DMQuery.close();
    // Restoring goes through the program's own check of a backup, so the copy has to pass that as
    // well as open.
    const CliRun checked = runCli({QStringLiteral("restore"), QStringLiteral("--folder"), folder(),
                                   QStringLiteral("--user"), QStringLiteral("Ann"), output},
                                  "secret\n");
    QCOMPARE(checked.status, 0);
    QCOMPARE(titles().filter(QStringLiteral("base ")).size(), 60);
}

void TestCli::passwordsAreTakenWholeOrRefused_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // Longer than a terminal line: the program takes such a password, so the command line does too.
    QTest::newRow("5,000 bytes") << 5000 << 0 << "";
    // 2 << 20 is 2,097,152 bytes, twice the bound of 1,048,576. It is refused with status 2 as
    // unusable input, not with 3 as a wrong password.
    QTest::newRow("beyond the bound") << (2 << 20) << 2 << "the password is longer than 1048576 bytes";
}

void TestCli::passwordsAreTakenWholeOrRefused()
{
    QFETCH(int, bytes);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // One ASCII letter repeated, so the number of characters is also the number of bytes.
    const QString password = QString(bytes, QLatin1Char('p'));
    // Stores the hash directly, so the account really has this password, even in the row where the
    // command line will not take it.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ?"), {PasswordHash::hash(password)}), 1);
    // The same password cut at 4,096 bytes is no password of this account.
    QCOMPARE(runCli({QStringLiteral("search"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                     QStringLiteral("Ann"), QStringLiteral("x")},
                    password.left(4096).toUtf8() + '\n')
                 .status,
             3);
    // Now the whole password. If the input were cut silently, this would end with 3, like the run
    // before it. The search finds nothing, which is still status 0.
    const CliRun run = runCli({QStringLiteral("search"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                               QStringLiteral("Ann"), QStringLiteral("x")},
                              password.toUtf8() + '\n');
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

// An export is the user's data: readable by the owner only. A disk that takes no more makes it fail with the
// system's reason, and no part of a file is left.
void TestCli::exportIsPrivateAndTellsWhyItFailed()
{
    // 20 bodies of 64 KB make about 1.25 MB, more than the size limit set further down.
    for (int i = 0; i < 20; ++i)
        QVERIFY(addTask(QStringLiteral("task %1").arg(i), 64 * 1024));
    const QString file = m_folders->programFolder() + QStringLiteral("out.ics");
    const QStringList arguments{
        QStringLiteral("export"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
        QStringLiteral("Ann"),    QStringLiteral("--output"), file};
    ::umask(022);
    // With a umask of 022 a file made in the usual way would get 0644, so the 0600 expected below
    // has to come from the program itself.
    CliRun run = runCli(arguments, "secret\n");
    QCOMPARE(run.status, 0);
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0600);
    // Removed so that the last check of this test speaks about the failed run alone.
    QVERIFY(QFile::remove(file));

    // A file size limit stands in for a full disk: the write fails with the system's reason either way. The
    // database's log starts empty, so that only the export outgrows the limit.
    m_dm->CloseDatabase();
    QProcess shell;
    // Ignoring XFSZ is passed on through exec: a write over the limit then fails with an error,
    // where the signal would otherwise end the process. The word after the script becomes $0, here
    // the program, and the rest become "$@".
    const QStringList limited{QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 512; exec \"$0\" \"$@\""),
                              QStringLiteral(DAYCAIRN_CLI)};
    shell.start(QStringLiteral("/bin/sh"), limited + arguments);
    QVERIFY(shell.waitForStarted());
    shell.write("secret\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(60000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    // A normal exit with 1 and not a crash, so the program had the chance to tidy up.
    QCOMPARE(shell.exitCode(), 1);
    // The system's own text for this error has to reach the user, not a general message.
    QVERIFY2(err.contains(QLatin1String("File too large")), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("Unknown error")), qPrintable(err));
    // No partial export may remain under the chosen name, where it could pass for a complete one.
    QVERIFY(!QFileInfo::exists(file));
}

// The command line and the program on one folder at once: a long import holds the write lock while the program
// saves, a second import, a backup, a search and a check run beside it. Each waits and succeeds; nothing is
// called damaged.
void TestCli::processesSideBySideWaitForEachOther()
{
    QByteArray big = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    const QByteArray text(2000, 'b');
    // 6,000 tasks of 2,000 bytes make about 12 MB, to keep the import busy while the other
    // processes run.
    for (int i = 0; i < 6000; ++i)
        big += "BEGIN:VTODO\r\nUID:big-" + QByteArray::number(i) + "\r\nSUMMARY:Imported " + QByteArray::number(i) +
               "\r\nDESCRIPTION:" + text + "\r\nEND:VTODO\r\n";
    big += "END:VCALENDAR\r\n";
    const QString bigFile = m_folders->programFolder() + QStringLiteral("big.ics");
    TestFolders::writeFile(bigFile, big);
    const QString smallFile = m_folders->programFolder() + QStringLiteral("small.ics");
    TestFolders::writeFile(smallFile, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\n"
                                      "UID:small-1\r\nSUMMARY:Second import\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    const QStringList account{QStringLiteral("--folder"), folder(), QStringLiteral("--user"), QStringLiteral("Ann")};
    // Starts a command and sends the password, but does not wait for its end. A QVERIFY that fails
    // in here leaves the lambda, not the test.
    auto start = [](QProcess& process, const QStringList& arguments) {
        process.start(QStringLiteral(DAYCAIRN_CLI), arguments);
        QVERIFY(process.waitForStarted());
        process.write("secret\n");
        process.closeWriteChannel();
    };

    QProcess longImport;
    start(longImport, QStringList{QStringLiteral("import")} + account + QStringList{bigFile});
    // Gives the long import time to begin, so the others meet it at work.
    QThread::msleep(300);
    QProcess secondImport;
    QProcess backup;
    QProcess search;
    QProcess check;
    start(secondImport, QStringList{QStringLiteral("import")} + account + QStringList{smallFile});
    start(backup, QStringList{QStringLiteral("backup"), QStringLiteral("--output"),
                              m_folders->programFolder() + QStringLiteral("side.dcbak")} +
                      account);
    start(search, QStringList{QStringLiteral("search")} + account + QStringList{QStringLiteral("Imported")});
    // Started without the lambda because check reads no password.
    check.start(QStringLiteral(DAYCAIRN_CLI), {QStringLiteral("check"), QStringLiteral("--folder"), folder()});

    int saves = 0;
    qint64 longestSave = 0;
    QElapsedTimer clock;
    clock.start();
    // Saves for as long as the long import runs. Without an event loop, waitForFinished(20) is
    // what lets state() change; it also leaves a short pause between saves.
    while (longImport.state() != QProcess::NotRunning) {
        QElapsedTimer save;
        save.start();
        QVERIFY2(addTask(QStringLiteral("saved %1").arg(saves)), qPrintable(m_dm->lastError()));
        // Kept for the report at the end only; no limit is set on it, since it depends on the
        // machine.
        longestSave = std::max(longestSave, save.elapsed());
        ++saves;
        longImport.waitForFinished(20);
    }
    for (QProcess* process : {&longImport, &secondImport, &backup, &search, &check}) {
        // Some may have ended already, so the state is asked first; waitForFinished() returns
        // false for a process that is not running.
        QVERIFY2(process->state() == QProcess::NotRunning || process->waitForFinished(120000),
                 qPrintable(process->arguments().join(u' ')));
        const QString err = QString::fromUtf8(process->readAllStandardError());
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 qPrintable(process->arguments().join(u' ') + QStringLiteral(": ") + err));
        // A file that is merely locked must not be reported as broken, even in a run that ends
        // with success.
        QVERIFY2(!err.contains(QLatin1String("damaged")) && !err.contains(QLatin1String("not a database")),
                 qPrintable(err));
    }
    // The clock is read after the five processes have ended, so the time covers them too and not
    // just the long import.
    qInfo("import of %d tasks: %lld ms; %d saves beside it, the longest waited %lld ms", 6000, clock.elapsed(), saves,
          longestSave);
    QVERIFY(saves > 0);
    // The test's own saves, the long import and the second import are counted one by one, so a
    // lost write shows whose it was.
    QCOMPARE(titles().filter(QStringLiteral("saved ")).size(), saves);
    QCOMPARE(titles().filter(QStringLiteral("Imported ")).size(), 6000);
    QCOMPARE(titles().filter(QStringLiteral("Second import")).size(), 1);
}

// Makes a QCoreApplication only, so these tests run without a display; nothing here uses widgets.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
