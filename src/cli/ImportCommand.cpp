/*
 * Reads one iCalendar file into an account's data folder and reports the result as tab-separated
 * lines. Folder, user and file are checked before openAccount, so a mistyped path is told without
 * a password being needed. ICalImport then works on the opened TDM, and its summary is printed
 * only when the outcome is Done.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/exchange/ICalExchange.h"
#include "core/storage/FDataModule.h"

#include <QDir>
#include <QFileInfo>

int runImportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE.ics"), QStringLiteral("The iCalendar file to read."));
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("import"),
            QStringLiteral("Reads an iCalendar (.ics) file into the data folder in one transaction: a file read "
                           "again updates the records it made. A file that cannot be read changes nothing. Prints "
                           "what was added and updated, and what could not be kept."),
            {Cli::folderOption(), Cli::userOption()}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    if (!user)
        return Cli::Usage;
    // Two files are refused as well as none: a run takes exactly one.
    if (parser.positionalArguments().size() != 1)
        return Cli::fail(QStringLiteral("one .ics file is needed (see --help)"), Cli::Usage);
    const QString file = QDir::current().absoluteFilePath(parser.positionalArguments().constFirst());
    // isFile() is false for a folder too, so a directory name ends here.
    if (!QFileInfo(file).isFile())
        return Cli::fail(QStringLiteral("no file %1").arg(file), Cli::NoFolder);

    TDM dm;
    if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
        return opened;
    ICalImport importer(dm);
    QString error;
    if (importer.read(file, {}, &error) != ICalOutcome::Done)
        return Cli::fail(file + QStringLiteral(": ") + error, Cli::Failed);
    const ICalImportSummary& summary = importer.summary();
    // The counts are held by position: 0 calendar items, 1 tasks, 2 plans. This line and the next
    // one rely on the same order.
    Cli::say(QStringLiteral("added\t%1 calendar items\t%2 tasks\t%3 plans")
                 .arg(summary.added[0])
                 .arg(summary.added[1])
                 .arg(summary.added[2]));
    Cli::say(QStringLiteral("updated\t%1 calendar items\t%2 tasks\t%3 plans")
                 .arg(summary.updated[0])
                 .arg(summary.updated[1])
                 .arg(summary.updated[2]));
    // One line for each entry, the map's value before its key; an empty map adds no line.
    for (auto it = summary.notKept.cbegin(); it != summary.notKept.cend(); ++it)
        Cli::say(QStringLiteral("not kept\t%1\t%2").arg(it.value()).arg(it.key()));
    return Cli::Success;
}
