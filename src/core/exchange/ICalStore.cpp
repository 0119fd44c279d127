/*
 * Maps UIDs to rows of TTask and TPlan and moves whole records between those tables and
 * ICalRecord. ICalUid holds the table and row id for each UID, and ICalSource holds the text a
 * record came from with a snapshot of its rows. The bulk readers join ICalUid, so assignUids() has
 * to run before them. Single lookups go through placeOf(), which queries the database or, after
 * preload(), answers from memory that save() and remove() keep up to date. Writes share prepared
 * statements through write(), and their errors come out through fail().
 */
#include "core/exchange/ICalStore.h"

#include "core/storage/FDataModule.h"
#include "core/storage/RepeatedStatement.h"

#include <QDataStream>
#include <QIODevice>
#include <QUuid>

namespace {
// The table names also serve as the Kind values in ICalUid, so changing one would cut existing
// UIDs off from their records.
const QString kTasks = QStringLiteral("TTask");
const QString kPlans = QStringLiteral("TPlan");
/// Calendar items that are resources of their own: single items and patterns (kinds 0 and 1, or none).
const QString kCalendarMain = QStringLiteral("+CalDisplay = 'Y' AND IFNULL(EventType, 0) NOT IN (2, 3, 4)");
/// Rows that belong to a pattern and travel with it.
const QString kCalendarChild = QStringLiteral("+CalDisplay = 'Y' AND EventType IN (3, 4)");
// A task row that is also shown in the calendar counts as a calendar item, so no row is listed
// under both kinds. Without IFNULL a NULL CalDisplay would make the comparison NULL and the task
// would drop out.
const QString kTaskMain = QStringLiteral("TaskDisplay = 'Y' AND IFNULL(CalDisplay, '') <> 'Y'");

// The columns that save() and insertRow() write. A listed column missing from a record is written
// as NULL, also on update; a column not listed here keeps its value on update. TaskID is left out
// because the database gives it.
const QStringList& taskColumns()
{
    static const QStringList columns{
        QStringLiteral("TaskAutoID"),   QStringLiteral("TaskTitle"),     QStringLiteral("TaskDisplay"),
        QStringLiteral("CalDisplay"),   QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"),
        QStringLiteral("TaskPRI"),      QStringLiteral("TaskStatus"),    QStringLiteral("TaskType"),
        QStringLiteral("AimRelate"),    QStringLiteral("Remind"),        QStringLiteral("RemindDesk"),
        QStringLiteral("RemindPar"),    QStringLiteral("RemindTime"),    QStringLiteral("OperateTime"),
        QStringLiteral("TaskContent"),  QStringLiteral("TaskAnalysis"),  QStringLiteral("ZJ1"),
        QStringLiteral("TaskLocation"), QStringLiteral("EventType"),     QStringLiteral("LabelColor"),
        QStringLiteral("TaskOption"),   QStringLiteral("ParentTaskID"),  QStringLiteral("RepeatIndex"),
        QStringLiteral("RepeatStr"),    QStringLiteral("TimeUsedState")};
    return columns;
}

// The same rule for TPlan: a column has to be listed here to be stored at all.
const QStringList& planColumns()
{
    static const QStringList columns{
        QStringLiteral("PlanAutoID"),  QStringLiteral("ModuleID"),      QStringLiteral("PlanTime"),
        QStringLiteral("PlanStatus"),  QStringLiteral("PlanStartDate"), QStringLiteral("PlanEndDate"),
        QStringLiteral("PlanTitle"),   QStringLiteral("CreateTime"),    QStringLiteral("OperateTime"),
        QStringLiteral("PlanContent"), QStringLiteral("PlanContent2"),  QStringLiteral("ZJ1")};
    return columns;
}

const QStringList& columnsOf(const QString& table)
{
    return table == kPlans ? planColumns() : taskColumns();
}

// The numeric row key, used by ICalUid and in WHERE clauses. It is local to this database and is
// not put into records.
QString keyOf(const QString& table)
{
    return table == kPlans ? QStringLiteral("PlanID") : QStringLiteral("TaskID");
}

// The text id that travels with a record. Child rows point to their pattern by it through
// ParentTaskID, not by the numeric key.
QString autoIdOf(const QString& table)
{
    return table == kPlans ? QStringLiteral("PlanAutoID") : QStringLiteral("TaskAutoID");
}

QString tableOf(ICalResources::Kind kind)
{
    return kind == ICalResources::Plans ? kPlans : kTasks;
}

/// Bodies are kept as bytes, everything else as the text or number it is.
QVariant bound(const QString& column, const QVariant& value)
{
    // An invalid QVariant carries no type, so a missing value becomes a typed null: bytes for the
    // body columns, text for the others. The "Content" test covers TaskContent, PlanContent and
    // PlanContent2.
    if (!value.isValid() || value.isNull())
        return column.contains(QLatin1StringView("Content")) || column == QLatin1StringView("TaskAnalysis") ||
                       column == QLatin1StringView("ZJ1")
                   ? QVariant(QMetaType(QMetaType::QByteArray))
                   : QVariant(QMetaType(QMetaType::QString));
    return value;
}

// Turns one result row into fields by column name, starting at column `from` so that a leading
// joined column can be skipped. The row keys are dropped here, which keeps them out of records and
// snapshots.
QVariantHash rowOf(const DataSet& set, int row, int from)
{
    QVariantHash values;
    const QStringList& fields = set.fieldNames();
    for (int c = from; c < fields.size(); ++c) {
        if (fields[c] != QLatin1StringView("TaskID") && fields[c] != QLatin1StringView("PlanID"))
            values.insert(fields[c], set.value(row, c));
    }
    return values;
}

/// The rows of one kind that are resources, as a condition on the table's rows.
QString mainCondition(ICalResources::Kind kind)
{
    if (kind == ICalResources::Calendar)
        return kCalendarMain;
    if (kind == ICalResources::Tasks)
        return kTaskMain;
    // Every plan row is a resource, so the condition is one that is true for each row.
    return QStringLiteral("1");
}

// This order is also the order of results: calendar items, then tasks, then plans, each by row
// key.
constexpr ICalResources::Kind kKinds[] = {ICalResources::Calendar, ICalResources::Tasks, ICalResources::Plans};
} // namespace

