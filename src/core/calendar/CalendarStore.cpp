/*
 * Keeps the calendar rows of TTask in memory, answers which items fall in a time window, and
 * writes changes back. A full read or a partial resync fills the row list, and one rebuild step
 * derives lookup maps, sorted entries and expanded series from it, so row positions hold only
 * until the next rebuild. Window queries join stored entries with occurrences computed from
 * patterns; an occurrence has no row and is known by its pattern's id and number. Row writes run
 * in a transaction, reread the touched rows inside it and emit `changed`; a failed one ends in a
 * full reload unless a caller's transaction is still open. Bodies are read and written separately,
 * on demand.
 */
#include "core/calendar/CalendarStore.h"

#include "core/calendar/Recurrence.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QTimer>

#include <algorithm>

namespace {
/// The calendar fields of TTask, in the order the store reads and writes them; the bodies are never among them.
const QStringList kFields{
    QStringLiteral("TaskAutoID"),    QStringLiteral("TaskTitle"),   QStringLiteral("CalDisplay"),
    QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskLocation"),
    QStringLiteral("EventType"),     QStringLiteral("LabelColor"),  QStringLiteral("TaskOption"),
    QStringLiteral("ParentTaskID"),  QStringLiteral("RepeatIndex"), QStringLiteral("RepeatStr"),
    QStringLiteral("TimeUsedState"), QStringLiteral("RemindPar"),   QStringLiteral("RemindTime")};
// Column positions in kFields. readItem() reads by these numbers and fieldValues() lists its
// values in the same order, so a new field has to be added at the same place in all three.
enum Field
{
    FId,
    FTitle,
    FCalDisplay,
    FStart,
    FEnd,
    FLocation,
    FEventType,
    FLabelColor,
    FOption,
    FParent,
    FIndex,
    FRule,
    FState,
    FRemindPar,
    FRemindTime
};

// For the full read in reload(), where the calendar flag is the only condition and walking its
// index is no drawback.
const QString kCalendarRows = QStringLiteral("CalDisplay = 'Y'");
/// The same for statements that find rows by their id or their pattern: the unary plus keeps SQLite from
/// walking the CalDisplay index over every calendar row instead of using the id indexes.
const QString kCalendarRow = QStringLiteral("+CalDisplay = 'Y'");
/// Kinds that belong to a pattern and go with it.
const QString kSeriesKinds = QStringLiteral("EventType IN (2, 3, 4)");
/// Items shorter than this are found by their start; longer ones are checked one by one.
constexpr qint64 kShortSpan = 7 * 86400;
/// Occurrences of one series in one window, so that a rule of every minute cannot flood a view.
constexpr int kMaxOccurrences = 5000;

// Ordering by TaskID matters when rows share a TaskAutoID: rebuild() keeps the first one for
// lookups, which is then the row with the lowest TaskID, the same one the UPDATE in postRow()
// picks.
QString selectStatement(const QString& where)
{
    return QStringLiteral("SELECT %1 FROM TTask WHERE %2 ORDER BY TaskID")
        .arg(kFields.join(QStringLiteral(", ")), where);
}

/// Wall-clock seconds: orders moments like their date text, without daylight-saving jumps.
qint64 wallKey(const QDateTime& when)
{
    // The Julian day times 86400 plus the seconds since midnight, so 09:30 adds 34200.
    // Milliseconds are dropped. The difference of two keys is a wall-clock length: midnight to
    // midnight is 86400 even on a day of 23 or 25 hours.
    return when.date().toJulianDay() * 86400 + when.time().msecsSinceStartOfDay() / 1000;
}

// Moves a moment by wall-clock seconds, forwards or backwards, so that a daylight-saving change
// between the two does not shift the time of day.
QDateTime addWallSeconds(const QDateTime& when, qint64 seconds)
{
    const qint64 total = when.time().msecsSinceStartOfDay() / 1000 + seconds;
    // Rounds down for negative totals too, where plain division would round towards zero. 01:00
    // less 7200 seconds gives a total of -3600, so days is -1 and the remainder 82800: 23:00 the
    // day before. The remainder thus stays within 0 to 86399.
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    return DateText::moment(when.date().addDays(days), QTime(0, 0).addSecs(int(total - days * 86400)));
}

/// The end of an occurrence of this length: all-day ones end at the start of a day, even where a clock change
/// moved the start of the first day.
QDateTime occurrenceEnd(const CalendarItem& series, const QDateTime& start, qint64 length)
{
    // Rounds the length up to whole days. If the clocks skip midnight and the first day starts at
    // 01:00, one day measures 82800 seconds; (82800 + 86399) / 86400 is still 1.
    return series.isAllDay() ? start.date().addDays((length + 86399) / 86400).startOfDay()
                             : addWallSeconds(start, length);
}

/// The moment is the start of its day (midnight, or the first moment where the clocks skip midnight): the
/// exclusive end of an all-day item.
bool isStartOfDay(const QDateTime& when)
{
    return when.isValid() && (when.time() == QTime(0, 0) || when == when.date().startOfDay());
}

/// The stored text of a moment: the start of a day is written as its midnight, also where the clocks skip it.
QString storedMoment(const QDateTime& when)
{
    return isStartOfDay(when) ? DateText::storedDate(when.date()) : DateText::fromDateTime(when);
}

QDateTime readDate(const QVariant& value)
{
    return DateText::toDateTime(value.toString());
}

// The fallback stands in both for NULL and for a value that does not read as a number.
int intOr(const QVariant& value, int fallback)
{
    if (value.isNull())
        return fallback;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

// Expects a set read with selectStatement(), whose columns follow Field. Missing or unreadable
// numbers get defaults, so one odd row does not stop the load.
CalendarItem readItem(const DataSet& set, int row)
{
    CalendarItem item;
    item.id = set.value(row, FId).toString();
    item.subject = set.value(row, FTitle).toString();
    item.location = set.value(row, FLocation).toString();
    item.start = readDate(set.value(row, FStart));
    item.finish = readDate(set.value(row, FEnd));
    item.eventType = intOr(set.value(row, FEventType), CalendarEventType::Single);
    // A kind outside the known range is treated as a single item, so the row is still shown at its
    // own dates.
    if (item.eventType < CalendarEventType::Single || item.eventType > CalendarEventType::ChangedOccurrence)
        item.eventType = CalendarEventType::Single;
    item.parentId = set.value(row, FParent).toString();
    // -1 means the row has no occurrence number; fieldValues() turns a negative number back into
    // NULL.
    item.recurrenceIndex = intOr(set.value(row, FIndex), -1);
    item.rule = set.value(row, FRule).toString();
    item.options = intOr(set.value(row, FOption), 0);
    const QVariant label = set.value(row, FLabelColor);
    // Read as a 64-bit number before narrowing, because an unsigned 32-bit colour can exceed the
    // range of int. fieldValues() widens it again for the same reason.
    item.labelColor = label.isNull() ? SchedulerLabels::NoColor : quint32(label.toLongLong());
    item.state = intOr(set.value(row, FState), int(ShowTimeAs::Busy));
    item.reminderMinutes = intOr(set.value(row, FRemindPar), 15);
    item.reminderDate = readDate(set.value(row, FRemindTime));
    return item;
}

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Values for the placeholders of postRow(), in the order of kFields. A missing finish is stored as
// the start, and a missing reminder moment is worked out from the minutes: a start of 09:00 with
// 15 minutes gives 08:45.
QVariantList fieldValues(const CalendarItem& item)
{
    const QDateTime finish = item.finish.isValid() ? item.finish : item.start;
    const QDateTime reminder =
        item.reminderDate.isValid() ? item.reminderDate : item.start.addSecs(-qint64(item.reminderMinutes) * 60);
    return {item.id,
            item.subject,
            QStringLiteral("Y"),
            storedMoment(item.start),
            storedMoment(finish),
            item.location,
            item.eventType,
            qint64(item.labelColor),
            item.options,
            textOrNull(item.parentId),
            item.recurrenceIndex >= 0 ? QVariant(item.recurrenceIndex) : QVariant(),
            textOrNull(item.rule),
            item.state,
            QString::number(item.reminderMinutes),
            DateText::fromDateTime(reminder)};
}

/// The span an item is drawn over: all-day items cover whole days, an end before the start counts as the start.
bool shownSpan(const CalendarItem& item, QDateTime& start, QDateTime& end)
{
    if (!item.start.isValid())
        return false;
    if (item.isAllDay()) {
        start = item.start.date().startOfDay();
        // The finish is exclusive if it is the start of a day: the 5th at 00:00 ends with the 4th.
        // A finish at 10:00 on the 5th covers the 5th as well, so the end moves to the start of
        // the 6th.
        end = !item.finish.isValid()      ? start
              : isStartOfDay(item.finish) ? item.finish
                                          : item.finish.date().addDays(1).startOfDay();
        // A missing finish, or one not after the first day's start, still gives a full day, so an
        // all-day item never has an empty span.
        if (end <= start)
            end = start.date().addDays(1).startOfDay();
    } else {
        start = item.start;
        end = item.finish.isValid() && item.finish > item.start ? item.finish : item.start;
    }
    return true;
}

/// Whether [startKey, endKey) shares a moment with [fromKey, toKey); an item of no length counts at its start.
bool overlaps(qint64 startKey, qint64 endKey, qint64 fromKey, qint64 toKey)
{
    // Touching ends do not overlap: 10:00 to 11:00 is outside a window that begins at 11:00. An
    // item of no length at 11:00 is inside that window, but outside one that ends at 11:00.
    return startKey < toKey && (endKey > fromKey || (endKey == startKey && startKey >= fromKey));
}

// Builds what the views draw. The id and span are passed separately because an occurrence takes
// its texts from the pattern's row but has its own id and dates.
SchedulerItem shownItem(const CalendarItem& item, const QString& id, const QDateTime& start, const QDateTime& end,
                        bool recurring)
{
    SchedulerItem shown;
    shown.id = id;
    shown.subject = item.subject;
    shown.location = item.location;
    shown.start = start;
    shown.end = end;
    shown.allDay = item.isAllDay();
    // A colour that is not among the known labels is shown as no colour, and a state out of range
    // as busy; the stored row keeps its own values.
    shown.labelColor = SchedulerLabels::indexOf(item.labelColor) >= 0 ? item.labelColor : SchedulerLabels::NoColor;
    shown.showTimeAs = item.state >= int(ShowTimeAs::Free) && item.state <= int(ShowTimeAs::OutOfOffice)
                           ? item.state
                           : int(ShowTimeAs::Busy);
    shown.reminder = item.hasReminder();
    shown.recurring = recurring;
    return shown;
}

/// Splits the shown id of an occurrence into its pattern's id and its number.
bool splitOccurrenceId(const QString& shownId, QString& patternId, int& index)
{
    // Splits at the last colon, so a pattern id may itself contain colons: "a:b:3" gives "a:b" and
    // 3. A missing colon or an empty pattern id is refused.
    const qsizetype colon = shownId.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    index = shownId.mid(colon + 1).toInt(&ok);
    patternId = shownId.left(colon);
    return ok && index >= 0;
}
} // namespace

// `rows` is the source; the maps, patterns and entries are derived from it by rebuild() and refer
// to it by position. Any change to `rows` must be followed by rebuild() before the next lookup.
struct CalendarStore::Private
{
    /// A stored row drawn as it is: single items, changed occurrences, patterns whose rule cannot be expanded.
    struct Entry
    {
        int row = -1;
        qint64 startKey = 0;
        qint64 endKey = 0;
        QDateTime start;
        QDateTime end;
        bool recurring = false;
    };
    // A series whose rule could be expanded. Its occurrences are computed for each query and never
    // stored as entries.
    struct Pattern
    {
        int row = -1;
        Recurrence::Series series;
        QDateTime start;
        qint64 startKey = 0;
        /// Wall-clock length of each occurrence.
        qint64 length = 0;
        /// Numbers of the occurrences that exceptions or changed occurrences replace.
        QSet<int> replaced;
    };

