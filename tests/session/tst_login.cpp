#include "SessionHelpers.h"

#include "core/account/PasswordHash.h"
#include "mainwindow/Main.h"
#include "session/LoginForm.h"
#include "session/NewuserForm.h"
#include "session/PasswordForm.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <sodium.h>

using namespace SessionTest;

// Qt Test runs the private slots as tests, except init, cleanup and those ending in _data. A _data
// slot supplies the rows for the slot of the same name without the suffix, so both must be renamed
// together.
class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again before each data row, so rows share no files,
    // settings or windows.
    void init();
    void cleanup();

    void firstStartWithoutSettingsFile();
    void newAccountOpensWithoutItsPasswordAgain_data();
    void newAccountOpensWithoutItsPasswordAgain();
    void wrongPasswordIsRefused_data();
    void wrongPasswordIsRefused();
    void storedFormsAreUpgraded_data();
    void storedFormsAreUpgraded();
    void reEntryShowsTheSameMainWindow();
    void closeFlagEndsTheRun();
    void changedPasswordIsNeededAtReEntry();
    void choosingFolders();
    void databasesThatCannotBeOpened_data();
    void databasesThatCannotBeOpened();
    void hostileStoredHashes_data();
    void hostileStoredHashes();
    void legacyPasswordThatCannotBeRehashed();
    void filesTheLoginCannotUse_data();
    void filesTheLoginCannotUse();

private:
    // Creates the window on the first call. Settings and accounts that it should find at its start
    // must be in place before that call.
    TFormLogin& login();
    // The name is the widget's object name and T its class. With no match findChild gives null,
    // and callers use the result directly, so renaming a widget in the form means changing it here
    // too.
    template <class T> T* child(const char* name) { return login().findChild<T*>(QLatin1String(name)); }
    void loginWith(const QString& password);
    /// A registered data folder holding an account, and the login window shown on it.
    void showAccount(const QString& storedPwd);
    // Hidden windows count as well, so a second main window is noticed even when it is not on
    // screen.
    static int mainWindowCount();
    static QString wrongPassword() { return QStringLiteral("The password is not correct. Type it again."); }

    // Declared before m_login because members are destroyed in reverse order: the login window is
    // built on this context and must go first.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TFormLogin> m_login;
};

void TestLogin::init()
{
    m_t = std::make_unique<TestContext>();
}

void TestLogin::cleanup()
{
    // A watcher whose window never came is still polling here, as after
    // databasesThatCannotBeOpened. It is stopped before the windows go, and the context goes last
    // because the login window was built on it.
    stopWatchers();
    m_login.reset();
    m_t.reset();
}

TFormLogin& TestLogin::login()
{
    if (!m_login)
        m_login = std::make_unique<TFormLogin>(m_t->context);
    return *m_login;
}

// Replaces whatever the field holds and clicks Login. Callers check the result directly afterwards
// without waiting, so the login has to finish within the click.
void TestLogin::loginWith(const QString& password)
{
    child<QLineEdit>("EditPassword")->setText(password);
    QTest::mouseClick(child<QPushButton>("RzButtonLogin"), Qt::LeftButton);
}

// Leaves the login window open with the account's name read and only the password missing.
// storedPwd goes into the PWD column unchanged, so it can be a hash, a plain password or a
// malformed text. A failed check returns from this helper only; the calling test is marked as
// failed but continues.
void TestLogin::showAccount(const QString& storedPwd)
{
    const QString folder = m_t->folders.dataFolder();
    QVERIFY(makeAccount(*m_t, folder, QStringLiteral("Ann"), storedPwd));
    QVERIFY(m_t->program.registerDataFolder(folder));
    login().show();
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));
}

int TestLogin::mainWindowCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<TMainForm*>(widget) ? 1 : 0;
    return count;
}

