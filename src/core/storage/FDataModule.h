#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/storage/SchemaUpgrade.h"

Q_DECLARE_LOGGING_CATEGORY(lcSql)

class TDM;
struct sqlite3;

/// Raised when rows are read from a closed data set or a field name is unknown.
class DataError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The rows of one statement, read whole, with a cursor (first, next, end of rows).
class DataSet final
{
public:
    bool isOpen() const { return m_open; }
    void close();

    /// Number of rows; raises DataError when the data set is closed.
    int recordCount() const;
    void first();
    void next();
    /// True past the last row; raises DataError when closed.
    bool eof() const;

    const QStringList& fieldNames() const { return m_fields; }
    /// Position of a field, -1 when there is none of that name.
    int fieldIndex(const QString& name) const;
    /// The field of the current row; raises DataError when closed, past the end or the name is unknown.
    QVariant fieldByName(const QString& name) const;
    /// The field as text, empty for null.
    QString fieldText(const QString& name) const { return fieldByName(name).toString(); }
    /// The field as bytes (rich-text bodies), empty for null.
    QByteArray fieldBytes(const QString& name) const { return fieldByName(name).toByteArray(); }

    /// Direct access for list models: field col of row.
    QVariant value(int row, int col) const;

private:
    friend class TDM;
    class Loader;

    /// One field of every row. A cell holds a tag in its top bits and a number below it: a small
    /// non-negative integer itself, else the position of the value in the pool of its kind. Texts that
    /// repeat (dates, codes, flags) are pooled once, so a big list costs a few bytes a cell.
    struct Column
    {
        std::vector<quint32> cells;
        QList<QString> texts;
        QList<QByteArray> bytes;
        QList<qint64> integers;
        QList<double> reals;
        QList<QVariant> others; // values of any other kind, kept as they came
        QMetaType nullType;     // the type the driver gives a null of this field
    };

    void checkOpen() const;

    bool m_open = false;
    QStringList m_fields;
    std::vector<Column> m_columns;
    int m_rows = 0;
    int m_cursor = 0;
};

/// The data module: the one connection to the database of a data folder, the general query DMQuery and
/// the list queries. Statements that the program builds may carry #date# literals; user text travels as
/// bound parameters only.
class TDM final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDM)

