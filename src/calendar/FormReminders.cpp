/*
 * Shows the due reminders as rows of a tree and turns clicks and keys into signals, leaving the
 * data itself alone. setReminders rebuilds the rows from a new list while carrying over the
 * selection and the current row by shown id. Row n of the tree stands for entry n of m_reminders,
 * and the lookups behind the commands rely on that shared order. Open works on the current row,
 * Dismiss and Snooze on the selected rows, and Dismiss All on the whole list. After a rebuild or a
 * change of selection, lvItemsSelectionChanged brings the buttons and the detail labels into line.
 */
#include "calendar/FormReminders.h"
#include "core/language/ShownDates.h"

#include "ui_FormReminders.h"

#include "core/calendar/ReminderText.h"
#include "core/storage/DateText.h"
#include "widgets/keyboard/ModalCompanion.h"

#include <QKeyEvent>
#include <QPushButton>

#include <cstdlib>

namespace {
// Snooze offers the editor's reminder times from five minutes to a week.
constexpr int kShortestSnooze = 5;
constexpr int kLongestSnooze = 10080;

// Data role on column 0 that holds a row's shown id, by which setReminders finds the same reminder
// again after a rebuild.
constexpr int kShownIdRole = Qt::UserRole;

QString unitText(qint64 count, const char* one, const char* many)
{
    return QCoreApplication::translate("TFormReminders", count == 1 ? one : many).arg(count);
}
} // namespace

