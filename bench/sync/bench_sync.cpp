// Times CalDAV sync against a Radicale server of its own on 127.0.0.1: the first sync of 5,000 calendar items
// and 2,000 tasks into empty collections and back into an empty data folder, against uploading the same
// resources with bare PUT requests and reading them back with one bare REPORT (QNetworkAccessManager, as many
// requests at once as the sync uses); then a sync with nothing changed on the 7,000 records.
// Radicale checks every stored resource on each PUT, so uploads grow with the square of the collection size
// (5,000 take the better part of an hour on both sides): the upload comparison runs on the first UPLOADS
// resources (default all). The download side always has every record: the server is filled for it with one
// PUT of each whole collection, which Radicale stores in one go.
// Usage: QT_QPA_PLATFORM=offscreen bench_sync [UPLOADS] (needs the radicale package)
#include "RadicaleServer.h"
#include "core/account/Account.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"
#include "core/sync/SyncEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kEvents = 5000;
constexpr int kTasks = 2000;
// Has to equal the number of requests the sync keeps under way, or the ratios would compare
// different degrees of parallel work.
constexpr int kParallel = 8;

// The bin folder beside the folder of this benchmark. absolutePath() returns no slash at the end,
// so one is added.
QString programFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).absolutePath() + QLatin1Char('/');
}

// Makes a data folder from the program's templates and opens its database in dm. The database is
// opened only when no template failed to copy.
bool makeFolder(TDM& dm, const QString& folder)
{
    QDir().mkpath(folder);
    return Account::copyTemplates(ProgramSettings(programFolder()), folder).failedCopy == 0 &&
           dm.OpenDatabase(ProgramSettings::databasePath(folder)) == TDM::OpenResult::Opened;
}

// The text depends on i alone, so the folders filled from it hold the same events under the same
// UIDs. Events start 90 minutes apart and last an hour, which spreads 5,000 of them over about 312
// days. DTSTART has neither a Z nor a TZID, so it is a floating local time.
QByteArray eventText(int i)
{
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 5400);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:bench-event-" +
           QByteArray::number(i) +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() +
           "\r\nDURATION:PT1H\r\nSUMMARY:Meeting " + QByteArray::number(i) + "\r\nLOCATION:Room " +
           QByteArray::number(i % 40) + "\r\nDESCRIPTION:Agenda and notes for meeting number " + QByteArray::number(i) +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Every third task is completed, and priorities go round from 1 to 9: task 0 is COMPLETED with
// priority 1, task 10 is NEEDS-ACTION with priority 2.
QByteArray taskText(int i)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:bench-task-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nDUE:20260301T170000\r\nSUMMARY:Task " +
           QByteArray::number(i) + "\r\nSTATUS:" + (i % 3 == 0 ? "COMPLETED" : "NEEDS-ACTION") +
           "\r\nPRIORITY:" + QByteArray::number(1 + i % 9) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

/// Bare requests on QNetworkAccessManager: as many at once as the sync sends, waited for all.
int bare(QNetworkAccessManager& network, const QByteArray& auth, const QList<QPair<QUrl, QByteArray>>& puts,
         const QByteArray& method, const QByteArray& contentType, qint64* bytes = nullptr)
{
    // This local loop keeps the function waiting until the last reply is in. The handlers below
    // use the function's locals by reference, so it must not return while a request is running.
    QEventLoop loop;
    qsizetype next = 0;
    int running = 0;
    int failed = 0;
    // Sends requests until kParallel are running or the list is used up. Each finished reply calls
    // it again, so a free place is filled at once: of 10 requests 8 go out together, and the ninth
    // follows when the first answer arrives.
    std::function<void()> startNext = [&] {
        while (running < kParallel && next < puts.size()) {
            const auto& [url, body] = puts.at(next++);
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", auth);
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
            // Sent with every method, but it matters for REPORT, where depth 1 makes the query
            // cover the resources inside the collection.
            request.setRawHeader("Depth", "1");
            QNetworkReply* reply = network.sendCustomRequest(request, method, body);
            ++running;
            // The reply is captured by value because the variable ends with this round of the
            // loop; the rest is captured by reference.
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const QByteArray answer = reply->readAll();
                if (bytes)
                    *bytes += answer.size();
                if (reply->error() != QNetworkReply::NoError)
                    ++failed;
                // A reply must not be deleted directly inside its own signal, so the event loop
                // does it later.
                reply->deleteLater();
                // Counted down before startNext(), which needs the lower number both to send the
                // next request and to see that none is left.
                --running;
                startNext();
            });
        }
        if (running == 0)
            loop.quit();
    };
    startNext();
    // With an empty list nothing was sent and quit() has already been called. Entering the loop
    // then would wait for ever, as no reply would come to end it.
    if (running > 0)
        loop.exec();
    return failed;
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

