/*
 * Writes a backup of one data folder to a file and prints the file's full path. Options are
 * checked first, then openAccount() verifies the password, and the copy is made through that open
 * database connection together with the user settings file.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/language/Language.h"
#include "core/storage/Backup.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QDir>
#include <QThread>

int runBackupCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("backup"),
            QStringLiteral("Copies the data folder's database and settings file into one backup file, consistent "
                           "while the program has the folder open. An existing file is replaced only when the new "
                           "copy is complete."),
            {Cli::folderOption(), Cli::userOption(), Cli::outputOption()}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    // Both options are read before either is tested, so a call lacking both hears about both at
    // once.
    const std::optional<QString> output = Cli::required(parser, Cli::outputOption());
    if (!user || !output)
        return Cli::Usage;

    TDM dm;
    if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
        return opened;
    // A relative name counts from the current directory: "copy.bak" typed in /srv/data becomes
    // /srv/data/copy.bak, while an absolute path stays as it is.
    const QString target = QDir::current().absoluteFilePath(*output);
    // A moment between the steps lets the program write while the copy goes on.
    const BackupError error =
        Backup::write(dm.nativeHandle(), ProgramSettings::userSettingsPath(*folder), target, [](qint64, qint64) {
            QThread::msleep(1);
            return true;
        });
    if (!error.ok())
        return Cli::fail(error.message(LanguageStrings()), Cli::Failed);
    Cli::say(target);
    return Cli::Success;
}
