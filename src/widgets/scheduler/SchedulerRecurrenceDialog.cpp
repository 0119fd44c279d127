/*
 * Edits a recurrence rule together with the start, finish and all-day state of its item.
 * setRecurrence stores these values, fills the controls and remembers the pattern they then show;
 * accept reads the controls back and compares. If something differs, m_confirmChange may refuse,
 * and only after that are the members overwritten with the result. The same members therefore hold
 * the input while the dialog is open and the result once it is accepted, so setRecurrence has to
 * run before the dialog is shown.
 */
#include "widgets/scheduler/SchedulerRecurrenceDialog.h"
#include "core/language/ShownDates.h"

#include "core/calendar/SchedulerItem.h"

#include "ui_SchedulerRecurrenceDialog.h"

#include <QPushButton>

namespace {
using Frequency = RecurrencePattern::Frequency;
using End = RecurrencePattern::End;

// The order of the week-number list: first to fourth, then last.
const char* const kWeekNumbers[] = {QT_TR_NOOP("first"), QT_TR_NOOP("second"), QT_TR_NOOP("third"),
                                    QT_TR_NOOP("fourth"), QT_TR_NOOP("last")};
} // namespace

// setupUi has to come first because it creates the widgets. The lists are filled here, before
// showPattern selects entries in them by index.
SchedulerRecurrenceDialog::SchedulerRecurrenceDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SchedulerRecurrenceDialog>())
{
    m_ui->setupUi(this);
    // Day and month names in the language of the dialog; Monday is day 1, as in the pattern.
    for (int day = 1; day <= 7; ++day)
        m_ui->cbWeekDay->addItem(locale().dayName(day));
    for (int month = 1; month <= 12; ++month)
        m_ui->cbMonth->addItem(locale().standaloneMonthName(month));
    for (const char* name : kWeekNumbers)
        m_ui->cbWeekNumber->addItem(tr(name));
    // The label's text carries an ampersand for its shortcut key, which does not belong in the
    // spoken name.
    m_ui->seInterval->setAccessibleName(m_ui->lbEvery->text().remove(u'&'));
    m_ui->cbMonth->setAccessibleName(tr("Month"));
    m_ui->teStart->setAccessibleName(tr("Start"));
    m_ui->teEnd->setAccessibleName(tr("End"));
    m_ui->deRangeStart->setAccessibleName(tr("Range start"));
    m_ui->teStart->setDisplayFormat(ShownDates::timeFormat());
    m_ui->teEnd->setDisplayFormat(ShownDates::timeFormat());

    // Both the button switched on and the one switched off send toggled; updateVisibility works
    // from the current state, so running twice does no harm.
    for (QRadioButton* button : {m_ui->rbDaily, m_ui->rbWeekly, m_ui->rbMonthly, m_ui->rbYearly})
        connect(button, &QRadioButton::toggled, this, &SchedulerRecurrenceDialog::updateVisibility);
    connect(m_ui->cbAllDay, &QCheckBox::toggled, this, &SchedulerRecurrenceDialog::updateVisibility);
    // Raising the minimum also moves an earlier end date up to it, so a series cannot end before
    // its range starts.
    connect(m_ui->deRangeStart, &QDateEdit::dateChanged, this,
            [this](QDate date) { m_ui->deEndBy->setMinimumDate(date); });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &SchedulerRecurrenceDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &SchedulerRecurrenceDialog::reject);
    connect(m_ui->btnRemove, &QPushButton::clicked, this, &SchedulerRecurrenceDialog::btnRemoveClick);
}

// Defaulted here and not in the header because the unique_ptr needs the complete Ui type to delete
// it.
SchedulerRecurrenceDialog::~SchedulerRecurrenceDialog() = default;

void SchedulerRecurrenceDialog::setRecurrence(const QString& rule, const QDateTime& start, const QDateTime& finish,
                                              bool allDay)
{
    m_rule = rule;
    m_start = start;
    m_finish = finish;
    m_allDay = allDay;
    m_changed = false;
    m_durationSecs = start.secsTo(finish);
    m_ui->cbAllDay->setChecked(allDay);
    // An all-day item has no useful times, so these stand ready in case the all-day box is
    // cleared.
    m_ui->teStart->setTime(allDay ? QTime(8, 0) : start.time());
    m_ui->teEnd->setTime(allDay ? QTime(8, 30) : finish.time());
    // Comes before showPattern so that a changed date sets the lowest end-by date before that
    // field is filled.
    m_ui->deRangeStart->setDate(start.date());
    m_ui->btnRemove->setEnabled(!m_readOnly && !rule.isEmpty());
    const std::optional<RecurrencePattern> stored = RecurrencePattern::fromRule(rule);
    // A rule that cannot be read is shown as the default pattern for the start date. accept then
    // counts as a change even if nothing was touched, since it replaces the rule.
    showPattern(stored.value_or(RecurrencePattern::defaultFor(start.date())));
    // Compared with what the controls show, so that a rule spelt differently but shown alike is no change.
    m_ruleReadable = stored.has_value();
    // Has to follow showPattern, or it would record the controls' previous state.
    m_shownPattern = patternFromControls();
}

