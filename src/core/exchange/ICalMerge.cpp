/*
 * Combines three iCalendar texts into one, carrying the changes between `before` and `now` into
 * `original` while leaving the rest of `original` as it stands. Each text is parsed into a tree of
 * blocks, and the main component and its RECURRENCE-ID components are picked out and merged
 * property group by property group. The result is written back as text, with the time zone blocks
 * kept apart from the components. Comparison works on unfolded lines without DTSTAMP, whereas
 * output uses the folded lines. Where the texts cannot be merged, the result comes from `now`
 * alone.
 */
#include "core/exchange/ICalMerge.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <optional>

namespace {
/// One property: its lines as they stand (folded, with line breaks) and the content line they make.
struct Property
{
    // Goes to the output, so an untouched property keeps its original folding; line breaks are
    // normalised to CRLF.
    QByteArray raw;
    // Unfolded and without a line break, so two properties compare equal however they were folded.
    QByteArray line;
    QByteArray name;
};

// A BEGIN/END pair with its contents. The root that parse() returns has no name and holds the
// top-level blocks.
struct Block
{
    QByteArray name;
    QList<Property> properties;
    QList<Block> blocks;
};

// Cuts at the first ';' or ':' and upper-cases, so "dtstart;TZID=X:2024" gives "DTSTART". Later
// comparisons of names rely on the upper case.
QByteArray nameOf(const QByteArray& line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':')
        ++end;
    return line.left(end).trimmed().toUpper();
}

/// The blocks of a text; a text whose BEGIN and END do not pair gives nothing.
std::optional<Block> parse(const QByteArray& text)
{
    Block root;
    // A stack of unclosed blocks, the root at the bottom; properties go to the last entry.
    QList<Block> open{root};
    std::optional<Property> pending;
    // A property is complete only once the next line proves not to continue it, so it waits in
    // `pending` until this stores it or opens or closes a block. False means an END that matches
    // no open block.
    const auto flush = [&]() -> bool {
        if (!pending)
            return true;
        Property p = std::move(*pending);
        // Moving out of an optional leaves it engaged; without the reset the emptied property
        // would be stored again.
        pending.reset();
        p.name = nameOf(p.line);
        if (p.name == "BEGIN") {
            Block b;
            b.name = p.line.mid(p.line.indexOf(':') + 1).trimmed().toUpper();
            open.append(b);
            return true;
        }
        if (p.name == "END") {
            const QByteArray name = p.line.mid(p.line.indexOf(':') + 1).trimmed().toUpper();
            // The size check keeps an END without a BEGIN from closing the root.
            if (open.size() < 2 || open.last().name != name)
                return false;
            // The block has to leave the stack first, so that last() is then its parent.
            Block done = open.takeLast();
            open.last().blocks.append(std::move(done));
            return true;
        }
        open.last().properties.append(std::move(p));
        return true;
    };
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(from, end - from);
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && pending) {
            pending->raw += line + "\r\n";
            // Drops only the one folding character: "SUMMARY:Qua" followed by " rterly" becomes
            // "SUMMARY:Quarterly".
            pending->line += line.mid(1);
            continue;
        }
        if (!flush())
            return std::nullopt;
        if (line.isEmpty())
            continue;
        pending = Property{line + "\r\n", line, QByteArray()};
    }
    // The last property has no following line to flush it. More than the root left on the stack
    // means a BEGIN without its END.
    if (!flush() || open.size() != 1)
        return std::nullopt;
    return open.first();
}

// Writes properties before nested blocks, whatever their order was in the source.
QByteArray text(const Block& b)
{
    QByteArray out = "BEGIN:" + b.name + "\r\n";
    for (const Property& p : b.properties)
        out += p.raw;
    for (const Block& sub : b.blocks)
        out += text(sub);
    return out + "END:" + b.name + "\r\n";
}

/// The content lines of a block, DTSTAMP left out, for telling whether two blocks say the same.
QByteArray content(const Block& b)
{
    QByteArray out = b.name + '\n';
    for (const Property& p : b.properties) {
        if (p.name != "DTSTAMP")
            out += p.line + '\n';
    }
    for (const Block& sub : b.blocks)
        out += content(sub);
    return out;
}

// The first VCALENDAR, or null. The pointer leads into `root`, which has to outlive it.
const Block* calendarOf(const Block& root)
{
    for (const Block& b : root.blocks) {
        if (b.name == "VCALENDAR")
            return &b;
    }
    return nullptr;
}

bool isRecord(const Block& b)
{
    return b.name == "VEVENT" || b.name == "VTODO" || b.name == "VJOURNAL";
}