void TestLogin::firstStartWithoutSettingsFile()
{
    // The test means something only if the context starts without a settings file.
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
    login().show();
    // Gives the event loop time to open a window or show a message late, so that the checks below
    // for no modal window and no message are not made too early.
    QTest::qWait(20);

    QCOMPARE(login().windowTitle(), QStringLiteral("Daycairn"));
    QCOMPARE(login().focusWidget(), child<QComboBox>("CBDataFolder"));
    QCOMPARE(child<QLabel>("Labelhint1")->text(), QStringLiteral("Log in to Daycairn"));
    QCOMPARE(child<QComboBox>("CBDataFolder")->count(), 0);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QString());
    QVERIFY(child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_t->prompter.messages.isEmpty());

    // With no folder chosen, both New user and Login have to stop at the same request, which is
    // why the message is expected twice.
    QTest::mouseClick(child<QPushButton>("RzButtonNewuser"), Qt::LeftButton);
    loginWith(QStringLiteral("pw"));
    QCOMPARE(m_t->prompter.messages,
             QStringList({QStringLiteral("Please select a folder"), QStringLiteral("Please select a folder")}));
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(login().isVisible());
}

void TestLogin::newAccountOpensWithoutItsPasswordAgain_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << "data"
                           << "Ann"
                           << "Ann"
                           << "pw";
    // The blanks around the name are dropped before it is stored: "  Ann  " is typed, "Ann" is
    // expected in the row and in the window.
    QTest::newRow("surrounding blanks") << "data"
                                        << "  Ann  "
                                        << "Ann"
                                        << "pw";
    // The slash makes this a nested folder. The quotes and the percent sign would break SQL or
    // message text put together without binding or escaping, and the non-ASCII letters test the
    // path and the password encoding.
    QTest::newRow("blanks, non-ASCII, quotes, percent")
        << QStringLiteral("My Data/日記 ü") << QStringLiteral("O'Brien \"Bob\" 100%_")
        << QStringLiteral("O'Brien \"Bob\" 100%_") << QStringLiteral("p'w\"%ä密");
}

void TestLogin::newAccountOpensWithoutItsPasswordAgain()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, typedName);
    QFETCH(QString, storedName);
    QFETCH(QString, password);
    const QString folder = m_t->folders.dataFolder() + QLatin1Char('/') + subfolder;
    // The folder exists but holds no database, which is what makes the login window offer the
    // new-account window by itself.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_t->program.registerDataFolder(folder));

    const auto answered = whenModal<TFormNewUser>([=](TFormNewUser* window) {
        window->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(typedName);
        window->findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(password);
        window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(password);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
    });
    // Connected before show(), because the login follows the new account without another click and
    // its signal would otherwise be missed.
    QSignalSpy opened(&login(), &TFormLogin::OpenFlag);
    login().show();
    QTRY_VERIFY(*answered);
    // The watcher sets its flag before it fills in the form, so the flag alone does not show that
    // the window is finished. This waits until it has closed.
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);

    // The account made is reported, and opens without its password asked again.
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QCOMPARE(child<QComboBox>("CBDataFolder")->currentText(), folder);
    QCOMPARE(child<QComboBox>("CBDataFolder")->toolTip(), folder);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), storedName);
    QVERIFY(!child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    const QList<Account> rows = accounts(folder);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, storedName);
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY(login().mainForm());
    QVERIFY(login().mainForm()->isVisible());
    QVERIFY(!login().isVisible());
    // The password typed in the new-account window must not be left behind in the login field.
    QCOMPARE(child<QLineEdit>("EditPassword")->text(), QString());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(m_t->settings.dataFolder(), folder);
    QVERIFY(m_t->dm.isConnected());
    QCOMPARE(m_t->dm.databasePath(), ProgramSettings::databasePath(folder));
    // iniValue returns "<missing>" for an absent key, so this also proves that the entry was
    // written to the file.
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), folder);
}

void TestLogin::wrongPasswordIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    // Measured against the stored "Secret": one letter more here, which a comparison of the
    // beginning alone would accept, and only the case of the first letter in the next row.
    QTest::newRow("other text") << "Secrets";
    QTest::newRow("letter case") << "secret";
    QTest::newRow("empty") << "";
}

