/*
 * Exercises the data module on real SQLite files: opening and upgrading them, running statements,
 * editing single rows and translating date literals. The module is already connected to a new
 * database when a test starts, and a test that needs the file to itself closes it first. Query
 * results are read through DMQuery, which the next OpenQuery reuses, so values have to be read
 * before that call. Where a test needs a view of the file apart from the module, it opens a second
 * named Qt connection inside a block, because connection and query objects must be gone before
 * removeDatabase is called.
 */
#include "TestSupport.h"

#include "core/storage/Backup.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <limits>

namespace {
// A Qt message handler is a plain function and can capture nothing, so the lines it collects go to
// a variable of the file.
QStringList g_log;

// Takes only the SQL category, so that other messages arriving meanwhile do not upset the count of
// logged statements.
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("daycairn.sql"))
        g_log.append(message);
}
} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void openMissingFileKeepsConnection();
    void openNonDatabaseFails();
    void lockedFileIsBusyNotDamaged();
    void olderLayoutIsUpgradedWhenOpened();
    void failedUpgradeLeavesFileAsItWas();
    void failedQueryLeavesQueryClosed();
    void execSqlCountsRows();
    void saveByFilterAppendsThenUpdates();
    void userTextTravelsAsParameter();
    void bodiesAreStoredAsBytes();
    void rowsReadBackAsTheDriverGivesThem_data();
    void rowsReadBackAsTheDriverGivesThem();
    void dateLiterals_data();
    void dateLiterals();
    void dateRangeQuery();
    void guidHasRegistryForm();
    void statementsAreLoggedWithoutValues();

private:
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    QString m_database;
};

void TestDataModule::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_database = ProgramSettings::databasePath(m_folders->dataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(m_database), TDM::OpenResult::Opened);
}

void TestDataModule::cleanup()
{
    // The module goes first, so the database is closed before the folder object that holds its
    // file is destroyed.
    m_dm.reset();
    m_folders.reset();
}

// A file another program keeps locked past the wait is told as busy, by the data module and by the check, never as
// a file that is damaged or no database.
void TestDataModule::lockedFileIsBusyNotDamaged()
{
    // The module's own connection has to be closed, or the second one could not count on getting
    // the exclusive lock.
    m_dm->CloseDatabase();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(m_database);
        QVERIFY(holder.open());
        QSqlQuery q(holder);
        // In this mode SQLite does not release its file locks when a transaction ends, and BEGIN
        // EXCLUSIVE takes the lock at once instead of at the first write. Together they stand in
        // for another program that will not let go.
        QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM TTask")) && q.next());
        // Ends the running SELECT, so that no open statement stands in the way of the rollback
        // further down.
        q.finish();

        // A short limit keeps the test from waiting long. It is set through the class and not on
        // m_dm, so it would carry over into later tests; the larger value is therefore set again
        // below.
        TDM::setBusyLimit(300);
        QCOMPARE(m_dm->OpenDatabase(m_database), TDM::OpenResult::Failed);
        QVERIFY(m_dm->lastErrorBusy());
        QVERIFY2(m_dm->lastError().contains(QLatin1String("another program is using the data folder")) &&
                     !m_dm->lastError().contains(QLatin1String("not a database")),
                 qPrintable(m_dm->lastError()));
        const BackupError checked =
            Backup::checkDatabase(m_database, ProgramSettings(m_folders->programFolder()).templateDatabasePath());
        QCOMPARE(checked.kind, BackupError::Kind::Busy);
        TDM::setBusyLimit(60000);
        holder.rollback();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QCOMPARE(m_dm->OpenDatabase(m_database), TDM::OpenResult::Opened);
    // A successful open must also clear the busy mark left by the failed one.
    QVERIFY(!m_dm->lastErrorBusy());
}

