/*
 * Turns stored rows into iCalendar text and back. On the way out, ICalStore loads a record,
 * ICalWriter writes its text, and ICalMerge fits that into the text kept for the record when there
 * is one. On the way in, read() parses the text into an ICalRecord without touching the database,
 * and store() saves it in a transaction. No ICalStore outlives the call that made it, so only
 * m_notKept carries over between calls.
 */
#include "core/exchange/ICalResources.h"

#include "core/exchange/ICalMapping.h"
#include "core/exchange/ICalMerge.h"
#include "core/exchange/ICalStore.h"
#include "core/exchange/ICalText.h"
#include "core/storage/FDataModule.h"

#include <QUuid>

#include <algorithm>

ICalResources::ICalResources(TDM& dm) : m_dm(dm) {}

QList<ICalResources::Ref> ICalResources::list(unsigned kinds) const
{
    // UIDs are given first because refs() joins ICalUid, where a row without a UID would not show
    // up.
    ICalStore store(m_dm);
    if (!store.assignUids(kinds, nullptr))
        return {};
    return store.refs(kinds, nullptr);
}

std::optional<QByteArray> ICalResources::resource(const QString& uid) const
{
    ICalStore store(m_dm);
    const std::optional<ICalRecord> record = store.load(uid, nullptr);
    if (!record)
        return std::nullopt;
    const ICalWriter writer;
    const QByteArray now = writer.calendar(*record);
    const std::optional<ICalStore::Source> source = store.source(uid);
    if (!source)
        return now;
    // The snapshot goes through the same writer as the current rows, so differences of style
    // between the writer and the original do not count as changes.
    return ICalMerge::merge(source->original, writer.calendar(source->snapshot), now);
}

QList<ICalResources::Text> ICalResources::resources(unsigned kinds) const
{
    ICalStore store(m_dm);
    QList<ICalRecord> records;
    // Sources are read in one query and looked up by UID, in place of one query per record as in
    // resource().
    QHash<QString, ICalStore::Source> sources;
    if (!store.assignUids(kinds, nullptr) || !store.loadAll(kinds, records, nullptr) ||
        !store.loadSources(sources, nullptr))
        return {};
    const ICalWriter writer;
    QList<Text> texts;
    texts.reserve(records.size());
    for (const ICalRecord& record : std::as_const(records)) {
        QByteArray now = writer.calendar(record);
        const auto source = sources.constFind(record.uid);
        if (source != sources.cend())
            now = ICalMerge::merge(source->original, writer.calendar(source->snapshot), now);
        texts.append({record.uid, record.kind, now});
    }
    return texts;
}

bool ICalResources::remember(const QString& uid, const QByteArray& text, QString* error)
{
    ICalStore store(m_dm);
    const std::optional<ICalRecord> record = store.load(uid, error);
    // load() leaves error alone for an unknown UID and fills it when its row query fails, so the
    // text is set only while it is empty; callers pass in an empty string.
    if (!record) {
        if (error && error->isEmpty())
            *error = QStringLiteral("no record has the UID %1").arg(uid);
        return false;
    }
    // The snapshot is the rows as they are now, so the next resource() finds nothing changed and
    // builds on this text.
    return store.saveSource(text, *record, error);
}

bool ICalResources::keepSource(const ICalRecord& read, QString* error)
{
    // The snapshot is the rows as read, not as stored now: where the two differ, resource() sees a
    // local change.
    return ICalStore(m_dm).saveSource(read.source, read, error);
}

bool ICalResources::apply(const QByteArray& ics, QString* uid, QString* error)
{
    ICalRecord record;
    return read(ics, record, error) && store(record, uid, error);
}

bool ICalResources::read(const QByteArray& ics, ICalRecord& record, QString* error)
{
    // Cleared before the first check, so a text that fails to parse does not show the losses of
    // the one before.
    m_notKept.clear();
    QList<ICalText::Unit> units;
    if (!ICalText::scan(ics, units, error))
        return false;
    ICalReader reader;
    for (const ICalText::Unit& unit : std::as_const(units)) {
        if (!reader.add(unit, error))
            return false;
    }
    QList<ICalRecord> records;
    if (!reader.finish(records, error))
        return false;
    m_notKept = reader.notKept();
    if (records.size() != 1) {
        if (error)
            *error = records.isEmpty()
                         ? QStringLiteral("the resource holds no event, to-do or journal")
                         : QStringLiteral("the resource holds %1 UIDs; one is expected").arg(records.size());
        return false;
    }
    record = records.takeFirst();
    // A source that is not empty makes ICalStore::save() keep the text along with the rows.
    record.source = ics;
    return true;
}

