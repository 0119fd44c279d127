/*
 * Drives the Sync page and the SyncController through their widgets, as a user would, and checks
 * labels, recorded messages and the settings file. Before a test, init() builds a new TestContext
 * with its own folder, settings and database, while one Radicale server serves the whole class.
 * Page tests fill fields found by object name, then save or click the test button and wait for
 * testFinished; controller tests write the settings with configure(), start a sync and poll the
 * status. Tests about deadlines and stopping use a SlowDavServer in place of Radicale.
 */
#include "RadicaleServer.h"
#include "SlowDavServer.h"
#include "TestContext.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/IniFile.h"
#include "core/sync/CalDavClient.h"
#include "core/sync/DavHttp.h"
#include "sync/SyncController.h"
#include "sync/SyncSettingsPage.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
/// Password asker double: gives the passwords queued by the test, then cancels; counts the questions.
class QueuedPasswordAsker final : public SyncPasswordAsker
{
public:
    // The prompt is recorded before the queue is looked at, so a question that ends in cancelling
    // counts too. The empty check must stay ahead of takeFirst(), which needs an element.
    std::optional<QString> askPassword(const QString& prompt) override
    {
        prompts.append(prompt);
        if (passwords.isEmpty())
            return std::nullopt;
        return passwords.takeFirst();
    }
    QStringList passwords;
    QStringList prompts;
};
} // namespace

/// The Sync page of the options window and the Sync command of the main window, against a real Radicale.
class TestSyncWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pageFindsCalendarsAndSavesSettings();
    void unencryptedAddressNeedsConsent();
    void syncCommandAsksPasswordAndReports();
    void offlineIsQuiet();
    void passwordInAddressIsNeverStored();
    void testConnectionEndsByTheDeadline_data();
    void testConnectionEndsByTheDeadline();
    void closingDuringTestDoesNotWait();
    void syncCommandStopsARunningSync();

private:
    // Opens the file anew at each call to see what was saved last. A missing key and an empty
    // value both give an empty string.
    QString settingsText(const char* key)
    {
        return IniFile(m_context->settings.filePath())
            .readString(QStringLiteral("SYNC"), QLatin1String(key), QString());
    }
    // Writes straight to the file, past the page, and so has to run before the controller starts a
    // sync. The two collections are set to "+"; after the first sync the task one holds a path
    // under /alice/ instead.
    void configure(const QString& server)
    {
        IniFile ini(m_context->settings.filePath());
        ini.writeString(QStringLiteral("SYNC"), QStringLiteral("SyncServer"), server);
        ini.writeString(QStringLiteral("SYNC"), QStringLiteral("SyncUser"), QStringLiteral("alice"));
        ini.writeString(QStringLiteral("SYNC"), QStringLiteral("SyncEventsCollection"), QStringLiteral("+"));
        ini.writeString(QStringLiteral("SYNC"), QStringLiteral("SyncTasksCollection"), QStringLiteral("+"));
    }

    RadicaleServer m_server;
    std::unique_ptr<TestContext> m_context;
};

