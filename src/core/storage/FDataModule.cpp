/*
 * Runs the program's SQL against one SQLite file and hands results back as in-memory tables. A
 * statement passes through run(), which rewrites date literals, takes the write lock when needed,
 * loads any rows, updates the search index and commits. DataSet::Loader packs those rows into
 * 32-bit cells that DataSet::value() unpacks. Transaction scopes nest through a shared depth and
 * failure flag, so that the outermost one alone commits or rolls back. TableRow reads, edits and
 * posts a single row through the same run(). A lock held elsewhere is waited for in busyWait(),
 * which may call a notice and blocks the data module while that notice runs.
 */
#include "core/storage/FDataModule.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <sqlite3.h>

#include "core/storage/Backup.h"
#include "core/storage/DateText.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/SearchIndex.h"

// The threshold is info, so the statements logged with qCDebug() appear only once debug output is
// enabled for this category.
Q_LOGGING_CATEGORY(lcSql, "daycairn.sql", QtInfoMsg)

namespace {
// OpenDatabase() refuses a file that lacks one of these, whatever the case of its name.
// tableFields() also uses the list, with exact case, to decide which names may be pasted into SQL.
const QStringList kTables{QStringLiteral("UserInfo"), QStringLiteral("TTask"), QStringLiteral("TPlan"),
                          QStringLiteral("TModule")};

// The result is never empty, which matters because OpenDatabase() takes an empty m_lastError to
// mean success.
QString errorText(const QSqlError& error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

// The kinds of cell of DataSet::Column; the tag takes the top three bits of a cell.
enum CellTag : quint32
{
    TagNull,
    TagSmallInt, // the number below the tag is the value
    TagInteger,
    TagReal,
    TagText,
    TagBytes,
    TagOther
};
// Seven tags fit in three bits; the 29 bits left hold a payload of 0 to 536,870,911.
constexpr int kTagShift = 29;
constexpr quint32 kPayloadMask = (quint32(1) << kTagShift) - 1;

// The payload is not masked, so one above kPayloadMask would spill into the tag. Example:
// TagSmallInt (1) with payload 5 gives 536,870,912 + 5 = 536,870,917. appendInteger() checks
// numbers, and endRow() bounds the list positions.
constexpr quint32 makeCell(CellTag tag, qsizetype payload)
{
    return (quint32(tag) << kTagShift) | quint32(payload);
}

// Texts are looked up for sharing until a field proves mostly distinct (keys, titles): from this many
// rows on, at every doubling of the row count.
constexpr int kTextProbeRows = 1024;

// The SQLite connection under a Qt one; nullptr when the driver is not SQLite's.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // The variant holds the pointer itself, so constData() points at a sqlite3*. The type name is
    // compared first because the cast would misread another driver's handle.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString sqliteError(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Shared by all connections that use busyWait(); it bounds the wait on threads that have no
// notice.
std::atomic<qint64> s_busyLimitMs{60000};
// Atomic because busyWait() compares it on whatever thread is waiting, before it touches the
// unguarded s_notice.
std::atomic<QThread*> s_noticeThread{nullptr};
TDM::BusyNotice s_notice; // set and used on s_noticeThread only

// The last statement of the connection failed on another program's lock (not on the file's content).
bool failedBusy(sqlite3* handle)
{
    // The low byte is the primary result code, so extended codes count too: SQLITE_BUSY_SNAPSHOT
    // is 517, and 517 & 0xff is 5, SQLITE_BUSY. Without a handle nothing counts as busy.
    const int code = handle ? sqlite3_errcode(handle) & 0xff : SQLITE_OK;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QString busyText(const QString& engineText)
{
    return QStringLiteral("another program is using the data folder (%1)").arg(engineText);
}

// Writing transactions take the write lock when they begin, so that a read inside them never meets a newer
// version of the file that would make the first write fail without waiting.
bool beginImmediate(QSqlDatabase& db, QString* error, bool* busy)
{
    // The transaction is begun on the native handle, yet callers end it with db.commit() or
    // db.rollback(). Both out parameters are written only on failure, and busy only on the SQLite
    // path.
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        const bool began = db.transaction();
        if (!began)
            *error = errorText(db.lastError());
        return began;
    }
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *busy = failedBusy(handle);
    *error = *busy ? busyText(sqliteError(handle)) : sqliteError(handle);
    return false;
}

// True unless the statement only reads; one that cannot be prepared counts as writing, its run tells why.
bool statementWrites(sqlite3* handle, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
        return true;
    // Blank text or a lone comment compiles to a null statement and counts as reading. Only the
    // first statement of the text is looked at.
    const bool writes = statement && !sqlite3_stmt_readonly(statement);
    sqlite3_finalize(statement);
    return writes;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// DataSet

/// Fills the columns of a data set value by value, row after row.
class DataSet::Loader
{
public:
    explicit Loader(qsizetype fields)
        : m_columns(static_cast<std::size_t>(fields)), m_texts(m_columns.size()), m_nullTyped(m_columns.size(), false)
    {
    }

    /// Runs a statement that returns rows on the SQLite connection and reads every row into target, with
    /// the values and field names the Qt driver would give. Skipping the driver's value objects makes a
    /// long list several times cheaper to read, and a repeated text is never copied at all.
    static bool read(sqlite3* handle, const QString& statement, DataSet& target, QString* error);

    // For values that come through the Qt driver; appendRaw() does the same straight from a SQLite
    // statement. Both must be called once per field before endRow(), or the columns get different
    // lengths.
    void append(qsizetype field, const QVariant& value);
    void appendRaw(int field, sqlite3_stmt* statement);
    /// False once the rows outgrow what a cell can point at.
    bool endRow();
    int rows() const { return m_rows; }
    // Moves the columns out, so the loader must not be filled again afterwards.
    std::vector<Column> take();

private:
    // Maps a text to its position in Column::texts. A load fills one of the two hashes: seen
    // through append(), seenUtf8 through appendRaw().
    struct TextIndex
    {
        QHash<QString, quint32> seen;
        QHash<QByteArray, quint32> seenUtf8;
        qsizetype nullText = -1; // a null and an empty text are equal keys, but not the same value
        qsizetype emptyText = -1;
        // Cleared by endRow() when sharing does not pay, and not set again during the load.
        bool active = true;
    };
    void appendText(Column& column, TextIndex& index, const QString& text);
    void appendUtf8(Column& column, TextIndex& index, const char* text, int size);
    static void appendInteger(Column& column, qint64 number);

    // Must stay declared before m_texts and m_nullTyped, whose sizes are taken from it in the
    // constructor.
    std::vector<Column> m_columns;
    std::vector<TextIndex> m_texts;
    std::vector<bool> m_nullTyped; // the null type of the field is known
    int m_rows = 0;
};

// Integers, doubles, texts and byte arrays go to typed lists. Any other type, a plain int
// included, is kept as a whole QVariant in others, so it comes back with its own type.
void DataSet::Loader::append(qsizetype field, const QVariant& value)
{
    const auto at = static_cast<std::size_t>(field);
    Column& column = m_columns[at];
    const QMetaType type = value.metaType();
    if (value.isNull()) {
        // The first null met sets the null type of the column, and later nulls of that type cost
        // just a cell.
        if (!m_nullTyped[at]) {
            column.nullType = type;
            m_nullTyped[at] = true;
        }
        // A null of a different type falls through to others, because value() would otherwise
        // return it with the column's null type.
        if (type == column.nullType) {
            column.cells.push_back(makeCell(TagNull, 0));
            return;
        }
    } else {
        switch (type.id()) {
        case QMetaType::LongLong:
            appendInteger(column, value.toLongLong());
            return;
        case QMetaType::Double:
            // The size before the append is the position the new element will take, so the cell
            // has to be made first. The other lists follow the same order.
            column.cells.push_back(makeCell(TagReal, column.reals.size()));
            column.reals.append(value.toDouble());
            return;
        case QMetaType::QString:
            appendText(column, m_texts[at], value.toString());
            return;
        case QMetaType::QByteArray:
            column.cells.push_back(makeCell(TagBytes, column.bytes.size()));
            column.bytes.append(value.toByteArray());
            return;
        default:
            break;
        }
    }
    column.cells.push_back(makeCell(TagOther, column.others.size()));
    column.others.append(value);
}

void DataSet::Loader::appendInteger(Column& column, qint64 number)
{
    // Small non-negative numbers live in the cell itself: 536,870,911 still fits, while
    // 536,870,912 and -1 go to the integers list.
    if (number >= 0 && number <= qint64(kPayloadMask)) {
        column.cells.push_back(makeCell(TagSmallInt, qsizetype(number)));
    } else {
        column.cells.push_back(makeCell(TagInteger, column.integers.size()));
        column.integers.append(number);
    }
}

void DataSet::Loader::appendRaw(int field, sqlite3_stmt* statement)
{
    Column& column = m_columns[static_cast<std::size_t>(field)];
    switch (sqlite3_column_type(statement, field)) {
    case SQLITE_INTEGER:
        appendInteger(column, sqlite3_column_int64(statement, field));
        return;
    case SQLITE_FLOAT:
        column.cells.push_back(makeCell(TagReal, column.reals.size()));
        column.reals.append(sqlite3_column_double(statement, field));
        return;
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that sqlite3_column_bytes() counts the bytes
        // of the UTF-8 form. The pointer lasts only until the next step, so appendUtf8() has to
        // copy what it keeps.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, field));
        appendUtf8(column, m_texts[static_cast<std::size_t>(field)], text, sqlite3_column_bytes(statement, field));
        return;
    }
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, field));
        column.cells.push_back(makeCell(TagBytes, column.bytes.size()));
        // The bytes are copied because SQLite's buffer goes away with the next step.
        column.bytes.append(QByteArray(blob, sqlite3_column_bytes(statement, field)));
        return;
    }
    default: // the driver gives a null as a null text
        append(field, QVariant(QMetaType::fromType<QString>()));
        return;
    }
}