void TestLogin::wrongPasswordIsRefused()
{
    QFETCH(QString, typed);
    const QString stored = PasswordHash::hash(QStringLiteral("Secret"));
    showAccount(stored);
    // The remembered folder's account is known: what is left to type is the password.
    auto* password = child<QLineEdit>("EditPassword");
    QCOMPARE(login().focusWidget(), password);

    loginWith(typed);
    QCOMPARE(m_t->prompter.messages, QStringList{wrongPassword()});
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(login().isVisible());
    // A refused login must not touch the stored form, so the row is compared with the exact text
    // that was put in.
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);

    // The refused text is gone and the field waits for the next try.
    QCOMPARE(password->text(), QString());
    QCOMPARE(login().focusWidget(), password);
    // Types into whatever has the focus instead of the named field, which proves that the user can
    // try again without clicking first.
    QTest::keyClicks(login().focusWidget(), QStringLiteral("Secret"));
    QTest::mouseClick(child<QPushButton>("RzButtonLogin"), Qt::LeftButton);
    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    QCOMPARE(m_t->prompter.messages.size(), 1);
}

void TestLogin::storedFormsAreUpgraded_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain password of an older version") << true;
    QTest::newRow("hash with weaker parameters") << false;
}

// Both rows start from a stored form that is accepted but out of date. A refused login has to
// leave it alone, the first accepted one replaces it with a current hash, and later logins keep
// that hash.
void TestLogin::storedFormsAreUpgraded()
{
    QFETCH(bool, plain);
    const QString password = QStringLiteral("pl'ain %pw");
    QString stored = password;
    if (!plain) {
        // sodium_init gives 0 the first time and 1 when the library is already set up; only a
        // negative value is a failure.
        QVERIFY(sodium_init() >= 0);
        const QByteArray utf8 = password.toUtf8();
        char weak[crypto_pwhash_STRBYTES] = {};
        // Makes a valid hash at the library's lowest limits, so it verifies but counts as out of
        // date. The length is in UTF-8 bytes, not in QString characters.
        QCOMPARE(crypto_pwhash_str(weak, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                   crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
                 0);
        stored = QString::fromLatin1(weak);
    }
    showAccount(stored);

    loginWith(password.toUpper());
    QCOMPARE(m_t->prompter.messages, QStringList{wrongPassword()});
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);

    loginWith(password);
    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    const QString upgraded = accounts(m_t->folders.dataFolder())[0].pwd;
    QVERIFY(upgraded != stored);
    // The weak hash begins with the same prefix, so for that row it is the inequality above that
    // shows the upgrade; this line matters for the plain row.
    QVERIFY(upgraded.startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(PasswordHash::verify(upgraded, password), PasswordHash::Check::Correct);

    // The next login checks the hash form: the old text as typed still works, nothing else does.
    Q_EMIT login().mainForm()->NeedReEnterPassword();
    loginWith(password.toUpper());
    QCOMPARE(m_t->prompter.messages.size(), 2);
    loginWith(password);
    QVERIFY(login().mainForm()->isVisible());
    // A hash that is already current is not written again, so the text stays identical after
    // another login.
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, upgraded);
}

void TestLogin::reEntryShowsTheSameMainWindow()
{
    showAccount(PasswordHash::hash(QStringLiteral("Secret")));
    QSignalSpy opened(&login(), &TFormLogin::OpenFlag);
    QSignalSpy closed(&login(), &TFormLogin::windowClosed);
    loginWith(QStringLiteral("Secret"));
    // A QPointer turns null when its window is deleted. The later check of main therefore proves
    // that the window was hidden and kept, not destroyed and built anew.
    const QPointer<TMainForm> main = login().mainForm();
    QVERIFY(main && main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);

    // Stands for text left in the field after the login; re-entry has to clear it.
    child<QLineEdit>("EditPassword")->setText(QStringLiteral("left over"));
    Q_EMIT main->NeedReEnterPassword();
    QVERIFY(login().isVisible());
    QVERIFY(!main->isVisible());
    // At re-entry the main window already works on this folder's database, so the folder can be
    // neither picked from the list nor chosen anew.
    QVERIFY(!child<QComboBox>("CBDataFolder")->isEnabled());
    QVERIFY(!child<QPushButton>("DataFolderSelect")->isEnabled());
    QCOMPARE(child<QLineEdit>("EditPassword")->text(), QString());
    QCOMPARE(child<QComboBox>("CBDataFolder")->currentText(), m_t->folders.dataFolder());
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));

    loginWith(QStringLiteral("secret"));
    QCOMPARE(m_t->prompter.messages, QStringList{wrongPassword()});
    QVERIFY(!main->isVisible());

    loginWith(QStringLiteral("Secret"));
    QVERIFY(main);
    QCOMPARE(login().mainForm(), main.data());
    QVERIFY(main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QVERIFY(!login().isVisible());
    // Only the first login reports OpenFlag; the re-entry shows the existing window without a
    // second signal.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(mainWindowCount(), 1);
    QVERIFY(m_t->dm.isConnected());

    // Cancel at re-entry ends the run.
    Q_EMIT main->NeedReEnterPassword();
    QTest::mouseClick(child<QPushButton>("RzButtonCalcel"), Qt::LeftButton);
    QVERIFY(!login().isVisible());
    QVERIFY(!main->isVisible());
    QCOMPARE(closed.count(), 1);
}

