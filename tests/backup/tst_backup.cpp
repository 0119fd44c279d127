/*
 * Exercises backup and restore of a data folder on real SQLite files: a consistent copy during
 * writes, a round trip, refusal of unsuitable files, and cleanup of leftovers and old copies. Each
 * test starts from a fresh account that init builds through makeAccount and leaves open on m_dm.
 * The tests then write a backup, change the backup or the folder, restore, and compare file bytes,
 * permissions, folder listings and rows with what is expected. Backups are reshaped through alter,
 * which uses a plain SQLite connection, because opening them with TDM could upgrade their layout.
 */
#include "TestSupport.h"

#include "core/language/Language.h"
#include "core/storage/Backup.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"

#include "core/account/Account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = BackupError::Kind;

namespace {
// Returns just the nine permission bits, so results compare directly with octal values such as
// 0600. A failed stat gives -1, which equals no mode, so a missing file fails the comparison too.
int modeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}
} // namespace

// Qt Test runs the private slots as tests, apart from init and cleanup, which it calls around
// them, and the slots ending in _data, which supply the rows for the test of the same name.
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
    void restoreKeepsOnlyTheProgramsSchema_data();
    void restoreKeepsOnlyTheProgramsSchema();
    void leftoversOfAnInterruptedRunGoAtOpen();
    void restoreTakesTheBackupsAccount_data();
    void restoreTakesTheBackupsAccount();
    void keepNewestRemovesOnlyOlderCopies();

private:
    // A data folder with an account and its settings file, open on dm.
    void makeAccount(const QString& folder, const QString& name, TDM& dm);
    // The template database is the reference for the program's schema: restore and checkDatabase
    // are given this path, and programSchema reads the expected entries from it.
    QString templatePath() const { return ProgramSettings(m_folders->programFolder()).templateDatabasePath(); }
    // Runs statements on a file through a connection of its own.
    static void alter(const QString& file, const QStringList& statements, const QVariantList& params = {});
    // The files of the data folder, less the log of the open connection.
    QStringList folderFiles(const QString& folder) const;
    // Turns a backup into one of the first layout, as an early version made it.
    void makeFirstLayout(const QString& file) const;
    QStringList titles(TDM& dm);
    bool addTask(TDM& dm, const QString& title, int bodyBytes = 0);

    // Held by pointer so that init can build new ones for every run and cleanup can choose the
    // order in which they go.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    QString m_folder;
};

// Runs before every test function and again before every data row, so no row sees tasks, settings
// or files that an earlier row left in m_folder.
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
    // The data module has a database open below the folders that m_folders manages, so it is
    // destroyed before them.
    m_dm.reset();
    m_folders.reset();
}

// Leaves dm open on the new database, so the caller's TDM must outlive any use of its native
// handle. A failed check ends only this helper; Qt still records the failure against the running
// test.
void TestBackup::makeAccount(const QString& folder, const QString& name, TDM& dm)
{
    QDir().mkpath(folder);
    const ProgramSettings program(m_folders->programFolder());
    QVERIFY(Account::copyTemplates(program, folder).failedCopy == 0);
    // The shipped files are readable by all; the folder's copies by the owner only.
    for (const QString& file : {ProgramSettings::databasePath(folder), ProgramSettings::userSettingsPath(folder)})
        QCOMPARE(modeOf(file), 0600);
    QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
    QVERIFY(Account::addAccount(dm, name, QStringLiteral("secret")));
    // Puts the account's name into the settings file as well, so that a test can tell whose
    // settings a restore brought, apart from whose database.
    IniFile settings(ProgramSettings::userSettingsPath(folder));
    QVERIFY(settings.writeString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), name));
}