void DataSet::Loader::appendUtf8(Column& column, TextIndex& index, const char* text, int size)
{
    // All empty texts of a field share one entry, which is added when the first of them turns up.
    if (size <= 0) {
        if (index.emptyText < 0) {
            index.emptyText = column.texts.size();
            column.texts.append(QStringLiteral(""));
        }
        column.cells.push_back(makeCell(TagText, index.emptyText));
        return;
    }
    if (index.active) {
        // fromRawData() wraps SQLite's buffer without copying, which is enough for a lookup. The
        // key inserted below must be a real copy, since that buffer does not outlive the row.
        const auto found = index.seenUtf8.constFind(QByteArray::fromRawData(text, size));
        if (found != index.seenUtf8.constEnd()) {
            column.cells.push_back(makeCell(TagText, *found));
            return;
        }
        index.seenUtf8.insert(QByteArray(text, size), quint32(column.texts.size()));
    }
    column.cells.push_back(makeCell(TagText, column.texts.size()));
    column.texts.append(QString::fromUtf8(text, size));
}

void DataSet::Loader::appendText(Column& column, TextIndex& index, const QString& text)
{
    if (text.isEmpty()) {
        // The reference picks one of two slots, so that a null text and an empty one come back as
        // they were given.
        qsizetype& slot = text.isNull() ? index.nullText : index.emptyText;
        if (slot < 0) {
            slot = column.texts.size();
            column.texts.append(text);
        }
        column.cells.push_back(makeCell(TagText, slot));
        return;
    }
    if (index.active) {
        const auto found = index.seen.constFind(text);
        if (found != index.seen.constEnd()) {
            column.cells.push_back(makeCell(TagText, *found));
            return;
        }
        index.seen.insert(text, quint32(column.texts.size()));
    }
    column.cells.push_back(makeCell(TagText, column.texts.size()));
    column.texts.append(text);
}

