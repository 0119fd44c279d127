// Kills the crash writer (kill -9) at random moments of its task saves, series saves and settings writes,
// and checks after each kill that `daycairn-cli check` finds the database sound as the writer left it (log
// files beside), the settings file reads, and every action the writer reported as done is wholly there while
// the one it was doing is wholly there or wholly absent.
#include "CrashActions.h"
#include "TestSupport.h"

#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

using namespace CrashActions;

namespace {
constexpr int Kills = 100;
const QStringList kUserSections{QStringLiteral("MAIN"), QStringLiteral("CAL"), QStringLiteral("TASK"),
                                QStringLiteral("PLAN")};

QMap<QString, QString> userKeys(const IniFile& ini)
{
    QMap<QString, QString> values;
    for (const QString& section : kUserSections) {
        for (const QString& key : ini.keys(section))
            values.insert(section + u'/' + key, ini.readString(section, key, QString()));
    }
    return values;
}

/// The action number that follows prefix at the start of a text written by an action, -1 when there is none.
int actionOf(const QString& text, const QString& prefix = QString())
{
    if (!text.startsWith(prefix))
        return -1;
    qsizetype end = prefix.size();
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const int n = QStringView(text).mid(prefix.size(), end - prefix.size()).toInt(&ok);
    return ok ? n : -1;
}
} // namespace

class CrashSafetyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesWholeActions();

private:
    void checkFiles(const QString& folder);
    void checkTasks(TDM& dm);
    void checkSeries(TDM& dm, int slot);
    void checkSettings(const QString& folder);
    /// The last action of a kind reported done, with series saves of one series only; -1 when none.
    int lastDone(Kind kind, int slot = -1) const;
    /// An action that was reported done, or was under way at a kill: it may have finished unreported.
    bool mayBeThere(int n) const { return m_done.contains(n) || m_underWay.contains(n); }

    QSet<int> m_done;
    QSet<int> m_underWay;
    QMap<QString, QString> m_templateSettings;
};

int CrashSafetyTest::lastDone(Kind kind, int slot) const
{
    int last = -1;
    for (int n : m_done) {
        if (kindOf(n) == kind && (slot < 0 || seriesSlot(n) == slot))
            last = std::max(last, n);
    }
    return last;
}

void CrashSafetyTest::killedWriterLeavesWholeActions()
{
    TestFolders folders;
    QVERIFY(folders.makeDataFolder());
    const QString folder = folders.dataFolder();
    m_templateSettings = userKeys(IniFile(ProgramSettings::userSettingsPath(folder)));
    QVERIFY(!m_templateSettings.isEmpty());

    QRandomGenerator random(20240613);
    int next = 0;
    int killedInsideAction = 0;
    int killedWithLog = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {folder, QString::number(next)});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        // The moment counts from when the writer has the files open and starts writing.
        while (!writer.canReadLine()) {
            QVERIFY2(writer.waitForReadyRead(20000), writer.readAllStandardError().constData());
        }
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        QThread::msleep(random.bounded(5, 151));
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit, writer.readAllStandardError().constData());

        int inFlight = next;
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            bool ok = false;
            const int n = line.trimmed().toInt(&ok);
            QVERIFY2(ok && n == inFlight, line.constData());
            m_done.insert(n);
            inFlight = n + 1;
        }
        if (inFlight > next)
            ++killedInsideAction;
        // The writer works in write-ahead-log mode: a kill leaves the log beside the database.
        if (QFileInfo::exists(ProgramSettings::databasePath(folder) + QStringLiteral("-wal")))
            ++killedWithLog;
        m_underWay.insert(inFlight);
        checkFiles(folder);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after kill %1, action %2 under way").arg(kill + 1).arg(inFlight)));
        next = inFlight + 1;
    }
    // The kills must have come while the writer was at work, not all before its first action.
    QVERIFY2(killedInsideAction > Kills / 2, qPrintable(QString::number(killedInsideAction)));
    QVERIFY2(killedWithLog > Kills / 2, qPrintable(QString::number(killedWithLog)));
    QVERIFY(lastDone(Kind::Task) >= 0 && lastDone(Kind::Series) >= 0 && lastDone(Kind::Settings) >= 0);
}

