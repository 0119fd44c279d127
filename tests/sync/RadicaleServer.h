#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

/// A Radicale CalDAV server of the test's own: 127.0.0.1 on a free port, storage and users file in a
/// temporary folder (users in plain text, good enough for a test), stopped with the object.
class RadicaleServer final
{
public:
    RadicaleServer();
    ~RadicaleServer();

    /// Adds a user; call before start().
    void addUser(const QString& name, const QString& password);
    /// Starts the server and waits until it answers; false with the reason in error().
    bool start();
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QUrl url() const;
    const QString& error() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

/// A Xandikos CalDAV server of the test's own on 127.0.0.1, with the calendar and task list it makes at start
/// (/user/calendars/calendar and /user/calendars/tasks). It checks no password.
class XandikosServer final
{
public:
    XandikosServer() = default;
    ~XandikosServer();

    bool start();
    QUrl url() const;
    const QString& error() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