// Call it after the last field of each row. The work below runs at 1024 rows and then at each
// power of two: 1024 & 1023 is 0, while 1025 & 1024 is not.
bool DataSet::Loader::endRow()
{
    ++m_rows;
    if (m_rows < kTextProbeRows || (m_rows & (m_rows - 1)) != 0)
        return true;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        TextIndex& index = m_texts[i];
        // More distinct texts than half the rows means few repeats: at 1024 rows a field with 513
        // texts stops being looked up, one with 512 goes on. Cells already written stay valid,
        // since only the hashes are dropped.
        if (index.active && m_columns[i].texts.size() > m_rows / 2) {
            index.active = false;
            index.seen = {};
            index.seenUtf8 = {};
        }
    }
    // Testing at powers of two is enough. A row adds at most one entry to a column's lists, so at
    // 536,870,912 rows the highest position is 536,870,911, which still fits, and this returns
    // false before another row is read.
    return quint32(m_rows) < kPayloadMask;
}

// Trims the spare capacity that cells and texts gained while growing, as the result may be kept
// for long.
std::vector<DataSet::Column> DataSet::Loader::take()
{
    for (Column& column : m_columns) {
        column.cells.shrink_to_fit();
        column.texts.squeeze();
    }
    m_texts.clear();
    return std::move(m_columns);
}

bool DataSet::Loader::read(sqlite3* handle, const QString& statement, DataSet& target, QString* error)
{
    sqlite3_stmt* query = nullptr;
    const void* tail = nullptr;
    const int prepared =
        sqlite3_prepare16_v2(handle, statement.utf16(), int(statement.size() * sizeof(QChar)), &query, &tail);
    // Text with no statement in it prepares without an error but gives a null query, hence the
    // second test and its own message.
    if (prepared != SQLITE_OK || !query) {
        *error = prepared != SQLITE_OK ? sqliteError(handle) : QStringLiteral("the statement is empty");
        sqlite3_finalize(query);
        return false;
    }
    // The tail points just behind the first statement, inside the same UTF-16 buffer, so the
    // difference in bytes is halved to get characters. For "SELECT 1; SELECT 2" used is 9 and the
    // rest is not blank, so the text is refused; SQLite itself would silently leave the second
    // statement unrun.
    const qsizetype used =
        (static_cast<const char*>(tail) - reinterpret_cast<const char*>(statement.utf16())) / qsizetype(sizeof(QChar));
    if (!QStringView(statement).mid(used).trimmed().isEmpty()) {
        *error = QStringLiteral("only one statement can run at a time");
        sqlite3_finalize(query);
        return false;
    }
    const int count = sqlite3_column_count(query);
    QStringList fields;
    for (int i = 0; i < count; ++i) {
        // As the Qt driver names a field: no quotes, no table prefix.
        QString name = QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(query, i))).remove(u'"');
        // Without a dot lastIndexOf() gives -1, so mid(0) keeps the whole name; "t.Title" becomes
        // "Title".
        fields.append(name.mid(name.lastIndexOf(u'.') + 1));
    }
    Loader loader(count);
    int step = SQLITE_ROW;
    bool fits = true;
    // fits is tested first, so no further row is fetched once the limit is reached. An error ends
    // the loop just as the last row does, so step has to be compared with SQLITE_DONE afterwards.
    while (fits && (step = sqlite3_step(query)) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i)
            loader.appendRaw(i, query);
        fits = loader.endRow();
    }
    if (!fits)
        *error = QStringLiteral("the statement gives too many rows");
    else if (step != SQLITE_DONE)
        *error = sqliteError(handle);
    sqlite3_finalize(query);
    if (!fits || step != SQLITE_DONE)
        return false;
    // The target is touched only after a complete read. It is not marked open here: run() does
    // that once any transaction has been committed.
    target.m_fields = std::move(fields);
    target.m_rows = loader.rows();
    target.m_columns = loader.take();
    target.m_cursor = 0;
    return true;
}

