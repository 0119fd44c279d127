/*
 * Brings local records and one or two CalDAV collections into step, in both directions. For a
 * collection it lists what changed on the server, finds local changes by comparing content hashes
 * with the saved rows, then downloads, applies removals, uploads and sends deletions, in that
 * order, so that conflicts are seen before anything is overwritten. Rows of path, uid, ETag and
 * hash are committed together with the records they describe, while the collection's token, tag
 * and local stamp are saved at the very end. All steps share m_baseline, the count of local writes
 * this sync accounts for; a write from elsewhere makes it differ from the counter and forces a
 * full read next time.
 */
#include "core/sync/SyncEngine.h"

#include "core/exchange/ICalRecord.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/FDataModule.h"
#include "core/storage/SyncStateStore.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <QUrl>
#include <optional>
#include <vector>

namespace {
// Uploads go out in slices, and the replies of one slice are recorded before the next is sent: 450
// requests go as 200, 200 and 50. A break then leaves at most one slice sent but not yet recorded.
constexpr qsizetype kUploadBatch = 200;
// An upload refused with 412 can produce new uploads, such as the copy made for a conflict, so the
// number of rounds is bounded.
constexpr int kUploadRounds = 3;

/// Unfolds the content lines of a resource (RFC 5545 3.1).
QList<QByteArray> contentLines(const QByteArray& ics)
{
    // Splitting at LF and dropping a trailing CR makes CRLF and LF texts come out alike. A text
    // that ends with a line break yields one empty last line, which the hashes below take in as
    // well.
    QList<QByteArray> lines;
    for (QByteArray line : ics.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Just one leading blank belongs to the fold; a second one is content. "SUMMARY:Team"
        // followed by a line of two blanks and "lunch" becomes "SUMMARY:Team lunch". A folded line
        // at the very start has nothing to join and stays a line of its own.
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            lines.last().append(line.mid(1));
        else
            lines.append(line);
    }
    return lines;
}

/// A TEXT value as the user reads it.
QString unescaped(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash takes the next byte with it: "Lunch\, noon\nRoom 4" reads "Lunch, noon Room
        // 4", the line break becoming a blank so that the result stays on one line. A lone
        // backslash at the end is kept. Going byte by byte does not split UTF-8 characters, as the
        // backslash byte does not occur inside a longer sequence.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' || next == 'N' ? ' ' : next;
        } else {
            out += value[i];
        }
    }
    return QString::fromUtf8(out).trimmed();
}

/// The kind of record a resource holds, by its first event, to-do or journal; 0 when none.
unsigned kindOf(const QByteArray& ics)
{
    // Lines of other components, such as a time zone placed before the event, are passed over
    // until one of the three kinds begins.
    for (const QByteArray& line : contentLines(ics)) {
        const QByteArray upper = line.trimmed().toUpper();
        if (upper == "BEGIN:VEVENT")
            return ICalResources::Calendar;
        if (upper == "BEGIN:VTODO")
            return ICalResources::Tasks;
        if (upper == "BEGIN:VJOURNAL")
            return ICalResources::Plans;
    }
    // The kind filter in syncCollection lets 0 through, so that such a resource reaches the reader
    // and can be rejected with a message instead of being silently left alone.
    return 0;
}

/// The first SUMMARY of a resource, to name it to the user.
QString summaryOf(const QByteArray& ics)
{
    for (const QByteArray& line : contentLines(ics)) {
        // The value starts after the first colon, which drops parameters:
        // "SUMMARY;LANGUAGE=de:Besuch" gives "Besuch".
        if (line.startsWith("SUMMARY")) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                return unescaped(line.mid(colon + 1));
        }
    }
    return QString();
}

/// The text that goes to the server: servers refuse a resource whose DTSTAMP is no UTC date-time, so such a
/// stamp is replaced by the time of the upload.
QByteArray uploadText(const QByteArray& ics)
{
    // The lookahead lets a proper stamp pass: "DTSTAMP:20240501T080000Z" does not match, while
    // "DTSTAMP:20240501" does. The optional CR is needed because in multiline mode the end anchor
    // stands before the LF, and the match stops short of the line ending, so CRLF survives the
    // replacement.
    static const QRegularExpression stamp(QStringLiteral("^DTSTAMP:(?!\\d{8}T\\d{6}Z\r?$)[^\r\n]*"),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(ics);
    // Without a bad stamp the bytes go out exactly as they came, with no way through QString. A
    // replaced stamp does not make the record look changed later, since the content hashes leave
    // DTSTAMP out.
    if (!stamp.match(text).hasMatch())
        return ics;
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return QString(text).replace(stamp, QStringLiteral("DTSTAMP:") + now).toUtf8();
}

QByteArray header(const QString& etag)
{
    return etag.toUtf8();
}
} // namespace

