/*
 * Checks the CalDAV client in two ways: against a live Radicale that all cases share, and against
 * bodies written by hand. initTestCase() starts the server with one user, and account() gives the
 * cases their login. The live cases go through DavHttp and CalDavClient, while the table of
 * malformed bodies goes straight to DavXml::parse(). The last case sends broken XML over HTTP, to
 * show that the parser's complaint reaches the client's error.
 */
#include "FakeDavServer.h"
#include "RadicaleServer.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"
#include "core/sync/DavXml.h"

#include <QTest>

/// The CalDAV protocol layer: discovery and collections against a real Radicale, and the reading of
/// server answers, malformed ones included.
class TestCalDav final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void discoveryFindsHomeAndCollections();
    void syncCollectionListsChangesSinceToken();
    void wrongPasswordIsSaidSo();
    void plainHttpToAnotherMachineNeedsConsent();
    void malformedAnswersAreRefused_data();
    void malformedAnswersAreRefused();
    void fakeServerWithBrokenXml();

private:
    // Built on each call, not stored, because the URL holds the port of the server that
    // initTestCase() starts.
    ServerAccount account(const QString& password = QStringLiteral("secret")) const
    {
        return ServerAccount{m_server.url(), QStringLiteral("alice"), password, {}, false};
    }
    RadicaleServer m_server;
};

void TestCalDav::initTestCase()
{
    m_server.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestCalDav::discoveryFindsHomeAndCollections()
{
    DavHttp http(account());
    CalDavClient client(http);
    CalDavClient::Discovery found;
    QVERIFY2(client.discover(&found), qPrintable(client.error().detail));
    QCOMPARE(found.principal, QStringLiteral("/alice/"));
    QCOMPARE(found.homeSet, QStringLiteral("/alice/"));

    QString events;
    QString tasks;
    // The umlaut checks that a display name comes back whole. The path handed back in events is
    // used below to find this calendar among the collections.
    QVERIFY(client.makeCalendar(found.homeSet, QStringLiteral("Kalender für Tage"), QStringLiteral("VEVENT"), &events));
    QVERIFY(client.makeCalendar(found.homeSet, QStringLiteral("Tasks"), QStringLiteral("VTODO"), &tasks));
    QVERIFY(client.discover(&found));
    QStringList names;
    for (const DavCollection& c : std::as_const(found.collections)) {
        names.append(c.displayName);
        QVERIFY(c.offersSyncCollection);
        if (c.path == events)
            QCOMPARE(c.components, QStringList{QStringLiteral("VEVENT")});
    }
    QVERIFY(names.contains(QStringLiteral("Kalender für Tage")));
    QVERIFY(names.contains(QStringLiteral("Tasks")));
}

void TestCalDav::syncCollectionListsChangesSinceToken()
{
    DavHttp http(account());
    CalDavClient client(http);
    QString path;
    QVERIFY(client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Sync"), QStringLiteral("VEVENT"), &path));
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:a b/1\r\n"
                           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260105T100000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n";
    // The space in the name is deliberate: client.url() makes the request URL from the plain path,
    // and the sync report must give back that same plain path as its key.
    DavRequest put = DavRequest::make("PUT", client.url(path + QStringLiteral("a b.ics")), ics, QByteArray());
    put.contentType = "text/calendar";
    put.ifNoneMatch = true;
    const DavReply created = http.send(put);
    QVERIFY(created.ok());
    QVERIFY(!created.etag.isEmpty());
    QCOMPARE(http.send(put).status, 412); // If-None-Match keeps what is there

    CalDavClient::Changes all;
    // An empty token means a first sync, so the answer must be marked full and list the resource
    // with the ETag the PUT returned.
    QVERIFY(client.syncCollection(path, QString(), &all));
    QVERIFY(all.full);
    QCOMPARE(all.changed.value(path + QStringLiteral("a b.ics")), QString::fromUtf8(created.etag));
    QList<DavXml::Response> fetched;
    QVERIFY(client.fetch(path, all.changed.keys(), &fetched));
    QCOMPARE(fetched.size(), 1);
    QVERIFY(fetched.constFirst().calendarData.contains("SUMMARY:One"));

    DavRequest remove = DavRequest::make("DELETE", put.url, QByteArray(), QByteArray());
    remove.ifMatch = "\"not-the-etag\"";
    QCOMPARE(http.send(remove).status, 412); // If-Match protects a changed resource
    // The refused second PUT and the refused DELETE changed nothing, so the ETag from the first
    // PUT still matches.
    remove.ifMatch = created.etag;
    QVERIFY(http.send(remove).ok());
    CalDavClient::Changes since;
    // The token was taken before the DELETE, so the removal is the one change it has to report.
    QVERIFY(client.syncCollection(path, all.token, &since));
    QVERIFY(!since.full);
    QCOMPARE(since.removed, QStringList{path + QStringLiteral("a b.ics")});
    // A token the server does not know: everything again.
    QVERIFY(client.syncCollection(path, QStringLiteral("http://radicale.org/ns/sync/nonsense"), &since));
    // The collection is empty by now, so a full listing has nothing under changed.
    QVERIFY(since.full);
    QVERIFY(since.changed.isEmpty());
}

void TestCalDav::wrongPasswordIsSaidSo()
{
    DavHttp http(account(QStringLiteral("wrong")));
    CalDavClient client(http);
    CalDavClient::Discovery found;
    QVERIFY(!client.discover(&found));
    QCOMPARE(client.error().kind, SyncError::Kind::WrongPassword);
}

void TestCalDav::plainHttpToAnotherMachineNeedsConsent()
{
    // Names under .invalid never resolve. The error kind must therefore be the refusal of plain
    // HTTP, not a failed connection.
    ServerAccount remote{QUrl(QStringLiteral("http://calendar.example.invalid/")),
                         QStringLiteral("alice"),
                         QStringLiteral("secret"),
                         {},
                         false};
    DavHttp http(remote);
    CalDavClient client(http);
    CalDavClient::Discovery found;
    QVERIFY(!client.discover(&found));
    QCOMPARE(client.error().kind, SyncError::Kind::PlainHttpRefused);
    QVERIFY(DavHttp::isLocalHost(QStringLiteral("::1")));
    QVERIFY(DavHttp::isLocalHost(QStringLiteral("LOCALHOST")));
    // A name that merely begins with a loopback address belongs to some other machine, so
    // comparing prefixes would be wrong here.
    QVERIFY(!DavHttp::isLocalHost(QStringLiteral("127.0.0.1.example.com")));
}

void TestCalDav::malformedAnswersAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    // A piece of text the error message must contain, so that each row fails for its own reason
    // and not for another.
    QTest::addColumn<QString>("named");
    const QByteArray head = "<?xml version='1.0'?>\n<d:multistatus xmlns:d=\"DAV:\">\n";
    QTest::newRow("truncated") << head + "<d:response><d:href>/a</d:href>" << QStringLiteral("line 3");
    QTest::newRow("not multistatus") << QByteArray("<html><body>Login</body></html>") << QStringLiteral("<html>");
    QTest::newRow("no XML") << QByteArray("Internal error") << QStringLiteral("line 1");
    // Apart from the document type this is a well-formed, empty multistatus, so nothing else in it
    // can be the reason for the refusal.
    QTest::newRow("entities") << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaa\">]>\n"
                                            "<d:multistatus xmlns:d=\"DAV:\"/>")
                              << QStringLiteral("document type");
    QTest::newRow("response without href")
        << head + "<d:response><d:status>HTTP/1.1 200 OK</d:status></d:response>\n</d:multistatus>"
        << QStringLiteral("without <href>");
    // The hundred elements are never closed. The depth limit has to stop the parser before it
    // reaches the end, or the message would speak of cut-off text instead.
    QByteArray deep = head + "<d:response><d:href>/a</d:href><d:propstat><d:prop>";
    for (int i = 0; i < 100; ++i)
        deep += "<x:n xmlns:x=\"y\">";
    QTest::newRow("too deep") << deep << QStringLiteral("nested deeper");
    // Numbers 0 to 10 make eleven responses, one more than the limit of 10 the test sets.
    QByteArray many = head;
    for (int i = 0; i < 11; ++i)
        many += "<d:response><d:href>/a" + QByteArray::number(i) + "</d:href></d:response>\n";
    QTest::newRow("too many") << many + "</d:multistatus>" << QStringLiteral("more than 10 responses");
}

