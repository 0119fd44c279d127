#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

/// A CalDAV server program of the test's own: 127.0.0.1 on a free port, its storage in a temporary folder,
/// stopped with the object.
class TestDavServer
{
public:
    TestDavServer() = default;
    virtual ~TestDavServer();
    TestDavServer(const TestDavServer&) = delete;
    TestDavServer& operator=(const TestDavServer&) = delete;

    /// Starts the server and waits until it answers; false with the reason in error().
    virtual bool start() = 0;
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QUrl url() const;
    const QString& error() const { return m_error; }

protected:
    /// Picks a free port, once; false with the reason in error().
    bool choosePort();
    /// Starts the program and waits until it answers on the port; false with the reason in error().
    bool launch(const QString& program, const QStringList& arguments);

    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

/// Radicale with a users file in plain text (good enough for a test).
class RadicaleServer final : public TestDavServer
{
public:
    /// Adds a user; call before start().
    void addUser(const QString& name, const QString& password);
    bool start() override;
};

/// Xandikos with the calendar it makes at start (/user/calendars/calendar). It checks no password.
class XandikosServer final : public TestDavServer
{
public:
    bool start() override;
};