/// One VCALENDAR of many resources, each VTIMEZONE once: a whole collection for one PUT.
QByteArray wholeCollection(const QList<QByteArray>& resources)
{
    // The result has one calendar header of its own. The lines below copy only the components of
    // each resource and leave out its VCALENDAR lines, VERSION and PRODID.
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    QSet<QByteArray> zones;
    for (const QByteArray& text : resources) {
        int depth = 0;
        QByteArray block;
        QByteArray zone;
        bool isZone = false;
        for (QByteArray line : text.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty() || line == "BEGIN:VCALENDAR" || line == "END:VCALENDAR")
                continue;
            const bool begins = line.startsWith("BEGIN:");
            // At depth 0 only a BEGIN line matters; whatever else stands there is a property of
            // the calendar itself.
            if (depth == 0 && !begins)
                continue;
            // The depth goes up at every BEGIN, but the block starts afresh only at an outer one.
            // For a zone with one STANDARD part the depth runs 1, 2, 1, 0, and the block is
            // complete at 0.
            if (begins && depth++ == 0) {
                block.clear();
                isZone = line == "BEGIN:VTIMEZONE";
                zone.clear();
            }
            block += line + "\r\n";
            // Only a TZID at depth 1 names the zone itself; its STANDARD and DAYLIGHT parts lie at
            // depth 2.
            if (isZone && depth == 1 && line.startsWith("TZID:"))
                zone = line;
            // The depth is lowered only when the line is an END, so the order of these conditions
            // matters. A finished block is written unless it is a zone whose TZID line was already
            // written for an earlier resource.
            if (line.startsWith("END:") && --depth == 0 && !(isZone && zones.contains(zone))) {
                out += block;
                if (isZone)
                    zones.insert(zone);
            }
        }
    }
    return out + "END:VCALENDAR\r\n";
}