void TestCalDav::malformedAnswersAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, named);
    DavXml::Limits limits;
    limits.maxResponses = 10;
    DavXml::MultiStatus out;
    QString error;
    QVERIFY(!DavXml::parse(body, &out, &error, limits));
    QVERIFY2(error.contains(named), qPrintable(error));
    // In the last row ten good responses come before the one too many. Even those must not be
    // handed out when the parse fails.
    QVERIFY(out.responses.isEmpty());
}

void TestCalDav::fakeServerWithBrokenXml()
{
    FakeDavServer fake;
    // The status is a proper 207 and the XML simply stops in its second line. The client must call
    // this a bad answer and pass on the line number.
    fake.answer("PROPFIND 0", 207,
                "<?xml version='1.0'?>\n<multistatus xmlns=\"DAV:\"><response><href>/</href>"
                "<propstat><prop><current-user-principal><href>/u/</href>");
    DavHttp http(ServerAccount{fake.url(), QStringLiteral("u"), QStringLiteral("p"), {}, false});
    CalDavClient client(http);
    CalDavClient::Discovery found;
    QVERIFY(!client.discover(&found));
    QCOMPARE(client.error().kind, SyncError::Kind::BadAnswer);
    QVERIFY2(client.error().detail.contains(QStringLiteral("line 2")), qPrintable(client.error().detail));
}

// Runs with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestCalDav)
#include "tst_caldav.moc"