void CrashSafetyTest::checkFiles(const QString& folder)
{
    {
        // First, on the files exactly as the killed writer left them.
        QProcess check;
        check.start(QStringLiteral(DAYCAIRN_CLI), {QStringLiteral("check"), QStringLiteral("--folder"), folder});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    }
    {
        TDM dm;
        QCOMPARE(dm.OpenDatabase(ProgramSettings::databasePath(folder)), TDM::OpenResult::Opened);
        dm.OpenQuery(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY2(dm.DMQuery.isOpen(), qPrintable(dm.lastError()));
        QCOMPARE(dm.DMQuery.value(0, 0).toString(), QStringLiteral("ok"));
        checkTasks(dm);
        for (int slot = 0; slot < SeriesSlots; ++slot)
            checkSeries(dm, slot);
        dm.CloseDatabase();
    }
    checkSettings(folder);
}

void CrashSafetyTest::checkTasks(TDM& dm)
{
    dm.OpenQuery(QStringLiteral("SELECT TaskAutoID, TaskTitle, TaskContent, TaskAnalysis, ZJ1 FROM TTask "
                                "WHERE TaskAutoID LIKE '{CRASH-TASK-%'"));
    QVERIFY(dm.DMQuery.isOpen());
    QSet<int> found;
    for (dm.DMQuery.first(); !dm.DMQuery.eof(); dm.DMQuery.next()) {
        const int n = actionOf(dm.DMQuery.fieldText(QStringLiteral("TaskAutoID")), QStringLiteral("{CRASH-TASK-"));
        QVERIFY(mayBeThere(n));
        QVERIFY(!found.contains(n));
        found.insert(n);
        QCOMPARE(dm.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Task %1").arg(n));
        QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("TaskContent")), body(n, 0));
        QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("TaskAnalysis")), body(n, 1));
        QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("ZJ1")), body(n, 2));
    }
    for (int n : m_done) {
        if (kindOf(n) == Kind::Task)
            QVERIFY2(found.contains(n), qPrintable(QStringLiteral("task save %1 is missing").arg(n)));
    }
}

void CrashSafetyTest::checkSeries(TDM& dm, int slot)
{
    const int last = lastDone(Kind::Series, slot);
    const QString id = seriesId(slot);
    dm.OpenQuery(QStringLiteral("SELECT TaskTitle, TaskContent, TaskAnalysis, ZJ1 FROM TTask WHERE TaskAutoID = ?"),
                 {id});
    QVERIFY(dm.DMQuery.isOpen());
    if (dm.DMQuery.recordCount() == 0) {
        QCOMPARE(last, -1);
        return;
    }
    QCOMPARE(dm.DMQuery.recordCount(), 1);
    const int n = actionOf(dm.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Series "));
    // The last save of this series reported done, or a later one that finished unreported.
    QVERIFY2(kindOf(n) == Kind::Series && seriesSlot(n) == slot && n >= last && mayBeThere(n),
             qPrintable(QString::number(n)));
    QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("TaskContent")), body(n, 0));
    QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("TaskAnalysis")), body(n, 1));
    QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("ZJ1")), body(n, 2));

    // The exceptions and changed occurrences are those of the same save, every one of them.
    dm.OpenQuery(QStringLiteral("SELECT TaskTitle, EventType, RepeatIndex, TaskContent FROM TTask "
                                "WHERE ParentTaskID = ? ORDER BY RepeatIndex"),
                 {id});
    QVERIFY(dm.DMQuery.isOpen());
    QCOMPARE(dm.DMQuery.recordCount(), childCount(n));
    int c = 0;
    for (dm.DMQuery.first(); !dm.DMQuery.eof(); dm.DMQuery.next(), ++c) {
        QCOMPARE(dm.DMQuery.fieldText(QStringLiteral("TaskTitle")), QStringLiteral("Series %1 child %2").arg(n).arg(c));
        QCOMPARE(dm.DMQuery.fieldByName(QStringLiteral("RepeatIndex")).toInt(), c);
        if (c % 2 == 1)
            QCOMPARE(dm.DMQuery.fieldBytes(QStringLiteral("TaskContent")), body(n, 0));
    }
}

void CrashSafetyTest::checkSettings(const QString& folder)
{
    const IniFile ini(ProgramSettings::userSettingsPath(folder));
    QVERIFY2(ini.readError().isEmpty(), qPrintable(ini.readError()));
    // The keys the writer never touches keep their values.
    QCOMPARE(userKeys(ini), m_templateSettings);
    // Each key is saved on its own: it holds the value of the last settings write reported done, or of a later
    // one under way at a kill, never a part of a value.
    const int last = lastDone(Kind::Settings);
    for (int k = 0; k < SettingsKeys; ++k) {
        const QString value = ini.readString(settingsSection(), settingsKey(k), QString());
        if (value.isEmpty()) {
            QCOMPARE(last, -1);
            continue;
        }
        const int n = actionOf(value);
        QVERIFY2(kindOf(n) == Kind::Settings && n >= last && mayBeThere(n), qPrintable(value));
        QCOMPARE(value, settingsValue(n, k));
    }
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_crashsafety.moc"
