/*
 * Checks the database of a data folder against the template database shipped with the program, and
 * prints "ok" after its path or fails with the reason. No account is opened, hence no user option.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/language/Language.h"
#include "core/storage/Backup.h"
#include "core/storage/ProgramSettings.h"

#include <QFileInfo>

int runCheckCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> done =
            Cli::parse(parser, QStringLiteral("check"),
                       QStringLiteral("Runs SQLite's integrity check on the data folder's database and checks that "
                                      "it holds exactly the tables, indexes, views and triggers of a Daycairn "
                                      "database. What a crashed program left is recovered first. Needs no "
                                      "password."),
                       {Cli::folderOption()}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const QString path = ProgramSettings::databasePath(*folder);
    // A folder without a database file ends with NoFolder, which lets scripts tell it from a
    // database that failed the check (Failed).
    if (!QFileInfo(path).isFile())
        return Cli::fail(QStringLiteral("no database in %1").arg(*folder), Cli::NoFolder);
    const BackupError error = Backup::checkDatabase(path, Cli::templateDatabase());
    if (!error.ok())
        return Cli::fail(path + QStringLiteral(": ") + error.message(LanguageStrings()), Cli::Failed);
    Cli::say(path + QStringLiteral(": ok"));
    return Cli::Success;
}
