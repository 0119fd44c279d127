/*
 * Drives the new-account window the way a user would: it fills the fields, clicks a button, then
 * checks what is on disk, in the program settings and in the prompter's message list. Each run
 * starts from a new TestContext, and the window's callback collects the names it hands back in
 * m_handedBack. The success tests follow an account from typed text to its database row, the
 * copied settings file and the folder list. The failure tests check that the window stays open,
 * nothing is handed back and the folder holds what it held before. The last test works the folder
 * dialog alone.
 */
#include "SessionHelpers.h"

#include "core/account/PasswordHash.h"
#include "session/NewuserForm.h"
#include "session/QtFolderChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cerrno>

using namespace SessionTest;

class TestNewUser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsAccount_data();
    void createsAccount();
    void refusesBadInput_data();
    void refusesBadInput();
    void neverReplacesDatabase_data();
    void neverReplacesDatabase();
    void reportsCopyFailures_data();
    void reportsCopyFailures();
    void failedCreationCanBeRetried_data();
    void failedCreationCanBeRetried();
    void listedFolderIsNotListedTwice();
    void cancelWritesNothing();
    void folderDialogOpensAndMakesTypedFolders();

private:
    /// Opens the window on folder, fills the fields and presses Finish.
    void finish(const QString& folder, const QString& name, const QString& password, const QString& verify);

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TFormNewUser> m_window;
    // Account names the window passed to its callback, in order. An empty list means that no
    // account was handed over, and one entry that the callback ran exactly once.
    QStringList m_handedBack;
};

// Qt Test calls this before each test function, and again for each data row, so no row sees the
// files or messages of another. The test object itself lives through the whole run, which is why
// the name list has to be emptied by hand.
void TestNewUser::init()
{
    m_t = std::make_unique<TestContext>();
    m_handedBack.clear();
}

void TestNewUser::cleanup()
{
    // The window was built on m_t->context, so it has to go before the context does.
    m_window.reset();
    m_t.reset();
}

// The click is delivered before mouseClick returns, so the outcome can be checked as soon as this
// method ends. m_window still owns the dialog after it has closed, which lets the tests read
// result() and the labels of a hidden window.
void TestNewUser::finish(const QString& folder, const QString& name, const QString& password, const QString& verify)
{
    m_window = std::make_unique<TFormNewUser>(
        m_t->context, folder, [this](const QString& stored, const QString&) { m_handedBack.append(stored); });
    m_window->show();
    // The fields are found by object name, which ties these tests to the names set in the form.
    // findChild gives null for a name it does not find, so a renamed field has to be renamed here
    // too.
    m_window->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(name);
    m_window->findChild<QLineEdit*>(QStringLiteral("NewPassword"))->setText(password);
    m_window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->setText(verify);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
}

void TestNewUser::createsAccount_data()
{
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << "data"
                           << "Ann"
                           << "Ann"
                           << "pw";
    // The name loses its outer blanks and the tab but keeps the one inside, giving "Ann Lee". The
    // password is not trimmed: " pw " must verify with both of its blanks.
    QTest::newRow("surrounding blanks") << "data"
                                        << "  Ann Lee \t"
                                        << "Ann Lee"
                                        << " pw ";
    // The password closes a quoted SQL string and goes on with a second statement, so this row
    // fails if typed text ever becomes part of the statement itself.
    QTest::newRow("apostrophes and quotes") << "data"
                                            << "O'Brien \"Bob\""
                                            << "O'Brien \"Bob\""
                                            << "it's \"50%\"'; DROP TABLE UserInfo; --";
    // The folder is two levels deep, so createsAccount makes it with mkpath. The password ends in
    // % and _, the wildcards of SQL LIKE, which must count as ordinary letters.
    QTest::newRow("blanks and non-ASCII in folder and text")
        << QStringLiteral("Mein Ordner/日記 é") << QStringLiteral("Zoë 李") << QStringLiteral("Zoë 李")
        << QStringLiteral("пароль%_");
    // An empty password is allowed and hashed like another one: "" has to verify afterwards, while
    // "x" is refused.
    QTest::newRow("empty password") << "data"
                                    << "Ann"
                                    << "Ann"
                                    << "";
}

