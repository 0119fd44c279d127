#include "CliRunner.h"
#include "TestSupport.h"

#include "session/Account.h"
#include "session/PasswordHash.h"
#include "storage/DateText.h"
#include "storage/FDataModule.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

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
    void exportThenImportIntoAnEmptyAccount();
    void importRefusesABrokenFileWhole();
    void check_data();
    void check();
    void backupWhileTheProgramWrites();

private:
    bool addTask(const QString& title, int bodyBytes = 0);
    QStringList titles();
    QString folder() const { return m_folders->dataFolder(); }

    std::unique_ptr<TestFolders> m_folders;
    // The program's connection: it holds the folder open while the command line works on it.
    std::unique_ptr<TDM> m_dm;
};

void TestCli::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(folder())), TDM::OpenResult::Opened);
    QVERIFY(Account::addAccount(*m_dm, QStringLiteral("Ann"), QStringLiteral("secret")));
}

void TestCli::cleanup()
{
    m_dm.reset();
    m_folders.reset();
}

bool TestCli::addTask(const QString& title, int bodyBytes)
{
    TDM::Transaction work(*m_dm);
    m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStartDate, TaskContent) "
                                 "VALUES (?, ?, 'Y', ?, ?)"),
                  {TDM::NewGuid(), title, DateText::storedDate(QDate(2026, 3, 14)), QByteArray(bodyBytes, 'x')});
    return work.commit();
}

QStringList TestCli::titles()
{
    QStringList result;
    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskTitle"));
    for (m_dm->DMQuery.first(); m_dm->DMQuery.isOpen() && !m_dm->DMQuery.eof(); m_dm->DMQuery.next())
        result.append(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")));
    m_dm->DMQuery.close();
    return result;
}

void TestCli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const QString backup = QStringLiteral("@backup");
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << 2 << "unknown command frobnicate";
    QTest::newRow("unknown option") << QStringList{"check", "--folder", "@folder", "--colour"} << QByteArray() << 2
                                    << "Unknown option 'colour'";
    QTest::newRow("missing folder") << QStringList{"backup",   "--folder", "@folder/nowhere", "--user", "Ann",
                                                   "--output", backup}
                                    << QByteArray("secret\n") << 4 << "no data folder";
    QTest::newRow("no --user") << QStringList{"backup", "--folder", "@folder", "--output", backup}
                               << QByteArray("secret\n") << 2 << "--user is required";
    QTest::newRow("wrong password") << QStringList{"backup", "--folder", "@folder", "--user", "Ann", "--output", backup}
                                    << QByteArray("Secret\n") << 3 << "wrong password for Ann";
    QTest::newRow("password on the command line is no password")
        << QStringList{"backup", "--folder", "@folder", "--user", "Ann", "--output", backup, "secret"} << QByteArray()
        << 3 << "wrong password for Ann";
    QTest::newRow("unknown account") << QStringList{"backup", "--folder", "@folder", "--user",
                                                    "Bob",    "--output", backup}
                                     << QByteArray("secret\n") << 3 << "no account Bob";
    QTest::newRow("restore of a foreign file")
        << QStringList{"restore", "--folder", "@folder", "--user", "Ann", "@folder/DCRNUser.mms"}
        << QByteArray("secret\n") << 1 << "is not a Daycairn backup";
    QTest::newRow("export with a bad date")
        << QStringList{"export", "--folder", "@folder", "--user", "Ann", "--output", "@folder/x.ics", "--from", "3/14"}
        << QByteArray("secret\n") << 2 << "--from and --to take a date";
    QTest::newRow("restore of a missing file")
        << QStringList{"restore", "--folder", "@folder", "--user", "Ann", "@folder/none.dcbak"}
        << QByteArray("secret\n") << 4 << "no backup file";
}

void TestCli::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, reason);
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("@folder"), folder());
        argument.replace(QStringLiteral("@backup"), m_folders->programFolder() + QStringLiteral("out.dcbak"));
    }
    const QByteArray database = TestFolders::readFile(ProgramSettings::databasePath(folder()));
    const CliRun run = runCli(arguments, input);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY(run.err.startsWith(QLatin1String("daycairn-cli: ")));
    QVERIFY(!QFileInfo::exists(m_folders->programFolder() + QStringLiteral("out.dcbak")));
    QCOMPARE(TestFolders::readFile(ProgramSettings::databasePath(folder())), database);
    QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/Backups")));
}

