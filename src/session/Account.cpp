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

bool copyDataFile(const QString& from, const QString& to, bool replace, std::error_code& error)
{
    namespace fs = std::filesystem;
    const fs::path target = nativePath(to);
    if (!fs::copy_file(nativePath(from), target,
                       replace ? fs::copy_options::overwrite_existing : fs::copy_options::none, error))
        return false;
    std::error_code ignored;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
    return true;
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
} // namespace Account