void TestNewUser::createsAccount()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, typedName);
    QFETCH(QString, storedName);
    QFETCH(QString, password);
    const QString folder = m_t->folders.dataFolder() + QLatin1Char('/') + subfolder;
    QVERIFY(QDir().mkpath(folder));

    finish(folder, typedName, password, password);

    // The account is reported made, with the folder it is in.
    QCOMPARE(m_t->prompter.messages.size(), 1);
    // People are shown the path with the separators of the platform, whereas the settings file
    // checked further down holds the folder with forward slashes, just as it was passed in.
    QVERIFY2(m_t->prompter.messages.first().contains(QDir::toNativeSeparators(folder)),
             qPrintable(m_t->prompter.messages.first()));
    QVERIFY(m_t->prompter.messages.first().contains(storedName));
    QVERIFY(m_window->findChild<QLabel*>(QStringLiteral("Label_Datafolder"))
                ->text()
                .contains(QDir::toNativeSeparators(folder)));
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(m_handedBack, QStringList{storedName});

    const QList<Account> rows = accounts(folder);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, storedName);
    // The row must hold an Argon2id hash and not the typed text. Such a hash carries its own salt
    // and parameters, so the password is checked through verify and not against a fixed text.
    QVERIFY(rows[0].pwd.startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(PasswordHash::verify(rows[0].pwd, password), PasswordHash::Check::Correct);
    // One letter too many must be refused, which shows that verify does not simply accept whatever
    // it is given.
    QCOMPARE(PasswordHash::verify(rows[0].pwd, password + QLatin1Char('x')), PasswordHash::Check::Wrong);

    // The user settings file has to be a byte for byte copy of the template.
    QCOMPARE(TestFolders::readFile(ProgramSettings::userSettingsPath(folder)),
             TestFolders::readFile(m_t->program.templateUserSettingsPath()));
    QVERIFY(isOwnerOnly(ProgramSettings::databasePath(folder)));
    QVERIFY(isOwnerOnly(ProgramSettings::userSettingsPath(folder)));

    // With no folder registered before, the new one becomes entry 1 of a list of length 1 and the
    // default as well. The key texts must match the settings file letter for letter, DEAULTFOLDER
    // included.
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER NUM"), QStringLiteral("1"));
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER1"), folder);
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), folder);
    // Making an account must not leave the shared data module connected to the new database.
    QVERIFY(!m_t->dm.isConnected());
}

void TestNewUser::refusesBadInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty name") << ""
                                << "pw"
                                << "pw"
                                << "Please Enter New Account Name";
    // Three blanks trim to nothing, so this name gets the same message as an empty one.
    QTest::newRow("name of blanks") << "   "
                                    << "pw"
                                    << "pw"
                                    << "Please Enter New Account Name";
    QTest::newRow("verify differs") << "Ann"
                                    << "pw"
                                    << "pw2"
                                    << "The passwords do not match!";
    // The two passwords are compared with letter case, so "Secret" and "secret" do not match.
    QTest::newRow("verify differs in letter case") << "Ann"
                                                   << "Secret"
                                                   << "secret"
                                                   << "The passwords do not match!";
    QTest::newRow("verify empty") << "Ann"
                                  << "pw"
                                  << ""
                                  << "The passwords do not match!";
}

void TestNewUser::refusesBadInput()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, verify);
    QFETCH(QString, message);
    const QString folder = m_t->folders.dataFolder();

    finish(folder, name, password, verify);

    // The whole list is compared, so one bad input must raise exactly one message.
    QCOMPARE(m_t->prompter.messages, QStringList{message});
    QVERIFY(m_window->isVisible());
    // A verification that did not match is typed again from the start.
    if (!name.trimmed().isEmpty())
        QVERIFY(m_window->findChild<QLineEdit*>(QStringLiteral("PasswordVerify"))->text().isEmpty());
    QVERIFY(m_handedBack.isEmpty());
    // Neither file may exist after a refusal: the input has to be checked before anything is
    // copied, and before the folder is registered.
    QVERIFY(!QFile::exists(ProgramSettings::databasePath(folder)));
    QVERIFY(!QFile::exists(ProgramSettings::userSettingsPath(folder)));
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
}

// One file is a working database and the other plain text. Both must be refused alike, so the
// refusal rests on the file being there and not on what it holds.
void TestNewUser::neverReplacesDatabase_data()
{
    QTest::addColumn<bool>("otherAccount");
    QTest::newRow("database of another account") << true;
    QTest::newRow("file that is not a database") << false;
}