ICalStore::ICalStore(TDM& dm) : m_dm(dm) {}

ICalStore::~ICalStore() = default;

// Uses the first text there is: the caller's, then the last error from write(), then the
// database's. It returns false so that callers can report and leave in one statement.
bool ICalStore::fail(QString* error, const QString& text) const
{
    if (error)
        *error = !text.isEmpty() ? text : !m_writeError.isEmpty() ? m_writeError : m_dm.lastError();
    return false;
}

// Statements are kept by their SQL text, so a run of many records prepares each one once. Values
// belong in `values`; put into the text, they would add a new statement for each value.
bool ICalStore::write(const QString& sql, const QVariantList& values, qint64* rowId)
{
    // The reference is to the slot in the map, which is empty the first time this text is seen and
    // is filled just below.
    std::unique_ptr<RepeatedStatement>& statement = m_statements[sql];
    if (!statement)
        statement = std::make_unique<RepeatedStatement>(m_dm, sql);
    if (!statement->run(values)) {
        m_writeError = statement->lastError().isEmpty() ? QStringLiteral("the statement could not be prepared")
                                                        : statement->lastError();
        return false;
    }
    // The id has a meaning only after an INSERT; other callers leave rowId null.
    if (rowId)
        *rowId = statement->lastInsertId();
    return true;
}