void TestLogin::closeFlagEndsTheRun()
{
    showAccount(PasswordHash::hash(QStringLiteral("pw")));
    QSignalSpy closed(&login(), &TFormLogin::windowClosed);
    loginWith(QStringLiteral("pw"));
    QVERIFY(login().mainForm());

    // Emits the main window's signal directly. The run ends by hiding both windows and reporting
    // windowClosed once; the main window object still exists afterwards, as the last check relies
    // on.
    Q_EMIT login().mainForm()->CloseFlag();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!login().isVisible());
    QVERIFY(!login().mainForm()->isVisible());
}

// The change is made while the main window is open. Re-entry must check the password now stored,
// not the one that opened the session.
void TestLogin::changedPasswordIsNeededAtReEntry()
{
    showAccount(PasswordHash::hash(QStringLiteral("old")));
    loginWith(QStringLiteral("old"));
    TMainForm* main = login().mainForm();
    QVERIFY(main);

    TFormPassword window(m_t->context, main);
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("OldPassword"))->setText(QStringLiteral("old"));
    window.findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(QStringLiteral("new"));
    window.findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(QStringLiteral("new"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
    // The window closing itself is the sign that the change was accepted. The message list further
    // down, holding just the refusal, shows that no prompt came with it.
    QVERIFY(!window.isVisible());

    Q_EMIT main->NeedReEnterPassword();
    loginWith(QStringLiteral("old"));
    QCOMPARE(m_t->prompter.messages, QStringList{wrongPassword()});
    QVERIFY(!main->isVisible());
    loginWith(QStringLiteral("new"));
    QVERIFY(main->isVisible());
}

void TestLogin::choosingFolders()
{
    const QString root = m_t->folders.dataFolder();
    const QString first = root + QStringLiteral("/first");
    const QString second = root + QStringLiteral("/second folder é");
    const QString empty = root + QStringLiteral("/empty");
    QVERIFY(makeAccount(*m_t, first, QStringLiteral("Ann"), PasswordHash::hash(QStringLiteral("a"))));
    QVERIFY(makeAccount(*m_t, second, QStringLiteral("Bob"), PasswordHash::hash(QStringLiteral("b"))));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(m_t->program.registerDataFolder(first));
    login().show();
    auto* list = child<QComboBox>("CBDataFolder");
    auto* select = child<QPushButton>("DataFolderSelect");
    QCOMPARE(list->count(), 1);

    // A listed folder is selected, not listed twice; a new one is appended and registered.
    m_t->folderChooser.folders = {first, second + QLatin1Char('/'), QString()};
    // Each click takes the next queued answer: a folder already listed, a new one with a trailing
    // slash, and an empty string, which means cancelled.
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), first);
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    // The slash at the end is gone. Kept, it would let the same folder be listed twice under two
    // spellings.
    QCOMPARE(list->currentText(), second);
    QCOMPARE(list->toolTip(), second);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Bob"));
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER NUM"), QStringLiteral("2"));
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), second);
    QTest::mouseClick(select, Qt::LeftButton); // cancelled
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), second);

    // A folder without an account offers the new-account window at once; it is not registered.
    const auto offered = whenModal<TFormNewUser>([](TFormNewUser* window) {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonClose")), Qt::LeftButton);
    });
    m_t->folderChooser.folders = {empty};
    QTest::mouseClick(select, Qt::LeftButton);
    QTRY_VERIFY(*offered);
    QCOMPARE(list->currentText(), empty);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QString());
    QVERIFY(child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    // The empty folder is shown as the current choice, yet the settings still name the last folder
    // that has an account.
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), second);

    // Choosing from the list reads that folder's account.
    list->setCurrentIndex(0);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));
    QCOMPARE(list->toolTip(), first);
    QVERIFY(!child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), first);
    // Still 2, for first and second: neither the visit to the empty folder nor the return to a
    // listed one adds an entry.
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER NUM"), QStringLiteral("2"));
}

