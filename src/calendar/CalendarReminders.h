#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

struct AppContext;
struct CalendarItem;
class CalendarStore;
class DesktopNotifications;
class QWidget;
class TFormReminders;

/// A reminder that is due: of a single item, of a changed occurrence, or of a series for one of its occurrences.
struct CalendarReminder
{
    /// The id the calendar shows the item under; for an occurrence CalendarStore::occurrenceId.
    QString shownId;
    /// TaskAutoID of the row that keeps the reminder: the item itself, or the series' pattern.
    QString rowId;
    QString subject;
    QString location;
    /// Start of the item, or of the occurrence the series' reminder belongs to.
    QDateTime start;
    bool allDay = false;
    /// The reminder belongs to a series: dismissing it moves on to the next occurrence.
    bool series = false;
};

/// The reminders of the calendar. Checks the calendar store on a timer of the user-interface thread (every
/// CheckIntervalMs and at the next due moment) and shows the due reminders as desktop notifications, in the
/// reminder window (raised whenever a reminder fell due since the last check), or both, as the user chose; the
/// window also when no notification service runs. Dismiss and snooze, from either, are written to TTask at
/// once, so they hold across runs.
class CalendarReminders final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarReminders)

public:
    static constexpr int CheckIntervalMs = 30000;
    /// How due reminders are shown (CAL ReminderDisplay).
    enum class Display
    {
        Window = 0,
        Notification = 1,
        Both = 2,
    };
    /// The snooze times a notification offers, in minutes.
    static constexpr int NotificationSnoozes[] = {5, 15, 60};

    /// The reminder window opens over windowParent; while windowParent is hidden no reminder is shown.
    CalendarReminders(AppContext& context, CalendarStore& store, QWidget* windowParent = nullptr,
                      QObject* parent = nullptr);
    ~CalendarReminders() override;

    /// Checks at once, so that reminders that fell due while the program was closed show now, then keeps
    /// checking.
    void start();
    /// Reads the due reminders into the window: shows and raises it when one of them is new, closes it when
    /// none is left.
    void check();
    /// The reminders due now, earliest start first.
    QList<CalendarReminder> dueReminders() const;
    /// Reminders still to fall due, the soonest first; at most `most` of them. A series shows under its own id.
    QList<CalendarReminder> upcomingReminders(int most) const;
    /// The first moment after now at which a reminder falls due; invalid when none is known.
    QDateTime nextDueMoment() const;

    /// A single item's or changed occurrence's reminder goes off; a series' reminder moves to the reminder moment
    /// of its next occurrence (off when none is left). False when a row could not be written.
    bool dismiss(const QList<CalendarReminder>& reminders);
    /// The reminders fall due again the given number of minutes from now. False when a row could not be written.
    bool snooze(const QList<CalendarReminder>& reminders, int minutes);

    /// The reminder window; it exists as long as this object does.
    TFormReminders* window() const;
    /// Shows reminders through this notification service too (it must outlive this object).
    void setNotifications(DesktopNotifications* notifications);
    /// How the user chose to see reminders.
    Display display() const;
    /// What tells that the window parent is locked (waits for the password): nothing is shown then. By default
    /// a hidden window parent is locked.
    void setLockedTest(std::function<bool()> locked);
    /// While paused nothing is shown (another process shows the reminders); checking goes on.
    void setPaused(bool paused);

Q_SIGNALS:
    /// The user asked to open the item shown under this id.
    void openItemRequested(const QString& shownId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Occurrence
    {
        int index = -1;
        QDateTime start;
    };

    /// The occurrence a series' reminder is for: the latest shown occurrence whose reminder moment has come.
    std::optional<Occurrence> dueOccurrence(const CalendarItem& pattern, const QDateTime& now) const;
    /// The first shown occurrence of a series that starts after `after`.
    std::optional<Occurrence> occurrenceAfter(const CalendarItem& pattern, const QDateTime& after) const;
    /// The occurrence with this number is shown as an occurrence of its series (no exception, not changed).
    bool isPlainOccurrence(const QString& patternId, int index) const;
    bool write(const QList<CalendarReminder>& reminders, bool dismissing, int minutes);
    void scheduleNextCheck();
    void windowDismiss(const QList<CalendarReminder>& reminders);
    void windowSnooze(const QList<CalendarReminder>& reminders, int minutes);
    /// Notifies the reminders not notified yet and takes back the notifications of those no longer due.
    void notify(const QList<CalendarReminder>& due);
    void withdrawNotifications();
    void notificationActionInvoked(const QString& shownId, const QString& key);

    AppContext& m_context;
    CalendarStore& m_store;
    QWidget* m_windowParent;
    // Owned here; a child of windowParent so that it stays above it, which may delete it first.
    QPointer<TFormReminders> m_window;
    QTimer m_timer;
    // Shown ids of the reminders the last check found; any other due reminder is new.
    QSet<QString> m_known;
    DesktopNotifications* m_notifications = nullptr;
    // Shown ids notified and still due; one the user closed is not notified again until it falls due anew.
    QSet<QString> m_notified;
    // The reminders of the last check, which notification actions name.
    QList<CalendarReminder> m_due;
    bool m_paused = false;
    std::function<bool()> m_locked;
};
