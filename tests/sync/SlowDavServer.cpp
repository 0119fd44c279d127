/*
 * Listens on a thread of its own, reads whole HTTP requests, counts them, and then answers nothing
 * or one byte per timer tick. The constructor blocks until the port is known, so url() works as
 * soon as the object exists. serve() gives each connection its own buffer and handlers, and the
 * counters are atomic because the caller reads them from another thread.
 */
#include "SlowDavServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

SlowDavServer::SlowDavServer(Mode mode, int byteEveryMs) : m_mode(mode), m_byteEveryMs(byteEveryMs)
{
    m_home = new QObject;
    m_home->moveToThread(&m_thread);
    // The listener and the sockets are children of m_home, so they go with it on the thread they
    // live on.
    QObject::connect(&m_thread, &QThread::finished, m_home, &QObject::deleteLater);
    m_thread.start();
    // The listening socket is made on the server's thread, where its notifiers must live.
    QMetaObject::invokeMethod(
        m_home,
        [this] {
            auto* server = new QTcpServer(m_home);
            server->listen(QHostAddress::LocalHost, 0);
            m_port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server] { serve(*server); });
        },
        Qt::BlockingQueuedConnection);
}

SlowDavServer::~SlowDavServer()
{
    // quit() ends the event loop, and wait() is needed because a QThread must not be destroyed
    // while it runs.
    m_thread.quit();
    m_thread.wait();
}

QUrl SlowDavServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

void SlowDavServer::serve(QTcpServer& server)
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setParent(m_home);
        ++m_open;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n')) {
                const QByteArray l = line.trimmed().toLower();
                if (l.startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
            }
            // A request may arrive in pieces. With 120 bytes before the blank line and a length of
            // 30, nothing happens until 154 bytes are here.
            if (buffer->size() < end + 4 + length)
                return;
            buffer->remove(0, end + 4 + length);
            ++m_requests;
            if (m_mode == Mode::Silent)
                return;
            // Status line, headers and a body far longer than any deadline allows, each byte on its own.
            const auto answer = std::make_shared<QByteArray>(
                "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\n"
                "Content-Length: 1000000\r\n\r\n<?xml version=\"1.0\"?>");
            answer->append(QByteArray(1000000, ' '));
            // The timer belongs to the socket and dies with it. At the default 500 ms the million
            // spaces alone take more than five days.
            auto* tick = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(tick, &QTimer::timeout, socket, [socket, answer, sent] {
                if (*sent < answer->size())
                    socket->write(answer->mid((*sent)++, 1));
            });
            tick->start(m_byteEveryMs);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
    }
}