// The Remove button depends on both the read-only state and the rule, so setRecurrence works it
// out too and the two may be called in either order.
void SchedulerRecurrenceDialog::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QWidget* part : {static_cast<QWidget*>(m_ui->gbTime), static_cast<QWidget*>(m_ui->gbPattern),
                          static_cast<QWidget*>(m_ui->gbRange)})
        part->setEnabled(!readOnly);
    m_ui->btnRemove->setEnabled(!readOnly && !m_rule.isEmpty());
}

// Values the pattern does not use are filled from the default for the start date, so switching to
// another frequency shows a fitting choice.
void SchedulerRecurrenceDialog::showPattern(const RecurrencePattern& pattern)
{
    const QDate start = m_start.date().isValid() ? m_start.date() : QDate(2000, 1, 1);
    const RecurrencePattern fallback = RecurrencePattern::defaultFor(start);
    QRadioButton* const frequencies[] = {m_ui->rbDaily, m_ui->rbWeekly, m_ui->rbMonthly, m_ui->rbYearly};
    // The array follows the order of the Frequency enum; `ends` below does the same for End. A
    // change to either enum must be made here too.
    frequencies[int(pattern.frequency)]->setChecked(true);
    m_ui->seInterval->setValue(pattern.interval);
    QCheckBox* const days[] = {m_ui->cbMonday, m_ui->cbTuesday,  m_ui->cbWednesday, m_ui->cbThursday,
                               m_ui->cbFriday, m_ui->cbSaturday, m_ui->cbSunday};
    // Bit 0 is Monday and bit 6 is Sunday, so Monday and Wednesday give 1 + 4 = 5. No bits at all
    // means the pattern names no days.
    const int weekDays = pattern.weekDays != 0 ? pattern.weekDays : fallback.weekDays;
    for (int i = 0; i < 7; ++i)
        days[i]->setChecked(weekDays & (1 << i));
    m_ui->seMonthDay->setValue(pattern.monthDay > 0 ? pattern.monthDay : fallback.monthDay);
    (pattern.byWeekDay ? m_ui->rbWeekDayOfMonth : m_ui->rbDayOfMonth)->setChecked(true);
    const bool nth = pattern.byWeekDay;
    // Week numbers 1 to 4 are list entries 0 to 3, and a negative number is entry 4, "last".
    // patternFromControls maps them back.
    m_ui->cbWeekNumber->setCurrentIndex(nth ? (pattern.weekNumber < 0 ? 4 : pattern.weekNumber - 1)
                                            : (fallback.weekNumber < 0 ? 4 : fallback.weekNumber - 1));
    m_ui->cbWeekDay->setCurrentIndex((nth ? pattern.weekDay : fallback.weekDay) - 1);
    m_ui->cbMonth->setCurrentIndex((pattern.month > 0 ? pattern.month : fallback.month) - 1);
    QRadioButton* const ends[] = {m_ui->rbNoEnd, m_ui->rbEndAfter, m_ui->rbEndBy};
    ends[int(pattern.end)]->setChecked(true);
    m_ui->seCount->setValue(pattern.count);
    m_ui->deEndBy->setDate(pattern.until.isValid() ? pattern.until : start);
    // Called directly because setChecked sends no signal when a button already has that state.
    updateVisibility();
}

void SchedulerRecurrenceDialog::updateVisibility()
{
    const bool weekly = m_ui->rbWeekly->isChecked();
    const bool yearly = m_ui->rbYearly->isChecked();
    const bool monthly = m_ui->rbMonthly->isChecked();
    m_ui->lbIntervalUnit->setText(m_ui->rbDaily->isChecked() ? tr("day(s)")
                                  : weekly                   ? tr("week(s)")
                                  : monthly                  ? tr("month(s)")
                                                             : tr("year(s)"));
    m_ui->pnlWeekDays->setVisible(weekly);
    m_ui->pnlMonthDay->setVisible(monthly || yearly);
    m_ui->lbInMonth->setVisible(yearly);
    m_ui->cbMonth->setVisible(yearly);
    // The times are only disabled, so they are still there when the all-day box is cleared again.
    m_ui->teStart->setEnabled(!m_ui->cbAllDay->isChecked());
    m_ui->teEnd->setEnabled(!m_ui->cbAllDay->isChecked());
}

