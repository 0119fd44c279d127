#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusServiceWatcher;

/// The desktop's notification service (org.freedesktop.Notifications on the session bus). Notifications are
/// known by a tag of the caller's; calls never wait for the service, so a service that hangs cannot hold the
/// program up. What the service sends back is checked: signals for notifications not shown here, or naming an
/// action not offered, are ignored.
class DesktopNotifications final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";
    /// The action of a click on the notification itself.
    static constexpr const char* DefaultAction = "default";
    /// Longest summary and body sent; longer texts are cut.
    static constexpr int MaxText = 1000;

    struct Action
    {
        QString key;
        QString label;
    };

    /// Talks to the service on the session bus.
    explicit DesktopNotifications(QObject* parent = nullptr);
    ~DesktopNotifications() override;

    /// A notification service runs on the bus.
    bool isAvailable() const { return m_available; }
    /// Shows a notification, or replaces the one shown under the same tag. The body is plain text (escaped for
    /// services that read markup).
    void notify(const QString& tag, const QString& summary, const QString& body, const QList<Action>& actions);
    /// Takes the notification of a tag away.
    void close(const QString& tag);

Q_SIGNALS:
    /// The user chose an action of a notification.
    void actionInvoked(const QString& tag, const QString& key);
    /// The service came or went.
    void availabilityChanged(bool available);

private Q_SLOTS:
    void serviceActionInvoked(uint id, const QString& key);
    void serviceNotificationClosed(uint id, uint reason);

private:
    struct Shown
    {
        uint id = 0;
        QSet<QString> actions;
        bool closeWhenKnown = false;
    };
    void setAvailable(bool available);
    QString tagOf(uint id) const;

    QDBusServiceWatcher* m_watcher;
    bool m_available = false;
    QHash<QString, Shown> m_shown;
};
