#include "TestSupport.h"

#include "options/Language.h"
#include "storage/Backup.h"
#include "storage/FDataModule.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"

#include "session/Account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using Kind = BackupError::Kind;

class TestBackup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void backupWhileWriting_data();
    void backupWhileWriting();
    void restoreRoundTrip();
    void restoreRefusesBadFiles_data();
    void restoreRefusesBadFiles();
    void restoreTakesTheBackupsAccount_data();
    void restoreTakesTheBackupsAccount();
    void keepNewestRemovesOnlyOlderCopies();

private:
    // A data folder with an account and its settings file, open on dm.
    void makeAccount(const QString& folder, const QString& name, TDM& dm);
    QStringList titles(TDM& dm);
    bool addTask(TDM& dm, const QString& title, int bodyBytes = 0);

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    QString m_folder;
};

void TestBackup::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->isValid());
    m_dm = std::make_unique<TDM>();
    m_folder = m_folders->dataFolder();
    makeAccount(m_folder, QStringLiteral("Ann"), *m_dm);
}

void TestBackup::cleanup()
{
    m_dm.reset();
    m_folders.reset();
}

void TestBackup::makeAccount(const QString& folder, const QString& name, TDM& dm)
{
    QDir().mkpath(folder);
    const ProgramSettings program(m_folders->programFolder());
    QVERIFY(Account::copyTemplates(program, folder).failedCopy == 0);
    QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
    QVERIFY(Account::addAccount(dm, name, QStringLiteral("secret")));
    IniFile settings(ProgramSettings::userSettingsPath(folder));
    QVERIFY(settings.writeString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), name));
}

QStringList TestBackup::titles(TDM& dm)
{
    QStringList result;
    dm.OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskTitle"));
    for (dm.DMQuery.first(); dm.DMQuery.isOpen() && !dm.DMQuery.eof(); dm.DMQuery.next())
        result.append(dm.DMQuery.fieldText(QStringLiteral("TaskTitle")));
    dm.DMQuery.close();
    return result;
}

bool TestBackup::addTask(TDM& dm, const QString& title, int bodyBytes)
{
    TDM::Transaction work(dm);
    dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskContent) VALUES (?, ?, ?)"),
               {TDM::NewGuid(), title, QByteArray(bodyBytes, 'x')});
    return work.commit();
}

void TestBackup::backupWhileWriting_data()
{
    QTest::addColumn<bool>("sameConnection");
    QTest::newRow("the program's own connection writes") << true;
    QTest::newRow("another connection writes") << false;
}

