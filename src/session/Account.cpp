#include "session/Account.h"

#include "session/PasswordHash.h"
#include "storage/FDataModule.h"
#include "storage/ProgramSettings.h"

#include <QFile>

#include <filesystem>

namespace {
std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void makeOwnerOnly(const std::filesystem::path& target)
{
    std::error_code ignored;
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
}

bool copyDataFile(const QString& from, const QString& to, bool replace, std::error_code& error)
{
    namespace fs = std::filesystem;
    const fs::path target = nativePath(to);
    if (!fs::copy_file(nativePath(from), target,
                       replace ? fs::copy_options::overwrite_existing : fs::copy_options::none, error))
        return false;
    makeOwnerOnly(target);
    return true;
}

void removeFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
} // namespace

namespace Account {
CopyResult copyTemplates(const ProgramSettings& program, const QString& dataFolder)
{
    CopyResult result;
    if (!copyDataFile(program.templateDatabasePath(), ProgramSettings::databasePath(dataFolder), false, result.error))
        result.failedCopy = 1;
    else if (!copyDataFile(program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(dataFolder), true,
                           result.error))
        result.failedCopy = 2;
    return result;
}

bool addAccount(TDM& dm, const QString& name, const QString& password)
{
    const QString stored = PasswordHash::hash(password);
    return !stored.isEmpty() &&
           dm.ExecSql(QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES (?, ?)"), {name, stored}) == 1;
}

CreateResult create(TDM& dm, const ProgramSettings& program, const QString& dataFolder, const QString& name,
                    const QString& password)
{
    namespace fs = std::filesystem;
    CreateResult result;
    const QString databasePath = ProgramSettings::databasePath(dataFolder);
    const fs::path database = nativePath(databasePath);
    const fs::path settings = nativePath(ProgramSettings::userSettingsPath(dataFolder));
    // The settings copy waits beside its place until the account exists: a settings file already there
    // is replaced only by a whole copy, and only for an account that was made.
    const fs::path pending = nativePath(ProgramSettings::userSettingsPath(dataFolder) + QStringLiteral(".new"));

    std::error_code probe;
    const bool databaseExisted = fs::exists(fs::symlink_status(database, probe));
    if (!copyDataFile(program.templateDatabasePath(), databasePath, false, result.error)) {
        result.failedCopy = 1;
        // A copy cut short (disk full) is ours to remove; a file that was there is not.
        if (!databaseExisted)
            removeFile(database);
        return result;
    }
    auto undo = [&] {
        dm.CloseDatabase();
        removeFile(database);
        removeFile(pending);
    };

    if (!copyDataFile(program.templateUserSettingsPath(), QFile::decodeName(pending.c_str()), true, result.error)) {
        result.failedCopy = 2;
        undo();
        return result;
    }

    if (dm.OpenDatabase(databasePath) != TDM::OpenResult::Opened) {
        result.storeError = dm.lastError();
    } else {
        TDM::Transaction work(dm);
        const bool added = addAccount(dm, name, password);
        if (!work.commit() || !added)
            result.storeError =
                dm.lastError().isEmpty() ? QStringLiteral("the account could not be stored") : dm.lastError();
    }
    if (!result.storeError.isEmpty()) {
        undo();
        return result;
    }
    dm.CloseDatabase();

    fs::rename(pending, settings, result.error);
    if (result.error) {
        result.failedCopy = 2;
        undo();
        return result;
    }
    return result;
}
} // namespace Account