void DataSet::close()
{
    m_open = false;
    m_fields.clear();
    m_columns.clear();
    m_rows = 0;
    m_cursor = 0;
}

// Checks neither that the set is open nor the ranges; callers must pass an existing row and
// column. Except for TagNull and TagSmallInt, the payload is a position in the list of the cell's
// type.
QVariant DataSet::value(int row, int col) const
{
    const Column& column = m_columns[static_cast<std::size_t>(col)];
    const quint32 cell = column.cells[static_cast<std::size_t>(row)];
    const qsizetype payload = cell & kPayloadMask;
    switch (cell >> kTagShift) {
    case TagNull:
        return QVariant(column.nullType);
    case TagSmallInt:
        // Built as qlonglong, so a reader can't tell whether the number was held in the cell or in
        // the integers list.
        return QVariant(qlonglong(payload));
    case TagInteger:
        return QVariant(qlonglong(column.integers[payload]));
    case TagReal:
        return QVariant(column.reals[payload]);
    case TagText:
        return QVariant(column.texts[payload]);
    case TagBytes:
        return QVariant(column.bytes[payload]);
    default:
        return column.others[payload];
    }
}

void DataSet::checkOpen() const
{
    if (!m_open)
        throw DataError("data set is closed");
}

int DataSet::recordCount() const
{
    checkOpen();
    return m_rows;
}

// Does not check for an open set; on a closed one the cursor is 0 already.
void DataSet::first()
{
    m_cursor = 0;
}

void DataSet::next()
{
    // The cursor stops one past the last row, so further calls leave eof() true.
    if (m_cursor < m_rows)
        ++m_cursor;
}

bool DataSet::eof() const
{
    checkOpen();
    return m_cursor >= m_rows;
}

int DataSet::fieldIndex(const QString& name) const
{
    // When a result has two fields of the same name, the leftmost is found.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Throws DataError for a closed set, an unknown name, or a cursor past the last row, which
// includes any empty result.
QVariant DataSet::fieldByName(const QString& name) const
{
    checkOpen();
    const int col = fieldIndex(name);
    if (col < 0)
        throw DataError("no field named " + name.toStdString());
    if (m_cursor >= m_rows)
        throw DataError("no current row");
    return value(m_cursor, col);
}

// ---------------------------------------------------------------------------------------------------------------
// TDM

TDM::TDM(QObject* parent)
    : QObject(parent), m_connectionName(QStringLiteral("daycairn-%1").arg(reinterpret_cast<quintptr>(this)))
{
}

TDM::~TDM()
{
    CloseDatabase();
}

bool TDM::isConnected() const
{
    // contains() comes first so that an unregistered name is not looked up, and the false argument
    // keeps database() from opening the connection as a side effect.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

// NoFile is returned before anything is closed, so the present connection stays in use. After
// Failed there is no connection, and m_lastError tells why. The file must exist beforehand because
// SQLite would create a missing one.
TDM::OpenResult TDM::OpenDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return OpenResult::NoFile;
    CloseDatabase();
    m_lastBusy = false;
    // What a backup or restore cut short left in a data folder goes before anything else reads the folder.
    const QFileInfo file(path);
    // Clears up only when the file bears the name ProgramSettings gives the database of that
    // folder; opening some other file leaves its folder alone.
    if (file.fileName() == QFileInfo(ProgramSettings::databasePath(file.absolutePath())).fileName())
        Backup::removeLeftovers(file.absolutePath());
    {
        // db and the query below live in this inner block so that they are gone before
        // CloseDatabase() removes the connection, which Qt expects to be unused by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            m_lastError = errorText(db.lastError());
        } else {
            sqlite3* handle = sqliteHandle(db);
            // Installed before the first read, as that read can already meet a lock. Passing this
            // lets busyWait() mark the module as being inside a notice.
            if (handle)
                sqlite3_busy_handler(handle, &TDM::busyWait, this);
            // SQLite opens any file lazily: the first read tells a database from other bytes, and a lock held by
            // another program from both.
            QSqlQuery q(db);
            QStringList tables;
            // Stays -1 when the read fails, since 0 is a valid version: SQLite's default for a
            // file that never had one set.
            int version = -1;
            if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                version = q.value(0).toInt();
            bool listed = false;
            if (version >= 0 && q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
                while (q.next())
                    tables.append(q.value(0).toString());
                // A damaged page of the table list ends the reading early: the file is damaged, not foreign.
                listed = !q.lastError().isValid();
            }
            // A lock is told apart before damage, because both leave version or listed unset, and
            // only a lock is worth another try.
            if ((version < 0 || !listed) && failedBusy(handle)) {
                m_lastBusy = true;
                m_lastError = QStringLiteral("%1: %2").arg(path, busyText(errorText(q.lastError())));
            } else if (version < 0 || !listed) {
                m_lastError = QStringLiteral("%1 is not a database: %2").arg(path, errorText(q.lastError()));
            } else if (version > SchemaVersion) {
                m_lastError = QStringLiteral("%1 was made by a newer version of Daycairn").arg(path);
            } else {
                // The other branches set an error, so this is where an older one is dropped; one
                // left over would count as a failure below.
                m_lastError.clear();
                for (const QString& table : kTables) {
                    // The loop does not stop at the first gap, so the message names the last
                    // missing table of the list.
                    if (!tables.contains(table, Qt::CaseInsensitive))
                        m_lastError = QStringLiteral("%1 is not a Daycairn database (no table %2)").arg(path, table);
                }
                // Ends the reading statement before the upgrade changes tables on the same
                // connection.
                q.finish();
                QString upgradeError;
                if (m_lastError.isEmpty() && !SchemaUpgrade::upgrade(db, version, &upgradeError)) {
                    m_lastBusy = failedBusy(handle);
                    m_lastError = QStringLiteral("%1 could not be brought up to date: %2")
                                      .arg(path, m_lastBusy ? busyText(upgradeError) : upgradeError);
                }
                // Write-ahead logging lets readers and one writer of several programs work side by side; a file
                // left as it was by a failed upgrade keeps its mode too. A file that cannot take it (a read-only
                // folder) stays in the mode it has.
                if (m_lastError.isEmpty() && !q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) &&
                    failedBusy(handle)) {
                    // Of the ways the mode change can fail, only a lock fails the opening.
                    m_lastBusy = true;
                    m_lastError = QStringLiteral("%1: %2").arg(path, busyText(errorText(q.lastError())));
                }
                q.finish();
            }
        }
    }
    if (!m_lastError.isEmpty()) {
        // CloseDatabase() leaves m_lastError as it is, so the reason survives for the caller.
        CloseDatabase();
        return OpenResult::Failed;
    }
    m_path = path;
    // Gives each successful opening its own number for changeStamp().
    ++m_connections;
    return OpenResult::Opened;
}

