/*
 * Syncs temporary data folders through one account, each folder standing for a device, and checks
 * the counts the engine reports as well as what the databases hold afterwards. Items enter a
 * Device as iCalendar text through apply(), and sync() then runs the engine once for that device.
 * Devices meet only on the server, so a change reaches the other one after the first has synced
 * and then the second; most expected numbers rest on that order. One Radicale serves the whole
 * class, with new collections for every case. The malformed answers come from a scripted server
 * instead.
 */
#include "FakeDavServer.h"
#include "RadicaleServer.h"
#include "TestSupport.h"
#include "core/exchange/ICalResources.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncMessages.h"
#include "core/sync/SyncRunner.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
/// A data folder of its own with its data module, as one device of the user.
struct Device
{
    Device()
    {
        QVERIFY(folders.makeDataFolder());
        QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folders.dataFolder())), TDM::OpenResult::Opened);
    }
    /// A copy of another device's folder, as a backup restored on a second computer.
    explicit Device(Device& from)
    {
        QVERIFY(folders.makeDataFolder());
        const QString path = ProgramSettings::databasePath(folders.dataFolder());
        // The new folder already holds a database, and VACUUM INTO refuses a target that has
        // content.
        QVERIFY(QFile::remove(path));
        {
            // The connection has a name of its own, so it leaves the default one alone. The block
            // ends the lives of the query and the handle before removeDatabase(), which would
            // otherwise warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            db.setDatabaseName(ProgramSettings::databasePath(from.folders.dataFolder()));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // SQLite reads the source itself, so the copy is consistent although the other device
            // still has its database open. A plain file copy could miss changes that are not in
            // the main file yet.
            QVERIFY2(q.exec(QStringLiteral("VACUUM INTO '%1'").arg(path)), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        QCOMPARE(dm.OpenDatabase(path), TDM::OpenResult::Opened);
    }
    // Gives an empty array for a UID that has no resource, which the deletion check relies on.
    QByteArray resource(const QString& uid) const { return resources.resource(uid).value_or(QByteArray()); }
    // Text with a UID the device already holds changes that record, which is how the cases here
    // make their edits.
    void apply(const QByteArray& ics)
    {
        QString uid;
        QString error;
        QVERIFY2(resources.apply(ics, &uid, &error), qPrintable(error));
    }
    // Lists top-level records only. The sorting makes the result comparable with a fixed list,
    // whatever order the records arrived in.
    QStringList titles()
    {
        DataSet rows;
        dm.OpenQueryInto(rows, QStringLiteral("SELECT TaskTitle FROM TTask WHERE COALESCE(ParentTaskID, '') = '' "
                                              "ORDER BY TaskTitle"));
        QStringList result;
        for (rows.first(); !rows.eof(); rows.next())
            result.append(rows.fieldText(QStringLiteral("TaskTitle")));
        return result;
    }
    // Gives -1 when the query did not open or has no row, so a mistake in the SQL cannot pass for
    // a count of zero.
    int count(const QString& sql)
    {
        DataSet rows;
        dm.OpenQueryInto(rows, sql);
        return rows.isOpen() && rows.recordCount() > 0 ? rows.value(0, 0).toInt() : -1;
    }

    // The order matters: resources is built from dm, and members are destroyed in reverse, so the
    // database object goes before its folder.
    TestFolders folders;
    TDM dm;
    ICalResources resources{dm};
};

// Title and extra go in as they are. A comma in the title must come already escaped, and extra
// must be whole lines, each with its CRLF, because END:VEVENT follows directly.
QByteArray eventText(const QString& uid, const QString& title, const QByteArray& extra = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T100000\r\nDTEND:20260105T110000\r\nSUMMARY:" +
           title.toUtf8() + "\r\n" + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

QByteArray task(const QString& uid, const QString& title, const QByteArray& status)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid.toUtf8() +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000\r\nDUE:20260107T170000\r\nSUMMARY:" +
           title.toUtf8() + "\r\nSTATUS:" + status + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}
} // namespace

