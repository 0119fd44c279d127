/*
 * Answers HTTP requests on the loopback address from a table filled by answer(). Bytes gather in a
 * buffer per connection until the header and the announced body are complete; then the request is
 * logged in seen and the reply is looked up by method and Depth.
 */
#include "FakeDavServer.h"

#include <QTcpSocket>

FakeDavServer::FakeDavServer()
{
    // Port 0 lets the system pick a free port, which url() reads back.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, &FakeDavServer::serve);
}

void FakeDavServer::answer(const QByteArray& methodAndDepth, int status, const QByteArray& body)
{
    m_answers.insert(methodAndDepth, {status, body});
}

QUrl FakeDavServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()));
}

void FakeDavServer::serve()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        // A request may arrive in several pieces; the lambda's shared buffer keeps them between
        // signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            qsizetype length = 0;
            QByteArray depth = "0";
            for (const QByteArray& line : lines) {
                const QByteArray l = line.trimmed().toLower();
                if (l.startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
                if (l.startsWith("depth:"))
                    depth = l.mid(6).trimmed();
            }
            // The 4 is the blank line's "\r\n\r\n" between header and body.
            if (buffer->size() < end + 4 + length)
                return;
            const QList<QByteArray> request = lines.constFirst().split(' ');
            buffer->remove(0, end + 4 + length);
            const QByteArray method = request.value(0);
            seen.append(method + ' ' + request.value(1));
            // A request without a Depth header is looked up as depth 0, for example "PUT 0". An
            // unregistered key gets the default, status 404 with an empty body.
            const Canned canned = m_answers.value(method + ' ' + depth, Canned{});
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(canned.status) + " X\r\n";
            reply += "Content-Type: application/xml; charset=utf-8\r\n";
            reply += "Content-Length: " + QByteArray::number(canned.body.size()) + "\r\n\r\n" + canned.body;
            socket->write(reply);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
