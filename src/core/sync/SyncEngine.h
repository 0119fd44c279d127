#pragma once

#include "core/sync/SyncTypes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class CalDavClient;
struct ICalRecord;
class ICalResources;
class SyncStateStore;
class TDM;

/// The collections of the server that calendar items and tasks go to (paths; the same one for both is fine).
struct SyncTarget
{
    QString eventsPath;
    QString tasksPath;
};

/// Two-way sync of the calendar items and tasks of one data folder with a CalDAV server. Runs on the
/// thread of its data module and client and waits for the server; every record's change and its state row
/// are one transaction, so a sync broken off anywhere loses nothing and the next one completes it.
class SyncEngine final
{
public:
    /// Called with a short phase name, the work done and the work to do.
    using Progress = std::function<void(const QString& phase, int done, int total)>;

    SyncEngine(TDM& dm, CalDavClient& client);
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    SyncResult run(const SyncTarget& target);

    /// The text a local resource is compared by: the resource without its DTSTAMP, which changes at
    /// every serialisation, and without its time-zone definitions.
    static QByteArray contentHash(const QByteArray& ics);
    /// The hash earlier versions kept, zone definitions included: a record whose kept hash is this one has not
    /// changed either.
    static QByteArray earlierContentHash(const QByteArray& ics);
    /// The path of a new resource of uid in a collection.
    static QString resourcePath(const QString& collection, const QString& uid);

private:
    struct Local
    {
        QByteArray text;
        QByteArray hash;
    };
    bool syncCollection(const QString& path, unsigned kinds, SyncResult& result);
    /// Runs one write in its own transaction and keeps the count of local writes the sync accounts for.
    bool write(const std::function<bool(QString*)>& change, QString* error);
    /// Stores a server resource read beforehand; unsynced holds the content hashes of local records changed since the
    /// last sync, by UID. appliedUid is the UID stored, copyUid the copy of a conflicting local version.
    bool applyServer(const QString& path, const QString& href, const QString& etag, const ICalRecord& record,
                     const QHash<QString, QByteArray>& unsynced, SyncResult& result, QString* appliedUid,
                     QString* copyUid);
    void report(const QString& phase, int done, int total);
    bool fail(SyncResult& result, SyncError::Kind kind, const QString& detail);

    TDM& m_dm;
    CalDavClient& m_client;
    std::unique_ptr<ICalResources> m_resources;
    std::unique_ptr<SyncStateStore> m_store;
    Progress m_progress;
    qint64 m_baseline = -1; // local write count up to which every write is accounted for
};
