// Times the backup of a data folder of about 500 MB while the program writes small tasks: made by the
// program on its own connection (File, Backup Data), and by daycairn-cli in another process. The program's pause is how
// late its writes land against when they were due. Run by hand: QT_QPA_PLATFORM=offscreen bench/bench_backup
// [megabytes]
#include "core/account/Account.h"
#include "core/storage/Backup.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kBodyBytes = 100 * 1024;

/// The program's writes: one small task each time one is due, and how late the latest landed.
class Writer final
{
public:
    Writer(TDM& dm, qint64 everyMs) : m_dm(dm), m_everyMs(everyMs) { m_clock.start(); }

    /// Writes when a write is due; the lateness of each write is measured from when it was due.
    void writeIfDue()
    {
        const qint64 now = m_clock.elapsed();
        if (now < m_due)
            return;
        TDM::Transaction work(m_dm);
        m_dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay) VALUES (?, ?, 'Y')"),
                     {TDM::NewGuid(), QStringLiteral("written during the backup")});
        if (work.commit())
            ++writes;
        else
            ++failures;
        longestPauseMs = std::max(longestPauseMs, m_clock.elapsed() - m_due);
        m_due = m_clock.elapsed() + m_everyMs;
    }

    int writes = 0;
    int failures = 0;
    qint64 longestPauseMs = 0;

private:
    TDM& m_dm;
    qint64 m_everyMs;
    QElapsedTimer m_clock;
    qint64 m_due = 0;
};

bool fill(TDM& dm, qint64 megabytes)
{
    const QByteArray body(kBodyBytes, 'x');
    const qint64 rows = megabytes * 1024 * 1024 / kBodyBytes;
    for (qint64 done = 0; done < rows;) {
        QList<QVariantList> chunk;
        for (int i = 0; i < 200 && done < rows; ++i, ++done)
            chunk.append({TDM::NewGuid(), QStringLiteral("filler %1").arg(done), body});
        if (!dm.insertRows(QStringLiteral("TTask"),
                           {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("TaskContent")},
                           chunk))
            return false;
    }
    return true;
}

void report(const char* how, qint64 ms, const QString& file, const Writer& writer)
{
    std::printf("%-40s %8.1f s  %7.1f MB  writes %5d  failed %d  longest pause %6lld ms\n", how, double(ms) / 1000.0,
                double(QFileInfo(file).size()) / (1024.0 * 1024.0), writer.writes, writer.failures,
                static_cast<long long>(writer.longestPauseMs));
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 500;
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    if (Account::copyTemplates(ProgramSettings(QStringLiteral(DAYCAIRN_PROGRAM_DIR "/")), folder).failedCopy != 0)
        return 1;
    TDM dm;
    if (dm.OpenDatabase(ProgramSettings::databasePath(folder)) != TDM::OpenResult::Opened ||
        !Account::addAccount(dm, QStringLiteral("Bench"), QStringLiteral("bench")))
        return 1;
    QElapsedTimer timer;
    timer.start();
    if (!fill(dm, megabytes))
        return 1;
    std::printf("data folder: %.1f MB database, filled in %.1f s\n",
                double(QFileInfo(ProgramSettings::databasePath(folder)).size()) / (1024.0 * 1024.0),
                double(timer.elapsed()) / 1000.0);

    // The program's own backup: its event loop, and so its writes, run between the steps.
    {
        Writer writer(dm, 10);
        const QString target = root.filePath(QStringLiteral("program.dcbak"));
        timer.restart();
        const BackupError error = Backup::write(dm.nativeHandle(), ProgramSettings::userSettingsPath(folder), target,
                                                [&writer](qint64, qint64) {
                                                    writer.writeIfDue();
                                                    return true;
                                                });
        if (!error.ok())
            return std::fprintf(stderr, "backup failed: %s\n", qPrintable(error.detail)), 1;
        report("program (own connection)", timer.elapsed(), target, writer);
    }

    // daycairn-cli on the same folder while the program writes on its own connection: a write every 10 ms
    // (a copy of the whole file must fit between two commits, so the last step takes the file at once) and
    // a write a second, as a user saving now and then.
    for (const qint64 every : {qint64(10), qint64(1000)}) {
        Writer writer(dm, every);
        const QString target = root.filePath(QStringLiteral("cli.dcbak"));
        QProcess cli;
        timer.restart();
        cli.start(QStringLiteral(DAYCAIRN_CLI),
                  {QStringLiteral("backup"), QStringLiteral("--folder"), folder, QStringLiteral("--user"),
                   QStringLiteral("Bench"), QStringLiteral("--output"), target});
        cli.waitForStarted();
        cli.write("bench\n");
        cli.closeWriteChannel();
        while (!cli.waitForFinished(1))
            writer.writeIfDue();
        if (cli.exitCode() != 0)
            return std::fprintf(stderr, "%s", cli.readAllStandardError().constData()), 1;
        const QByteArray how = "daycairn-cli, a write every " + QByteArray::number(every) + " ms";
        report(how.constData(), timer.elapsed(), target, writer);
    }
    return 0;
}