// Writes all records in one transaction. commit() is reached only when every resource was applied;
// the first failure prints its error and returns false.
bool fill(TDM& dm, int events, int tasks)
{
    ICalResources resources(dm);
    TDM::Transaction work(dm);
    QString uid;
    QString error;
    for (int i = 0; i < events; ++i) {
        if (!resources.apply(eventText(i), &uid, &error))
            return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
    }
    for (int i = 0; i < tasks; ++i) {
        if (!resources.apply(taskText(i), &uid, &error))
            return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
    }
    return work.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The lower limit of 7 keeps both kinds in the upload, since 7 splits into 5 events and 2
    // tasks.
    const int uploads = argc > 1 ? std::clamp(QByteArray(argv[1]).toInt(), 7, kEvents + kTasks) : kEvents + kTasks;
    // Keeps the 5,000 to 2,000 proportion, rounding the events down and giving the rest to the
    // tasks: 1,000 uploads become 714 events and 286 tasks.
    const int upEvents = uploads * kEvents / (kEvents + kTasks);
    const int upTasks = uploads - upEvents;
    RadicaleServer server;
    server.addUser(QStringLiteral("bench"), QStringLiteral("bench"));
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir root;
    // up holds the records for the timed upload, a holds the full set the server is later filled
    // with, and b stays empty to receive the download.
    TDM up;
    TDM a;
    TDM b;
    if (!makeFolder(up, root.filePath(QStringLiteral("up"))) || !makeFolder(a, root.filePath(QStringLiteral("a"))) ||
        !makeFolder(b, root.filePath(QStringLiteral("b"))) || !fill(up, upEvents, upTasks) ||
        !fill(a, kEvents, kTasks)) {
        std::fprintf(stderr, "cannot make the data folders\n");
        return 1;
    }
    const ServerAccount account{server.url(), QStringLiteral("bench"), QStringLiteral("bench"), {}, false};
    DavHttp http(account);
    CalDavClient client(http);
    QString events;
    QString tasks;
    QString bareEvents;
    QString bareTasks;
    // Two pairs of collections, one for the sync and one for the bare PUTs, so that both uploads
    // start from empty ones. makeCalendar gets a pointer for each path, and the strings are used
    // as paths further down.
    for (auto [path, component] : {std::pair{&events, "VEVENT"}, std::pair{&tasks, "VTODO"},
                                   std::pair{&bareEvents, "VEVENT"}, std::pair{&bareTasks, "VTODO"}}) {
        if (!client.makeCalendar(QStringLiteral("/bench/"), QStringLiteral("Bench"), QLatin1String(component), path))
            return std::fprintf(stderr, "MKCALENDAR failed\n"), 1;
    }
    QNetworkAccessManager network;
    const QByteArray auth = "Basic " + QByteArrayLiteral("bench:bench").toBase64();

    // Up: the sync against bare PUTs of the same texts.
    QElapsedTimer timer;
    timer.start();
    const SyncResult sent = SyncEngine(up, client).run({events, tasks});
    const double upSeconds = seconds(timer);
    // The times can be compared only when the sync sent every record, so another count ends the
    // run. The comma operator prints the message and then returns 1.
    if (!sent.ok() || sent.uploaded != uploads)
        return std::fprintf(stderr, "sync up failed: %s (%d sent)\n", qPrintable(sent.error.detail), sent.uploaded), 1;
    QList<QPair<QUrl, QByteArray>> puts;
    QList<QByteArray> allEvents;
    QList<QByteArray> allTasks;
    {
        // The bodies are read back from the folder the sync has just sent, and the names come from
        // SyncEngine::resourcePath, so the bare side uploads the same resources. All of it is
        // collected before the timer starts again.
        ICalResources resources(up);
        for (const ICalResources::Ref& ref : resources.list(ICalResources::Calendar | ICalResources::Tasks)) {
            const QString folder = ref.kind == ICalResources::Tasks ? bareTasks : bareEvents;
            puts.append({client.url(SyncEngine::resourcePath(folder, ref.uid)),
                         resources.resource(ref.uid).value_or(QByteArray())});
        }
        // The full set comes from a, because up may hold only part of it when fewer uploads were
        // asked for.
        ICalResources full(a);
        for (const ICalResources::Ref& ref : full.list(ICalResources::Calendar | ICalResources::Tasks))
            (ref.kind == ICalResources::Tasks ? allTasks : allEvents)
                .append(full.resource(ref.uid).value_or(QByteArray()));
    }
    timer.restart();
    int failed = bare(network, auth, puts, "PUT", "text/calendar; charset=utf-8");
    const double barePutSeconds = seconds(timer);

    // Down: every record, the server filled with one PUT per collection.
    const QString seedEvents = QStringLiteral("/bench/seed-events/");
    const QString seedTasks = QStringLiteral("/bench/seed-tasks/");
    failed +=
        bare(network, auth,
             {{client.url(seedEvents), wholeCollection(allEvents)}, {client.url(seedTasks), wholeCollection(allTasks)}},
             "PUT", "text/calendar; charset=utf-8");
    if (failed > 0)
        return std::fprintf(stderr, "%d bare uploads failed\n", failed), 1;
    timer.restart();
    // The engine is kept in a variable because the idle runs below use it again on the same
    // folder.
    SyncEngine down(b, client);
    const SyncResult received = down.run({seedEvents, seedTasks});
    const double downSeconds = seconds(timer);
    if (!received.ok() || received.downloaded != kEvents + kTasks)
        return std::fprintf(stderr, "sync down failed: %s (%d received)\n", qPrintable(received.error.detail),
                            received.downloaded),
               1;
    // Asks for the ETag and the full text of each resource. The filter names only VCALENDAR, so it
    // matches every resource in the collection.
    const QByteArray query = "<?xml version=\"1.0\"?><c:calendar-query xmlns:d=\"DAV:\" "
                             "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:getetag/><c:calendar-data/></d:prop>"
                             "<c:filter><c:comp-filter name=\"VCALENDAR\"/></c:filter></c:calendar-query>";
    qint64 bytes = 0;
    timer.restart();
    // One REPORT per collection, both running at once; bytes adds up the size of the two answers.
    failed += bare(network, auth, {{client.url(seedEvents), query}, {client.url(seedTasks), query}}, "REPORT",
                   "application/xml; charset=utf-8", &bytes);
    const double bareReportSeconds = seconds(timer);
    if (failed > 0)
        return std::fprintf(stderr, "%d bare reports failed\n", failed), 1;

    // Nothing changed: the median of several syncs of every record.
    std::vector<double> idle;
    // The download above left b and the server with the same records, so these runs only measure
    // finding that out. A single record moved in either direction ends the benchmark.
    for (int run = 0; run < 7; ++run) {
        timer.restart();
        const SyncResult again = down.run({seedEvents, seedTasks});
        idle.push_back(seconds(timer) * 1000);
        if (!again.ok() || again.uploaded + again.downloaded != 0)
            return std::fprintf(stderr, "idle sync moved records\n"), 1;
    }
    // After sorting, the median of the 7 runs is at index 3.
    std::sort(idle.begin(), idle.end());

    // The upload line prints the counts really sent, which may be fewer than the full set; the
    // download line below it has the full counts.
    std::printf("first sync up of %d calendar items and %d tasks\n", upEvents, upTasks);
    std::printf("  sync   %8.2f s   bare PUT     %8.2f s   ratio %.2f (goal under 1.5)\n", upSeconds, barePutSeconds,
                upSeconds / barePutSeconds);
    std::printf("first sync down of %d calendar items and %d tasks\n", kEvents, kTasks);
    std::printf("  sync   %8.2f s   bare REPORT  %8.2f s   ratio %.2f (goal under 1.5; %lld bytes)\n", downSeconds,
                bareReportSeconds, downSeconds / bareReportSeconds, bytes);
    std::printf("sync with nothing changed on %d records: median %.1f ms (goal under 300 ms)\n", kEvents + kTasks,
                idle[idle.size() / 2]);
    return 0;
}
