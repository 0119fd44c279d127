#pragma once

#include "core/sync/DavXml.h"
#include "core/sync/SyncTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

class DavHttp;
struct DavReply;
struct DavRequest;

/// A calendar collection of the server.
struct DavCollection
{
    QString path;
    QString displayName;
    QStringList components; ///< empty when the server does not say: any
    bool offersSyncCollection = false;
    QString ctag;

    bool holds(const QString& component) const { return components.isEmpty() || components.contains(component); }
};

/// The CalDAV operations sync needs (RFC 4791, 6578, 6764), over DavHttp. Paths are percent-decoded.
class CalDavClient final
{
public:
    explicit CalDavClient(DavHttp& http);

    struct Discovery
    {
        QString principal;
        QString homeSet;
        QList<DavCollection> collections;
    };
    /// From the address the user gave: /.well-known/caldav, the current user principal, its calendar home
    /// and the calendars in it.
    bool discover(Discovery* out);
    /// The properties of one collection.
    bool collection(const QString& path, DavCollection* out);
    /// Makes a calendar for one component kind in the calendar home; its path in path.
    bool makeCalendar(const QString& homeSet, const QString& name, const QString& component, QString* path);

    /// Resources that changed since a sync token, or every resource when full.
    struct Changes
    {
        QHash<QString, QString> changed; ///< href to ETag
        QStringList removed;
        QString token;
        bool full = false;
    };
    /// sync-collection REPORT; a token the server no longer knows gives a full listing.
    bool syncCollection(const QString& path, const QString& token, Changes* out);
    /// Every resource with its ETag (PROPFIND Depth 1), for servers without sync-collection.
    bool listAll(const QString& path, Changes* out);
    /// The resources of hrefs with their ETags and data (calendar-multiget, in batches side by side).
    bool fetch(const QString& path, const QStringList& hrefs, QList<DavXml::Response>* out);

    /// The server's address of a path.
    QUrl url(const QString& path) const;
    /// Takes the failure of a reply as the client's error; true when the reply is a success.
    bool accept(const DavReply& reply, const char* what);
    const SyncError& error() const { return m_error; }
    DavHttp& http() { return m_http; }

    static constexpr int kFetchBatch = 100;

private:
    bool multistatus(const DavRequest& request, DavXml::MultiStatus* out, const char* what);
    bool propfindFollowing(QUrl url, const QByteArray& body, DavXml::MultiStatus* out, QUrl* answered);
    void fail(SyncError::Kind kind, const QString& detail, int status = 0);

    DavHttp& m_http;
    SyncError m_error;
};
