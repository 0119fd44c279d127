#include "storage/SchemaUpgrade.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <array>

namespace {
// Statements that bring version n - 1 to version n, from version 2 on.
QStringList searchIndexStep()
{
    return {
        // Title, place and the plain text of the three bodies of every calendar item, task and plan. The
        // rowid says which record: 2 * TaskID for TTask rows, 2 * PlanID + 1 for TPlan rows.
        QStringLiteral("CREATE VIRTUAL TABLE SearchText USING fts5(Title, Location, Body, "
                       "tokenize = 'unicode61 remove_diacritics 2')"),
        // Records whose text the index must read again. Triggers fill it, so that writes by any program,
        // older versions of this one included, are caught; the data module empties it before each commit.
        QStringLiteral("CREATE TABLE SearchPending (Kind TEXT NOT NULL, RecordID INTEGER NOT NULL, "
                       "PRIMARY KEY (Kind, RecordID)) WITHOUT ROWID"),
        QStringLiteral("CREATE TRIGGER SearchTaskInsert AFTER INSERT ON TTask BEGIN "
                       "INSERT OR IGNORE INTO SearchPending VALUES ('T', new.TaskID); END"),
        QStringLiteral("CREATE TRIGGER SearchTaskUpdate AFTER UPDATE OF TaskTitle, TaskLocation, TaskContent, "
                       "TaskAnalysis, ZJ1 ON TTask BEGIN "
                       "INSERT OR IGNORE INTO SearchPending VALUES ('T', new.TaskID); END"),
        QStringLiteral("CREATE TRIGGER SearchTaskDelete AFTER DELETE ON TTask BEGIN "
                       "INSERT OR IGNORE INTO SearchPending VALUES ('T', old.TaskID); END"),
        QStringLiteral("CREATE TRIGGER SearchPlanInsert AFTER INSERT ON TPlan BEGIN "
                       "INSERT OR IGNORE INTO SearchPending VALUES ('P', new.PlanID); END"),
        QStringLiteral("CREATE TRIGGER SearchPlanUpdate AFTER UPDATE OF PlanTitle, PlanContent, PlanContent2, "
                       "ZJ1 ON TPlan BEGIN INSERT OR IGNORE INTO SearchPending VALUES ('P', new.PlanID); END"),
        QStringLiteral("CREATE TRIGGER SearchPlanDelete AFTER DELETE ON TPlan BEGIN "
                       "INSERT OR IGNORE INTO SearchPending VALUES ('P', old.PlanID); END"),
        QStringLiteral("INSERT OR IGNORE INTO SearchPending SELECT 'T', TaskID FROM TTask"),
        QStringLiteral("INSERT OR IGNORE INTO SearchPending SELECT 'P', PlanID FROM TPlan"),
    };
}

QStringList exchangeStep()
{
    return {
        // The iCalendar UID of each calendar item (a series with its changed occurrences is one), task and
        // plan that was imported or exported, so that a file read again updates what it made before.
        QStringLiteral("CREATE TABLE ICalUid (Uid TEXT NOT NULL PRIMARY KEY, Kind TEXT NOT NULL, "
                       "AutoID TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX ICalUidRecord ON ICalUid (AutoID)"),
    };
}

QStringList syncStep()
{
    return {
        // One row per collection of the CalDAV server: what it holds, the token of its last sync and the
        // local write count it saw then.
        QStringLiteral("CREATE TABLE SyncCollection (Url TEXT NOT NULL PRIMARY KEY, Kind TEXT NOT NULL, "
                       "SyncToken TEXT, CTag TEXT, LocalStamp INTEGER)"),
        // What was synced last per resource, so that the next sync moves only what changed since.
        QStringLiteral("CREATE TABLE SyncState (Collection TEXT NOT NULL, Href TEXT NOT NULL, Uid TEXT NOT NULL, "
                       "ETag TEXT, LocalHash TEXT, PRIMARY KEY (Collection, Href))"),
        QStringLiteral("CREATE INDEX SyncStateUid ON SyncState (Uid)"),
        // Counts writes to calendar items and tasks by any program, so that a sync finds "nothing changed
        // here" without reading every record.
        QStringLiteral("CREATE TABLE SyncCounter (Value INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO SyncCounter VALUES (0)"),
        QStringLiteral("CREATE TRIGGER SyncTaskInsert AFTER INSERT ON TTask BEGIN "
                       "UPDATE SyncCounter SET Value = Value + 1; END"),
        QStringLiteral("CREATE TRIGGER SyncTaskUpdate AFTER UPDATE ON TTask BEGIN "
                       "UPDATE SyncCounter SET Value = Value + 1; END"),
        QStringLiteral("CREATE TRIGGER SyncTaskDelete AFTER DELETE ON TTask BEGIN "
                       "UPDATE SyncCounter SET Value = Value + 1; END"),
    };
}

using Step = QStringList (*)();
constexpr std::array<Step, SchemaUpgrade::CurrentVersion - 1> kSteps{searchIndexStep, exchangeStep, syncStep};
} // namespace

bool SchemaUpgrade::upgrade(QSqlDatabase& db, int from, QString* error)
{
    if (from >= CurrentVersion)
        return true;
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Version 0 is a file made before the version was recorded: the layout of version 1.
    for (int version = std::max(from, 1) + 1; version <= CurrentVersion; ++version) {
        for (const QString& statement : kSteps[size_t(version - 2)]()) {
            if (!q.exec(statement)) {
                if (error)
                    *error = QStringLiteral("%1 (%2)").arg(q.lastError().text(), statement.left(60));
                q.finish();
                db.rollback();
                return false;
            }
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion))) {
        if (error)
            *error = q.lastError().text();
        q.finish();
        db.rollback();
        return false;
    }
    q.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}
