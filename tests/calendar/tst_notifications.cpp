/*
 * Runs due reminders end to end over D-Bus and compares what a helper process, standing in for the
 * desktop's notification service, received with what ends up in the TTask table. Each test gets a
 * fresh helper, data folder and database, so notification ids begin at 1 every time. A test adds a
 * due row, starts CalendarReminders or a ReminderAgent, polls the helper until the notification
 * arrives, then triggers an action and reads the row back. Signals, process starts and polling are
 * asynchronous, so expected changes are polled for, while "nothing happens" is checked after a
 * fixed wait.
 */
#include "TestContext.h"

#include "calendar/CalendarReminders.h"
#include "calendar/FormReminders.h"
#include "calendar/ReminderAgent.h"
#include "core/calendar/CalendarStore.h"
#include "core/reminders/DesktopNotifications.h"
#include "core/reminders/ReminderAgentFiles.h"
#include "core/storage/DateText.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettingsKeys.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QtTest>

namespace {
const QString kService = QString::fromLatin1(DesktopNotifications::Service);
// The option bits of an item whose reminder is still active. Dismissing clears the Reminder bit
// and leaves Enabled, which is what the "dismiss" row expects; snoozing keeps both.
constexpr int kReminderOn = CalendarOption::Enabled | CalendarOption::Reminder;

// Asks the bus itself who owns the name rather than calling the service, so it gives a plain false
// when nobody does.
bool serviceRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value();
}
} // namespace

/// Reminders shown as desktop notifications, against a stand-in notification service on a private session bus:
/// what the service is sent, and what its Snooze and Dismiss actions write to TTask.
class TestNotifications final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dueReminderIsNotifiedOnce();
    void actionsWriteAsTheWindowButtons_data();
    void actionsWriteAsTheWindowButtons();
    void displayChoice_data();
    void displayChoice();
    void signalsNotForUsAreIgnored();
    void windowTakesOverWhenTheServiceGoes();
    void agentLeavesTheOpenProgramsFolderAlone();
    void agentShowsOnlyAllowedFolders();

private:
    void startStandIn();
    /// What the stand-in received, one "id|app|summary|body|actions|timeout" line a notification.
    QStringList received();
    QStringList closed();
    void invoke(uint id, const QString& key);
    QString addItem(const QString& subject, const QString& location);
    QVariantList fields(const QString& id);
    void setDisplay(CalendarReminders::Display display);

    std::unique_ptr<QProcess> m_standIn;
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<CalendarReminders> m_reminders;
    std::unique_ptr<DesktopNotifications> m_notifications;
};

void TestNotifications::initTestCase()
{
    // A skip here skips the whole test class. Both conditions are needed: the variable says the
    // bus is private, the connection check that it can be reached.
    if (!qEnvironmentVariableIsSet("DAYCAIRN_PRIVATE_BUS") || !QDBusConnection::sessionBus().isConnected())
        QSKIP("No private session bus: the test runs under dbus-run-session (see tests/calendar/reminders.cmake).");
    QVERIFY2(!serviceRuns(), "another notification service runs on this bus; the test needs a private bus");
}

void TestNotifications::startStandIn()
{
    m_standIn = std::make_unique<QProcess>();
    m_standIn->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_standIn->start(QStringLiteral(NOTIFICATION_STAND_IN), {});
    QVERIFY(m_standIn->waitForStarted());
    // A started process has not necessarily registered its name yet, so the bus is polled for up
    // to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(serviceRuns(), 10000);
}

void TestNotifications::init()
{
    startStandIn();
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    // Only rows from addItem() may be due, otherwise the notification counts and ids in the tests
    // would shift.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    m_store = std::make_unique<CalendarStore>(m_t->dm);
    m_reminders = std::make_unique<CalendarReminders>(m_t->context, *m_store);
    m_notifications = std::make_unique<DesktopNotifications>();
    // Waits for the service to be detected before the reminders get the notifier, because without
    // an available service they show their window instead.
    QTRY_VERIFY(m_notifications->isAvailable());
    m_reminders->setNotifications(m_notifications.get());
}