void TDM::setBusyLimit(qint64 milliseconds)
{
    // busyWait() reads the limit at each retry, so a new value also applies to waits already under
    // way.
    s_busyLimitMs = milliseconds;
}

// Call it on the thread that is to receive the notices. An empty notice clears the thread, and
// waits there then follow the time limit again.
void TDM::setBusyNotice(BusyNotice notice)
{
    s_notice = std::move(notice);
    s_noticeThread = s_notice ? QThread::currentThread() : nullptr;
}

// For connections that belong to no TDM: the null context means that no module is marked while a
// notice runs.
void TDM::waitWhenBusy(sqlite3* handle)
{
    if (handle)
        sqlite3_busy_handler(handle, &TDM::busyWait, nullptr);
}

// SQLite's busy handler: 1 makes the engine try again, 0 makes the statement fail as busy. On the
// notice thread the notice alone decides when to give up; elsewhere s_busyLimitMs does.
int TDM::busyWait(void* context, int count)
{
    // One wait is the calls for one lock, numbered from 0 by the engine.
    thread_local QElapsedTimer since;
    if (count == 0 || !since.isValid())
        since.start();
    const qint64 waited = since.elapsed();
    // The thread is compared before s_notice is looked at, so other threads do not read it while
    // it may be changing.
    const bool notice = s_noticeThread.load() == QThread::currentThread() && s_notice;
    if (notice && waited >= 1000) {
        auto* dm = static_cast<TDM*>(context);
        // The notice may call back into this module while a statement is still waiting on its
        // connection; the flag makes usable() turn such calls away.
        if (dm)
            dm->m_inNotice = true;
        // From one second on the notice is called at every retry, about every 40 ms plus its own
        // running time.
        const bool goOn = s_notice(waited);
        if (dm)
            dm->m_inNotice = false;
        if (!goOn)
            return 0;
    } else if (!notice && waited >= s_busyLimitMs.load()) {
        return 0;
    }
    // The first four retries come 5 ms apart, 20 ms in all, to catch short locks quickly; after
    // that 40 ms spares the processor.
    sqlite3_sleep(count < 4 ? 5 : 40);
    return 1;
}

bool TDM::usable()
{
    if (!m_inNotice)
        return true;
    // Reported as busy, so callers can treat it like a lock held by another program.
    m_lastBusy = true;
    m_lastError = busyText(QStringLiteral("waiting"));
    return false;
}

// Compare stamps only for equality: a different one means the data may have changed. -1 means
// there is no stamp, with no connection or while a notice runs.
qint64 TDM::changeStamp() const
{
    if (!isConnected() || m_inNotice)
        return -1;
    sqlite3* handle = sqliteHandle(QSqlDatabase::database(m_connectionName, false));
    if (!handle)
        return -1;
    // data_version moves with commits of other connections, total_changes with the rows this one wrote;
    // both only grow, so their sum changes when either does.
    qint64 version = 0;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        version = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    // Both counters belong to the connection and start afresh with a new one. The opening number
    // in the bits from 40 up (steps of 1,099,511,627,776) keeps stamps of different openings apart
    // as long as the sum stays below that.
    return (m_connections << 40) + sqlite3_total_changes64(handle) + version;
}

