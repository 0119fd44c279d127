/*
 * Picks the command named by the first argument and hands it the rest. The kCommands table serves
 * both the lookup in main and the list in printUsage, so a new entry shows up in both. The status
 * a command returns becomes the exit status of the process.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QTextStream>
#include <array>

namespace {
// A row of the table: name is what the user types, summary the text in the help, run the function
// called.
struct CliCommand
{
    const char* name;
    const char* summary;
    int (*run)(const QStringList& arguments);
};

// One line a command; its code lives in <Name>Command.cpp.
constexpr std::array kCommands{
    CliCommand{"search", "find calendar items, tasks and plans by their words", runSearchCommand},
    CliCommand{"export", "write calendar items, tasks and plans to an iCalendar file", runExportCommand},
    CliCommand{"import", "read an iCalendar file into a data folder", runImportCommand},
    CliCommand{"check", "integrity check and expected tables of a data folder's database", runCheckCommand},
    CliCommand{"backup", "copy a data folder's database and settings into one file", runBackupCommand},
    CliCommand{"restore", "replace a data folder's database and settings by a backup", runRestoreCommand},
    CliCommand{"add", "add a calendar item or a task written as one line of text", runAddCommand},
    CliCommand{"sync", "sync calendar items and tasks with the account's CalDAV server", runSyncCommand},
};

void printUsage(QTextStream& out)
{
    out << "Usage: daycairn-cli COMMAND [options]\n\nCommands:\n";
    // Names are padded to 10 columns: "sync" gets six spaces, "restore" three. A name of 10
    // letters or more would touch its summary.
    for (const CliCommand& command : kCommands)
        out << "  " << QString::fromLatin1(command.name).leftJustified(10) << command.summary << '\n';
    out << "\n\"daycairn-cli COMMAND --help\" describes a command.\n";
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("daycairn-cli"));
    // Comes before any command runs, since its file permissions hold only for files made
    // afterwards.
    Cli::prepareProcess();
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program's own name, so the first entry is the command.
    arguments.removeFirst();
    if (arguments.isEmpty())
        return Cli::fail(QStringLiteral("no command given (see --help)"), Cli::Usage);
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        QTextStream out(stdout);
        printUsage(out);
        return Cli::Success;
    }
    for (const CliCommand& command : kCommands) {
        // The match is exact, so "Sync" is unknown. For "search --limit 5 lunch" the command
        // receives --limit, 5 and lunch.
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    return Cli::fail(QStringLiteral("unknown command %1 (see --help)").arg(name), Cli::Usage);
}