// Writes made while the copy runs come in pairs, one transaction each: a consistent copy never holds half a pair.
void TestBackup::backupWhileWriting()
{
    QFETCH(bool, sameConnection);
    for (int i = 0; i < 40; ++i)
        QVERIFY(addTask(*m_dm, QStringLiteral("base %1").arg(i, 2, 10, QLatin1Char('0')), 100 * 1024));
    TDM other;
    QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(m_folder)), TDM::OpenResult::Opened);
    TDM& writer = sameConnection ? *m_dm : other;

    int pairs = 0;
    int steps = 0;
    const QString target = m_folders->programFolder() + QStringLiteral("copy.dcbak");
    const BackupError error =
        Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), target, [&](qint64, qint64) {
            ++steps;
            TDM::Transaction work(writer);
            for (const char* half : {"a", "b"})
                writer.ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle) VALUES (?)"),
                               {QStringLiteral("pair %1 %2").arg(pairs).arg(QLatin1String(half))});
            pairs += work.commit() ? 1 : 0;
            return true;
        });
    QVERIFY2(error.ok(), qPrintable(error.detail));
    QVERIFY(steps > 3);
    QVERIFY(pairs > 3);

    BackupInfo info;
    const BackupError inspected = Backup::inspect(target, &info);
    QVERIFY2(inspected.ok(), qPrintable(inspected.detail));
    QCOMPARE(info.account, QStringLiteral("Ann"));
    QVERIFY(info.hasSettings);
    QCOMPARE(QFileInfo(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    TDM copy;
    QCOMPARE(copy.OpenDatabase(target), TDM::OpenResult::Opened);
    const QStringList copied = titles(copy);
    QCOMPARE(copied.filter(QStringLiteral("base ")).size(), 40);
    const QStringList firstHalves = copied.filter(QRegularExpression(QStringLiteral("^pair \\d+ a$")));
    const QStringList secondHalves = copied.filter(QRegularExpression(QStringLiteral("^pair \\d+ b$")));
    QCOMPARE(firstHalves.size(), secondHalves.size());
    // Writes through the connection being copied reach the copy up to its last step.
    if (sameConnection)
        QVERIFY(firstHalves.size() >= pairs - 1);
    QVERIFY(
        QDir(m_folders->programFolder()).entryList({QStringLiteral(".*.part*")}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestBackup::restoreRoundTrip()
{
    QVERIFY(addTask(*m_dm, QStringLiteral("kept")));
    const QString backup = m_folders->programFolder() + QStringLiteral("ann.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), backup).ok());
    const QByteArray savedSettings = TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder));

    QVERIFY(addTask(*m_dm, QStringLiteral("added later")));
    {
        IniFile settings(ProgramSettings::userSettingsPath(m_folder));
        QVERIFY(settings.writeString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), QStringLiteral("later")));
    }

    const QString keep = Backup::newBackupPath(m_folders->programFolder(), QStringLiteral("before-restore-"),
                                               QDateTime::currentDateTime());
    const BackupError error = Backup::restore(backup, m_folder, m_dm->nativeHandle(), keep);
    QVERIFY2(error.ok(), qPrintable(error.detail));

    // The running connection sees the restored rows, and the settings file is the saved one.
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("kept")});
    QCOMPARE(TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder)), savedSettings);
    QCOMPARE(Backup::checkDatabase(ProgramSettings::databasePath(m_folder)).kind, Kind::None);
    m_dm->CloseDatabase();
    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(m_folder)), TDM::OpenResult::Opened);
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("kept")});

    // What was replaced is a backup itself.
    BackupInfo former;
    QVERIFY(Backup::inspect(keep, &former).ok());
    QVERIFY(QString::fromUtf8(former.settings).contains(QLatin1String("later")));
    TDM keptCopy;
    QCOMPARE(keptCopy.OpenDatabase(keep), TDM::OpenResult::Opened);
    QCOMPARE(titles(keptCopy), (QStringList{QStringLiteral("added later"), QStringLiteral("kept")}));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
}

void TestBackup::restoreRefusesBadFiles_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::newRow("text file") << "text" << int(Kind::NotBackup);
    QTest::newRow("a data folder's database") << "database" << int(Kind::NotBackup);
    QTest::newRow("truncated") << "truncated" << int(Kind::Damaged);
    QTest::newRow("other marker") << "marker" << int(Kind::NotBackup);
    QTest::newRow("newer format") << "format" << int(Kind::Newer);
    QTest::newRow("newer layout") << "layout" << int(Kind::Newer);
    QTest::newRow("no account") << "account" << int(Kind::NoAccount);
    QTest::newRow("settings not text") << "settings" << int(Kind::SettingsBroken);
    QTest::newRow("missing") << "missing" << int(Kind::CannotRead);
}