void TestSyncWindow::initTestCase()
{
    m_server.addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestSyncWindow::init()
{
    m_context = std::make_unique<TestContext>();
    QVERIFY(m_context->folders.makeDataFolder());
    m_context->settings.setDataFolder(m_context->folders.dataFolder());
    QCOMPARE(m_context->dm.OpenDatabase(ProgramSettings::databasePath(m_context->folders.dataFolder())),
             TDM::OpenResult::Opened);
}

// Runs after the test function has returned, so the pages and controllers built on the context as
// its locals are already destroyed.
void TestSyncWindow::cleanup()
{
    m_context.reset();
}

void TestSyncWindow::pageFindsCalendarsAndSavesSettings()
{
    // Makes the calendar through the client itself, so that the page has something known to find;
    // events receives its path, the value looked up in the list below.
    DavHttp http(ServerAccount{m_server.url(), QStringLiteral("alice"), QStringLiteral("secret"), {}, false});
    CalDavClient client(http);
    QString events;
    QVERIFY(
        client.makeCalendar(QStringLiteral("/alice/"), QStringLiteral("Family"), QStringLiteral("VEVENT"), &events));

    SyncSettingsPage page(m_context->context);
    page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(m_server.url().toString());
    page.findChild<QLineEdit*>(QStringLiteral("SyncUser"))->setText(QStringLiteral("alice"));
    page.findChild<QLineEdit*>(QStringLiteral("SyncPassword"))->setText(QStringLiteral("wrong"));
    // One spy serves both clicks, because wait() waits for a further signal and not for a total.
    // It must be made before the click.
    QSignalSpy tested(&page, &SyncSettingsPage::testFinished);
    page.findChild<QPushButton*>(QStringLiteral("SyncTestButton"))->click();
    QVERIFY(tested.wait(10000));
    auto* result = page.findChild<QLabel*>(QStringLiteral("SyncTestResult"));
    QCOMPARE(result->text(), QStringLiteral("The server refused the user name or password."));

    page.findChild<QLineEdit*>(QStringLiteral("SyncPassword"))->setText(QStringLiteral("secret"));
    page.findChild<QPushButton*>(QStringLiteral("SyncTestButton"))->click();
    QVERIFY(tested.wait(10000));
    QVERIFY2(result->text().contains(QStringLiteral("Family")), qPrintable(result->text()));
    auto* eventsList = page.findChild<QComboBox*>(QStringLiteral("SyncEvents"));
    const int family = eventsList->findData(events);
    // findData() gives -1 for a path not in the list, and 0 is the entry at the top; the found
    // calendar must come after it.
    QVERIFY(family > 0);
    eventsList->setCurrentIndex(family);

    QVERIFY(page.save());
    QCOMPARE(settingsText("SyncServer"), m_server.url().toString());
    QCOMPARE(settingsText("SyncEventsCollection"), events);
    QCOMPARE(settingsText("SyncTasksCollection"), QString());
    // The password never goes to a file.
    QVERIFY(!TestFolders::readFile(m_context->settings.filePath()).contains("secret"));
}

void TestSyncWindow::unencryptedAddressNeedsConsent()
{
    SyncSettingsPage page(m_context->context);
    page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(QStringLiteral("http://calendar.example.org/"));
    // The answer has to be set before save(), which puts the question itself. With No, save()
    // gives false and writes no address.
    m_context->prompter.setNextAnswer(Prompter::Answer::No);
    QVERIFY(!page.save());
    QCOMPARE(settingsText("SyncServer"), QString());
    QVERIFY(m_context->prompter.messages.constLast().contains(QStringLiteral("not encrypted")));
    m_context->prompter.setNextAnswer(Prompter::Answer::Yes);
    QVERIFY(page.save());
    QCOMPARE(settingsText("SyncPlainHttpAccepted"), QStringLiteral("1"));
    // Local addresses need no consent.
    page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(QStringLiteral("http://127.0.0.1:5232/"));
    // Counted after the earlier questions, so an unchanged size means that this save() asked
    // nothing.
    const auto asked = m_context->prompter.messages.size();
    QVERIFY(page.save());
    QCOMPARE(m_context->prompter.messages.size(), asked);
}

void TestSyncWindow::syncCommandAsksPasswordAndReports()
{
    configure(m_server.url().toString());
    ICalResources resources(m_context->dm);
    QString uid;
    QVERIFY(resources.apply("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:"
                            "20260101T000000Z\r\nSUMMARY:Water plants\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                            &uid, nullptr));
    QMainWindow window;
    QMenu menu;
    QueuedPasswordAsker asker;
    // Taken in order: the first attempt is refused, the second goes through, which makes two
    // prompts.
    asker.passwords = {QStringLiteral("wrong"), QStringLiteral("secret")};
    SyncController sync(m_context->context, asker);
    sync.attach(window, menu, {});
    QVERIFY(menu.actions().contains(sync.syncAction()));
    // Looked up after attach(), since findChild() gives null while the window has no such label.
    auto* status = window.findChild<QLabel*>(QStringLiteral("SyncStatus"));

    sync.syncAction()->trigger();
    // No secret store here: asked, refused by the server, told, asked again, synced.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Synced at")), 20000);
    QCOMPARE(asker.prompts.size(), 2);
    QVERIFY(m_context->prompter.messages.contains(QStringLiteral("The server refused the user name or password.")));
    QVERIFY2(status->text().contains(QStringLiteral("1 sent")), qPrintable(status->text()));
    // The calendars made at the first sync are remembered.
    QVERIFY(settingsText("SyncTasksCollection").startsWith(QStringLiteral("/alice/")));
    // The password is kept for the run: the next sync asks nothing.
    sync.syncAction()->trigger();
    // Waiting for "Synced at" would not do here, as the first sync left it in the label; "0 sent"
    // cannot match the old "1 sent", so it shows that the second sync has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!sync.isRunning() && status->text().contains(QStringLiteral("0 sent")), 20000);
    QCOMPARE(asker.prompts.size(), 2);
}

void TestSyncWindow::offlineIsQuiet()
{
    // A second server is started just to get an address where nothing listens once it is stopped;
    // m_server must stay up for the other tests. The address is copied before stop().
    RadicaleServer gone;
    QVERIFY(gone.start());
    const QString address = gone.url().toString();
    gone.stop();
    configure(address);
    QMainWindow window;
    QMenu menu;
    QueuedPasswordAsker asker;
    asker.passwords = {QStringLiteral("secret")};
    SyncController sync(m_context->context, asker);
    sync.attach(window, menu, {});
    sync.start(SyncController::Trigger::Login);
    QTRY_VERIFY_WITH_TIMEOUT(
        !sync.isRunning() && sync.status() == QStringLiteral("Offline: the sync server cannot be reached"), 20000);
    QVERIFY(m_context->prompter.messages.isEmpty());
}

void TestSyncWindow::passwordInAddressIsNeverStored()
{
    SyncSettingsPage page(m_context->context);
    QUrl typed = m_server.url();
    typed.setUserInfo(QStringLiteral("alice:secret"));
    page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(typed.toString());
    QVERIFY(page.save());
    QCOMPARE(settingsText("SyncServer"), m_server.url().toString());
    QCOMPARE(settingsText("SyncUser"), QStringLiteral("alice"));
    QVERIFY(!TestFolders::readFile(m_context->settings.filePath()).contains("secret"));
    // The password went where typed passwords go, the field of its own.
    QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("SyncPassword"))->text(), QStringLiteral("secret"));
    QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->text(), m_server.url().toString());
}

