/*
 * Runs the sample-data tool as a separate process and judges it by its exit code, its error output
 * and the files it leaves behind. One test has it build a full data folder, then opens the
 * database through TDM and counts tasks, calendar items, series and plans with SQL. The other
 * expects exit code 1 when the tool can't accept the folder arguments. Both start the tool through
 * runTool() and work in a TestFolders of their own.
 */
#include "TestSupport.h"

#include "core/account/PasswordHash.h"
#include "core/calendar/Recurrence.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QProcess>
#include <QtTest>

class TestSampleData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesFolderWithEveryKind();
    void refusesExistingAccount();

private:
    static int runTool(const QStringList& args, QByteArray* errors = nullptr);
};

// Gives the exit code, or -1 if the tool did not start, crashed or ran longer than two minutes.
// After a failed wait, errors stays as the caller passed it.
int TestSampleData::runTool(const QStringList& args, QByteArray* errors)
{
    QProcess process;
    process.start(QStringLiteral(SAMPLEDATA_TOOL), args);
    if (!process.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestSampleData::makesFolderWithEveryKind()
{
    TestFolders folders;
    const QString folder = folders.dataFolder() + QStringLiteral("/sample");
    QByteArray errors;
    // The quote in the password and the leap day as date are deliberate edge values; the password
    // is verified against the stored hash below.
    QCOMPARE(
        runTool({"--program-folder", folders.programFolder(), "--folder", folder, "--tasks", "120", "--events", "60",
                 "--plans", "24", "--seed", "7", "--password", "pa'ss", "--date", "2024-02-29", "--register"},
                &errors),
        0);
    QVERIFY2(errors.isEmpty(), errors.constData());

    TDM dm;
    QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
    dm.OpenQuery(QStringLiteral("SELECT UserName, PWD FROM UserInfo"));
    QCOMPARE(dm.DMQuery.recordCount(), 1);
    QCOMPARE(PasswordHash::verify(dm.DMQuery.fieldText(QStringLiteral("PWD")), QStringLiteral("pa'ss")),
             PasswordHash::Check::Correct);

    // A task with a missing or reversed date fails the comparison and drops out, so the full 120
    // also proves that the dates are in order.
    dm.OpenQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM TTask WHERE TaskDisplay='Y' AND TaskStartDate <= TaskEndDate"));
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 120);
    // SQLite gives 1 or 0 for a comparison, so the sum counts the rows with EventType 1.
    dm.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n, SUM(EventType=1) AS r FROM TTask WHERE CalDisplay='Y'"));
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 60);
    QVERIFY(dm.DMQuery.fieldByName(QStringLiteral("r")).toInt() > 0);
    // Places with letters beyond ASCII are stored as written, in the spread items as in the demonstration week.
    dm.OpenQuery(QStringLiteral("SELECT SUM(TaskLocation = ?) AS right, SUM(TaskLocation LIKE ?) AS wrong FROM TTask"),
                 {QStringLiteral("Café Aurora"), QStringLiteral("%Ã%")});
    // The demonstration week has this place once, so a second one has to come from the spread
    // items.
    QVERIFY(dm.DMQuery.fieldByName(QStringLiteral("right")).toInt() > 1);
    // The é of "Café" is two bytes in UTF-8; read as single characters they would show up as "Ã©",
    // which the LIKE pattern finds.
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("wrong")).toInt(), 0);
    // The demonstration week: a series with one exception and one changed occurrence, both naming their pattern.
    dm.OpenQuery(QStringLiteral("SELECT c.EventType AS kind, c.RepeatIndex AS n, p.RepeatStr AS rule FROM TTask c "
                                "JOIN TTask p ON p.TaskAutoID = c.ParentTaskID AND p.EventType = 1 "
                                "WHERE c.CalDisplay='Y' ORDER BY c.EventType"));
    // The join drops a row whose parent is missing or is not a pattern, so two rows prove both
    // links. Sorting by EventType puts kind 3 before kind 4.
    QCOMPARE(dm.DMQuery.recordCount(), 2);
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("kind")).toInt(), 3);
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 22);
    QVERIFY(Recurrence::isValidRule(dm.DMQuery.fieldText(QStringLiteral("rule"))));
    dm.DMQuery.next();
    QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("kind")).toInt(), 4);
    dm.OpenQuery(QStringLiteral("SELECT ModuleID, COUNT(*) AS n, SUM(PlanStartDate IS NULL) AS undated FROM TPlan "
                                "GROUP BY ModuleID ORDER BY ModuleID"));
    // 24 plans over six modules make four each; in module 1 all four have no start date, in the
    // others none.
    QCOMPARE(dm.DMQuery.recordCount(), 6);
    for (dm.DMQuery.first(); !dm.DMQuery.eof(); dm.DMQuery.next()) {
        const bool life = dm.DMQuery.fieldByName(QStringLiteral("ModuleID")).toInt() == 1;
        QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 4);
        QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("undated")).toInt(), life ? 4 : 0);
    }
    QCOMPARE(ProgramSettings(folders.programFolder()).listDataFolders().selected, folder);
}

void TestSampleData::refusesExistingAccount()
{
    TestFolders folders;
    // The first test leaves this call out and its run succeeds; here the folder is already set up,
    // so the tool has to refuse it.
    QVERIFY(folders.makeDataFolder());
    QCOMPARE(runTool({"--program-folder", folders.programFolder(), "--folder", folders.dataFolder()}), 1);
    QCOMPARE(runTool({"--program-folder", folders.programFolder()}), 1);
}

QTEST_GUILESS_MAIN(TestSampleData)
#include "tst_sampledata.moc"
