#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class TDM;
struct ICalRecord;

/// The records of a data folder as iCalendar resources, one per UID: a single calendar item, a whole series
/// (its exceptions as EXDATE, its changed occurrences as RECURRENCE-ID components), a task or a plan. File
/// import and export and the CalDAV sync all go through this one mapping.
class ICalResources final
{
public:
    enum Kind : unsigned
    {
        Calendar = 1,
        Tasks = 2,
        Plans = 4
    };
    struct Ref
    {
        QString uid;
        Kind kind;
    };

    explicit ICalResources(TDM& dm);

    /// Every local resource of the kinds asked: one per single calendar item or whole series, one per task.
    /// Records that have no UID yet are given one (kept in ICalUid).
    QList<Ref> list(unsigned kinds) const;
    /// One resource as a whole VCALENDAR text (a series with its RECURRENCE-ID components); nullopt if none.
    /// A record read from another program's text is written into that text, changed only where the rows
    /// changed since.
    std::optional<QByteArray> resource(const QString& uid) const;
    /// Inserts or updates the records of the one resource (one UID) in ics; joins the caller's
    /// TDM::Transaction (opens its own otherwise). False with a reason naming line/component.
    bool apply(const QByteArray& ics, QString* uid, QString* error);
    /// The first half of apply(): the record the resource holds, read without touching the data folder.
    bool read(const QByteArray& ics, ICalRecord& record, QString* error);
    /// The second half of apply(): stores a record read().
    bool store(const ICalRecord& record, QString* uid, QString* error);
    /// Keeps the text a record was read from as its source, with the rows that text gives, leaving the record as
    /// it is (the server's text of a record synced before sources were kept).
    bool keepSource(const ICalRecord& read, QString* error);
    /// Keeps text as what the server holds for uid now (after an upload), with the record's rows as they are.
    bool remember(const QString& uid, const QByteArray& text, QString* error);
    /// Whether a record of any kind has uid.
    bool exists(const QString& uid) const;
    /// The UIDs whose records keep the text they were last read from or sent as.
    QSet<QString> withSource() const;
    /// What a record holds, without its row keys and change time: two versions of a record that give the
    /// same key say the same. Empty when no record has uid.
    QByteArray contentKey(const QString& uid) const;
    /// Deletes every record of uid (a whole series); false with a reason.
    bool remove(const QString& uid, QString* error);
    /// Copies the records of uid under a new UID (sync keeps a conflicting local version this way);
    /// returns the new UID, empty on failure.
    QString copy(const QString& uid, QString* error);
    /// One resource with its text, as resources() gives them.
    struct Text
    {
        QString uid;
        Kind kind;
        QByteArray ics;
    };
    /// Every local resource of the kinds asked with its whole VCALENDAR text, read in one pass: what list()
    /// and resource() give for each, at a fraction of the cost for many.
    QList<Text> resources(unsigned kinds) const;
    /// What the last apply() could not keep ("VEVENT: ATTENDEE" and how often), for the user to see.
    const QMap<QString, int>& notKept() const { return m_notKept; }

private:
    TDM& m_dm;
    QMap<QString, int> m_notKept;
};
