#pragma once

#include "core/exchange/ICalRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class RepeatedStatement;
class TDM;

/// The rows behind iCalendar resources, read and written through the data module. Each record's UID is kept
/// in ICalUid beside the row key (TaskID, PlanID), which stays the same when an editor saves the row under a
/// new TaskAutoID. A series is its pattern row; its exception and changed-occurrence rows go with it.
class ICalStore final
{
public:
    explicit ICalStore(TDM& dm);
    ~ICalStore();
    ICalStore(const ICalStore&) = delete;
    ICalStore& operator=(const ICalStore&) = delete;

    /// Gives every record of the kinds that has none a UID, and forgets the UIDs of rows that are gone.
    bool assignUids(unsigned kinds, QString* error);
    /// UID and kind of every record of the kinds that has a UID, in the order the rows were made.
    QList<ICalResources::Ref> refs(unsigned kinds, QString* error) const;
    /// Every record of the kinds with its UID (assignUids first).
    bool loadAll(unsigned kinds, QList<ICalRecord>& records, QString* error) const;
    /// The record with this UID; nothing when no row has it.
    std::optional<ICalRecord> load(const QString& uid, QString* error) const;

    /// Reads the UID table and the ids in use once, for many saves in one transaction.
    bool preload(QString* error);
    /// Writes a record under its UID: the rows it stands for are updated in place (its series' rows made
    /// again), or new rows are added. `added` tells which.
    bool save(const ICalRecord& record, bool* added, QString* error);
    /// Deletes the rows of a UID (a series with its exceptions and changed occurrences); false when none has it.
    bool remove(const QString& uid, QString* error);
    /// The kind of the record with this UID; nothing when no row has it.
    std::optional<ICalResources::Kind> kindOf(const QString& uid) const;

    /// The text a record was last read from or sent as, with its rows as they were stored then.
    struct Source
    {
        QByteArray original;
        ICalRecord snapshot;
    };
    std::optional<Source> source(const QString& uid) const;
    /// Every kept source, by UID.
    bool loadSources(QHash<QString, Source>& sources, QString* error) const;
    /// Keeps `original` as the text of the record stored as `snapshot` (joins the caller's transaction).
    bool saveSource(const QByteArray& original, const ICalRecord& snapshot, QString* error);

private:
    struct Place
    {
        QString table;
        qint64 id = -1;
        bool calendar = false; // a TTask row of the calendar rather than a task
    };
    std::optional<Place> placeOf(const QString& uid) const;
    bool autoIdTaken(const QString& table, const QString& autoId) const;
    QString freshAutoId(const QString& table, const QVariant& wanted);
    bool insertRow(const QString& table, const QVariantHash& row, qint64* id);
    bool deleteRows(const Place& place);
    bool fail(QString* error, const QString& text) const;
    /// Runs a write; its statement is prepared once for all the rows of this store's life.
    bool write(const QString& sql, const QVariantList& values, qint64* rowId = nullptr);

    TDM& m_dm;
    std::map<QString, std::unique_ptr<RepeatedStatement>> m_statements;
    QString m_writeError;
    bool m_preloaded = false;
    QHash<QString, Place> m_places;
    QSet<QString> m_taskIds;
    QSet<QString> m_planIds;
};