SyncEngine::SyncEngine(TDM& dm, CalDavClient& client)
    : m_dm(dm), m_client(client), m_resources(std::make_unique<ICalResources>(dm)),
      m_store(std::make_unique<SyncStateStore>(dm))
{
}

// Defaulted here because the unique pointers need the complete types of ICalResources and
// SyncStateStore to delete them.
SyncEngine::~SyncEngine() = default;

// The fingerprint by which a local change is recognised. It is taken over unfolded lines, so a
// different folding width or line ending gives the same value, and DTSTAMP is skipped because a
// new stamp alone is no change. The order of the lines does count.
QByteArray SyncEngine::contentHash(const QByteArray& ics)
{
    // The zone definitions are left out: they are the machine's, and a change of its zone changes no record.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    bool inZone = false;
    for (const QByteArray& line : contentLines(ics)) {
        if (line.startsWith("BEGIN:VTIMEZONE"))
            inZone = true;
        // Decided before the END line clears the flag, so that END:VTIMEZONE is left out together
        // with the block it closes.
        const bool skip = inZone || line.startsWith("DTSTAMP");
        if (line.startsWith("END:VTIMEZONE"))
            inZone = false;
        if (skip)
            continue;
        hash.addData(line);
        // The separator keeps line boundaries in the hash; without it the lines "AB", "C" and the
        // lines "A", "BC" would give the same value.
        hash.addData("\n");
    }
    return hash.result().toHex();
}

// The same hash with the zone definitions left in. The scan in syncCollection accepts a saved hash
// that matches either form; without this one, a row holding it would make an untouched record look
// changed and send it up again.
QByteArray SyncEngine::earlierContentHash(const QByteArray& ics)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QByteArray& line : contentLines(ics)) {
        if (line.startsWith("DTSTAMP"))
            continue;
        hash.addData(line);
        hash.addData("\n");
    }
    return hash.result().toHex();
}

QString SyncEngine::resourcePath(const QString& collection, const QString& uid)
{
    bool plain = !uid.isEmpty() && uid.size() <= 100;
    for (const QChar c : uid) {
        // The limit of 128 rules out letters such as "é", which isLetterOrNumber accepts but a
        // path would have to percent-encode. A slash is not in the set either, as it would put the
        // resource into another folder.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.') && c != QLatin1Char('@'))
            plain = false;
    }
    const QString name =
        plain ? uid : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex());
    QString folder = collection;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name + QStringLiteral(".ics");
}

void SyncEngine::report(const QString& phase, int done, int total)
{
    if (m_progress)
        m_progress(phase, done, total);
}

// Returns false in every case, so that a step can report and leave with one "return fail(...)".
// Only the error is replaced; counts and lists gathered so far stay in the result.
bool SyncEngine::fail(SyncResult& result, SyncError::Kind kind, const QString& detail)
{
    result.error = SyncError{};
    result.error.kind = kind;
    result.error.detail = detail;
    return false;
}

// Runs change and its state row in one transaction: when change returns false, the transaction is
// left without a commit and nothing of it remains. It must not be called while a download batch is
// open, since it begins a transaction of its own.
bool SyncEngine::write(const std::function<bool(QString*)>& change, QString* error)
{
    TDM::Transaction work(m_dm);
    const qint64 before = m_store->localWrites();
    if (!change(error))
        return false;
    // Read before the commit, while the transaction is still open. With a baseline of 40 and a
    // change that raises the counter to 43, the baseline moves to 43. Had another program written
    // first, before would be 42, the baseline would stay at 40, and the stamp saved from it would
    // no longer match the counter.
    const qint64 after = m_store->localWrites();
    if (!work.commit()) {
        if (error)
            *error = m_dm.lastError();
        return false;
    }
    // Writes of other programs in between stay unaccounted for: the next sync reads every record.
    if (before == m_baseline)
        m_baseline = after;
    return true;
}

