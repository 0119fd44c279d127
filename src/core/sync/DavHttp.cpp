/*
 * Sends HTTP requests through Qt Network and blocks the calling thread in a local event loop until
 * they have ended. sendAll() keeps one Pending per request: startNext fills the free slots, and
 * each finished reply runs finish, which stores the answer, frees its slot and calls startNext
 * again. The handlers for certificate, size and deadline record their failure in the Pending
 * first, and finish leaves a recorded failure alone. A timer polls the stop flag and aborts what
 * is still running.
 */
#include "core/sync/DavHttp.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
constexpr int kParallel = 8;
/// A server silent this long is given up before the deadline.
constexpr int kTransferTimeoutMs = 30000;
constexpr int kStopPollMs = 100;

/// One request on its way, with what its answer brought so far.
struct Pending
{
    // Null before the request is sent and again once finish has taken the answer.
    QNetworkReply* reply = nullptr;
    DavReply result;
    // Also set for requests that are refused before sending and so never have a reply.
    bool finished = false;
};
} // namespace

DavHttp::DavHttp(ServerAccount account, const std::atomic<bool>* stop)
    : m_account(std::move(account)), m_stop(stop), m_network(std::make_unique<QNetworkAccessManager>())
{
    // A redirect comes back as an ordinary reply with its status and Location, which CalDavClient
    // checks before going on.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setAutoDeleteReplies(false);
}

DavHttp::~DavHttp() = default;

// Judges the text alone, without a name lookup: "LOCALHOST" and "::1" count as local, while
// another name that merely resolves to this machine does not.
bool DavHttp::isLocalHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

DavReply DavHttp::send(const DavRequest& request)
{
    return sendAll({request}).constFirst();
}