sqlite3* TDM::nativeHandle() const
{
    // The pointer is good only until the database is closed or reopened, so callers should fetch
    // it anew instead of keeping it.
    return isConnected() && !m_inNotice ? sqliteHandle(QSqlDatabase::database(m_connectionName, false)) : nullptr;
}

void TDM::closeDataSets()
{
    DMQuery.close();
    ADOQueryTask.close();
    ADOQueryCal.close();
}

// May be called when nothing is open. An open Transaction is not ended here: endWork() finds the
// connection gone and reports failure.
void TDM::CloseDatabase()
{
    closeDataSets();
    m_path.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    // The temporary QSqlDatabase dies at the end of this statement, so no object refers to the
    // connection when it is removed.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Turns #yyyy-MM-dd# into 'yyyy-MM-dd 00:00:00', the stored text form, so that comparing texts
// compares times. If a literal is unclosed or no date, ok becomes false and the SQL comes back
// wholly unchanged.
QString TDM::translateDateLiterals(const QString& sql, bool* ok)
{
    if (ok)
        *ok = true;
    if (!sql.contains(QLatin1Char('#')))
        return sql;
    QString out;
    out.reserve(sql.size() + 32);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes everything is copied, a # included. A doubled quote closes and at once
        // reopens the text, which leaves the state right.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        if (c != QLatin1Char('#')) {
            out += c;
            continue;
        }
        const qsizetype end = sql.indexOf(QLatin1Char('#'), i + 1);
        // Wall-clock text, compared as text: no moment of the local zone is made of it.
        QDate date;
        QTime time;
        if (end < 0 || !DateText::toWallClock(sql.mid(i + 1, end - i - 1), date, time)) {
            if (ok)
                *ok = false;
            return sql;
        }
        out += QLatin1Char('\'') + DateText::fromWallClock(date, time) + QLatin1Char('\'');
        // Moves to the closing #; the loop's own increment then steps past it.
        i = end;
    }
    return out;
}

QString TDM::NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QStringList TDM::tableFields(const QString& table) const
{
    QStringList fields;
    if (!kTables.contains(table) || !isConnected() || m_inNotice)
        return fields;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        while (q.next())
            fields.append(q.value(1).toString());
    }
    return fields;
}

// Every statement of the data sets, ExecSql() and TableRow comes through here. The target is
// closed first, so that after any failure it is closed and doesn't show old rows.
bool TDM::run(DataSet* target, const QString& sql, const QVariantList& params, int* affected)
{
    if (target)
        target->close();
    if (affected)
        *affected = 0;
    if (!isConnected()) {
        m_lastError = QStringLiteral("not connected to a database");
        return false;
    }
    bool datesOk = true;
    const QString statement = translateDateLiterals(sql, &datesOk);
    qCDebug(lcSql).noquote() << statement;
    if (!datesOk) {
        m_lastError = QStringLiteral("a date literal is not a date: %1").arg(sql);
        return false;
    }

    if (!usable())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Inside a scope that failed already (its lock was not had, say), the first failure stays the one told.
    if (m_depth > 0 && m_workFailed) {
        m_lastError = m_workError;
        return false;
    }
    m_lastBusy = false;
    // A statement that only reads needs no transaction; one that writes has one of its own, begun with the lock.
    const bool own = m_depth == 0 && statementWrites(sqliteHandle(db), statement);
    if (own && !beginImmediate(db, &m_lastError, &m_lastBusy))
        return false;
    bool ok = false;
    int changed = 0;
    QString error;
    // A statement that wrote rows in a transaction of its own brings the search index up to date in it.
    sqlite3* native = own ? sqliteHandle(db) : nullptr;
    const qint64 changesBefore = native ? sqlite3_total_changes64(native) : 0;
    // The direct reader binds no values, so statements with parameters, and those without a
    // target, go through QSqlQuery.
    sqlite3* handle = target && params.isEmpty() ? sqliteHandle(db) : nullptr;
    if (handle) {
        ok = DataSet::Loader::read(handle, statement, *target, &error);
    } else {
        QSqlQuery q(db);
        // Rows are copied into the loader in order, so the driver need not cache them for going
        // back.
        q.setForwardOnly(true);
        ok = q.prepare(statement);
        if (ok) {
            for (const QVariant& value : params)
                q.addBindValue(value);
            ok = q.exec();
        }
        if (ok && target) {
            const QSqlRecord record = q.record();
            QStringList fields;
            for (int i = 0; i < record.count(); ++i)
                fields.append(record.fieldName(i));
            const int count = static_cast<int>(fields.size());
            DataSet::Loader loader(count);
            bool fits = true;
            while (fits && q.next()) {
                for (int i = 0; i < count; ++i)
                    loader.append(i, q.value(i));
                fits = loader.endRow();
            }
            // next() also returns false on an error; without this test a list cut short would pass
            // for a complete one.
            ok = fits && !q.lastError().isValid();
            if (!fits)
                error = QStringLiteral("the statement gives too many rows");
            if (ok) {
                target->m_fields = std::move(fields);
                target->m_rows = loader.rows();
                target->m_columns = loader.take();
                target->m_cursor = 0;
            }
        }
        changed = ok ? q.numRowsAffected() : 0;
        if (q.lastError().isValid())
            error = errorText(q.lastError());
        q.finish();
    }
    // Comparing the change counter skips the index after a write that touched no rows. The update
    // runs before the commit, so rows and index are stored together or not at all.
    if (ok && native && sqlite3_total_changes64(native) != changesBefore)
        ok = SearchIndex::indexChanged(native, &error);
    if (ok && own)
        ok = db.commit();
    if (!ok) {
        // An empty error here means the commit failed, whose reason is held by the connection.
        m_lastError = error.isEmpty() ? errorText(db.lastError()) : error;
        // Read before the rollback, which would replace the connection's last error code.
        m_lastBusy = failedBusy(sqliteHandle(db));
        if (m_lastBusy)
            m_lastError = busyText(m_lastError);
        if (own) {
            db.rollback();
        } else if (m_depth > 0) {
            // A failed statement, even one that only reads, fails the whole scope: later
            // statements are refused and endWork() rolls back.
            m_workFailed = true;
            m_workError = m_lastError;
        }
        if (target)
            target->close();
        return false;
    }
    if (target)
        target->m_open = true;
    if (affected)
        *affected = changed;
    m_lastError.clear();
    return true;
}

