#pragma once

#include "TestContext.h"

#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"

#include <QSqlDatabase>
#include <QSqlQuery>

/// A data folder opened by the data module, with helpers that write plans and tasks as rows and read the
/// database file through a connection of their own.
struct LinkRun
{
    LinkRun()
    {
        ok = t.folders.makeDataFolder();
        t.settings.setDataFolder(t.folders.dataFolder());
        t.settings.LoadUserSettings();
        ok = ok && t.dm.OpenDatabase(ProgramSettings::databasePath(t.folders.dataFolder())) == TDM::OpenResult::Opened;
    }

    /// A plan of a kind for a date, its period worked out as the plan editor does.
    qint64 addPlan(int kind, const QDate& date, const QString& title)
    {
        const PlanPeriod period = ComputePlanPeriod(kind, date, QString());
        const QVariant none{QMetaType(QMetaType::QString)};
        t.dm.ExecSql(QStringLiteral("INSERT INTO TPlan (PlanAutoID, ModuleID, PlanTime, PlanStatus, PlanStartDate, "
                                    "PlanEndDate, PlanTitle) VALUES (?,?,?,'1',?,?,?)"),
                     {TDM::NewGuid(), kind, kind == PlanKind::Life ? none : DateText::storedDate(date),
                      period.first.isValid() ? DateText::storedDate(period.first) : none,
                      period.last.isValid() ? DateText::storedDate(period.last) : none, title});
        return lastId(QStringLiteral("TPlan"), QStringLiteral("PlanID"));
    }

    /// A task of the task list with a state and dates.
    qint64 addTask(const QString& title, const QString& status, const QDate& start, const QDate& end)
    {
        t.dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, CalDisplay, "
                                    "TaskStartDate, TaskEndDate, TaskPRI, TaskStatus, TaskType, AimRelate) "
                                    "VALUES (?,?,'Y','N',?,?,'1',?,'0','1')"),
                     {TDM::NewGuid(), title, DateText::storedDate(start), DateText::storedDate(end), status});
        return lastId(QStringLiteral("TTask"), QStringLiteral("TaskID"));
    }

    /// A calendar item of an hour on a day.
    qint64 addItem(const QString& subject, const QDate& day)
    {
        t.dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, CalDisplay, "
                                    "TaskStartDate, TaskEndDate, EventType) VALUES (?,?,'N','Y',?,?,0)"),
                     {TDM::NewGuid(), subject, DateText::fromWallClock(day, QTime(9, 0)),
                      DateText::fromWallClock(day, QTime(10, 0))});
        return lastId(QStringLiteral("TTask"), QStringLiteral("TaskID"));
    }

    qint64 lastId(const QString& table, const QString& key)
    {
        t.dm.OpenQuery(QStringLiteral("SELECT max(%1) AS m FROM %2").arg(key, table));
        return t.dm.DMQuery.fieldByName(QStringLiteral("m")).toLongLong();
    }

    /// A number read from the database file by a connection apart from the data module's.
    qint64 fileValue(const QString& sql) const
    {
        qint64 value = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("linkcheck"));
            db.setDatabaseName(ProgramSettings::databasePath(t.folders.dataFolder()));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0).toLongLong();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("linkcheck"));
        return value;
    }

    TestContext t;
    bool ok = false;
};