void TestNotifications::cleanup()
{
    // The reminders go first: they were built on the store and were handed a plain pointer to the
    // notifier, while the store in turn was built on the database in m_t.
    m_reminders.reset();
    m_notifications.reset();
    m_store.reset();
    m_t.reset();
    if (m_standIn && m_standIn->state() != QProcess::NotRunning) {
        QDBusInterface(kService, QStringLiteral("/StandIn"), QStringLiteral("org.daycairn.StandIn")).call("Quit");
        if (!m_standIn->waitForFinished(5000))
            m_standIn->kill();
    }
    m_standIn.reset();
    // The name can outlive the call to Quit for a moment. If it were still registered, the next
    // startStandIn() could take the old owner for its new process.
    QTRY_VERIFY(!serviceRuns());
}

QStringList TestNotifications::received()
{
    QDBusInterface control(kService, QStringLiteral("/StandIn"), QStringLiteral("org.daycairn.StandIn"));
    const QDBusReply<QStringList> reply = control.call(QStringLiteral("Received"));
    return reply.isValid() ? reply.value() : QStringList{QStringLiteral("no answer")};
}

// Gives the ids of notifications that were taken back, as text and in the order of closing. A
// failed call gives "no answer", which equals no list of ids a test expects.
QStringList TestNotifications::closed()
{
    QDBusInterface control(kService, QStringLiteral("/StandIn"), QStringLiteral("org.daycairn.StandIn"));
    const QDBusReply<QStringList> reply = control.call(QStringLiteral("Closed"));
    return reply.isValid() ? reply.value() : QStringList{QStringLiteral("no answer")};
}

// Plays the user's click on a notification. Id and key are passed on unchecked, so a test can also
// send an id that was never handed out or a key that was never offered.
void TestNotifications::invoke(uint id, const QString& key)
{
    QDBusInterface(kService, QStringLiteral("/StandIn"), QStringLiteral("org.daycairn.StandIn"))
        .call(QStringLiteral("Invoke"), id, key);
}

// Adds an item that is due at once: 9:40 less 15 minutes is 9:25, five minutes before the test
// clock's 9:30.
QString TestNotifications::addItem(const QString& subject, const QString& location)
{
    // The test clock says 2024-03-06 9:30; the item starts at 9:40 with its reminder 15 minutes before.
    const QString id = TDM::NewGuid();
    m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskLocation, CalDisplay, TaskStartDate, "
                                   "TaskEndDate, EventType, TaskOption, RemindPar, RemindTime, TimeUsedState, "
                                   "LabelColor) VALUES (?, ?, ?, 'Y', '2024-03-06 09:40:00', '2024-03-06 10:40:00', "
                                   "0, ?, '15', '2024-03-06 09:25:00', 2, 536870912)"),
                    {id, subject, location, kReminderOn});
    // The row was inserted by SQL, past the store, so the store has to read the table again to
    // know it.
    m_store->reload();
    return id;
}

// Reads straight from the database, so a test sees what was really written and not what the store
// remembers. Anything but exactly one matching row gives an empty list, which fails a comparison
// with expected values.
QVariantList TestNotifications::fields(const QString& id)
{
    m_t->dm.OpenQuery(QStringLiteral("SELECT TaskOption, RemindTime FROM TTask WHERE TaskAutoID = ?"), {id});
    if (!m_t->dm.DMQuery.isOpen() || m_t->dm.DMQuery.recordCount() != 1)
        return {};
    return {m_t->dm.DMQuery.value(0, 0), m_t->dm.DMQuery.value(0, 1)};
}

// Writes the choice to the settings file. The reminders object already exists by then, so this
// must be called before start() and relies on the setting being read no earlier than that.
void TestNotifications::setDisplay(CalendarReminders::Display display)
{
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeInteger(QString::fromLatin1(UserKeys::Cal), QString::fromLatin1(UserKeys::CalReminderDisplay),
                              int(display)));
}

