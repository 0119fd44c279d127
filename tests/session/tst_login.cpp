#include "SessionHelpers.h"

#include "mainwindow/Main.h"
#include "session/LoginForm.h"
#include "session/NewuserForm.h"
#include "session/PasswordForm.h"
#include "session/PasswordHash.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <sodium.h>

using namespace SessionTest;

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStartWithoutSettingsFile();
    void newAccountOpensByItselfThenLogin_data();
    void newAccountOpensByItselfThenLogin();
    void wrongPasswordIsRefused_data();
    void wrongPasswordIsRefused();
    void storedFormsAreUpgraded_data();
    void storedFormsAreUpgraded();
    void reEntryShowsTheSameMainWindow();
    void closeFlagEndsTheRun();
    void changedPasswordIsNeededAtReEntry();
    void choosingFolders();
    void folderHoldingAFileThatIsNotADatabase();

private:
    TFormLogin& login();
    template <class T> T* child(const char* name) { return login().findChild<T*>(QLatin1String(name)); }
    void loginWith(const QString& password);
    /// A registered data folder holding an account, and the login window shown on it.
    void showAccount(const QString& storedPwd);
    static int mainWindowCount();

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TFormLogin> m_login;
};

void TestLogin::init()
{
    m_t = std::make_unique<TestContext>();
}

void TestLogin::cleanup()
{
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

void TestLogin::loginWith(const QString& password)
{
    child<QLineEdit>("EditPassword")->setText(password);
    QTest::mouseClick(child<QPushButton>("RzButtonLogin"), Qt::LeftButton);
}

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
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
    login().show();
    QTest::qWait(20);

    QCOMPARE(login().windowTitle(), QStringLiteral("Daycairn"));
    QCOMPARE(child<QLabel>("Labelhint1")->text(), QStringLiteral("Login Daycairn"));
    QCOMPARE(child<QComboBox>("CBDataFolder")->count(), 0);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QString());
    QVERIFY(child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_t->prompter.messages.isEmpty());

    QTest::mouseClick(child<QPushButton>("RzButtonNewuser"), Qt::LeftButton);
    loginWith(QStringLiteral("pw"));
    QCOMPARE(m_t->prompter.messages,
             QStringList({QStringLiteral("Please select a folder"), QStringLiteral("Please select a folder")}));
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(login().isVisible());
}

void TestLogin::newAccountOpensByItselfThenLogin_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << "data"
                           << "Ann"
                           << "Ann"
                           << "pw";
    QTest::newRow("surrounding blanks") << "data"
                                        << "  Ann  "
                                        << "Ann"
                                        << "pw";
    QTest::newRow("blanks, non-ASCII, quotes, percent")
        << QStringLiteral("My Data/日記 ü") << QStringLiteral("O'Brien \"Bob\" 100%_")
        << QStringLiteral("O'Brien \"Bob\" 100%_") << QStringLiteral("p'w\"%ä密");
}

void TestLogin::newAccountOpensByItselfThenLogin()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, typedName);
    QFETCH(QString, storedName);
    QFETCH(QString, password);
    const QString folder = m_t->folders.dataFolder() + QLatin1Char('/') + subfolder;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_t->program.registerDataFolder(folder));

    const auto answered = whenModal<TFormNewUser>([=](TFormNewUser* window) {
        window->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(typedName);
        window->findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(password);
        window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(password);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
    });
    QSignalSpy opened(&login(), &TFormLogin::OpenFlag);
    login().show();
    QTRY_VERIFY(*answered);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(m_t->prompter.messages, QStringList());
    QCOMPARE(child<QComboBox>("CBDataFolder")->currentText(), folder);
    QCOMPARE(child<QComboBox>("CBDataFolder")->toolTip(), folder);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), storedName);
    QVERIFY(!child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    const QList<Account> rows = accounts(folder);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, storedName);

    loginWith(password);
    QCOMPARE(m_t->prompter.messages, QStringList());
    QVERIFY(login().mainForm());
    QVERIFY(login().mainForm()->isVisible());
    QVERIFY(!login().isVisible());
    QCOMPARE(child<QLineEdit>("EditPassword")->text(), QString());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(m_t->settings.dataFolder(), folder);
    QVERIFY(m_t->dm.isConnected());
    QCOMPARE(m_t->dm.databasePath(), ProgramSettings::databasePath(folder));
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), folder);
}

void TestLogin::wrongPasswordIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("other text") << "Secrets";
    QTest::newRow("letter case") << "secret";
    QTest::newRow("empty") << "";
}

void TestLogin::wrongPasswordIsRefused()
{
    QFETCH(QString, typed);
    const QString stored = PasswordHash::hash(QStringLiteral("Secret"));
    showAccount(stored);

    loginWith(typed);
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Error Password!")});
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(login().isVisible());
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);

    loginWith(QStringLiteral("Secret"));
    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    QCOMPARE(m_t->prompter.messages.size(), 1);
}