void TestNewUser::neverReplacesDatabase()
{
    QFETCH(bool, otherAccount);
    const QString folder = m_t->folders.dataFolder();
    const QString database = ProgramSettings::databasePath(folder);
    const QString userFile = ProgramSettings::userSettingsPath(folder);
    if (otherAccount) {
        QVERIFY(makeAccount(*m_t, folder, QStringLiteral("Other"), QStringLiteral("theirs")));
    } else {
        TestFolders::writeFile(database, "not a database\n");
    }
    // This text is recognisable, so the comparison after the click shows whether the settings file
    // next to the database was written over.
    TestFolders::writeFile(userFile, "[MAIN]\nDefaultModual=2\n");
    const QByteArray databaseBefore = TestFolders::readFile(database);

    finish(folder, QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("pw"));

    // EEXIST is the system's error number for a file that already exists. Error 1 belongs to the
    // database copy and error 2 to the settings copy, so creation must stop at the first step,
    // with the settings file untouched.
    QCOMPARE(m_t->prompter.messages,
             QStringList{QStringLiteral("(Account Create)File Create Error 1-: %1").arg(EEXIST)});
    QVERIFY(m_window->isVisible());
    QCOMPARE(TestFolders::readFile(database), databaseBefore);
    QCOMPARE(TestFolders::readFile(userFile), QByteArray("[MAIN]\nDefaultModual=2\n"));
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
    QVERIFY(m_handedBack.isEmpty());
}

// The two rows break one copy each. Without the database template nothing is copied at all;
// without the settings template the database is already in the folder when the second copy fails,
// and it has to be removed again.
void TestNewUser::reportsCopyFailures_data()
{
    QTest::addColumn<bool>("databaseTemplateMissing");
    QTest::newRow("template database missing") << true;
    QTest::newRow("template settings missing") << false;
}

void TestNewUser::reportsCopyFailures()
{
    QFETCH(bool, databaseTemplateMissing);
    const QString folder = m_t->folders.dataFolder();
    const QString source =
        databaseTemplateMissing ? m_t->program.templateDatabasePath() : m_t->program.templateUserSettingsPath();
    QVERIFY(QFile::remove(source));

    finish(folder, QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("pw"));

    const QString target = ProgramSettings::userSettingsPath(folder);
    // A failed database copy gives a single message. A failed settings copy gives two, the second
    // naming the source and the target.
    const QStringList expected =
        databaseTemplateMissing ? QStringList{QStringLiteral("(Account Create)File Create Error 1-: %1").arg(ENOENT)}
                                : QStringList{QStringLiteral("(Account Create)File Create Error 2-: %1").arg(ENOENT),
                                              QStringLiteral("From: ") + source + QStringLiteral(" to:") + target};
    QCOMPARE(m_t->prompter.messages, expected);
    QVERIFY(m_window->isVisible());
    // What the failed attempt copied is gone again; nothing was registered.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
}

// The three failures strike at different points: at the settings copy, when the copied database
// turns out not to be one, and at the insert of the account row. For the last two only the start
// of the message is fixed.
void TestNewUser::failedCreationCanBeRetried_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("template settings missing")
        << "settings missing" << QStringLiteral("(Account Create)File Create Error 2-: %1").arg(ENOENT);
    QTest::newRow("template database damaged") << "database damaged"
                                               << "(Account Create)";
    QTest::newRow("account row refused") << "row refused"
                                         << "(Account Create)";
}