void TestNotifications::dueReminderIsNotifiedOnce()
{
    addItem(QStringLiteral("Dentist <Dr. Lee> & son"), QStringLiteral("Room 2"));
    m_reminders->start();
    QTRY_COMPARE(received().size(), 1);
    // The body is escaped for services that read markup; the summary is plain text.
    QCOMPARE(received().constFirst(),
             QStringLiteral("1|Daycairn|Dentist <Dr. Lee> & son|2024-03-06 09:40\nRoom 2|"
                            "snooze-5,Snooze 5 minutes,snooze-15,Snooze 15 minutes,snooze-60,Snooze 1 hour,"
                            "dismiss,Dismiss,default,Open|0"));
    QVERIFY(!m_reminders->window()->isVisible());
    // Later checks leave a notification that is still shown alone.
    m_reminders->check();
    m_reminders->check();
    // A second notification would arrive with some delay, so the count is taken again only after a
    // pause.
    QTest::qWait(200);
    QCOMPARE(received().size(), 1);
}

// A snooze counts from the test clock, not from the old reminder time: 9:30 plus 5 minutes is
// 9:35, plus 60 is 10:30. Dismiss leaves the time at 9:25 and drops only the Reminder bit.
void TestNotifications::actionsWriteAsTheWindowButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("remindTime");
    QTest::newRow("dismiss") << QStringLiteral("dismiss") << int(CalendarOption::Enabled)
                             << QStringLiteral("2024-03-06 09:25:00");
    QTest::newRow("snooze 5") << QStringLiteral("snooze-5") << kReminderOn << QStringLiteral("2024-03-06 09:35:00");
    QTest::newRow("snooze 1 hour") << QStringLiteral("snooze-60") << kReminderOn
                                   << QStringLiteral("2024-03-06 10:30:00");
}

void TestNotifications::actionsWriteAsTheWindowButtons()
{
    QFETCH(QString, action);
    QFETCH(int, options);
    QFETCH(QString, remindTime);
    const QString id = addItem(QStringLiteral("Dentist"), QString());
    m_reminders->start();
    QTRY_COMPARE(received().size(), 1);
    invoke(1, action);
    QTRY_COMPARE_WITH_TIMEOUT(fields(id), (QVariantList{options, remindTime}), 15000);
    // No longer due, the notification is taken back.
    QTRY_COMPARE(closed(), QStringList{QStringLiteral("1")});
    // Holds for every row: a snoozed time lies after 9:30, and a dismissed item has no Reminder
    // bit left.
    QVERIFY(m_reminders->dueReminders().isEmpty());
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestNotifications::displayChoice_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<bool>("window");
    QTest::newRow("window") << int(CalendarReminders::Display::Window) << 0 << true;
    QTest::newRow("notification") << int(CalendarReminders::Display::Notification) << 1 << false;
    QTest::newRow("both") << int(CalendarReminders::Display::Both) << 1 << true;
}

void TestNotifications::displayChoice()
{
    QFETCH(int, display);
    QFETCH(int, notifications);
    QFETCH(bool, window);
    setDisplay(CalendarReminders::Display(display));
    addItem(QStringLiteral("Dentist"), QString());
    m_reminders->start();
    // Where no notification is expected this passes at once, so the count is repeated after the
    // wait to catch a late one.
    QTRY_COMPARE(received().size(), notifications);
    QTest::qWait(200);
    QCOMPARE(received().size(), notifications);
    QCOMPARE(m_reminders->window()->isVisible(), window);
}

// Sends an id that was never handed out, a snooze length that is not among the offered 5, 15 and
// 60 minutes, and a known key with text after it. The row must stay as it was and the reminder
// stay due.
void TestNotifications::signalsNotForUsAreIgnored()
{
    const QString id = addItem(QStringLiteral("Dentist"), QString());
    m_reminders->start();
    QTRY_COMPARE(received().size(), 1);
    const QVariantList before = fields(id);
    invoke(2, QStringLiteral("dismiss"));
    invoke(1, QStringLiteral("snooze-1000000"));
    invoke(1, QStringLiteral("dismiss; DROP TABLE TTask"));
    QTest::qWait(300);
    QCOMPARE(fields(id), before);
    QCOMPARE(m_reminders->dueReminders().size(), 1);
}

