#pragma once

#include "calendar/CalendarReminders.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFormReminders;
}

/// The reminder window: the due reminders with their start and how long until (or since) it, and the commands
/// Open, Dismiss, Dismiss All and Snooze. It does not change data itself; it asks through its signals.
class TFormReminders final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormReminders)

public:
    explicit TFormReminders(QWidget* parent = nullptr);
    ~TFormReminders() override;

    /// Shows these reminders, keeping the selection of those still listed; `now` gives the "due in" texts.
    void setReminders(const QList<CalendarReminder>& reminders, const QDateTime& now);
    const QList<CalendarReminder>& reminders() const { return m_reminders; }
    /// Minutes of the snooze time chosen.
    int snoozeMinutes() const;

    /// "5 minutes" for 5, "1 hour" for 60, "2 days" for 2880: the time in its largest whole unit.
    static QString durationText(qint64 minutes);
    /// "Due in 5 minutes", "Now", "2 hours overdue": how the start stands to now.
    static QString dueText(const QDateTime& start, const QDateTime& now);

Q_SIGNALS:
    void openRequested(const QString& shownId);
    void dismissRequested(const QList<CalendarReminder>& reminders);
    void snoozeRequested(const QList<CalendarReminder>& reminders, int minutes);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnOpenClick();
    void btnDismissClick();
    void btnDismissAllClick();
    void btnSnoozeClick();
    void lvItemsSelectionChanged();
    QList<CalendarReminder> selectedReminders() const;
    const CalendarReminder* currentReminder() const;

    std::unique_ptr<Ui::TFormReminders> m_ui;
    QList<CalendarReminder> m_reminders;
};