void TestLogin::databasesThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reasonKey");
    QTest::newRow("text file") << "text"
                               << "Lang_Login_DbDamaged";
    QTest::newRow("damaged pages") << "damaged"
                                   << "Lang_Login_DbDamaged";
    QTest::newRow("newer version") << "newer"
                                   << "Lang_Login_DbNewer";
    QTest::newRow("database of another program") << "foreign"
                                                 << "Lang_Login_DbForeign";
}

void TestLogin::databasesThatCannotBeOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, reasonKey);
    const QString folder = m_t->folders.dataFolder();
    const QString database = ProgramSettings::databasePath(folder);
    QVERIFY(makeAccount(*m_t, folder, QStringLiteral("Ann"), PasswordHash::hash(QStringLiteral("pw"))));
    QVERIFY(m_t->program.registerDataFolder(folder));
    if (kind == QLatin1String("text")) {
        TestFolders::writeFile(database, "my notes, not a database\n");
    } else if (kind == QLatin1String("damaged")) {
        // The first page (the list of tables) stays; the pages of the tables are overwritten.
        QByteArray bytes = TestFolders::readFile(database);
        // Makes sure there are bytes to overwrite behind the first 4096. The replacement has the
        // same length: in a file of 12288 bytes, 8192 are overwritten and the size stays 12288, so
        // the file is not merely cut short.
        QVERIFY(bytes.size() > 8192);
        bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\xA5'));
        TestFolders::writeFile(database, bytes);
    } else if (kind == QLatin1String("newer")) {
        // One above the version this program knows, the smallest value that counts as newer.
        QVERIFY(runSql(database, QStringLiteral("PRAGMA user_version = %1").arg(TDM::SchemaVersion + 1)));
    } else {
        // SQLite creates a missing file when it opens it, so removing the copy first gives a sound
        // database with none of this program's tables.
        QFile::remove(database);
        QVERIFY(runSql(database, QStringLiteral("CREATE TABLE Notes (Body TEXT)")));
    }
    // Taken after the file was prepared, to show at the end that neither showing the folder nor
    // trying to log in changed a byte.
    const QByteArray before = TestFolders::readFile(database);
    const QString message = m_t->language.text(QStringLiteral("Lang_Login_DbCannotOpen")) + QLatin1Char('\n') +
                            database + QLatin1Char('\n') + m_t->language.text(reasonKey);

    // Shown with the folder: the reason, and no new-account window over a database that is there.
    const auto offered = whenModal<TFormNewUser>([](TFormNewUser* window) { window->reject(); });
    login().show();
    // The watcher polls every 5 ms, so 50 ms is time for several looks. If a window did come, the
    // watcher rejects it and the test fails instead of hanging.
    QTest::qWait(50);
    QVERIFY(!*offered);
    QCOMPARE(m_t->prompter.messages, QStringList{message});
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QString());
    QVERIFY(!child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));

    // Login says it again; nothing opens, nothing stays connected, the file is as it was.
    loginWith(QStringLiteral("pw"));
    QCOMPARE(m_t->prompter.messages, QStringList({message, message}));
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(!m_t->dm.isConnected());
    QCOMPARE(TestFolders::readFile(database), before);
}

