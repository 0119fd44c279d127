/*
 * Runs real DAV servers as child processes for the tests. A start() picks a port, prepares what
 * its server needs and hands over to launch(), which returns true once the port accepts a
 * connection. The failures it detects leave their reason in m_error. The destructor stops the
 * process.
 */
#include "RadicaleServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

TestDavServer::~TestDavServer()
{
    stop();
}

bool TestDavServer::choosePort()
{
    // A port once chosen is kept, so a server started again has the same url().
    if (m_port != 0)
        return true;
    // Listening on port 0 makes the system name a free port. The probe closes on return, which
    // frees the port for the server.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        m_error = probe.errorString();
        return false;
    }
    m_port = probe.serverPort();
    return true;
}

bool TestDavServer::launch(const QString& name, const QStringList& arguments)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStringLiteral("/usr/bin/") + name;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("%1 did not start (apt-get install %1): %2").arg(name, m_process.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A started process may not be listening yet, so connections are tried for up to 15 seconds.
    // Looking at the process state after a failed try ends the wait early when the server has
    // exited.
    while (clock.elapsed() < 15000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("%1 stopped at once (exit code %2)").arg(name).arg(m_process.exitCode());
            return false;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("%1 does not answer on port %2").arg(name).arg(m_port);
    return false;
}

void TestDavServer::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QUrl TestDavServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

void RadicaleServer::addUser(const QString& name, const QString& password)
{
    QFile users(m_folder.filePath(QStringLiteral("users")));
    // Append mode creates the file if needed and keeps earlier users. The password is written as
    // it is, matching htpasswd_encryption = plain in the config.
    if (users.open(QIODevice::Append))
        users.write(QStringLiteral("%1:%2\n").arg(name, password).toUtf8());
}

bool RadicaleServer::start()
{
    if (!choosePort())
        return false;
    QFile users(m_folder.filePath(QStringLiteral("users")));
    // Creates an empty file only when there is none, so users added before start() are kept.
    if (!users.exists() && users.open(QIODevice::WriteOnly))
        users.close();
    const QString config = m_folder.filePath(QStringLiteral("config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // The last arg() call fills %2 and %3 in one pass, so a percent sign in the first path is not
    // taken for a placeholder.
    file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                              "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                              "[storage]\nfilesystem_folder = %3\n"
                              "[rights]\ntype = owner_only\n"
                              "[logging]\nlevel = error\n")
                   .arg(m_port)
                   .arg(m_folder.filePath(QStringLiteral("users")), m_folder.filePath(QStringLiteral("collections")))
                   .toUtf8());
    // Closing flushes the text to disk before the server reads it.
    file.close();
    return launch(QStringLiteral("radicale"), {QStringLiteral("--config"), config});
}

bool XandikosServer::start()
{
    return choosePort() &&
           launch(QStringLiteral("xandikos"),
                  {QStringLiteral("-d"), m_folder.filePath(QStringLiteral("store")), QStringLiteral("--defaults"),
                   QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)});
}