void TestLogin::storedFormsAreUpgraded_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain password of an older version") << true;
    QTest::newRow("hash with weaker parameters") << false;
}

void TestLogin::storedFormsAreUpgraded()
{
    QFETCH(bool, plain);
    const QString password = QStringLiteral("pl'ain %pw");
    QString stored = password;
    if (!plain) {
        QVERIFY(sodium_init() >= 0);
        const QByteArray utf8 = password.toUtf8();
        char weak[crypto_pwhash_STRBYTES] = {};
        QCOMPARE(crypto_pwhash_str(weak, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                   crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
                 0);
        stored = QString::fromLatin1(weak);
    }
    showAccount(stored);

    loginWith(password.toUpper());
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Error Password!")});
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);

    loginWith(password);
    QVERIFY(login().mainForm() && login().mainForm()->isVisible());
    const QString upgraded = accounts(m_t->folders.dataFolder())[0].pwd;
    QVERIFY(upgraded != stored);
    QVERIFY(upgraded.startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(PasswordHash::verify(upgraded, password), PasswordHash::Check::Correct);

    // The next login checks the hash form: the old text as typed still works, nothing else does.
    Q_EMIT login().mainForm()->NeedReEnterPassword();
    loginWith(password.toUpper());
    QCOMPARE(m_t->prompter.messages.size(), 2);
    loginWith(password);
    QVERIFY(login().mainForm()->isVisible());
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, upgraded);
}

void TestLogin::reEntryShowsTheSameMainWindow()
{
    showAccount(PasswordHash::hash(QStringLiteral("Secret")));
    QSignalSpy opened(&login(), &TFormLogin::OpenFlag);
    QSignalSpy closed(&login(), &TFormLogin::windowClosed);
    loginWith(QStringLiteral("Secret"));
    const QPointer<TMainForm> main = login().mainForm();
    QVERIFY(main && main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);

    child<QLineEdit>("EditPassword")->setText(QStringLiteral("left over"));
    Q_EMIT main->NeedReEnterPassword();
    QVERIFY(login().isVisible());
    QVERIFY(!main->isVisible());
    QVERIFY(!child<QComboBox>("CBDataFolder")->isEnabled());
    QVERIFY(!child<QPushButton>("DataFolderSelect")->isEnabled());
    QCOMPARE(child<QLineEdit>("EditPassword")->text(), QString());
    QCOMPARE(child<QComboBox>("CBDataFolder")->currentText(), m_t->folders.dataFolder());
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));

    loginWith(QStringLiteral("secret"));
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Error Password!")});
    QVERIFY(!main->isVisible());

    loginWith(QStringLiteral("Secret"));
    QVERIFY(main);
    QCOMPARE(login().mainForm(), main.data());
    QVERIFY(main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QVERIFY(!login().isVisible());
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

    Q_EMIT login().mainForm()->CloseFlag();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!login().isVisible());
    QVERIFY(!login().mainForm()->isVisible());
}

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
    QVERIFY(!window.isVisible());

    Q_EMIT main->NeedReEnterPassword();
    loginWith(QStringLiteral("old"));
    QCOMPARE(m_t->prompter.messages, QStringList{QStringLiteral("Error Password!")});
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
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), first);
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(list->count(), 2);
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
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), second);

    // Choosing from the list reads that folder's account.
    list->setCurrentIndex(0);
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QStringLiteral("Ann"));
    QCOMPARE(list->toolTip(), first);
    QVERIFY(!child<QPushButton>("RzButtonNewuser")->isVisibleTo(&login()));
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), first);
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER NUM"), QStringLiteral("2"));
}

void TestLogin::folderHoldingAFileThatIsNotADatabase()
{
    const QString folder = m_t->folders.dataFolder();
    const QString database = ProgramSettings::databasePath(folder);
    TestFolders::writeFile(database, "my notes, not a database\n");
    QVERIFY(m_t->program.registerDataFolder(folder));

    const auto answered = whenModal<TFormNewUser>([](TFormNewUser* window) {
        window->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(QStringLiteral("Ann"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RzButtonClose")), Qt::LeftButton);
    });
    login().show();
    QTRY_VERIFY(*answered);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(m_t->prompter.messages,
             QStringList{QStringLiteral("(Account Create)File Create Error 1-: %1").arg(EEXIST)});
    QCOMPARE(TestFolders::readFile(database), QByteArray("my notes, not a database\n"));
    QCOMPARE(child<QLineEdit>("CBUser")->text(), QString());

    // Login cannot open it: nothing is shown and nothing stays connected.
    loginWith(QString());
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QCOMPARE(login().mainForm(), nullptr);
    QVERIFY(!m_t->dm.isConnected());
    QCOMPARE(TestFolders::readFile(database), QByteArray("my notes, not a database\n"));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