void TestLogin::hostileStoredHashes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("messageKey");
    // Supplies the salt and hash fields with a leading "$", so a row adds it right after the
    // costs. Most rows vary only what stands before it.
    const QString tail = QStringLiteral("$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    const QString costly = QStringLiteral("Lang_Login_PwdTooCostly");
    const QString damaged = QStringLiteral("Lang_Login_PwdDamaged");
    // The m value counts KiB: 4194304 KiB are 4 GiB. Rows marked costly are well formed and
    // refused for their price; rows marked damaged cannot be read as a hash.
    QTest::newRow("4 GiB and 1000 passes") << "$argon2id$v=19$m=4194304,t=1000,p=1" + tail << costly;
    // 131072 KiB are 128 MiB with a single pass, so the memory limit has to hold by itself; the
    // next row does the same for the passes.
    QTest::newRow("more memory than ours") << "$argon2id$v=19$m=131072,t=1,p=1" + tail << costly;
    QTest::newRow("more passes than ours") << "$argon2id$v=19$m=65536,t=3,p=1" + tail << costly;
    QTest::newRow("argon2i, huge memory") << "$argon2i$v=19$m=2097152,t=3,p=1" + tail << costly;
    // The version field may be absent. The costs are still read, so the answer is too costly and
    // not damaged.
    QTest::newRow("without version, huge passes") << "$argon2id$m=65536,t=4000000,p=1" + tail << costly;
    QTest::newRow("scheme only") << "$argon2id$" << damaged;
    QTest::newRow("no salt, no hash") << "$argon2id$v=19$m=65536,t=2,p=1$" << damaged;
    // Here the costs already end in "$", so mid(1) drops the one that tail begins with.
    QTest::newRow("empty costs") << "$argon2id$v=19$m=,t=,p=$" + tail.mid(1) << damaged;
    // The number overflows every integer type, and must be reported as unreadable instead of
    // wrapping round to a small, acceptable cost.
    QTest::newRow("cost beyond any integer") << "$argon2id$v=19$m=99999999999999999999,t=2,p=1" + tail << damaged;
    QTest::newRow("negative cost") << "$argon2id$v=19$m=-1,t=2,p=1" + tail << damaged;
    QTest::newRow("no passes") << "$argon2id$v=19$m=65536,t=0,p=1" + tail << damaged;
    QTest::newRow("costs out of order") << "$argon2id$v=19$t=2,m=65536,p=1" + tail << damaged;
    QTest::newRow("other scheme") << "$argon2x$v=19$m=65536,t=2,p=1" + tail << damaged;
    QTest::newRow("not ASCII") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$密码$密码") << damaged;
    // The costs are tiny, so it is the form and the length of the text that must lead to the
    // refusal.
    QTest::newRow("very long") << "$argon2id$v=19$m=8,t=1,p=1$" + QString(100000, u'A') + "$AAAA" << damaged;
}

void TestLogin::hostileStoredHashes()
{
    QFETCH(QString, stored);
    QFETCH(QString, messageKey);
    showAccount(stored);

    QElapsedTimer clock;
    clock.start();
    loginWith(QStringLiteral("pw"));
    // Computing the costly rows would take far more time or memory than this, so the costs have to
    // be judged from the text before any hashing starts.
    QVERIFY2(clock.elapsed() < 3000, "a stored hash must not decide how long the check takes");
    QCOMPARE(m_t->prompter.messages, QStringList{m_t->language.text(messageKey)});
    QCOMPARE(login().mainForm(), nullptr);
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);
}

void TestLogin::legacyPasswordThatCannotBeRehashed()
{
    // The password is right, so the user gets in; the plain form stays and the next login tries again.
    showAccount(QStringLiteral("pw"));
    const QString database = ProgramSettings::databasePath(m_t->folders.dataFolder());
    // The trigger makes each UPDATE of UserInfo fail while reading still works, so the password
    // can be checked but its new form cannot be saved.
    QVERIFY(runSql(database, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UserInfo "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    loginWith(QStringLiteral("pw"));
    QCOMPARE(m_t->prompter.messages, QStringList{m_t->language.text(QStringLiteral("Lang_Login_RehashFailed"))});
    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, QStringLiteral("pw"));

    QVERIFY(runSql(database, QStringLiteral("DROP TRIGGER refuse")));
    Q_EMIT login().mainForm()->NeedReEnterPassword();
    loginWith(QStringLiteral("pw"));
    // Still the one message from before: with the trigger gone, the second login upgrades the row
    // silently.
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY(accounts(m_t->folders.dataFolder())[0].pwd.startsWith(QLatin1String("$argon2id$")));
}

void TestLogin::filesTheLoginCannotUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("messageKeys");
    QTest::newRow("user settings not readable")
        << "user settings" << QStringList{QStringLiteral("Lang_Login_SettingsUnreadable")};
    // The messages are compared by position, so their order counts: the unreadable settings are
    // reported at the start, the folder that could not be saved afterwards.
    QTest::newRow("program settings not readable")
        << "program settings"
        << QStringList{QStringLiteral("Lang_Login_SettingsUnreadable"), QStringLiteral("Lang_Login_FolderNotSaved")};
    QTest::newRow("read-only program folder")
        << "read-only program folder" << QStringList{QStringLiteral("Lang_Login_FolderNotSaved")};
}

