/*
 * Makes a new account on disk from the program's templates. Files are copied through raw
 * descriptors, so that mode, exclusive creation and flushing are under control. The full path
 * copies the database, puts the settings under a temporary name, stores the account row, closes
 * the database and renames the settings into place last. Once the database copy is in place, a
 * later failure goes through one undo step that closes the connection and deletes what was made.
 */
#include "session/Account.h"

#include "session/PasswordHash.h"
#include "storage/FDataModule.h"
#include "storage/ProgramSettings.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Copies a shipped file into a data folder, readable by the owner only from its first byte.
bool copyDataFile(const QString& from, const QString& to, bool replace, std::error_code& error)
{
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // O_EXCL makes the open itself fail when the target exists, so no separate check can be
    // overtaken by another process; O_TRUNC empties the old file instead.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
    const int target = ::open(QFile::encodeName(to).constData(), flags, 0600);
    if (target < 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(source);
        return false;
    }
    // A replaced file keeps no wider mode than a new one.
    bool ok = ::fchmod(target, 0600) == 0;
    char buffer[64 * 1024];
    // got starts at 1 only to enter the loop; a read of 0 bytes is the end of the file.
    for (ssize_t got = 1; ok && got > 0;) {
        got = ::read(source, buffer, sizeof buffer);
        ok = got >= 0;
        // write may take less than it was given: of 65536 bytes read, 40000 written leaves 25536
        // to go out from buffer + 40000.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(target, buffer + done, size_t(got - done));
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    ok = ok && ::fsync(target) == 0;
    // A write that returns 0 need not set errno, and a code of 0 would mean success to the caller,
    // hence EIO.
    if (!ok)
        error = std::error_code(errno ? errno : EIO, std::generic_category());
    ::close(source);
    // close can still report a late write error; it counts only when no earlier error is held.
    if (::close(target) != 0 && ok) {
        error = std::error_code(errno, std::generic_category());
        ok = false;
    }
    return ok;
}

// Errors are dropped because this runs during cleanup, where a file may well not exist and the
// remaining ones must still be removed.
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
    // An empty hash is a failure, so no row is written with it.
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
    // symlink_status does not follow links, so a dangling link counts as existing too. This must
    // be asked before the copy, which may create the file.
    const bool databaseExisted = fs::exists(fs::symlink_status(database, probe));
    if (!copyDataFile(program.templateDatabasePath(), databasePath, false, result.error)) {
        result.failedCopy = 1;
        // A copy cut short (disk full) is ours to remove; a file that was there is not.
        if (!databaseExisted)
            removeFile(database);
        return result;
    }
    // Call this only after the database copy succeeded, since it deletes the database
    // unconditionally. The connection is closed first, then SQLite's side files go too, so none is
    // left beside a later database of the same name.
    auto undo = [&] {
        dm.CloseDatabase();
        removeFile(database);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            removeFile(nativePath(databasePath + QLatin1String(suffix)));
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
        // The inner block ends the transaction object before undo or CloseDatabase runs.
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

    // Within one folder the rename replaces an old settings file in a single step. It comes last
    // because the replaced file could not be brought back by undo.
    fs::rename(pending, settings, result.error);
    if (result.error) {
        result.failedCopy = 2;
        undo();
        return result;
    }
    return result;
}
} // namespace Account
