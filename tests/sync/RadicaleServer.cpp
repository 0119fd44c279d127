#include "RadicaleServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
quint16 freePort(QString* error)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        *error = probe.errorString();
        return 0;
    }
    return probe.serverPort();
}

/// Starts a server program of the tests and waits until it answers on its port.
bool startServer(QProcess& process, const QString& name, const QStringList& arguments, quint16 port, QString* error)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStringLiteral("/usr/bin/") + name;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        *error = QStringLiteral("%1 did not start (apt-get install %1): %2").arg(name, process.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        if (process.state() != QProcess::Running) {
            *error = QStringLiteral("%1 stopped at once (exit code %2)").arg(name).arg(process.exitCode());
            return false;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("%1 does not answer on port %2").arg(name).arg(port);
    return false;
}

void stopServer(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}
} // namespace

RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    stop();
}

void RadicaleServer::addUser(const QString& name, const QString& password)
{
    QFile users(m_folder.filePath(QStringLiteral("users")));
    if (users.open(QIODevice::Append))
        users.write(QStringLiteral("%1:%2\n").arg(name, password).toUtf8());
}

bool RadicaleServer::start()
{
    if (m_port == 0 && (m_port = freePort(&m_error)) == 0)
        return false;
    QFile users(m_folder.filePath(QStringLiteral("users")));
    if (!users.exists() && users.open(QIODevice::WriteOnly))
        users.close();
    const QString config = m_folder.filePath(QStringLiteral("config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                              "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                              "[storage]\nfilesystem_folder = %3\n"
                              "[rights]\ntype = owner_only\n"
                              "[logging]\nlevel = error\n")
                   .arg(m_port)
                   .arg(m_folder.filePath(QStringLiteral("users")), m_folder.filePath(QStringLiteral("collections")))
                   .toUtf8());
    file.close();
    return startServer(m_process, QStringLiteral("radicale"), {QStringLiteral("--config"), config}, m_port, &m_error);
}

void RadicaleServer::stop()
{
    stopServer(m_process);
}

QUrl RadicaleServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

XandikosServer::~XandikosServer()
{
    stopServer(m_process);
}

bool XandikosServer::start()
{
    if ((m_port = freePort(&m_error)) == 0)
        return false;
    return startServer(m_process, QStringLiteral("xandikos"),
                       {QStringLiteral("-d"), m_folder.filePath(QStringLiteral("store")), QStringLiteral("--defaults"),
                        QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(m_port)},
                       m_port, &m_error);
}

QUrl XandikosServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}
