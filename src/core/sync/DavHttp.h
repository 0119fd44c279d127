#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

class QNetworkAccessManager;

/// Where the server is and how to reach it. The password lives here only for the run of one sync.
struct ServerAccount
{
    QUrl server;
    QString user;
    QString password;
    /// SHA-256 of a certificate the user accepted although the system does not trust it, hex.
    QByteArray pinnedCertificate;
    /// The user accepted the warning about plain HTTP to a host other than this machine.
    bool plainHttpAccepted = false;
    /// The longest one request may take from sending to the last byte of its answer, however steadily the
    /// server keeps sending.
    int deadlineSeconds = 120;
};

struct DavRequest
{
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray depth;         ///< Depth header, none when empty
    QByteArray ifMatch;       ///< If-Match header, none when empty
    bool ifNoneMatch = false; ///< If-None-Match: *
    QByteArray contentType = "application/xml; charset=utf-8";

    static DavRequest make(QByteArray method, QUrl url, QByteArray body = {}, QByteArray depth = {})
    {
        DavRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.body = std::move(body);
        r.depth = std::move(depth);
        return r;
    }
};

struct DavReply
{
    enum class Failure
    {
        None,
        Unreachable,      ///< no answer: host unknown, refused, timed out, connection lost
        Untrusted,        ///< the certificate is not trusted and not pinned
        PlainHttpRefused, ///< http:// to another machine without the user's consent
        Cancelled,
        TooLarge
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QUrl location;
    QString detail;          ///< the network layer's words for a failure
    QByteArray certificate;  ///< SHA-256 of the untrusted certificate, hex
    QString certificateText; ///< subject and issuer of the untrusted certificate

    bool ok() const { return failure == Failure::None && status >= 200 && status <= 299; }
};

/// Requests to one CalDAV server on Qt Network, each waited for in a local event loop. Made and used on
/// the thread that syncs, never on the window's thread. Every request ends by the account's deadline, and
/// within a tenth of a second of the stop flag being set. Credentials are sent only to the server's host and
/// never logged.
class DavHttp final
{
public:
    explicit DavHttp(ServerAccount account, const std::atomic<bool>* stop = nullptr);
    ~DavHttp();
    DavHttp(const DavHttp&) = delete;
    DavHttp& operator=(const DavHttp&) = delete;

    const ServerAccount& account() const { return m_account; }
    /// Sends one request and waits for its answer.
    DavReply send(const DavRequest& request);
    /// Sends the requests side by side, as many at once as the connection allows, and waits for all.
    QList<DavReply> sendAll(const QList<DavRequest>& requests);

    /// The largest answer accepted.
    static constexpr qint64 kMaxAnswerBytes = 96 * 1024 * 1024;
    /// Plain HTTP is allowed without a warning to this machine only.
    static bool isLocalHost(const QString& host);

private:
    ServerAccount m_account;
    const std::atomic<bool>* m_stop;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
