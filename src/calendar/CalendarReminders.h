#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

struct AppContext;
struct CalendarItem;
class CalendarStore;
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
    /// Start of the item, or of the occurrence the series' reminder belongs to.
    QDateTime start;
    bool allDay = false;
    /// The reminder belongs to a series: dismissing it moves on to the next occurrence.
    bool series = false;
};

/// The reminders of the calendar. Checks the calendar store on a timer of the user-interface thread (every
/// CheckIntervalMs and at the next due moment) and shows the due reminders in the reminder window, which it
/// raises whenever a reminder fell due since the last check. Dismiss and snooze are written to TTask at once,
/// so they hold across runs.
class CalendarReminders final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarReminders)

public:
    static constexpr int CheckIntervalMs = 30000;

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
    /// The first moment after now at which a reminder falls due; invalid when none is known.
    QDateTime nextDueMoment() const;

    /// A single item's or changed occurrence's reminder goes off; a series' reminder moves to the reminder moment
    /// of its next occurrence (off when none is left). False when a row could not be written.
    bool dismiss(const QList<CalendarReminder>& reminders);
    /// The reminders fall due again the given number of minutes from now. False when a row could not be written.
    bool snooze(const QList<CalendarReminder>& reminders, int minutes);

    /// The reminder window; it exists as long as this object does.
    TFormReminders* window() const;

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

    AppContext& m_context;
    CalendarStore& m_store;
    QWidget* m_windowParent;
    // Owned here; a child of windowParent so that it stays above it, which may delete it first.
    QPointer<TFormReminders> m_window;
    QTimer m_timer;
    // Shown ids of the reminders the last check found; any other due reminder is new.
    QSet<QString> m_known;
};