// SQLite by default creates a file it is asked to open and does not find. Here the answer must be
// NoFile instead, and the call changes nothing: a connection that was open stays on its old path,
// and a closed module stays closed.
void TestDataModule::openMissingFileKeepsConnection()
{
    QCOMPARE(m_dm->OpenDatabase(m_folders->dataFolder() + QStringLiteral("/none.sp")), TDM::OpenResult::NoFile);
    QVERIFY(m_dm->isConnected());
    QCOMPARE(m_dm->databasePath(), m_database);

    m_dm->CloseDatabase();
    QCOMPARE(m_dm->OpenDatabase(m_folders->dataFolder() + QStringLiteral("/none.sp")), TDM::OpenResult::NoFile);
    QVERIFY(!m_dm->isConnected());
}

void TestDataModule::openNonDatabaseFails()
{
    const QString garbage = m_folders->dataFolder() + QStringLiteral("/garbage.sp");
    // The length is given because the text contains a zero byte, where a plain C string would end.
    // The 26 bytes are 22 letters and blanks, three control bytes and the closing zero; repeated
    // 200 times they make 5200.
    TestFolders::writeFile(garbage, QByteArray("this is not a database\0\x01\x02", 26).repeated(200));
    QCOMPARE(m_dm->OpenDatabase(garbage), TDM::OpenResult::Failed);
    // Unlike with a file that is not there, the connection made in init is gone once an existing
    // file has failed to open.
    QVERIFY(!m_dm->isConnected());
    QVERIFY(!m_dm->lastError().isEmpty());

    // An SQLite file without our tables is not taken either.
    const QString foreign = m_folders->dataFolder() + QStringLiteral("/foreign.sp");
    QVERIFY(QFile::copy(m_database, foreign));
    QCOMPARE(m_dm->OpenDatabase(foreign), TDM::OpenResult::Opened);
    // The copy is a valid SQLite file and opens at first. With one table dropped, the next open
    // must refuse it and name that table in the error.
    QVERIFY(m_dm->ExecSql(QStringLiteral("DROP TABLE TPlan")) == 0);
    m_dm->CloseDatabase();
    QCOMPARE(m_dm->OpenDatabase(foreign), TDM::OpenResult::Failed);
    QVERIFY(m_dm->lastError().contains(QStringLiteral("TPlan")));
}

void TestDataModule::olderLayoutIsUpgradedWhenOpened()
{
    m_dm->CloseDatabase();
    const QString older = m_folders->dataFolder() + QStringLiteral("/older.sp");
    QVERIFY(TestFolders::writeFirstLayout(older));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(older);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO TTask (TaskTitle) VALUES ('kept')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO TPlan (PlanTitle) VALUES ('kept too')")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    QCOMPARE(m_dm->OpenDatabase(older), TDM::OpenResult::Opened);
    m_dm->OpenQuery(QStringLiteral("PRAGMA user_version"));
    QCOMPARE(m_dm->DMQuery.fieldByName(QStringLiteral("user_version")).toInt(), TDM::SchemaVersion);
    // The rows are as they were, and every one waits to be read into the search index.
    m_dm->OpenQuery(QStringLiteral("SELECT (SELECT TaskTitle FROM TTask) AS t, (SELECT PlanTitle FROM TPlan) AS p, "
                                   "(SELECT COUNT(*) FROM SearchPending) + (SELECT COUNT(*) FROM SearchText) AS n, "
                                   "(SELECT COUNT(*) FROM ICalUid) + (SELECT COUNT(*) FROM SyncState) AS e"));
    QCOMPARE(m_dm->DMQuery.fieldText(QStringLiteral("t")), QStringLiteral("kept"));
    QCOMPARE(m_dm->DMQuery.fieldText(QStringLiteral("p")), QStringLiteral("kept too"));
    // The two rows added above may wait in SearchPending or have reached SearchText already, so
    // both tables are counted together. At least 2 is asked for and not exactly 2, which leaves
    // room for other rows.
    QVERIFY(m_dm->DMQuery.fieldByName(QStringLiteral("n")).toInt() >= 2);
    // The tables for calendar ids and sync state must be there after the upgrade, and empty.
    QCOMPARE(m_dm->DMQuery.fieldByName(QStringLiteral("e")).toInt(), 0);
}