void TDM::OpenQuery(const QString& sql, const QVariantList& params)
{
    // The result is dropped: after a failure DMQuery is closed, and asking it for records throws
    // DataError.
    run(&DMQuery, sql, params, nullptr);
}

bool TDM::OpenQueryInto(DataSet& target, const QString& sql, const QVariantList& params)
{
    return run(&target, sql, params, nullptr);
}

// 0 stands for a failure as well as for no row touched; lastError() is empty only in the second
// case. DMQuery is closed in both.
int TDM::ExecSql(const QString& sql, const QVariantList& params)
{
    DMQuery.close();
    int affected = 0;
    return run(nullptr, sql, params, &affected) ? affected : 0;
}

// All rows go in or none. Field names are checked against the table first, because they are pasted
// into the statement; only the values are bound.
bool TDM::insertRows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows)
{
    const QStringList known = tableFields(table);
    for (const QString& field : fields) {
        if (!known.contains(field, Qt::CaseInsensitive)) {
            m_lastError = QStringLiteral("no field %1 in table %2").arg(field, table);
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QStringList marks;
    marks.fill(QStringLiteral("?"), fields.size());
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, fields.join(u','), marks.join(u','));
    qCDebug(lcSql).noquote() << sql << "x" << rows.size();
    // Joins a scope that is already open, in which case the rows become final with the outer
    // commit.
    Transaction work(*this);
    if (!work.ok())
        return false;
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    for (qsizetype r = 0; ok && r < rows.size(); ++r) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            q.bindValue(static_cast<int>(i), rows[r].value(i));
        ok = q.exec();
    }
    if (!ok) {
        // Set before work is destroyed, so that endWork(false) keeps this error instead of noting
        // a cancelled change.
        m_workFailed = true;
        m_workError = errorText(q.lastError().isValid() ? q.lastError() : db.lastError());
        m_lastError = m_workError;
        return false;
    }
    return work.commit();
}

// ---------------------------------------------------------------------------------------------------------------
// TDM::Transaction

bool TDM::beginWork()
{
    // The depth rises even when the begin fails, so each call needs its endWork(). An inner scope
    // begins nothing and just reports whether the outer one still stands.
    if (m_depth++ > 0)
        return !m_workFailed;
    m_workFailed = false;
    m_workBegan = false;
    m_workError.clear();
    if (!isConnected()) {
        m_workError = QStringLiteral("not connected to a database");
    } else if (usable()) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        m_lastBusy = false;
        m_workBegan = beginImmediate(db, &m_workError, &m_lastBusy);
    } else {
        m_workError = m_lastError;
    }
    m_workFailed = !m_workBegan;
    if (m_workFailed)
        m_lastError = m_workError;
    return m_workBegan;
}

// An inner scope given up without commit fails the whole: the depth goes from 2 to 1, and the
// outer commit later rolls back and returns false. Real work happens only when the depth reaches
// 0.
bool TDM::endWork(bool commit)
{
    if (!commit && !m_workFailed) {
        m_workFailed = true;
        m_workError = QStringLiteral("the change was cancelled");
    }
    if (--m_depth > 0)
        return !m_workFailed;
    bool ok = !m_workFailed;
    // The connection was closed while the scope was open, so there is nothing left to commit or
    // roll back.
    if (m_workBegan && !isConnected()) {
        ok = false;
        m_workError = QStringLiteral("the database was closed");
    } else if (m_workBegan) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // Done inside the transaction, so a failing index update undoes the rows as well.
        if (sqlite3* native = sqliteHandle(db); ok && native && !SearchIndex::indexChanged(native, &m_workError))
            ok = false;
        if (ok && !db.commit()) {
            ok = false;
            // The code and text are taken before the rollback below can replace them.
            m_lastBusy = failedBusy(sqliteHandle(db));
            m_workError = m_lastBusy ? busyText(errorText(db.lastError())) : errorText(db.lastError());
        }
        if (!ok)
            db.rollback();
    }
    // A scope that was merely dropped leaves m_lastError alone; whoever dropped it has the reason
    // already.
    if (!ok && commit)
        m_lastError = m_workError;
    m_workFailed = false;
    m_workBegan = false;
    return ok;
}