TFormReminders::TFormReminders(QWidget* parent)
    : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::TFormReminders>())
{
    m_ui->setupUi(this);
    // Both limits are included. The minutes travel as the entry's item data, which is what
    // snoozeMinutes reads back.
    for (const ReminderText::Entry& entry : ReminderText::entries()) {
        if (entry.minutes >= kShortestSnooze && entry.minutes <= kLongestSnooze)
            m_ui->cbSnoozeTime->addItem(QCoreApplication::translate("ReminderText", entry.text), entry.minutes);
    }
    m_ui->cbSnoozeTime->setCurrentIndex(0);
    // A stretched last section would override the resize mode set for column 2 below.
    m_ui->lvItems->header()->setStretchLastSection(false);
    m_ui->lvItems->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui->lvItems->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_ui->lvItems->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    connect(m_ui->btnOpen, &QPushButton::clicked, this, &TFormReminders::btnOpenClick);
    connect(m_ui->btnDismiss, &QPushButton::clicked, this, &TFormReminders::btnDismissClick);
    connect(m_ui->btnDismissAll, &QPushButton::clicked, this, &TFormReminders::btnDismissAllClick);
    connect(m_ui->btnSnooze, &QPushButton::clicked, this, &TFormReminders::btnSnoozeClick);
    connect(m_ui->lvItems, &QTreeWidget::itemSelectionChanged, this, &TFormReminders::lvItemsSelectionChanged);
    // The current row can move without the selection changing, and Open and the labels follow the
    // current row, so both signals are needed.
    connect(m_ui->lvItems, &QTreeWidget::currentItemChanged, this, &TFormReminders::lvItemsSelectionChanged);
    connect(m_ui->lvItems, &QTreeWidget::itemActivated, this, &TFormReminders::btnOpenClick);
    lvItemsSelectionChanged();
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// forward-declares that type.
TFormReminders::~TFormReminders() = default;

void TFormReminders::setReminders(const QList<CalendarReminder>& reminders, const QDateTime& now)
{
    // The ids are collected before clear() destroys the items that carry them.
    QSet<QString> selected;
    for (const QTreeWidgetItem* item : m_ui->lvItems->selectedItems())
        selected.insert(item->data(0, kShownIdRole).toString());
    const QTreeWidgetItem* current = m_ui->lvItems->currentItem();
    const QString currentId = current ? current->data(0, kShownIdRole).toString() : QString();

    // Clearing and filling would otherwise run lvItemsSelectionChanged while rows and m_reminders
    // disagree. The handler is called once by hand at the end instead.
    const QSignalBlocker blocker(m_ui->lvItems);
    m_ui->lvItems->clear();
    m_reminders = reminders;
    QTreeWidgetItem* newCurrent = nullptr;
    for (const CalendarReminder& reminder : m_reminders) {
        const QString start =
            reminder.allDay ? DateText::fromDate(reminder.start.date()) : ShownDates::shownDateTime(reminder.start);
        auto* item = new QTreeWidgetItem(m_ui->lvItems, {reminder.subject, start, dueText(reminder.start, now)});
        item->setData(0, kShownIdRole, reminder.shownId);
        item->setSelected(selected.contains(reminder.shownId));
        if (reminder.shownId == currentId)
            newCurrent = item;
    }
    // If the former current reminder is gone, the first row takes its place. An empty list leaves
    // no current row.
    if (!newCurrent && m_ui->lvItems->topLevelItemCount() > 0)
        newCurrent = m_ui->lvItems->topLevelItem(0);
    if (newCurrent) {
        // NoUpdate moves the current row without touching the selection just restored.
        m_ui->lvItems->setCurrentItem(newCurrent, 0, QItemSelectionModel::NoUpdate);
        if (m_ui->lvItems->selectedItems().isEmpty())
            newCurrent->setSelected(true);
    }
    setWindowTitle(m_reminders.size() == 1 ? tr("1 Reminder") : tr("%1 Reminders").arg(m_reminders.size()));
    lvItemsSelectionChanged();
}

int TFormReminders::snoozeMinutes() const
{
    return m_ui->cbSnoozeTime->currentData().toInt();
}

// Whole units are rounded down: 90 minutes give "1 hour" and 10079 give "6 days".
QString TFormReminders::durationText(qint64 minutes)
{
    if (minutes < 60)
        return unitText(minutes, "%1 minute", "%1 minutes");
    if (minutes < 1440)
        return unitText(minutes / 60, "%1 hour", "%1 hours");
    if (minutes < 10080)
        return unitText(minutes / 1440, "%1 day", "%1 days");
    return unitText(minutes / 10080, "%1 week", "%1 weeks");
}

// Positive seconds mean the start is still ahead. 299 seconds become (299 + 30) / 60 = 5, "Due in
// 5 minutes"; -7200 become 120 minutes, "2 hours overdue". Less than a minute either way reads
// "Now".
QString TFormReminders::dueText(const QDateTime& start, const QDateTime& now)
{
    const qint64 seconds = now.secsTo(start);
    if (std::llabs(seconds) < 60)
        return QCoreApplication::translate("TFormReminders", "Now");
    // To the nearest minute: a check a moment after the reminder time still reads the whole minutes set.
    const qint64 minutes = (std::llabs(seconds) + 30) / 60;
    if (seconds > 0)
        return QCoreApplication::translate("TFormReminders", "Due in %1").arg(durationText(minutes));
    return QCoreApplication::translate("TFormReminders", "%1 overdue").arg(durationText(minutes));
}

bool TFormReminders::event(QEvent* event)
{
    // Reminders are snoozed and dismissed while an editor runs modally.
    if (event->type() == QEvent::WindowBlocked)
        ModalCompanion::follow(*this);
    return QWidget::event(event);
}

void TFormReminders::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        btnDismissClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormReminders::btnOpenClick()
{
    if (const CalendarReminder* reminder = currentReminder())
        Q_EMIT openRequested(reminder->shownId);
}

void TFormReminders::btnDismissClick()
{
    const QList<CalendarReminder> chosen = selectedReminders();
    if (!chosen.isEmpty())
        Q_EMIT dismissRequested(chosen);
}

void TFormReminders::btnDismissAllClick()
{
    if (!m_reminders.isEmpty())
        Q_EMIT dismissRequested(m_reminders);
}

void TFormReminders::btnSnoozeClick()
{
    const QList<CalendarReminder> chosen = selectedReminders();
    if (!chosen.isEmpty())
        Q_EMIT snoozeRequested(chosen, snoozeMinutes());
}

// The start label reuses the text of column 1. A non-null currentReminder() implies a current
// item, so reading that item needs no further check.
void TFormReminders::lvItemsSelectionChanged()
{
    const bool any = !m_ui->lvItems->selectedItems().isEmpty();
    m_ui->btnDismiss->setEnabled(any);
    m_ui->btnSnooze->setEnabled(any);
    m_ui->btnOpen->setEnabled(currentReminder() != nullptr);
    m_ui->btnDismissAll->setEnabled(!m_reminders.isEmpty());
    const CalendarReminder* reminder = currentReminder();
    m_ui->lbSubject->setText(reminder ? reminder->subject : QString());
    m_ui->lbStart->setText(reminder ? tr("Start time: %1").arg(m_ui->lvItems->currentItem()->text(1)) : QString());
}

// Copies the chosen entries in list order, matching by row number; sorting the tree on its own
// would pick the wrong reminders.
QList<CalendarReminder> TFormReminders::selectedReminders() const
{
    QList<CalendarReminder> chosen;
    for (int row = 0; row < m_ui->lvItems->topLevelItemCount(); ++row) {
        if (m_ui->lvItems->topLevelItem(row)->isSelected())
            chosen.append(m_reminders.at(row));
    }
    return chosen;
}

// The pointer leads into m_reminders and holds only until setReminders replaces that list. Null
// means there is no current row or none that matches an entry.
const CalendarReminder* TFormReminders::currentReminder() const
{
    QTreeWidgetItem* current = m_ui->lvItems->currentItem();
    if (!current)
        return nullptr;
    const int row = m_ui->lvItems->indexOfTopLevelItem(current);
    return row >= 0 && row < m_reminders.size() ? &m_reminders.at(row) : nullptr;
}
