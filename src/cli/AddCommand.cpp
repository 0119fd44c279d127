/*
 * Adds one calendar item or task from a line of plain text. The text is parsed and its reading
 * printed before any folder or account is touched, so unreadable text and dry runs end without
 * asking for a password. After that the account is opened, the entry stored, and the kind and id
 * of the new row printed, separated by tabs.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/quickadd/QuickAddParser.h"
#include "core/quickadd/QuickAddStore.h"
#include "core/storage/FDataModule.h"

int runAddCommand(const QStringList& arguments)
{
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Print what the text was read as, and add nothing."));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("TEXT"),
                                 QStringLiteral("The record in one line, English or Chinese: \"Lunch with Ann "
                                                "tomorrow 12:30 at Bistro\", \"todo renew passport by Friday\", "
                                                "\"明天下午三点在会议室开会\"."),
                                 QStringLiteral("TEXT..."));
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("add"),
            QStringLiteral("Adds a calendar item or a task read from one line of text. Prints what the text was "
                           "read as, one part a line, then the new row. Text with a day or time that cannot be "
                           "read adds nothing."),
            {Cli::folderOption(), Cli::userOption(), dryRun}, arguments))
        return *done;
    // Words are joined with single blanks, so the text works with or without shell quotes.
    const QString text = parser.positionalArguments().join(QLatin1Char(' '));
    if (text.trimmed().isEmpty())
        return Cli::fail(QStringLiteral("no text to add (see --help)"), Cli::Usage);
    // The same date serves parsing and storing; a run across midnight cannot read "tomorrow"
    // against two different days.
    const QDate today = QDate::currentDate();
    const QuickAddEntry entry = QuickAddParser::parse(text, today);
    for (const QString& line : QuickAddStore::describe(entry))
        Cli::say(line);
    // Comes before the dry-run test, so a dry run reports unreadable text with the same exit
    // status as a real one.
    if (const QString problem = QuickAddStore::problem(entry); !problem.isEmpty())
        return Cli::fail(problem + QStringLiteral(": nothing was added"), Cli::Usage);
    if (parser.isSet(dryRun))
        return Cli::Success;

    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    if (!user)
        return Cli::Usage;
    TDM dm;
    if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
        return opened;
    QString error;
    const qint64 rowId = QuickAddStore::add(dm, entry, today, &error);
    // A negative id means nothing was stored, and error then holds the reason.
    if (rowId < 0)
        return Cli::fail(QStringLiteral("the record was not added: %1").arg(error), Cli::Failed);
    Cli::say(
        QStringLiteral("added\t%1\t%2")
            .arg(entry.kind == QuickAddEntry::Kind::Task ? QStringLiteral("task") : QStringLiteral("calendar item"))
            .arg(rowId));
    return Cli::Success;
}
