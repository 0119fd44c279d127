#pragma once

#include "core/calendar/Recurrence.h"
#include "core/calendar/SchedulerItem.h"
#include "core/storage/RowVersion.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TDM;

/// Item kinds as stored in TTask.EventType.
namespace CalendarEventType {
constexpr int Single = 0;
constexpr int Pattern = 1;
constexpr int Occurrence = 2;
constexpr int Exception = 3;
constexpr int ChangedOccurrence = 4;
} // namespace CalendarEventType

/// Bits of TTask.TaskOption.
namespace CalendarOption {
constexpr int AllDay = 1;
constexpr int Enabled = 2;
constexpr int Reminder = 4;
} // namespace CalendarOption

/// The calendar fields of one TTask row whose CalDisplay is "Y", or an occurrence of a series computed from its
/// pattern (kind Occurrence, no row of its own, empty id).
struct CalendarItem
{
    /// TaskAutoID; empty for an item that is not stored.
    QString id;
    QString subject;
    QString location;
    QDateTime start;
    /// For an all-day item: midnight after its last day.
    QDateTime finish;
    int eventType = CalendarEventType::Single;
    /// For occurrences, exceptions and changed occurrences: the TaskAutoID of the series' pattern.
    QString parentId;
    /// For occurrences, exceptions and changed occurrences: the occurrence's number in its series, 0 for the first.
    int recurrenceIndex = -1;
    /// For a pattern: the rule as RFC 5545 RRULE text (see Recurrence).
    QString rule;
    int options = CalendarOption::Enabled;
    quint32 labelColor = SchedulerLabels::NoColor;
    int state = int(ShowTimeAs::Busy);
    int reminderMinutes = 15;
    /// When the reminder is due: start minus reminderMinutes, later when snoozed.
    QDateTime reminderDate;

    bool isAllDay() const { return options & CalendarOption::AllDay; }
    void setAllDay(bool on) { setOption(CalendarOption::AllDay, on); }
    bool hasReminder() const { return options & CalendarOption::Reminder; }
    void setReminder(bool on) { setOption(CalendarOption::Reminder, on); }
    bool isRecurring() const { return eventType != CalendarEventType::Single; }
    /// Occurrences, exceptions and changed occurrences belong to a pattern.
    bool hasPattern() const { return eventType >= CalendarEventType::Occurrence; }

private:
    void setOption(int bit, bool on) { options = on ? (options | bit) : (options & ~bit); }
};

/// The calendar store: the TTask rows whose CalDisplay is "Y", read through the calendar query, as the items of
/// the scheduler control. Series are expanded for the days asked, minus their exceptions, with changed
/// occurrences in place of theirs. Every write goes to TTask at once and is followed by `changed`.
///
/// Ids handed to the scheduler control ("shown ids") are the TaskAutoID of a stored row, or for an occurrence
/// computed from a pattern occurrenceId(pattern, index).
/// The bodies of a calendar item, in their stored form (BodyFormat): the notes, the analysis and the summary.
struct ItemBodies
{
    QByteArray content;
    QByteArray analysis;
    QByteArray summary;
};

class CalendarStore final : public QObject, public SchedulerSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarStore)

public:
    explicit CalendarStore(TDM& dm, QObject* parent = nullptr);
    ~CalendarStore() override;

    /// Reads the calendar rows again. False (and no items) when the database is not open.
    bool reload();
    /// The calendar query is open: items can be created.
    bool isOpen() const;

    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override;
    /// Days in [first, last] on which at least one item is shown.
    QSet<QDate> busyDays(QDate first, QDate last) const;

    /// The shown id of the occurrence with the given number of a pattern.
    static QString occurrenceId(const QString& patternId, int index);
    /// The item a shown id stands for: a stored row, or an occurrence of a series; nothing for an unknown id.
    std::optional<CalendarItem> itemForShownId(const QString& shownId) const;
    /// The expansion of a pattern's rule, shared with the views (what it counted is kept until the row changes);
    /// an invalid Series when the id names no expanded pattern.
    Recurrence::Series seriesOf(const QString& patternId) const;
    /// The stored row with this TaskAutoID.
    std::optional<CalendarItem> storedItem(const QString& id) const;
    /// The pattern has exception or changed-occurrence rows.
    bool hasExceptions(const QString& patternId) const;
    /// The stored rows whose reminder is on (single items, patterns, changed occurrences).
    QList<CalendarItem> reminderItems() const;

    /// Writes the calendar fields of an item (CalDisplay "Y" included) into the row whose TaskAutoID is `rowId`,
    /// or appends a row when `rowId` is empty or names no row. The row's TaskAutoID becomes item.id; when a
    /// pattern's id changes, its exception and changed-occurrence rows follow it (ParentTaskID). Bodies and task
    /// fields of the row are left as they are.
    bool post(const QString& rowId, const CalendarItem& item);
    /// Deletes the row with this TaskAutoID, bodies included; a pattern takes its exceptions and changed
    /// occurrences with it.
    bool remove(const QString& id);
    /// Deletes the exception and changed-occurrence rows of a pattern.
    bool deleteExceptions(const QString& patternId);

    /// Changes made in the control on a shown item (move, resize, subject, show time as, label): a stored row is
    /// updated; an occurrence becomes a changed occurrence row holding the change.
    bool updateShown(const QString& shownId, const CalendarItem& changed);
    /// Deletes a shown item: an occurrence gets an exception row, a changed occurrence becomes an exception, any
    /// other row is deleted (a pattern with its series).
    bool removeShown(const QString& shownId);

    /// The stored row with this TaskAutoID as an editor reads it, to tell later whether another program changed it.
    RowVersion version(const QString& id) const;
    /// The row key (TaskID) of the row with this TaskAutoID; -1 when none holds it.
    qint64 rowKey(const QString& id) const;
    /// The three bodies of the row with this TaskAutoID; nullopt when no row holds it or it could not be read.
    std::optional<ItemBodies> bodies(const QString& id) const;
    /// Writes the three bodies into the row with this TaskAutoID; false when no row holds it or the write failed.
    /// Joins the caller's transaction, so that an item and its bodies are written together.
    bool postBodies(const QString& id, const ItemBodies& bodies);

    /// What made the last failed write fail.
    const QString& lastError() const { return m_lastError; }

    /// The id the item editor gave the item it saved last; one for all editors of the run.
    const QString& lastSavedItemId() const { return m_lastSavedItemId; }
    void setLastSavedItemId(const QString& id) { m_lastSavedItemId = id; }

Q_SIGNALS:
    /// Items were read again or written.
    void changed();

private:
    /// Reads the rows with these TaskAutoIDs and their series' rows again after a write; emits `changed`.
    void resync(const QStringList& ids);
    /// Runs the statements of one write as one transaction (joining the caller's, if one is open).
    bool writeOnce(const std::function<bool()>& write);
    bool postRow(const QString& rowId, const CalendarItem& item);
    void queueMoreCounting() const;

    struct Private;
    TDM& m_dm;
    std::unique_ptr<Private> d;
    QString m_lastSavedItemId;
    QString m_lastError;
};