void TestLogin::filesTheLoginCannotUse()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, messageKeys);
    const QString folder = m_t->folders.dataFolder();
    const QString programFolder = m_t->folders.programFolder();
    const QString userFile = ProgramSettings::userSettingsPath(folder);
    const QString programFile = m_t->program.settingsFilePath();
    QVERIFY(makeAccount(*m_t, folder, QStringLiteral("Ann"), PasswordHash::hash(QStringLiteral("pw"))));
    QString unreadable;
    if (kind == QLatin1String("user settings")) {
        QVERIFY(m_t->program.registerDataFolder(folder));
        // A folder at this path cannot be read as a file by any user, whereas permission bits
        // would not stop root. The file has to go first, or mkpath could not use its name.
        QVERIFY(QFile::remove(userFile) && QDir().mkpath(userFile)); // a folder where the file should be
        unreadable = userFile;
    } else if (kind == QLatin1String("program settings")) {
        // The length is given because the text contains a zero byte, at which a plain C string
        // would end: 9 + 13 bytes for the two lines, 1 for the zero and 6 for "binary" make 29.
        TestFolders::writeFile(programFile, QByteArray("[FOLDER]\nFOLDER NUM=1\n\0binary", 29));
        unreadable = programFile;
    } else {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), programFolder});
        // chattr needs a suitable file system and privileges, so a real write shows whether it
        // took effect. If the file can be created, the row is skipped.
        QFile probe(programFolder + QStringLiteral("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), programFolder});
            QSKIP("this machine cannot make a folder read-only");
        }
    }
    const QByteArray programBefore = TestFolders::readFile(programFile);

    // The folder is chosen with "..." (a list that cannot be read offers none); the login goes on.
    login().show();
    // Only the user settings row has registered its folder. In the other two the list offers
    // nothing, so the folder comes from the chooser.
    if (kind != QLatin1String("user settings")) {
        m_t->folderChooser.folders = {folder};
        QTest::mouseClick(child<QPushButton>("DataFolderSelect"), Qt::LeftButton);
    }
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));
    loginWith(QStringLiteral("pw"));
    Q_EMIT login().mainForm()->NeedReEnterPassword(); // shown again: nothing is said twice
    loginWith(QStringLiteral("pw"));
    // Undone before the remaining checks, since a failing one returns at once and an immutable
    // folder cannot be cleaned up. For the other rows this changes nothing.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), programFolder});

    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    // Has to come before the loop: when the counts differ the test returns here, so the index
    // stays within the recorded messages.
    QCOMPARE(m_t->prompter.messages.size(), messageKeys.size());
    for (qsizetype i = 0; i < messageKeys.size(); ++i) {
        const QString& shown = m_t->prompter.messages[i];
        // Only the beginning is compared, because the message may go on with details such as the
        // path checked below.
        QVERIFY2(shown.startsWith(m_t->language.text(messageKeys[i])), qPrintable(shown));
        if (messageKeys[i] == QLatin1String("Lang_Login_SettingsUnreadable"))
            QVERIFY(shown.contains(unreadable));
    }
    // Nothing was written over what could not be read; the folder stays offered for this run.
    QCOMPARE(TestFolders::readFile(programFile), programBefore);
    QVERIFY(QFileInfo(userFile).isDir() == (kind == QLatin1String("user settings")));
    QCOMPARE(child<QComboBox>("CBDataFolder")->currentText(), folder);
}

// Creates the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
