#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/// A named pipe in a temporary folder. Whoever opens it for reading would wait for a writer, so after a
/// few seconds a writer comes and goes: a faulty editor is then let go and fails its time check instead
/// of hanging the test run.
class NamedPipe final
{
public:
    explicit NamedPipe(const QString& path) : m_path(path)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        m_writer = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_done) {
                if (m_wake.wait_for(lock, std::chrono::seconds(3), [this] { return m_done; }))
                    break;
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~NamedPipe()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_writer.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    bool made() const { return m_made; }

private:
    QString m_path;
    bool m_made = false;
    bool m_done = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_writer;
};
