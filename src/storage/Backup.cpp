/*
 * Copies an open SQLite database and the settings file into one backup file, checks such files and
 * restores them. write() copies the pages into a part file beside the target, adds a table of
 * names and values, syncs the file and renames it into place, so the target name never holds half
 * a copy. inspect() reads that table back and rejects unusable files; restore() starts with it and
 * may call write() to keep the present state. Failures travel up as BackupError values, whose kind
 * picks the message text, while scope guards remove part files on early returns.
 */
#include "storage/Backup.h"

#include "options/Language.h"
#include "storage/FDataModule.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"
#include "storage/SchemaUpgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {
using Kind = BackupError::Kind;

// The table that tells a backup from an ordinary database of the program, and the value its Marker
// row must hold. write() and inspect() share both, so changing either makes existing backups
// unreadable.
const QString kMetaTable = QStringLiteral("DaycairnBackup");
const QString kMarker = QStringLiteral("Daycairn backup");
// Pages copied per step: a few milliseconds of work, so that the program's writes wait no longer.
constexpr int kStepPages = 256;
// Restarts caused by other connections' writes before the steps grow.
constexpr int kRestartsBeforeGrowing = 2;
// How long a database locked by another program is waited for.
constexpr qint64 kBusyLimitMs = 30000;

BackupError fail(Kind kind, const QString& detail)
{
    return BackupError{kind, detail};
}

QString sqliteText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

/// A connection of this engine's own, closed when it goes.
class Connection final
{
public:
    Connection() = default;
    ~Connection() { close(); }
    // A copy would hold the same handle, and the second destructor would close it again.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // SQLite usually hands out a handle even when opening fails. It is kept, so that the caller
    // can read the error text through get(), and close() must still release it. Call close()
    // before opening again, as m_db is overwritten.
    bool open(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        // SQLite itself retries a locked database for up to two seconds before a call reports it
        // as busy.
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 2000);
        return rc == SQLITE_OK;
    }
    // May be called twice: closing a null handle does nothing. SQLite refuses to close a
    // connection with unfinished statements, which runStatement() prevents by finalizing its own.
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

/// Runs one statement, binding params; the rows it gives, or nullopt with the engine's error.
struct Rows
{
    QList<QList<QVariant>> rows;
    QString error;
    int code = SQLITE_OK;
    // Judged by the error text, not by code. A successful statement may well have no rows, so
    // callers that need one test rows too.
    bool ok() const { return error.isEmpty(); }
};

Rows runStatement(sqlite3* db, const QString& sql, const QVariantList& params = {})
{
    Rows result;
    sqlite3_stmt* stmt = nullptr;
    result.code = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (result.code != SQLITE_OK) {
        result.error = sqliteText(db);
        return result;
    }
    // Finalizes on each way out from here, including a failed step; a statement left over would
    // keep the connection from closing.
    const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        // Byte arrays are stored as blobs and all other values as text. inspect() relies on this
        // to recognise the Settings value by its type.
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it take its own copy,
            // needed because bytes and text are gone at the end of the block, before the statement
            // runs.
            sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text64(stmt, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        }
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            result.code = rc;
            result.error = sqliteText(db);
            return result;
        }
        QList<QVariant> row;
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
            switch (sqlite3_column_type(stmt, col)) {
            case SQLITE_NULL:
                row.append(QVariant());
                break;
            case SQLITE_INTEGER:
                row.append(qint64(sqlite3_column_int64(stmt, col)));
                break;
            case SQLITE_BLOB:
                row.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, col)),
                                      sqlite3_column_bytes(stmt, col)));
                break;
            // Text, and floating-point numbers too, which SQLite converts to text here.
            default:
                row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                             sqlite3_column_bytes(stmt, col)));
                break;
            }
        }
        result.rows.append(row);
    }
    return result;
}

// A fault reading a file that should be a database: other bytes are no backup, a damaged one is damaged.
Kind readFault(int code)
{
    return code == SQLITE_NOTADB ? Kind::NotBackup : Kind::Damaged;
}

