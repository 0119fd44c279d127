#pragma once

#include <QHash>
#include <QString>

class TDM;

/// What the last sync left per collection and per resource (tables SyncCollection and SyncState), and the
/// count of local writes to calendar items and tasks (SyncCounter). Writes join the caller's transaction.
class SyncStateStore final
{
public:
    struct Collection
    {
        bool known = false;
        QString kind;
        QString syncToken;
        QString ctag;
        qint64 localStamp = -1; ///< the write count a finished sync saw; -1 before the first
    };
    struct Resource
    {
        QString href;
        QString uid;
        QString etag;
        QString localHash;
    };

    explicit SyncStateStore(TDM& dm);

    /// The row of a collection; known is false when it has none.
    Collection collection(const QString& url) const;
    /// Adds or replaces the row of a collection.
    bool saveCollection(const QString& url, const Collection& collection);
    /// Removes the collections other than the ones given, with their resources (the user chose others).
    bool keepOnly(const QStringList& urls);
    /// Every resource of a collection, by href.
    QHash<QString, Resource> resources(const QString& url) const;
    bool saveResource(const QString& url, const Resource& resource);
    bool removeResource(const QString& url, const QString& href);
    /// The number of writes to calendar items and tasks so far; -1 when it cannot be read.
    qint64 localWrites() const;

    const QString& lastError() const;

private:
    TDM& m_dm;
};
