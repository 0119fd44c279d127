/*
 * Compiles one SQL text when the object is made and executes it once per row with fresh values. A
 * failed compile leaves m_statement null and its reason in m_error, so a later run() returns false
 * before it touches the database. After a good run the statement stays stepped: the next run() or
 * the destructor ends it.
 */
#include "core/storage/RepeatedStatement.h"

#include "core/storage/FDataModule.h"

#include <sqlite3.h>

RepeatedStatement::RepeatedStatement(TDM& dm, const QString& sql) : m_dm(dm)
{
    sqlite3* handle = dm.nativeHandle();
    if (!handle) {
        m_error = QStringLiteral("not connected to a database");
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        m_statement = nullptr;
    }
}

RepeatedStatement::~RepeatedStatement()
{
    // A null statement is allowed here, so a failed prepare needs no special case.
    sqlite3_finalize(m_statement);
}

bool RepeatedStatement::run(const QVariantList& values)
{
    if (!m_statement)
        return false;
    // Outside a transaction a failure could not be taken back with the rest of the user's action.
    if (!m_dm.inTransaction() || !m_dm.nativeHandle()) {
        m_error = QStringLiteral("no transaction is open");
        return false;
    }
    // SQLite refuses new bindings on a statement that was stepped and not reset. The result is
    // ignored because it only repeats the previous step's error.
    sqlite3_reset(m_statement);
    // A reset keeps the old bindings: without this, a shorter value list would write the previous
    // row's values into the remaining marks.
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        int bound = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            // SQLite numbers the marks from 1. A value beyond the last mark fails to bind and ends
            // the run.
            bound = sqlite3_bind_null(m_statement, i + 1);
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            bound = sqlite3_bind_blob64(m_statement, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                                        SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                   value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong) {
            bound = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
        } else {
            // Other types, fractions included, go in as text, and the column's affinity decides
            // how they are stored.
            const QByteArray text = value.toString().toUtf8();
            bound = sqlite3_bind_text64(m_statement, i + 1, text.constData(), sqlite3_uint64(text.size()),
                                        SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (bound != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_dm.nativeHandle()));
            return false;
        }
    }
    const int stepped = sqlite3_step(m_statement);
    if (stepped != SQLITE_DONE && stepped != SQLITE_ROW) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_dm.nativeHandle()));
        sqlite3_reset(m_statement);
        return false;
    }
    return true;
}

qint64 RepeatedStatement::lastInsertId() const
{
    // The connection keeps one such number, so read it before another insert runs on it.
    sqlite3* handle = m_dm.nativeHandle();
    return handle ? sqlite3_last_insert_rowid(handle) : -1;
}