public:
    /// Version of the database layout, kept in PRAGMA user_version; older files are upgraded when opened.
    static constexpr int SchemaVersion = SchemaUpgrade::CurrentVersion;

    enum class OpenResult
    {
        Opened,
        NoFile,
        Failed
    };

    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    /// Connects to the database file at path in write-ahead-log mode. A path where no file exists changes nothing
    /// (NoFile). A file that cannot be opened or is not a Daycairn database leaves the connection closed (Failed);
    /// lastErrorBusy() then tells a file another program kept locked from a damaged one.
    OpenResult OpenDatabase(const QString& path);
    /// Disconnects; every data set is closed.
    void CloseDatabase();
    bool isConnected() const;
    const QString& databasePath() const { return m_path; }
    /// The SQLite connection under the module, for the engine's own interfaces (full-text index, online
    /// backup); nullptr when disconnected.
    sqlite3* nativeHandle() const;

    /// Runs a statement that returns rows into DMQuery; a failed statement leaves DMQuery closed.
    void OpenQuery(const QString& sql, const QVariantList& params = {});
    /// Runs a statement that returns rows into the given data set (the list queries).
    bool OpenQueryInto(DataSet& target, const QString& sql, const QVariantList& params = {});
    /// Runs a statement that changes rows; the number of rows it changed, 0 when it failed.
    int ExecSql(const QString& sql, const QVariantList& params = {});
    /// Appends many rows in one transaction (sample data, imports); false and nothing added on failure.
    bool insertRows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows);

    /// Text of the last failure of this module.
    const QString& lastError() const { return m_lastError; }
    /// True when the last failure was a lock another program held past the wait, not a fault of the file.
    bool lastErrorBusy() const { return m_lastBusy; }

    /// How long a statement waits for a lock another program holds before it fails as busy; a minute unless set.
    static void setBusyLimit(qint64 milliseconds);
    /// Called about every 50 ms while a statement of the calling thread has waited for another program for more
    /// than a second, with the time waited; it may show that and let events run. False gives up at once; while a
    /// notice is set the wait has no limit of its own. nullptr removes it.
    using BusyNotice = std::function<bool(qint64 waitedMs)>;
    static void setBusyNotice(BusyNotice notice);
    /// Makes a connection of the engine's own wait for other programs as the data module's do.
    static void waitWhenBusy(sqlite3* handle);
    /// A number that changes whenever rows may have changed since it was last taken: a write through this
    /// module, a commit by another connection to the same file, or a new connection. -1 when disconnected.
    qint64 changeStamp() const;

    /// Turns every #date# literal outside quotes into a quoted date text with time; ok is false for a
    /// literal that is not a date.
    static QString translateDateLiterals(const QString& sql, bool* ok = nullptr);
    /// A fresh GUID in registry form: 38 characters, upper-case digits in braces.
    static QString NewGuid();
    /// The columns of a table of the database layout; empty for any other name.
    QStringList tableFields(const QString& table) const;

    /// One user action's writes. While a scope lives, every statement run through the module joins one
    /// database transaction; the outermost scope's commit() makes them last, and a scope left without
    /// commit() (or any failed statement inside it) rolls all of them back. Scopes nest: an inner one only
    /// joins the outer one, so helpers that write can open their own scope and be called inside another.
    class Transaction final
    {
        Q_DISABLE_COPY_MOVE(Transaction)

    public:
        explicit Transaction(TDM& dm);
        ~Transaction();
        /// Ends the scope. The outermost scope commits, unless a statement inside failed; false and
        /// everything rolled back then. lastError() tells what failed.
        bool commit();
        /// False once the transaction could not begin or a statement inside it failed.
        bool ok() const;

    private:
        TDM& m_dm;
        bool m_done = false;
    };

    /// True while a Transaction scope is open.
    bool inTransaction() const { return m_depth > 0; }

    DataSet DMQuery;
    DataSet ADOQueryTask;
    DataSet ADOQueryCal;

private:
    friend class TableRow;
    bool beginWork();
    bool endWork(bool commit);
    bool run(DataSet* target, const QString& sql, const QVariantList& params, int* affected);
    void closeDataSets();
    /// False, with the reason told, while a busy notice of this connection lets events run: the engine forbids
    /// using a connection from inside its own wait.
    bool usable();
    static int busyWait(void* context, int count);

    QString m_connectionName;
    QString m_path;
    QString m_lastError;
    bool m_lastBusy = false;
    bool m_inNotice = false;   // a busy notice of this connection is letting events run
    qint64 m_connections = 0;  // connections made so far
    int m_depth = 0;           // open Transaction scopes
    bool m_workBegan = false;  // the outermost scope began a database transaction
    bool m_workFailed = false; // a statement inside the open scopes failed
    QString m_workError;       // what failed first inside the open scopes
};

/// Reads or writes one row of TTask, TPlan, TModule or UserInfo, found by a key field: an existing
/// record by its key, a new one by a fresh GUID that no row holds, so that posting appends the row.
class TableRow final
{
public:
    TableRow(TDM& dm, const QString& table);

    /// Selects the first row whose keyField equals keyValue; false when the statement failed.
    bool open(const QString& keyField, const QVariant& keyValue);
    /// True when no row matched: posting appends one.
    bool isEmpty() const { return !m_found; }
    QVariant field(const QString& name) const;
    QString fieldText(const QString& name) const { return field(name).toString(); }
    QByteArray fieldBytes(const QString& name) const { return field(name).toByteArray(); }

    /// Sets a field for the next post; bodies are QByteArray values.
    void setField(const QString& name, const QVariant& value);
    /// Updates the row found, or appends a new one; false (and nothing written) on failure.
    bool post();
    /// The integer key of the row after a post or the row found (rowid).
    qint64 rowId() const { return m_rowId; }
    void close();

    const QString& lastError() const { return m_lastError; }

private:
    TDM& m_dm;
    QString m_table;
    QStringList m_tableFields;
    bool m_found = false;
    qint64 m_rowId = -1;
    QVariantMap m_values;
    QStringList m_changed;
    QString m_lastError;
};
