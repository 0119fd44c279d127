#pragma once

#include "core/common/BodyFormat.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

/// Stored bodies the program cannot read, for the editors' tests, and a raw look at a stored field.
namespace UnreadableBodies {

/// One kind of body that cannot be read: a name for the test row and the stored bytes.
struct Kind
{
    const char* name;
    QByteArray bytes;
};

inline QList<Kind> kinds()
{
    QByteArray deep = "<html><body>";
    for (int i = 0; i <= BodyFormat::MaxTableDepth; ++i)
        deep += "<table><tr><td>";
    deep += "deep";
    for (int i = 0; i <= BodyFormat::MaxTableDepth; ++i)
        deep += "</td></tr></table>";
    deep += "</body></html>";
    return {
        {"legacy 8-bit text", QByteArray("<html><body><p>Caf\xe9 cr\xe8me br\xfbl\xe9"
                                         "e</p></body></html>")},
        {"RTF", QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Meeting notes\\par}")},
        {"cut short",
         QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"><html><head></head><body><p>Half a sent")},
        {"tables nested too deep", deep},
    };
}

/// The columns "stored" and "editBody" with a row per kind of body: once the user changes only the
/// title, once the user writes in the body.
inline void addEditorRows()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("editBody");
    for (const Kind& kind : kinds()) {
        QTest::addRow("%s, title changed", kind.name) << kind.bytes << false;
        QTest::addRow("%s, body written", kind.name) << kind.bytes << true;
    }
}

/// A field as it lies in the database file, read through a connection of the test's own: its bytes and
/// its SQLite type ("blob", "text", "null"), or "error" when it could not be read.
struct RawField
{
    QByteArray bytes;
    QString type;
};

inline RawField rawField(const QString& databasePath, const QString& table, const QString& field,
                         const QString& keyField, qint64 key)
{
    RawField result{{}, QStringLiteral("error")};
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT hex(%1), typeof(%1) FROM %2 WHERE %3 = ?").arg(field, table, keyField));
            q.addBindValue(key);
            if (q.exec() && q.next())
                result = {QByteArray::fromHex(q.value(0).toString().toLatin1()), q.value(1).toString()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

/// Stores bytes as a blob in a field, through a connection of the test's own.
inline bool storeBlob(const QString& databasePath, const QString& table, const QString& field, const QString& keyField,
                      qint64 key, const QByteArray& bytes)
{
    bool stored = false;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, field, keyField));
            q.addBindValue(bytes);
            q.addBindValue(key);
            stored = q.exec() && q.numRowsAffected() == 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return stored;
}
} // namespace UnreadableBodies
