// A stand-in for the desktop's notification service, for tests: it takes the service's name on the session
// bus, keeps what it is sent, and on request sends the signals a user's clicks would make. Its control
// interface (org.daycairn.StandIn at /StandIn) lists what it received and invokes actions.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class Notifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One entry for each call, as id|app|summary|body|actions|timeout with the actions joined by
    // commas. Separators inside a text are not escaped.
    QStringList received;
    QStringList closed;

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(icon)
        Q_UNUSED(hints)
        const uint id = replaces != 0 ? replaces : ++m_last;
        // A nonzero replaces is used again as the id and leaves the counter alone; otherwise ids
        // run 1, 2, 3.
        received.append(
            QStringList{QString::number(id), app, summary, body, actions.join(u','), QString::number(timeout)}.join(
                u'|'));
        return id;
    }
    void CloseNotification(uint id)
    {
        closed.append(QString::number(id));
        // Reason 3 is the notification standard's code for a close asked for by a call. The signal
        // is sent for unknown ids too.
        Q_EMIT NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Qt D-Bus sends the non-const reference parameters back as further results after the returned
    // name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    // Starts at 0, so the first id is 1 and 0 stays free to mean that nothing is replaced.
    uint m_last = 0;
};

class Control final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.daycairn.StandIn")

public:
    // Keeps a reference, so the notifications object must outlive this one; main() declares it
    // first.
    explicit Control(Notifications& notifications) : m_notifications(notifications) {}

public Q_SLOTS:
    QStringList Received() { return m_notifications.received; }
    QStringList Closed() { return m_notifications.closed; }
    // Emitted on the other object, so the signal leaves from the notification path and not from
    // /StandIn.
    void Invoke(uint id, const QString& key) { Q_EMIT m_notifications.ActionInvoked(id, key); }
    void Quit() { QCoreApplication::quit(); }

private:
    Notifications& m_notifications;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications;
    Control control(notifications);
    // The name is claimed last, so a client that sees it finds both objects ready. A name that is
    // already owned also ends the program with 1.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerObject(QStringLiteral("/StandIn"), &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "NotificationStandIn.moc"