// Reads only the controls that matter for the chosen frequency and end, so a leftover value in an
// unused one does not make the pattern differ from m_shownPattern.
RecurrencePattern SchedulerRecurrenceDialog::patternFromControls() const
{
    RecurrencePattern p;
    p.frequency = m_ui->rbDaily->isChecked()     ? Frequency::Daily
                  : m_ui->rbWeekly->isChecked()  ? Frequency::Weekly
                  : m_ui->rbMonthly->isChecked() ? Frequency::Monthly
                                                 : Frequency::Yearly;
    p.interval = m_ui->seInterval->value();
    p.monthDay = 0;
    p.month = 0;
    switch (p.frequency) {
    case Frequency::Daily:
        break;
    case Frequency::Weekly: {
        QCheckBox* const days[] = {m_ui->cbMonday, m_ui->cbTuesday,  m_ui->cbWednesday, m_ui->cbThursday,
                                   m_ui->cbFriday, m_ui->cbSaturday, m_ui->cbSunday};
        for (int i = 0; i < 7; ++i) {
            if (days[i]->isChecked())
                p.weekDays |= 1 << i;
        }
        break;
    }
    case Frequency::Monthly:
    case Frequency::Yearly:
        p.byWeekDay = m_ui->rbWeekDayOfMonth->isChecked();
        if (p.byWeekDay) {
            const int number = m_ui->cbWeekNumber->currentIndex();
            p.weekNumber = number == 4 ? -1 : number + 1;
            p.weekDay = m_ui->cbWeekDay->currentIndex() + 1;
        } else {
            p.monthDay = m_ui->seMonthDay->value();
        }
        if (p.frequency == Frequency::Yearly)
            p.month = m_ui->cbMonth->currentIndex() + 1;
        break;
    }
    if (m_ui->rbEndAfter->isChecked()) {
        p.end = End::AfterCount;
        p.count = m_ui->seCount->value();
    } else if (m_ui->rbEndBy->isChecked()) {
        p.end = End::ByDate;
        p.until = m_ui->deEndBy->date();
    }
    return p;
}

void SchedulerRecurrenceDialog::computeTimes(QDateTime& start, QDateTime& finish, bool& allDay) const
{
    allDay = m_ui->cbAllDay->isChecked();
    const QDate date = m_ui->deRangeStart->date();
    if (allDay) {
        // An all-day series keeps the number of days of its item; a timed item becomes one day long.
        const qint64 days = m_allDay ? qMax<qint64>(1, (m_durationSecs + 86399) / 86400) : 1;
        start = date.startOfDay();
        finish = date.addDays(days).startOfDay();
        return;
    }
    // A timed item keeps the number of midnights it crosses: 22:00 to 02:00 the next day gives 1.
    // An item that was all-day starts again within one day.
    const qint64 spanDays = m_allDay ? 0 : m_start.date().daysTo(m_finish.date());
    start = wallClockMoment(date, m_ui->teStart->time());
    finish = wallClockMoment(date.addDays(spanDays), m_ui->teEnd->time());
    // On a single date, 22:00 to 06:00 is taken to end the next morning. Equal times stay as an
    // empty span.
    if (finish < start)
        finish = finish.addDays(1);
}

void SchedulerRecurrenceDialog::accept()
{
    // Closes without reading the controls, so the stored rule and times stay as they were given.
    if (m_readOnly) {
        QDialog::accept();
        return;
    }
    QDateTime start;
    QDateTime finish;
    bool allDay = false;
    computeTimes(start, finish, allDay);
    const RecurrencePattern pattern = patternFromControls();
    const bool changed =
        !m_ruleReadable || !(pattern == m_shownPattern) || start != m_start || finish != m_finish || allDay != m_allDay;
    // A refusal keeps the dialog open with the user's entries, and no member has been changed yet.
    if (changed && m_confirmChange && !m_confirmChange())
        return;
    // Written even when nothing changed, so the text may be spelt differently from the rule passed
    // in; m_changed tells whether there is a real change.
    m_rule = pattern.toRule();
    m_start = start;
    m_finish = finish;
    m_allDay = allDay;
    m_changed = changed;
    QDialog::accept();
}

// Asks for the same confirmation as accept and does nothing if refused. The start, finish and
// all-day values stay as they were, and the result code Removed tells the caller to drop the
// recurrence.
void SchedulerRecurrenceDialog::btnRemoveClick()
{
    if (m_confirmChange && !m_confirmChange())
        return;
    m_rule.clear();
    m_changed = true;
    done(Removed);
}
