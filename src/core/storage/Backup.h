#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;
class LanguageStrings;

/// Why a backup, a restore or a check failed: the kind of fault for the message, and the engine's own words.
struct BackupError
{
    enum class Kind
    {
        None,
        Cancelled,
        CannotRead,     ///< the file or folder cannot be read (missing, not a regular file, no permission)
        CannotWrite,    ///< the backup, the kept copy or a restored file cannot be written
        NotBackup,      ///< not a database at all, or a database that is not one of our backups
        Damaged,        ///< the integrity check or the reading of a part failed (a truncated file)
        Newer,          ///< made by a newer version of the program
        NoAccount,      ///< the backup holds no readable account row
        SettingsBroken, ///< the settings part cannot be read as a settings file
        Busy,           ///< the database stayed locked by another program for too long
        Layout,         ///< the database does not hold exactly this program's tables, indexes, views and triggers
    };
    Kind kind = Kind::None;
    QString detail;

    bool ok() const { return kind == Kind::None; }
    /// One line in the user's words, from the BACKUP section of the language strings.
    QString message(const LanguageStrings& lang) const;
};

/// Called between the steps of a long copy with the work done and the whole work (pages); false cancels.
/// The program shows progress and lets its event loop run here; the command line waits a moment.
using BackupStep = std::function<bool(qint64 done, qint64 total)>;

/// What a backup file holds besides the database, read by inspect().
struct BackupInfo
{
    QString account;        ///< the account name of the backup's account row
    QString storedPassword; ///< that row's stored password (hash, or a legacy plain password)
    QDateTime made;         ///< when the backup was made (UTC)
    int layoutVersion = 0;  ///< database layout version of the copy
    bool hasSettings = false;
    QByteArray settings; ///< the per-user settings file's bytes
};

/// Backups of a data folder in one file: an SQLite database that is a page-for-page copy of the folder's
/// database, made with SQLite's online backup so that it is consistent while the program writes, plus the
/// table DaycairnBackup holding a marker, the format version, the time, the account name and the settings
/// file's bytes. A backup is written under a temporary name and renamed into place once complete.
namespace Backup {
/// Format version written into every backup; a higher one is refused.
constexpr int FormatVersion = 1;
/// File name suffix of backups.
inline constexpr char Suffix[] = ".dcbak";
/// The tables every Daycairn database holds.
QStringList expectedTables();

/// One entry of a database's schema (sqlite_master).
struct SchemaEntry
{
    QString type, name, table, sql;
    bool operator==(const SchemaEntry&) const = default;
};
/// The schema this program gives a data folder's database: a copy of the template database at templatePath,
/// brought to the current layout. Empty, with the reason in error, when the template cannot be read.
QList<SchemaEntry> programSchema(const QString& templatePath, QString* error);
/// What differs between a database's schema and the program's (a few entries), empty when they are the same.
QString schemaDifference(const QList<SchemaEntry>& actual, const QList<SchemaEntry>& expected);

/// Copies the database open on source and the settings file at settingsPath (absent is allowed) into
/// target, replacing an existing file only when the copy is complete. Writes by other connections to the
/// source restart the copy; it then copies in larger steps so that it ends.
BackupError write(sqlite3* source, const QString& settingsPath, const QString& target, const BackupStep& step = {});

/// Checks a backup file without changing anything: integrity, marker and version, the expected tables, a
/// readable account row and the settings part.
BackupError inspect(const QString& file, BackupInfo* info = nullptr);

/// Checks a database file of a data folder: SQLite's integrity check, then its schema brought to the current
/// layout (inside a transaction that is rolled back) against the program's, from the template at templatePath.
/// Opens the file for writing, so that what a crashed program left is recovered first.
BackupError checkDatabase(const QString& databasePath, const QString& templatePath);

/// Replaces the database of dataFolder (open on destination, or nullptr when the folder has none yet) and
/// its settings file with the contents of a backup that inspect() accepted. The backup's rows go first into a
/// compacted copy beside the database, brought to the current layout, whose schema must be exactly the program's
/// (from the template at templatePath); nothing changes otherwise. What was there before is kept as a backup at
/// keepCopy (none is made when the folder has no database). The database is replaced in one transaction of
/// destination, so other connections see the old rows or the new ones; the settings file is written beside and
/// renamed into place. Every file made is readable by the owner only.
BackupError restore(const QString& file, const QString& dataFolder, sqlite3* destination, const QString& keepCopy,
                    const QString& templatePath, const BackupStep& step = {});

/// Removes what a backup or restore cut short left in dataFolder and its Backups folder: hidden ".part" copies
/// no running program holds, and their journal and log files.
void removeLeftovers(const QString& dataFolder);
/// Makes the Backups folder of dataFolder, readable by the owner only; false when it cannot be made.
bool makeBackupFolder(const QString& dataFolder);

/// The folder of a data folder's backups: "Backups" inside it, beside the database and settings file.
QString backupFolder(const QString& dataFolder);
/// A new backup's path in folder: prefix, the local time to the millisecond, and the suffix.
QString newBackupPath(const QString& folder, const QString& prefix, const QDateTime& when);

/// Backups in folder whose name starts with prefix, newest first (by name, which carries the time).
QStringList listBackups(const QString& folder, const QString& prefix);
/// Removes the oldest of those backups so that keep are left; false when one could not be removed.
bool keepNewest(const QString& folder, const QString& prefix, int keep);
} // namespace Backup
