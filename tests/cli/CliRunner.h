#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/// One run of the built daycairn-cli: its exit status and what it wrote.
struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};

/// Runs daycairn-cli with arguments, input on standard input (not a terminal), and waits for it.
inline CliRun runCli(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(DAYCAIRN_CLI), arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