// Gives a UID to each resource row of the asked kinds that has none, and drops UIDs whose row is
// gone. The needed work is found first, so a call with nothing to do opens no transaction and
// writes nothing.
bool ICalStore::assignUids(unsigned kinds, QString* error)
{
    DataSet missing;
    QList<QVariantList> rows;
    for (const ICalResources::Kind kind : kKinds) {
        if (!(kinds & kind))
            continue;
        const QString table = tableOf(kind);
        if (!m_dm.OpenQueryInto(missing, QStringLiteral("SELECT %1 FROM %2 r WHERE %3 AND NOT EXISTS (SELECT 1 FROM "
                                                        "ICalUid u WHERE u.Kind = '%2' AND u.RecordID = r.%1) "
                                                        "ORDER BY %1")
                                             .arg(keyOf(table), table, mainCondition(kind))))
            return fail(error, QString());
        // The values stand in the order of the INSERT below: Uid, Kind, RecordID.
        for (int r = 0; r < missing.recordCount(); ++r)
            rows.append({QUuid::createUuid().toString(QUuid::WithoutBraces), table, missing.value(r, 0)});
    }
    // This check covers both tables, whatever kinds were asked for.
    DataSet gone;
    if (!m_dm.OpenQueryInto(gone, QStringLiteral("SELECT COUNT(*) FROM ICalUid u WHERE (u.Kind = 'TTask' AND NOT "
                                                 "EXISTS (SELECT 1 FROM TTask WHERE TaskID = u.RecordID)) OR "
                                                 "(u.Kind = 'TPlan' AND NOT EXISTS (SELECT 1 FROM TPlan WHERE "
                                                 "PlanID = u.RecordID))")))
        return fail(error, QString());
    const bool purge = gone.recordCount() > 0 && gone.value(0, 0).toLongLong() > 0;
    if (rows.isEmpty() && !purge)
        return true;
    TDM::Transaction work(m_dm);
    if (purge) {
        m_dm.ExecSql(QStringLiteral("DELETE FROM ICalUid WHERE (Kind = 'TTask' AND NOT EXISTS (SELECT 1 FROM TTask "
                                    "WHERE TaskID = ICalUid.RecordID)) OR (Kind = 'TPlan' AND NOT EXISTS (SELECT 1 "
                                    "FROM TPlan WHERE PlanID = ICalUid.RecordID))"));
    }
    for (const QVariantList& row : std::as_const(rows)) {
        if (!write(QStringLiteral("INSERT INTO ICalUid (Uid, Kind, RecordID) VALUES (?, ?, ?)"), row))
            return fail(error, QString());
    }
    if (!work.commit())
        return fail(error, QString());
    // The places in memory no longer match ICalUid, so lookups go back to the database until
    // preload() runs again.
    m_preloaded = false;
    return true;
}

// The inner join leaves out rows that have no UID yet, so call assignUids() first for a full list.
QList<ICalResources::Ref> ICalStore::refs(unsigned kinds, QString* error) const
{
    QList<ICalResources::Ref> refs;
    DataSet set;
    for (const ICalResources::Kind kind : kKinds) {
        if (!(kinds & kind))
            continue;
        const QString table = tableOf(kind);
        if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT u.Uid FROM %2 r JOIN ICalUid u ON u.Kind = '%2' AND "
                                                    "u.RecordID = r.%1 WHERE %3 ORDER BY r.%1")
                                         .arg(keyOf(table), table, mainCondition(kind)))) {
            fail(error, QString());
            return {};
        }
        for (int r = 0; r < set.recordCount(); ++r)
            refs.append({set.value(r, 0).toString(), kind});
    }
    return refs;
}

// Reads all records of the asked kinds with one query per kind, plus one for the children of
// series. On failure, records may already hold the kinds read before.
bool ICalStore::loadAll(unsigned kinds, QList<ICalRecord>& records, QString* error) const
{
    records.clear();
    DataSet set;
    for (const ICalResources::Kind kind : kKinds) {
        if (!(kinds & kind))
            continue;
        const QString table = tableOf(kind);
        // Children are grouped by their pattern's TaskAutoID before the main query, because that
        // query reuses `set`.
        QHash<QString, QList<QVariantHash>> children;
        if (kind == ICalResources::Calendar) {
            if (!m_dm.OpenQueryInto(set,
                                    QStringLiteral("SELECT * FROM TTask WHERE %1 ORDER BY TaskID").arg(kCalendarChild)))
                return fail(error, QString());
            const int parent = set.fieldIndex(QStringLiteral("ParentTaskID"));
            for (int r = 0; r < set.recordCount(); ++r)
                children[set.value(r, parent).toString()].append(rowOf(set, r, 0));
        }
        if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT u.Uid, r.* FROM %2 r JOIN ICalUid u ON u.Kind = '%2' AND "
                                                    "u.RecordID = r.%1 WHERE %3 ORDER BY r.%1")
                                         .arg(keyOf(table), table, mainCondition(kind))))
            return fail(error, QString());
        records.reserve(records.size() + set.recordCount());
        for (int r = 0; r < set.recordCount(); ++r) {
            ICalRecord record;
            record.kind = kind;
            record.uid = set.value(r, 0).toString();
            // Starts at column 1: column 0 is the joined Uid, which is not a column of the table.
            record.row = rowOf(set, r, 1);
            // Only a pattern (EventType 1) takes children. A NULL EventType reads as 0, a single
            // item.
            if (kind == ICalResources::Calendar && record.row.value(QStringLiteral("EventType")).toInt() == 1)
                record.children = children.value(record.row.value(QStringLiteral("TaskAutoID")).toString());
            records.append(std::move(record));
        }
    }
    return true;
}

