/*
 * Turns the steps of a calendar sync into WebDAV requests and their answers into plain structs. A
 * typical operation builds a DavRequest with a body from DavXml, sends it through DavHttp, lets
 * accept() judge transport and status, and then parses a 207 multistatus. An operation that
 * returns false has left its reason in m_error, which the whole object shares and the next failure
 * overwrites. Discovery leads from the user's address to the calendars; syncCollection() or
 * listAll() then gives the hrefs and ETags of one calendar, and fetch() takes such hrefs to load
 * the data.
 */
#include "core/sync/CalDavClient.h"

#include "core/sync/DavHttp.h"

#include <QDateTime>

namespace {
constexpr int kMaxRedirects = 5;

// Other 3xx codes, such as 304, are not followed; accept() reports them as ServerError.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Gives collection paths one spelling, so that "/cal/work" and "/cal/work/" compare equal. An
// empty path becomes "/".
QString asFolder(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

CalDavClient::CalDavClient(DavHttp& http) : m_http(http) {}

// DecodedMode takes the path literally, so a percent sign in it is data: "/a%20b" would go out as
// "/a%2520b". Callers must pass decoded paths, which is what DavXml::parse() delivers.
QUrl CalDavClient::url(const QString& path) const
{
    QUrl result = m_http.account().server;
    result.setPath(path, QUrl::DecodedMode);
    result.setQuery(QString());
    result.setFragment(QString());
    return result;
}

void CalDavClient::fail(SyncError::Kind kind, const QString& detail, int status)
{
    // Starting from a blank error keeps the certificate fields of an earlier Untrusted failure
    // from clinging to a later one.
    m_error = SyncError{};
    m_error.kind = kind;
    m_error.detail = detail;
    m_error.status = status;
}

bool CalDavClient::accept(const DavReply& reply, const char* what)
{
    using F = DavReply::Failure;
    // The transport failure is looked at before the status, because DavHttp leaves the status at 0
    // when it reports one.
    switch (reply.failure) {
    case F::None:
        break;
    case F::Unreachable:
        fail(SyncError::Kind::Unreachable, reply.detail);
        return false;
    case F::Untrusted:
        fail(SyncError::Kind::Untrusted, reply.detail);
        // These two must come after fail(), which resets the whole of m_error.
        m_error.certificate = reply.certificate;
        m_error.certificateText = reply.certificateText;
        return false;
    case F::PlainHttpRefused:
        fail(SyncError::Kind::PlainHttpRefused, m_http.account().server.host());
        return false;
    case F::Cancelled:
        fail(SyncError::Kind::Cancelled, QString());
        return false;
    case F::TooLarge:
        fail(SyncError::Kind::BadAnswer, QStringLiteral("%1: the answer is larger than %2 bytes")
                                             .arg(QLatin1String(what))
                                             .arg(DavHttp::kMaxAnswerBytes));
        return false;
    }
    // Any 2xx passes here, so callers that need a multistatus still have to check for 207
    // themselves.
    if (reply.status >= 200 && reply.status <= 299)
        return true;
    const QString detail = QStringLiteral("%1: HTTP %2").arg(QLatin1String(what)).arg(reply.status);
    if (reply.status == 401)
        fail(SyncError::Kind::WrongPassword, detail, reply.status);
    else if (reply.status == 403)
        fail(SyncError::Kind::Forbidden, detail, reply.status);
    else if (reply.status == 404)
        fail(SyncError::Kind::NotFound, detail, reply.status);
    else
        fail(SyncError::Kind::ServerError, detail, reply.status);
    return false;
}

// When transport or status fails, out stays as it was; when the parser fails, it is emptied.
bool CalDavClient::multistatus(const DavRequest& request, DavXml::MultiStatus* out, const char* what)
{
    const DavReply reply = m_http.send(request);
    if (!accept(reply, what))
        return false;
    QString error;
    // The parser is skipped for anything but 207. The error string is then still empty, which is
    // why the message below is chosen by the status.
    if (reply.status != 207 || !DavXml::parse(reply.body, out, &error)) {
        fail(SyncError::Kind::BadAnswer,
             QStringLiteral("%1: %2").arg(
                 QLatin1String(what), reply.status != 207
                                          ? QStringLiteral("HTTP %1 instead of a multistatus answer").arg(reply.status)
                                          : error));
        return false;
    }
    return true;
}

// DavHttp hands redirects back unfollowed, so each hop can be checked here before the next request
// leaves. The url parameter is a copy that moves along with the hops; answered, when given,
// receives the address that finally replied.
bool CalDavClient::propfindFollowing(QUrl url, const QByteArray& body, DavXml::MultiStatus* out, QUrl* answered)
{
    // The first request plus kMaxRedirects further ones: with 5 that makes six sends, and a
    // redirect in the sixth answer ends in the error after the loop.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const DavReply reply = m_http.send(DavRequest::make("PROPFIND", url, body, "0"));
        // A redirect without a usable Location is not followed and ends in accept() as a
        // ServerError.
        if (reply.failure == DavReply::Failure::None && isRedirect(reply.status) && reply.location.isValid()) {
            // Credentials go only to the host the user named: a move elsewhere is the user's to make.
            if (reply.location.host().compare(m_http.account().server.host(), Qt::CaseInsensitive) != 0) {
                fail(SyncError::Kind::NotCalDav,
                     QStringLiteral("the server sends the calendar to %1").arg(reply.location.toDisplayString()));
                return false;
            }
            url = reply.location;
            continue;
        }
        if (!accept(reply, "PROPFIND"))
            return false;
        QString error;
        if (reply.status != 207 || !DavXml::parse(reply.body, out, &error)) {
            fail(SyncError::Kind::BadAnswer,
                 reply.status != 207
                     ? QStringLiteral("PROPFIND: HTTP %1 instead of a multistatus answer").arg(reply.status)
                     : QStringLiteral("PROPFIND: %1").arg(error));
            return false;
        }
        if (answered)
            *answered = url;
        return true;
    }
    fail(SyncError::Kind::NotCalDav, QStringLiteral("more than %1 redirections").arg(kMaxRedirects));
    return false;
}

// Works in three steps, each needing the path found by the one before: principal, calendar home,
// calendars. As out is filled along the way, it can hold a principal or home set even when the
// result is false.
bool CalDavClient::discover(Discovery* out)
{
    *out = Discovery{};
    const QUrl server = m_http.account().server;
    DavXml::MultiStatus answer;
    QUrl answered;
    // The address the user gave first; a bare host is looked up through the well-known address.
    QList<QUrl> starts;
    // A bare host gives two starting points, the well-known address and then the address itself;
    // an address with a path such as "/dav/" gives only itself.
    if (server.path().isEmpty() || server.path() == QLatin1String("/"))
        starts.append(url(QStringLiteral("/.well-known/caldav")));
    starts.append(server);
    bool found = false;
    for (const QUrl& start : starts) {
        if (propfindFollowing(start, DavXml::principalQuery(), &answer, &answered)) {
            for (const DavXml::Response& r : std::as_const(answer.responses)) {
                if (!r.principalHref.isEmpty())
                    out->principal = r.principalHref;
            }
            if (!out->principal.isEmpty()) {
                found = true;
                break;
            }
        } else if (m_error.kind != SyncError::Kind::NotFound && m_error.kind != SyncError::Kind::ServerError &&
                   m_error.kind != SyncError::Kind::BadAnswer) {
            // A server that lacks the well-known address may answer 404 or something unparsable,
            // and then the next start still gets its turn. Other failures, such as a wrong
            // password or a cancel, end the discovery with their own error.
            return false;
        }
    }
    if (!found) {
        // None means that answers came but none named a principal. BadAnswer is left as it is,
        // since its detail says what was wrong with the answer.
        if (m_error.kind == SyncError::Kind::None || m_error.kind == SyncError::Kind::NotFound ||
            m_error.kind == SyncError::Kind::ServerError)
            fail(SyncError::Kind::NotCalDav, QStringLiteral("no current-user-principal"));
        return false;
    }
    if (!propfindFollowing(url(out->principal), DavXml::homeSetQuery(), &answer, nullptr))
        return false;
    for (const DavXml::Response& r : std::as_const(answer.responses)) {
        if (!r.homeSetHref.isEmpty())
            out->homeSet = asFolder(r.homeSetHref);
    }
    if (out->homeSet.isEmpty()) {
        fail(SyncError::Kind::NotCalDav, QStringLiteral("no calendar-home-set"));
        return false;
    }
    // Depth 1 returns the calendar home itself along with its direct members; the isCalendar test
    // below drops whatever lacks the calendar type.
    if (!multistatus(DavRequest::make("PROPFIND", url(out->homeSet), DavXml::collectionsQuery(), "1"), &answer,
                     "PROPFIND"))
        return false;
    for (const DavXml::Response& r : std::as_const(answer.responses)) {
        if (!r.isCalendar)
            continue;
        // The values are matched to DavCollection by position. Several fields are strings, so a
        // changed order there would still compile and mix them up.
        out->collections.append({asFolder(r.href), r.displayName, r.components, r.offersSyncCollection, r.ctag});
    }
    // A failed first start, for example a 404 at the well-known address, has left its error
    // behind; clearing it makes error() agree with the success.
    m_error = SyncError{};
    return true;
}

bool CalDavClient::collection(const QString& path, DavCollection* out)
{
    DavXml::MultiStatus answer;
    if (!multistatus(DavRequest::make("PROPFIND", url(path), DavXml::collectionsQuery(), "0"), &answer, "PROPFIND"))
        return false;
    for (const DavXml::Response& r : std::as_const(answer.responses)) {
        // Both sides go through asFolder() because the server may write the path with or without
        // its final slash.
        if (asFolder(r.href) == asFolder(path)) {
            if (!r.isCalendar) {
                fail(SyncError::Kind::NotCalDav, QStringLiteral("%1 is not a calendar").arg(path));
                return false;
            }
            *out = {asFolder(r.href), r.displayName, r.components, r.offersSyncCollection, r.ctag};
            return true;
        }
    }
    fail(SyncError::Kind::BadAnswer, QStringLiteral("PROPFIND: no answer for %1").arg(path));
    return false;
}

// For "VTODO" the segment starts with "daycairn-vtodo-", followed by the current milliseconds in
// base 36, about eight characters. path is written only on success.
bool CalDavClient::makeCalendar(const QString& homeSet, const QString& name, const QString& component, QString* path)
{
    // A fresh path segment: the display name is the user's, the path only has to be unique.
    const QString segment = QStringLiteral("daycairn-%1-%2/")
                                .arg(component.toLower())
                                .arg(QString::number(QDateTime::currentMSecsSinceEpoch(), 36));
    const QString target = asFolder(homeSet) + segment;
    const DavReply reply = m_http.send(
        DavRequest::make("MKCALENDAR", url(target), DavXml::makeCalendarBody(name, component), QByteArray()));
    if (!accept(reply, "MKCALENDAR"))
        return false;
    *path = target;
    return true;
}

// The retry passes an empty token and its condition demands a non-empty one, so the call nests one
// level at most.
bool CalDavClient::syncCollection(const QString& path, const QString& token, Changes* out)
{
    *out = Changes{};
    const DavReply reply = m_http.send(DavRequest::make("REPORT", url(path), DavXml::syncCollectionQuery(token), "1"));
    // A token the server has forgotten (RFC 6578: 403 or 409 with valid-sync-token): start over.
    if (!token.isEmpty() && reply.failure == DavReply::Failure::None &&
        (reply.status == 403 || reply.status == 409 || reply.status == 400 || reply.status == 412))
        return syncCollection(path, QString(), out);
    if (!accept(reply, "REPORT sync-collection"))
        return false;
    DavXml::MultiStatus answer;
    QString error;
    if (reply.status != 207 || !DavXml::parse(reply.body, &answer, &error)) {
        fail(SyncError::Kind::BadAnswer,
             reply.status != 207 ? QStringLiteral("REPORT: HTTP %1 instead of a multistatus answer").arg(reply.status)
                                 : QStringLiteral("REPORT: %1").arg(error));
        return false;
    }
    // After the retry the token of this call is empty, so full is true although the caller passed
    // one. The caller must then take changed as the whole listing, not as a difference.
    out->full = token.isEmpty();
    out->token = answer.syncToken;
    const QString self = asFolder(path);
    for (const DavXml::Response& r : std::as_const(answer.responses)) {
        if (asFolder(r.href) == self || r.isCollection)
            continue;
        // A 404 on the response itself marks a deleted resource. An entry with neither that status
        // nor an ETag is skipped.
        if (r.status == 404)
            out->removed.append(r.href);
        else if (!r.etag.isEmpty())
            out->changed.insert(r.href, r.etag);
    }
    return true;
}

// Fills neither token nor removed: deletions show only as hrefs the caller knows and the listing
// lacks.
bool CalDavClient::listAll(const QString& path, Changes* out)
{
    *out = Changes{};
    DavXml::MultiStatus answer;
    if (!multistatus(DavRequest::make("PROPFIND", url(path), DavXml::etagQuery(), "1"), &answer, "PROPFIND"))
        return false;
    out->full = true;
    const QString self = asFolder(path);
    for (const DavXml::Response& r : std::as_const(answer.responses)) {
        if (asFolder(r.href) == self || r.isCollection || r.etag.isEmpty())
            continue;
        out->changed.insert(r.href, r.etag);
    }
    return true;
}

// With 250 hrefs this makes three requests of 100, 100 and 50; with none it sends nothing and
// succeeds. out is appended to, not cleared, and after a failure it can hold the batches parsed
// before the failing one.
bool CalDavClient::fetch(const QString& path, const QStringList& hrefs, QList<DavXml::Response>* out)
{
    QList<DavRequest> requests;
    for (qsizetype i = 0; i < hrefs.size(); i += kFetchBatch)
        requests.append(DavRequest::make("REPORT", url(path), DavXml::multigetQuery(hrefs.mid(i, kFetchBatch)), "1"));
    const QList<DavReply> replies = m_http.sendAll(requests);
    for (const DavReply& reply : replies) {
        if (!accept(reply, "REPORT calendar-multiget"))
            return false;
        DavXml::MultiStatus answer;
        QString error;
        if (reply.status != 207 || !DavXml::parse(reply.body, &answer, &error)) {
            fail(SyncError::Kind::BadAnswer,
                 reply.status != 207
                     ? QStringLiteral("REPORT: HTTP %1 instead of a multistatus answer").arg(reply.status)
                     : QStringLiteral("REPORT: %1").arg(error));
            return false;
        }
        // Responses are passed on unfiltered and in the server's order, so match them by href, not
        // by position.
        out->append(answer.responses);
    }
    return true;
}
