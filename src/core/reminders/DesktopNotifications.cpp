/*
 * Shows reminders through the session bus notification service and reports the buttons pressed on
 * them. Callers name a notification by a tag, the service by a number, and m_shown ties the two
 * together. Notify is sent without waiting; its answer brings the number, which closing and the
 * service's signals depend on. When the service leaves the bus, the table is emptied and the
 * change of availability is announced.
 */
#include "core/reminders/DesktopNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace {
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Longest wait for the service's answer to a call.
constexpr int kCallTimeoutMs = 5000;

// The ellipsis takes the place of the last character allowed, so the result never exceeds MaxText.
QString bounded(const QString& text)
{
    return text.size() > DesktopNotifications::MaxText ? text.left(DesktopNotifications::MaxText - 1) + QChar(0x2026)
                                                       : text;
}
} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : QObject(parent),
      m_watcher(new QDBusServiceWatcher(
          QString::fromLatin1(Service), QDBusConnection::sessionBus(),
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, construction ends before any signal is connected or availability is
    // looked up.
    if (!bus.isConnected())
        return;
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { setAvailable(true); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setAvailable(false); });
    const QString service = QString::fromLatin1(Service);
    // The bus's signals are connected by their names: QtDBus offers no other way.
    bus.connect(service, QString::fromLatin1(Path), QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"),
                this, SLOT(serviceActionInvoked(uint, QString)));
    // SLOT signatures are matched as text at run time, so renaming a slot or changing its
    // parameters breaks the link without a compile error.
    bus.connect(service, QString::fromLatin1(Path), QString::fromLatin1(kInterface),
                QStringLiteral("NotificationClosed"), this, SLOT(serviceNotificationClosed(uint, uint)));
    // Services are often started on demand by the bus: an activatable one counts as running.
    const QDBusConnectionInterface* daemon = bus.interface();
    // Set directly, not through setAvailable, so no signal is emitted during construction. The
    // activatable names are asked for only if the service is not already running.
    m_available = daemon && (daemon->isServiceRegistered(service).value() ||
                             daemon->activatableServiceNames().value().contains(service));
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::setAvailable(bool available)
{
    // Comes before the test for no change, so the old numbers are dropped even if the service
    // already counted as unavailable.
    if (!available)
        m_shown.clear();
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged(available);
}

void DesktopNotifications::notify(const QString& tag, const QString& summary, const QString& body,
                                  const QList<Action>& actions)
{
    if (!m_available)
        return;
    // Creates the entry on first use. A repeated tag keeps its number, and resetting
    // closeWhenKnown cancels a close that was still waiting for it.
    Shown& shown = m_shown[tag];
    shown.closeWhenKnown = false;
    shown.actions.clear();
    // Notify takes one flat list of key, label, key, label; two actions make four strings. The
    // keys are also kept, to check presses against.
    QStringList pairs;
    for (const Action& action : actions) {
        pairs << action.key << action.label;
        shown.actions.insert(action.key);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // The number goes out as the one to replace, so a tag already showing is updated in place, and
    // 0 asks for a new notification. The body is escaped because services may read it as markup,
    // and shortened first so that the cut cannot split an escape sequence. Urgency has to travel
    // as a byte, hence uchar.
    call << QStringLiteral("Daycairn") << shown.id << QStringLiteral("appointment-soon") << bounded(summary)
         << bounded(body).toHtmlEscaped() << pairs
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("x-daycairn.reminder")},
                        {QStringLiteral("resident"), true},
                        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}}
         << 0; // never expires: a reminder stays until it is answered
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        // Looked up afresh by the copied tag, because the entry may have been removed while the
        // call was under way.
        auto it = m_shown.find(tag);
        if (it == m_shown.end())
            return;
        if (reply.isError()) {
            m_shown.erase(it);
            return;
        }
        // Must be stored before close runs: with 0 still in place, close would only set the flag
        // again.
        it->id = reply.value();
        if (it->closeWhenKnown)
            close(tag);
    });
}

void DesktopNotifications::close(const QString& tag)
{
    auto it = m_shown.find(tag);
    if (it == m_shown.end())
        return;
    // The id comes with the answer to Notify; until then the notification cannot be named.
    if (it->id == 0) {
        it->closeWhenKnown = true;
        return;
    }
    // Copied out because erasing invalidates the iterator. With the entry gone, the service's
    // later closed signal finds no tag and does nothing.
    const uint id = it->id;
    m_shown.erase(it);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(kInterface), QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs);
}

// Entries still waiting for their number hold 0, so 0 never matches. An empty result means
// unknown.
QString DesktopNotifications::tagOf(uint id) const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it->id == id && id != 0)
            return it.key();
    }
    return {};
}

void DesktopNotifications::serviceActionInvoked(uint id, const QString& key)
{
    // Presses on unknown notifications, or with a key that was not offered, are ignored.
    const QString tag = tagOf(id);
    if (tag.isEmpty() || !m_shown.value(tag).actions.contains(key))
        return;
    Q_EMIT actionInvoked(tag, key);
}

// Forgets the tag whatever the reason for closing, so the next notify with it starts a new entry.
void DesktopNotifications::serviceNotificationClosed(uint id, uint)
{
    const QString tag = tagOf(id);
    if (!tag.isEmpty())
        m_shown.remove(tag);
}