void TestCli::helpForEachCommand_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : {"check", "backup", "restore", "search", "export", "import"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestCli::helpForEachCommand()
{
    QFETCH(QString, command);
    const CliRun run = runCli({command, QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("Usage: daycairn-cli %1 [options]").arg(command)), qPrintable(run.out));
    QVERIFY(run.out.contains(QLatin1String("--folder <DIR>")));
    QVERIFY(run.err.isEmpty());
}

void TestCli::legacyPlainPasswordIsAcceptedAndHashed()
{
    QVERIFY(m_dm->ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = 'plain'")) == 1);
    const QString output = m_folders->programFolder() + QStringLiteral("out.dcbak");
    const CliRun run = runCli({QStringLiteral("backup"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                               QStringLiteral("Ann"), QStringLiteral("--output"), output},
                              "plain\r\n");
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo(output).isFile());
    m_dm->OpenQuery(QStringLiteral("SELECT PWD FROM UserInfo"));
    const QString stored = m_dm->DMQuery.fieldText(QStringLiteral("PWD"));
    m_dm->DMQuery.close();
    QCOMPARE(PasswordHash::verify(stored, QStringLiteral("plain")), PasswordHash::Check::Correct);
}

void TestCli::backupThenRestore()
{
    QVERIFY(addTask(QStringLiteral("before")));
    {
        IniFile settings(ProgramSettings::userSettingsPath(folder()));
        QVERIFY(settings.writeString(QStringLiteral("CLITEST"), QStringLiteral("Key"), QStringLiteral("saved")));
    }
    const QString output = m_folders->programFolder() + QStringLiteral("ann.dcbak");
    const QStringList account{QStringLiteral("--folder"), folder(), QStringLiteral("--user"), QStringLiteral("Ann")};
    CliRun run =
        runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--output"), output} + account, "secret\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.trimmed(), output);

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
    QCOMPARE(IniFile(ProgramSettings::userSettingsPath(folder()))
                 .readString(QStringLiteral("CLITEST"), QStringLiteral("Key"), QString()),
             QStringLiteral("saved"));
    const QStringList kept = QDir(folder() + QStringLiteral("/Backups")).entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().startsWith(QLatin1String("before-restore-")));
    QVERIFY(run.out.contains(kept.first()));

    // The kept copy is a backup of what was replaced.
    run = runCli(QStringList{QStringLiteral("restore")} + account +
                     QStringList{folder() + QStringLiteral("/Backups/") + kept.first()},
                 "secret\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(titles(), (QStringList{QStringLiteral("after"), QStringLiteral("before")}));
}

void TestCli::searchFindsRecordsWrittenByTheProgram()
{
    QVERIFY(addTask(QStringLiteral("Budget review")));
    QVERIFY(addTask(QStringLiteral("季度预算会议")));
    QVERIFY(addTask(QStringLiteral("Holiday")));
    const QStringList account{QStringLiteral("search"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                              QStringLiteral("Ann")};
    CliRun run = runCli(account + QStringList{QStringLiteral("budget")}, "secret\n");
    QCOMPARE(run.status, 0);
    QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split(QLatin1Char('\t')).size(), 3);
    QVERIFY2(lines.first().startsWith(QLatin1String("task\t2026-03-14\t")), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QLatin1String("\tBudget review")));

    run = runCli(account + QStringList{QStringLiteral("预算")}, "secret\n");
    QCOMPARE(run.status, 0);
    lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("\t季度预算会议")));

    run = runCli(account + QStringList{QStringLiteral("nothing-like-it")}, "secret\n");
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
    QVERIFY(Account::copyTemplates(ProgramSettings(m_folders->programFolder()), empty).failedCopy == 0);
    {
        TDM other;
        QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(empty)), TDM::OpenResult::Opened);
        QVERIFY(Account::addAccount(other, QStringLiteral("Bob"), QStringLiteral("bob")));
    }
    const QStringList import{QStringLiteral("import"), QStringLiteral("--folder"), empty,
                             QStringLiteral("--user"), QStringLiteral("Bob"),      file};
    run = runCli(import, "bob\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("added\t0 calendar items\t2 tasks\t0 plans\n")), qPrintable(run.out));
    // Read again, the file updates what it made.
    run = runCli(import, "bob\n");
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("updated\t0 calendar items\t2 tasks\t0 plans\n")), qPrintable(run.out));

    TDM other;
    QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(empty)), TDM::OpenResult::Opened);
    other.OpenQuery(QStringLiteral("SELECT TaskTitle, TaskStartDate FROM TTask ORDER BY TaskTitle"));
    QCOMPARE(other.DMQuery.recordCount(), 2);
    other.DMQuery.first();
    QCOMPARE(other.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Budget review"));
    QCOMPARE(DateText::toDateTime(other.DMQuery.fieldText(QStringLiteral("TaskStartDate"))).date(), QDate(2026, 3, 14));
    other.DMQuery.next();
    QCOMPARE(other.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("季度预算会议"));
}