void TestNewUser::failedCreationCanBeRetried()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    const QString folder = m_t->folders.dataFolder();
    const QString databaseTemplate = m_t->program.templateDatabasePath();
    const QString settingsTemplate = m_t->program.templateUserSettingsPath();
    // Both templates are read before one of them is spoiled, so that they can be written back for
    // the second attempt.
    const QByteArray databaseBytes = TestFolders::readFile(databaseTemplate);
    const QByteArray settingsBytes = TestFolders::readFile(settingsTemplate);
    // Settings of an earlier account in this folder: kept whole unless an account is made.
    const QString userFile = ProgramSettings::userSettingsPath(folder);
    TestFolders::writeFile(userFile, "[MAIN]\nMainDefaultModual=NavPagePlan\n");
    if (failure == QLatin1String("settings missing")) {
        QVERIFY(QFile::remove(settingsTemplate));
    } else if (failure == QLatin1String("database damaged")) {
        // The 14 letters repeated 100 times give 1400 bytes of text. An empty file would not do
        // here, because SQLite opens one as a new database.
        TestFolders::writeFile(databaseTemplate, QByteArray("not a database").repeated(100));
    } else {
        // The trigger sits in the template and is copied along with it. In the copy the insert
        // into UserInfo then aborts, so creation fails at its account row although both files were
        // copied.
        QVERIFY(runSql(databaseTemplate, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON UserInfo "
                                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }

    finish(folder, QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("pw"));

    QVERIFY(!m_t->prompter.messages.isEmpty());
    QVERIFY2(m_t->prompter.messages.first().startsWith(message), qPrintable(m_t->prompter.messages.first()));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_handedBack.isEmpty());
    // The failure may come after the new database has been opened, so the connection is checked as
    // well.
    QVERIFY(!m_t->dm.isConnected());
    // Nothing half-made stays to block the next attempt, the old settings are untouched, nothing is listed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("DCRNUser.mms")});
    QCOMPARE(TestFolders::readFile(userFile), QByteArray("[MAIN]\nMainDefaultModual=NavPagePlan\n"));
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));

    // With the templates whole again, Finish in the same window makes the account.
    TestFolders::writeFile(databaseTemplate, databaseBytes);
    TestFolders::writeFile(settingsTemplate, settingsBytes);
    // Messages of the failed attempt are dropped, so the size of 1 below counts only the report of
    // the second.
    m_t->prompter.messages.clear();
    // The fields are not filled again: the window must have kept the name and both passwords
    // through the failure.
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonFinish")), Qt::LeftButton);
    QCOMPARE(m_t->prompter.messages.size(), 1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_handedBack, QStringList{QStringLiteral("Ann")});
    const QList<Account> rows = accounts(folder);
    // A single row shows that the failed attempt left no account behind.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(PasswordHash::verify(rows[0].pwd, QStringLiteral("pw")), PasswordHash::Check::Correct);
    // Now that an account was made, the earlier settings do give way to the template.
    QCOMPARE(TestFolders::readFile(userFile), settingsBytes);
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER1"), folder);
}

void TestNewUser::listedFolderIsNotListedTwice()
{
    const QString folder = m_t->folders.dataFolder() + QStringLiteral("/mine");
    const QString other = m_t->folders.dataFolder() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(other));
    QVERIFY(m_t->program.registerDataFolder(folder));
    // After these two calls mine is entry 1 and other is entry 2. Creating an account in mine must
    // keep the count at 2 and the order as it is, and make mine the default although other was
    // registered last.
    QVERIFY(m_t->program.registerDataFolder(other));

    finish(folder, QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("pw"));

    QCOMPARE(m_t->prompter.messages.size(), 1); // the account made, no warning
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER NUM"), QStringLiteral("2"));
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER1"), folder);
    QCOMPARE(iniValue(*m_t, "FOLDER", "FOLDER2"), other);
    QCOMPARE(iniValue(*m_t, "FOLDER", "DEAULTFOLDER"), folder);
}

void TestNewUser::cancelWritesNothing()
{
    const QString folder = m_t->folders.dataFolder();
    // The window is opened by hand here because finish would press the other button. A name is
    // typed first, so there is something for cancelling to throw away.
    m_window = std::make_unique<TFormNewUser>(
        m_t->context, folder, [this](const QString& stored, const QString&) { m_handedBack.append(stored); });
    m_window->show();
    m_window->findChild<QLineEdit*>(QStringLiteral("AccountName"))->setText(QStringLiteral("Ann"));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("RzButtonClose")), Qt::LeftButton);

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QVERIFY(m_handedBack.isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFile::exists(m_t->program.settingsFilePath()));
}

void TestNewUser::folderDialogOpensAndMakesTypedFolders()
{
    const QString root = m_t->folders.dataFolder();
    QVERIFY(QDir(root).mkdir(QStringLiteral("existing")));
    FolderDialog dialog(nullptr, root);
    dialog.show();
    // This is the name Qt's own file dialog gives its text field. A native dialog has no such
    // child, so the check below fails if one is used.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // Enter on a typed folder opens it in the dialog; nothing is chosen yet.
    name->setFocus();
    name->setText(QStringLiteral("existing"));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.directory().absolutePath(), root + QStringLiteral("/existing"));
    // A new name typed there and chosen with the button is made and chosen.
    name->setText(QStringLiteral("My data"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // Enter opened the typed folder further up, whereas this button chooses it, which closes the
    // dialog as accepted.
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The typed name counts from the folder opened before, so "My data" is made inside existing
    // and not directly under root.
    const QString made = root + QStringLiteral("/existing/My data");
    QVERIFY(QFileInfo(made).isDir());
    QCOMPARE(dialog.selectedFiles(), QStringList{made});
}

// The class uses Q_OBJECT in a source file and not in a header, so its moc output has to be
// included after the class is defined.
QTEST_MAIN(TestNewUser)
#include "tst_newuser.moc"