std::optional<ICalStore::Place> ICalStore::placeOf(const QString& uid) const
{
    // After preload() a UID that is not in the map counts as unknown, without a query.
    if (m_preloaded)
        return m_places.contains(uid) ? std::optional<Place>(m_places.value(uid)) : std::nullopt;
    DataSet set;
    // The LEFT JOIN keeps the row for a plan, or for a task that is gone; CalDisplay is then NULL
    // and `calendar` false. A place therefore does not prove that its row still exists, and load()
    // and save() check for that.
    if (!m_dm.OpenQueryInto(
            set,
            QStringLiteral("SELECT u.Kind, u.RecordID, t.CalDisplay FROM ICalUid u LEFT JOIN TTask t ON "
                           "u.Kind = 'TTask' AND t.TaskID = u.RecordID WHERE u.Uid = ?"),
            {uid}) ||
        set.recordCount() == 0)
        return std::nullopt;
    return Place{set.value(0, 0).toString(), set.value(0, 1).toLongLong(),
                 set.value(0, 2).toString() == QLatin1StringView("Y")};
}

std::optional<ICalResources::Kind> ICalStore::kindOf(const QString& uid) const
{
    const std::optional<Place> place = placeOf(uid);
    if (!place)
        return std::nullopt;
    // The table settles plans; calendar items and tasks share TTask and are told apart by
    // CalDisplay.
    return place->table == kPlans ? ICalResources::Plans
           : place->calendar      ? ICalResources::Calendar
                                  : ICalResources::Tasks;
}

namespace {
// The snapshot as bytes for ICalSource. The UID is not included, being the key of that row, and
// neither is the source text, which has its own column.
QByteArray packed(const ICalRecord& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed so that stored snapshots stay readable under a later Qt. It and
    // the order of the fields must match unpack().
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(record.kind) << record.row << record.children;
    return bytes;
}

// False for bytes that end early or do not decode; the record may then be partly filled and must
// be dropped.
bool unpack(const QByteArray& bytes, ICalRecord& record)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 kind = 0;
    in >> kind >> record.row >> record.children;
    record.kind = static_cast<ICalResources::Kind>(kind);
    return in.status() == QDataStream::Ok;
}

QString kindName(ICalResources::Kind kind)
{
    return kind == ICalResources::Calendar ? QStringLiteral("calendar item")
           : kind == ICalResources::Tasks  ? QStringLiteral("task")
                                           : QStringLiteral("plan");
}
} // namespace

// Gives nullopt when there is no source, when the query fails and when the snapshot cannot be
// read. In each case the caller writes the record from its rows alone, since merging needs both
// texts.
std::optional<ICalStore::Source> ICalStore::source(const QString& uid) const
{
    DataSet set;
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT Original, Snapshot FROM ICalSource WHERE Uid = ?"), {uid}) ||
        set.recordCount() == 0)
        return std::nullopt;
    Source source;
    source.original = set.value(0, 0).toByteArray();
    source.snapshot.uid = uid;
    if (!unpack(set.value(0, 1).toByteArray(), source.snapshot))
        return std::nullopt;
    return source;
}

bool ICalStore::loadSources(QHash<QString, Source>& sources, QString* error) const
{
    sources.clear();
    DataSet set;
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT Uid, Original, Snapshot FROM ICalSource")))
        return fail(error, QString());
    sources.reserve(set.recordCount());
    for (int r = 0; r < set.recordCount(); ++r) {
        Source source;
        source.original = set.value(r, 1).toByteArray();
        source.snapshot.uid = set.value(r, 0).toString();
        // An unreadable snapshot drops only its own source, as in source(); the other records
        // still get theirs.
        if (unpack(set.value(r, 2).toByteArray(), source.snapshot))
            sources.insert(source.snapshot.uid, source);
    }
    return true;
}

