/*
 * Puts a backup in place of a data folder's database and settings. Who may do so depends on the
 * folder: with a database, openAccount checks the password against it; without one,
 * checkBackupAccount checks it against the account stored in the backup. Only after one of these
 * has succeeded does Backup::restore run. The name for the copy of the former data is set only on
 * the first path.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/language/Language.h"
#include "core/storage/Backup.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// A folder without a database takes the backup's account: the password must be that account's.
int checkBackupAccount(const QString& file, const QString& user)
{
    // inspect() fills in the account name and stored password that the checks below compare with,
    // so a file it cannot read ends the command before a password is asked for.
    BackupInfo info;
    const BackupError error = Backup::inspect(file, &info);
    if (!error.ok())
        return Cli::fail(file + QStringLiteral(": ") + error.message(LanguageStrings()), Cli::Failed);
    // Both names go into one arg() call, so a %2 inside the account name is not replaced by the
    // user name.
    if (info.account != user)
        return Cli::fail(QStringLiteral("the backup holds the account %1, not %2").arg(info.account, user),
                         Cli::Denied);
    QString typed;
    if (!Cli::readPassword(&typed))
        return Cli::Usage;
    // Stays empty for a plain wrong password; otherwise it says why the stored form could not be
    // checked.
    QString problem;
    if (!Cli::passwordMatches(info.storedPassword, typed, &problem))
        return Cli::fail(problem.isEmpty() ? QStringLiteral("wrong password for %1").arg(user) : problem, Cli::Denied);
    return Cli::Success;
}
} // namespace

int runRestoreCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The backup file."));
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("restore"),
            QStringLiteral("Replaces the data folder's database and settings file by a backup, after checking the "
                           "backup whole. What the folder held is kept first as a backup in its Backups folder. "
                           "The password is the folder's account's; a folder without a database takes the "
                           "backup's account and its password."),
            {Cli::folderOption(), Cli::userOption()}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    if (!user)
        return Cli::Usage;
    if (parser.positionalArguments().size() != 1)
        return Cli::fail(QStringLiteral("one backup file is needed (see --help)"), Cli::Usage);
    const QString file = QDir::current().absoluteFilePath(parser.positionalArguments().constFirst());
    if (!QFileInfo(file).isFile())
        return Cli::fail(QStringLiteral("no backup file %1").arg(file), Cli::NoFolder);

    // Stays unopened when the folder has no database; its handle is still passed to restore()
    // below.
    TDM dm;
    QString keepCopy;
    // The database file alone decides which password counts. A folder that holds other files but
    // no database takes the backup's account.
    if (QFileInfo(ProgramSettings::databasePath(*folder)).isFile()) {
        if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
            return opened;
        // The name is made only once the password has matched. An empty keepCopy means there was
        // no database to keep.
        keepCopy = Backup::newBackupPath(Backup::backupFolder(*folder), QStringLiteral("before-restore-"),
                                         QDateTime::currentDateTime());
    } else if (const int checked = checkBackupAccount(file, *user); checked != Cli::Success) {
        return checked;
    }

    const BackupError error = Backup::restore(file, *folder, dm.nativeHandle(), keepCopy, Cli::templateDatabase());
    if (!error.ok())
        return Cli::fail(file + QStringLiteral(": ") + error.message(LanguageStrings()), Cli::Failed);
    // Told only after restore() succeeded, and only when there was former data.
    if (!keepCopy.isEmpty())
        Cli::say(QStringLiteral("kept the former data in %1").arg(keepCopy));
    return Cli::Success;
}
