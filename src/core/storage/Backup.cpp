#include "core/storage/Backup.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/SchemaUpgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Kind = BackupError::Kind;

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

// The URI of a file for the engine: "%", "?" and "#" would be read as escapes, query or fragment.
QByteArray fileUri(const QString& path)
{
    QByteArray uri = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    uri.replace("%", "%25").replace("?", "%3f").replace("#", "%23");
    return "file:" + uri;
}

/// A connection of this engine's own, closed when it goes.
class Connection final
{
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        TDM::waitWhenBusy(m_db);
        return rc == SQLITE_OK;
    }
    /// Opens a file that is outside input (a backup) for reading as it is: no lock, no journal or log file
    /// beside it is read or made, whatever its header says.
    bool openAsItIs(const QString& path)
    {
        return sqlite3_open_v2(QByteArray(fileUri(path) + "?immutable=1").constData(), &m_db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    }
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

/// A hidden file beside a target, made readable by the owner only from its first byte and locked while this
/// program works on it, so that the clean-up of an interrupted run (removeLeftovers) leaves it alone. Removed
/// with its journal and log files when it goes, unless kept.
class PartFile final
{
public:
    explicit PartFile(const QString& target)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
            m_path = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                     QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_error = QString::fromLocal8Bit(strerror(errno));
        else
            ::flock(m_fd, LOCK_EX);
    }
    ~PartFile()
    {
        if (m_fd >= 0 && !m_kept) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(m_path + QLatin1String(suffix));
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    const QString& error() const { return m_error; }
    int descriptor() const { return m_fd; }
    /// The file was renamed into place: nothing to remove.
    void keep() { m_kept = true; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_kept = false;
};

/// Runs one statement, binding params; the rows it gives, or nullopt with the engine's error.
struct Rows
{
    QList<QList<QVariant>> rows;
    QString error;
    int code = SQLITE_OK;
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
    const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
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

// The size in bytes of a text or blob value, read from its record without reading the value; -1 for a value of
// another kind (a number, null), which is small anyway.
qint64 valueBytes(sqlite3* db, const char* table, const char* column, qint64 rowid)
{
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", table, column, rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return -1;
    }
    const qint64 bytes = sqlite3_blob_bytes(blob);
    sqlite3_blob_close(blob);
    return bytes;
}

// A fault reading a file that should be a database: other bytes are no backup, a damaged one is damaged, and
// one another program keeps locked is neither.
Kind readFault(int code)
{
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return Kind::Busy;
    return (code & 0xff) == SQLITE_NOTADB ? Kind::NotBackup : Kind::Damaged;
}

// More entries than this in a schema is no database of ours; the lists are read no further.
constexpr int kMostSchemaEntries = 2000;
// Longest meta value, account name and stored password read from a backup.
constexpr int kMostMetaBytes = 4096;

/// The layout version and the tables of an open database; an error when they cannot be read.
BackupError readLayout(sqlite3* db, int* version, QStringList* tables)
{
    const Rows versionRows = runStatement(db, QStringLiteral("PRAGMA user_version"));
    if (!versionRows.ok() || versionRows.rows.isEmpty())
        return fail(readFault(versionRows.code), versionRows.error);
    *version = versionRows.rows.first().value(0).toInt();
    const Rows tableRows = runStatement(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' LIMIT %1").arg(kMostSchemaEntries + 1));
    if (!tableRows.ok())
        return fail(readFault(tableRows.code), tableRows.error);
    if (tableRows.rows.size() > kMostSchemaEntries)
        return fail(Kind::NotBackup, QStringLiteral("more than %1 tables").arg(kMostSchemaEntries));
    for (const QList<QVariant>& row : tableRows.rows)
        tables->append(row.value(0).toString());
    return {};
}

/// The schema of an open database, in a fixed order; an error when it cannot be read or is too long.
BackupError readSchema(sqlite3* db, QList<Backup::SchemaEntry>* entries)
{
    const Rows rows = runStatement(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                      "ORDER BY type, name LIMIT %1")
                                           .arg(kMostSchemaEntries + 1));
    if (!rows.ok())
        return fail(readFault(rows.code), rows.error);
    if (rows.rows.size() > kMostSchemaEntries)
        return fail(Kind::NotBackup, QStringLiteral("more than %1 schema entries").arg(kMostSchemaEntries));
    for (const QList<QVariant>& row : rows.rows)
        entries->append(
            {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()});
    return {};
}

/// A connection through Qt's driver, for the layout steps; removed when it goes.
class QtConnection final
{
public:
    explicit QtConnection(const QString& path)
        : m_name(QStringLiteral("daycairn-check-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
        TDM::waitWhenBusy(handle());
    }
    ~QtConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QtConnection(const QtConnection&) = delete;
    QtConnection& operator=(const QtConnection&) = delete;

    bool isOpen() const { return m_open; }
    const QString& error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    sqlite3* handle() const
    {
        if (!m_open)
            return nullptr;
        const QVariant value = db().driver()->handle();
        return qstrcmp(value.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(value.constData()) : nullptr;
    }

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

// The schema of db brought to the current layout, compared with the program's.
BackupError compareWithProgram(sqlite3* db, const QList<Backup::SchemaEntry>& expected)
{
    QList<Backup::SchemaEntry> actual;
    if (BackupError error = readSchema(db, &actual); !error.ok())
        return error;
    const QString difference = Backup::schemaDifference(actual, expected);
    if (!difference.isEmpty())
        return fail(Kind::Layout, difference);
    const Rows encoding = runStatement(db, QStringLiteral("PRAGMA encoding"));
    if (!encoding.ok() || encoding.rows.isEmpty() ||
        encoding.rows.first().value(0).toString() != QLatin1String("UTF-8"))
        return fail(Kind::Layout, QStringLiteral("text encoding %1").arg(encoding.rows.value(0).value(0).toString()));
    return {};
}

BackupError checkTables(const QStringList& tables)
{
    for (const QString& table : Backup::expectedTables()) {
        if (!tables.contains(table, Qt::CaseInsensitive))
            return fail(Kind::NotBackup, QStringLiteral("no table %1").arg(table));
    }
    return {};
}

BackupError integrityCheck(sqlite3* db)
{
    const Rows check = runStatement(db, QStringLiteral("PRAGMA integrity_check(1)"));
    if (!check.ok())
        return fail(readFault(check.code), check.error);
    const QString verdict = check.rows.isEmpty() ? QString() : check.rows.first().value(0).toString();
    if (verdict != QLatin1String("ok"))
        return fail(Kind::Damaged, verdict);
    return {};
}

// A copy made page for page from a database in write-ahead-log mode says so in its header, and would make any
// program that opens it look for a log beside it: the copy holds every page itself, so it is marked as a file
// of the rollback journal instead (header bytes 18 and 19, the file format's write and read versions).
bool markRollbackJournal(int fd)
{
    unsigned char versions[2] = {0, 0};
    if (::pread(fd, versions, 2, 18) != 2)
        return false;
    if (versions[0] != 2 && versions[1] != 2)
        return true;
    const unsigned char legacy[2] = {1, 1};
    return ::pwrite(fd, legacy, 2, 18) == 2;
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
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

const QRegularExpression& partPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{12}\\.part(-journal|-wal|-shm)?$"));
    return pattern;
}

void removeLeftoversIn(const QString& folder)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = partPattern().match(name);
        if (!match.hasMatch())
            continue;
        const QString path = dir.filePath(name);
        if (!match.captured(1).isEmpty()) {
            // A journal or log of a copy that is gone.
            if (!QFileInfo::exists(path.left(path.size() - match.capturedLength(1))))
                QFile::remove(path);
            continue;
        }
        // A copy some program still works on holds its lock: only an abandoned one can be locked here.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const char* suffix : {"-journal", "-wal", "-shm", ""})
                QFile::remove(path + QLatin1String(suffix));
        }
        ::close(fd);
    }
}

/// Copies every page of source into destination with the online backup, in steps.
BackupError copyPages(sqlite3* source, sqlite3* destination, const BackupStep& step)
{
    sqlite3_backup* job = sqlite3_backup_init(destination, "main", source, "main");
    if (!job)
        return fail(Kind::CannotWrite, sqliteText(destination));
    int pages = kStepPages;
    int restarts = 0;
    int lastRemaining = -1;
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
            QThread::msleep(20);
        } else if (rc == SQLITE_OK) {
            busy.invalidate();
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
        if (step && !step(total - sqlite3_backup_remaining(job), total)) {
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
    const QFileInfo info(path);
    *present = info.exists();
    if (!*present)
        return {};
    QFile file(path);
    if (!info.isFile() || info.size() > IniFile::MaxFileSize || !file.open(QIODevice::ReadOnly))
        return fail(Kind::CannotRead, path);
    *bytes = file.read(IniFile::MaxFileSize + 1);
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
    case Kind::Layout:
        key = "Lang_Backup_ErrLayout";
        break;
    }
    QString text = lang.text(QLatin1String(key));
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + QString(detail).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(')');
    return text;
}

QStringList Backup::expectedTables()
{
    return {QStringLiteral("UserInfo"), QStringLiteral("TTask"), QStringLiteral("TPlan"), QStringLiteral("TModule")};
}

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

    // A backup holds the account's records: readable by the owner only, from its first byte.
    PartFile temp(target);
    if (!temp.ok())
        return fail(Kind::CannotWrite, QFileInfo(target).absolutePath() + QStringLiteral(": ") + temp.error());
    {
        Connection copy;
        if (!copy.open(temp.path(), SQLITE_OPEN_READWRITE))
            return fail(Kind::CannotWrite, sqliteText(copy.get()));
        // The copy is a file of its own until renamed into place: no journal and no syncs while the steps hold
        // the source's lock, one sync of the whole file at the end instead.
        runStatement(copy.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
        runStatement(copy.get(), QStringLiteral("PRAGMA synchronous = OFF"));
        if (BackupError error = copyPages(source, copy.get(), step); !error.ok())
            return error;
    }
    if (!markRollbackJournal(temp.descriptor()))
        return fail(Kind::CannotWrite, temp.path() + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));

    Connection copy;
    if (!copy.open(temp.path(), SQLITE_OPEN_READWRITE))
        return fail(Kind::CannotWrite, sqliteText(copy.get()));
    runStatement(copy.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
    const Rows account =
        runStatement(copy.get(), QStringLiteral("SELECT UserName FROM UserInfo ORDER BY rowid LIMIT 1"));
    const QString accountName = account.rows.isEmpty() ? QString() : account.rows.first().value(0).toString();
    QList<QVariantList> meta{
        {QStringLiteral("Marker"), kMarker},
        {QStringLiteral("Format"), QString::number(FormatVersion)},
        {QStringLiteral("Made"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("Account"), accountName},
    };
    if (hasSettings)
        meta.append({QStringLiteral("Settings"), settings});
    bool written =
        runStatement(copy.get(), QStringLiteral("BEGIN")).ok() &&
        runStatement(copy.get(), QStringLiteral("CREATE TABLE %1(Name TEXT PRIMARY KEY, Value)").arg(kMetaTable)).ok();
    for (const QVariantList& row : meta) {
        if (written)
            written = runStatement(copy.get(), QStringLiteral("INSERT INTO %1 VALUES(?, ?)").arg(kMetaTable), row).ok();
    }
    if (!written || !runStatement(copy.get(), QStringLiteral("COMMIT")).ok())
        return fail(Kind::CannotWrite, sqliteText(copy.get()));
    copy.close();
    if (::fsync(temp.descriptor()) != 0)
        return fail(Kind::CannotWrite, temp.path() + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));

    QString renameError;
    if (!renameOver(temp.path(), target, &renameError))
        return fail(Kind::CannotWrite, target + QStringLiteral(": ") + renameError);
    temp.keep();
    return {};
}

BackupError Backup::inspect(const QString& file, BackupInfo* info)
{
    const QFileInfo fileInfo(file);
    if (!fileInfo.isFile() || !fileInfo.isReadable())
        return fail(Kind::CannotRead, file);
    Connection db;
    if (!db.openAsItIs(file))
        return fail(Kind::CannotRead, sqliteText(db.get()));
    int version = 0;
    QStringList tables;
    if (BackupError error = readLayout(db.get(), &version, &tables); !error.ok())
        return error;
    if (!tables.contains(kMetaTable))
        return fail(Kind::NotBackup, QStringLiteral("no table %1").arg(kMetaTable));
    // Values are measured before they are read: a crafted file may hold any amount in any of them.
    const Rows metaRows = runStatement(
        db.get(), QStringLiteral("SELECT rowid, Name, typeof(Value) FROM %1 "
                                 "WHERE Name IN ('Marker', 'Format', 'Made', 'Account', 'Settings') LIMIT 10")
                      .arg(kMetaTable));
    if (!metaRows.ok())
        return fail(readFault(metaRows.code), metaRows.error);
    const QByteArray metaTable = kMetaTable.toUtf8();
    QHash<QString, QVariant> meta;
    QString settingsType;
    qint64 settingsSize = 0;
    qint64 settingsRow = 0;
    for (const QList<QVariant>& row : metaRows.rows) {
        const qint64 rowid = row.value(0).toLongLong();
        const QString name = row.value(1).toString();
        const qint64 size = valueBytes(db.get(), metaTable.constData(), "Value", rowid);
        if (name == QLatin1String("Settings")) {
            settingsType = row.value(2).toString();
            settingsSize = size;
            settingsRow = rowid;
            continue;
        }
        if (size > kMostMetaBytes)
            return fail(Kind::NotBackup, QStringLiteral("%1 holds %2 bytes").arg(name).arg(size));
        const Rows value =
            runStatement(db.get(), QStringLiteral("SELECT Value FROM %1 WHERE rowid = %2").arg(kMetaTable).arg(rowid));
        if (!value.ok())
            return fail(readFault(value.code), value.error);
        meta.insert(name, value.rows.value(0).value(0));
    }
    if (meta.value(QStringLiteral("Marker")).toString() != kMarker)
        return fail(Kind::NotBackup, QStringLiteral("no backup marker"));
    bool formatOk = false;
    const int format = meta.value(QStringLiteral("Format")).toString().toInt(&formatOk);
    if (!formatOk || format < 1)
        return fail(Kind::NotBackup, QStringLiteral("format %1").arg(meta.value(QStringLiteral("Format")).toString()));
    if (format > FormatVersion || version > SchemaUpgrade::CurrentVersion)
        return fail(Kind::Newer, QString());
    if (BackupError error = checkTables(tables); !error.ok())
        return error;
    if (BackupError error = integrityCheck(db.get()); !error.ok())
        return error;

    // The first row with a name; each name is measured before it is compared.
    const Rows accounts =
        runStatement(db.get(), QStringLiteral("SELECT rowid FROM UserInfo ORDER BY rowid LIMIT 1000"));
    if (!accounts.ok())
        return fail(readFault(accounts.code), accounts.error);
    QVariantList accountRowId;
    for (const QList<QVariant>& row : accounts.rows) {
        const qint64 rowid = row.value(0).toLongLong();
        if (valueBytes(db.get(), "UserInfo", "UserName", rowid) > kMostMetaBytes ||
            valueBytes(db.get(), "UserInfo", "PWD", rowid) > kMostMetaBytes)
            return fail(Kind::NoAccount, QStringLiteral("the account row is too large"));
        const Rows named = runStatement(
            db.get(), QStringLiteral("SELECT 1 FROM UserInfo WHERE rowid = %1 AND trim(UserName) <> ''").arg(rowid));
        if (!named.ok())
            return fail(readFault(named.code), named.error);
        if (!named.rows.isEmpty()) {
            accountRowId.append(rowid);
            break;
        }
    }
    if (accountRowId.isEmpty())
        return fail(Kind::NoAccount, QString());
    const Rows accountRow =
        runStatement(db.get(), QStringLiteral("SELECT UserName, PWD FROM UserInfo WHERE rowid = ?"), accountRowId);
    if (!accountRow.ok() || accountRow.rows.isEmpty())
        return fail(readFault(accountRow.code), accountRow.error);

    const bool hasSettings = !settingsType.isEmpty() && settingsType != QLatin1String("null");
    QByteArray settingsBytes;
    if (hasSettings) {
        if (settingsType != QLatin1String("blob") || settingsSize > IniFile::MaxFileSize)
            return fail(Kind::SettingsBroken, QString());
        const Rows value = runStatement(
            db.get(), QStringLiteral("SELECT Value FROM %1 WHERE rowid = %2").arg(kMetaTable).arg(settingsRow));
        if (!value.ok())
            return fail(readFault(value.code), value.error);
        settingsBytes = value.rows.value(0).value(0).toByteArray();
        // Read with the program's own settings reader, so that a restored file always loads.
        QTemporaryFile probe;
        if (!probe.open() || probe.write(settingsBytes) != settingsBytes.size() || !probe.flush())
            return fail(Kind::CannotWrite, probe.errorString());
        probe.close();
        const IniFile ini(probe.fileName());
        if (!ini.readError().isEmpty())
            return fail(Kind::SettingsBroken, ini.readError());
    }
    if (info) {
        info->account = accountRow.rows.first().value(0).toString().trimmed();
        info->storedPassword = accountRow.rows.first().value(1).toString();
        info->made = QDateTime::fromString(meta.value(QStringLiteral("Made")).toString(), Qt::ISODate);
        info->layoutVersion = version;
        info->hasSettings = hasSettings;
        info->settings = settingsBytes;
    }
    return {};
}

QList<Backup::SchemaEntry> Backup::programSchema(const QString& templatePath, QString* error)
{
    QList<SchemaEntry> entries;
    Connection shipped;
    if (!QFileInfo(templatePath).isFile() || !shipped.openAsItIs(templatePath)) {
        *error = QStringLiteral("the program's template database %1 cannot be read").arg(templatePath);
        return entries;
    }
    // A copy in memory, brought to the current layout by the same steps that bring every older file there.
    QtConnection memory(QStringLiteral(":memory:"));
    // A database in memory takes a copy of its own page size only.
    const Rows pageSize = runStatement(shipped.get(), QStringLiteral("PRAGMA page_size"));
    if (memory.handle() && pageSize.ok() && !pageSize.rows.isEmpty())
        runStatement(memory.handle(),
                     QStringLiteral("PRAGMA page_size = %1").arg(pageSize.rows.first().value(0).toInt()));
    sqlite3_backup* job =
        memory.handle() ? sqlite3_backup_init(memory.handle(), "main", shipped.get(), "main") : nullptr;
    const bool copied = job && sqlite3_backup_step(job, -1) == SQLITE_DONE;
    if (job)
        sqlite3_backup_finish(job);
    const Rows version = copied ? runStatement(memory.handle(), QStringLiteral("PRAGMA user_version")) : Rows();
    QSqlDatabase db = memory.db();
    QString upgradeError;
    if (!copied || !version.ok() || version.rows.isEmpty() ||
        !SchemaUpgrade::upgrade(db, version.rows.first().value(0).toInt(), &upgradeError)) {
        *error = QStringLiteral("the program's template database %1 cannot be read %2").arg(templatePath, upgradeError);
        return entries;
    }
    if (BackupError read = readSchema(memory.handle(), &entries); !read.ok()) {
        *error = read.detail;
        entries.clear();
    }
    return entries;
}

QString Backup::schemaDifference(const QList<SchemaEntry>& actual, const QList<SchemaEntry>& expected)
{
    auto find = [](const QList<SchemaEntry>& list, const SchemaEntry& entry) {
        return std::find_if(list.cbegin(), list.cend(), [&](const SchemaEntry& other) {
            return other.type == entry.type && other.name.compare(entry.name, Qt::CaseInsensitive) == 0;
        });
    };
    QStringList differences;
    // Tables first: a missing table takes its indexes and triggers with it.
    for (const QString& type :
         {QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")}) {
        for (const SchemaEntry& entry : expected) {
            if (entry.type != type)
                continue;
            const auto found = find(actual, entry);
            if (found == actual.cend())
                differences.append(QStringLiteral("no %1 %2").arg(type, entry.name));
            else if (!(*found == entry))
                differences.append(QStringLiteral("%1 %2 is not the program's").arg(type, entry.name));
        }
        for (const SchemaEntry& entry : actual) {
            if (entry.type == type && find(expected, entry) == expected.cend())
                differences.append(QStringLiteral("an extra %1 %2").arg(type, entry.name));
        }
    }
    for (const SchemaEntry& entry : actual) {
        if (entry.type != QLatin1String("table") && entry.type != QLatin1String("index") &&
            entry.type != QLatin1String("view") && entry.type != QLatin1String("trigger"))
            differences.append(QStringLiteral("an extra %1 %2").arg(entry.type, entry.name));
    }
    if (differences.size() > 3)
        differences = differences.mid(0, 3) << QStringLiteral("...");
    return differences.join(QStringLiteral(", "));
}

BackupError Backup::checkDatabase(const QString& databasePath, const QString& templatePath)
{
    const QFileInfo fileInfo(databasePath);
    if (!fileInfo.isFile() || !fileInfo.isReadable())
        return fail(Kind::CannotRead, databasePath);
    QString templateError;
    const QList<SchemaEntry> expected = programSchema(templatePath, &templateError);
    if (expected.isEmpty())
        return fail(Kind::CannotRead, templateError);
    // Opened for writing, as the program opens it: a journal or log a crash left is rolled back or taken in
    // before anything is read. A file that cannot be written is read as it stands.
    QtConnection connection(databasePath);
    sqlite3* db = connection.handle();
    if (!db)
        return fail(Kind::CannotRead, connection.error());
    int version = 0;
    QStringList tables;
    if (BackupError error = readLayout(db, &version, &tables); !error.ok())
        return error;
    if (version > SchemaUpgrade::CurrentVersion)
        return fail(Kind::Newer, QString());
    if (BackupError error = integrityCheck(db); !error.ok())
        return error;
    if (version >= SchemaUpgrade::CurrentVersion)
        return compareWithProgram(db, expected);
    // An older file: its schema as the next login will make it, then left as it was.
    QSqlDatabase qt = connection.db();
    QSqlQuery begin(qt);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(readFault(sqlite3_errcode(db)), begin.lastError().text());
    begin.finish();
    QString stepError;
    BackupError result;
    if (!SchemaUpgrade::applySteps(qt, version, &stepError))
        result = fail(Kind::Layout, stepError);
    else
        result = compareWithProgram(db, expected);
    qt.rollback();
    return result;
}

void Backup::removeLeftovers(const QString& dataFolder)
{
    removeLeftoversIn(dataFolder);
    removeLeftoversIn(backupFolder(dataFolder));
}

bool Backup::makeBackupFolder(const QString& dataFolder)
{
    const QString folder = backupFolder(dataFolder);
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // A folder an older version made readable by all is closed as well.
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

BackupError Backup::restore(const QString& file, const QString& dataFolder, sqlite3* destination,
                            const QString& keepCopy, const QString& templatePath, const BackupStep& step)
{
    BackupInfo info;
    if (BackupError error = inspect(file, &info); !error.ok())
        return error;
    QString templateError;
    const QList<SchemaEntry> expected = programSchema(templatePath, &templateError);
    if (expected.isEmpty())
        return fail(Kind::CannotRead, templateError);
    const QString databasePath = ProgramSettings::databasePath(dataFolder);
    const QString settingsPath = ProgramSettings::userSettingsPath(dataFolder);
    if (!QFileInfo(dataFolder).isDir())
        return fail(Kind::CannotWrite, dataFolder);

    // The backup's rows, and nothing else, in a compacted copy beside the database: free pages stay behind, and
    // the copy is checked whole before anything of the folder changes.
    PartFile clean(databasePath);
    if (!clean.ok())
        return fail(Kind::CannotWrite, dataFolder + QStringLiteral(": ") + clean.error());
    {
        Connection source;
        if (!source.openAsItIs(file))
            return fail(Kind::CannotRead, sqliteText(source.get()));
        // The copy goes page for page into the open database, whose log takes pages of its own size only.
        int pageSize = 0;
        if (destination) {
            const Rows size = runStatement(destination, QStringLiteral("PRAGMA page_size"));
            pageSize = size.rows.value(0).value(0).toInt();
        }
        if (pageSize > 0)
            runStatement(source.get(), QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
        bool cancelled = false;
        auto progress = [&step, &cancelled]() {
            cancelled = cancelled || (step && !step(0, 0));
            return cancelled ? 1 : 0;
        };
        using Progress = decltype(progress);
        sqlite3_progress_handler(
            source.get(), 100000, [](void* context) { return (*static_cast<Progress*>(context))(); }, &progress);
        const Rows vacuum = runStatement(source.get(), QStringLiteral("VACUUM INTO ?"), {clean.path()});
        sqlite3_progress_handler(source.get(), 0, nullptr, nullptr);
        if (cancelled)
            return fail(Kind::Cancelled, QString());
        if (!vacuum.ok())
            return fail(vacuum.code == SQLITE_FULL || vacuum.code == SQLITE_IOERR ? Kind::CannotWrite
                                                                                  : readFault(vacuum.code),
                        vacuum.error);
    }
    {
        QtConnection prepared(clean.path());
        sqlite3* db = prepared.handle();
        if (!db)
            return fail(Kind::CannotWrite, prepared.error());
        QSqlDatabase qt = prepared.db();
        QSqlQuery q(qt);
        if (!q.exec(QStringLiteral("DROP TABLE %1").arg(kMetaTable)))
            return fail(Kind::CannotWrite, q.lastError().text());
        q.finish();
        QString upgradeError;
        if (!SchemaUpgrade::upgrade(qt, info.layoutVersion, &upgradeError))
            return fail(Kind::Layout, upgradeError);
        if (BackupError error = compareWithProgram(db, expected); !error.ok())
            return error;
    }

    if (destination) {
        if (!makeBackupFolder(dataFolder) || !QDir().mkpath(QFileInfo(keepCopy).absolutePath()))
            return fail(Kind::CannotWrite, QFileInfo(keepCopy).absolutePath());
        if (BackupError error = write(destination, settingsPath, keepCopy, step); !error.ok())
            return error;
    }

    QSaveFile settings(settingsPath);
    if (info.hasSettings) {
        // Readable by the owner only before the first byte lands, whatever mode an older file had.
        const bool opened = settings.open(QIODevice::WriteOnly);
        if (opened)
            settings.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!opened || settings.write(info.settings) != info.settings.size())
            return fail(Kind::CannotWrite, settingsPath + QStringLiteral(": ") + settings.errorString());
    }

    if (destination) {
        Connection source;
        if (!source.open(clean.path(), SQLITE_OPEN_READONLY))
            return fail(Kind::CannotRead, sqliteText(source.get()));
        if (BackupError error = copyPages(source.get(), destination, step); !error.ok()) {
            settings.cancelWriting();
            return error;
        }
    } else {
        if (::fsync(clean.descriptor()) != 0) {
            settings.cancelWriting();
            return fail(Kind::CannotWrite,
                        databasePath + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
        }
        QString renameError;
        if (!renameOver(clean.path(), databasePath, &renameError)) {
            settings.cancelWriting();
            return fail(Kind::CannotWrite, databasePath + QStringLiteral(": ") + renameError);
        }
        clean.keep();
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
    for (int n = 0; path.isEmpty() || (QFileInfo::exists(path) && n < 1000); ++n)
        path = folder + QLatin1Char('/') + prefix + when.addMSecs(n).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
               QLatin1String(Suffix);
    return path;
}

QStringList Backup::listBackups(const QString& folder, const QString& prefix)
{
    QDir dir(folder);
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
    for (qsizetype i = std::max(keep, 0); i < backups.size(); ++i)
        removed = QFile::remove(backups.at(i)) && removed;
    return removed;
}