void TestDataModule::failedUpgradeLeavesFileAsItWas()
{
    m_dm->CloseDatabase();
    const QString older = m_folders->dataFolder() + QStringLiteral("/older.sp");
    QVERIFY(TestFolders::writeFirstLayout(older));
    {
        // A table of the name a later step makes: that step fails half-way.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(older);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE SyncCollection (Whatever TEXT)")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    // Read after the second connection is closed and before the module touches the file, so the
    // bytes are exactly what the upgrade starts from.
    const QByteArray before = TestFolders::readFile(older);

    QCOMPARE(m_dm->OpenDatabase(older), TDM::OpenResult::Failed);
    QVERIFY(!m_dm->isConnected());
    QVERIFY2(m_dm->lastError().contains(QStringLiteral("brought up to date")), qPrintable(m_dm->lastError()));
    // Equal bytes mean that the steps before the failing one were undone too. The comparison
    // covers user_version as well, which SQLite keeps in the file header, so the file still counts
    // as the older layout.
    QCOMPARE(TestFolders::readFile(older), before);
}

void TestDataModule::failedQueryLeavesQueryClosed()
{
    // A query that works comes first, so that its rows would still be readable if the failing one
    // left the data set as it was. Reading from the closed set must throw and not give old or
    // empty values.
    m_dm->OpenQuery(QStringLiteral("SELECT * FROM TModule"));
    QVERIFY(m_dm->DMQuery.isOpen());
    m_dm->OpenQuery(QStringLiteral("SELECT * FROM NoSuchTable"));
    QVERIFY(!m_dm->DMQuery.isOpen());
    QVERIFY_THROWS_EXCEPTION(DataError, m_dm->DMQuery.recordCount());
    QVERIFY_THROWS_EXCEPTION(DataError, m_dm->DMQuery.fieldByName(QStringLiteral("ModuleID")));
}

void TestDataModule::execSqlCountsRows()
{
    QCOMPARE(m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle, TaskDisplay) VALUES ('a', 'Y')")), 1);
    QCOMPARE(m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle, TaskDisplay) VALUES ('b', 'Y')")), 1);
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus='2' WHERE TaskDisplay='Y'")), 2);
    QCOMPARE(m_dm->ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskID=999")), 0);
    // A statement that fails counts 0, just like the DELETE above that matched no row. lastError
    // is what tells the two apart.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("DELETE FROM NoSuchTable")), 0);
    QVERIFY(!m_dm->lastError().isEmpty());

    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask ORDER BY TaskID"));
    QCOMPARE(m_dm->DMQuery.recordCount(), 2);
    QStringList titles;
    for (m_dm->DMQuery.first(); !m_dm->DMQuery.eof(); m_dm->DMQuery.next())
        titles.append(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")));
    QCOMPARE(titles, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

void TestDataModule::saveByFilterAppendsThenUpdates()
{
    const QString guid = TDM::NewGuid();
    TableRow row(*m_dm, QStringLiteral("TTask"));
    // Finding no row is not a failure: open gives true and isEmpty tells that post will add a row.
    // The guid is then set as a field as well, so that the row can be found by it later.
    QVERIFY(row.open(QStringLiteral("TaskAutoID"), guid));
    QVERIFY(row.isEmpty());
    row.setField(QStringLiteral("TaskAutoID"), guid);
    row.setField(QStringLiteral("TaskTitle"), QStringLiteral("First"));
    QVERIFY(row.post());
    const qint64 key = row.rowId();
    QVERIFY(key > 0);

    // A second post from the same editor changes the row its first post added.
    row.setField(QStringLiteral("TaskTitle"), QStringLiteral("Second"));
    QVERIFY(row.post());
    // The same key, and the single row counted below, show that the second post updated the row
    // and did not add another.
    QCOMPARE(row.rowId(), key);

    m_dm->OpenQuery(QStringLiteral("SELECT TaskID, TaskTitle FROM TTask"));
    QCOMPARE(m_dm->DMQuery.recordCount(), 1);
    QCOMPARE(m_dm->DMQuery.fieldByName(QStringLiteral("TaskID")).toLongLong(), key);
    QCOMPARE(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Second"));

    TableRow byKey(*m_dm, QStringLiteral("TTask"));
    QVERIFY(byKey.open(QStringLiteral("TaskID"), key));
    QVERIFY(!byKey.isEmpty());
    QCOMPARE(byKey.fieldText(QStringLiteral("TaskAutoID")), guid);

    // Only the tables and fields of the layout are reachable.
    TableRow bad(*m_dm, QStringLiteral("sqlite_master"));
    QVERIFY(!bad.open(QStringLiteral("name"), QStringLiteral("x")));
    // Table and field names become part of the SQL text, as they cannot be bound like values, so
    // they must be checked against the known layout. open answers an unknown name with false,
    // setField with an exception.
    QVERIFY(!row.open(QStringLiteral("TaskID; DROP TABLE TTask"), 1));
    QVERIFY_THROWS_EXCEPTION(DataError, row.setField(QStringLiteral("NoSuchField"), 1));
}

void TestDataModule::userTextTravelsAsParameter()
{
    // The title tries the quotes, a second statement, a comment and a date literal between #
    // signs. It must come back unchanged, so neither SQL nor the date translation may touch a
    // bound value.
    const QString title = QStringLiteral("Bob's \"plan\"'); DROP TABLE TTask; -- #2024-01-01#");
    QCOMPARE(m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle) VALUES (?)"), {title}), 1);
    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask WHERE TaskTitle = ?"), {title});
    QCOMPARE(m_dm->DMQuery.recordCount(), 1);
    QCOMPARE(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")), title);
}

void TestDataModule::bodiesAreStoredAsBytes()
{
    // The length has to be given because of the zero byte in the middle. The 38 bytes are the 37
    // written out plus the closing zero, and all of them must survive the round trip.
    QByteArray body("<html><body>\xE4\xB8\xAD \0 bytes</body></html>", 38);
    TableRow row(*m_dm, QStringLiteral("TPlan"));
    const QString guid = TDM::NewGuid();
    QVERIFY(row.open(QStringLiteral("PlanAutoID"), guid));
    row.setField(QStringLiteral("PlanAutoID"), guid);
    row.setField(QStringLiteral("PlanContent"), body);
    QVERIFY(row.post());

    TableRow again(*m_dm, QStringLiteral("TPlan"));
    QVERIFY(again.open(QStringLiteral("PlanAutoID"), guid));
    QCOMPARE(again.fieldBytes(QStringLiteral("PlanContent")), body);
    // A field that was not set before post reads back as null.
    QVERIFY(again.field(QStringLiteral("ZJ1")).isNull());
}

void TestDataModule::rowsReadBackAsTheDriverGivesThem_data()
{
    QTest::addColumn<QVariantList>("values"); // stored one a row through parameters
    QTest::addColumn<QString>("fill");        // else a statement that fills the field v of table Probe

    // A null that still has the type of a text, next to the QVariant() below that has no type.
    // Both stand beside empty texts, so a mix-up of null and empty shows.
    const QVariant nullText(QMetaType(QMetaType::QString));
    QTest::newRow("null and empty texts") << QVariantList{nullText,   QStringLiteral(""), QStringLiteral("x"),
                                                          QVariant(), QStringLiteral(""), QStringLiteral("x"),
                                                          nullText}
                                          << QString();
    // The neighbours 536870911 and 536870912 and both limits of qint64 would reveal a number cut
    // to a narrower kind on the way.
    QTest::newRow("integers") << QVariantList{qint64(0),
                                              qint64(1),
                                              qint64(-1),
                                              qint64((1 << 29) - 1),
                                              qint64(1 << 29),
                                              std::numeric_limits<qint64>::max(),
                                              std::numeric_limits<qint64>::min()}
                              << QString();
    QTest::newRow("reals") << QVariantList{1.5, -2.25, 1e300, 0.0} << QString();
    QTest::newRow("bytes") << QVariantList{QByteArray("a\0b", 3), QByteArray("x"), QByteArray("a\0b", 3)} << QString();
    QTest::newRow("kinds mixed in one field")
        << QVariantList{qint64(7), QStringLiteral("7"), 7.5, QByteArray("7"), QVariant(), qint64(-7)} << QString();
    // n starts at 1 and grows while i is below 5000, so the last row added is 5000 and the
    // statement inserts exactly that many, the count the test expects. %1 takes the expression for
    // the value.
    const QString rows =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                       "INSERT INTO Probe (v) SELECT %1 FROM n");
    // i % 28 + 1 runs from 1 to 28, so 5000 rows share 28 texts: row 1 gets 2024-03-02, row 27
    // gets 2024-03-28 and row 28 gets 2024-03-01.
    QTest::newRow("repeating dates") << QVariantList()
                                     << rows.arg(QStringLiteral("printf('2024-03-%02d 00:00:00', i % 28 + 1)"));
    QTest::newRow("distinct texts") << QVariantList() << rows.arg(QStringLiteral("hex(randomblob(19))"));
    // The first 3000 rows hold one text and the other 2000 a random one each, so the field changes
    // its character part of the way through.
    QTest::newRow("texts turning distinct")
        << QVariantList() << rows.arg(QStringLiteral("CASE WHEN i <= 3000 THEN 'same' ELSE hex(randomblob(8)) END"));
}

// Whatever the data set keeps a field in, a row reads back as the driver itself gives it: type, null or not,
// value.
void TestDataModule::rowsReadBackAsTheDriverGivesThem()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, fill);
    // The field is declared without a type, so SQLite keeps each value in the type it was given,
    // and numbers, texts, bytes and nulls can stand in one column.
    m_dm->ExecSql(QStringLiteral("CREATE TABLE Probe (v)"));
    QVERIFY2(m_dm->lastError().isEmpty(), qPrintable(m_dm->lastError()));
    for (const QVariant& value : values)
        QCOMPARE(m_dm->ExecSql(QStringLiteral("INSERT INTO Probe (v) VALUES (?)"), {value}), 1);
    if (!fill.isEmpty())
        QCOMPARE(m_dm->ExecSql(fill), 5000);

    // Both readers use this same statement. Without the order by rowid they could not be compared
    // row by row.
    const QString select = QStringLiteral("SELECT v FROM Probe ORDER BY rowid");
    m_dm->OpenQuery(select);
    DataSet& rows = m_dm->DMQuery;
    QVERIFY(rows.isOpen());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(m_database);
        QVERIFY(db.open());
        QSqlQuery reference(db);
        QVERIFY(reference.exec(select));
        int row = 0;
        for (rows.first(); !rows.eof(); rows.next(), ++row) {
            QVERIFY(reference.next());
            const QVariant expected = reference.value(0);
            const QVariant read = rows.fieldByName(QStringLiteral("v"));
            // Type and null state are compared by themselves, because QVariant can call numbers of
            // different types equal.
            QCOMPARE(read.metaType(), expected.metaType());
            QCOMPARE(read.isNull(), expected.isNull());
            QCOMPARE(read, expected);
            // QString treats a null and an empty text as equal, so this difference needs a check
            // of its own.
            QCOMPARE(read.toString().isNull(), expected.toString().isNull());
            // Access by row and column must agree with reading through the cursor.
            QCOMPARE(rows.value(row, 0), expected);
        }
        // The reference must be at its end too, so the data set has dropped no rows.
        QVERIFY(!reference.next());
        QCOMPARE(row, rows.recordCount());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
}

void TestDataModule::dateLiterals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");
    // A date without a time becomes midnight, so that it has the same form as a literal with one.
    QTest::newRow("date") << "a <=#2024-03-05# and b>=#2024-02-29#"
                          << "a <='2024-03-05 00:00:00' and b>='2024-02-29 00:00:00'" << true;
    QTest::newRow("date and time") << "a >= #2024-03-05 13:45:10#"
                                   << "a >= '2024-03-05 13:45:10'" << true;
    // The first # pair lies inside a quoted text and is data, so it stays; only the second is
    // translated.
    QTest::newRow("inside quotes") << "t = 'x#2024-03-05#y' and d=#2024-03-05#"
                                   << "t = 'x#2024-03-05#y' and d='2024-03-05 00:00:00'" << true;
    QTest::newRow("no literal") << "SELECT 1"
                                << "SELECT 1" << true;
    // February 2024 ends on the 29th, so this is no date. The statement comes back unchanged and
    // the flag turns false, as in the two rows after it.
    QTest::newRow("not a date") << "a = #2024-02-30#"
                                << "a = #2024-02-30#" << false;
    QTest::newRow("unclosed") << "a = #2024-02-01"
                              << "a = #2024-02-01" << false;
    QTest::newRow("year not digits") << "a = #abcd-09-08#"
                                     << "a = #abcd-09-08#" << false;
}

void TestDataModule::dateLiterals()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(bool, ok);
    // Starts as true, so the failing rows show that the function itself sets it to false.
    bool translated = true;
    QCOMPARE(TDM::translateDateLiterals(sql, &translated), expected);
    QCOMPARE(translated, ok);
}

void TestDataModule::dateRangeQuery()
{
    struct Task
    {
        const char* title;
        QDate start;
        QDate end;
    };
    // The five tasks cover the positions a span can have around 5 March. "before" ends on the 4th
    // and fails the second condition, "after" starts on the 6th and fails the first, and the other
    // three touch the day.
    const Task tasks[] = {{"before", {2024, 3, 1}, {2024, 3, 4}},
                          {"ends on day", {2024, 3, 1}, {2024, 3, 5}},
                          {"on day", {2024, 3, 5}, {2024, 3, 5}},
                          {"starts on day", {2024, 3, 5}, {2024, 3, 9}},
                          {"after", {2024, 3, 6}, {2024, 3, 9}}};
    for (const Task& t : tasks) {
        QCOMPARE(
            m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle, TaskStartDate, TaskEndDate) VALUES (?,?,?)"),
                          {QLatin1String(t.title), DateText::storedDate(t.start), DateText::storedDate(t.end)}),
            1);
    }
    // The dates are compared as text. "ends on day" is found only if storedDate writes the form of
    // the translated literal: "2024-03-05" without a time would sort before "2024-03-05 00:00:00".
    m_dm->OpenQuery(QStringLiteral("SELECT TaskTitle FROM TTask WHERE TaskStartDate <=#2024-03-05# and "
                                   "TaskEndDate>=#2024-03-05# ORDER BY TaskID"));
    QStringList found;
    for (m_dm->DMQuery.first(); !m_dm->DMQuery.eof(); m_dm->DMQuery.next())
        found.append(m_dm->DMQuery.fieldText(QStringLiteral("TaskTitle")));
    QCOMPARE(found,
             QStringList({QStringLiteral("ends on day"), QStringLiteral("on day"), QStringLiteral("starts on day")}));

    // A literal that is no date fails the statement instead of matching nothing silently.
    m_dm->OpenQuery(QStringLiteral("SELECT * FROM TTask WHERE TaskStartDate <= #2024-13-01#"));
    QVERIFY(!m_dm->DMQuery.isOpen());
}

void TestDataModule::guidHasRegistryForm()
{
    const QString guid = TDM::NewGuid();
    // The form is braces around 8, 4, 4, 4 and 12 hex digits, with capital letters only.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                 .match(guid)
                 .hasMatch(),
             qPrintable(guid));
    QVERIFY(TDM::NewGuid() != guid);
}

void TestDataModule::statementsAreLoggedWithoutValues()
{
    QVERIFY(!lcSql().isDebugEnabled()); // off unless asked for
    g_log.clear();
    // The category is switched on before the handler goes in and off again after it is taken out,
    // so later tests run without SQL logging.
    QLoggingCategory::setFilterRules(QStringLiteral("daycairn.sql.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    m_dm->ExecSql(QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES (?, ?)"),
                  {QStringLiteral("alice"), QStringLiteral("s3cret-password")});
    // The former handler is put back before the checks, so that messages they cause take their
    // normal way.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("daycairn.sql.debug=false"));
    QCOMPARE(g_log.size(), 1);
    QVERIFY(g_log.first().contains(QStringLiteral("INSERT INTO UserInfo")));
    // The values are bound as parameters, so the logged statement may show their placeholders but
    // no part of the password.
    QVERIFY(!g_log.first().contains(QStringLiteral("s3cret")));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