/// The layout version and the tables of an open database; an error when they cannot be read.
BackupError readLayout(sqlite3* db, int* version, QStringList* tables)
{
    const Rows versionRows = runStatement(db, QStringLiteral("PRAGMA user_version"));
    // The first read of the file's content: opening alone does not show whether the bytes are a
    // database, so foreign files are usually found here.
    if (!versionRows.ok() || versionRows.rows.isEmpty())
        return fail(readFault(versionRows.code), versionRows.error);
    *version = versionRows.rows.first().value(0).toInt();
    const Rows tableRows = runStatement(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    if (!tableRows.ok())
        return fail(readFault(tableRows.code), tableRows.error);
    for (const QList<QVariant>& row : tableRows.rows)
        tables->append(row.value(0).toString());
    return {};
}

BackupError checkTables(const QStringList& tables)
{
    // Extra tables are accepted, among them the backup's own. Names are compared without case, as
    // SQLite does.
    for (const QString& table : Backup::expectedTables()) {
        if (!tables.contains(table, Qt::CaseInsensitive))
            return fail(Kind::NotBackup, QStringLiteral("no table %1").arg(table));
    }
    return {};
}

BackupError integrityCheck(sqlite3* db)
{
    // The argument stops the check at the first problem. A sound database gives the single row
    // "ok"; any other text describes the damage and becomes the error's detail.
    const Rows check = runStatement(db, QStringLiteral("PRAGMA integrity_check(1)"));
    if (!check.ok())
        return fail(readFault(check.code), check.error);
    const QString verdict = check.rows.isEmpty() ? QString() : check.rows.first().value(0).toString();
    if (verdict != QLatin1String("ok"))
        return fail(Kind::Damaged, verdict);
    return {};
}

bool syncFile(const QString& path)
{
    // The file is opened anew because SQLite's connection is closed by now. fsync works on the
    // file, not on one descriptor, so it also covers what that connection wrote.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The file is on disk once its folder's entry is: sync the folder after a rename.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool renameOver(const QString& from, const QString& to, QString* error)
{
    // std::rename replaces an existing target in one step, where QFile::rename would refuse. Both
    // paths must be on the same file system, which besideName() provides for.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// A name beside path that no other file has, for writing before renaming into place.
QString besideName(const QString& path)
{
    const QFileInfo info(path);
    // For "/data/a.db" this gives "/data/.a.db.", twelve random hex digits and ".part". Being in
    // the same folder lets the rename work, and the ending keeps listBackups() from picking up a
    // leftover.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
}

void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

/// Copies every page of source into destination with the online backup, in steps.
BackupError copyPages(sqlite3* source, sqlite3* destination, const BackupStep& step)
{
    // On failure SQLite leaves the error in the destination connection, whichever side caused it.
    sqlite3_backup* job = sqlite3_backup_init(destination, "main", source, "main");
    if (!job)
        return fail(Kind::CannotWrite, sqliteText(destination));
    // Doubles from the third restart on: 256 pages for the first two, then 512, 1024 and so on.
    // Beyond 2^28 it becomes -1, which tells SQLite to copy all remaining pages in one step.
    int pages = kStepPages;
    int restarts = 0;
    int lastRemaining = -1;
    // Measures one unbroken wait for a lock. It starts at the first busy step and is invalidated
    // by the next step that succeeds, so separate short waits do not add up to the limit.
    QElapsedTimer busy;
    for (;;) {
        const int rc = sqlite3_backup_step(job, pages);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (!busy.isValid())
                busy.start();
            if (busy.elapsed() > kBusyLimitMs) {
                sqlite3_backup_finish(job);
                return fail(Kind::Busy, QString::fromUtf8(sqlite3_errstr(rc)));
            }
            // The loop goes on to the progress call below even while waiting, so the user can
            // cancel during a lock.
            QThread::msleep(20);
        } else if (rc == SQLITE_OK) {
            busy.invalidate();
            // Falls from step to step; a rise means that the copy started over. With 1000 pages it
            // goes 744, 488, and after a restart back to 744.
            const int remaining = sqlite3_backup_remaining(job);
            // Another connection wrote to the source: the copy began again. Larger steps make it end.
            if (lastRemaining >= 0 && remaining > lastRemaining && ++restarts > kRestartsBeforeGrowing)
                pages = pages > (1 << 28) ? -1 : pages * 2;
            lastRemaining = remaining;
        } else {
            sqlite3_backup_finish(job);
            const QString detail = QString::fromUtf8(sqlite3_errstr(rc));
            return fail(rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB ? Kind::Damaged : Kind::CannotWrite, detail);
        }
        const int total = sqlite3_backup_pagecount(job);
        // Called with pages done and pages in total; false cancels. The step that completes the
        // copy leaves the loop above, so 1000 pages report 256, 512 and 768 but never 1000: a
        // caller showing progress has to finish it on return.
        if (step && !step(total - sqlite3_backup_remaining(job), total)) {
            // Finishing a copy that is not complete rolls back what was written to the
            // destination. A database being restored into therefore keeps its former content after
            // a cancel or an error.
            sqlite3_backup_finish(job);
            return fail(Kind::Cancelled, QString());
        }
    }
    if (sqlite3_backup_finish(job) != SQLITE_OK)
        return fail(Kind::CannotWrite, sqliteText(destination));
    return {};
}

BackupError readSettingsFile(const QString& path, bool* present, QByteArray* bytes)
{
    // A missing settings file is no error: present turns false and the backup is made without
    // settings. A folder of that name, or a file above the size limit, is an error.
    const QFileInfo info(path);
    *present = info.exists();
    if (!*present)
        return {};
    QFile file(path);
    if (!info.isFile() || info.size() > IniFile::MaxFileSize || !file.open(QIODevice::ReadOnly))
        return fail(Kind::CannotRead, path);
    *bytes = file.read(IniFile::MaxFileSize + 1);
    // The size is tested again on the bytes read, one more than allowed being asked for, because
    // the file may have grown since the first test.
    if (bytes->size() > IniFile::MaxFileSize)
        return fail(Kind::CannotRead, path);
    return {};
}
} // namespace

QString BackupError::message(const LanguageStrings& lang) const
{
    const char* key = "Lang_Backup_ErrWrite";
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::Cancelled:
        key = "Lang_Backup_ErrCancelled";
        break;
    case Kind::CannotRead:
        key = "Lang_Backup_ErrRead";
        break;
    case Kind::CannotWrite:
        key = "Lang_Backup_ErrWrite";
        break;
    case Kind::NotBackup:
        key = "Lang_Backup_ErrForeign";
        break;
    case Kind::Damaged:
        key = "Lang_Backup_ErrDamaged";
        break;
    case Kind::Newer:
        key = "Lang_Backup_ErrNewer";
        break;
    case Kind::NoAccount:
        key = "Lang_Backup_ErrNoAccount";
        break;
    case Kind::SettingsBroken:
        key = "Lang_Backup_ErrSettings";
        break;
    case Kind::Busy:
        key = "Lang_Backup_ErrBusy";
        break;
    }
    QString text = lang.text(QLatin1String(key));
    // The detail follows in brackets on one line, as in "text (no table TTask)". It is copied
    // first, since replace() changes the string it is called on and this method is const.
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + QString(detail).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(')');
    return text;
}

