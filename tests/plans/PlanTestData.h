#pragma once

#include "TestContext.h"

#include "core/storage/DateText.h"
#include "shared/BodyFields.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QVariantMap>

/// A logged-in run over a fresh data folder, with helpers that write and read TPlan rows directly.
struct PlanRun
{
    PlanRun()
    {
        ok = t.folders.makeDataFolder();
        t.settings.setDataFolder(t.folders.dataFolder());
        t.settings.LoadUserSettings();
        ok = ok && t.dm.OpenDatabase(ProgramSettings::databasePath(t.folders.dataFolder())) == TDM::OpenResult::Opened;
    }

    /// Adds [PLAN] lines to the settings file and reloads the snapshot.
    void writePlanSettings(const QByteArray& lines)
    {
        QByteArray text = TestFolders::readFile(t.settings.filePath());
        for (const QByteArray& line : lines.split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray key = "\n" + line.left(eq + 1);
            const qsizetype at = text.indexOf(key);
            if (at >= 0)
                text.replace(at + 1, text.indexOf('\n', at + 1) - at - 1, line);
            else
                text.replace("[PLAN]\n", "[PLAN]\n" + line + "\n");
        }
        TestFolders::writeFile(t.settings.filePath(), text);
        t.settings.LoadUserSettings();
    }

    QString setting(const QString& key) const
    {
        return t.settings.ReadUserSetting(QStringLiteral("PLAN"), key, QStringLiteral("<missing>"));
    }

    /// Inserts a plan row as another program could have written it; values are stored as given.
    qint64 addPlan(const QVariant& kind, const QVariant& state, const QVariant& start, const QVariant& end,
                   const QString& title, const QVariant& planTime = QVariant())
    {
        t.dm.ExecSql(QStringLiteral("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanTime, PlanStatus, PlanStartDate, "
                                    "PlanEndDate, PlanTitle, CreateTime, OperateTime) VALUES (?,?,?,?,?,?,?,?,?)"),
                     {TDM::NewGuid(), kind, planTime, state, start, end, title, QStringLiteral("2024-01-02 00:00:00"),
                      QStringLiteral("2024-01-03 10:15:00")});
        return rowCount() ? maxId() : -1;
    }

    qint64 maxId()
    {
        t.dm.OpenQuery(QStringLiteral("SELECT max(PlanID) AS m FROM TPlan"));
        return t.dm.DMQuery.fieldByName(QStringLiteral("m")).toLongLong();
    }

    int rowCount()
    {
        t.dm.OpenQuery(QStringLiteral("SELECT count(*) AS n FROM TPlan"));
        return t.dm.DMQuery.fieldByName(QStringLiteral("n")).toInt();
    }

    /// Every field of a row; empty when there is none.
    QVariantMap row(qint64 id)
    {
        QVariantMap values;
        t.dm.OpenQuery(QStringLiteral("SELECT * FROM TPlan WHERE PlanID = ?"), {id});
        if (t.dm.DMQuery.recordCount() == 0)
            return values;
        for (const QString& field : t.dm.DMQuery.fieldNames())
            values.insert(field, t.dm.DMQuery.fieldByName(field));
        return values;
    }

    /// Plain text of a body field of a table row.
    QString bodyText(const QString& table, const QString& key, qint64 id, const QString& field)
    {
        t.dm.OpenQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(field, table, key), {id});
        RichBodyEdit editor;
        if (t.dm.DMQuery.recordCount() == 0 || !LoadBodyFromField(editor, t.dm.DMQuery, field))
            return QStringLiteral("<no body>");
        return editor.toPlainText();
    }

    TestContext t;
    bool ok = false;
};