// Runs the statements in order, each committed on its own. The same params are bound to every
// statement, so a call that passes params should give statements with that many placeholders; the
// calls here pair them with a single statement.
void TestBackup::alter(const QString& file, const QStringList& statements, const QVariantList& params)
{
    {
        // The inner scope destroys the query and the database object before removeDatabase is
        // called. Qt requires this: a connection removed while such objects exist is reported as
        // still in use, and its queries stop working. Removal also frees the fixed name for the
        // next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements) {
            q.prepare(sql);
            for (const QVariant& param : params)
                q.addBindValue(param);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alter"));
}

QStringList TestBackup::folderFiles(const QString& folder) const
{
    // Hidden files are listed so that a forgotten temporary file, whose name starts with a dot,
    // makes a comparison fail. QDir sorts by name ignoring case by default, which is why the
    // expected lists put dcrndb.sp before DCRNUser.mms.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("dcrndb.sp-wal"));
    files.removeAll(QStringLiteral("dcrndb.sp-shm"));
    return files;
}

// Works by subtraction: it writes a real first-layout database, collects the names in it, and
// drops from the backup whatever has a name not found there. Rows in the remaining tables stay, so
// the result still holds the account and its tasks. Only names are compared, not definitions.
void TestBackup::makeFirstLayout(const QString& file) const
{
    const QString first = m_folders->programFolder() + QStringLiteral("first.sp");
    QFile::remove(first);
    // The reference is written anew on each call, after any file from an earlier call has been
    // removed.
    QVERIFY(TestFolders::writeFirstLayout(first));
    QStringList firstNames;
    {
        // Opened by the data module it would be upgraded: its names are read through a plain connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        db.setDatabaseName(first);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT name FROM sqlite_master"), db);
        while (q.next())
            firstNames.append(q.value(0).toString());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    QStringList drops;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // Virtual tables first: their own tables go with them.
        QSqlQuery q(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                   "AND name <> 'DaycairnBackup' ORDER BY sql LIKE 'CREATE VIRTUAL%' DESC"),
                    db);
        while (q.next()) {
            if (!firstNames.contains(q.value(1).toString()))
                drops.append(
                    QStringLiteral("DROP %1 IF EXISTS %2").arg(q.value(0).toString().toUpper(), q.value(1).toString()));
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    // The drops run only after the reading connection is closed. The version goes to 1 last, so
    // the file declares the layout that its tables now have.
    alter(file, drops + QStringList{QStringLiteral("PRAGMA user_version = 1")});
}

// Sorted by title, so callers compare with a list in alphabetical order, whatever order the tasks
// were added in. If the query did not open, the isOpen test ends the loop at once and the result
// is an empty list.
QStringList TestBackup::titles(TDM& dm)
{
    QStringList result;
    dm.OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskTitle"));
    for (dm.DMQuery.first(); dm.DMQuery.isOpen() && !dm.DMQuery.eof(); dm.DMQuery.next())
        result.append(dm.DMQuery.fieldText(QStringLiteral("TaskTitle")));
    dm.DMQuery.close();
    return result;
}

// The result is that of the commit. bodyBytes sets the size of the task's content, which lets
// tests make the database large enough for a copy in several steps, or put one very large row into
// it.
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
    // 40 tasks of 100 KiB make about 4 MB of content, enough for the copy to report progress more
    // than three times and so give the callback room to write in between. Numbers are padded to
    // two digits, from "base 00" to "base 39".
    for (int i = 0; i < 40; ++i)
        QVERIFY(addTask(*m_dm, QStringLiteral("base %1").arg(i, 2, 10, QLatin1Char('0')), 100 * 1024));
    TDM other;
    QCOMPARE(other.OpenDatabase(ProgramSettings::databasePath(m_folder)), TDM::OpenResult::Opened);
    // In both rows the backup reads through m_dm; only the connection that writes during the copy
    // differs.
    TDM& writer = sameConnection ? *m_dm : other;

    int pairs = 0;
    int steps = 0;
    const QString target = m_folders->programFolder() + QStringLiteral("copy.dcbak");
    // The progress callback is where the concurrent writes happen: each call commits one pair,
    // such as "pair 0 a" and "pair 0 b", and returns true to let the copy go on. Because the
    // writes run inside the callback, they fall between steps of the copy without a second thread.
    const BackupError error =
        Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), target, [&](qint64, qint64) {
            ++steps;
            TDM::Transaction work(writer);
            for (const char* half : {"a", "b"})
                writer.ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle) VALUES (?)"),
                               {QStringLiteral("pair %1 %2").arg(pairs).arg(QLatin1String(half))});
            // Counts committed pairs only, so pairs is both the number of the next pair and the
            // total that the copy can hold at most.
            pairs += work.commit() ? 1 : 0;
            return true;
        });
    QVERIFY2(error.ok(), qPrintable(error.detail));
    // Guards the test itself: a copy finished in one or two steps would leave hardly any writes in
    // between, and the comparison of halves would prove little.
    QVERIFY(steps > 3);
    QVERIFY(pairs > 3);

    BackupInfo info;
    const BackupError inspected = Backup::inspect(target, &info);
    QVERIFY2(inspected.ok(), qPrintable(inspected.detail));
    QCOMPARE(info.account, QStringLiteral("Ann"));
    QVERIFY(info.hasSettings);
    QCOMPARE(modeOf(target), 0600);

    TDM copy;
    QCOMPARE(copy.OpenDatabase(target), TDM::OpenResult::Opened);
    const QStringList copied = titles(copy);
    QCOMPARE(copied.filter(QStringLiteral("base ")).size(), 40);
    // The anchored patterns count the halves separately. A copy that caught a transaction midway
    // would hold, say, seven "a" titles and six "b" titles.
    const QStringList firstHalves = copied.filter(QRegularExpression(QStringLiteral("^pair \\d+ a$")));
    const QStringList secondHalves = copied.filter(QRegularExpression(QStringLiteral("^pair \\d+ b$")));
    QCOMPARE(firstHalves.size(), secondHalves.size());
    // Writes through the connection being copied reach the copy up to its last step.
    if (sameConnection)
        QVERIFY(firstHalves.size() >= pairs - 1);
    // The temporary name begins with a dot and contains ".part", so the hidden files have to be
    // listed to show that none is left beside the finished backup.
    QVERIFY(
        QDir(m_folders->programFolder()).entryList({QStringLiteral(".*.part*")}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestBackup::restoreRoundTrip()
{
    QVERIFY(addTask(*m_dm, QStringLiteral("kept")));
    const QString backup = m_folders->programFolder() + QStringLiteral("ann.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), backup).ok());
    // Taken before the settings are changed below, so these are the bytes that the backup holds
    // and that the restore has to bring back exactly.
    const QByteArray savedSettings = TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder));

    QVERIFY(addTask(*m_dm, QStringLiteral("added later")));
    {
        // The scope ends the IniFile object before the restore replaces the file it works on.
        IniFile settings(ProgramSettings::userSettingsPath(m_folder));
        QVERIFY(settings.writeString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), QStringLiteral("later")));
    }

    const QString keep = Backup::newBackupPath(m_folders->programFolder(), QStringLiteral("before-restore-"),
                                               QDateTime::currentDateTime());
    // m_dm stays open and its handle is passed in, as when the running program restores into its
    // own folder. The state being replaced goes to keep, which lies outside the data folder and so
    // does not show up in the listing at the end.
    const BackupError error = Backup::restore(backup, m_folder, m_dm->nativeHandle(), keep, templatePath());
    QVERIFY2(error.ok(), qPrintable(error.detail));

    // The running connection sees the restored rows, and the settings file is the saved one.
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("kept")});
    QCOMPARE(TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder)), savedSettings);
    QCOMPARE(Backup::checkDatabase(ProgramSettings::databasePath(m_folder), templatePath()).kind, Kind::None);
    // Reading again after closing and reopening shows that the restored rows are in the file
    // itself and not just visible to the connection that took part in the restore.
    m_dm->CloseDatabase();
    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(m_folder)), TDM::OpenResult::Opened);
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("kept")});

    // What was replaced is a backup itself.
    BackupInfo former;
    QVERIFY(Backup::inspect(keep, &former).ok());
    QVERIFY(QString::fromUtf8(former.settings).contains(QLatin1String("later")));
    TDM keptCopy;
    QCOMPARE(keptCopy.OpenDatabase(keep), TDM::OpenResult::Opened);
    // The copy in keep holds both tasks because it was made from the state just before the
    // restore, after "added later" was written.
    QCOMPARE(titles(keptCopy), (QStringList{QStringLiteral("added later"), QStringLiteral("kept")}));
    QCOMPARE(folderFiles(m_folder), (QStringList{QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
}

void TestBackup::restoreRefusesBadFiles_data()
{
    // fault selects the branch that spoils a good backup, kind is the expected BackupError::Kind
    // as an int, and reason is text that the error's detail must contain. An empty reason accepts
    // any detail, since every string contains the empty one.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << "text" << int(Kind::NotBackup) << "";
    QTest::newRow("a data folder's database") << "database" << int(Kind::NotBackup) << "";
    QTest::newRow("truncated") << "truncated" << int(Kind::Damaged) << "";
    QTest::newRow("other marker") << "marker" << int(Kind::NotBackup) << "";
    QTest::newRow("newer format") << "format" << int(Kind::Newer) << "";
    QTest::newRow("newer layout") << "layout" << int(Kind::Newer) << "";
    QTest::newRow("no account") << "account" << int(Kind::NoAccount) << "";
    QTest::newRow("settings not text") << "settings" << int(Kind::SettingsBroken) << "";
    QTest::newRow("missing") << "missing" << int(Kind::CannotRead) << "";
    // A backup is outside input: it brings rows, never code or a layout of its own.
    QTest::newRow("extra trigger") << "trigger" << int(Kind::Layout) << "an extra trigger Wipe";
    QTest::newRow("extra view") << "view" << int(Kind::Layout) << "an extra view Peek";
    QTest::newRow("extra column") << "column" << int(Kind::Layout) << "table TTask is not the program's";
    QTest::newRow("no search tables") << "search" << int(Kind::Layout) << "no table SearchChanged";
    QTest::newRow("no ICalUid, no sync state") << "sync" << int(Kind::Layout) << "no table ICalUid";
    QTest::newRow("older layout with an extra trigger") << "older" << int(Kind::Layout) << "an extra trigger Wipe";
    QTest::newRow("huge settings part") << "huge settings" << int(Kind::SettingsBroken) << "";
    QTest::newRow("huge account name") << "huge account" << int(Kind::NoAccount) << "too large";
}

// Writes a valid backup first and then spoils it in one way, so that the refusal can be traced to
// that one fault. After the refused restore, the folder, the open connection and the path for the
// kept copy must be as they were.
void TestBackup::restoreRefusesBadFiles()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QVERIFY(addTask(*m_dm, QStringLiteral("mine"), 64 * 1024));
    const QString file = m_folders->programFolder() + QStringLiteral("bad.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), file).ok());

    if (fault == QLatin1String("text")) {
        TestFolders::writeFile(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    } else if (fault == QLatin1String("database")) {
        // QFile::copy does not overwrite an existing file, so the backup has to be removed first.
        QFile::remove(file);
        QVERIFY(QFile::copy(ProgramSettings::databasePath(m_folder), file));
    } else if (fault == QLatin1String("truncated")) {
        const QByteArray whole = TestFolders::readFile(file);
        TestFolders::writeFile(file, whole.left(whole.size() / 2));
    } else if (fault == QLatin1String("marker")) {
        alter(file, {QStringLiteral("UPDATE DaycairnBackup SET Value = 'Other program' WHERE Name = 'Marker'")});
    } else if (fault == QLatin1String("format")) {
        alter(file, {QStringLiteral("UPDATE DaycairnBackup SET Value = '99' WHERE Name = 'Format'")});
    } else if (fault == QLatin1String("layout")) {
        alter(file, {QStringLiteral("PRAGMA user_version = 99")});
    } else if (fault == QLatin1String("account")) {
        alter(file, {QStringLiteral("DELETE FROM UserInfo")});
    } else if (fault == QLatin1String("settings")) {
        // The length is given because the constructor would otherwise stop at the zero byte. Ten
        // bytes cover "[A]", the line feed, "Key=", the zero byte and 0xff, a value that never
        // occurs in UTF-8.
        alter(file, {QStringLiteral("UPDATE DaycairnBackup SET Value = ? WHERE Name = 'Settings'")},
              {QByteArray("[A]\nKey=\0\xff\xfe", 10)});
    } else if (fault == QLatin1String("trigger") || fault == QLatin1String("older")) {
        // The older layout has to be made before the trigger is added: makeFirstLayout drops
        // whatever the first layout lacks, and would take Wipe with it.
        if (fault == QLatin1String("older"))
            makeFirstLayout(file);
        // If this trigger came along, every task inserted later would delete the other tasks,
        // leaving only the new one.
        alter(file, {QStringLiteral("CREATE TRIGGER Wipe AFTER INSERT ON TTask BEGIN "
                                    "DELETE FROM TTask WHERE TaskID <> new.TaskID; END")});
    } else if (fault == QLatin1String("view")) {
        alter(file, {QStringLiteral("CREATE VIEW Peek AS SELECT PWD FROM UserInfo")});
    } else if (fault == QLatin1String("column")) {
        alter(file, {QStringLiteral("ALTER TABLE TTask ADD COLUMN Extra TEXT")});
    } else if (fault == QLatin1String("search")) {
        alter(file, {QStringLiteral("DROP TABLE SearchText"), QStringLiteral("DROP TABLE SearchChanged"),
                     QStringLiteral("DROP TABLE SearchPending")});
    } else if (fault == QLatin1String("sync")) {
        alter(file, {QStringLiteral("DROP TABLE ICalUid"), QStringLiteral("DROP TABLE SyncState"),
                     QStringLiteral("DROP TABLE SyncCollection")});
    } else if (fault == QLatin1String("huge settings")) {
        // zeroblob lets SQLite produce the 209,715,200 bytes, so the test neither builds nor binds
        // a value of that size.
        alter(file, {QStringLiteral("UPDATE DaycairnBackup SET Value = zeroblob(200 * 1024 * 1024) "
                                    "WHERE Name = 'Settings'")});
    } else if (fault == QLatin1String("huge account")) {
        // The cast makes the value text instead of a blob, and the appended 'x' brings it to
        // 209,715,201 bytes.
        alter(file,
              {QStringLiteral("UPDATE UserInfo SET UserName = CAST(zeroblob(200 * 1024 * 1024) AS TEXT) || 'x'")});
    } else {
        // Serves the "missing" row. Any fault without a branch above also ends up here, so a new
        // row needs a branch of its own or it will test an absent file.
        QFile::remove(file);
    }

    // Both files are read after the backup was made and just before the restore, so the byte
    // comparisons below cover the restore alone.
    const QByteArray database = TestFolders::readFile(ProgramSettings::databasePath(m_folder));
    const QByteArray settings = TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder));
    const QString keep = m_folders->programFolder() + QStringLiteral("keep.dcbak");
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    // The memory mark is read right before and after this call, so what was used to craft the file
    // does not count towards the difference. The limit of 64 MiB lies well below the 200 MiB of
    // the oversized values.
    const BackupError error = Backup::restore(file, m_folder, m_dm->nativeHandle(), keep, templatePath());
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    QCOMPARE(int(error.kind), kind);
    QVERIFY2(error.detail.contains(reason), qPrintable(error.detail));
    // The message names the file as the fault, never the folder it was to go into.
    const QString message = error.message(LanguageStrings());
    QVERIFY(!message.isEmpty());
    QVERIFY2(!message.contains(QLatin1String("cannot be written")), qPrintable(message));
    // Nothing the size of a crafted value was read into memory (the high-water mark in kilobytes).
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, qPrintable(QString::number(after.ru_maxrss)));
    QCOMPARE(TestFolders::readFile(ProgramSettings::databasePath(m_folder)), database);
    QCOMPARE(TestFolders::readFile(ProgramSettings::userSettingsPath(m_folder)), settings);
    // Asked through the connection that was open during the attempt, which must still work and
    // show the folder's own task.
    QCOMPARE(titles(*m_dm), QStringList{QStringLiteral("mine")});
    // A refused restore replaces nothing, so it must not leave a copy of the former state either.
    QVERIFY(!QFileInfo::exists(keep));
    QCOMPARE(folderFiles(m_folder), (QStringList{QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
}

void TestBackup::restoreKeepsOnlyTheProgramsSchema_data()
{
    // shape names what is unusual about an otherwise valid backup. Unlike the rows of the refusal
    // test, each of these must restore successfully.
    QTest::addColumn<QString>("shape");
    QTest::newRow("header of a write-ahead log, a log file beside") << "wal";
    QTest::newRow("mostly free pages") << "free";
    QTest::newRow("a huge row") << "huge row";
    QTest::newRow("an older layout") << "older";
}

// Backups that hold the program's schema, in shapes that must not come along: the folder gets their rows in
// a compact file of exactly the program's schema.
void TestBackup::restoreKeepsOnlyTheProgramsSchema()
{
    QFETCH(QString, shape);
    QVERIFY(addTask(*m_dm, QStringLiteral("kept")));
    // The 24 MiB task serves two shapes: "free" deletes it again after the backup, while "huge
    // row" keeps it to show that a large task is still restored as ordinary data.
    if (shape == QLatin1String("free") || shape == QLatin1String("huge row"))
        QVERIFY(addTask(*m_dm, QStringLiteral("large"), 24 * 1024 * 1024));
    const QString file = m_folders->programFolder() + QStringLiteral("shaped.dcbak");
    QVERIFY(Backup::write(m_dm->nativeHandle(), ProgramSettings::userSettingsPath(m_folder), file).ok());
    if (shape == QLatin1String("wal")) {
        QFile header(file);
        QVERIFY(header.open(QIODevice::ReadWrite));
        // Bytes 18 and 19 of an SQLite header are the write and read versions, and the value 2 in
        // both declares write-ahead logging. The file put beside it is 4096 bytes of 'w', not a
        // real log.
        header.seek(18);
        header.write("\x02\x02", 2);
        header.close();
        TestFolders::writeFile(file + QStringLiteral("-wal"), QByteArray(4096, 'w'));
    } else if (shape == QLatin1String("free")) {
        // Deleting the row frees its pages but leaves them in the file, so the backup stays about
        // as large as before while holding little data.
        alter(file, {QStringLiteral("DELETE FROM TTask WHERE TaskTitle = 'large'")});
    } else if (shape == QLatin1String("older")) {
        makeFirstLayout(file);
    }
    // Restoring must leave the backup as it was: its bytes are compared afterwards, and no -shm
    // file, which SQLite makes when it opens a database in write-ahead mode, may appear beside it.
    const QByteArray backupBytes = TestFolders::readFile(file);

    // Into a folder without a database, as a new installation restores.
    ::umask(022);
    const QString folder = m_folders->programFolder() + QStringLiteral("restored");
    QVERIFY(QDir().mkpath(folder));
    // With no database in the folder there is no connection to pass and nothing to keep, hence the
    // null handle and the empty path.
    const BackupError error = Backup::restore(file, folder, nullptr, QString(), templatePath());
    QVERIFY2(error.ok(), qPrintable(error.detail));
    QCOMPARE(TestFolders::readFile(file), backupBytes);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-shm")));
    const QString database = ProgramSettings::databasePath(folder);
    // Under the umask of 022 set above, a file created with the usual 0666 would end up as 0644.
    // Finding 0600 therefore shows that the restore restricts the files itself.
    for (const QString& made : {database, ProgramSettings::userSettingsPath(folder)})
        QCOMPARE(modeOf(made), 0600);
    // Listed directly, not through folderFiles, and before any data module opens the database: at
    // this point not even log files may be there.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
    if (shape == QLatin1String("free"))
        QVERIFY2(QFileInfo(database).size() < 2 * 1024 * 1024, qPrintable(QString::number(QFileInfo(database).size())));

    QString schemaError;
    const QList<Backup::SchemaEntry> expected = Backup::programSchema(templatePath(), &schemaError);
    QVERIFY2(!expected.isEmpty(), qPrintable(schemaError));
    // Comes before the TDM below opens the file, because opening upgrades an older layout and
    // would hide a restore that had merely copied the old one.
    QCOMPARE(Backup::checkDatabase(database, templatePath()).kind, Kind::None);
    TDM restored;
    QCOMPARE(restored.OpenDatabase(database), TDM::OpenResult::Opened);
    QCOMPARE(titles(restored).contains(QStringLiteral("kept")), true);
    // "large" may appear for "huge row" alone: "free" deleted it from the backup, and the other
    // shapes never had it.
    QCOMPARE(titles(restored).contains(QStringLiteral("large")), shape == QLatin1String("huge row"));
    // The query's order has to match that of programSchema, as the entries are compared by
    // position. Equal counts together with equal names and SQL texts rule out both extra and
    // missing objects.
    restored.OpenQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    QCOMPARE(restored.DMQuery.recordCount(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(restored.DMQuery.value(i, 1).toString(), expected[i].name);
        QCOMPARE(restored.DMQuery.value(i, 3).toString(), expected[i].sql);
    }
}

// A copy that a killed backup or restore left is removed at the next open; one another run still works on stays.
void TestBackup::leftoversOfAnInterruptedRunGoAtOpen()
{
    // Closed first because the removal under test happens when the database is opened.
    m_dm->CloseDatabase();
    QVERIFY(Backup::makeBackupFolder(m_folder));
    QCOMPARE(modeOf(Backup::backupFolder(m_folder)), 0700);
    // The names to be recognised start with a dot and end in a dot, twelve hexadecimal digits and
    // ".part". Their -wal and -shm files count as leftovers too, even when the .part file itself
    // is gone, as with ".gone.dcbak".
    const QString left = m_folder + QStringLiteral("/.dcrndb.sp.0123456789ab.part");
    const QString leftBackup = Backup::backupFolder(m_folder) + QStringLiteral("/.exit-1.dcbak.ba9876543210.part");
    const QString working = Backup::backupFolder(m_folder) + QStringLiteral("/.mine.dcbak.aaaaaaaaaaaa.part");
    for (const QString& file : {left, leftBackup, working, left + QStringLiteral("-wal"), left + QStringLiteral("-shm"),
                                m_folder + QStringLiteral("/.gone.dcbak.cccccccccccc.part-wal")})
        TestFolders::writeFile(file, "x");
    const QString mine = m_folder + QStringLiteral("/.notes.part"); // not a name this program makes
    TestFolders::writeFile(mine, "x");
    // An flock lock belongs to the open file description, so this one conflicts with an attempt to
    // lock the file through another descriptor even within the same process. That lets the test
    // play the part of another run. It has to be held until OpenDatabase has returned, and closing
    // the descriptor releases it.
    const int fd = ::open(QFile::encodeName(working).constData(), O_RDONLY);
    QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);

    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(m_folder)), TDM::OpenResult::Opened);
    ::close(fd);
    QCOMPARE(folderFiles(m_folder),
             (QStringList{QStringLiteral(".notes.part"), QStringLiteral("dcrndb.sp"), QStringLiteral("DCRNUser.mms")}));
    // Of the two files placed in the backup folder, only the locked one remains.
    QCOMPARE(QDir(Backup::backupFolder(m_folder)).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(working).fileName()});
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
    // Declared outside the branch so that Bob's connection is still open while the restore uses
    // its handle. In the other row it is never opened and a null handle is passed.
    TDM bob;
    if (folderHasDatabase)
        makeAccount(folder, QStringLiteral("Bob"), bob);
    else
        QVERIFY(QDir().mkpath(folder));
    const QString keep = folder + QStringLiteral("/keep.dcbak");
    const BackupError error =
        Backup::restore(backup, folder, folderHasDatabase ? bob.nativeHandle() : nullptr, keep, templatePath());
    QVERIFY2(error.ok(), qPrintable(error.detail));
    // A keep path is passed in both rows, but the copy is made only where a database was there to
    // be replaced.
    QCOMPARE(QFileInfo::exists(keep), folderHasDatabase);

    TDM restored;
    QCOMPARE(restored.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
    restored.OpenQuery(QStringLiteral("SELECT UserName FROM UserInfo"));
    // Exactly one row shows that Bob's account was replaced by Ann's and not joined by it.
    QCOMPARE(restored.DMQuery.recordCount(), 1);
    QCOMPARE(restored.DMQuery.fieldText(QStringLiteral("UserName")), QStringLiteral("Ann"));
    restored.DMQuery.close();
    QCOMPARE(titles(restored), QStringList{QStringLiteral("Ann's task")});
    // makeAccount wrote the owner's name into each settings file, so reading "Ann" here shows that
    // the settings came from the backup along with the database.
    QCOMPARE(IniFile(ProgramSettings::userSettingsPath(folder))
                 .readString(QStringLiteral("BACKUPTEST"), QStringLiteral("Owner"), QString()),
             QStringLiteral("Ann"));
}

void TestBackup::keepNewestRemovesOnlyOlderCopies()
{
    const QString folder = Backup::backupFolder(m_folder);
    QVERIFY(QDir().mkpath(folder));
    // The third of the five times, two seconds on, already falls in the next year, so the names
    // have to sort correctly across a change of every part of the date.
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 58));
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        made.append(Backup::newBackupPath(folder, QStringLiteral("exit-"), start.addSecs(i)));
        TestFolders::writeFile(made.last(), "x");
    }
    // Two within the same millisecond still sort as made.
    made.append(Backup::newBackupPath(folder, QStringLiteral("exit-"), start.addSecs(4)));
    TestFolders::writeFile(made.last(), "x");
    // Carries the earliest time but another prefix, so it would be among the first to go if
    // keepNewest looked at age alone.
    const QString other = Backup::newBackupPath(folder, QStringLiteral("before-restore-"), start);
    TestFolders::writeFile(other, "x");

    QVERIFY(Backup::keepNewest(folder, QStringLiteral("exit-"), 3));
    // Of the six copies, made[0] to made[2] are removed. The list runs from newest to oldest, with
    // made[5] ahead of made[4] despite their equal times.
    QCOMPARE(Backup::listBackups(folder, QStringLiteral("exit-")), (QStringList{made[5], made[4], made[3]}));
    QVERIFY(QFileInfo::exists(other));
}

// Runs the tests under a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
