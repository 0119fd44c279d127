/*
 * Puts an icon in the system tray with a menu that reads from the main window and acts through it.
 * The menu is rebuilt each time it is about to show, so its agenda, reminders and commands are as
 * fresh as that moment. Choosing an entry, or clicking the icon, calls back into the window, which
 * does the showing, hiding and opening.
 */
#include "mainwindow/MainTray.h"

#include "calendar/CalendarReminders.h"
#include "core/calendar/CalendarStore.h"
#include "core/storage/DateText.h"
#include "mainwindow/Main.h"
#include "widgets/pictures/Pictures.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>

// The menu belongs to the window because its parent must be a widget; the icon belongs to this
// object.
MainTray::MainTray(TMainForm& form)
    : QObject(&form), m_form(form), m_menu(new QMenu(&form)), m_icon(new QSystemTrayIcon(this))
{
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &MainTray::refresh);
    m_icon->setIcon(Pictures::applicationIcon());
    m_icon->setToolTip(QStringLiteral("Daycairn"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayActivated(int(reason)); });
    // Fills the menu once up front, so that it has entries before the first aboutToShow.
    refresh();
    if (isAvailable())
        m_icon->show();
}

MainTray::~MainTray() = default;

bool MainTray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainTray::trayActivated(int reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        m_form.toggleFromTray();
}

void MainTray::addItemEntry(const QString& text, const QString& shownId)
{
    QAction* entry = m_menu->addAction(text);
    connect(entry, &QAction::triggered, &m_form, [this, shownId] { m_form.openFromTray(shownId); });
}

void MainTray::refresh()
{
    m_menu->clear();
    // Leaving here keeps item subjects and commands out of the menu while the window waits for the
    // password.
    if (m_form.isLocked()) {
        m_menu->addAction(tr("Locked: the password is needed to show the calendar"))->setEnabled(false);
        return;
    }
    const QDate today = m_form.today();
    m_menu->addSection(tr("Today"));
    QList<SchedulerItem> agenda =
        m_form.calendarStore().itemsBetween(today.startOfDay(), today.addDays(1).startOfDay());
    // False sorts before true, so all-day items come first, then timed ones by start: all day,
    // 09:00, 14:00. Equal keys keep the store's order.
    std::stable_sort(agenda.begin(), agenda.end(), [](const SchedulerItem& a, const SchedulerItem& b) {
        return std::make_pair(!a.allDay, a.start) < std::make_pair(!b.allDay, b.start);
    });
    if (agenda.isEmpty())
        m_menu->addAction(tr("Nothing today"))->setEnabled(false);
    for (qsizetype i = 0; i < agenda.size() && i < MostEntries; ++i) {
        const SchedulerItem& item = agenda.at(i);
        const QString when = item.allDay ? tr("All day") : item.start.time().toString(QStringLiteral("HH:mm"));
        addItemEntry(when + QStringLiteral("  ") + item.subject, item.id);
    }
    if (const CalendarReminders* reminders = m_form.reminders()) {
        const QList<CalendarReminder> coming = reminders->upcomingReminders(MostEntries);
        if (!coming.isEmpty())
            m_menu->addSection(tr("Next reminders"));
        for (const CalendarReminder& reminder : coming) {
            const QString when = reminder.allDay ? DateText::fromDate(reminder.start.date())
                                                 : DateText::fromDateTime(reminder.start).left(16);
            addItemEntry(when + QStringLiteral("  ") + reminder.subject, reminder.shownId);
        }
    }
    m_menu->addSeparator();
    // The window's own commands, run once the window shows.
    for (QAction* command : m_form.trayCommands()) {
        // A separate entry is made because triggering the window's own action would bypass
        // runFromTray and its lock check.
        QAction* entry = m_menu->addAction(command->icon(), command->text());
        entry->setObjectName(QStringLiteral("Tray") + command->objectName());
        connect(entry, &QAction::triggered, &m_form, [this, command] { m_form.runFromTray(command); });
    }
    m_menu->addSeparator();
    // The text is chosen at rebuild time; a minimised window still counts as visible and gets
    // Hide.
    QAction* showHide = m_menu->addAction(m_form.isVisible() ? tr("Hide") : tr("Show"));
    showHide->setObjectName(QStringLiteral("TrayShowHide"));
    connect(showHide, &QAction::triggered, &m_form, &TMainForm::toggleFromTray);
}