/// Two-way sync of calendar items and tasks through a real Radicale: two data folders as two devices.
class TestSync final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void changesTravelBothWays();
    void changeOnBothSidesKeepsBoth();
    void seriesArrivesIntact();
    void serverGoneMidSyncLosesNothing();
    void copiesOfOneFolderMakeNoDuplicates();
    void recordsSyncedBeforeSourcesKeepWhatOthersWrote();
    void wrongPasswordIsSaidSo();
    void malformedServerAnswersStoreNothing_data();
    void malformedServerAnswersStoreNothing();

private:
    // Runs one sync as a fresh start of the program would: account, client and engine are new, and
    // what was synced before is known only from the device's database.
    SyncResult sync(Device& device, const QString& password = QStringLiteral("secret"),
                    const SyncEngine::Progress& progress = {})
    {
        SyncSettings settings;
        settings.server = m_server.url().toString();
        settings.user = QStringLiteral("alice");
        settings.eventsPath = m_events;
        settings.tasksPath = m_tasks;
        DavHttp http(SyncRunner::account(settings, password));
        CalDavClient client(http);
        SyncEngine engine(device.dm, client);
        engine.setProgress(progress);
        return engine.run({m_events, m_tasks});
    }

    RadicaleServer m_server;
    QString m_events;
    QString m_tasks;
};

