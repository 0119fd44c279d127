/*
 * Presents the database's records as iCalendar resources addressed by UID, and takes such
 * resources back in. Reading goes from ICalStore, which loads records, to ICalWriter, which turns
 * each one into text. apply() runs the other way: ICalText splits the text into units, ICalReader
 * builds records from them, and the store saves the result. apply() and copy() commit their own
 * transaction, and report success only after that commit.
 */
#include "exchange/ICalResources.h"

#include "exchange/ICalMapping.h"
#include "exchange/ICalStore.h"
#include "exchange/ICalText.h"
#include "storage/FDataModule.h"

#include <QUuid>

ICalResources::ICalResources(TDM& dm) : m_dm(dm) {}

QList<ICalResources::Ref> ICalResources::list(unsigned kinds) const
{
    ICalStore store(m_dm);
    // UIDs are assigned before the references are read, since a reference identifies its record by
    // UID. A failure here returns an empty list, which looks the same as having no records.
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
    return ICalWriter().calendar(*record);
}

QList<ICalResources::Text> ICalResources::resources(unsigned kinds) const
{
    ICalStore store(m_dm);
    QList<ICalRecord> records;
    if (!store.assignUids(kinds, nullptr) || !store.loadAll(kinds, records, nullptr))
        return {};
    const ICalWriter writer;
    QList<Text> texts;
    texts.reserve(records.size());
    for (const ICalRecord& record : std::as_const(records))
        texts.append({record.uid, record.kind, writer.calendar(record)});
    return texts;
}

bool ICalResources::apply(const QByteArray& ics, QString* uid, QString* error)
{
    // Cleared before scanning, so text that fails early does not leave the previous call's list
    // behind.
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
    // One resource stands for one UID, so text yielding no record or several is turned away before
    // the database is touched.
    if (records.size() != 1) {
        if (error)
            *error = records.isEmpty()
                         ? QStringLiteral("the resource holds no event, to-do or journal")
                         : QStringLiteral("the resource holds %1 UIDs; one is expected").arg(records.size());
        return false;
    }
    TDM::Transaction work(m_dm);
    ICalStore store(m_dm);
    bool added = false;
    if (!store.save(records.first(), &added, error))
        return false;
    if (!work.commit()) {
        if (error)
            *error = m_dm.lastError();
        return false;
    }
    // The caller's uid is written only after the commit; on failure it keeps its old value.
    if (uid)
        *uid = records.first().uid;
    return true;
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
        // A message already in error is kept; this general one only fills an empty text, so the
        // caller should pass an empty string.
        if (error && error->isEmpty())
            *error = QStringLiteral("no record has the UID %1").arg(uid);
        return {};
    }
    // The copy is a record of its own: new UID, new row ids.
    record->uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