// A failed begin is not thrown; ask ok() before doing the work.
TDM::Transaction::Transaction(TDM& dm) : m_dm(dm)
{
    m_dm.beginWork();
}

TDM::Transaction::~Transaction()
{
    // Leaving the scope without commit(), by an early return or an exception, cancels the change.
    if (!m_done)
        m_dm.endWork(false);
}

bool TDM::Transaction::commit()
{
    if (m_done)
        return false;
    // Set before endWork(), so the destructor does not end the scope twice even when the commit
    // fails.
    m_done = true;
    return m_dm.endWork(true);
}

bool TDM::Transaction::ok() const
{
    // The flag is shared by all nested scopes, so a failure in one shows in all. It is reset when
    // the outermost ends, so ask before commit().
    return !m_dm.m_workFailed;
}

// ---------------------------------------------------------------------------------------------------------------
// TableRow

TableRow::TableRow(TDM& dm, const QString& table) : m_dm(dm), m_table(table), m_tableFields(dm.tableFields(table)) {}

// True means that the query ran, not that a row exists. Without a match the object stands for a
// new row, which post() inserts; the key value is not filled in, so set it with setField().
bool TableRow::open(const QString& keyField, const QVariant& keyValue)
{
    close();
    if (!m_tableFields.contains(keyField, Qt::CaseInsensitive)) {
        m_lastError = QStringLiteral("no field %1 in table %2").arg(keyField, m_table);
        return false;
    }
    DataSet rows;
    if (!m_dm.run(&rows,
                  QStringLiteral("SELECT rowid AS dc_rowid, * FROM %1 WHERE %2 = ? LIMIT 1").arg(m_table, keyField),
                  {keyValue}, nullptr)) {
        m_lastError = m_dm.lastError();
        return false;
    }
    m_found = rows.recordCount() > 0;
    if (m_found) {
        // The rowid was selected ahead of *, so it is column 0 and the table's own fields start at
        // 1.
        m_rowId = rows.value(0, 0).toLongLong();
        for (int col = 1; col < rows.fieldNames().size(); ++col)
            m_values.insert(rows.fieldNames()[col], rows.value(0, col));
    }
    return true;
}

// An unknown name gives an invalid QVariant, as does a field not yet set on a new row; setField()
// throws for an unknown name.
QVariant TableRow::field(const QString& name) const
{
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

void TableRow::setField(const QString& name, const QVariant& value)
{
    auto it = std::find_if(m_tableFields.cbegin(), m_tableFields.cend(),
                           [&](const QString& field) { return field.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_tableFields.cend())
        throw DataError("no field " + name.toStdString() + " in table " + m_table.toStdString());
    // The table's own spelling is used from here on, so "title" and "Title" are one entry and
    // cannot appear twice in the statement.
    const QString& field = *it;
    m_values.insert(field, value);
    if (!m_changed.contains(field))
        m_changed.append(field);
}

bool TableRow::post()
{
    // Values follow the order of m_changed, the same order in which the statement lists its
    // fields; for an UPDATE the rowid comes last.
    QVariantList params;
    for (const QString& field : std::as_const(m_changed))
        params.append(m_values.value(field));
    QString sql;
    if (m_found) {
        // An existing row without changes needs no write and counts as posted.
        if (m_changed.isEmpty())
            return true;
        QStringList sets;
        for (const QString& field : std::as_const(m_changed))
            sets.append(field + QStringLiteral(" = ?"));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, sets.join(QStringLiteral(", ")));
        params.append(m_rowId);
    } else if (m_changed.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table);
    } else {
        QStringList marks;
        marks.fill(QStringLiteral("?"), m_changed.size());
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, m_changed.join(u','), marks.join(u','));
    }
    int affected = 0;
    // An UPDATE whose row was deleted meanwhile runs without error but touches 0 rows. run() then
    // leaves lastError() empty, which is how the message below is chosen. The changes are kept, so
    // the caller can still read them.
    if (!m_dm.run(nullptr, sql, params, &affected) || affected != 1) {
        m_lastError =
            affected == 0 && m_dm.lastError().isEmpty() ? QStringLiteral("the row no longer exists") : m_dm.lastError();
        return false;
    }
    if (!m_found) {
        QSqlQuery q(QSqlDatabase::database(m_dm.m_connectionName, false));
        if (q.exec(QStringLiteral("SELECT last_insert_rowid()")) && q.next())
            m_rowId = q.value(0).toLongLong();
        // From now on post() updates this row instead of inserting another.
        m_found = true;
    }
    m_changed.clear();
    return true;
}

// Changes not yet posted are dropped; the table's field list stays, so open() can be called again.
void TableRow::close()
{
    m_found = false;
    m_rowId = -1;
    m_values.clear();
    m_changed.clear();
}
