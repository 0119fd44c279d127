/*
 * Creates the files and the stored login of an account, and checks, reads and changes that login
 * through a TDM connection the caller passes in. create() is the full path: it copies the database
 * template, parks the settings copy under a temporary name, opens the new database, adds the row
 * through addAccount() and finally renames the settings into place, with one shared undo step for
 * failures after the database copy. The other functions that take a TDM do not open a database
 * themselves, so the connection has to be open before they run. PasswordHash produces and judges
 * the stored password text, and the code here decides what follows from its verdict.
 */
#include "core/account/Account.h"

#include "core/account/PasswordHash.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Goes through QFile's file name encoding, as the ::open calls do, so that std::filesystem reaches
// the same file for a name with non-ASCII characters.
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
    // O_EXCL makes the open itself fail when the target is already there, so no gap is left
    // between a check and the creation. With replace, the old content is gone from this open on,
    // which is why create() points the settings copy at a temporary name.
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
    // got starts at 1 just to enter the loop; a read of 0 bytes is the end of the file and stops
    // it with ok still true.
    for (ssize_t got = 1; ok && got > 0;) {
        got = ::read(source, buffer, sizeof buffer);
        ok = got >= 0;
        // write() may take less than it is given: of 65536 bytes read it may store 40000, and the
        // next turn sends the remaining 25536 from buffer + done.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(target, buffer + done, size_t(got - done));
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    ok = ok && ::fsync(target) == 0;
    if (!ok)
        error = std::error_code(errno ? errno : EIO, std::generic_category());
    ::close(source);
    // close() can report a write error that was held back until now. An error found earlier is
    // kept, since it is nearer the cause.
    if (::close(target) != 0 && ok) {
        error = std::error_code(errno, std::generic_category());
        ok = false;
    }
    return ok;
}

void removeFile(const std::filesystem::path& path)
{
    // The error_code overload does not throw for a file system error, and a file that is not there
    // counts as no error, so undo can name files that may not exist.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
} // namespace

namespace Account {
CopyResult copyTemplates(const ProgramSettings& program, const QString& dataFolder)
{
    CopyResult result;
    // Stops at the first failure: failedCopy 2 therefore means that the database copy is already
    // in place.
    if (!copyDataFile(program.templateDatabasePath(), ProgramSettings::databasePath(dataFolder), false, result.error))
        result.failedCopy = 1;
    else if (!copyDataFile(program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(dataFolder), true,
                           result.error))
        result.failedCopy = 2;
    return result;
}

// An empty hash means hashing failed; the && then skips the insert, so no row with an empty
// password is written.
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
    // symlink_status() looks at the link itself, so a dangling link counts as existing. That
    // matches O_EXCL, which refuses a link too, and keeps the cleanup below from deleting it.
    const bool databaseExisted = fs::exists(fs::symlink_status(database, probe));
    if (!copyDataFile(program.templateDatabasePath(), databasePath, false, result.error)) {
        result.failedCopy = 1;
        // A copy cut short (disk full) is ours to remove; a file that was there is not.
        if (!databaseExisted)
            removeFile(database);
        return result;
    }
    // Call this only after the exclusive database copy has succeeded: that success proves that the
    // database and its side files belong to this call. The connection is closed before its files
    // are removed.
    auto undo = [&] {
        dm.CloseDatabase();
        removeFile(database);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            removeFile(nativePath(databasePath + QLatin1String(suffix)));
        removeFile(pending);
    };

    // Replacing is allowed here because a ".new" file left by an interrupted attempt would
    // otherwise block the next one.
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
        // commit() stands first so that it runs even when the insert failed. A failed hash may
        // leave no database error, hence the fixed text: an empty storeError would count as
        // success in ok().
        if (!work.commit() || !added)
            result.storeError =
                dm.lastError().isEmpty() ? QStringLiteral("the account could not be stored") : dm.lastError();
    }
    if (!result.storeError.isEmpty()) {
        undo();
        return result;
    }
    dm.CloseDatabase();

    // Both names are in the same folder, so the rename swaps the whole file in at once. It comes
    // last because an old settings file, once replaced, could not be brought back by undo().
    fs::rename(pending, settings, result.error);
    if (result.error) {
        result.failedCopy = 2;
        undo();
        return result;
    }
    return result;
}
bool exists(TDM& dm, const QString& name)
{
    DataSet rows;
    return dm.OpenQueryInto(rows, QStringLiteral("SELECT 1 FROM UserInfo WHERE UserName = ?"), {name}) &&
           rows.recordCount() > 0;
}