// The snapshot must be the rows that belong to this text: merging later compares the current rows
// with it to find what changed here. Its `source` field is not stored.
bool ICalStore::saveSource(const QByteArray& original, const ICalRecord& snapshot, QString* error)
{
    if (!write(QStringLiteral("INSERT OR REPLACE INTO ICalSource (Uid, Original, Snapshot) VALUES (?, ?, ?)"),
               {snapshot.uid, original, packed(snapshot)}))
        return fail(error, QString());
    return true;
}

// An unknown UID gives nullopt with error untouched, while a failed row query fills it; callers
// use this to tell the two apart.
std::optional<ICalRecord> ICalStore::load(const QString& uid, QString* error) const
{
    const std::optional<Place> place = placeOf(uid);
    if (!place)
        return std::nullopt;
    DataSet set;
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(place->table, keyOf(place->table)),
                            {place->id})) {
        fail(error, QString());
        return std::nullopt;
    }
    // A UID can outlast its row until assignUids() clears it away; it then counts as not found.
    if (set.recordCount() == 0)
        return std::nullopt;
    ICalRecord record;
    record.uid = uid;
    record.row = rowOf(set, 0, 0);
    // Taken from the row just read, so the kind fits the data even if a preloaded place is older.
    const bool calendar =
        place->table == kTasks && record.row.value(QStringLiteral("CalDisplay")).toString() == QLatin1StringView("Y");
    record.kind = place->table == kPlans ? ICalResources::Plans
                  : calendar             ? ICalResources::Calendar
                                         : ICalResources::Tasks;
    if (calendar && record.row.value(QStringLiteral("EventType")).toInt() == 1) {
        if (!m_dm.OpenQueryInto(
                set,
                QStringLiteral("SELECT * FROM TTask WHERE ParentTaskID = ? AND %1 ORDER BY TaskID").arg(kCalendarChild),
                {record.row.value(QStringLiteral("TaskAutoID"))})) {
            fail(error, QString());
            return std::nullopt;
        }
        for (int r = 0; r < set.recordCount(); ++r)
            record.children.append(rowOf(set, r, 0));
    }
    return record;
}

// Reads all UIDs and ids into memory, so that saving many records needs no lookup query for each.
// Rows changed by other code after this are not seen, so call it right before the run of saves.
bool ICalStore::preload(QString* error)
{
    m_places.clear();
    m_taskIds.clear();
    m_planIds.clear();
    DataSet set;
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT u.Uid, u.Kind, u.RecordID, t.CalDisplay FROM ICalUid u LEFT "
                                                "JOIN TTask t ON u.Kind = 'TTask' AND t.TaskID = u.RecordID")))
        return fail(error, QString());
    m_places.reserve(set.recordCount());
    for (int r = 0; r < set.recordCount(); ++r)
        m_places.insert(set.value(r, 0).toString(), Place{set.value(r, 1).toString(), set.value(r, 2).toLongLong(),
                                                          set.value(r, 3).toString() == QLatin1StringView("Y")});
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT TaskAutoID FROM TTask")))
        return fail(error, QString());
    for (int r = 0; r < set.recordCount(); ++r)
        m_taskIds.insert(set.value(r, 0).toString());
    if (!m_dm.OpenQueryInto(set, QStringLiteral("SELECT PlanAutoID FROM TPlan")))
        return fail(error, QString());
    for (int r = 0; r < set.recordCount(); ++r)
        m_planIds.insert(set.value(r, 0).toString());
    // Set only after all three queries have succeeded, since lookups from here on take a missing
    // entry as a plain no.
    m_preloaded = true;
    return true;
}

bool ICalStore::autoIdTaken(const QString& table, const QString& autoId) const
{
    if (m_preloaded)
        return (table == kPlans ? m_planIds : m_taskIds).contains(autoId);
    DataSet set;
    // A failed query counts as taken: a new GUID is then used, which is better than risking two
    // rows with one id.
    return !m_dm.OpenQueryInto(set, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, autoIdOf(table)),
                               {autoId}) ||
           set.recordCount() > 0;
}

