/*
 * Checks the change-password window against a real account database by reading the account rows
 * back from the file. A test usually calls openAccount, which makes an account and opens its
 * database, and then save, which fills the three fields and presses the button. The window is kept
 * between calls of save, so a test can see a refusal first and then let the same window succeed.
 * Refusals appear in a label of the window and not in the prompter.
 */
#include "SessionHelpers.h"

#include "core/account/PasswordHash.h"
#include "session/PasswordForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SessionTest;

class TestPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void changesPassword_data();
    void changesPassword();
    void refusals_data();
    void refusals();
    void unreadableAccountIsOldPasswordError();
    void failedUpdateKeepsOldPasswordAndWindow();
    void cancelKeepsPassword();

private:
    /// An account whose database is open, as while the main window is shown.
    void openAccount(const QString& storedPwd);
    void save(const QString& oldPassword, const QString& password, const QString& verify);
    // Reads the label of the current window, so save must have run or the window must have been
    // built by hand before.
    QString errorMsg() const { return m_window->findChild<QLabel*>(QStringLiteral("ErrorMsg"))->text(); }

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TFormPassword> m_window;
};

void TestPassword::init()
{
    m_t = std::make_unique<TestContext>();
}

void TestPassword::cleanup()
{
    m_window.reset();
    m_t.reset();
}

// storedPwd goes into the row as it is given. Callers pass a hash, or plain text to get an account
// whose password was stored unhashed.
void TestPassword::openAccount(const QString& storedPwd)
{
    QVERIFY(makeAccount(*m_t, m_t->folders.dataFolder(), QStringLiteral("Ann"), storedPwd));
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
}

void TestPassword::save(const QString& oldPassword, const QString& password, const QString& verify)
{
    // Only the first call in a test builds the window. Later calls type into the same one, with
    // whatever state the refusal left in it.
    if (!m_window) {
        m_window = std::make_unique<TFormPassword>(m_t->context);
        m_window->show();
    }
    m_window->findChild<QLineEdit*>(QStringLiteral("OldPassword"))->setText(oldPassword);
    m_window->findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(password);
    m_window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(verify);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
}

void TestPassword::changesPassword_data()
{
    QTest::addColumn<bool>("storedPlain");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");

    // The first and third rows store a hash and the second the typed text itself. Either must be
    // accepted as the old password, and afterwards the row must hold a hash in all three cases.
    // The third also shows that an empty new password is allowed.
    QTest::newRow("hashed old password") << false << "old 'one'"
                                         << "new \"two\" 100%";
    QTest::newRow("plain old password") << true << "old 'one'" << QStringLiteral("nouveau mot de passe é 密码");
    QTest::newRow("empty new password") << false << "old"
                                        << "";
}

void TestPassword::changesPassword()
{
    QFETCH(bool, storedPlain);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    openAccount(storedPlain ? oldPassword : PasswordHash::hash(oldPassword));

    save(oldPassword, newPassword, newPassword);

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    const QList<Account> rows = accounts(m_t->folders.dataFolder());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("Ann"));
    QVERIFY(rows[0].pwd.startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(PasswordHash::verify(rows[0].pwd, newPassword), PasswordHash::Check::Correct);
    QCOMPARE(PasswordHash::verify(rows[0].pwd, oldPassword), PasswordHash::Check::Wrong);
    // The database was open before the window was shown, and saving must leave it open.
    QVERIFY(m_t->dm.isConnected());
    QCOMPARE(m_t->prompter.messages, QStringList());
}

void TestPassword::refusals_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<QString>("message");

    // The old password is right here, so the differing letter case of "new" and "New" is the only
    // thing wrong. The next two rows do the reverse: the new passwords match and the old one is
    // wrong.
    QTest::newRow("verify differs") << "Secret"
                                    << "new"
                                    << "New"
                                    << "The new password and its verification do not match";
    QTest::newRow("old password in other letter case") << "secret"
                                                       << "new"
                                                       << "new"
                                                       << "Old Password Error!";
    QTest::newRow("old password empty") << ""
                                        << "new"
                                        << "new"
                                        << "Old Password Error!";
}