// error is written only when the query fails, so a caller that tells "no account" from
// "unreadable" must pass in an empty string.
QString name(TDM& dm, QString* error)
{
    DataSet rows;
    if (!dm.OpenQueryInto(rows, QStringLiteral("SELECT UserName FROM UserInfo ORDER BY rowid LIMIT 1"))) {
        if (error)
            *error = dm.lastError();
        return QString();
    }
    return rows.recordCount() > 0 ? rows.value(0, 0).toString().trimmed() : QString();
}

PasswordHash::Check verifyPassword(TDM& dm, const QString& typed)
{
    DataSet rows;
    if (!dm.OpenQueryInto(rows, QStringLiteral("SELECT PWD FROM UserInfo")))
        return PasswordHash::Check::Wrong;
    PasswordHash::Check result = PasswordHash::Check::Wrong;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const PasswordHash::Check check = PasswordHash::verify(rows.value(r, 0).toString(), typed);
        if (check == PasswordHash::Check::Correct || check == PasswordHash::Check::CorrectNeedsRehash)
            return check;
        // Remembers why a row could not be checked, but goes on, as a later row may still match.
        if (check != PasswordHash::Check::Wrong)
            result = check;
    }
    return result;
}

bool setPassword(TDM& dm, const QString& password)
{
    const QString stored = PasswordHash::hash(password);
    if (stored.isEmpty())
        return false;
    // One account per data folder: every row takes the new password, all of them or none.
    TDM::Transaction work(dm);
    const bool changed = dm.ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ?"), {stored}) > 0;
    // commit() is called first so that the transaction is finished even when no row was changed;
    // an empty table gives false.
    return work.commit() && changed;
}

SignIn checkPassword(TDM& dm, const QString& name, const QString& typed)
{
    SignIn outcome;
    DataSet rows;
    if (!dm.OpenQueryInto(rows, QStringLiteral("SELECT rowid AS RowKey, PWD FROM UserInfo WHERE UserName = ?"),
                          {name})) {
        outcome.result = SignIn::Result::ReadFailed;
        outcome.error = dm.lastError();
        return outcome;
    }
    qint64 matchedRow = -1;
    bool needsRehash = false;
    try {
        // The loop ends at the first match. A TooCostly or Damaged noted for an earlier row is
        // overwritten by Correct below, so one bad row does not lock out a password that another
        // row takes.
        for (rows.first(); !rows.eof() && matchedRow < 0; rows.next()) {
            const PasswordHash::Check check = PasswordHash::verify(rows.fieldText(QStringLiteral("PWD")), typed);
            if (check == PasswordHash::Check::Correct || check == PasswordHash::Check::CorrectNeedsRehash) {
                matchedRow = rows.fieldByName(QStringLiteral("RowKey")).toLongLong();
                needsRehash = check == PasswordHash::Check::CorrectNeedsRehash;
            } else if (check == PasswordHash::Check::TooCostly) {
                outcome.result = SignIn::Result::TooCostly;
            } else if (check == PasswordHash::Check::Damaged) {
                outcome.result = SignIn::Result::Damaged;
            }
        }
    } catch (const DataError& error) {
        outcome.result = SignIn::Result::ReadFailed;
        outcome.error = QString::fromUtf8(error.what());
        return outcome;
    }
    if (matchedRow < 0)
        return outcome;
    outcome.result = SignIn::Result::Correct;
    if (needsRehash) {
        // The password was right: when the new form cannot be stored (a read-only database, a full disk) the
        // user still gets in, the old form stays and the next check tries again.
        const QString stored = PasswordHash::hash(typed);
        bool rehashed = false;
        if (!stored.isEmpty()) {
            TDM::Transaction work(dm);
            // Addresses the matched row by its rowid, so other rows of the same name keep their
            // own stored form.
            const bool changed =
                dm.ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ? WHERE rowid = ?"), {stored, matchedRow}) == 1;
            rehashed = work.commit() && changed;
        }
        outcome.rehashFailed = !rehashed;
    }
    return outcome;
}

} // namespace Account