    bool open = false;
    bool moreQueued = false; // a call to go on counting series is on its way
    QList<CalendarItem> rows;
    // Position of the first row with each id; later rows with the same id can still be drawn but
    // are not found by id.
    QHash<QString, int> rowById;
    // Positions of child rows by their parent's id, filed even if that parent is missing or has no
    // usable rule.
    QHash<QString, QList<int>> childrenOf;
    // Positions in `patterns`, not in `rows`.
    QHash<QString, int> patternById;
    QList<Pattern> patterns;
    /// Entries up to kShortSpan long, by start.
    QList<Entry> shortEntries;
    // Longer entries, in row order; each query goes through all of them.
    QList<Entry> longEntries;
    /// Expanded series by row id, rule and first occurrence: kept, with what they counted, until the row changes.
    QHash<QString, Recurrence::Series> seriesCache;

    // Rebuilding from no rows empties the maps and the series cache too, so a full reload expands
    // each series afresh. A queued counting call stays marked as queued, as its timer is still
    // running.
    void clear()
    {
        open = false;
        rows.clear();
        rebuild();
    }
    void rebuild();
    // The pointer goes into `patterns` and is valid only until the next rebuild().
    const Pattern* patternOf(const QString& id) const
    {
        const auto it = patternById.constFind(id);
        return it == patternById.constEnd() ? nullptr : &patterns[*it];
    }
    std::optional<CalendarItem> occurrence(const QString& patternId, int index) const;
};

// Works in two passes, because a child row may come before its pattern: the first finds the
// patterns with a usable rule, the second links children to them and makes entries of the
// remaining rows.
void CalendarStore::Private::rebuild()
{
    rowById.clear();
    childrenOf.clear();
    patternById.clear();
    patterns.clear();
    shortEntries.clear();
    longEntries.clear();

    QList<bool> expanded(rows.size(), false);
    QHash<QString, Recurrence::Series> keptSeries;
    for (int i = 0; i < rows.size(); ++i) {
        const CalendarItem& item = rows[i];
        if (!item.id.isEmpty() && !rowById.contains(item.id))
            rowById.insert(item.id, i);
        QDateTime start;
        QDateTime end;
        if (item.eventType != CalendarEventType::Pattern || !shownSpan(item, start, end))
            continue;
        Pattern pattern;
        // Everything the expansion depends on is in the key, so an edited rule, a moved start or a
        // switch to all-day misses the cache and expands anew, while a new subject or colour does
        // not.
        const QString key = item.id + QLatin1Char('\n') + item.rule + QLatin1Char('\n') +
                            DateText::fromDateTime(start) +
                            (item.isAllDay() ? QStringLiteral("\nA") : QStringLiteral("\nT"));
        const auto cached = seriesCache.constFind(key);
        pattern.series =
            cached != seriesCache.constEnd() ? *cached : Recurrence::Series(item.rule, start, item.isAllDay());
        // Only keys met in this pass are carried over, which drops series of changed or deleted
        // rows. Invalid series are kept as well; the check comes after.
        keptSeries.insert(key, pattern.series);
        // With `expanded` left false, the second pass draws this pattern as one plain entry at its
        // own dates.
        if (!pattern.series.isValid())
            continue;
        pattern.row = i;
        expanded[i] = true;
        pattern.start = start;
        pattern.startKey = wallKey(start);
        pattern.length = wallKey(end) - pattern.startKey;
        if (!item.id.isEmpty() && !patternById.contains(item.id))
            patternById.insert(item.id, int(patterns.size()));
        patterns.append(pattern);
    }

    for (int i = 0; i < rows.size(); ++i) {
        const CalendarItem& item = rows[i];
        bool recurring = false;
        if (item.hasPattern() && !item.parentId.isEmpty()) {
            childrenOf[item.parentId].append(i);
            const auto it = patternById.constFind(item.parentId);
            if (it != patternById.constEnd()) {
                recurring = true;
                // The computed occurrence with this number is suppressed from now on, whether the
                // child is an exception or is drawn in its place. This has to happen before
                // exceptions are skipped below.
                if (item.recurrenceIndex >= 0)
                    patterns[*it].replaced.insert(item.recurrenceIndex);
            }
        }
        // An exception only hides an occurrence; a pattern with a usable rule is expanded instead.
        if (item.eventType == CalendarEventType::Exception || expanded[i])
            continue;
        Entry entry;
        if (!shownSpan(item, entry.start, entry.end))
            continue;
        entry.row = i;
        entry.startKey = wallKey(entry.start);
        entry.endKey = wallKey(entry.end);
        entry.recurring = recurring;
        (entry.endKey - entry.startKey <= kShortSpan ? shortEntries : longEntries).append(entry);
    }
    // itemsBetween() searches this list by halves and stops at the first start past the window;
    // both need this order.
    std::sort(shortEntries.begin(), shortEntries.end(),
              [](const Entry& a, const Entry& b) { return a.startKey < b.startKey; });
    seriesCache = std::move(keptSeries);
}

// Builds the item for one occurrence from its pattern's row. There is none if the pattern is
// unknown or unusable, the number is replaced by a child row, or the series has no such
// occurrence.
std::optional<CalendarItem> CalendarStore::Private::occurrence(const QString& patternId, int index) const
{
    const Pattern* pattern = patternOf(patternId);
    if (!pattern || pattern->replaced.contains(index))
        return std::nullopt;
    const QDateTime start = pattern->series.startOf(index);
    if (!start.isValid())
        return std::nullopt;
    CalendarItem item = rows[pattern->row];
    // The empty id marks an item without a row of its own; updateShown() and removeShown() decide
    // by it.
    item.id.clear();
    item.eventType = CalendarEventType::Occurrence;
    item.parentId = patternId;
    item.recurrenceIndex = index;
    item.rule.clear();
    item.start = start;
    item.finish = occurrenceEnd(item, start, pattern->length);
    item.reminderDate = start.addSecs(-qint64(item.reminderMinutes) * 60);
    return item;
}

CalendarStore::CalendarStore(TDM& dm, QObject* parent) : QObject(parent), m_dm(dm), d(std::make_unique<Private>()) {}

CalendarStore::~CalendarStore() = default;

bool CalendarStore::reload()
{
    // Cleared before reading, so a lost connection or a failed query leaves an empty, closed store
    // rather than old rows. `changed` is emitted in either case.
    d->clear();
    DataSet set;
    if (m_dm.isConnected() && m_dm.OpenQueryInto(set, selectStatement(kCalendarRows))) {
        const int count = set.recordCount();
        d->rows.reserve(count);
        for (int row = 0; row < count; ++row)
            d->rows.append(readItem(set, row));
        d->open = true;
        d->rebuild();
    }
    Q_EMIT changed();
    return d->open;
}

bool CalendarStore::isOpen() const
{
    return d->open;
}

// Items that share a moment with [from, to). They come as short entries, long entries and then
// occurrences series by series, so the list as a whole is not in time order.
QList<SchedulerItem> CalendarStore::itemsBetween(const QDateTime& from, const QDateTime& to) const
{
    QList<SchedulerItem> items;
    if (!from.isValid() || !to.isValid() || from >= to)
        return items;
    const qint64 fromKey = wallKey(from);
    const qint64 toKey = wallKey(to);

    // A short entry lasts at most 7 days, so one that began earlier than that before the window
    // cannot reach into it. For a window from the 15th the search begins at the 8th.
    auto first = std::lower_bound(d->shortEntries.cbegin(), d->shortEntries.cend(), fromKey - kShortSpan,
                                  [](const Private::Entry& e, qint64 key) { return e.startKey < key; });
    for (auto it = first; it != d->shortEntries.cend() && it->startKey < toKey; ++it) {
        if (overlaps(it->startKey, it->endKey, fromKey, toKey))
            items.append(shownItem(d->rows[it->row], d->rows[it->row].id, it->start, it->end, it->recurring));
    }
    for (const Private::Entry& entry : std::as_const(d->longEntries)) {
        if (overlaps(entry.startKey, entry.endKey, fromKey, toKey))
            items.append(shownItem(d->rows[entry.row], d->rows[entry.row].id, entry.start, entry.end, entry.recurring));
    }

    for (const Private::Pattern& pattern : std::as_const(d->patterns)) {
        if (pattern.startKey >= toKey)
            continue;
        const CalendarItem& row = d->rows[pattern.row];
        // Occurrences that began before the window may still reach into it.
        const QDateTime expandFrom = addWallSeconds(from, -pattern.length);
        // The start was moved back by one length: for occurrences of 90 minutes and a window from
        // 00:00, the expansion begins at 22:30 the evening before. Those that ended before the
        // window are dropped by the overlap test below.
        const QList<Recurrence::Occurrence> found = pattern.series.between(expandFrom, to, kMaxOccurrences);
        for (const Recurrence::Occurrence& occurrence : found) {
            if (pattern.replaced.contains(occurrence.index))
                continue;
            const qint64 startKey = wallKey(occurrence.start);
            if (!overlaps(startKey, startKey + pattern.length, fromKey, toKey))
                continue;
            items.append(shownItem(row, occurrenceId(row.id, occurrence.index), occurrence.start,
                                   occurrenceEnd(row, occurrence.start, pattern.length), true));
        }
        // What has been found so far is returned now; the rest appears when the views ask again
        // after `changed`.
        if (!pattern.series.isExpandedUntil(to))
            queueMoreCounting();
    }
    return items;
}

void CalendarStore::queueMoreCounting() const
{
    // A series counted only part of the way in one call goes on at the next: `changed` makes the views ask again,
    // one short step per turn of the event loop, until every series has reached the days shown.
    if (d->moreQueued)
        return;
    d->moreQueued = true;
    auto* self = const_cast<CalendarStore*>(this);
    // The store is the timer's context object, so the call is dropped if the store is destroyed
    // first.
    QTimer::singleShot(0, self, [self] {
        // Reset before the signal, because a view that asks again while handling `changed` may
        // need to queue the next step.
        self->d->moreQueued = false;
        Q_EMIT self->changed();
    });
}

// The days from first to last, both included, that an item touches. Items reaching beyond the
// range are cut to it.
QSet<QDate> CalendarStore::busyDays(QDate first, QDate last) const
{
    QSet<QDate> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    const QList<SchedulerItem> items = itemsBetween(first.startOfDay(), last.addDays(1).startOfDay());
    for (const SchedulerItem& item : items) {
        QDate day = std::max(item.start.date(), first);
        // An item ending at midnight does not touch the day that begins then.
        QDate end = item.end > item.start && isStartOfDay(item.end) ? item.end.date().addDays(-1) : item.end.date();
        // An item from 22:00 on the 3rd to 00:00 on the 5th marks the 3rd and 4th. The end is
        // never put before the item's own first day, and never past the last day asked for.
        end = std::min(std::max(end, item.start.date()), last);
        for (; day <= end; day = day.addDays(1))
            days.insert(day);
    }
    return days;
}

// The pattern's id, a colon and the number, such as "abc:3"; splitOccurrenceId() takes it apart
// again, so both must change together.
QString CalendarStore::occurrenceId(const QString& patternId, int index)
{
    return patternId + QLatin1Char(':') + QString::number(index);
}

// Stored rows are tried first, so a row whose own id happens to end in a colon and a number is
// still found as itself.
std::optional<CalendarItem> CalendarStore::itemForShownId(const QString& shownId) const
{
    if (std::optional<CalendarItem> stored = storedItem(shownId))
        return stored;
    QString patternId;
    int index = -1;
    if (!splitOccurrenceId(shownId, patternId, index))
        return std::nullopt;
    return d->occurrence(patternId, index);
}

// An unknown pattern, or one whose rule cannot be expanded, gives a default series.
Recurrence::Series CalendarStore::seriesOf(const QString& patternId) const
{
    const Private::Pattern* pattern = d->patternOf(patternId);
    return pattern ? pattern->series : Recurrence::Series();
}

std::optional<CalendarItem> CalendarStore::storedItem(const QString& id) const
{
    const auto it = d->rowById.constFind(id);
    if (id.isEmpty() || it == d->rowById.constEnd())
        return std::nullopt;
    return d->rows[*it];
}

bool CalendarStore::hasExceptions(const QString& patternId) const
{
    return !patternId.isEmpty() && !d->childrenOf.value(patternId).isEmpty();
}

// Stored rows only: a pattern appears once, with its own start, and its computed occurrences are
// not listed.
QList<CalendarItem> CalendarStore::reminderItems() const
{
    QList<CalendarItem> items;
    for (const CalendarItem& item : std::as_const(d->rows)) {
        if (item.hasReminder() && item.eventType != CalendarEventType::Exception && item.start.isValid())
            items.append(item);
    }
    return items;
}

// Runs the write in a transaction and commits only if it returns true, so returning false undoes
// every statement of it. The inner block ends the transaction before the store decides whether to
// reload. With no database error to report, the failure is taken as a row that was not found.
bool CalendarStore::writeOnce(const std::function<bool()>& write)
{
    bool ok = false;
    {
        TDM::Transaction work(m_dm);
        ok = work.ok() && write() && work.commit();
        if (!ok)
            m_lastError = m_dm.lastError().isEmpty() ? QStringLiteral("the item was not found") : m_dm.lastError();
    }
    // Rows read again inside a transaction that was rolled back no longer match the file. Inside a caller's
    // transaction, the caller reads them again once it has ended.
    if (!ok && !m_dm.inTransaction())
        reload();
    return ok;
}

// Stores the item over the row with this id, or as a new row if the id is empty or matches none.
bool CalendarStore::post(const QString& rowId, const CalendarItem& item)
{
    if (!m_dm.isConnected() || !item.start.isValid()) {
        m_lastError = QStringLiteral("the item has no valid start");
        return false;
    }
    return writeOnce([&] { return postRow(rowId, item); });
}

// Must run inside writeOnce(), since it may take several statements that belong together. It tries
// an UPDATE first and inserts only if no row was hit. The item's id may differ from rowId; the row
// then takes the new id.
bool CalendarStore::postRow(const QString& rowId, const CalendarItem& item)
{
    CalendarItem row = item;
    if (row.id.isEmpty())
        row.id = TDM::NewGuid();
    const std::optional<CalendarItem> before = storedItem(rowId);
    // A reminder moves with its item: if the start goes from 09:00 to 10:00 with 15 minutes set,
    // it becomes 09:45, whatever moment was passed in.
    if (!row.reminderDate.isValid() || (before && before->start != row.start && row.hasReminder()))
        row.reminderDate = row.start.addSecs(-qint64(row.reminderMinutes) * 60);

    QVariantList values = fieldValues(row);
    int written = 0;
    if (!rowId.isEmpty()) {
        QStringList sets;
        for (const QString& field : kFields)
            sets.append(field + QStringLiteral(" = ?"));
        // The row's old id fills the last placeholder, after the field values. It is taken off
        // again below, because the INSERT has one placeholder per field and no more.
        values.append(rowId);
        written = m_dm.ExecSql(
            QStringLiteral("UPDATE TTask SET %1 WHERE TaskID = (SELECT MIN(TaskID) FROM TTask WHERE TaskAutoID = ?)")
                .arg(sets.join(QStringLiteral(", "))),
            values);
        values.removeLast();
        // No rows written can mean a missing row or a failed statement; only the first may go on
        // to the INSERT.
        if (written == 0 && !m_dm.lastError().isEmpty())
            return false;
    }
    if (written == 0) {
        QStringList marks;
        marks.fill(QStringLiteral("?"), kFields.size());
        if (m_dm.ExecSql(QStringLiteral("INSERT INTO TTask (%1) VALUES (%2)")
                             .arg(kFields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                         values) != 1)
            return false;
        // A changed occurrence stands for an occurrence of its series: it is set aside for the series' task too.
        if (row.eventType == CalendarEventType::ChangedOccurrence && !row.parentId.isEmpty()) {
            m_dm.ExecSql(QStringLiteral("INSERT OR IGNORE INTO ItemTask (ItemID, TaskID) SELECT c.TaskID, l.TaskID "
                                        "FROM TTask c, TTask p JOIN ItemTask l ON l.ItemID = p.TaskID "
                                        "WHERE c.TaskAutoID = ? AND p.TaskAutoID = ? AND p.CalDisplay = 'Y'"),
                         {row.id, row.parentId});
            // Checked by the error text and not by the row count, as a series without any linked
            // task rightly adds nothing.
            if (!m_dm.lastError().isEmpty())
                return false;
        }
    }
    // The row was given another id, so its exceptions and changed occurrences are pointed to the
    // new one; otherwise they would lose their series.
    if (!rowId.isEmpty() && rowId != row.id) {
        m_dm.ExecSql(QStringLiteral("UPDATE TTask SET ParentTaskID = ? WHERE ParentTaskID = ? AND %1 AND %2")
                         .arg(kSeriesKinds, kCalendarRow),
                     {row.id, rowId});
        if (!m_dm.lastError().isEmpty())
            return false;
    }
    // The old id is included so that rows held in memory under it are dropped.
    resync({rowId, row.id});
    return true;
}

// Deletes the item together with the exceptions and changed occurrences that belong to it.
bool CalendarStore::remove(const QString& id)
{
    if (!m_dm.isConnected() || id.isEmpty())
        return false;
    return writeOnce([&] {
        m_dm.ExecSql(
            QStringLiteral("DELETE FROM TTask WHERE ParentTaskID = ? AND %1 AND %2").arg(kSeriesKinds, kCalendarRow),
            {id});
        if (!m_dm.lastError().isEmpty())
            return false;
        const int deleted =
            m_dm.ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskAutoID = ? AND %1").arg(kCalendarRow), {id});
        // With no such item the write fails as a whole, which also takes back the deletion of
        // children above.
        if (deleted == 0)
            return false;
        resync({id});
        return true;
    });
}

// Removes the child rows and keeps the pattern, so the occurrences they hid or replaced are
// computed again. Having none to delete counts as success.
bool CalendarStore::deleteExceptions(const QString& patternId)
{
    if (!m_dm.isConnected() || patternId.isEmpty())
        return false;
    return writeOnce([&] {
        m_dm.ExecSql(
            QStringLiteral("DELETE FROM TTask WHERE ParentTaskID = ? AND %1 AND %2").arg(kSeriesKinds, kCalendarRow),
            {patternId});
        if (!m_dm.lastError().isEmpty())
            return false;
        resync({patternId});
        return true;
    });
}

// Takes over only the fields listed here; the kind, parent, occurrence number and rule stay as
// they are in the store. An item with a row is updated in place.
bool CalendarStore::updateShown(const QString& shownId, const CalendarItem& changed)
{
    const std::optional<CalendarItem> current = itemForShownId(shownId);
    if (!current) {
        m_lastError = QStringLiteral("the item was not found");
        return false;
    }
    CalendarItem row = *current;
    row.subject = changed.subject;
    row.location = changed.location;
    row.start = changed.start;
    row.finish = changed.finish;
    row.options = changed.options;
    row.labelColor = changed.labelColor;
    row.state = changed.state;
    row.reminderMinutes = changed.reminderMinutes;
    row.reminderDate = changed.reminderDate;
    if (!row.id.isEmpty())
        return post(row.id, row);
    // An occurrence has no row: the change is kept as a changed occurrence in its place, with the bodies of its
    // series, as the editor shows them.
    row.id = TDM::NewGuid();
    row.eventType = CalendarEventType::ChangedOccurrence;
    // postRow() compares starts with a stored row, and a new row has none, so the reminder of a
    // moved occurrence has to be shifted here.
    if (row.start != current->start && row.hasReminder())
        row.reminderDate = row.start.addSecs(-qint64(row.reminderMinutes) * 60);
    if (!row.start.isValid()) {
        m_lastError = QStringLiteral("the item has no valid start");
        return false;
    }
    // The new row and the copy of its bodies share one transaction, so a changed occurrence is not
    // left behind without them if the copy fails.
    return writeOnce([&] {
        if (!postRow(QString(), row))
            return false;
        m_dm.ExecSql(QStringLiteral("UPDATE TTask SET (TaskContent, TaskAnalysis, ZJ1) = "
                                    "(SELECT TaskContent, TaskAnalysis, ZJ1 FROM TTask WHERE TaskAutoID = ? AND %1) "
                                    "WHERE TaskAutoID = ?")
                         .arg(kCalendarRow),
                     {row.parentId, row.id});
        return m_dm.lastError().isEmpty();
    });
}

// Removes what the user sees at this id, which takes a different write for an occurrence, a
// changed occurrence and any other item.
bool CalendarStore::removeShown(const QString& shownId)
{
    const std::optional<CalendarItem> current = itemForShownId(shownId);
    if (!current) {
        m_lastError = QStringLiteral("the item was not found");
        return false;
    }
    if (current->id.isEmpty()) {
        // A computed occurrence is removed by adding a row: the exception carries its parent and
        // number, and rebuild() then hides that number.
        CalendarItem exception = *current;
        exception.id = TDM::NewGuid();
        exception.eventType = CalendarEventType::Exception;
        exception.setReminder(false);
        return post(QString(), exception);
    }
    // Deleting a changed occurrence would bring back the computed one it replaced. Turning its row
    // into an exception keeps the number hidden. Without a usable pattern nothing could come back,
    // so the row is simply deleted.
    if (current->hasPattern() && d->patternOf(current->parentId)) {
        return writeOnce([&] {
            const int written = m_dm.ExecSql(
                QStringLiteral("UPDATE TTask SET EventType = ? WHERE TaskAutoID = ? AND %1").arg(kCalendarRow),
                {CalendarEventType::Exception, current->id});
            if (written == 0)
                return false;
            resync({current->id});
            return true;
        });
    }
    return remove(current->id);
}

// Rereads the rows with these ids and their children instead of the whole table, then rebuilds.
// Series whose rows did not change stay in the cache.
void CalendarStore::resync(const QStringList& ids)
{
    QStringList wanted;
    for (const QString& id : ids) {
        if (!id.isEmpty() && !wanted.contains(id))
            wanted.append(id);
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), wanted.size());
    QVariantList params;
    // The id list appears twice in the condition, for the row's own id and for its parent, so the
    // values are needed twice: a, b, a, b.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& id : std::as_const(wanted))
            params.append(id);
    }
    DataSet set;
    // Without ids or after a failed query the affected rows are unknown, so everything is read
    // again.
    if (wanted.isEmpty() ||
        !m_dm.OpenQueryInto(set,
                            selectStatement(QStringLiteral("%1 AND (TaskAutoID IN (%2) OR ParentTaskID IN (%2))")
                                                .arg(kCalendarRow, marks.join(QStringLiteral(", ")))),
                            params)) {
        reload();
        return;
    }
    // Must match the same rows as the query above: dropping fewer would leave duplicates, dropping
    // more would lose rows. Deleted rows vanish here because the query no longer returns them.
    d->rows.removeIf([&wanted](const CalendarItem& item) {
        return wanted.contains(item.id) || (!item.parentId.isEmpty() && wanted.contains(item.parentId));
    });
    for (int row = 0; row < set.recordCount(); ++row)
        d->rows.append(readItem(set, row));
    d->rebuild();
    Q_EMIT changed();
}