void TestBackup::restoreRefusesBadFiles()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    QVERIFY(addTask(*m_dm, QStringLiteral("mine"), 64 * 1024));
    const QString file = m_folders->programFolder() + QStringLiteral("bad.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), file).ok());

    auto alter = [&file](const QString& sql, const QVariantList& params = {}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& param : params)
            q.addBindValue(param);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("alter"));
    };
    if (fault == QLatin1String("text")) {
        TestFolders::writeFile(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    } else if (fault == QLatin1String("database")) {
        QFile::remove(file);
        QVERIFY(QFile::copy(ProgramSettings::databasePath(m_folder), file));
    } else if (fault == QLatin1String("truncated")) {
        const QByteArray whole = TestFolders::readFile(file);
        TestFolders::writeFile(file, whole.left(whole.size() / 2));
    } else if (fault == QLatin1String("marker")) {
        alter(QStringLiteral("UPDATE DaycairnBackup SET Value = 'Other program' WHERE Name = 'Marker'"));
    } else if (fault == QLatin1String("format")) {
        alter(QStringLiteral("UPDATE DaycairnBackup SET Value = '99' WHERE Name = 'Format'"));
    } else if (fault == QLatin1String("layout")) {
        alter(QStringLiteral("PRAGMA user_version = 99"));
    } else if (fault == QLatin1String("account")) {
        alter(QStringLiteral("DELETE FROM UserInfo"));
    } else if (fault == QLatin1String("settings")) {
        alter(QStringLiteral("UPDATE DaycairnBackup SET Value = ? WHERE Name = 'Settings'"),
              {QByteArray("[A]\nKey=\0\xff\xfe", 10)});
    } else {
        QFile::remove(file);
    }

    const QByteArray database = TestFolders::readFile(ProgramSettings::databasePath(m_folder));
    const QByteArray settings = TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder));
    const QString keep = m_folders->programFolder() + QStringLiteral("keep.dcbak");
    const BackupError error = Backup::restore(file, m_folder, m_dm->nativeHandle(), keep);
    QCOMPARE(int(error.kind), kind);
    QVERIFY(!error.message(LanguageStrings()).isEmpty());
    QCOMPARE(TestFolders::readFile(ProgramSettings::databasePath(m_folder)), database);
    QCOMPARE(TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder)), settings);
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("mine")});
    QVERIFY(!QFileInfo::exists(keep));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
}

void TestBackup::restoreTakesTheBackupsAccount_data()
{
    QTest::addColumn<bool>("folderHasDatabase");
    QTest::newRow("folder of another account") << true;
    QTest::newRow("folder without a database") << false;
}

// A backup carries its account: restoring it gives that account, whatever the folder held.
void TestBackup::restoreTakesTheBackupsAccount()
{
    QFETCH(bool, folderHasDatabase);
    QVERIFY(addTask(*m_dm, QStringLiteral("Ann's task")));
    const QString backup = m_folders->programFolder() + QStringLiteral("ann.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), backup).ok());

    const QString folder = m_folders->programFolder() + QStringLiteral("bob");
    TDM bob;
    if (folderHasDatabase)
        makeAccount(folder, QStringLiteral("Bob"), bob);
    else
        QVERIFY(QDir().mkpath(folder));
    const QString keep = folder + QStringLiteral("/keep.dcbak");
    const BackupError error = Backup::restore(backup, folder, folderHasDatabase ? bob.nativeHandle() : nullptr, keep);
    QVERIFY2(error.ok(), qPrintable(error.detail));
    QCOMPARE(QFileInfo::exists(keep), folderHasDatabase);

    TDM restored;
    QCOMPARE(restored.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
    restored.OpenQuery(QStringLiteral("SELECT UserName FROM UserInfo"));
    QCOMPARE(restored.DMQuery.recordCount(), 1);
    QCOMPARE(restored.DMQuery.fieldText(QStringLiteral("UserName")), QStringLiteral("Ann"));
    restored.DMQuery.close();
    QCOMPARE(titles(restored), QStringList{QStringLiteral("Ann's task")});
    QCOMPARE(IniFile(ProgramSettings::userSettingsPath(folder))
                 .readString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), QString()),
             QStringLiteral("Ann"));
}

void TestBackup::keepNewestRemovesOnlyOlderCopies()
{
    const QString folder = Backup::backupFolder(m_folder);
    QVERIFY(QDir().mkpath(folder));
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 58));
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        made.append(Backup::newBackupPath(folder, QStringLiteral("exit-"), start.addSecs(i)));
        TestFolders::writeFile(made.last(), "x");
    }
    // Two within the same millisecond still sort as made.
    made.append(Backup::newBackupPath(folder, QStringLiteral("exit-"), start.addSecs(4)));
    TestFolders::writeFile(made.last(), "x");
    const QString other = Backup::newBackupPath(folder, QStringLiteral("before-restore-"), start);
    TestFolders::writeFile(other, "x");

    QVERIFY(Backup::keepNewest(folder, QStringLiteral("exit-"), 3));
    QCOMPARE(Backup::listBackups(folder, QStringLiteral("exit-")), (QStringList{made[5], made[4], made[3]}));
    QVERIFY(QFileInfo::exists(other));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