// The same four names as kTables in FDataModule.cpp, and the two lists must stay equal: restore()
// opens the accepted backup with TDM, which would refuse it over a table that only its own list
// asks for.
QStringList Backup::expectedTables()
{
    return {QStringLiteral("UserInfo"), QStringLiteral("TTask"), QStringLiteral("TPlan"), QStringLiteral("TModule")};
}

// The source connection belongs to the caller and stays open. The cheap failures, unreadable
// settings and a missing target folder, come before the long copy. Until the final rename an
// existing target is untouched.
BackupError Backup::write(sqlite3* source, const QString& settingsPath, const QString& target, const BackupStep& step)
{
    if (!source)
        return fail(Kind::CannotRead, QStringLiteral("no database open"));
    bool hasSettings = false;
    QByteArray settings;
    if (BackupError error = readSettingsFile(settingsPath, &hasSettings, &settings); !error.ok())
        return error;
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return fail(Kind::CannotWrite, QFileInfo(target).absolutePath());

    const QString temp = besideName(target);
    // Runs on each return until dismissed after the rename. It is declared before copy, so on an
    // early return the connection is destroyed first and the files are removed after it has
    // closed.
    auto removeTemp = qScopeGuard([&temp] { removeDatabaseFiles(temp); });
    Connection copy;
    if (!copy.open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return fail(Kind::CannotWrite, sqliteText(copy.get()));
    // The copy is a file of its own until renamed into place: no journal and no syncs while the steps hold the
    // source's lock, one sync of the whole file at the end instead.
    runStatement(copy.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
    runStatement(copy.get(), QStringLiteral("PRAGMA synchronous = OFF"));
    if (BackupError error = copyPages(source, copy.get(), step); !error.ok())
        return error;
    // A backup holds the account's records: readable by the owner only, like the data folder's files.
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The first account by row id, kept in the backup's table. A database without accounts can
    // still be written, with an empty name; inspect() will then reject it as NoAccount.
    const Rows account =
        runStatement(copy.get(), QStringLiteral("SELECT UserName FROM UserInfo ORDER BY rowid LIMIT 1"));
    const QString accountName = account.rows.isEmpty() ? QString() : account.rows.first().value(0).toString();
    QList<QVariantList> meta{
        {QStringLiteral("Marker"), kMarker},
        {QStringLiteral("Format"), QString::number(FormatVersion)},
        {QStringLiteral("Made"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("Account"), accountName},
    };
    // No row at all when there was no settings file, but an empty blob when the file was empty.
    // inspect() tells the two apart by whether the value exists.
    if (hasSettings)
        meta.append({QStringLiteral("Settings"), settings});
    // The Value column has no type on purpose: SQLite then stores text as text and a blob as a
    // blob, without converting. The table and its rows go into one transaction.
    bool written =
        runStatement(copy.get(), QStringLiteral("BEGIN")).ok() &&
        runStatement(copy.get(), QStringLiteral("CREATE TABLE %1(Name TEXT PRIMARY KEY, Value)").arg(kMetaTable)).ok();
    for (const QVariantList& row : meta) {
        if (written)
            written = runStatement(copy.get(), QStringLiteral("INSERT INTO %1 VALUES(?, ?)").arg(kMetaTable), row).ok();
    }
    if (!written || !runStatement(copy.get(), QStringLiteral("COMMIT")).ok())
        return fail(Kind::CannotWrite, sqliteText(copy.get()));
    // The connection must be closed before the sync and the rename, so that nothing more is
    // written to the file afterwards.
    copy.close();
    if (!syncFile(temp))
        return fail(Kind::CannotWrite, temp + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));

    QString renameError;
    if (!renameOver(temp, target, &renameError))
        return fail(Kind::CannotWrite, target + QStringLiteral(": ") + renameError);
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    removeTemp.dismiss();
    return {};
}

// Checks run from cheap to costly and from general to specific, and the first failure decides the
// kind. The file is opened read-only, and info is filled only when all checks pass; it may be null
// when just the verdict is wanted.
BackupError Backup::inspect(const QString& file, BackupInfo* info)
{
    const QFileInfo fileInfo(file);
    if (!fileInfo.isFile() || !fileInfo.isReadable())
        return fail(Kind::CannotRead, file);
    Connection db;
    if (!db.open(file, SQLITE_OPEN_READONLY))
        return fail(Kind::CannotRead, sqliteText(db.get()));
    int version = 0;
    QStringList tables;
    if (BackupError error = readLayout(db.get(), &version, &tables); !error.ok())
        return error;
    // An ordinary database of the program ends here as NotBackup, even though its other tables are
    // all present.
    if (!tables.contains(kMetaTable))
        return fail(Kind::NotBackup, QStringLiteral("no table %1").arg(kMetaTable));
    const Rows metaRows = runStatement(db.get(), QStringLiteral("SELECT Name, Value FROM %1").arg(kMetaTable));
    if (!metaRows.ok())
        return fail(readFault(metaRows.code), metaRows.error);
    QHash<QString, QVariant> meta;
    for (const QList<QVariant>& row : metaRows.rows)
        meta.insert(row.value(0).toString(), row.value(1));
    if (meta.value(QStringLiteral("Marker")).toString() != kMarker)
        return fail(Kind::NotBackup, QStringLiteral("no backup marker"));
    bool formatOk = false;
    const int format = meta.value(QStringLiteral("Format")).toString().toInt(&formatOk);
    if (!formatOk || format < 1)
        return fail(Kind::NotBackup, QStringLiteral("format %1").arg(meta.value(QStringLiteral("Format")).toString()));
    // Tested before the tables: a newer layout may lack some of the expected ones, and the user
    // should then hear that the backup is newer, not that it is foreign.
    if (format > FormatVersion || version > SchemaUpgrade::CurrentVersion)
        return fail(Kind::Newer, QString());
    if (BackupError error = checkTables(tables); !error.ok())
        return error;
    if (BackupError error = integrityCheck(db.get()); !error.ok())
        return error;

    // At least one account with a name that is not blank must exist. A UserName of three spaces
    // does not count, and the name reported below is trimmed likewise.
    const Rows account = runStatement(
        db.get(),
        QStringLiteral("SELECT UserName, PWD FROM UserInfo WHERE trim(UserName) <> '' ORDER BY rowid LIMIT 1"));
    if (!account.ok())
        return fail(readFault(account.code), account.error);
    if (account.rows.isEmpty())
        return fail(Kind::NoAccount, QString());

    const QVariant settings = meta.value(QStringLiteral("Settings"));
    const QByteArray settingsBytes = settings.toByteArray();
    // Invalid only when the backup has no Settings row, which is allowed. An empty blob is valid
    // and goes through the same checks.
    if (settings.isValid()) {
        if (settings.typeId() != QMetaType::QByteArray || settingsBytes.size() > IniFile::MaxFileSize)
            return fail(Kind::SettingsBroken, QString());
        // Read with the program's own settings reader, so that a restored file always loads.
        QTemporaryFile probe;
        // IniFile reads by path, so the bytes must have left the buffer before it starts. Closing
        // keeps the temporary file on disk; it is deleted when probe goes out of scope.
        if (!probe.open() || probe.write(settingsBytes) != settingsBytes.size() || !probe.flush())
            return fail(Kind::CannotWrite, probe.errorString());
        probe.close();
        const IniFile ini(probe.fileName());
        if (!ini.readError().isEmpty())
            return fail(Kind::SettingsBroken, ini.readError());
    }
    if (info) {
        info->account = account.rows.first().value(0).toString().trimmed();
        info->storedPassword = account.rows.first().value(1).toString();
        info->made = QDateTime::fromString(meta.value(QStringLiteral("Made")).toString(), Qt::ISODate);
        info->layoutVersion = version;
        info->hasSettings = settings.isValid();
        info->settings = settingsBytes;
    }
    return {};
}

// The checks of inspect() for a plain database: no backup table, marker or account is asked for.
// The version again comes before the tables, so that a newer layout is reported as Newer.
BackupError Backup::checkDatabase(const QString& databasePath)
{
    const QFileInfo fileInfo(databasePath);
    if (!fileInfo.isFile() || !fileInfo.isReadable())
        return fail(Kind::CannotRead, databasePath);
    Connection db;
    if (!db.open(databasePath, SQLITE_OPEN_READONLY))
        return fail(Kind::CannotRead, sqliteText(db.get()));
    int version = 0;
    QStringList tables;
    if (BackupError error = readLayout(db.get(), &version, &tables); !error.ok())
        return error;
    if (version > SchemaUpgrade::CurrentVersion)
        return fail(Kind::Newer, QString());
    if (BackupError error = checkTables(tables); !error.ok())
        return error;
    return integrityCheck(db.get());
}

// Works in stages so that failures come early: the backup is inspected, the present state saved,
// and the new database and settings prepared beside the old ones. Only then is the database
// replaced, and the settings last. With a destination the pages are copied into that open
// connection; with null the prepared file is renamed over the database path.
BackupError Backup::restore(const QString& file, const QString& dataFolder, sqlite3* destination,
                            const QString& keepCopy, const BackupStep& step)
{
    BackupInfo info;
    if (BackupError error = inspect(file, &info); !error.ok())
        return error;
    const QString databasePath = ProgramSettings::databasePath(dataFolder);
    const QString settingsPath = ProgramSettings::userSettingsPath(dataFolder);
    if (!QFileInfo(dataFolder).isDir())
        return fail(Kind::CannotWrite, dataFolder);

    // Saves the present database and settings to keepCopy, and stops if that fails, with the
    // database still unchanged. Without a destination nothing is saved and keepCopy is not used.
    if (destination) {
        if (!QDir().mkpath(QFileInfo(keepCopy).absolutePath()))
            return fail(Kind::CannotWrite, QFileInfo(keepCopy).absolutePath());
        if (BackupError error = write(destination, settingsPath, keepCopy, step); !error.ok())
            return error;
    }

    // The backup less its own table, brought to this program's layout, beside the database.
    const QString clean = besideName(databasePath);
    auto removeClean = qScopeGuard([&clean] { removeDatabaseFiles(clean); });
    if (!QFile::copy(file, clean))
        return fail(Kind::CannotWrite, clean);
    {
        // The block ends the life of prepared before the file is copied or renamed, so no
        // connection of its own is still open on it.
        TDM prepared;
        if (prepared.OpenDatabase(clean) != TDM::OpenResult::Opened)
            return fail(Kind::Damaged, prepared.lastError());
        TDM::Transaction work(prepared);
        prepared.ExecSql(QStringLiteral("DROP TABLE %1").arg(kMetaTable));
        if (!work.commit())
            return fail(Kind::CannotWrite, prepared.lastError());
        prepared.CloseDatabase();
    }

    // QSaveFile writes to a temporary file and replaces the real one only on commit(). A full disk
    // thus shows before the database is touched. When the backup holds no settings it is not
    // opened, and the present settings file stays as it is.
    QSaveFile settings(settingsPath);
    if (info.hasSettings) {
        if (!settings.open(QIODevice::WriteOnly) || settings.write(info.settings) != info.settings.size())
            return fail(Kind::CannotWrite, settingsPath + QStringLiteral(": ") + settings.errorString());
    }

    // An open connection would go on using the old file after a rename, so its content is replaced
    // through the connection itself.
    if (destination) {
        Connection source;
        if (!source.open(clean, SQLITE_OPEN_READONLY))
            return fail(Kind::CannotRead, sqliteText(source.get()));
        if (BackupError error = copyPages(source.get(), destination, step); !error.ok()) {
            settings.cancelWriting();
            return error;
        }
    } else {
        QString renameError;
        if (!renameOver(clean, databasePath, &renameError)) {
            settings.cancelWriting();
            return fail(Kind::CannotWrite, databasePath + QStringLiteral(": ") + renameError);
        }
        // The prepared file is now the database. In the other branch the guard stays armed, as the
        // file was only a source for copying.
        removeClean.dismiss();
    }
    if (info.hasSettings && !settings.commit())
        return fail(Kind::CannotWrite, settingsPath + QStringLiteral(": ") + settings.errorString());
    return {};
}

QString Backup::backupFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/Backups");
}

QString Backup::newBackupPath(const QString& folder, const QString& prefix, const QDateTime& when)
{
    // Names sort as the times do; a name taken within the same millisecond moves on by one.
    QString path;
    // A time ending in 09.123 seconds gives a name ending in "09-123" before the suffix; if that
    // exists, "09-124" is tried, for at most 1000 names. The fixed width of each part is what
    // makes text order time order.
    for (int n = 0; path.isEmpty() || (QFileInfo::exists(path) && n < 1000); ++n)
        path = folder + QLatin1Char('/') + prefix + when.addMSecs(n).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
               QLatin1String(Suffix);
    return path;
}

QStringList Backup::listBackups(const QString& folder, const QString& prefix)
{
    QDir dir(folder);
    // Reversed name order puts the newest first, which keepNewest() depends on. A missing folder
    // gives an empty list.
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("*") + QLatin1String(Suffix)}, QDir::Files, QDir::Name | QDir::Reversed);
    QStringList paths;
    for (const QString& name : names)
        paths.append(dir.filePath(name));
    return paths;
}

bool Backup::keepNewest(const QString& folder, const QString& prefix, int keep)
{
    const QStringList backups = listBackups(folder, prefix);
    bool removed = true;
    // With five backups and keep 3, the entries 3 and 4, the two oldest, are deleted. A negative
    // keep counts as 0 and deletes them all. remove() stands before && so that one failure does
    // not stop the rest from being tried.
    for (qsizetype i = std::max(keep, 0); i < backups.size(); ++i)
        removed = QFile::remove(backups.at(i)) && removed;
    return removed;
}
