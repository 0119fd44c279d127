#pragma once

#include <QThread>
#include <QUrl>
#include <atomic>

class QTcpServer;

/// A server on 127.0.0.1 that takes every request and then answers badly: never (Silent), or with an answer
/// of endless length sent one byte at a time (Trickle). It runs on a thread of its own, so it goes on while
/// the test waits for a process, and stops when destroyed.
class SlowDavServer final
{
public:
    enum class Mode
    {
        Silent,
        Trickle
    };
    explicit SlowDavServer(Mode mode, int byteEveryMs = 500);
    ~SlowDavServer();
    SlowDavServer(const SlowDavServer&) = delete;
    SlowDavServer& operator=(const SlowDavServer&) = delete;

    QUrl url() const;
    /// Requests read so far.
    int requests() const { return m_requests.load(); }
    /// Connections the client still holds open.
    int openConnections() const { return m_open.load(); }

private:
    void serve(QTcpServer& server);

    Mode m_mode;
    int m_byteEveryMs;
    QThread m_thread;
    QObject* m_home = nullptr; // lives on m_thread; owns the listening server
    quint16 m_port = 0;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
};