void TestNotifications::windowTakesOverWhenTheServiceGoes()
{
    addItem(QStringLiteral("Dentist"), QString());
    m_reminders->start();
    QTRY_COMPARE(received().size(), 1);
    QVERIFY(!m_reminders->window()->isVisible());
    QDBusInterface(kService, QStringLiteral("/StandIn"), QStringLiteral("org.daycairn.StandIn")).call("Quit");
    QVERIFY(m_standIn->waitForFinished(5000));
    // The process has ended, but the notifier learns of it through the bus, so both its state and
    // the window are polled.
    QTRY_VERIFY(!m_notifications->isAvailable());
    QTRY_VERIFY(m_reminders->window()->isVisible());
    QCOMPARE(m_reminders->window()->reminders().size(), 1);
}

void TestNotifications::agentLeavesTheOpenProgramsFolderAlone()
{
    const QString folder = m_t->folders.dataFolder();
    // The agent needs two things before it takes a folder: the folder is registered with the
    // program, and the folder's settings allow the agent.
    QVERIFY(m_t->program.registerDataFolder(folder));
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeBool(QString::fromLatin1(UserKeys::Cal), QString::fromLatin1(UserKeys::CalReminderAgent), true));
    const QString id = addItem(QStringLiteral("Dentist"), QString());
    // The program runs on the folder: it holds the claim and notifies.
    auto claim = std::make_unique<ReminderClaim>(folder);
    QVERIFY(claim->hold());
    m_reminders->start();
    QTRY_COMPARE(received().size(), 1);

    ReminderAgent agent(m_t->context);
    agent.start();
    QVERIFY(agent.activeFolders().isEmpty());
    // Two full polling periods give the agent time to look at the folder again while the claim is
    // held.
    QTest::qWait(2 * ReminderAgent::PollMs);
    QCOMPARE(received().size(), 1);

    // The program ends: its notification goes with it, and the agent takes the folder over.
    m_reminders.reset();
    claim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(agent.activeFolders(), QStringList{folder}, 3 * ReminderAgent::PollMs);
    QTRY_COMPARE(received().size(), 2);
    QCOMPARE(closed(), QStringList{QStringLiteral("1")});
    QVERIFY(received().constLast().startsWith(QLatin1String("2|Daycairn|Dentist|")));

    // Snoozed from the agent, the row says so for every process.
    invoke(2, QStringLiteral("snooze-15"));
    // Again counted from the test clock: 9:30 plus 15 minutes is 9:45.
    QTRY_COMPARE(fields(id).value(1).toString(), QStringLiteral("2024-03-06 09:45:00"));
    QTRY_COMPARE(closed(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // The program starts again: the agent steps back.
    claim = std::make_unique<ReminderClaim>(folder);
    QVERIFY(claim->hold());
    QTRY_VERIFY_WITH_TIMEOUT(agent.activeFolders().isEmpty(), 3 * ReminderAgent::PollMs);
}

void TestNotifications::agentShowsOnlyAllowedFolders()
{
    const QString folder = m_t->folders.dataFolder();
    QVERIFY(m_t->program.registerDataFolder(folder));
    addItem(QStringLiteral("Dentist"), QString());
    ReminderAgent agent(m_t->context);
    agent.start();
    QTest::qWait(ReminderAgent::PollMs / 2);
    // The folder is registered and has a due item, but its settings do not allow the agent yet, so
    // it must not be taken.
    QVERIFY(agent.activeFolders().isEmpty());
    QCOMPARE(received().size(), 0);
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeBool(QString::fromLatin1(UserKeys::Cal), QString::fromLatin1(UserKeys::CalReminderAgent), true));
    // The running agent picks up the changed setting by polling, without a restart, hence a limit
    // of three periods.
    QTRY_COMPARE_WITH_TIMEOUT(received().size(), 1, 3 * ReminderAgent::PollMs);
    // Allowed no longer, the folder's titles go at once.
    QVERIFY(IniFile(m_t->settings.filePath())
                .writeBool(QString::fromLatin1(UserKeys::Cal), QString::fromLatin1(UserKeys::CalReminderAgent), false));
    QTRY_COMPARE_WITH_TIMEOUT(closed(), QStringList{QStringLiteral("1")}, 3 * ReminderAgent::PollMs);
    QVERIFY(agent.activeFolders().isEmpty());
}

// The tests look at the reminder window, so they need an application object with a GUI.
QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