QString ICalStore::freshAutoId(const QString& table, const QVariant& wanted)
{
    // The id the record had where it was written is kept when no row here has it, so that a file read into
    // an empty folder gives back the same rows.
    const QString id = wanted.toString();
    // A wanted id of 36 characters that no row has is kept. An empty one, one of 65 characters or
    // one already in use is replaced by a new GUID.
    const QString fresh = !id.isEmpty() && id.size() <= 64 && !autoIdTaken(table, id) ? id : TDM::NewGuid();
    // The sets were read before this row existed. Without this, two records in one run that ask
    // for the same id would both get it.
    if (m_preloaded)
        (table == kPlans ? m_planIds : m_taskIds).insert(fresh);
    return fresh;
}

// Writes the listed columns in list order, so names, marks and values line up. Fields of the row
// that are not columns of the table are ignored.
bool ICalStore::insertRow(const QString& table, const QVariantHash& row, qint64* id)
{
    const QStringList& columns = columnsOf(table);
    QVariantList values;
    values.reserve(columns.size());
    for (const QString& column : columns)
        values.append(bound(column, row.value(column)));
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    return write(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 values, id);
}

bool ICalStore::deleteRows(const Place& place)
{
    // Children go first, because the subquery finds them through the pattern's TaskAutoID and
    // would find nothing once the pattern's row is deleted. Plans have no children.
    if (place.table == kTasks &&
        !write(QStringLiteral("DELETE FROM TTask WHERE ParentTaskID = (SELECT TaskAutoID FROM TTask WHERE "
                              "TaskID = ?) AND %1")
                   .arg(kCalendarChild),
               {place.id}))
        return false;
    return write(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(place.table, keyOf(place.table)), {place.id});
}