// Read from the database at each call, as the rows in memory leave the bodies out. There is no
// value if the row cannot be opened or does not exist.
std::optional<ItemBodies> CalendarStore::bodies(const QString& id) const
{
    TableRow row(m_dm, QStringLiteral("TTask"));
    if (!row.open(QStringLiteral("TaskAutoID"), id) || row.isEmpty())
        return std::nullopt;
    return ItemBodies{row.fieldBytes(QStringLiteral("TaskContent")), row.fieldBytes(QStringLiteral("TaskAnalysis")),
                      row.fieldBytes(QStringLiteral("ZJ1"))};
}

// Writes the bodies alone; the rows in memory do not hold them, so there is no resync and no
// `changed`.
bool CalendarStore::postBodies(const QString& id, const ItemBodies& bodies)
{
    TableRow row(m_dm, QStringLiteral("TTask"));
    if (!row.open(QStringLiteral("TaskAutoID"), id) || row.isEmpty()) {
        m_lastError = row.lastError();
        return false;
    }
    row.setField(QStringLiteral("TaskContent"), bodies.content);
    row.setField(QStringLiteral("TaskAnalysis"), bodies.analysis);
    row.setField(QStringLiteral("ZJ1"), bodies.summary);
    if (row.post())
        return true;
    m_lastError = row.lastError();
    return false;
}

// The numeric TaskID for an item's text id, or -1 if the query fails or the id does not match
// exactly one row.
qint64 CalendarStore::rowKey(const QString& id) const
{
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows, QStringLiteral("SELECT TaskID FROM TTask WHERE TaskAutoID = ?"), {id}) ||
        rows.recordCount() != 1)
        return -1;
    return rows.value(0, 0).toLongLong();
}

RowVersion CalendarStore::version(const QString& id) const
{
    return RowVersion(m_dm, QStringLiteral("TTask"), QStringLiteral("TaskAutoID"), id);
}