void TestSyncWindow::testConnectionEndsByTheDeadline_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("silent") << false;
    QTest::newRow("one byte every half second") << true;
}

void TestSyncWindow::testConnectionEndsByTheDeadline()
{
    QFETCH(bool, trickle);
    SlowDavServer slow(trickle ? SlowDavServer::Mode::Trickle : SlowDavServer::Mode::Silent);
    // Written before the page is made, so that the two seconds are in the settings when the test
    // starts.
    IniFile(m_context->settings.filePath())
        .writeString(QStringLiteral("SYNC"), QStringLiteral("SyncTimeoutSeconds"), QStringLiteral("2"));
    SyncSettingsPage page(m_context->context);
    page.findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(slow.url().toString());
    page.findChild<QLineEdit*>(QStringLiteral("SyncUser"))->setText(QStringLiteral("alice"));
    page.findChild<QLineEdit*>(QStringLiteral("SyncPassword"))->setText(QStringLiteral("secret"));
    // The window's own timer keeps ticking while the test waits on the server.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer beat;
    // Keeps the longest pause between two beats of the 20 ms timer. Beats at 20, 40 and 1240 ms
    // would give 1200 ms, over the limit of 1000, as happens when the event loop is blocked by a
    // wait for the server. The timer is declared after the captured variables and so is destroyed
    // before them.
    connect(&beat, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    // No beat can arrive before clock.start(): the timer fires from the event loop, which runs
    // again in wait().
    beat.start(20);
    QSignalSpy tested(&page, &SyncSettingsPage::testFinished);
    clock.start();
    page.findChild<QPushButton*>(QStringLiteral("SyncTestButton"))->click();
    QVERIFY(tested.wait(20000));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
    const QString result = page.findChild<QLabel*>(QStringLiteral("SyncTestResult"))->text();
    QVERIFY2(result.contains(QStringLiteral("cannot be reached")), qPrintable(result));
    QVERIFY(!page.isTesting());
}

void TestSyncWindow::closingDuringTestDoesNotWait()
{
    // The account's deadline is two minutes: only the stop ends the request in time.
    SlowDavServer silent(SlowDavServer::Mode::Silent);
    // On the heap so that the test can destroy it at a chosen moment and time the destructor.
    auto page = std::make_unique<SyncSettingsPage>(m_context->context);
    page->findChild<QLineEdit*>(QStringLiteral("SyncServer"))->setText(silent.url().toString());
    page->findChild<QLineEdit*>(QStringLiteral("SyncUser"))->setText(QStringLiteral("alice"));
    page->findChild<QLineEdit*>(QStringLiteral("SyncPassword"))->setText(QStringLiteral("secret"));
    page->findChild<QPushButton*>(QStringLiteral("SyncTestButton"))->click();
    QVERIFY(page->isTesting());
    // The request must have reached the server first; otherwise the page could be destroyed before
    // there was anything to break off.
    QTRY_COMPARE_WITH_TIMEOUT(silent.requests(), 1, 10000);
    QElapsedTimer clock;
    clock.start();
    page.reset();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // The test's thread dropped its connection and ended instead of waiting for the server.
    QTRY_COMPARE_WITH_TIMEOUT(silent.openConnections(), 0, 5000);
}

// One action both starts and stops: triggered while a sync runs, it ends it, and its text shows
// which of the two comes next.
void TestSyncWindow::syncCommandStopsARunningSync()
{
    SlowDavServer silent(SlowDavServer::Mode::Silent);
    configure(silent.url().toString());
    QMainWindow window;
    QMenu menu;
    QueuedPasswordAsker asker;
    asker.passwords = {QStringLiteral("secret")};
    SyncController sync(m_context->context, asker);
    sync.attach(window, menu, {});
    sync.syncAction()->trigger();
    // The account's deadline is two minutes: only the stop ends the wait for the silent server in time.
    QTRY_COMPARE_WITH_TIMEOUT(silent.requests(), 1, 10000);
    QVERIFY(sync.isRunning());
    QCOMPARE(sync.syncAction()->text(), QStringLiteral("Stop Sync"));
    sync.syncAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!sync.isRunning(), 3000);
    QCOMPARE(sync.status(), QStringLiteral("The sync was stopped."));
    QCOMPARE(sync.syncAction()->text(), QStringLiteral("Sync"));
    // A stop asked for by the user is no failure and puts up no message.
    QVERIFY(m_context->prompter.messages.isEmpty());
}

// QTEST_MAIN, unlike the guiless form in the command line test, makes the application object that
// widgets need.
QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