// The first property of that name, or null; `name` must be in upper case. The pointer is valid as
// long as the block is unchanged.
const Property* first(const Block& b, const char* name)
{
    for (const Property& p : b.properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

/// The properties the rows hold, in groups that change together; -1 for a property the rows do not hold.
int groupOf(const QByteArray& kind, const QByteArray& name)
{
    // All of these form one group, so a change in one replaces the whole set.
    if (name.startsWith("X-DAYCAIRN-"))
        return 0;
    if (name == "SUMMARY")
        return 1;
    if (name == "DESCRIPTION" || name == "X-ALT-DESC")
        return 2;
    if (kind == "VEVENT") {
        if (name == "LOCATION")
            return 3;
        // DTEND and DURATION are two ways to give the end. Sharing a group, an original DURATION
        // goes out when a changed DTEND comes in, and both never stand together.
        if (name == "DTSTART" || name == "DTEND" || name == "DURATION")
            return 4;
        if (name == "RRULE")
            return 5;
        if (name == "EXDATE")
            return 6;
        if (name == "TRANSP" || name == "X-MICROSOFT-CDO-BUSYSTATUS")
            return 7;
    } else if (kind == "VTODO") {
        if (name == "LOCATION")
            return 3;
        if (name == "DTSTART" || name == "DUE" || name == "DURATION")
            return 4;
        if (name == "PRIORITY")
            return 8;
        if (name == "STATUS" || name == "PERCENT-COMPLETE" || name == "COMPLETED")
            return 9;
    } else if (kind == "VJOURNAL") {
        if (name == "DTSTART")
            return 4;
        if (name == "STATUS")
            return 9;
    }
    return -1;
}
// Must match the number groupOf() returns for the start and end properties.
constexpr int kTimesGroup = 4;
// One more than the highest group number, 9; it sizes the array of flags in mergeComponent().
constexpr int kGroups = 10;

// The group's lines in the order they stand, so a mere reordering within a group counts as a
// change.
QByteArray groupLines(const Block& b, int group)
{
    QByteArray out;
    for (const Property& p : b.properties) {
        if (groupOf(b.name, p.name) == group)
            out += p.line + '\n';
    }
    return out;
}

/// The alarm of an event that the rows hold: the first that shows or sounds.
qsizetype ownAlarm(const Block& b)
{
    for (qsizetype i = 0; i < b.blocks.size(); ++i) {
        const Block& alarm = b.blocks.at(i);
        if (alarm.name != "VALARM")
            continue;
        const Property* action = first(alarm, "ACTION");
        const QByteArray what = action ? action->line.mid(action->line.indexOf(':') + 1).trimmed().toUpper() : "";
        // An alarm without an ACTION counts too; others, such as EMAIL, are passed over and so
        // stay untouched by a merge.
        if (what.isEmpty() || what == "DISPLAY" || what == "AUDIO")
            return i;
    }
    return -1;
}

/// The TZID parameter of a property; empty when it has none.
QByteArray tzidOf(const Property& p)
{
    const qsizetype colon = p.line.indexOf(':');
    const QByteArray head = p.line.left(colon < 0 ? p.line.size() : colon);
    // Searches an upper-cased copy, but cuts the value from `head`, since zone names keep their
    // case.
    const qsizetype at = head.toUpper().indexOf(";TZID=");
    if (at < 0)
        return {};
    QByteArray id = head.mid(at + 6);
    const qsizetype next = id.indexOf(';');
    if (next >= 0)
        id.truncate(next);
    if (id.startsWith('"') && id.endsWith('"') && id.size() >= 2)
        id = id.mid(1, id.size() - 2);
    return id;
}

/// A date-time property moved into another zone, the same moment; nothing when it cannot be.
std::optional<Property> inZone(const Property& p, const QByteArray& zoneId)
{
    const qsizetype colon = p.line.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray value = p.line.mid(colon + 1).trimmed();
    const bool utc = value.endsWith('Z');
    const QDateTime wall =
        QDateTime::fromString(QString::fromLatin1(utc ? value.chopped(1) : value), QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QByteArray from = tzidOf(p);
    // Floating times, dates without a time and unknown zones have no moment that could be
    // converted.
    if (!wall.isValid() || (!utc && (from.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(from))))
        return std::nullopt;
    const QDateTime moment(wall.date(), wall.time(), utc ? QTimeZone::utc() : QTimeZone(from));
    const QDateTime there = moment.toTimeZone(QTimeZone(zoneId));
    if (!there.isValid())
        return std::nullopt;
    Property moved;
    moved.name = p.name;
    // In Europe/Berlin, "DTSTART:20240115T140000Z" becomes
    // "DTSTART;TZID=Europe/Berlin:20240115T150000". Other parameters of the property are not
    // carried over.
    moved.line = p.name + ";TZID=" + zoneId + ':' + there.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    moved.raw = moved.line + "\r\n";
    return moved;
}

/// One component of the original with what changed between `before` and `now` taken from `now`.
Block mergeComponent(const Block& original, const Block* before, const Block& now)
{
    bool changed[kGroups] = {};
    bool any = false;
    for (int g = 0; g < kGroups; ++g) {
        // With no earlier state to compare with, every group is taken from `now`.
        changed[g] = !before || groupLines(*before, g) != groupLines(now, g);
        any = any || changed[g];
    }
    const bool alarms = original.name == "VEVENT";
    const qsizetype nowAlarm = alarms ? ownAlarm(now) : -1;
    const qsizetype beforeAlarm = alarms && before ? ownAlarm(*before) : -1;
    // The contents are compared only when both alarms exist: the presence test before it has
    // already settled the case where just one index is -1.
    const bool alarmChanged =
        alarms && (!before || (nowAlarm < 0) != (beforeAlarm < 0) ||
                   (nowAlarm >= 0 && content(now.blocks.at(nowAlarm)) != content(before->blocks.at(beforeAlarm))));
    any = any || alarmChanged;

    // Times written here go back in the zone the original gave them in, when that zone is known.
    const Property* start = first(original, "DTSTART");
    const QByteArray zone = start ? tzidOf(*start) : QByteArray();
    const bool keepZone = !zone.isEmpty() && QTimeZone::isTimeZoneIdAvailable(zone);

    Block out;
    out.name = original.name;
    for (const Property& p : original.properties) {
        const int g = groupOf(original.name, p.name);
        // DTSTAMP belongs to no group, so it would otherwise be kept beside the new one added
        // below.
        if (p.name == "DTSTAMP" && any)
            continue;
        if (g < 0 || !changed[g])
            out.properties.append(p);
    }
    if (any) {
        if (const Property* stamp = first(now, "DTSTAMP"))
            out.properties.append(*stamp);
    }
    // Only changed groups come from `now`. If just SUMMARY differs, the original's ATTENDEE lines
    // stay and the new SUMMARY goes at the end.
    for (const Property& p : now.properties) {
        const int g = groupOf(now.name, p.name);
        if (g < 0 || !changed[g])
            continue;
        std::optional<Property> moved;
        // A value inZone() cannot convert, such as an all-day date, is written as `now` has it.
        if (g == kTimesGroup && keepZone && tzidOf(p) != zone)
            moved = inZone(p, zone);
        out.properties.append(moved ? *moved : p);
    }

    out.blocks = original.blocks;
    if (alarmChanged) {
        // Looked up again in the original's own blocks, where other alarms may precede it; those
        // keep their place.
        const qsizetype mine = ownAlarm(out);
        if (mine >= 0 && nowAlarm >= 0)
            out.blocks[mine] = now.blocks.at(nowAlarm);
        else if (mine >= 0)
            out.blocks.removeAt(mine);
        else if (nowAlarm >= 0)
            out.blocks.append(now.blocks.at(nowAlarm));
    }
    return out;
}

// Pointers into a parsed tree, usable only while that tree lives.
struct Components
{
    const Block* calendar = nullptr;
    const Block* master = nullptr;
    QList<const Block*> overrides;
    QHash<QByteArray, const Block*> byRecurrence;
    QList<const Block*> zones;
};

Components componentsOf(const Block* calendar)
{
    Components c;
    c.calendar = calendar;
    if (!calendar)
        return c;
    for (const Block& b : calendar->blocks) {
        if (b.name == "VTIMEZONE") {
            c.zones.append(&b);
        } else if (isRecord(b)) {
            if (const Property* id = first(b, "RECURRENCE-ID")) {
                c.overrides.append(&b);
                // Keyed by the whole line, parameters included, so the same moment written in
                // another zone is a different key.
                c.byRecurrence.insert(id->line, &b);
            } else if (!c.master) {
                // Only the first record without a RECURRENCE-ID becomes the master.
                c.master = &b;
            }
        }
    }
    return c;
}

QByteArray zoneIdOf(const Block& zone)
{
    const Property* id = first(zone, "TZID");
    return id ? id->line.mid(id->line.indexOf(':') + 1).trimmed() : QByteArray();
}

// Gives nothing when a text does not parse, or when `original` and `now` lack a master of the same
// kind. `before` may lack one; then everything counts as changed.
std::optional<ICalMerge::Parts> partsOf(const QByteArray& original, const QByteArray& before, const QByteArray& now)
{
    const std::optional<Block> o = parse(original);
    const std::optional<Block> b = parse(before);
    const std::optional<Block> n = parse(now);
    if (!o || !b || !n)
        return std::nullopt;
    const Components oc = componentsOf(calendarOf(*o));
    const Components bc = componentsOf(calendarOf(*b));
    const Components nc = componentsOf(calendarOf(*n));
    if (!oc.master || !nc.master || oc.master->name != nc.master->name)
        return std::nullopt;

    ICalMerge::Parts parts;
    QList<Block> records;
    records.append(mergeComponent(*oc.master, bc.master, *nc.master));
    QByteArray beforeOverrides;
    for (const Block* x : bc.overrides)
        beforeOverrides += content(*x);
    QByteArray nowOverrides;
    for (const Block* x : nc.overrides)
        nowOverrides += content(*x);
    // With no change among the occurrences, the original's are kept whole, even where their
    // RECURRENCE-ID is written differently from the writer's.
    if (beforeOverrides == nowOverrides) {
        for (const Block* x : oc.overrides)
            records.append(*x);
    } else {
        // Walking those of `now` drops an occurrence it no longer has, and takes one unknown to
        // the original as it is.
        for (const Block* x : nc.overrides) {
            const QByteArray& id = first(*x, "RECURRENCE-ID")->line;
            const Block* was = oc.byRecurrence.value(id);
            records.append(was ? mergeComponent(*was, bc.byRecurrence.value(id), *x) : *x);
        }
    }
    for (const Block& r : std::as_const(records))
        parts.components += text(r);

    // The original's zones, and those of the writer that the lines taken from it name.
    QSet<QByteArray> ids;
    for (const Block* z : oc.zones) {
        const QByteArray id = zoneIdOf(*z);
        if (ids.contains(id))
            continue;
        ids.insert(id);
        parts.zones.append(text(*z));
        parts.zoneIds.append(id);
    }
    for (const Block* z : nc.zones) {
        const QByteArray id = zoneIdOf(*z);
        // The closing ':' or ';' keeps one id from matching the start of a longer one, as
        // "Etc/GMT" would in "TZID=Etc/GMT+1:". For an id both texts define, the original's
        // definition stands.
        if (ids.contains(id) || (!parts.components.contains(QByteArray("TZID=" + id + ':')) &&
                                 !parts.components.contains(QByteArray("TZID=" + id + ';'))))
            continue;
        ids.insert(id);
        parts.zones.append(text(*z));
        parts.zoneIds.append(id);
    }
    return parts;
}

QByteArray calendarText(const Block* calendar, const ICalMerge::Parts& parts)
{
    QByteArray out = "BEGIN:VCALENDAR\r\n";
    if (calendar) {
        for (const Property& p : calendar->properties)
            out += p.raw;
    }
    for (const QByteArray& zone : parts.zones)
        out += zone;
    return out + parts.components + "END:VCALENDAR\r\n";
}
} // namespace

namespace ICalMerge {
// False when either text does not parse, so unreadable input never passes for unchanged.
bool sameContent(const QByteArray& a, const QByteArray& b)
{
    const std::optional<Block> x = parse(a);
    const std::optional<Block> y = parse(b);
    return x && y && content(*x) == content(*y);
}

// Entries of `zones` and `zoneIds` at the same index belong together. A text without a readable
// VCALENDAR gives empty parts.
Parts split(const QByteArray& calendar)
{
    Parts parts;
    const std::optional<Block> root = parse(calendar);
    const Block* c = root ? calendarOf(*root) : nullptr;
    if (!c)
        return parts;
    for (const Block& b : c->blocks) {
        if (b.name == "VTIMEZONE") {
            parts.zones.append(text(b));
            parts.zoneIds.append(zoneIdOf(b));
        } else {
            parts.components += text(b);
        }
    }
    return parts;
}

Parts mergeParts(const QByteArray& original, const QByteArray& before, const QByteArray& now)
{
    if (sameContent(before, now)) {
        Parts kept = split(original);
        // An original that yields no components falls through, and the parts then come from `now`.
        if (!kept.components.isEmpty())
            return kept;
    }
    const std::optional<Parts> merged = partsOf(original, before, now);
    return merged ? *merged : split(now);
}

QByteArray merge(const QByteArray& original, const QByteArray& before, const QByteArray& now)
{
    // Nothing changed, so the original goes back byte for byte rather than rebuilt from its
    // blocks.
    if (sameContent(before, now) && parse(original))
        return original;
    const std::optional<Parts> merged = partsOf(original, before, now);
    if (!merged)
        return now;
    // The parts hold only text, so the calendar's own properties need a second parse. It cannot
    // fail here, since partsOf() has already parsed the same text and found a master in it.
    const std::optional<Block> o = parse(original);
    return calendarText(calendarOf(*o), *merged);
}
} // namespace ICalMerge