SyncResult SyncEngine::run(const SyncTarget& target)
{
    SyncResult result;
    if (target.eventsPath.isEmpty() && target.tasksPath.isEmpty()) {
        fail(result, SyncError::Kind::NotConfigured, QString());
        return result;
    }
    // Taken before any work is done, so that writes made by others from here on show as a
    // difference. A negative count means that it could not be read.
    m_baseline = m_store->localWrites();
    if (m_baseline < 0) {
        fail(result, SyncError::Kind::LocalFailure, m_dm.lastError());
        return result;
    }
    QStringList paths;
    if (!target.eventsPath.isEmpty())
        paths.append(target.eventsPath);
    // When both settings name the same collection it is listed once, and the loop below gives it
    // both kinds. Two passes would each see only half of its resources as their own.
    if (!target.tasksPath.isEmpty() && target.tasksPath != target.eventsPath)
        paths.append(target.tasksPath);
    if (!m_store->keepOnly(paths)) {
        fail(result, SyncError::Kind::LocalFailure, m_dm.lastError());
        return result;
    }
    for (const QString& path : std::as_const(paths)) {
        unsigned kinds = 0;
        if (path == target.eventsPath)
            kinds |= ICalResources::Calendar;
        if (path == target.tasksPath)
            kinds |= ICalResources::Tasks;
        // The first collection that fails ends the run. What was committed before that stays and
        // is not repeated as a change next time, as its rows were saved with it.
        if (!syncCollection(path, kinds, result))
            return result;
    }
    // Rejected resources do not stop the others. The run still ends with an error naming the first
    // of them, beside the counts of what did succeed.
    if (!result.rejected.isEmpty())
        fail(result, SyncError::Kind::BadAnswer, result.rejected.constFirst());
    return result;
}

// Stores a server version over a record that may have an unsynced local change. unsynced maps a
// uid to the hash of its local version. It returns false only for a local failure; a version that
// cannot be stored is added to the rejected list and returns true with appliedUid left empty,
// which tells the caller to go on with the next resource.
bool SyncEngine::applyServer(const QString& path, const QString& href, const QString& etag, const ICalRecord& record,
                             const QHash<QString, QByteArray>& unsynced, SyncResult& result, QString* appliedUid,
                             QString* copyUid)
{
    QString error;
    QString uid;
    // First the server's version alone: when the local record comes out the same, there is no conflict.
    {
        TDM::Transaction work(m_dm);
        const qint64 before = m_store->localWrites();
        const QString& named = record.uid;
        // Must be read before store() overwrites the record: comparing it with the key afterwards
        // tells whether the server's version altered anything here.
        const QByteArray mineBefore = m_resources->contentKey(named);
        if (!m_resources->store(record, &uid, &error)) {
            result.rejected.append(QStringLiteral("%1: %2").arg(href, error));
            return true;
        }
        const std::optional<QByteArray> now = m_resources->resource(uid);
        const QByteArray hash = now ? contentHash(*now) : QByteArray();
        const auto mine = unsynced.constFind(uid);
        const bool same = uid == named && !mineBefore.isEmpty() && mineBefore == m_resources->contentKey(uid);
        // No conflict in three cases: the stored record has no unsynced change, the local text
        // hashes the same as the result, or the content key did not move. If a title was changed
        // to "B" both here and on the server, the second case holds and no copy is made.
        if (mine == unsynced.cend() || *mine == hash || same) {
            m_store->saveResource(path, {href, uid, etag, QString::fromLatin1(hash)});
            const qint64 after = m_store->localWrites();
            if (!work.commit())
                return fail(result, SyncError::Kind::LocalFailure, m_dm.lastError());
            if (before == m_baseline)
                m_baseline = after;
            ++result.downloaded;
            *appliedUid = uid;
            return true;
        }
        // Leaving the scope without commit rolls the server's version back.
    }
    // Both sides changed: the local version is kept as a copy, the server's takes the record.
    const std::optional<QByteArray> mine = m_resources->resource(uid);
    // The copy is made first, because store() then replaces the record it is taken from. Copy,
    // server version and state row share one transaction, so a failure does not leave a stray copy
    // or lose the local text.
    const bool ok = write(
        [&](QString* why) {
            const QString copy = m_resources->copy(uid, why);
            if (copy.isEmpty())
                return false;
            QString again;
            if (!m_resources->store(record, &again, why))
                return false;
            const std::optional<QByteArray> now = m_resources->resource(uid);
            if (!m_store->saveResource(path, {href, uid, etag, QString::fromLatin1(now ? contentHash(*now) : "")}))
                return false;
            *copyUid = copy;
            return true;
        },
        &error);
    if (!ok)
        return fail(result, SyncError::Kind::LocalFailure, error);
    // The title comes from the local version read before the write, which is the wording the user
    // knows; the uid stands in when there is no summary.
    const QString title = mine ? summaryOf(*mine) : QString();
    result.conflicts.append(title.isEmpty() ? uid : title);
    ++result.downloaded;
    *appliedUid = uid;
    return true;
}

