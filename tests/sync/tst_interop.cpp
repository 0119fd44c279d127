/*
 * Lets a Python script and the program's own sync engine take turns on one CalDAV account, once
 * per server. The script first writes its items, the engine downloads them into a new database,
 * and SQL then edits them as a user would. After a second sync uploads the edits, the script
 * checks the result from its side. A third sync must move nothing. The order matters, since the
 * counts expected at each step follow from the step before.
 */
#include "RadicaleServer.h"
#include "TestSupport.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncRunner.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {
/// Another device on the account: the script beside this test, through python3-caldav.
struct OtherDevice
{
    QString url;
    QString user;
    QString password;
    QString events;
    QString tasks;
    QString state;

    /// Runs the script; its output on failure.
    bool run(const QString& mode, QString* output) const
    {
        // Error output is merged into the normal output, so a Python traceback shows up in the
        // message of the failed check.
        QProcess python;
        python.setProcessChannelMode(QProcess::MergedChannels);
        // The script takes its arguments by position, so this order must match the one it reads.
        // The script's own path is a macro set by the build.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(DAYCAIRN_INTEROP_DEVICE), mode, url, user, password, events, tasks, state});
        // After two minutes the run counts as failed. What was printed so far is still read, and
        // the QProcess destructor kills a script that hangs.
        const bool finished = python.waitForFinished(120000);
        *output = QString::fromUtf8(python.readAll());
        return finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }
};

// Rich text with a bold run around the given text, and a comma and a semicolon after it. iCalendar
// text has to escape both characters, so a mistake there would change the body.
QByteArray body(const QString& text)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
                          "content=\"1\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head>"
                          "<body>\n<p><span style=\" font-weight:700;\">%1</span>, and; more</p></body></html>")
        .arg(text)
        .toUtf8();
}
} // namespace

/// Daycairn beside other programs on one CalDAV account, on the servers people run: what the other device
/// wrote that Daycairn does not show survives a Daycairn edit, nothing of it is deleted, and what Daycairn
/// writes reaches the other device whole.
class TestInterop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsWhatOthersWrote_data();
    void roundTripKeepsWhatOthersWrote();
};

void TestInterop::roundTripKeepsWhatOthersWrote_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("radicale") << QStringLiteral("radicale");
    QTest::newRow("xandikos") << QStringLiteral("xandikos");
}

void TestInterop::roundTripKeepsWhatOthersWrote()
{
    QFETCH(QString, server);
    RadicaleServer radicale;
    XandikosServer xandikos;
    QTemporaryDir scratch;
    OtherDevice other;
    // The same path goes to the write run and the check run, while the folder lasts until the test
    // returns.
    other.state = scratch.filePath(QStringLiteral("written.json"));
    ServerAccount account;
    // Both server objects exist, but only the one named by the row is started.
    if (server == QLatin1String("radicale")) {
        radicale.addUser(QStringLiteral("alice"), QStringLiteral("wonder"));
        QVERIFY2(radicale.start(), qPrintable(radicale.error()));
        account = ServerAccount{radicale.url(), QStringLiteral("alice"), QStringLiteral("wonder"), {}, false};
        DavHttp http(account);
        CalDavClient client(http);
        QVERIFY(client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Events"), QStringLiteral("VEVENT"),
                                    &other.events));
        QVERIFY(client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Tasks"), QStringLiteral("VTODO"),
                                    &other.tasks));
    } else {
        QVERIFY2(xandikos.start(), qPrintable(xandikos.error()));
        account = ServerAccount{xandikos.url(), QStringLiteral("alice"), QStringLiteral("wonder"), {}, false};
        // Xandikos makes this calendar itself at start, so only the one for tasks has to be
        // created.
        other.events = QStringLiteral("/user/calendars/calendar/");
        DavHttp http(account);
        CalDavClient client(http);
        QVERIFY(client.makeCalendar(QStringLiteral("/user/calendars/"), QStringLiteral("Tasks"),
                                    QStringLiteral("VTODO"), &other.tasks));
    }
    other.url = account.server.toString();
    other.user = account.user;
    other.password = account.password;
    QString output;
    QVERIFY2(other.run(QStringLiteral("write"), &output), qPrintable(output));

    TestFolders folders;
    QVERIFY(folders.makeDataFolder());
    TDM dm;
    QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folders.dataFolder())), TDM::OpenResult::Opened);
    // Client and engine are built anew for every sync, so what one run knows of the run before
    // comes from the database.
    const auto sync = [&] {
        DavHttp http(account);
        CalDavClient client(http);
        SyncEngine engine(dm, client);
        return engine.run({other.events, other.tasks});
    };
    SyncResult result = sync();
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // The journal and the to-do among the calendar items are left alone.
    QCOMPARE(result.leftAlone, 2);
    // These four are the records the UPDATE below must hit, no more and no fewer.
    QCOMPARE(result.downloaded, 4);

    // The user edits every record here, and writes one of their own with three bodies.
    QVERIFY(dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = TaskTitle || ' (edited)' WHERE "
                                      "COALESCE(ParentTaskID, '') = ''")) == 4);
    ICalResources resources(dm);
    QString uid;
    QString error;
    QVERIFY2(resources.apply("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:made-here\r\nDTSTART:20261223T100000\r\n"
                             "DTEND:20261223T110000\r\nSUMMARY:Planning\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                             &uid, &error),
             qPrintable(error));
    // apply() has kept a source text for the new item. Without it the record stands as one made in
    // the program, so its upload is written from the table's fields alone.
    QVERIFY(dm.ExecSql(QStringLiteral("DELETE FROM ICalSource WHERE Uid = 'made-here'")) == 1);
    // The three bodies differ in text and hold commas, a semicolon and Chinese characters, so a
    // body that is lost, swapped or badly escaped can be told apart.
    QVERIFY(dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskContent = ?, TaskAnalysis = ?, ZJ1 = ? WHERE TaskTitle = "
                                      "'Planning'"),
                       {body(QStringLiteral("Agenda, first")), body(QStringLiteral("分析, 第二")),
                        body(QStringLiteral("Summary; third"))}) == 1);
    result = sync();
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // Four edited records and the new one.
    QCOMPARE(result.uploaded, 5);
    QVERIFY(result.conflicts.isEmpty());
    QCOMPARE(result.deletedThere, 0);

    // The counts above show only what the engine believes it did. Here the other device reads the
    // server itself.
    QVERIFY2(other.run(QStringLiteral("check"), &output), qPrintable(output));

    // Nothing changed since: nothing moves, and nothing is called a conflict.
    result = sync();
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    QCOMPARE(result.uploaded + result.downloaded + result.deletedHere + result.deletedThere, 0);
}

QTEST_GUILESS_MAIN(TestInterop)
#include "tst_interop.moc"
