/*
 * Runs the sync command through runCli and checks what its caller can see: exit status, text on
 * the two output streams, and the settings file left behind. A test first has makeFolder fill a
 * temporary data folder with the account Ann, then passes passwords as lines of standard input,
 * the account's before the server's. One Radicale server is shared, so what one test uploads can
 * be seen by a later one. Qt Test runs the slots in declared order, and the exact counts in the
 * first sync test rely on it coming before the other uploads.
 */
#include "CliRunner.h"
#include "RadicaleServer.h"
#include "SlowDavServer.h"
#include "TestSupport.h"
#include "core/account/Account.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"

#include <QElapsedTimer>
#include <QTest>

/// daycairn-cli sync: passwords on standard input, server remembered per account, exit statuses.
class TestSyncCli final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void syncsAndRemembersTheServer();
    void failuresGiveOneLineAndStatus_data();
    void failuresGiveOneLineAndStatus();
    void passwordInAddressIsNeverStored();
    void slowServerEndsByTheDeadline_data();
    void slowServerEndsByTheDeadline();

private:
    /// A data folder with the account Ann (password "pw"), holding the given task titles.
    static bool makeFolder(const TestFolders& folders, const QStringList& tasks);
    RadicaleServer m_server;
};

void TestSyncCli::initTestCase()
{
    // The server's user ann has another password than the program's account Ann (pw), so passing
    // the two input lines in the wrong order cannot succeed by accident.
    m_server.addUser(QStringLiteral("ann"), QStringLiteral("secret"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

// The checks are chained with || because each step needs the one before: the folder must exist
// before the database is opened in it, and the account is added to the open database. The first
// failure gives false. The TDM is local, so it is destroyed before the caller starts the command
// on the same folder.
bool TestSyncCli::makeFolder(const TestFolders& folders, const QStringList& tasks)
{
    TDM dm;
    if (!folders.makeDataFolder() ||
        dm.OpenDatabase(ProgramSettings::databasePath(folders.dataFolder())) != TDM::OpenResult::Opened ||
        !Account::addAccount(dm, QStringLiteral("Ann"), QStringLiteral("pw")))
        return false;
    ICalResources resources(dm);
    for (const QString& title : tasks) {
        // The title serves as both UID and SUMMARY, so titles in one list must differ to give
        // separate tasks. It goes in unescaped: a title with a comma, semicolon or line break
        // would not be valid iCalendar text.
        const QByteArray ics =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + title.toUtf8() +
            "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title.toUtf8() + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        QString uid;
        if (!resources.apply(ics, &uid, nullptr))
            return false;
    }
    return true;
}

void TestSyncCli::syncsAndRemembersTheServer()
{
    TestFolders first;
    TestFolders second;
    QVERIFY(makeFolder(first, {QStringLiteral("Call the bank")}));
    QVERIFY(makeFolder(second, {}));
    const QStringList server{QStringLiteral("--server"), m_server.url().toString(), QStringLiteral("--server-user"),
                             QStringLiteral("ann")};
    CliRun run = runCli(QStringList{QStringLiteral("sync"), QStringLiteral("--folder"), first.dataFolder(),
                                    QStringLiteral("--user"), QStringLiteral("Ann")} +
                            server,
                        "pw\nsecret\n");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("1 sent")), qPrintable(run.out));
    // Remembered in the account's settings file, the password not.
    IniFile settings(first.dataFolder() + QStringLiteral("/DCRNUser.mms"));
    QCOMPARE(settings.readString(QStringLiteral("SYNC"), QStringLiteral("SyncServer"), QString()),
             m_server.url().toString());
    // Searches the raw bytes, so the password would be found under whatever section or key it was
    // written.
    QVERIFY(!TestFolders::readFile(first.dataFolder() + QStringLiteral("/DCRNUser.mms")).contains("secret"));

    // The second folder finds the same collections on the server and gets the task.
    run = runCli(QStringList{QStringLiteral("sync"), QStringLiteral("--folder"), second.dataFolder(),
                             QStringLiteral("--user"), QStringLiteral("Ann")} +
                     server,
                 "pw\nsecret\n");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("1 received")), qPrintable(run.out));
    // Without the server on the command line: the remembered one.
    run = runCli({QStringLiteral("sync"), QStringLiteral("--folder"), first.dataFolder(), QStringLiteral("--user"),
                  QStringLiteral("Ann")},
                 "pw\nsecret\n");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The user name was left out as well, so it too is remembered. Both counts are zero because
    // the task was already sent and the second folder added nothing.
    QVERIFY2(run.out.contains(QStringLiteral("0 sent, 0 received")), qPrintable(run.out));
}