void TestCli::importRefusesABrokenFileWhole()
{
    const QString file = m_folders->programFolder() + QStringLiteral("broken.ics");
    TestFolders::writeFile(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:fine\r\n"
                                 "END:VTODO\r\nBEGIN:VTODO\r\nUID:b\r\nDTSTART:2026-13-45\r\nSUMMARY:bad\r\n");
    const CliRun run = runCli({QStringLiteral("import"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                               QStringLiteral("Ann"), file},
                              "secret\n");
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("daycairn-cli: ") + file), qPrintable(run.err));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QCOMPARE(titles(), QStringList());
}

void TestCli::check_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("good") << "" << 0 << "";
    QTest::newRow("page overwritten") << "page" << 1 << "The file is damaged";
    QTest::newRow("not a database") << "bytes" << 1 << "is not a Daycairn backup";
    QTest::newRow("table missing") << "table" << 1 << "no table TPlan";
}

void TestCli::check()
{
    QFETCH(QString, damage);
    QFETCH(int, status);
    QFETCH(QString, reason);
    for (int i = 0; i < 30; ++i)
        QVERIFY(addTask(QStringLiteral("task %1").arg(i), 8 * 1024));
    const QString path = ProgramSettings::databasePath(folder());
    if (damage == QLatin1String("table")) {
        m_dm->ExecSql(QStringLiteral("DROP TABLE TPlan"));
        QVERIFY2(m_dm->lastError().isEmpty(), qPrintable(m_dm->lastError()));
    }
    m_dm->CloseDatabase();
    QByteArray bytes = TestFolders::readFile(path);
    if (damage == QLatin1String("page")) {
        // The last pages hold the task rows: overwrite one of them with bytes that are no b-tree page.
        const qsizetype pageStart = bytes.size() - 4096 * 3;
        bytes.replace(pageStart, 4096, QByteArray(4096, '\x5a'));
        TestFolders::writeFile(path, bytes);
    } else if (damage == QLatin1String("bytes")) {
        TestFolders::writeFile(path, QByteArray(8192, 'x'));
    }
    const CliRun run = runCli({QStringLiteral("check"), QStringLiteral("--folder"), folder()});
    QCOMPARE(run.status, status);
    if (status == 0) {
        QCOMPARE(run.out.trimmed(), path + QStringLiteral(": ok"));
    } else {
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }
}

// The command line copies while the program writes: every write of the program lands, the copy is whole.
void TestCli::backupWhileTheProgramWrites()
{
    for (int i = 0; i < 60; ++i)
        QVERIFY(addTask(QStringLiteral("base %1").arg(i), 256 * 1024));
    const QString output = m_folders->programFolder() + QStringLiteral("busy.dcbak");
    QProcess process;
    process.start(QStringLiteral(DAYCAIRN_CLI),
                  {QStringLiteral("backup"), QStringLiteral("--folder"), folder(), QStringLiteral("--user"),
                   QStringLiteral("Ann"), QStringLiteral("--output"), output});
    QVERIFY(process.waitForStarted());
    process.write("secret\n");
    process.closeWriteChannel();
    int written = 0;
    while (!process.waitForFinished(5)) {
        QVERIFY2(addTask(QStringLiteral("during %1").arg(written)), qPrintable(m_dm->lastError()));
        ++written;
    }
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(written > 0);
    QCOMPARE(titles().filter(QStringLiteral("during ")).size(), written);

    TDM copy;
    QCOMPARE(copy.OpenDatabase(output), TDM::OpenResult::Opened);
    copy.OpenQuery(QStringLiteral("SELECT count(*) AS N FROM TTask WHERE TaskTitle LIKE 'base %'"));
    QCOMPARE(copy.DMQuery.fieldByName(QStringLiteral("N")).toInt(), 60);
    copy.DMQuery.close();
    const CliRun checked = runCli({QStringLiteral("restore"), QStringLiteral("--folder"), folder(),
                                   QStringLiteral("--user"), QStringLiteral("Ann"), output},
                                  "secret\n");
    QCOMPARE(checked.status, 0);
    QCOMPARE(titles().filter(QStringLiteral("base ")).size(), 60);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
