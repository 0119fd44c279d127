/*
 * Keeps the bookkeeping of a sync in the database through the data module, which also holds the
 * error text reported here. A collection is found by its URL; its resources sit in a second table
 * under the same URL, told apart by href. Nothing is cached, so each read asks the database again.
 */
#include "core/storage/SyncStateStore.h"

#include "core/storage/FDataModule.h"

SyncStateStore::SyncStateStore(TDM& dm) : m_dm(dm) {}

// A failed query and an absent row both give known false and localStamp -1; the result alone
// cannot tell them apart.
SyncStateStore::Collection SyncStateStore::collection(const QString& url) const
{
    DataSet rows;
    Collection result;
    if (!m_dm.OpenQueryInto(
            rows, QStringLiteral("SELECT Kind, SyncToken, CTag, LocalStamp FROM SyncCollection WHERE Url = ?"),
            {url}) ||
        rows.recordCount() == 0)
        return result;
    result.known = true;
    result.kind = rows.fieldText(QStringLiteral("Kind"));
    result.syncToken = rows.fieldText(QStringLiteral("SyncToken"));
    result.ctag = rows.fieldText(QStringLiteral("CTag"));
    // NULL must be tested first: toLongLong() would turn it into 0, which is a possible write
    // count.
    const QVariant stamp = rows.fieldByName(QStringLiteral("LocalStamp"));
    result.localStamp = stamp.isNull() ? -1 : stamp.toLongLong();
    return result;
}

bool SyncStateStore::saveCollection(const QString& url, const Collection& collection)
{
    // A negative stamp is stored as NULL, so -1 comes back from collection() as -1 while 0 stays
    // 0. The known flag is not stored; the row itself stands for it.
    m_dm.ExecSql(QStringLiteral("INSERT OR REPLACE INTO SyncCollection (Url, Kind, SyncToken, CTag, LocalStamp) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {url, collection.kind, collection.syncToken, collection.ctag,
                  collection.localStamp < 0 ? QVariant() : QVariant(collection.localStamp)});
    return m_dm.lastError().isEmpty();
}

bool SyncStateStore::keepOnly(const QStringList& urls)
{
    TDM::Transaction work(m_dm);
    DataSet rows;
    // The union also finds URLs that have only resource rows, and its column is named by the first
    // SELECT. With rows for A and B and only A in urls, B is removed; an empty list removes
    // everything.
    if (!m_dm.OpenQueryInto(rows, QStringLiteral("SELECT DISTINCT Url FROM SyncCollection UNION "
                                                 "SELECT DISTINCT Collection FROM SyncState")))
        return false;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString url = rows.fieldText(QStringLiteral("Url"));
        if (urls.contains(url))
            continue;
        m_dm.ExecSql(QStringLiteral("DELETE FROM SyncState WHERE Collection = ?"), {url});
        m_dm.ExecSql(QStringLiteral("DELETE FROM SyncCollection WHERE Url = ?"), {url});
    }
    return work.commit();
}

QHash<QString, SyncStateStore::Resource> SyncStateStore::resources(const QString& url) const
{
    QHash<QString, Resource> result;
    DataSet rows;
    if (!m_dm.OpenQueryInto(
            rows, QStringLiteral("SELECT Href, Uid, ETag, LocalHash FROM SyncState WHERE Collection = ?"), {url}))
        return result;
    result.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row) {
        // Values are taken by position, so this order must match the SELECT.
        Resource r{rows.value(row, 0).toString(), rows.value(row, 1).toString(), rows.value(row, 2).toString(),
                   rows.value(row, 3).toString()};
        result.insert(r.href, r);
    }
    return result;
}

bool SyncStateStore::saveResource(const QString& url, const Resource& resource)
{
    m_dm.ExecSql(QStringLiteral("INSERT OR REPLACE INTO SyncState (Collection, Href, Uid, ETag, LocalHash) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {url, resource.href, resource.uid, resource.etag, resource.localHash});
    return m_dm.lastError().isEmpty();
}

bool SyncStateStore::removeResource(const QString& url, const QString& href)
{
    m_dm.ExecSql(QStringLiteral("DELETE FROM SyncState WHERE Collection = ? AND Href = ?"), {url, href});
    return m_dm.lastError().isEmpty();
}

qint64 SyncStateStore::localWrites() const
{
    DataSet rows;
    // A missing counter row gives -1 too, so it is not mistaken for a count of 0.
    if (!m_dm.OpenQueryInto(rows, QStringLiteral("SELECT Value FROM SyncCounter")) || rows.recordCount() == 0)
        return -1;
    return rows.fieldByName(QStringLiteral("Value")).toLongLong();
}

const QString& SyncStateStore::lastError() const
{
    return m_dm.lastError();
}