bool SyncEngine::syncCollection(const QString& path, unsigned kinds, SyncResult& result)
{
    SyncStateStore::Collection saved = m_store->collection(path);
    report(QStringLiteral("list"), 0, 0);
    DavCollection info;
    if (!m_client.collection(path, &info)) {
        result.error = m_client.error();
        return false;
    }
    // Reading all records is the costly part, so it is skipped when the stamp saved by the last
    // sync equals the current count: 43 against 43 skips it, 43 against 45 does not.
    const bool scan = !saved.known || saved.localStamp < 0 || saved.localStamp != m_baseline;
    // Keyed by path and kept up to date in memory as resources are stored, uploaded and removed,
    // because each later step takes uids and ETags from it.
    QHash<QString, SyncStateStore::Resource> state = m_store->resources(path);
    // Resources synced before their text was kept are read once more, so that what other programs keep in them
    // survives the next upload.
    QSet<QString> unkept;
    {
        const QSet<QString> kept = m_resources->withSource();
        for (const SyncStateStore::Resource& r : std::as_const(state)) {
            if (!r.uid.isEmpty() && !kept.contains(r.uid) && m_resources->exists(r.uid))
                unkept.insert(r.href);
        }
    }
    // Nothing written here and the collection's tag as it was: nothing to do either way.
    if (!scan && unkept.isEmpty() && !saved.ctag.isEmpty() && saved.ctag == info.ctag) {
        report(QStringLiteral("done"), 1, 1);
        return true;
    }
    // What changed on the server.
    CalDavClient::Changes changes;
    // With a token the server can name just what changed since; otherwise the whole collection is
    // listed. changes.full tells the two apart further down.
    const bool listed = info.offersSyncCollection ? m_client.syncCollection(path, saved.syncToken, &changes)
                                                  : m_client.listAll(path, &changes);
    if (!listed) {
        result.error = m_client.error();
        return false;
    }
    // The way back from a record to its resource. Rows without a uid belong to no record here and
    // are left out.
    QHash<QString, QString> hrefOfUid;
    for (const SyncStateStore::Resource& r : std::as_const(state)) {
        if (!r.uid.isEmpty())
            hrefOfUid.insert(r.uid, r.href);
    }
    QStringList download;
    for (auto it = changes.changed.cbegin(); it != changes.changed.cend(); ++it) {
        const auto known = state.constFind(it.key());
        // An upload of our own comes back in the next listing with the ETag saved for it and is
        // not fetched again. Where the server gave no ETag, the saved one is empty, differs, and
        // the resource is read back.
        if (known == state.cend() || known->etag != it.value())
            download.append(it.key());
    }
    // Missing from a full listing means gone, so there is nothing to fetch. Missing from a partial
    // listing only means unchanged, and the resource must be asked for by name.
    for (const QString& href : std::as_const(unkept)) {
        if (!download.contains(href) && !changes.removed.contains(href) &&
            (!changes.full || changes.changed.contains(href)))
            download.append(href);
    }
    QStringList removedThere = changes.removed;
    // Only a full listing allows the conclusion that an unlisted resource was removed. Drawn from
    // a partial one, it would delete every unchanged record here.
    if (changes.full) {
        for (const SyncStateStore::Resource& r : std::as_const(state)) {
            if (!changes.changed.contains(r.href))
                removedThere.append(r.href);
        }
    }

    // What changed here: only read when anything was written since the last sync of this collection.
    QHash<QString, Local> localNew;
    // The scan sorts by row and record: a record without a row is new, one whose hash differs from
    // its row is changed, a row without a record is deleted. The steps below empty these sets or
    // move entries between them.
    QHash<QString, Local> localChanged;
    QSet<QString> localDeleted;
    if (scan) {
        const QList<ICalResources::Ref> refs = m_resources->list(kinds);
        QSet<QString> present;
        int done = 0;
        for (const ICalResources::Ref& ref : refs) {
            if (++done % 500 == 0)
                report(QStringLiteral("read"), done, int(refs.size()));
            // Noted before the text is fetched, so that a record whose text cannot be produced
            // still counts as present.
            present.insert(ref.uid);
            const std::optional<QByteArray> text = m_resources->resource(ref.uid);
            if (!text)
                continue;
            Local local{*text, contentHash(*text)};
            const auto href = hrefOfUid.constFind(ref.uid);
            if (href == hrefOfUid.cend())
                localNew.insert(ref.uid, local);
            else if (const QByteArray kept = state.value(*href).localHash.toLatin1();
                     kept != local.hash && kept != earlierContentHash(*text))
                localChanged.insert(ref.uid, local);
        }
        // Deleted here is what no record here has any more, of whatever kind: a resource is deleted on the
        // server only when the user deleted its record.
        for (const SyncStateStore::Resource& r : std::as_const(state)) {
            if (!r.uid.isEmpty() && !present.contains(r.uid) && !m_resources->exists(r.uid))
                localDeleted.insert(r.uid);
        }
    }

    // Server changes come first; a record changed on both sides keeps both versions.
    auto downloadAll = [&](const QStringList& hrefs) {
        // Serves three steps: the listed changes, the uploads refused with 412 and the deletions
        // refused with 412. It works directly on the local sets and on state, so what it settles
        // is not sent up again.
        if (hrefs.isEmpty())
            return true;
        QList<DavXml::Response> fetched;
        report(QStringLiteral("download"), 0, int(hrefs.size()));
        if (!m_client.fetch(path, hrefs, &fetched)) {
            result.error = m_client.error();
            return false;
        }
        // The hash of a local version that has not gone up yet, or nothing. An answer here means
        // that storing the server's version could overwrite a local change.
        auto unsyncedHash = [&](const QString& uid) -> std::optional<QByteArray> {
            for (const QHash<QString, Local>* from : {&localNew, &localChanged}) {
                const auto it = from->constFind(uid);
                if (it != from->cend())
                    return it->hash;
            }
            return std::nullopt;
        };
        // Records with no local change go in batches of one transaction each: a commit per record costs more
        // than the record. A batch holds each record's rows with its state row, as a single transaction would.
        std::optional<TDM::Transaction> batch;
        qint64 batchStart = -1;
        int inBatch = 0;
        // Commits the open batch, if there is one, and advances m_baseline by the same rule as
        // write(). The optional is reset so that the next record begins a new transaction. Leaving
        // downloadAll early destroys an open batch without a commit.
        auto closeBatch = [&] {
            if (!batch)
                return true;
            const qint64 after = m_store->localWrites();
            const bool committed = batch->commit();
            batch.reset();
            inBatch = 0;
            if (!committed)
                return fail(result, SyncError::Kind::LocalFailure, m_dm.lastError());
            if (batchStart == m_baseline)
                m_baseline = after;
            return true;
        };
        // Every resource is read before anything is written: reading holds no lock on the data folder.
        std::vector<std::optional<ICalRecord>> records(size_t(fetched.size()));
        QStringList readErrors;
        // Index for index with fetched: a resource that cannot be read has an empty record and its
        // message in the same position. Those skipped in the loop below are met by the same tests
        // in the second loop, before the empty slot is looked at.
        readErrors.resize(fetched.size());
        for (qsizetype i = 0; i < fetched.size(); ++i) {
            const DavXml::Response& r = fetched.at(i);
            const unsigned kind = kindOf(r.calendarData);
            if (r.status == 404 || !r.hasCalendarData || r.etag.isEmpty() || (kind != 0 && !(kind & kinds)))
                continue;
            ICalRecord record;
            if (m_resources->read(r.calendarData, record, &readErrors[i]))
                records[size_t(i)] = std::move(record);
        }
        int done = 0;
        for (qsizetype i = 0; i < fetched.size(); ++i) {
            const DavXml::Response& r = fetched.at(i);
            if (++done % 200 == 0)
                report(QStringLiteral("download"), done, int(fetched.size()));
            if (r.status == 404) {
                removedThere.append(r.href);
                continue;
            }
            if (!r.hasCalendarData || r.etag.isEmpty()) {
                result.rejected.append(QStringLiteral("%1: the answer holds no calendar data").arg(r.href));
                continue;
            }
            const SyncStateStore::Resource known = state.value(r.href);
            // A resource that changed on the server outweighs its deletion here: the uid leaves
            // localDeleted, so no DELETE is sent for a version the user has not seen.
            localDeleted.remove(known.uid);
            const unsigned kind = kindOf(r.calendarData);
            if (kind != 0 && !(kind & kinds)) {
                // A kind this collection is not used for (a journal, a to-do beside the events) is left as
                // it is, on the server and here; only its ETag is kept, so that it is not read again.
                if (!batch) {
                    batch.emplace(m_dm);
                    batchStart = m_store->localWrites();
                }
                const SyncStateStore::Resource alone{r.href, QStringLiteral(""), r.etag, QStringLiteral("")};
                if (!m_store->saveResource(path, alone))
                    return fail(result, SyncError::Kind::LocalFailure, m_store->lastError());
                state.insert(r.href, alone);
                ++result.leftAlone;
                continue;
            }
            const std::optional<ICalRecord>& record = records[size_t(i)];
            if (!record) {
                result.rejected.append(QStringLiteral("%1: %2").arg(r.href, readErrors.at(i)));
                continue;
            }
            // If the ETag differs as well, the resource is a real change and takes the ordinary
            // way below.
            if (known.etag == r.etag && unkept.contains(r.href)) {
                // Unchanged there, read only for its text: kept for the next upload to start from, the
                // record as it is here.
                if (!batch) {
                    batch.emplace(m_dm);
                    batchStart = m_store->localWrites();
                }
                QString error;
                if (!m_resources->keepSource(*record, &error))
                    return fail(result, SyncError::Kind::LocalFailure, error);
                continue;
            }
            const QString& named = record->uid;
            QString applied;
            QString copy;
            // Both uids are checked, because the resource at this path may now carry another uid
            // than the one in its row, and a pending change under either would be at stake.
            if (!unsyncedHash(named) && !unsyncedHash(known.uid)) {
                if (!batch) {
                    batch.emplace(m_dm);
                    batchStart = m_store->localWrites();
                }
                QString error;
                if (!m_resources->store(*record, &applied, &error)) {
                    result.rejected.append(QStringLiteral("%1: %2").arg(r.href, error));
                    continue;
                }
                // The hash is taken from the record as it is written out here, not from the
                // server's text. The two may differ in form, and the next scan compares against
                // the local form.
                const std::optional<QByteArray> now = m_resources->resource(applied);
                m_store->saveResource(path,
                                      {r.href, applied, r.etag, QString::fromLatin1(now ? contentHash(*now) : "")});
                ++result.downloaded;
                // With 450 stored records, commits fall after 200 and 400, and the call at the end
                // of downloadAll commits the last 50.
                if (++inBatch >= 200 && !closeBatch())
                    return false;
            } else {
                // applyServer opens transactions of its own and compares the counter with
                // m_baseline, so the batch has to be committed and accounted for first.
                if (!closeBatch())
                    return false;
                QHash<QString, QByteArray> unsynced;
                for (const QString& uid : {named, known.uid}) {
                    if (const std::optional<QByteArray> hash = unsyncedHash(uid))
                        unsynced.insert(uid, *hash);
                }
                if (!applyServer(path, r.href, r.etag, *record, unsynced, result, &applied, &copy))
                    return false;
            }
            // applyServer rejected the version; the local change stays pending.
            if (applied.isEmpty())
                continue;
            // The server's version now holds the record. A differing local version lives on as the
            // copy, so sending the old entry as well would overwrite what was just stored.
            localNew.remove(applied);
            localChanged.remove(applied);
            // The hash can be left out in memory: only the scan reads it from state, and the scan
            // is over by now. The saved row has it.
            state.insert(r.href, {r.href, applied, r.etag, QString()});
            hrefOfUid.insert(applied, r.href);
            if (!copy.isEmpty()) {
                const std::optional<QByteArray> text = m_resources->resource(copy);
                // The copy has no resource yet, so it joins the new records for an upload round to
                // take up.
                if (text)
                    localNew.insert(copy, {*text, contentHash(*text)});
            }
        }
        return closeBatch();
    };
    if (!downloadAll(download))
        return false;
    QString error;
    for (const QString& href : std::as_const(removedThere)) {
        // A path without a row was never stored here or has been dealt with already, as in the
        // case of a duplicate.
        const auto known = state.constFind(href);
        if (known == state.cend())
            continue;
        const QString uid = known->uid;
        bool ok = true;
        if (uid.isEmpty()) {
            ok = write([&](QString*) { return m_store->removeResource(path, href); }, &error);
        } else if (localChanged.contains(uid)) {
            // Changed here, deleted there: the change is worth keeping, it goes up again as new.
            localNew.insert(uid, localChanged.take(uid));
            ok = write([&](QString*) { return m_store->removeResource(path, href); }, &error);
        } else {
            // Deleted on both sides needs no more than dropping the row. Otherwise record and row
            // go in one transaction: a row left behind would make the next scan take the record
            // for one deleted by the user.
            const bool deleteHere = !localDeleted.contains(uid);
            localDeleted.remove(uid);
            ok = write(
                [&](QString* why) {
                    if (deleteHere && !m_resources->remove(uid, why))
                        return false;
                    return m_store->removeResource(path, href);
                },
                &error);
            if (ok && deleteHere)
                ++result.deletedHere;
        }
        if (!ok)
            return fail(result, SyncError::Kind::LocalFailure, error);
        state.remove(href);
    }

    // Local changes go up with the ETag they were based on, so that nothing changed elsewhere is overwritten.
    for (int round = 0; round < kUploadRounds && (!localNew.isEmpty() || !localChanged.isEmpty()); ++round) {
        // Stands index for index beside requests, so that replies can be matched: in the slice
        // starting at 200, reply 3 belongs to entry 203.
        struct Upload
        {
            QString uid;
            QString href;
            QByteArray hash;
        };
        QList<Upload> uploads;
        QList<DavRequest> requests;
        auto add = [&](const QHash<QString, Local>& from, bool isNew) {
            for (auto it = from.cbegin(); it != from.cend(); ++it) {
                // A changed record goes back to the path its row names, which another program may
                // have chosen and which need not follow resourcePath.
                const QString href = isNew ? resourcePath(path, it.key()) : hrefOfUid.value(it.key());
                // Written again now: the download above may have kept the server's text for it to start from.
                const std::optional<QByteArray> now =
                    unkept.contains(href) ? m_resources->resource(it.key()) : std::nullopt;
                const QByteArray& text = now ? *now : it->text;
                DavRequest request = DavRequest::make("PUT", m_client.url(href), uploadText(text), QByteArray());
                request.contentType = "text/calendar; charset=utf-8";
                // A new resource must not exist yet, and a changed one must still carry the ETag
                // known here. If that does not hold, the server answers 412 and leaves its version
                // as it is.
                if (isNew)
                    request.ifNoneMatch = true;
                else
                    request.ifMatch = header(state.value(href).etag);
                uploads.append({it.key(), href, now ? contentHash(*now) : it->hash});
                requests.append(request);
            }
        };
        add(localNew, true);
        add(localChanged, false);
        // The lists above now hold the work. Whatever is in these sets after the replies was put
        // there by the handling of refusals and makes up the next round.
        localNew.clear();
        localChanged.clear();
        QStringList refused;
        QHash<QString, QString> refusedUid;
        for (qsizetype first = 0; first < requests.size(); first += kUploadBatch) {
            report(QStringLiteral("upload"), int(first), int(requests.size()));
            const QList<DavReply> replies = m_client.http().sendAll(requests.mid(first, kUploadBatch));
            for (qsizetype i = 0; i < replies.size(); ++i) {
                const Upload& up = uploads.at(first + i);
                const DavReply& reply = replies.at(i);
                if (reply.failure == DavReply::Failure::None && reply.status == 412) {
                    refused.append(up.href);
                    refusedUid.insert(up.href, up.uid);
                    continue;
                }
                // Any other refusal ends the sync. Rows written for earlier replies are already
                // committed and stay.
                if (!m_client.accept(reply, "PUT")) {
                    result.error = m_client.error();
                    return false;
                }
                // Without an ETag the next sync reads the resource back: the server changed what it stored.
                const QString etag = QString::fromUtf8(reply.etag);
                const QByteArray& sent = requests.at(first + i).body;
                // The text sent is remembered together with the row, one transaction for each
                // resource, so that a later break does not undo the record of finished uploads.
                if (!write(
                        [&](QString* why) {
                            return m_resources->remember(up.uid, sent, why) &&
                                   m_store->saveResource(path, {up.href, up.uid, etag, QString::fromLatin1(up.hash)});
                        },
                        &error))
                    return fail(result, SyncError::Kind::LocalFailure, error);
                state.insert(up.href, {up.href, up.uid, etag, QString::fromLatin1(up.hash)});
                hrefOfUid.insert(up.uid, up.href);
                ++result.uploaded;
            }
        }
        if (refused.isEmpty())
            break;
        // Changed elsewhere after it was listed: handled as a conflict, whose local copy goes up next round.
        for (const QString& href : std::as_const(refused)) {
            const QString uid = refusedUid.value(href);
            // Marking the local version as changed sends it through applyServer, which keeps a
            // copy if the two differ. Without the mark, the download would store the server's
            // version over it.
            const std::optional<QByteArray> text = m_resources->resource(uid);
            if (text)
                localChanged.insert(uid, {*text, contentHash(*text)});
            // The blank ETag keeps the download from taking the resource for an unchanged one that
            // only needs its text kept. For a refused new record this also supplies the row that
            // ties the path to its uid.
            state.insert(href, {href, uid, QString(), QString()});
        }
        if (!downloadAll(refused))
            return false;
        // Whatever is still marked changed lost its server copy in between: it goes up as new.
        for (auto it = localChanged.cbegin(); it != localChanged.cend(); ++it)
            localNew.insert(it.key(), it.value());
        localChanged.clear();
    }

    // Deleted here: deleted there unless it changed there meanwhile.
    QStringList restore;
    if (!localDeleted.isEmpty()) {
        QList<DavRequest> requests;
        QStringList hrefs;
        for (const QString& uid : std::as_const(localDeleted)) {
            const QString href = hrefOfUid.value(uid);
            DavRequest request = DavRequest::make("DELETE", m_client.url(href), QByteArray(), QByteArray());
            request.ifMatch = header(state.value(href).etag);
            requests.append(request);
            hrefs.append(href);
        }
        report(QStringLiteral("delete"), 0, int(requests.size()));
        const QList<DavReply> replies = m_client.http().sendAll(requests);
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const DavReply& reply = replies.at(i);
            const QString& href = hrefs.at(i);
            // The resource changed since its ETag was saved, so the deletion is given up and the
            // server's version is fetched again below.
            if (reply.failure == DavReply::Failure::None && reply.status == 412) {
                restore.append(href);
                continue;
            }
            // A 404 counts as success, as the resource is gone either way.
            if (!(reply.failure == DavReply::Failure::None && reply.status == 404) &&
                !m_client.accept(reply, "DELETE")) {
                result.error = m_client.error();
                return false;
            }
            if (!write([&](QString*) { return m_store->removeResource(path, href); }, &error))
                return fail(result, SyncError::Kind::LocalFailure, error);
            state.remove(href);
            ++result.deletedThere;
        }
    }
    localDeleted.clear();
    if (!downloadAll(restore))
        return false;

    // Without the save below, the next sync lists from the old token and meets the rejected
    // resources again. True lets run() go on to the other collection; it reports the rejection at
    // the end.
    if (!result.rejected.isEmpty())
        return true;
    // The new token only once everything before it is stored: a sync broken off starts from the old one.
    saved.known = true;
    saved.kind = QString::number(kinds);
    saved.syncToken = info.offersSyncCollection ? changes.token : QString();
    // This tag was read before the listing. A change made on the server during the sync therefore
    // shows as a different tag next time and is not passed over.
    saved.ctag = info.ctag;
    // The baseline and not the current counter: writes that were not accounted for must leave a
    // difference, or the next sync would skip reading them.
    saved.localStamp = m_baseline;
    if (!m_store->saveCollection(path, saved))
        return fail(result, SyncError::Kind::LocalFailure, m_dm.lastError());
    report(QStringLiteral("done"), 1, 1);
    return true;
}
