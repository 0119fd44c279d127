#include "core/storage/SchemaUpgrade.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <array>

namespace {
// Statements that bring version n - 1 to version n, from version 2 on.
QStringList searchIndexStep()
{
    // Columns whose change puts a TTask row back into the queue: the indexed text, and what decides whether
    // the row is shown at all (calendar item, task, or an occurrence removed from its series).
    const QString taskColumns = QStringLiteral("TaskTitle, TaskLocation, TaskContent, TaskAnalysis, ZJ1, CalDisplay, "
                                               "TaskDisplay, EventType");
    const QString queueTask = QStringLiteral("INSERT OR IGNORE INTO SearchChanged VALUES ('T', %1.TaskID); END");
    const QString queuePlan = QStringLiteral("INSERT OR IGNORE INTO SearchChanged VALUES ('P', %1.PlanID); END");
    return {
        // Title, place and the plain text of the three bodies of every calendar item, task and plan. The
        // rowid says which record: 2 * TaskID for TTask rows, 2 * PlanID + 1 for TPlan rows. Chinese text
        // is stored with a zero-width space between characters (see SearchIndex).
        QStringLiteral("CREATE VIRTUAL TABLE SearchText USING fts5(Title, Location, Body, "
                       "tokenize = 'unicode61 remove_diacritics 2')"),
        // A word in the title weighs more than one in the place, which weighs more than one in the bodies.
        QStringLiteral("INSERT INTO SearchText (SearchText, rank) VALUES ('rank', 'bm25(10.0, 4.0, 1.0)')"),
        // Records the open transaction changed. Triggers fill it, so that every write is caught whichever
        // statement made it; the data module reads them into the index and empties it before each commit.
        QStringLiteral("CREATE TABLE SearchChanged (Kind TEXT NOT NULL, RecordID INTEGER NOT NULL, "
                       "PRIMARY KEY (Kind, RecordID)) WITHOUT ROWID"),
        // Records not yet read into the index at all: every row of a file older than the index. They are
        // read in chunks with a progress bar, apart from the commits, which stay as quick as their writes.
        QStringLiteral("CREATE TABLE SearchPending (Kind TEXT NOT NULL, RecordID INTEGER NOT NULL, "
                       "PRIMARY KEY (Kind, RecordID)) WITHOUT ROWID"),
        QStringLiteral("CREATE TRIGGER SearchTaskInsert AFTER INSERT ON TTask BEGIN ") + queueTask.arg(u"new"),
        QStringLiteral("CREATE TRIGGER SearchTaskUpdate AFTER UPDATE OF %1 ON TTask BEGIN ").arg(taskColumns) +
            queueTask.arg(u"new"),
        QStringLiteral("CREATE TRIGGER SearchTaskDelete AFTER DELETE ON TTask BEGIN ") + queueTask.arg(u"old"),
        QStringLiteral("CREATE TRIGGER SearchPlanInsert AFTER INSERT ON TPlan BEGIN ") + queuePlan.arg(u"new"),
        QStringLiteral("CREATE TRIGGER SearchPlanUpdate AFTER UPDATE OF PlanTitle, PlanContent, PlanContent2, ZJ1 "
                       "ON TPlan BEGIN ") +
            queuePlan.arg(u"new"),
        QStringLiteral("CREATE TRIGGER SearchPlanDelete AFTER DELETE ON TPlan BEGIN ") + queuePlan.arg(u"old"),
        QStringLiteral("INSERT OR IGNORE INTO SearchPending SELECT 'T', TaskID FROM TTask"),
        QStringLiteral("INSERT OR IGNORE INTO SearchPending SELECT 'P', PlanID FROM TPlan"),
    };
}

QStringList exchangeStep()
{
    return {
        // The iCalendar UID of each calendar item (a series with its changed occurrences is one), task and
        // plan, so that a file read again updates what it made before. Kind is the table, RecordID the row's
        // key: editors save a row under a new TaskAutoID or PlanAutoID, the key stays.
        QStringLiteral("CREATE TABLE ICalUid (Uid TEXT NOT NULL PRIMARY KEY, Kind TEXT NOT NULL, "
                       "RecordID INTEGER NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX ICalUidRecord ON ICalUid (Kind, RecordID)"),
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

QStringList linkStep()
{
    return {
        // The plans a task serves. Keys are the rows' integer keys, which stay when an editor saves a row
        // under a new TaskAutoID or PlanAutoID.
        QStringLiteral("CREATE TABLE PlanTask (PlanID INTEGER NOT NULL, TaskID INTEGER NOT NULL, "
                       "PRIMARY KEY (PlanID, TaskID)) WITHOUT ROWID"),
        QStringLiteral("CREATE INDEX PlanTaskTask ON PlanTask (TaskID, PlanID)"),
        // The task a calendar item sets time aside for: one task per item, any number of items per task.
        QStringLiteral("CREATE TABLE ItemTask (ItemID INTEGER NOT NULL PRIMARY KEY, TaskID INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX ItemTaskTask ON ItemTask (TaskID)"),
        // A deleted row takes its links with it in the same transaction, whichever statement deleted it; the
        // record at the other end stays.
        QStringLiteral("CREATE TRIGGER LinkPlanDelete AFTER DELETE ON TPlan BEGIN "
                       "DELETE FROM PlanTask WHERE PlanID = old.PlanID; END"),
        QStringLiteral("CREATE TRIGGER LinkTaskDelete AFTER DELETE ON TTask BEGIN "
                       "DELETE FROM PlanTask WHERE TaskID = old.TaskID; "
                       "DELETE FROM ItemTask WHERE ItemID = old.TaskID; "
                       "DELETE FROM ItemTask WHERE TaskID = old.TaskID; END"),
    };
}

QStringList sourceStep()
{
    return {
        // The last text another program gave for a record (the server's resource, or what a file held for the
        // UID) and the record's rows as they were stored from it. Writing the record again changes in that
        // text only what changed in the rows since, so that what other programs keep there survives.
        QStringLiteral("CREATE TABLE ICalSource (Uid TEXT NOT NULL PRIMARY KEY, Original BLOB NOT NULL, "
                       "Snapshot BLOB NOT NULL)"),
        QStringLiteral("CREATE TRIGGER ICalSourceForget AFTER DELETE ON ICalUid BEGIN "
                       "DELETE FROM ICalSource WHERE Uid = old.Uid; END"),
    };
}

using Step = QStringList (*)();
constexpr std::array<Step, SchemaUpgrade::CurrentVersion - 1> kSteps{searchIndexStep, exchangeStep, syncStep, linkStep,
                                                                     sourceStep};
} // namespace

bool SchemaUpgrade::applySteps(QSqlDatabase& db, int from, QString* error)
{
    QSqlQuery q(db);
    // Version 0 is a file made before the version was recorded: the layout of version 1.
    for (int version = std::max(from, 1) + 1; version <= CurrentVersion; ++version) {
        for (const QString& statement : kSteps[size_t(version - 2)]()) {
            if (!q.exec(statement)) {
                if (error)
                    *error = QStringLiteral("%1 (%2)").arg(q.lastError().text(), statement.left(60));
                return false;
            }
        }
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool SchemaUpgrade::upgrade(QSqlDatabase& db, int from, QString* error)
{
    if (from >= CurrentVersion)
        return true;
    // The write lock first: two programs opening one older file upgrade it once, the second after the first.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
        from = q.value(0).toInt();
    q.finish();
    if (from < CurrentVersion && !applySteps(db, from, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}
