#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// Request bodies and the reading of multistatus answers of a WebDAV / CalDAV server. Answers are outside
/// input: their size, the number of responses and the size of each calendar resource are bounded.
namespace DavXml {

/// Bounds on one answer.
struct Limits
{
    qint64 maxBodyBytes = 96 * 1024 * 1024;
    int maxResponses = 100000;
    qint64 maxResourceBytes = 4 * 1024 * 1024;
    int maxDepth = 48;
};

/// One <response> of a multistatus answer, with the properties that came with a 2xx status.
struct Response
{
    QString href; ///< the path, percent-decoded
    int status = 200;
    QString etag;
    QByteArray calendarData;
    bool hasCalendarData = false;
    bool isCollection = false;
    bool isCalendar = false;
    QString displayName;
    QStringList components; ///< VEVENT, VTODO ... of supported-calendar-component-set
    QString principalHref;
    QString homeSetHref;
    QString ctag;
    bool offersSyncCollection = false;
};

struct MultiStatus
{
    QList<Response> responses;
    QString syncToken;
};

/// Reads a multistatus answer; false with a message naming the line when it is not one or passes a bound.
bool parse(const QByteArray& body, MultiStatus* out, QString* error, const Limits& limits = {});

/// PROPFIND bodies.
QByteArray principalQuery();
QByteArray homeSetQuery();
QByteArray collectionsQuery();
QByteArray etagQuery();
/// REPORT sync-collection since a token (empty: everything), asking for ETags only.
QByteArray syncCollectionQuery(const QString& token);
/// REPORT calendar-multiget of the given paths.
QByteArray multigetQuery(const QStringList& hrefs);
/// MKCALENDAR body for a collection of one component kind.
QByteArray makeCalendarBody(const QString& displayName, const QString& component);

} // namespace DavXml
