/*
 * Checks what the tray menu lists and how its commands act on the main window. init stores three
 * items around the test clock's morning, builds and shows the form, and takes the tray from it.
 * Tests then compare entries(), which refreshes the menu and reads it as plain text. The window is
 * tried in three states: shown, hidden from the tray, and locked after minimising with the
 * password setting on.
 */
#include "TestContext.h"

#include "core/calendar/CalendarStore.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettingsKeys.h"
#include "mainwindow/FormQuickAdd.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainTray.h"

#include <QMenu>
#include <QTimer>
#include <QtTest>

/// The tray's menu: today's agenda, the next reminders, the window's commands, and no titles while locked.
class TestTray final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void menuShowsTodayAndTheNextReminders();
    void lockedMenuShowsNoTitles();
    void windowHidesIntoTheTrayAndComesBack();

private:
    void addItem(const QString& subject, const QString& start, const QString& end, int options,
                 const QString& remindTime);
    QStringList entries();

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
    // Belongs to the form, which is its QObject ancestor, so it is valid only while m_form lives;
    // init looks it up again for each test.
    MainTray* m_tray = nullptr;
};

void TestTray::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    // The test clock says Wednesday 2024-03-06 9:30.
    addItem(QStringLiteral("Dentist"), QStringLiteral("2024-03-06 14:00:00"), QStringLiteral("2024-03-06 15:00:00"), 6,
            QStringLiteral("2024-03-06 13:45:00"));
    // This reminder time is already past at 9:30 on the 6th, so Holiday belongs under today but
    // not among the next reminders.
    addItem(QStringLiteral("Holiday"), QStringLiteral("2024-03-06 00:00:00"), QStringLiteral("2024-03-07 00:00:00"), 3,
            QStringLiteral("2024-03-05 23:45:00"));
    addItem(QStringLiteral("Review"), QStringLiteral("2024-03-08 10:00:00"), QStringLiteral("2024-03-08 11:00:00"), 6,
            QStringLiteral("2024-03-08 09:45:00"));
    m_t->settings.LoadUserSettings();
    // The items are stored before the form is built, so that it finds them when it starts.
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_tray = m_form->findChild<MainTray*>();
    QVERIFY(m_tray);
}

void TestTray::cleanup()
{
    m_form.reset();
    m_t.reset();
}

// Adds a calendar record straight to the table, without going through the form. The six values are
// bound to the question marks in order. The reminder time is stored as given and not worked out
// from the start, so callers must pass a matching one, such as 13:45 for 14:00.
void TestTray::addItem(const QString& subject, const QString& start, const QString& end, int options,
                       const QString& remindTime)
{
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, TaskEndDate, "
                                   "EventType, TaskOption, RemindPar, RemindTime, TimeUsedState, LabelColor) "
                                   "VALUES (?, ?, 'Y', ?, ?, 0, ?, '15', ?, 2, 536870912)"),
                    {TDM::NewGuid(), subject, start, end, options, remindTime});
}

QStringList TestTray::entries()
{
    // Refreshed first, so that the texts reflect the present state of the window and not that of
    // an earlier call.
    m_tray->refresh();
    QStringList texts;
    // A separator with a text is read as that text; only a bare one becomes "--".
    for (const QAction* action : m_tray->menu()->actions())
        texts.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("--") : action->text());
    return texts;
}

void TestTray::menuShowsTodayAndTheNextReminders()
{
    const QStringList shown = entries();
    // Dentist appears twice, as it is both today's item and the next reminder. The reminder lines
    // show when the item starts, 14:00, and not the reminder time of 13:45.
    QCOMPARE(shown.mid(0, 7), (QStringList{"Today", "All day  Holiday", "14:00  Dentist", "Next reminders",
                                           "2024-03-06 14:00  Dentist", "2024-03-08 10:00  Review", "--"}));
    QCOMPARE(shown.constLast(), QStringLiteral("Hide"));
    // Quick Add from the tray opens quick add over the window.
    QString opened;
    // Queued before the trigger, since the modal window holds up trigger() until this closes it.
    // If no such window opens, the string stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&opened] {
        if (auto* window = qobject_cast<TFormQuickAdd*>(QApplication::activeModalWidget())) {
            opened = QString::fromLatin1(window->metaObject()->className());
            window->reject();
        }
    });
    m_tray->menu()->findChild<QAction*>(QStringLiteral("TrayQuickAdd"))->trigger();
    QCOMPARE(opened, QStringLiteral("TFormQuickAdd"));
}

void TestTray::lockedMenuShowsNoTitles()
{
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeBool(QString::fromLatin1(UserKeys::Main), QString::fromLatin1(UserKeys::MainReMaxPasswordNeed),
                           true));
    // The form is not built again, so the changed setting must take effect on the running window
    // when it is minimised.
    m_t->settings.LoadUserSettings();
    m_form->setWindowState(Qt::WindowMinimized);
    QVERIFY(m_form->isLocked());
    const QString all = entries().join(u'\n');
    // The whole menu is compared, so a single further entry, be it a title or a command, fails the
    // test.
    QCOMPARE(all, QStringLiteral("Locked: the password is needed to show the calendar"));
    // Nothing from the tray shows the window past the password.
    m_form->toggleFromTray();
    m_form->openFromTray(QStringLiteral("anything"));
    QVERIFY(m_form->isHidden());
}

void TestTray::windowHidesIntoTheTrayAndComesBack()
{
    // Hiding from the tray is not minimising: it must leave the window unlocked, so the menu keeps
    // its titles and its last entry turns from Hide to Show.
    m_form->toggleFromTray();
    QVERIFY(m_form->isHidden());
    QVERIFY(!m_form->isLocked());
    // In the tray the calendar is still the user's: titles show, and Show brings the window back.
    QVERIFY(entries().contains(QStringLiteral("14:00  Dentist")));
    QCOMPARE(entries().constLast(), QStringLiteral("Show"));
    m_tray->menu()->findChild<QAction*>(QStringLiteral("TrayShowHide"))->trigger();
    QVERIFY(m_form->isVisible());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
