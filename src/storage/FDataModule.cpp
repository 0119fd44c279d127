/*
 * Runs SQL for the program over one SQLite connection per TDM and keeps results in memory. Queries
 * go through TDM::run(), which translates date literals, wraps the statement in a transaction and
 * copies the rows into a DataSet, so no statement stays open while rows are read. TableRow builds
 * on it to load, change and write back a single row. SQL failures are reported by return value and
 * lastError(), while misuse of a closed data set or an unknown field name throws DataError.
 */
#include "storage/FDataModule.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>

#include "storage/DateText.h"

// The threshold is info, so the statements logged with qCDebug appear only when the category is
// enabled for debug.
Q_LOGGING_CATEGORY(lcSql, "daycairn.sql", QtInfoMsg)

namespace {
const QStringList kTables{QStringLiteral("UserInfo"), QStringLiteral("TTask"), QStringLiteral("TPlan"),
                          QStringLiteral("TModule")};

QString errorText(const QSqlError& error)
{
    // Never empty, because OpenDatabase() takes an empty m_lastError as success.
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// DataSet

void DataSet::close()
{
    m_open = false;
    m_fields.clear();
    m_values.clear();
    m_rows = 0;
    m_cursor = 0;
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

void DataSet::first()
{
    m_cursor = 0;
}

void DataSet::next()
{
    // Stops one past the last row, where eof() is true; further calls change nothing.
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
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        // When a query gives two columns the same name, the first one is found.
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Throws in three cases: the set is closed, the field is unknown, or the cursor is past the last
// row, as it is at once in an empty result.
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
    // Qt keeps connections in a global list by name, and the object's address in the name keeps
    // two TDM objects apart. The false argument stops Qt from opening a closed connection just by
    // asking for it.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

TDM::OpenResult TDM::OpenDatabase(const QString& path)
{
    // SQLite would create a missing file, so existence is tested first. This return leaves a
    // database that is already open connected.
    if (!QFileInfo(path).isFile())
        return OpenResult::NoFile;
    CloseDatabase();
    {
        // The inner block makes db and q go before CloseDatabase() may remove the connection
        // below; Qt warns when one is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            m_lastError = errorText(db.lastError());
        } else {
            // SQLite opens any file lazily: the first read tells a database from other bytes.
            QSqlQuery q(db);
            QStringList tables;
            int version = -1;
            if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                version = q.value(0).toInt();
            if (version >= 0 && q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
                while (q.next())
                    tables.append(q.value(0).toString());
            }
            if (version < 0) {
                m_lastError = QStringLiteral("%1 is not a database: %2").arg(path, errorText(q.lastError()));
            } else if (version > SchemaVersion) {
                m_lastError = QStringLiteral("%1 was made by a newer version of Daycairn").arg(path);
            } else {
                m_lastError.clear();
                for (const QString& table : kTables) {
                    // Does not stop at the first gap, so the message names the last missing table.
                    if (!tables.contains(table, Qt::CaseInsensitive))
                        m_lastError = QStringLiteral("%1 is not a Daycairn database (no table %2)").arg(path, table);
                }
            }
        }
    }
    // CloseDatabase() leaves m_lastError alone, so the reason survives for the caller.
    if (!m_lastError.isEmpty()) {
        CloseDatabase();
        return OpenResult::Failed;
    }
    m_path = path;
    return OpenResult::Opened;
}

void TDM::closeDataSets()
{
    DMQuery.close();
    ADOQueryTask.close();
    ADOQueryCal.close();
}

void TDM::CloseDatabase()
{
    closeDataSets();
    m_path.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Rewrites #...# date literals as quoted text in the stored form: #2001-02-03# becomes '2001-02-03
// 00:00:00'. On a bad or unclosed literal the SQL comes back unchanged with ok set to false. Bound
// parameters do not pass through here.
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
        // Inside quotes a # is plain text. A doubled quote, as in 'it''s #1', closes and at once
        // reopens the string, so the state stays right.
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
        const QDateTime when = end < 0 ? QDateTime() : DateText::toDateTime(sql.mid(i + 1, end - i - 1));
        if (!when.isValid()) {
            if (ok)
                *ok = false;
            return sql;
        }
        out += QLatin1Char('\'') + DateText::fromDateTime(when) + QLatin1Char('\'');
        // Jumps to the closing #, which the loop's ++i then skips.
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
    if (!kTables.contains(table) || !isConnected())
        return fields;
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        while (q.next())
            fields.append(q.value(1).toString());
    }
    return fields;
}

// The target is closed first and opened only after the commit, so a failed query never shows old
// or partial rows. On success m_lastError is cleared, which lets ExecSql() callers tell a failure
// from zero rows changed.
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

    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction()) {
        m_lastError = errorText(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(statement);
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
        QList<QVariant> values;
        int rows = 0;
        while (q.next()) {
            // Cells lie in one flat list, row after row: with three fields, row 1, column 2 is at
            // index 1 * 3 + 2 = 5.
            for (int i = 0; i < fields.size(); ++i)
                values.append(q.value(i));
            ++rows;
        }
        // next() gives false both at the end and on an error; only the error state tells a
        // complete result from a broken one.
        ok = !q.lastError().isValid();
        if (ok) {
            target->m_fields = std::move(fields);
            target->m_values = std::move(values);
            target->m_rows = rows;
            target->m_cursor = 0;
        }
    }
    // The count and the error are taken before finish(), which resets the query and its error. The
    // statement is finished before the commit so that it is no longer active.
    const int changed = ok ? q.numRowsAffected() : 0;
    const QSqlError error = q.lastError();
    q.finish();
    if (ok)
        ok = db.commit();
    if (!ok) {
        // If the query itself was fine, the commit failed and its error is in the connection. It
        // is read before the rollback runs another statement.
        m_lastError = error.isValid() ? errorText(error) : errorText(db.lastError());
        db.rollback();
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
    run(&DMQuery, sql, params, nullptr);
}

bool TDM::OpenQueryInto(DataSet& target, const QString& sql, const QVariantList& params)
{
    return run(&target, sql, params, nullptr);
}

int TDM::ExecSql(const QString& sql, const QVariantList& params)
{
    DMQuery.close();
    int affected = 0;
    return run(nullptr, sql, params, &affected) ? affected : 0;
}

// Inserts all rows or none: one prepared statement is run for each row within one transaction.
// Field names become part of the SQL text, so each must exist in the table. Without a connection
// the known list is empty and the first name is refused.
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
    if (!db.transaction()) {
        m_lastError = errorText(db.lastError());
        return false;
    }
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    for (qsizetype r = 0; ok && r < rows.size(); ++r) {
        // Binding by position overwrites the previous row's values. A row shorter than the field
        // list gives an invalid QVariant here, which is stored as NULL.
        for (qsizetype i = 0; i < fields.size(); ++i)
            q.bindValue(static_cast<int>(i), rows[r].value(i));
        ok = q.exec();
    }
    if (ok)
        ok = db.commit();
    if (!ok) {
        m_lastError = errorText(q.lastError().isValid() ? q.lastError() : db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// TableRow

TableRow::TableRow(TDM& dm, const QString& table) : m_dm(dm), m_table(table), m_tableFields(dm.tableFields(table)) {}

// True means that the query ran, not that a row was found. Without a match the row stays empty and
// post() will insert; the key value is not carried over, so the caller sets it with setField().
bool TableRow::open(const QString& keyField, const QVariant& keyValue)
{
    close();
    if (!m_tableFields.contains(keyField, Qt::CaseInsensitive)) {
        m_lastError = QStringLiteral("no field %1 in table %2").arg(keyField, m_table);
        return false;
    }
    DataSet rows;
    // The row id comes first, under a name of its own, so column 0 is always the id and the
    // table's fields start at 1. post() updates by it, which lets even the key field be changed.
    if (!m_dm.run(&rows,
                  QStringLiteral("SELECT rowid AS dc_rowid, * FROM %1 WHERE %2 = ? LIMIT 1").arg(m_table, keyField),
                  {keyValue}, nullptr)) {
        m_lastError = m_dm.lastError();
        return false;
    }
    m_found = rows.recordCount() > 0;
    if (m_found) {
        m_rowId = rows.value(0, 0).toLongLong();
        for (int col = 1; col < rows.fieldNames().size(); ++col)
            m_values.insert(rows.fieldNames()[col], rows.value(0, col));
    }
    return true;
}

// An invalid QVariant stands both for an unknown name and for a field not loaded or set.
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
    // The table's own spelling is used as the key, so setting "username" and then "UserName"
    // changes one entry and the SQL names the field once.
    const QString& field = *it;
    m_values.insert(field, value);
    if (!m_changed.contains(field))
        m_changed.append(field);
}

// Updates the row found by open(), or inserts a new one, writing only the fields set since.
// Parameters follow the order of m_changed, as do the placeholders, with the row id last. After a
// failure m_changed is kept, so the call can be repeated.
bool TableRow::post()
{
    QVariantList params;
    for (const QString& field : std::as_const(m_changed))
        params.append(m_values.value(field));
    QString sql;
    if (m_found) {
        if (m_changed.isEmpty())
            return true;
        QStringList sets;
        for (const QString& field : std::as_const(m_changed))
            sets.append(field + QStringLiteral(" = ?"));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, sets.join(QStringLiteral(", ")));
        params.append(m_rowId);
    } else if (m_changed.isEmpty()) {
        // SQLite does not accept an empty column list, so a new row without any field set needs
        // this form.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table);
    } else {
        QStringList marks;
        marks.fill(QStringLiteral("?"), m_changed.size());
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, m_changed.join(u','), marks.join(u','));
    }
    int affected = 0;
    if (!m_dm.run(nullptr, sql, params, &affected) || affected != 1) {
        // No error but no row changed means that the row was deleted after open().
        m_lastError =
            affected == 0 && m_dm.lastError().isEmpty() ? QStringLiteral("the row no longer exists") : m_dm.lastError();
        return false;
    }
    if (!m_found) {
        // last_insert_rowid() is kept per connection, so it must be asked on the one that ran the
        // insert. With the id known, the next post() updates this row instead of inserting
        // another.
        QSqlQuery q(QSqlDatabase::database(m_dm.m_connectionName, false));
        if (q.exec(QStringLiteral("SELECT last_insert_rowid()")) && q.next())
            m_rowId = q.value(0).toLongLong();
        m_found = true;
    }
    m_changed.clear();
    return true;
}

// Also drops changes not yet posted. The list of table fields stays, so the object can be opened
// again.
void TableRow::close()
{
    m_found = false;
    m_rowId = -1;
    m_values.clear();
    m_changed.clear();
}