void TestSync::initTestCase()
{
    m_server.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

// Qt Test calls this before every test function and every data row. The server and its older
// collections stay, and the two paths now lead to the new ones.
void TestSync::init()
{
    // Fresh collections for each case: one for calendar items, one for tasks.
    DavHttp http(ServerAccount{m_server.url(), QStringLiteral("alice"), QStringLiteral("secret"), {}, false});
    CalDavClient client(http);
    QVERIFY(
        client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Events"), QStringLiteral("VEVENT"), &m_events));
    QVERIFY(client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Tasks"), QStringLiteral("VTODO"), &m_tasks));
}

void TestSync::changesTravelBothWays()
{
    Device a;
    Device b;
    a.apply(eventText(QStringLiteral("ev-1"), QStringLiteral("Dentist")));
    a.apply(eventText(QStringLiteral("ev-2"), QStringLiteral("Lunch")));
    a.apply(task(QStringLiteral("task-1"), QStringLiteral("Tax return"), "NEEDS-ACTION"));
    SyncResult result = sync(a);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    QCOMPARE(result.uploaded, 3);
    result = sync(b);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    QCOMPARE(result.downloaded, 3);
    QCOMPARE(b.titles(),
             (QStringList{QStringLiteral("Dentist"), QStringLiteral("Lunch"), QStringLiteral("Tax return")}));
    // One state row for each record that is in step with the server.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM SyncState")), 3);

    // Nothing changed: nothing moves either way.
    result = sync(a);
    QVERIFY(result.ok());
    QCOMPARE(result.uploaded + result.downloaded + result.deletedHere + result.deletedThere, 0);

    // A small change moves only that change: the task's status from b, an event's title from a.
    b.apply(task(QStringLiteral("task-1"), QStringLiteral("Tax return"), "COMPLETED"));
    a.apply(eventText(QStringLiteral("ev-2"), QStringLiteral("Lunch with Ann")));
    // b goes first, while a's new title is still only on a, so b sends one change and receives
    // none. When a syncs, it sends its title and fetches the status, one each way.
    result = sync(b);
    QCOMPARE(result.uploaded, 1);
    QCOMPARE(result.downloaded, 0);
    result = sync(a);
    QCOMPARE(result.uploaded, 1);
    QCOMPARE(result.downloaded, 1);
    QVERIFY(a.resource(QStringLiteral("task-1")).contains("STATUS:COMPLETED"));
    QVERIFY(sync(b).ok());
    QVERIFY(b.titles().contains(QStringLiteral("Lunch with Ann")));

    // Deleted on one side: gone on both.
    QString error;
    // a tells the server of the deletion, and b learns of it at its next sync. On b the state row
    // has to go together with the record.
    QVERIFY(a.resources.remove(QStringLiteral("ev-1"), &error));
    result = sync(a);
    QCOMPARE(result.deletedThere, 1);
    result = sync(b);
    QCOMPARE(result.deletedHere, 1);
    QCOMPARE(b.titles(), (QStringList{QStringLiteral("Lunch with Ann"), QStringLiteral("Tax return")}));
    QVERIFY(b.resource(QStringLiteral("ev-1")).isEmpty());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM SyncState WHERE Uid = 'ev-1'")), 0);
}

void TestSync::changeOnBothSidesKeepsBoth()
{
    Device a;
    Device b;
    a.apply(eventText(QStringLiteral("meet"), QStringLiteral("Meeting")));
    // Both devices first agree on one version. Without that common start, the two edits below
    // would not count as changes to the same record.
    QVERIFY(sync(a).ok());
    QVERIFY(sync(b).ok());
    a.apply(eventText(QStringLiteral("meet"), QStringLiteral("Meeting in room 4")));
    b.apply(eventText(QStringLiteral("meet"), QStringLiteral("Meeting moved online")));
    // a syncs first, so its title is on the server when b arrives with an edit of its own.
    QVERIFY(sync(a).ok());
    const SyncResult result = sync(b);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // The conflict is named by b's own title, the one that moved to the copy.
    QCOMPARE(result.conflicts, QStringList{QStringLiteral("Meeting moved online")});
    // The server's version holds the record; b's own is a copy under a new UID, on the server too.
    QVERIFY(b.resource(QStringLiteral("meet")).contains("SUMMARY:Meeting in room 4"));
    QCOMPARE(b.titles(), (QStringList{QStringLiteral("Meeting in room 4"), QStringLiteral("Meeting moved online")}));
    // Only the copy is sent, since the record itself took the server's version.
    QCOMPARE(result.uploaded, 1);
    // a receives the copy here, after which both devices show the same two titles.
    QVERIFY(sync(a).ok());
    QCOMPARE(a.titles(), b.titles());
    const QString summary = SyncMessages::done(LanguageStrings(), result, QStringLiteral("10:00"));
    QVERIFY2(summary.contains(QStringLiteral("Meeting moved online")), qPrintable(summary));
}

void TestSync::seriesArrivesIntact()
{
    Device a;
    Device b;
    // Weekly, one week skipped, one occurrence moved and renamed.
    const QByteArray series =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T100000\r\n"
        "DTEND:20260105T110000\r\nSUMMARY:Team call\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE:20260112T100000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260119T100000\r\n"
        "DTSTART:20260119T140000\r\nDTEND:20260119T150000\r\nSUMMARY:Team call (afternoon)\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    a.apply(series);
    QVERIFY(sync(a).ok());
    const SyncResult result = sync(b);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // Both VEVENTs travel as one resource because they share a UID.
    QCOMPARE(result.downloaded, 1);
    const QByteArray there = b.resource(QStringLiteral("weekly"));
    QVERIFY(there.contains("RECURRENCE-ID"));
    QVERIFY(there.contains("EXDATE"));
    QCOMPARE(b.resources.contentKey(QStringLiteral("weekly")), a.resources.contentKey(QStringLiteral("weekly")));
    // Rows below a parent are counted too, so a part of the series that got lost or doubled would
    // show.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM TTask")),
             a.count(QStringLiteral("SELECT COUNT(*) FROM TTask")));
}

void TestSync::serverGoneMidSyncLosesNothing()
{
    Device a;
    constexpr int kItems = 250;
    for (int i = 0; i < kItems; ++i)
        a.apply(eventText(QStringLiteral("bulk-%1").arg(i), QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'))));
    // The server goes away once the first uploads went through.
    SyncResult result = sync(a, QStringLiteral("secret"), [this](const QString& phase, int done, int) {
        if (phase == QLatin1String("upload") && done > 0)
            m_server.stop();
    });
    QCOMPARE(result.error.kind, SyncError::Kind::Unreachable);
    QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TTask")), kItems);
    const int stored = a.count(QStringLiteral("SELECT COUNT(*) FROM SyncState"));
    // Both bounds matter. With no row stored, nothing had gone through; with all of them stored,
    // the break came too late to test anything.
    QVERIFY(stored > 0 && stored < kItems);

    // The same object starts again with its port and its storage folder, so the first uploads are
    // still on the server.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    result = sync(a);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // Only what is missing is sent: with 100 rows stored, 150 items go up.
    QCOMPARE(result.uploaded, kItems - stored);
    QVERIFY(result.conflicts.isEmpty());
    Device b;
    QVERIFY(sync(b).ok());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM TTask")), kItems);
}

void TestSync::copiesOfOneFolderMakeNoDuplicates()
{
    Device a;
    constexpr int kItems = 250;
    for (int i = 0; i < kItems; ++i) {
        // Values that must come back exactly: no reminder lead, the zero reminder time, bodies with commas.
        a.apply(eventText(QStringLiteral("copy-%1").arg(i), QStringLiteral("Item\\, %1").arg(i),
                          "DESCRIPTION:first\\, second\\; third\r\n"));
    }
    a.apply(task(QStringLiteral("copy-task"), QStringLiteral("Task\\; one"), "IN-PROCESS"));
    // The pattern matches the numbers 1, 10 to 19 and 100 to 199, which is 111 of the 250 items.
    // The others stay as apply() left them, so both kinds are compared later.
    QVERIFY(a.dm.ExecSql(QStringLiteral("UPDATE TTask SET RemindPar = '', RemindTime = '1899-12-30 00:00:00', "
                                        "TaskAnalysis = ? WHERE TaskTitle LIKE 'Item, 1%'"),
                         {QByteArray("<html><body><p>a, b; c</p></body></html>")}) > 0);
    // Copied before any sync, so both devices hold the same records under the same UIDs and
    // neither has any sync state.
    Device b(a);

    // a's first sync is broken off, b syncs whole, a completes: one record each, no copies anywhere.
    SyncResult result = sync(a, QStringLiteral("secret"), [this](const QString& phase, int done, int) {
        if (phase == QLatin1String("upload") && done > 0)
            m_server.stop();
    });
    QCOMPARE(result.error.kind, SyncError::Kind::Unreachable);
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    // b meets a server that has part of its records already, without ever having sent them. a then
    // finds the rest there, put up by b. The last run of b shows that things have settled. Equal
    // content must not count as a conflict in any of the three.
    for (Device* device : {&b, &a, &b}) {
        result = sync(*device);
        QVERIFY2(result.ok(), qPrintable(result.error.detail));
        QVERIFY2(result.conflicts.isEmpty(), qPrintable(result.conflicts.join(QStringLiteral(", "))));
    }
    const QString records = QStringLiteral("SELECT COUNT(*) FROM TTask WHERE COALESCE(ParentTaskID, '') = ''");
    QCOMPARE(a.count(records), kItems + 1);
    QCOMPARE(b.count(records), kItems + 1);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM SyncState")), kItems + 1);
    // An empty device receives whatever the server holds, so a duplicate there would raise this
    // count.
    Device c;
    QVERIFY(sync(c).ok());
    QCOMPARE(c.count(records), kItems + 1);
}

void TestSync::recordsSyncedBeforeSourcesKeepWhatOthersWrote()
{
    Device a;
    // The title has a field in the table that the rename below changes directly. The two extra
    // lines stand for what another program wrote.
    a.apply(eventText(QStringLiteral("old"), QStringLiteral("Review"), "CATEGORIES:Work\r\nX-OTHER:kept\r\n"));
    QVERIFY(sync(a).ok());
    // As an earlier version left it: synced, no text kept; then the user renames the item.
    QVERIFY(a.dm.ExecSql(QStringLiteral("DELETE FROM ICalSource")) == 1);
    QVERIFY(a.dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = 'Budget review'")) == 1);
    const SyncResult result = sync(a);
    QVERIFY2(result.ok(), qPrintable(result.error.detail));
    // The rename goes up as an ordinary edit, not as a conflict, even though no earlier text is
    // there to compare with.
    QCOMPARE(result.uploaded, 1);
    QVERIFY(result.conflicts.isEmpty());
    // A second device reads the result, so the check covers what the server really holds and not
    // what a remembers.
    Device b;
    QVERIFY(sync(b).ok());
    const QByteArray there = b.resource(QStringLiteral("old"));
    QVERIFY2(there.contains("SUMMARY:Budget review") && there.contains("CATEGORIES:Work") &&
                 there.contains("X-OTHER:kept"),
             there.constData());
}

void TestSync::wrongPasswordIsSaidSo()
{
    Device a;
    a.apply(eventText(QStringLiteral("x"), QStringLiteral("X")));
    const SyncResult result = sync(a, QStringLiteral("not it"));
    QCOMPARE(result.error.kind, SyncError::Kind::WrongPassword);
    // No upload was accepted, so nothing may be recorded as synced.
    QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM SyncState")), 0);
    // The message is compared word for word with the text that a default LanguageStrings gives.
    QCOMPARE(SyncMessages::error(LanguageStrings(), result.error, QStringLiteral("h")),
             QStringLiteral("The server refused the user name or password."));
}

void TestSync::malformedServerAnswersStoreNothing_data()
{
    QTest::addColumn<QByteArray>("multiget");
    QTest::addColumn<QString>("named");
    // Shared by both rows: a proper answer for one resource, up to where its calendar data begins.
    const QByteArray head =
        "<?xml version='1.0'?>\n<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<response><href>/cal/one.ics</href><propstat><prop><getetag>\"1\"</getetag>";
    // The XML is complete and only the start date cannot be read, so the error must name the
    // resource. In the next row the XML itself breaks off, so the error names the request and the
    // line.
    QTest::newRow("broken iCalendar")
        << head + "<C:calendar-data>BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:one\nDTSTART:yesterday\n</C:calendar-data>"
                  "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>"
        << QStringLiteral("/cal/one.ics");
    QTest::newRow("broken XML") << head + "<C:calendar-data>BEGIN:VCALENDAR" << QStringLiteral("REPORT: line");
}

void TestSync::malformedServerAnswersStoreNothing()
{
    QFETCH(QByteArray, multiget);
    QFETCH(QString, named);
    FakeDavServer fake;
    // The scripted answers lead the engine step by step to the bad one: /cal/ is a calendar, it
    // holds one.ics with an ETag, and fetching that item returns the row's body.
    fake.answer("PROPFIND 0", 207,
                "<?xml version='1.0'?>\n<multistatus xmlns=\"DAV:\" "
                "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/cal/</href><propstat>"
                "<prop><resourcetype><collection/><C:calendar/></resourcetype></prop>"
                "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    fake.answer("PROPFIND 1", 207,
                "<?xml version='1.0'?>\n<multistatus xmlns=\"DAV:\"><response><href>/cal/one.ics"
                "</href><propstat><prop><getetag>\"1\"</getetag></prop>"
                "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
    fake.answer("REPORT 1", 207, multiget);
    Device a;
    // Compared with the count from before the sync and not with zero, so the test does not depend
    // on what a new database contains.
    const int before = a.count(QStringLiteral("SELECT COUNT(*) FROM TTask"));
    DavHttp http(ServerAccount{fake.url(), QStringLiteral("u"), QStringLiteral("p"), {}, false});
    CalDavClient client(http);
    SyncEngine engine(a.dm, client);
    // The path for tasks is empty, so the calendar is the one collection in play.
    const SyncResult result = engine.run({QStringLiteral("/cal/"), QString()});
    QCOMPARE(result.error.kind, SyncError::Kind::BadAnswer);
    QVERIFY2(result.error.detail.contains(named), qPrintable(result.error.detail));
    QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM TTask")), before);
    QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM SyncState")), 0);
    // A token kept after this failure would make a later sync ask only for newer changes, and the
    // item that could not be read would never be fetched again.
    QCOMPARE(a.count(QStringLiteral("SELECT COUNT(*) FROM SyncCollection WHERE SyncToken IS NOT NULL")), 0);
}

QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