void TestPassword::refusals()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, verify);
    QFETCH(QString, message);
    const QString stored = PasswordHash::hash(QStringLiteral("Secret"));
    openAccount(stored);

    save(oldPassword, newPassword, verify);
    QVERIFY(m_window->isVisible());
    QCOMPARE(errorMsg(), message);
    // The stored text itself is compared, so the row must be untouched and not merely still accept
    // the old password.
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);

    // The message stays until the next Save, which can then succeed.
    save(QStringLiteral("Secret"), QStringLiteral("new"), QStringLiteral("new"));
    QVERIFY(!m_window->isVisible());
    QCOMPARE(PasswordHash::verify(accounts(m_t->folders.dataFolder())[0].pwd, QStringLiteral("new")),
             PasswordHash::Check::Correct);
}

void TestPassword::unreadableAccountIsOldPasswordError()
{
    // No open database: the rows cannot be read.
    save(QStringLiteral("any"), QStringLiteral("new"), QStringLiteral("new"));
    QVERIFY(m_window->isVisible());
    // This is the message for a wrong old password: the window does not tell the two cases apart.
    QCOMPARE(errorMsg(), QStringLiteral("Old Password Error!"));
}

// "Secret" fits both rows, one holding its hash and the other the plain text, so the window gets
// as far as the update. The trigger lets the first row pass and aborts at the second, because only
// there is rowid above 1. Both rows must then be as they were, the first one included.
void TestPassword::failedUpdateKeepsOldPasswordAndWindow()
{
    const QString stored = PasswordHash::hash(QStringLiteral("Secret"));
    QVERIFY(makeAccount(*m_t, m_t->folders.dataFolder(), QStringLiteral("Ann"), stored));
    const QString database = ProgramSettings::databasePath(m_t->folders.dataFolder());
    // A second row, so that a change of only some rows would show.
    QVERIFY(runSql(database, QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES ('Ann', 'Secret')")));
    QVERIFY(runSql(database, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UserInfo WHEN old.rowid > 1 "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QCOMPARE(m_t->dm.OpenDatabase(database), TDM::OpenResult::Opened);

    save(QStringLiteral("Secret"), QStringLiteral("new"), QStringLiteral("new"));

    QVERIFY(m_window->isVisible());
    // Fetched by its key, so the test follows the language strings if the wording changes.
    QCOMPARE(errorMsg(), m_t->language.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg3")));
    const QList<Account> rows = accounts(m_t->folders.dataFolder());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].pwd, stored);
    QCOMPARE(rows[1].pwd, QStringLiteral("Secret"));

    // Once the update can be made, the same window saves it.
    QVERIFY(m_t->dm.ExecSql(QStringLiteral("DROP TRIGGER refuse")) >= 0);
    save(QStringLiteral("Secret"), QStringLiteral("new"), QStringLiteral("new"));
    QVERIFY(!m_window->isVisible());
    // Both rows must have changed, the hashed one and the plain one.
    for (const Account& row : accounts(m_t->folders.dataFolder()))
        QCOMPARE(PasswordHash::verify(row.pwd, QStringLiteral("new")), PasswordHash::Check::Correct);
}

void TestPassword::cancelKeepsPassword()
{
    const QString stored = PasswordHash::hash(QStringLiteral("Secret"));
    openAccount(stored);
    m_window = std::make_unique<TFormPassword>(m_t->context);
    m_window->show();
    // A newly opened window shows no error text.
    QCOMPARE(errorMsg(), QString());
    // The three entries are ones that saving would accept, so only the choice of button keeps the
    // password as it was.
    m_window->findChild<QLineEdit*>(QStringLiteral("OldPassword"))->setText(QStringLiteral("Secret"));
    m_window->findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(QStringLiteral("new"));
    m_window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(QStringLiteral("new"));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonClose")), Qt::LeftButton);

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QCOMPARE(accounts(m_t->folders.dataFolder())[0].pwd, stored);
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