bool ICalResources::store(const ICalRecord& record, QString* uid, QString* error)
{
    TDM::Transaction work(m_dm);
    ICalStore store(m_dm);
    bool added = false;
    if (!store.save(record, &added, error))
        return false;
    if (!work.commit()) {
        if (error)
            *error = m_dm.lastError();
        return false;
    }
    if (uid)
        *uid = record.uid;
    return true;
}

bool ICalResources::exists(const QString& uid) const
{
    return ICalStore(m_dm).kindOf(uid).has_value();
}

QSet<QString> ICalResources::withSource() const
{
    QSet<QString> uids;
    DataSet set;
    if (m_dm.OpenQueryInto(set, QStringLiteral("SELECT Uid FROM ICalSource"))) {
        uids.reserve(set.recordCount());
        for (int r = 0; r < set.recordCount(); ++r)
            uids.insert(set.value(r, 0).toString());
    }
    return uids;
}

namespace {
QByteArray rowKey(const QVariantHash& row)
{
    // Row ids differ between copies of the same content, and OperateTime moves without the content
    // changing.
    static const QStringList kLeftOut{QStringLiteral("TaskID"),       QStringLiteral("PlanID"),
                                      QStringLiteral("TaskAutoID"),   QStringLiteral("PlanAutoID"),
                                      QStringLiteral("ParentTaskID"), QStringLiteral("OperateTime")};
    // A QHash has no fixed order, so the columns are sorted to give equal rows equal keys.
    QStringList columns = row.keys();
    columns.sort();
    QByteArray key;
    for (const QString& column : std::as_const(columns)) {
        const QVariant value = row.value(column);
        if (kLeftOut.contains(column) || value.isNull())
            continue;
        const QByteArray text =
            value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        if (text.isEmpty())
            continue;
        // The byte count marks where a value ends, whatever it contains: a TaskTitle of "Call"
        // gives "TaskTitle=4:Call". NULL and empty text are both skipped above and so count as the
        // same.
        key += column.toUtf8() + '=' + QByteArray::number(text.size()) + ':' + text + '\n';
    }
    return key;
}
} // namespace

QByteArray ICalResources::contentKey(const QString& uid) const
{
    const std::optional<ICalRecord> record = ICalStore(m_dm).load(uid, nullptr);
    if (!record)
        return {};
    QByteArray key = QByteArray::number(int(record->kind)) + '\n' + rowKey(record->row);
    QList<QByteArray> children;
    for (const QVariantHash& child : record->children)
        children.append(rowKey(child));
    // Children load in TaskID order, which changes when save() makes them anew; sorting by content
    // takes that order out of the key.
    std::sort(children.begin(), children.end());
    for (const QByteArray& child : std::as_const(children))
        key += "--\n" + child;
    return key;
}

bool ICalResources::remove(const QString& uid, QString* error)
{
    ICalStore store(m_dm);
    return store.remove(uid, error);
}

QString ICalResources::copy(const QString& uid, QString* error)
{
    ICalStore store(m_dm);
    std::optional<ICalRecord> record = store.load(uid, error);
    if (!record) {
        if (error && error->isEmpty())
            *error = QStringLiteral("no record has the UID %1").arg(uid);
        return {};
    }
    // The copy is a record of its own: new UID, new row ids.
    record->uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // With no id to ask for, save() makes new GUIDs and points the children at the new pattern.
    // load() sets no source, so the copy starts without a kept text.
    record->row.remove(QStringLiteral("TaskAutoID"));
    record->row.remove(QStringLiteral("PlanAutoID"));
    for (QVariantHash& child : record->children)
        child.remove(QStringLiteral("TaskAutoID"));
    TDM::Transaction work(m_dm);
    if (!store.save(*record, nullptr, error))
        return {};
    if (!work.commit()) {
        if (error)
            *error = m_dm.lastError();
        return {};
    }
    return record->uid;
}
