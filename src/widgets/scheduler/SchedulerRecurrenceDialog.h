#pragma once

#include "core/calendar/RecurrencePattern.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class SchedulerRecurrenceDialog;
}

/// Edits the recurrence of one calendar item: time of day or all day, the rule (daily, weekly on chosen
/// days, monthly or yearly by day or by nth weekday, every N) and its range (no end, a number of
/// occurrences, an end date). Rules are RRULE text. "Remove recurrence" ends the dialog with Removed.
class SchedulerRecurrenceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchedulerRecurrenceDialog)

public:
    /// Result of exec() after "Remove recurrence".
    static constexpr int Removed = 2;

    explicit SchedulerRecurrenceDialog(QWidget* parent = nullptr);
    ~SchedulerRecurrenceDialog() override;

    /// The series to edit; an empty or unreadable rule starts from a weekly rule on the start's weekday.
    void setRecurrence(const QString& rule, const QDateTime& start, const QDateTime& finish, bool allDay);
    /// Nothing can be changed; OK only closes.
    void setReadOnly(bool readOnly);
    /// Asked before a changed rule is accepted; a false answer keeps the dialog open. Unset: no question.
    void setConfirmChange(std::function<bool()> confirm) { m_confirmChange = std::move(confirm); }

    QString rule() const { return m_rule; }
    QDateTime start() const { return m_start; }
    QDateTime finish() const { return m_finish; }
    bool allDay() const { return m_allDay; }
    /// The accepted or removed recurrence differs from the one set.
    bool changed() const { return m_changed; }

    /// The pattern the controls show now.
    RecurrencePattern patternFromControls() const;

public Q_SLOTS:
    void accept() override;

private:
    void showPattern(const RecurrencePattern& pattern);
    void updateVisibility();
    void computeTimes(QDateTime& start, QDateTime& finish, bool& allDay) const;
    void btnRemoveClick();

    std::unique_ptr<Ui::SchedulerRecurrenceDialog> m_ui;
    std::function<bool()> m_confirmChange;
    bool m_readOnly = false;
    QString m_rule;
    QDateTime m_start;
    QDateTime m_finish;
    bool m_allDay = false;
    bool m_changed = false;
    qint64 m_durationSecs = 0;
    bool m_ruleReadable = false;
    RecurrencePattern m_shownPattern;
};
