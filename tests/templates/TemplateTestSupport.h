#pragma once

#include "TestContext.h"

#include "../session/SessionHelpers.h"

#include "core/common/BodyFormat.h"
#include "core/storage/IniFile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace TemplateTest {

/// An account whose database is open and whose settings file is in use, as while the main window shows.
inline bool openAccount(TestContext& t)
{
    if (!t.folders.makeDataFolder())
        return false;
    t.settings.setDataFolder(t.folders.dataFolder());
    t.settings.LoadUserSettings();
    return t.dm.OpenDatabase(ProgramSettings::databasePath(t.folders.dataFolder())) == TDM::OpenResult::Opened;
}

/// Runs a statement on the data folder's database through a connection of the test's own; the rows it
/// returns, or a list holding one row with the error text when it failed.
inline QList<QVariantList> sql(const TestContext& t, const QString& statement, const QVariantList& params = {})
{
    QList<QVariantList> rows;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(ProgramSettings::databasePath(t.folders.dataFolder()));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(statement);
            for (const QVariant& value : params)
                q.addBindValue(value);
            if (!q.exec()) {
                rows.append({QStringLiteral("error: ") + q.lastError().text()});
            } else {
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row.append(q.value(i));
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

/// Replaces every template with the given rows (kind, language, name, body, use places); ids count from 1.
struct TemplateRow
{
    QString kind;
    QString language;
    QString name;
    QByteArray body;
    QVariant usePlace;
};

inline void setTemplates(const TestContext& t, const QList<TemplateRow>& rows)
{
    sql(t, QStringLiteral("DELETE FROM TModule"));
    sql(t, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'TModule'"));
    for (const TemplateRow& row : rows) {
        sql(t,
            QStringLiteral("INSERT INTO TModule (TypeID, TLanguage, ModuleName, ModuleContent, UsePlace) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {row.kind, row.language, row.name, row.body, row.usePlace});
    }
}

/// A stored body holding one paragraph of text.
inline QByteArray bodyWithText(const QString& text)
{
    BodyDocument document;
    BodyFormat::prepare(document);
    document.setPlainText(text);
    return BodyFormat::toBytes(document);
}

inline QString settingsValue(const TestContext& t, const char* section, const QString& key)
{
    return IniFile(t.settings.filePath()).readString(QLatin1String(section), key, QStringLiteral("<missing>"));
}

} // namespace TemplateTest