QList<DavReply> DavHttp::sendAll(const QList<DavRequest>& requests)
{
    // Sized once and never grown, because the handlers below keep references to its elements.
    std::vector<Pending> pending(size_t(requests.size()));
    QEventLoop loop;
    qsizetype next = 0;
    int running = 0;
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the user name is
    // not taken for the place of the password.
    const QByteArray credentials =
        "Basic " + QStringLiteral("%1:%2").arg(m_account.user, m_account.password).toUtf8().toBase64();

    auto stopped = [this] { return m_stop && m_stop->load(); };
    // A deadline of zero or less counts as one second.
    const int deadlineMs = std::max(1, m_account.deadlineSeconds) * 1000;

    // Declared ahead of finish because the two lambdas call each other; it gets its value below,
    // before the first reply can finish.
    std::function<void()> startNext;
    auto finish = [&](size_t index) {
        Pending& p = pending[index];
        if (p.finished)
            return;
        p.finished = true;
        QNetworkReply* reply = p.reply;
        DavReply& r = p.result;
        // An aborted reply also ends here. Without this test the cause noted by a handler, such as
        // TooLarge, would be overwritten.
        if (r.failure == DavReply::Failure::None) {
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (r.status == 0) {
                // An abort does not tell who asked for it, so the stop flag decides between
                // Cancelled and Unreachable.
                r.failure = reply->error() == QNetworkReply::OperationCanceledError && stopped()
                                ? DavReply::Failure::Cancelled
                                : DavReply::Failure::Unreachable;
                r.detail = reply->errorString();
            } else {
                r.body = reply->readAll();
                r.etag = reply->rawHeader("ETag");
                const QByteArray location = reply->rawHeader("Location");
                // A relative Location such as "/dav/" is resolved against this reply's address.
                // Without the header, location stays an invalid URL, which callers test for.
                if (!location.isEmpty())
                    r.location = reply->url().resolved(QUrl::fromEncoded(location));
            }
        }
        // This runs inside a signal of the reply, so it must not be deleted on the spot. Its
        // deadline timer is a child and goes with it.
        reply->deleteLater();
        p.reply = nullptr;
        // The count has to drop first, since startNext uses it to find a free slot and to decide
        // when to quit the loop.
        --running;
        startNext();
    };

    startNext = [&] {
        // Of ten requests, eight start at once and the ninth waits for the first finish. Refused
        // ones take no slot, so the loop moves straight on to the next.
        while (running < kParallel && next < requests.size()) {
            const size_t index = size_t(next);
            const DavRequest& request = requests.at(next++);
            Pending& p = pending[index];
            if (stopped()) {
                p.result.failure = DavReply::Failure::Cancelled;
                p.finished = true;
                continue;
            }
            if (request.url.scheme() == QLatin1String("http") && !isLocalHost(request.url.host()) &&
                !m_account.plainHttpAccepted) {
                p.result.failure = DavReply::Failure::PlainHttpRefused;
                p.finished = true;
                continue;
            }
            QNetworkRequest req(request.url);
            // A deadline of 10 seconds also lowers the limit for silence from 30 seconds to 10.
            req.setTransferTimeout(std::min(kTransferTimeoutMs, deadlineMs));
            req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            // The password goes only to the host the user named.
            if (request.url.host().compare(m_account.server.host(), Qt::CaseInsensitive) == 0 &&
                request.url.port(-1) == m_account.server.port(-1) && !m_account.user.isEmpty())
                req.setRawHeader("Authorization", credentials);
            if (!request.body.isEmpty())
                req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
            if (!request.depth.isEmpty())
                req.setRawHeader("Depth", request.depth);
            if (!request.ifMatch.isEmpty())
                req.setRawHeader("If-Match", request.ifMatch);
            if (request.ifNoneMatch)
                req.setRawHeader("If-None-Match", "*");
            QNetworkReply* reply = m_network->sendCustomRequest(req, request.method, request.body);
            p.reply = reply;
            ++running;
            QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                             [this, reply, &p](const QList<QSslError>& errors) {
                                 const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
                                 const QByteArray digest = cert.digest(QCryptographicHash::Sha256).toHex();
                                 // toHex() writes lowercase and the comparison is exact, so the
                                 // pinned value must be lowercase hex too.
                                 if (!m_account.pinnedCertificate.isEmpty() && digest == m_account.pinnedCertificate) {
                                     // Has to be called within this handler; otherwise Qt breaks
                                     // off the connection once the handler returns.
                                     reply->ignoreSslErrors(errors);
                                     return;
                                 }
                                 p.result.failure = DavReply::Failure::Untrusted;
                                 p.result.certificate = digest;
                                 p.result.certificateText =
                                     QStringLiteral("%1 (%2)").arg(cert.subjectDisplayName(), cert.issuerDisplayName());
                                 p.result.detail = errors.isEmpty() ? QString() : errors.constFirst().errorString();
                             });
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &p](qint64 received, qint64) {
                if (received > kMaxAnswerBytes && p.result.failure == DavReply::Failure::None) {
                    // Set before abort(), which can emit finished right away and so run finish.
                    p.result.failure = DavReply::Failure::TooLarge;
                    reply->abort();
                }
            });
            // The transfer timeout starts again with every byte: a server trickling its answer is cut off here.
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, reply, [this, reply, &p] {
                if (p.result.failure == DavReply::Failure::None) {
                    p.result.failure = DavReply::Failure::Unreachable;
                    p.result.detail =
                        QStringLiteral("no complete answer within %1 seconds").arg(m_account.deadlineSeconds);
                }
                reply->abort();
            });
            deadline->start(deadlineMs);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&finish, index] { finish(index); });
        }
        if (running == 0 && next >= requests.size())
            loop.quit();
    };

    QTimer watch;
    watch.setInterval(kStopPollMs);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!stopped())
            return;
        for (Pending& p : pending) {
            if (p.reply && !p.finished)
                p.reply->abort();
        }
    });
    watch.start();
    startNext();
    // With an empty list or only refused requests, startNext called quit() before the loop ran,
    // which has no effect; exec() would then wait forever.
    if (running > 0)
        loop.exec();

    QList<DavReply> results;
    results.reserve(requests.size());
    // Results follow the order of the requests, whichever finished first, with exactly one for
    // each; send() relies on that.
    for (Pending& p : pending)
        results.append(std::move(p.result));
    return results;
}