void TestSyncCli::failuresGiveOneLineAndStatus_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong account password")
        << QByteArray("nope\nsecret\n") << true << 3 << QStringLiteral("wrong password");
    QTest::newRow("wrong server password") << QByteArray("pw\nnope\n") << true << 3 << QStringLiteral("refused");
    // Input ends after the account password. A missing server password gives status 2, unlike a
    // refused one, which gives 3.
    QTest::newRow("no server password") << QByteArray("pw\n") << true << 2 << QStringLiteral("no server password");
    QTest::newRow("server unreachable") << QByteArray("pw\nsecret\n") << false << 1
                                        << QStringLiteral("cannot be reached");
}

void TestSyncCli::failuresGiveOneLineAndStatus()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, serverUp);
    QFETCH(int, status);
    QFETCH(QString, reason);
    TestFolders folders;
    QVERIFY(makeFolder(folders, {QStringLiteral("Kept")}));
    if (!serverUp)
        m_server.stop();
    const CliRun run = runCli({QStringLiteral("sync"), QStringLiteral("--folder"), folders.dataFolder(),
                               QStringLiteral("--user"), QStringLiteral("Ann"), QStringLiteral("--server"),
                               m_server.url().toString(), QStringLiteral("--server-user"), QStringLiteral("ann")},
                              input);
    // The restart stands before the checks because a failed QCOMPARE returns from the function at
    // once, which would leave the server down for the tests that follow.
    if (!serverUp)
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QCOMPARE(run.status, status);
    // One newline means a single message line with its line end and no further diagnostics around
    // it.
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

void TestSyncCli::passwordInAddressIsNeverStored()
{
    TestFolders folders;
    QVERIFY(makeFolder(folders, {QStringLiteral("Kept")}));
    QUrl typed = m_server.url();
    // toString() keeps the password in the address, so the command really gets ann:secret. No
    // --server-user is passed: the user name has to come from the address.
    typed.setUserInfo(QStringLiteral("ann:secret"));
    const CliRun run =
        runCli({QStringLiteral("sync"), QStringLiteral("--folder"), folders.dataFolder(), QStringLiteral("--user"),
                QStringLiteral("Ann"), QStringLiteral("--server"), typed.toString()},
               "pw\nsecret\n");
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The user part names the user; the address is kept without it.
    const QString file = folders.dataFolder() + QStringLiteral("/DCRNUser.mms");
    IniFile settings(file);
    QCOMPARE(settings.readString(QStringLiteral("SYNC"), QStringLiteral("SyncServer"), QString()),
             m_server.url().toString());
    QCOMPARE(settings.readString(QStringLiteral("SYNC"), QStringLiteral("SyncUser"), QString()), QStringLiteral("ann"));
    QVERIFY(!TestFolders::readFile(file).contains("secret"));
}

void TestSyncCli::slowServerEndsByTheDeadline_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("silent") << false;
    QTest::newRow("one byte every half second") << true;
}

// In the trickle row a byte arrives every half second, so a limit on silence alone would not run
// out; the two seconds must cover the request as a whole.
void TestSyncCli::slowServerEndsByTheDeadline()
{
    QFETCH(bool, trickle);
    TestFolders folders;
    QVERIFY(makeFolder(folders, {QStringLiteral("Kept")}));
    SlowDavServer slow(trickle ? SlowDavServer::Mode::Trickle : SlowDavServer::Mode::Silent);
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli({QStringLiteral("sync"), QStringLiteral("--folder"), folders.dataFolder(),
                               QStringLiteral("--user"), QStringLiteral("Ann"), QStringLiteral("--server"),
                               slow.url().toString(), QStringLiteral("--server-user"), QStringLiteral("ann"),
                               QStringLiteral("--timeout"), QStringLiteral("2")},
                              "pw\nsecret\n");
    // One request given up after its two seconds, well before the server would finish.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("cannot be reached")), qPrintable(run.err));
    // A second request would mean that the command tried again after the deadline.
    QCOMPARE(slow.requests(), 1);
}

QTEST_GUILESS_MAIN(TestSyncCli)
#include "tst_synccli.moc"