// Updates the record that has this UID or inserts a new one, replaces its children, and stores the
// source text with the rows as written. A known record keeps its row key and auto id, so
// references to it stay valid. Everything happens in one transaction, and `added` is set only once
// that has committed.
bool ICalStore::save(const ICalRecord& record, bool* added, QString* error)
{
    const QString table = tableOf(record.kind);
    TDM::Transaction work(m_dm);
    std::optional<Place> place = placeOf(record.uid);
    if (place) {
        // A UID names one record: a component of another kind with it is refused, the record here stays.
        const ICalResources::Kind here = place->table == kPlans ? ICalResources::Plans
                                         : place->calendar      ? ICalResources::Calendar
                                                                : ICalResources::Tasks;
        // For example, a to-do whose UID belongs to a calendar item here is refused before
        // anything is written. The UID is cut to 80 characters to keep the message short.
        if (here != record.kind)
            return fail(error, QStringLiteral("the UID %1 belongs to a %2 here; the %3 with the same UID was not taken")
                                   .arg(record.uid.left(80), kindName(here), kindName(record.kind)));
    }
    QString autoId;
    if (place) {
        DataSet set;
        if (!m_dm.OpenQueryInto(
                set, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(autoIdOf(table), table, keyOf(table)),
                {place->id}))
            return fail(error, QString());
        // A UID whose row is gone is treated as new: resetting the place leads to the insert
        // branch, which points the UID at the new row.
        if (set.recordCount() > 0)
            autoId = set.value(0, 0).toString();
        else
            place.reset();
    }

    QVariantHash row = record.row;
    // The series' exceptions are made again below: the tasks they were set aside for go with their occurrence
    // numbers to the new rows.
    QHash<int, qint64> blocked;
    if (place) {
        // The local id wins over the one in the text, because the children and the source snapshot
        // are written with it below.
        row.insert(autoIdOf(table), autoId);
        if (table == kTasks) {
            // By the series' own rows (the unary plus keeps SQLite off the index of all calendar rows).
            DataSet links;
            if (!m_dm.OpenQueryInto(links,
                                    QStringLiteral("SELECT c.RepeatIndex, l.TaskID FROM TTask c JOIN ItemTask l ON "
                                                   "l.ItemID = c.TaskID JOIN TTask t ON t.TaskID = l.TaskID "
                                                   "WHERE c.ParentTaskID = ? AND +c.CalDisplay = 'Y' "
                                                   "AND c.EventType IN (3, 4)"),
                                    {autoId}))
                return fail(error, QString());
            // If the exception for occurrence 3 is linked to task 17, blocked holds 3 -> 17. When
            // the new row for occurrence 3 gets the key 42, the link (42, 17) is written for it.
            for (int r = 0; r < links.recordCount(); ++r)
                blocked.insert(links.value(r, 0).toInt(), links.value(r, 1).toLongLong());
        }
        // This must come after the links are read, since they are found through the rows deleted
        // here.
        if (table == kTasks &&
            !write(QStringLiteral("DELETE FROM TTask WHERE ParentTaskID = ? AND %1").arg(kCalendarChild), {autoId}))
            return fail(error, QString());
        const QStringList& columns = columnsOf(table);
        QStringList sets;
        QVariantList values;
        for (const QString& column : columns) {
            sets.append(column + QStringLiteral(" = ?"));
            values.append(bound(column, row.value(column)));
        }
        // The key comes last because its mark stands in the WHERE clause, after those of the
        // columns: for a task, 26 columns and then the key as value 27.
        values.append(place->id);
        if (!write(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(table, sets.join(QStringLiteral(", ")), keyOf(table)),
                   values))
            return fail(error, QString());
    } else {
        // The id is settled before the insert, as the children below need it for ParentTaskID.
        autoId = freshAutoId(table, row.value(autoIdOf(table)));
        row.insert(autoIdOf(table), autoId);
        qint64 id = -1;
        if (!insertRow(table, row, &id) ||
            !write(QStringLiteral("INSERT OR REPLACE INTO ICalUid (Uid, Kind, RecordID) VALUES (?, ?, ?)"),
                   {record.uid, table, id}))
            return fail(error, QString());
        // A second record with this UID in the same run then updates the row and does not insert
        // another.
        if (m_preloaded)
            m_places.insert(record.uid, Place{table, id, record.kind == ICalResources::Calendar});
    }
    // The rows as they were really stored, with local ids, become the snapshot. Comparing with the
    // rows as read would show differences that no one here made.
    ICalRecord written;
    written.kind = record.kind;
    written.uid = record.uid;
    written.row = row;
    for (const QVariantHash& child : record.children) {
        QVariantHash childRow = child;
        // The deleted children's ids are free again when looked up in the database, so they can be
        // kept. After preload() they still count as taken, and the children get new GUIDs.
        childRow.insert(QStringLiteral("TaskAutoID"), freshAutoId(kTasks, child.value(QStringLiteral("TaskAutoID"))));
        // Set here whatever the record says: kCalendarChild and the parent id are how a child is
        // found again.
        childRow.insert(QStringLiteral("ParentTaskID"), autoId);
        childRow.insert(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
        qint64 childId = -1;
        if (!insertRow(kTasks, childRow, &childId))
            return fail(error, QString());
        // Without a readable occurrence number there is nothing to match a link by, so such a
        // child gets none.
        bool numbered = false;
        const int index = childRow.value(QStringLiteral("RepeatIndex")).toInt(&numbered);
        const auto task = numbered ? blocked.constFind(index) : blocked.cend();
        if (task != blocked.cend() &&
            !write(QStringLiteral("INSERT OR IGNORE INTO ItemTask (ItemID, TaskID) VALUES (?, ?)"), {childId, *task}))
            return fail(error, QString());
        written.children.append(childRow);
    }
    // A record without a source leaves the kept text as it is, so changes made here are later
    // merged into it. saveSource() has already filled error.
    if (!record.source.isEmpty() && !saveSource(record.source, written, error))
        return false;
    if (!work.commit())
        return fail(error, QString());
    // A UID whose row was gone also counts as added, since its place was reset above.
    if (added)
        *added = !place.has_value();
    return true;
}

// Deletes the record's row, the children of a series and the UID entry together; an unknown UID is
// an error with its own text.
bool ICalStore::remove(const QString& uid, QString* error)
{
    const std::optional<Place> place = placeOf(uid);
    if (!place)
        return fail(error, QStringLiteral("no record has the UID %1").arg(uid));
    TDM::Transaction work(m_dm);
    if (!deleteRows(*place) || !write(QStringLiteral("DELETE FROM ICalUid WHERE Uid = ?"), {uid}))
        return fail(error, QString());
    if (!work.commit())
        return fail(error, QString());
    // Done after the commit, so a failed delete leaves the UID known in memory.
    m_places.remove(uid);
    return true;
}
