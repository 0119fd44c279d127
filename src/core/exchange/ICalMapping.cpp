/*
 * Translates records, held as hashes of column name to value, to iCalendar text and back, with
 * libical doing the parsing and writing the standard properties. Going out, a record becomes a
 * VEVENT, VTODO or VJOURNAL, and columns the standard cannot express travel in X-DAYCAIRN-
 * properties named after them. Coming in, ICalReader::add() takes the file's components one by one
 * and groups them by UID, and finish() then turns the groups into records. It has to run after the
 * last add(), because a time zone or a changed occurrence may stand behind the component that
 * needs it. Where a standard property and an X- property speak of the same thing, the standard one
 * decides and the other refines it, since another program may have edited the file in between.
 * What finds no place in a row is counted in notKept, while an unreadable time, rule or UID ends
 * the reading with an error naming the line.
 */
#include "core/exchange/ICalMapping.h"

#include "core/calendar/Recurrence.h"
#include "core/storage/DateText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {
// Item kinds and option bits as the calendar stores them (TTask.EventType, TTask.TaskOption).
constexpr int kSingle = 0;
// The row of a whole series: its RepeatStr holds the rule, its dates those of the first
// occurrence.
constexpr int kPattern = 1;
// A child row for an occurrence left out of its series; it is written as an EXDATE of the master.
constexpr int kException = 3;
// A child row for an occurrence with details of its own; it is written as a second VEVENT with the
// same UID and a RECURRENCE-ID.
constexpr int kChanged = 4;
// The next three are bits of TaskOption and may be combined, unlike the EventType values above,
// which are compared whole.
constexpr int kAllDay = 1;
constexpr int kEnabled = 2;
constexpr int kReminder = 4;
// The next four are values of TimeUsedState. TRANSP can only tell kFree from the rest, so
// kTentative and kOutOfOffice need a further property to survive a round trip.
constexpr int kFree = 0;
constexpr int kTentative = 1;
constexpr int kBusy = 2;
constexpr int kOutOfOffice = 3;
// Minutes before the start, the unit of RemindPar; taken when neither an alarm nor the row gives a
// lead.
constexpr int kDefaultLead = 15;
/// The label the calendar writes for an item without one.
constexpr qint64 kNoLabel = 0x20000000;
/// Exceptions and changed occurrences read for one series.
constexpr int kMaxSeriesChanges = 5000;
/// Times in a zone known only from the file's VTIMEZONE are converted up to this year; libical works out
/// such a zone's changes year by year.
constexpr int kLastZoneYear = 2200;
/// Last year of the times read: libical writes none after it.
constexpr int kLastYear = 3000;
/// Longest DURATION taken.
constexpr qint64 kMaxDurationSeconds = qint64(100) * 366 * 86400;
// Kept in upper case because names read from a file are upper-cased before they are compared with
// it.
const QByteArray kOwnPrefix = QByteArrayLiteral("X-DAYCAIRN-");
const QByteArray kAltDesc = QByteArrayLiteral("X-ALT-DESC");

// Lets a unique_ptr own a libical component. Freeing a component frees its properties and
// subcomponents too, so only the root of a tree may be held this way.
struct ComponentDeleter
{
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

/// The system's zone as a zone object. Conversions through it read Qt's zone data; conversions to local time
/// ask the C library, which looks at the zone file again on every call, many times a record.
const QTimeZone& localZone()
{
    // Set at the first call and kept for the rest of the process.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

// A missing column, a null and an empty text all come out as an empty string; isNull() tells the
// first two from the third.
QString col(const QVariantHash& row, const char* name)
{
    return row.value(QLatin1StringView(name)).toString();
}

// True for a column that is absent as well as for one that holds null. Both are left out of the
// file, while an empty text is written with a mark, so the difference survives.
bool isNull(const QVariantHash& row, const char* name)
{
    const QVariant value = row.value(QLatin1StringView(name));
    return !value.isValid() || value.isNull();
}

// The fallback stands in for a missing column and for text that is no number. Numbers held as text
// are converted, which matters because OwnFields::fill() stores its values as text.
int intOr(const QVariantHash& row, const char* name, int fallback)
{
    bool ok = false;
    const int value = row.value(QLatin1StringView(name)).toInt(&ok);
    return ok ? value : fallback;
}

// For example, RepeatStr becomes X-DAYCAIRN-REPEATSTR. The upper case has to match what OwnFields
// does to the names it reads.
QByteArray ownName(const char* column)
{
    return kOwnPrefix + QByteArray(column).toUpper();
}

// libical answers null for a value that is absent; that becomes an empty string here instead of a
// crash.
QString fromIcal(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

/// A component being written. libical writes the standard properties; X- properties are kept apart as content
/// lines, because libical writes the `,` and `;` of their TEXT values unescaped and other parsers end the value
/// at the first of them.
struct Draft
{
    Component c;
    // Complete content lines, already folded and ended with a line break; componentText() puts
    // them into the finished text.
    QByteArray own;

    explicit Draft(icalcomponent_kind kind) : c(icalcomponent_new(kind)) {}
    icalcomponent* get() const { return c.get(); }
};

/// A TEXT value as a content line carries it.
QByteArray escapedText(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size() + value.size() / 16 + 8);
    // Going byte by byte is sound in UTF-8: the four escaped characters are ASCII and cannot occur
    // inside a multi-byte sequence.
    for (const char ch : value) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        // A raw line feed would end the content line. Carriage returns need no case here because
        // isPlainText() turns such values away and addX() encodes them as base64.
        case '\n':
            out += "\\n";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

/// A content line folded at 75 octets, never inside a UTF-8 sequence, with its line break.
QByteArray foldedLine(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 24 + 4);
    qsizetype pos = 0;
    qsizetype room = 75;
    // A line of 200 ASCII octets comes out in pieces of 75, 74 and 51; a line of 75 or fewer is
    // not folded.
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where that
        // character begins. Stopping at pos + 1 leaves at least one octet in the piece, so the
        // loop advances even on malformed bytes.
        while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.sliced(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        // A continuation line spends one of its 75 octets on the leading space.
        room = 74;
    }
    out += line.sliced(pos);
    out += "\r\n";
    return out;
}

/// A value an X- property carries as text: UTF-8 without control characters other than line feeds and tabs.
bool isPlainText(const QByteArray& bytes)
{
    // Invalid UTF-8 has to be caught before the value reaches a text line; the caller falls back
    // to base64, which carries the bytes unchanged.
    if (!QByteArrayView(bytes).isValidUtf8())
        return false;
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        // The cast matters where char is signed: the bytes of non-ASCII letters would be negative
        // there and count as control characters. A carriage return counts as one on purpose, so
        // text with CRLF breaks is carried exactly, as base64.
        return (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
    });
}

/// Marks an X- property whose value is empty: libical refuses an empty value, so the line carries a stand-in.
constexpr char kEmptyParameter[] = "X-DAYCAIRN-EMPTY=TRUE";

/// An X- property; an empty value is written only when `keepEmpty` (a column that holds an empty text).
void addX(Draft& d, const QByteArray& name, const QByteArray& value, const char* fmtType = nullptr,
          bool keepEmpty = false)
{
    // By default an empty value writes nothing. addOwn() asks to keep it, so that a column with an
    // empty text can be told from a null one, which has no property.
    if (value.isEmpty() && !keepEmpty)
        return;
    QByteArray line = name;
    if (value.isEmpty()) {
        // An empty Remind column gives "X-DAYCAIRN-REMIND;X-DAYCAIRN-EMPTY=TRUE:-". The reader
        // recognises the parameter and drops the "-".
        line += ';';
        line += kEmptyParameter;
        line += ":-";
    } else if (isPlainText(value)) {
        if (fmtType)
            line += QByteArrayLiteral(";FMTTYPE=") + fmtType;
        line += ':';
        line += escapedText(value);
    } else {
        // Base64 uses none of the characters that need escaping, so the value goes in as it is.
        line += ";ENCODING=BASE64:";
        line += value.toBase64();
    }
    d.own += foldedLine(line);
}

// Nothing is written for a null column, and an empty text is written with its mark. The value
// passes through toString(), so numbers arrive in the file as decimal text.
void addOwn(Draft& d, const QVariantHash& row, const char* column)
{
    if (!isNull(row, column))
        addX(d, ownName(column), row.value(QLatin1StringView(column)).toString().toUtf8(), nullptr, true);
}

// Takes the bytes directly, because going through a string would damage a body that is not valid
// UTF-8. An empty body is not written and therefore comes back as null.
void addOwnBody(Draft& d, const QVariantHash& row, const char* column)
{
    if (!isNull(row, column))
        addX(d, ownName(column), row.value(QLatin1StringView(column)).toByteArray(), "text/html");
}

// The two outputs may be used only when this returns true. The year is held to 1 to 9999, the
// range that four digits can carry.
bool wallClock(const QString& text, QDate& date, QTime& time)
{
    return !text.isEmpty() && DateText::toWallClock(text, date, time) && date.year() >= 1 && date.year() <= 9999;
}

// Text that cannot be read as a time counts as not midnight. vtodo() and journal() use this to
// decide between a plain date and a date with a time.
bool isMidnight(const QString& text)
{
    QDate date;
    QTime time;
    return wallClock(text, date, time) && time == QTime(0, 0);
}

bool isWallClock(const QString& text)
{
    QDate date;
    QTime time;
    return wallClock(text, date, time);
}

/// The zero date marks a field with no moment; it is no time to write as one.
bool isMoment(const QString& text)
{
    QDate date;
    QTime time;
    return wallClock(text, date, time) && text != DateText::zeroDate();
}

// The zone is left unset, which makes the result a floating time; callers that mean UTC set it
// afterwards. For a plain date the time parts stay zero, and fractions of a second are dropped in
// either case.
icaltimetype icalTime(const QDate& date, const QTime& time, bool dateOnly)
{
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    if (dateOnly) {
        t.is_date = 1;
    } else {
        t.hour = time.hour();
        t.minute = time.minute();
        t.second = time.second();
    }
    return t;
}

/// The DTSTAMP of a record: the stamp the writer was given; else its last change when the row tells it, so that
/// the same rows give the same text; else the time of writing.
icaltimetype stampOf(const QVariantHash& row, const QDateTime& given)
{
    QDate date;
    QTime time;
    // OperateTime is wall-clock text, so it is read in the local zone before the change to UTC.
    const QDateTime utc = given.isValid()                                  ? given.toUTC()
                          : wallClock(col(row, "OperateTime"), date, time) ? QDateTime(date, time, localZone()).toUTC()
                                                                           : QDateTime::currentDateTimeUtc();
    icaltimetype t = icalTime(utc.date(), utc.time(), false);
    // With the UTC zone attached libical writes the value with its trailing Z; without it the
    // stamp would read as a floating time.
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

// Gives the rule in libical's own spelling. Two rules that differ just in the order of their parts
// can so be compared as text, which event() does on both the writing and the reading side.
QString ruleText(const icalrecurrencetype& rule)
{
    // The signature takes a non-const pointer although the rule is just read, and the _r variant
    // hands over a buffer that the caller has to free.
    char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&rule));
    const QString result = fromIcal(text);
    icalmemory_free_buffer(text);
    return result;
}

// `rule` may be used only when this returns true; blank text returns before touching it.
bool parseRule(const QString& text, icalrecurrencetype& rule)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return false;
    // The error code stays set until somebody clears it: one left by an earlier call would make a
    // good rule look bad, so it is cleared before parsing and again afterwards.
    icalerror_clear_errno();
    rule = icalrecurrencetype_from_string(utf8.constData());
    const bool ok = rule.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    return ok;
}

/// Text of a component, freed by libical's rules.
QByteArray componentText(icalcomponent* c)
{
    char* text = icalcomponent_as_ical_string_r(c);
    QByteArray result(text);
    icalmemory_free_buffer(text);
    return result;
}

/// The moment one occurrence of a series starts, as wall-clock parts.
QDateTime patternStart(const QVariantHash& row)
{
    return DateText::toDateTime(col(row, "TaskStartDate"));
}

/// Plain text and HTML of a main body.
void addMainBody(Draft& d, const QVariantHash& row, const char* column)
{
    if (isNull(row, column))
        return;
    const QByteArray html = row.value(QLatin1StringView(column)).toByteArray();
    if (html.isEmpty())
        return;
    // A body that is no valid UTF-8 cannot become a DESCRIPTION, so its bytes go under the
    // column's own name as base64. mainBody() takes that property when there is neither usable
    // HTML nor a description.
    if (!QByteArrayView(html).isValidUtf8()) {
        addOwnBody(d, row, column);
        return;
    }
    // The description is derived from the same HTML that follows as X-ALT-DESC. On reading, the
    // HTML is accepted only while its plain text still equals the description, so both must come
    // from one source here.
    const QString plain = ICalText::plainText(html);
    if (!plain.isEmpty())
        icalcomponent_add_property(d.get(), icalproperty_new_description(plain.toUtf8().constData()));
    addX(d, kAltDesc, html, "text/html");
}

/// The text of a component being written, its X- properties after the BEGIN line.
QByteArray componentText(const Draft& d)
{
    QByteArray text = componentText(d.get());
    // The first line feed ends the BEGIN line. Inserting right behind it puts the lines ahead of a
    // nested VALARM, so they belong to the outer component.
    if (!d.own.isEmpty())
        text.insert(text.indexOf('\n') + 1, d.own);
    return text;
}

// Task codes and their standard counterparts.
int priorityOf(const QString& code)
{
    // The codes 0, 1 and 2 become 9, 5 and 1, since in iCalendar 1 is the highest priority. The
    // reader folds 6 to 9, 5 and 1 to 4 back into the same codes. A result of 0 tells vtodo() to
    // send the code in its own property.
    if (code == QLatin1StringView("0"))
        return 9;
    if (code == QLatin1StringView("1"))
        return 5;
    if (code == QLatin1StringView("2"))
        return 1;
    return 0;
}

icalproperty_status vtodoStatusOf(const QString& code)
{
    if (code == QLatin1StringView("1"))
        return ICAL_STATUS_INPROCESS;
    if (code == QLatin1StringView("2"))
        return ICAL_STATUS_COMPLETED;
    // Three codes share one standard status; vtodo() writes 3 and 4 along in their own property so
    // that they can be told apart again.
    if (code == QLatin1StringView("0") || code == QLatin1StringView("3") || code == QLatin1StringView("4"))
        return ICAL_STATUS_NEEDSACTION;
    // No standard counterpart: the caller then writes no STATUS and sends the code as it stands.
    return ICAL_STATUS_NONE;
}

icalproperty_status journalStatusOf(const QString& code)
{
    // Both codes become DRAFT; journal() adds its own property for 1, so a DRAFT without one reads
    // as 0.
    if (code == QLatin1StringView("0") || code == QLatin1StringView("1"))
        return ICAL_STATUS_DRAFT;
    if (code == QLatin1StringView("2"))
        return ICAL_STATUS_FINAL;
    if (code == QLatin1StringView("3"))
        return ICAL_STATUS_CANCELLED;
    return ICAL_STATUS_NONE;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// ICalWriter

struct ICalWriter::Private
{
    enum class Mode
    {
        // The system's zone is unnamed or unknown to libical: times go out without Z or TZID and
        // are read as local time wherever the file is opened.
        Floating,
        // The system itself runs on UTC, so the stored wall-clock parts are already UTC and just
        // get the Z.
        Utc,
        // Times keep their wall-clock parts and name the zone in TZID; the header then carries the
        // matching VTIMEZONE.
        Zone
    };
    Mode mode = Mode::Floating;
    // Invalid until setStamp() is called; stampOf() then goes by the row.
    QDateTime stamp;
    QByteArray zoneId;
    // Empty except in Zone mode, so header() can append it without asking for the mode.
    QByteArray vtimezone;

    // Answers null when the text is no time, which makes addTime() leave the property out.
    // Otherwise the new property belongs to the caller until a component takes it.
    icalproperty* timeProperty(icalproperty_kind kind, const QString& text, bool dateOnly) const
    {
        QDate date;
        QTime time;
        if (!wallClock(text, date, time))
            return nullptr;
        icaltimetype t = icalTime(date, time, dateOnly);
        icalproperty* p = icalproperty_new(kind);
        if (dateOnly) {
            icalproperty_set_value(p, icalvalue_new_date(t));
        } else {
            // Nothing is converted here: this mode is used when local time and UTC are the same.
            if (mode == Mode::Utc)
                t.zone = icaltimezone_get_utc_timezone();
            icalproperty_set_value(p, icalvalue_new_datetime(t));
            // The TZID is set by hand with the plain zone name, the same one the constructor puts
            // into the VTIMEZONE; the two have to match for a reader to find the zone.
            if (mode == Mode::Zone)
                icalproperty_add_parameter(p, icalparameter_new_tzid(zoneId.constData()));
        }
        return p;
    }

    /// The rule with its end as the standard wants it beside a zoned or UTC start: in UTC. Rules store the end
    /// as wall-clock time, as the series' start is.
    icalrecurrencetype untilForStart(icalrecurrencetype rule) const
    {
        // Four ends stay as they are: beside a floating start, no end at all, a plain date and one
        // already in UTC.
        if (mode == Mode::Floating || icaltime_is_null_time(rule.until) || rule.until.is_date ||
            icaltime_is_utc(rule.until))
            return rule;
        // With Europe/Berlin as the local zone, UNTIL=20240601T100000 becomes 20240601T080000Z.
        // event() of the reader does the reverse before it stores the rule.
        const QDateTime utc = QDateTime(QDate(rule.until.year, rule.until.month, rule.until.day),
                                        QTime(rule.until.hour, rule.until.minute, rule.until.second), localZone())
                                  .toUTC();
        if (!utc.isValid())
            return rule;
        rule.until = icalTime(utc.date(), utc.time(), false);
        rule.until.zone = icaltimezone_get_utc_timezone();
        return rule;
    }

    // The component owns the property from here on. Text that is no time adds nothing.
    void addTime(icalcomponent* c, icalproperty_kind kind, const QString& text, bool dateOnly) const
    {
        if (icalproperty* p = timeProperty(kind, text, dateOnly))
            icalcomponent_add_property(c, p);
    }

    Draft head(icalcomponent_kind kind, const ICalRecord& record, const QVariantHash& row,
               const char* titleColumn) const;
    // With `master` false the row is a changed occurrence: it gets no RRULE, and its RepeatIndex
    // goes along.
    Draft event(const ICalRecord& record, const QVariantHash& row, bool master) const;
    Draft vtodo(const ICalRecord& record) const;
    Draft journal(const ICalRecord& record) const;
};

ICalWriter::ICalWriter() : d(std::make_unique<Private>())
{
    // Working out the zone's VTIMEZONE costs more than writing a record: it is done once per zone and thread.
    thread_local QByteArray cachedId;
    // Holds the mode, the zone name and the VTIMEZONE text. Being per thread it needs no lock.
    thread_local std::optional<Private> cached;
    // Asked anew for each writer, so a change of the system's zone replaces the cached copy.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (cached && cachedId == id) {
        *d = *cached;
        return;
    }
    if (id == "UTC" || id == "Etc/UTC" || id == "Etc/GMT" || id == "GMT" || id == "Etc/Universal") {
        d->mode = Private::Mode::Utc;
    } else if (icaltimezone* zone = id.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(id.constData())) {
        // The component belongs to libical's shared zone table. The TZID is therefore changed in a
        // clone, as changing it in place would rename the zone for other users of that table.
        if (icalcomponent* vtimezone = icaltimezone_get_component(zone)) {
            // libical names its zones with a prefix of its own; other programs know the zone by its plain name.
            Component copy(icalcomponent_new_clone(vtimezone));
            if (icalproperty* tzid = icalcomponent_get_first_property(copy.get(), ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(tzid, id.constData());
            d->vtimezone = componentText(copy.get());
            d->zoneId = id;
            // Set last, once both name and definition are there: a TZID without its VTIMEZONE
            // could not be resolved by a reader that does not know the name. In the cases that do
            // not get this far the mode stays Floating.
            d->mode = Private::Mode::Zone;
        }
    }
    cachedId = id;
    // Copied before anyone can call setStamp(), so one writer's stamp does not reach the next.
    cached = *d;
}

// Defined here, where Private is complete, because its deletion needs the full type.
ICalWriter::~ICalWriter() = default;

// Applies to the components written after the call. An invalid time goes back to the stamp taken
// from the row.
void ICalWriter::setStamp(const QDateTime& stamp)
{
    d->stamp = stamp;
}

// A file is this text, then components() for the records, then footer(). The zone definition comes
// first, ahead of the components that name it.
QByteArray ICalWriter::header() const
{
    return QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Daycairn//Daycairn//EN\r\n"
                             "CALSCALE:GREGORIAN\r\n") +
           d->vtimezone;
}

// Empty when the times are written as UTC or without a zone.
QByteArray ICalWriter::zoneId() const
{
    return d->mode == Private::Mode::Zone ? d->zoneId : QByteArray();
}

QByteArray ICalWriter::footer()
{
    return QByteArrayLiteral("END:VCALENDAR\r\n");
}

QByteArray ICalWriter::calendar(const ICalRecord& record) const
{
    return header() + components(record) + footer();
}

QByteArray ICalWriter::components(const ICalRecord& record) const
{
    QByteArray out;
    if (record.kind == ICalResources::Calendar) {
        Draft master = d->event(record, record.row, true);
        const bool pattern = intOr(record.row, "EventType", kSingle) == kPattern;
        // The master decides for its children too: an EXDATE or RECURRENCE-ID has to be a date or
        // a date with time just as the master's DTSTART is, whatever a changed child says of
        // itself.
        const bool allDay = intOr(record.row, "TaskOption", 0) & kAllDay;
        // Only a series with exceptions or changed occurrences needs its rule worked out.
        const Recurrence::Series series =
            record.children.isEmpty()
                ? Recurrence::Series()
                : Recurrence::Series(col(record.row, "RepeatStr"), patternStart(record.row), allDay);
        // Points into record.children, which outlives the loop; the rows are not copied.
        QList<const QVariantHash*> changed;
        for (const QVariantHash& child : record.children) {
            const int type = intOr(child, "EventType", kSingle);
            const int index = intOr(child, "RepeatIndex", -1);
            // The start worked out from the index is preferred to the child's own date, because a
            // changed occurrence may have been moved while the file must name the moment it had in
            // the series. The child's date serves when the index or the rule cannot be used.
            QDateTime original = series.isValid() && index >= 0 ? series.startOf(index) : QDateTime();
            if (type == kException && pattern) {
                const QString text =
                    original.isValid() ? DateText::fromDateTime(original) : col(child, "TaskStartDate");
                d->addTime(master.get(), ICAL_EXDATE_PROPERTY, text, allDay);
            } else if (type == kChanged) {
                changed.append(&child);
            }
        }
        // Taken after the loop because the EXDATEs have to be in the master by then. The changed
        // occurrences follow as components of their own with the same UID, which is how add()
        // finds them again.
        out += componentText(master);
        for (const QVariantHash* child : std::as_const(changed)) {
            Draft occurrence = d->event(record, *child, false);
            const int index = intOr(*child, "RepeatIndex", -1);
            const QDateTime original = series.isValid() && index >= 0 ? series.startOf(index) : QDateTime();
            // Names the original moment, not the new one; the new one is in this component's
            // DTSTART.
            d->addTime(occurrence.get(), ICAL_RECURRENCEID_PROPERTY,
                       original.isValid() ? DateText::fromDateTime(original) : col(*child, "TaskStartDate"), allDay);
            out += componentText(occurrence);
        }
    } else if (record.kind == ICalResources::Tasks) {
        out += componentText(d->vtodo(record));
    } else {
        out += componentText(d->journal(record));
    }
    return out;
}

// What every kind's component starts with: UID, DTSTAMP, SUMMARY and, where the row has one, LOCATION.
Draft ICalWriter::Private::head(icalcomponent_kind kind, const ICalRecord& record, const QVariantHash& row,
                                const char* titleColumn) const
{
    Draft d(kind);
    icalcomponent* c = d.get();
    icalcomponent_add_property(c, icalproperty_new_uid(record.uid.toUtf8().constData()));
    icalcomponent_add_property(c, icalproperty_new_dtstamp(stampOf(row, stamp)));
    const QString title = col(row, titleColumn);
    if (!title.isEmpty())
        icalcomponent_add_property(c, icalproperty_new_summary(title.toUtf8().constData()));
    // Plan rows have no such column, so a VJOURNAL gets no LOCATION from here.
    const QString location = col(row, "TaskLocation");
    if (!location.isEmpty())
        icalcomponent_add_property(c, icalproperty_new_location(location.toUtf8().constData()));
    return d;
}

Draft ICalWriter::Private::event(const ICalRecord& record, const QVariantHash& row, bool master) const
{
    Draft d = head(ICAL_VEVENT_COMPONENT, record, row, "TaskTitle");
    icalcomponent* c = d.get();
    const QString title = col(row, "TaskTitle");
    // A row without usable options counts as enabled, timed and without a reminder.
    const int options = intOr(row, "TaskOption", kEnabled);
    const bool allDay = options & kAllDay;
    addTime(c, ICAL_DTSTART_PROPERTY, col(row, "TaskStartDate"), allDay);
    // No day is added for all-day items: the stored end is already the day after the last one, as
    // DTEND wants it and as eventRow() stores it.
    addTime(c, ICAL_DTEND_PROPERTY, col(row, "TaskEndDate"), allDay);
    const int type = intOr(row, "EventType", kSingle);
    const QString rule = col(row, "RepeatStr");
    if (master && type == kPattern) {
        icalrecurrencetype parsed;
        if (parseRule(rule, parsed)) {
            // libical may spell the rule differently from the stored text. The original then goes
            // along, so that reading the file gives back the same characters.
            if (ruleText(parsed) != rule)
                addOwn(d, row, "RepeatStr");
            // The RRULE carries the end in UTC where the start has a zone, while RepeatStr in its
            // own property keeps the wall-clock end.
            icalcomponent_add_property(c, icalproperty_new_rrule(untilForStart(parsed)));
        } else {
            // libical cannot express this rule, so no RRULE is written. The reader recognises the
            // case by these two properties together: a rule text and an EventType that says
            // series.
            addOwn(d, row, "RepeatStr");
            addOwn(d, row, "EventType");
        }
    }
    const int state = intOr(row, "TimeUsedState", kBusy);
    icalcomponent_add_property(c,
                               icalproperty_new_transp(state == kFree ? ICAL_TRANSP_TRANSPARENT : ICAL_TRANSP_OPAQUE));
    // TRANSP tells free and busy completely; tentative and out of office both look opaque, so the
    // number goes along for them.
    if (isNull(row, "TimeUsedState") || (state != kFree && state != kBusy))
        addOwn(d, row, "TimeUsedState");
    // The reader rebuilds the all-day, enabled and reminder bits from the standard properties. The
    // value 3 (all-day and enabled) needs nothing more, while 1, which lacks the enabled bit, and
    // 10, which has a further bit, are written out.
    if (options != ((allDay ? kAllDay : 0) | kEnabled | (options & kReminder)))
        addOwn(d, row, "TaskOption");
    const int lead = intOr(row, "RemindPar", kDefaultLead);
    if (options & kReminder) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        // A trigger holds either a moment or a duration; the null time selects the duration.
        trigger.time = icaltime_null_time();
        // Negative means before the start: a lead of 15 gives -900 seconds, written as -PT15M.
        trigger.duration = icaldurationtype_from_int(-lead * 60);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        // The standard demands a DESCRIPTION in a DISPLAY alarm, hence a word for items without a
        // title.
        icalcomponent_add_property(
            alarm, icalproperty_new_description(title.isEmpty() ? "Reminder" : title.toUtf8().constData()));
        icalcomponent_add_component(c, alarm);
    } else {
        // Without an alarm the lead has no standard place, yet the item keeps it for when a
        // reminder is switched on.
        addOwn(d, row, "RemindPar");
    }
    addMainBody(d, row, "TaskContent");
    // Columns with no counterpart among the VEVENT properties written above. Null ones are skipped
    // by addOwn().
    for (const char* column : {"TaskAutoID", "TaskDisplay", "TaskPRI", "TaskStatus", "TaskType", "AimRelate", "Remind",
                               "RemindDesk", "RemindTime", "OperateTime", "LabelColor"})
        addOwn(d, row, column);
    // Lets the reader place the occurrence even when its RECURRENCE-ID cannot be matched to the
    // series.
    if (!master)
        addOwn(d, row, "RepeatIndex");
    addOwnBody(d, row, "TaskAnalysis");
    addOwnBody(d, row, "ZJ1");
    return d;
}

Draft ICalWriter::Private::vtodo(const ICalRecord& record) const
{
    const QVariantHash& row = record.row;
    Draft d = head(ICAL_VTODO_COMPONENT, record, row, "TaskTitle");
    icalcomponent* c = d.get();
    for (const auto& [kind, column] :
         {std::pair{ICAL_DTSTART_PROPERTY, "TaskStartDate"}, std::pair{ICAL_DUE_PROPERTY, "TaskEndDate"}}) {
        const QString text = col(row, column);
        // Midnight stands for a task without a time of day and goes out as a plain date:
        // 2024-05-01 00:00 becomes 20240501. The zero date and unreadable text travel in their own
        // property instead of posing as a real time.
        if (isMoment(text))
            addTime(c, kind, text, isMidnight(text));
        else
            addOwn(d, row, column);
    }
    const QString priority = col(row, "TaskPRI").trimmed();
    // A code without a counterpart gives 0, which in iCalendar means undefined; the stored text is
    // sent instead.
    if (priorityOf(priority) > 0)
        icalcomponent_add_property(c, icalproperty_new_priority(priorityOf(priority)));
    else
        addOwn(d, row, "TaskPRI");
    const QString status = col(row, "TaskStatus").trimmed();
    const icalproperty_status standard = vtodoStatusOf(status);
    if (standard != ICAL_STATUS_NONE)
        icalcomponent_add_property(c, icalproperty_new_status(standard));
    if (standard == ICAL_STATUS_COMPLETED)
        icalcomponent_add_property(c, icalproperty_new_percentcomplete(100));
    // The codes NEEDS-ACTION cannot tell from 0, and those without a standard status, go along as
    // stored.
    if (standard == ICAL_STATUS_NONE || status == QLatin1StringView("3") || status == QLatin1StringView("4"))
        addOwn(d, row, "TaskStatus");
    // The reader assumes Y for a to-do, so only a different value has to be told.
    if (col(row, "TaskDisplay") != QLatin1StringView("Y"))
        addOwn(d, row, "TaskDisplay");
    addMainBody(d, row, "TaskContent");
    // Reminder columns are among these because a to-do gets no VALARM here.
    for (const char* column : {"TaskAutoID", "CalDisplay", "TaskType", "AimRelate", "Remind", "RemindDesk", "RemindPar",
                               "RemindTime", "OperateTime", "EventType", "LabelColor", "TaskOption", "ParentTaskID",
                               "RepeatIndex", "RepeatStr", "TimeUsedState"})
        addOwn(d, row, column);
    addOwnBody(d, row, "TaskAnalysis");
    addOwnBody(d, row, "ZJ1");
    return d;
}

Draft ICalWriter::Private::journal(const ICalRecord& record) const
{
    const QVariantHash& row = record.row;
    Draft d = head(ICAL_VJOURNAL_COMPONENT, record, row, "PlanTitle");
    icalcomponent* c = d.get();
    const QString time = col(row, "PlanTime");
    // A plan's DTSTART is written as a date. A PlanTime with a time of day would lose it that way
    // and so goes out whole in its own property.
    if (isMoment(time) && isMidnight(time))
        addTime(c, ICAL_DTSTART_PROPERTY, time, true);
    else
        addOwn(d, row, "PlanTime");
    const QString status = col(row, "PlanStatus").trimmed();
    const icalproperty_status standard = journalStatusOf(status);
    if (standard != ICAL_STATUS_NONE)
        icalcomponent_add_property(c, icalproperty_new_status(standard));
    // DRAFT alone reads back as 0, so 1 has to be named; so has a code without a standard status.
    if (standard == ICAL_STATUS_NONE || status == QLatin1StringView("1"))
        addOwn(d, row, "PlanStatus");
    addMainBody(d, row, "PlanContent");
    for (const char* column : {"PlanAutoID", "ModuleID", "PlanStartDate", "PlanEndDate", "CreateTime", "OperateTime"})
        addOwn(d, row, column);
    addOwnBody(d, row, "PlanContent2");
    addOwnBody(d, row, "ZJ1");
    return d;
}

// ---------------------------------------------------------------------------------------------------------------
// ICalReader

namespace {
// Compared with the length of the UID after trimming, in UTF-16 units.
constexpr qsizetype kMaxUidLength = 1000;

/// Wall-clock parts of a time read from a file, in local time.
struct WallTime
{
    // The fields mean something only while `valid` is true, and a failed reading may leave them
    // partly set.
    QDate date;
    QTime time;
    bool dateOnly = false;
    bool valid = false;

    QDateTime moment() const { return DateText::moment(date, dateOnly ? QTime(0, 0) : time); }
    QString text() const { return dateOnly ? DateText::storedDate(date) : DateText::fromWallClock(date, time); }
};

// Takes the parts as they stand, so the caller must have converted the moment to the local zone
// already. Fractions of a second are dropped, and years from 3000 on make the result invalid.
WallTime fromMoment(const QDateTime& local, bool dateOnly = false)
{
    WallTime t;
    t.date = local.date();
    t.time = dateOnly ? QTime(0, 0) : QTime(local.time().hour(), local.time().minute(), local.time().second());
    t.dateOnly = dateOnly;
    t.valid = local.isValid() && t.date.year() >= 1 && t.date.year() < kLastYear;
    return t;
}

/// Whether a value read from our own property may stand in a column of a record of this kind.
bool fits(icalcomponent_kind kind, QLatin1StringView column, const QString& value)
{
    static constexpr std::array<QLatin1StringView, 8> kDates{
        QLatin1StringView("TaskStartDate"), QLatin1StringView("TaskEndDate"), QLatin1StringView("RemindTime"),
        QLatin1StringView("OperateTime"),   QLatin1StringView("PlanTime"),    QLatin1StringView("PlanStartDate"),
        QLatin1StringView("PlanEndDate"),   QLatin1StringView("CreateTime")};
    // Blanks around the value are ignored for the comparison. An empty string in the list admits a
    // blank column.
    const auto oneOf = [&value](std::initializer_list<const char*> allowed) {
        return std::any_of(allowed.begin(), allowed.end(),
                           [&value](const char* a) { return value.trimmed() == QLatin1StringView(a); });
    };
    // Fails on empty text, on anything that is not a whole number and on numbers beyond 64 bits,
    // besides those outside the range.
    const auto whole = [&value](qint64 low, qint64 high) {
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        return ok && n >= low && n <= high;
    };
    // An empty date is allowed; otherwise the text must be a time the rest of the code can read
    // back.
    if (std::find(kDates.begin(), kDates.end(), column) != kDates.end())
        return value.isEmpty() || isWallClock(value);
    if (column == QLatin1StringView("EventType"))
        // A to-do is a task: never a calendar row, let alone one of a series.
        return kind == ICAL_VTODO_COMPONENT ? whole(0, 0) : whole(0, 4);
    // A to-do must not place itself in the calendar, so Y is refused for it.
    if (column == QLatin1StringView("CalDisplay"))
        return kind == ICAL_VTODO_COMPONENT ? oneOf({"", "N"}) : oneOf({"", "Y", "N"});
    if (column == QLatin1StringView("TaskDisplay"))
        return oneOf({"", "Y", "N"});
    if (column == QLatin1StringView("TaskPRI"))
        return oneOf({"", "0", "1", "2"});
    if (column == QLatin1StringView("TaskStatus"))
        return oneOf({"", "0", "1", "2", "3", "4"});
    if (column == QLatin1StringView("PlanStatus"))
        return oneOf({"", "0", "1", "2", "3"});
    if (column == QLatin1StringView("ModuleID"))
        return whole(1, 6);
    if (column == QLatin1StringView("TimeUsedState"))
        return whole(0, 3);
    if (column == QLatin1StringView("TaskOption"))
        return whole(0, 0xFFFF);
    if (column == QLatin1StringView("RepeatIndex"))
        return whole(0, std::numeric_limits<int>::max());
    if (column == QLatin1StringView("LabelColor"))
        return whole(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    // The upper end is 527040 minutes, 366 days, the same reach eventRow() allows for an alarm.
    if (column == QLatin1StringView("RemindPar"))
        return value.trimmed().isEmpty() || whole(0, 366 * 24 * 60);
    if (column == QLatin1StringView("TaskAutoID") || column == QLatin1StringView("PlanAutoID") ||
        column == QLatin1StringView("ParentTaskID"))
        return value.size() <= 64;
    // Columns not named above, such as RepeatStr or TaskType, pass as free text; event() tests the
    // rule itself.
    return true;
}

/// An X- property that stands for an empty text (see addX).
bool isMarkedEmpty(icalproperty* p)
{
    for (icalparameter* x = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); x;
         x = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER)) {
        const char* name = icalparameter_get_xname(x);
        // The "=" added to the name makes the comparison one of whole names: without it X-DAYCAIRN
        // alone would match as well. The parameter's value plays no part.
        if (name && QByteArray(kEmptyParameter).startsWith(QByteArray(QByteArray(name).toUpper() + '=')))
            return true;
    }
    return false;
}

/// The X- properties of a component by name, decoded.
class OwnFields final
{
public:
    explicit OwnFields(icalcomponent* c) : m_kind(icalcomponent_isa(c))
    {
        // Takes in X- properties of other makers too; X-ALT-DESC and X-MICROSOFT-CDO-BUSYSTATUS
        // are looked up here through value().
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
            const QByteArray name = QByteArray(icalproperty_get_x_name(p)).toUpper();
            QByteArray value(icalproperty_get_x(p));
            icalparameter* encoding = icalproperty_get_first_parameter(p, ICAL_ENCODING_PARAMETER);
            if (encoding && icalparameter_get_encoding(encoding) == ICAL_ENCODING_BASE64)
                value = QByteArray::fromBase64(value);
            if (isMarkedEmpty(p))
                value.clear();
            // When a name occurs twice the first one counts.
            if (!m_values.contains(name))
                m_values.insert(name, value);
        }
    }

    // Nothing means the property is absent; an empty array means it is there with an empty value.
    // The callers rely on the difference.
    std::optional<QByteArray> value(const QByteArray& name) const
    {
        const auto it = m_values.constFind(name);
        return it == m_values.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    std::optional<QByteArray> own(const char* column) const { return value(ownName(column)); }
    /// Copies our own property of a column into the row, when there is one and its value keeps the rules of
    /// the column for this kind of component: another program may have written anything there.
    void fill(QVariantHash& row, const char* column) const
    {
        // Without the property the row stays as it is. Callers therefore insert their defaults
        // first and call this afterwards.
        const auto v = own(column);
        if (!v)
            return;
        const QString text = QString::fromUtf8(*v);
        // A refused value leaves the default standing, and its name is remembered for
        // noteRefused().
        if (!fits(m_kind, QLatin1StringView(column), text)) {
            m_refused.append(ownName(column));
            return;
        }
        // Numbers are stored as text as well; readers of the row convert them.
        row.insert(QLatin1StringView(column), text);
    }
    /// Our own property of a column as text when it keeps the column's rules; empty otherwise.
    QString checked(const char* column) const
    {
        // Uses fill() on a throwaway row, so that a value that does not fit is remembered as
        // refused here too.
        QVariantHash row;
        fill(row, column);
        return row.value(QLatin1StringView(column)).toString();
    }
    /// Our own properties fill() left out.
    const QList<QByteArray>& refused() const { return m_refused; }
    /// Our own property of a column as a whole number.
    std::optional<int> number(const char* column) const
    {
        // Needs a number that fits an int and the column's rules. An absent or unsuitable value
        // gives nothing, and unlike fill() this keeps no note of it.
        const auto v = own(column);
        bool ok = false;
        const int n = v ? v->trimmed().toInt(&ok) : 0;
        return ok && fits(m_kind, QLatin1StringView(column), QString::fromUtf8(*v)) ? std::optional<int>(n)
                                                                                    : std::nullopt;
    }

private:
    icalcomponent_kind m_kind;
    QHash<QByteArray, QByteArray> m_values;
    // Mutable because fill() and checked() are const for the values yet have to record what they
    // turned away.
    mutable QList<QByteArray> m_refused;
};

const char* kindName(icalcomponent_kind kind)
{
    return icalcomponent_kind_to_string(kind);
}

/// Properties whose value decides where or whether an item is: a file where one cannot be read is refused.
bool isEssential(const QByteArray& name)
{
    static const QList<QByteArray> kEssential{"DTSTART",       "DTEND",  "DUE",     "DURATION", "RRULE",
                                              "RECURRENCE-ID", "EXDATE", "TRIGGER", "UID"};
    return kEssential.contains(name);
}

/// Properties read into rows, or bookkeeping of other programs that has no place in a row to lose.
bool isRead(icalcomponent_kind kind, const QByteArray& name)
{
    static const QList<QByteArray> kCommon{"UID",           "DTSTAMP",     "SEQUENCE",      "CREATED",
                                           "LAST-MODIFIED", "SUMMARY",     "DESCRIPTION",   "DTSTART",
                                           "X-ALT-DESC",    "X-LIC-ERROR", "X-LIC-LOCATION"};
    static const QList<QByteArray> kEvent{"LOCATION", "DTEND",         "DURATION", "RRULE",
                                          "EXDATE",   "RECURRENCE-ID", "TRANSP",   "X-MICROSOFT-CDO-BUSYSTATUS"};
    static const QList<QByteArray> kVTodo{"LOCATION",         "DUE",      "DURATION", "PRIORITY", "STATUS",
                                          "PERCENT-COMPLETE", "COMPLETED"};
    static const QList<QByteArray> kJournal{"STATUS"};
    // Our own properties are not reported here; those with unfit values are counted through
    // noteRefused(). A property that a reader method starts to use must be added to these lists,
    // or noteUnread() goes on counting it as lost.
    if (kCommon.contains(name) || name.startsWith(kOwnPrefix))
        return true;
    if (kind == ICAL_VEVENT_COMPONENT)
        return kEvent.contains(name);
    if (kind == ICAL_VTODO_COMPONENT)
        return kVTodo.contains(name);
    return kJournal.contains(name);
}

QByteArray propertyName(icalproperty* p)
{
    // X- properties share one kind in libical, so their real name has to be asked for separately.
    if (icalproperty_isa(p) == ICAL_X_PROPERTY)
        return QByteArray(icalproperty_get_x_name(p)).toUpper();
    return QByteArray(icalproperty_get_property_name(p)).toUpper();
}

/// Which zone a TZID names, found once per file.
class ZoneResolver final
{
public:
    ZoneResolver() = default;
    // The cache owns libical zones, which a copy would free a second time.
    ZoneResolver(const ZoneResolver&) = delete;
    ZoneResolver& operator=(const ZoneResolver&) = delete;
    ~ZoneResolver()
    {
        for (const Entry& entry : std::as_const(m_cache)) {
            if (entry.lib)
                icaltimezone_free(entry.lib, 1);
        }
    }

    // A later definition of the same TZID replaces the earlier one. Definitions must be in before
    // the first toLocal(), because resolve() remembers its answers; add() collects them and the
    // times are read in finish().
    void addDefinition(const QByteArray& tzid, const QByteArray& text) { m_texts.insert(tzid, text); }
    /// The VTIMEZONE texts of the file by TZID.
    const QHash<QByteArray, QByteArray>& definitions() const { return m_texts; }

    /// Local wall-clock time of a time in the zone; false when the zone is not known (the time is then taken
    /// as local wall-clock time).
    bool toLocal(const QByteArray& tzid, WallTime& t)
    {
        // `t` is changed only when a conversion succeeds. Besides an unknown zone, a result
        // outside the supported years also gives false.
        const Entry& entry = resolve(tzid);
        switch (entry.how) {
        case How::Local:
            return true;
        case How::Qt: {
            const QDateTime there(t.date, t.time, entry.zone);
            // Qt cannot make a moment of these parts in that zone, so they are kept unconverted
            // although the zone is known.
            if (!there.isValid())
                return true;
            const WallTime here = fromMoment(there.toTimeZone(localZone()));
            if (!here.valid)
                return false;
            t = here;
            return true;
        }
        case How::Lib: {
            // Turned away before libical is asked, since it would extend its table of changes up
            // to that year.
            if (t.date.year() > kLastZoneYear)
                return false;
            icaltimetype when = icalTime(t.date, t.time, false);
            // Converts `when` in place to UTC; the way from there to local time goes through Qt
            // like the others.
            icaltimezone_convert_time(&when, entry.lib, icaltimezone_get_utc_timezone());
            const QDateTime utc(QDate(when.year, when.month, when.day), QTime(when.hour, when.minute, when.second),
                                QTimeZone::utc());
            if (!utc.isValid())
                return false;
            const WallTime here = fromMoment(utc.toTimeZone(localZone()));
            if (!here.valid)
                return false;
            t = here;
            return true;
        }
        case How::Unknown:
            break;
        }
        return false;
    }

private:
    enum class How
    {
        // The zone is the system's own, so the parts are already right.
        Local,
        Qt,
        Lib,
        Unknown
    };
    struct Entry
    {
        How how = How::Unknown;
        QTimeZone zone;
        // Set only for How::Lib and owned by the resolver, whose destructor frees it.
        icaltimezone* lib = nullptr;
    };

    static QTimeZone systemZone(const QByteArray& id)
    {
        // The id comes from the file, so its length and existence are checked before a zone is
        // built from it. An invalid zone means not found.
        if (id.isEmpty() || id.size() > 200 || !QTimeZone::isTimeZoneIdAvailable(id))
            return {};
        return QTimeZone(id);
    }

    /// A VTIMEZONE libical can work with in bounded time: rules of one change a year, a bounded number of
    /// dates.
    static bool isTame(icalcomponent* vtimezone)
    {
        int parts = 0;
        for (icalcomponent* part = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); part;
             part = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
            if (++parts > 1000)
                return false;
            if (icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY) > 1000)
                return false;
            for (icalproperty* rule = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); rule;
                 rule = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                // A rule that repeats more often, say each second, would make libical work out a
                // huge number of changes.
                if (icalproperty_get_rrule(rule).freq != ICAL_YEARLY_RECURRENCE)
                    return false;
            }
        }
        // A definition without any part tells no offset and is not used.
        return parts > 0;
    }

    const Entry& resolve(const QByteArray& tzid)
    {
        const auto found = m_cache.constFind(tzid);
        // Unknown zones are remembered too, so a file with thousands of times in such a zone pays
        // for the search once.
        if (found != m_cache.constEnd())
            return *found;
        Entry entry;
        // The order of the attempts matters: the system's own zone, a zone Qt knows, the tails of
        // the name, the Windows name, and last the file's own definition. For a zone with a
        // familiar name the system's data so takes precedence over the VTIMEZONE.
        if (tzid == QTimeZone::systemTimeZoneId()) {
            entry.how = How::Local;
        } else if (QTimeZone zone = systemZone(tzid); zone.isValid()) {
            entry.how = How::Qt;
            entry.zone = zone;
        } else {
            // Zone names with a prefix of their maker ("/example.org/Europe/Berlin"), and Windows names.
            for (qsizetype slash = tzid.indexOf('/'); slash >= 0 && entry.how == How::Unknown;
                 slash = tzid.indexOf('/', slash + 1)) {
                // "/example.org/Europe/Berlin" is tried as "example.org/Europe/Berlin" and then as
                // "Europe/Berlin", where the loop ends.
                const QByteArray tail = tzid.mid(slash + 1);
                if (tail == QTimeZone::systemTimeZoneId()) {
                    entry.how = How::Local;
                } else if (QTimeZone z = systemZone(tail); z.isValid()) {
                    entry.how = How::Qt;
                    entry.zone = z;
                }
            }
            if (entry.how == How::Unknown) {
                // An unknown Windows name gives an empty id, which systemZone() turns into an
                // invalid zone.
                if (QTimeZone z = systemZone(QTimeZone::windowsIdToDefaultIanaId(tzid)); z.isValid()) {
                    entry.how = How::Qt;
                    entry.zone = z;
                }
            }
            const auto text = m_texts.constFind(tzid);
            if (entry.how == How::Unknown && text != m_texts.constEnd()) {
                Component vtimezone(icalparser_parse_string(text->constData()));
                if (vtimezone && icalcomponent_isa(vtimezone.get()) == ICAL_VTIMEZONE_COMPONENT &&
                    isTame(vtimezone.get())) {
                    entry.lib = icaltimezone_new();
                    if (icaltimezone_set_component(entry.lib, vtimezone.get())) {
                        // The zone has taken over the component. Without the release it would be
                        // freed twice, here and with the zone.
                        vtimezone.release();
                        entry.how = How::Lib;
                    } else {
                        icaltimezone_free(entry.lib, 1);
                        entry.lib = nullptr;
                    }
                }
            }
        }
        // The reference holds until the next insertion into the cache, so a caller must be done
        // with it before resolving another name.
        return *m_cache.insert(tzid, entry);
    }

    QHash<QByteArray, QByteArray> m_texts;
    QHash<QByteArray, Entry> m_cache;
};

// What the file holds under one UID: the component that describes the item and, for a series, its
// changed occurrences.
struct Group
{
    QString uid;
    icalcomponent_kind kind = ICAL_NO_COMPONENT;
    // Empty when only changed occurrences were found; finish() then counts them as left out.
    Component master;
    // The line of the master once there is one, until then of the first component seen. Errors
    // name it.
    int line = 0;
    std::vector<Component> overrides;
    /// The components' text as the file gives it.
    QByteArray text;
};
} // namespace

struct ICalReader::Private
{
    // The groups in file order, so that the records come out in the order of the file. The
    // pointers belong to `groups`.
    QList<Group*> order;
    // Each group has its own allocation, because the raw pointers in `order` and `byUid` must
    // survive the growth of this vector.
    std::vector<std::unique_ptr<Group>> groups;
    QHash<QString, Group*> byUid;
    ZoneResolver zones;
    ICalNotKept notKept;

    // Equal texts add up under one key, for example "VEVENT: DESCRIPTION past the first".
    void note(icalcomponent_kind kind, const QString& what, int count = 1)
    {
        notKept[QStringLiteral("%1: %2").arg(QString::fromLatin1(kindName(kind)), what)] += count;
    }

    WallTime readTime(icalcomponent_kind kind, icalproperty* p);
    bool eventRow(icalcomponent* c, QVariantHash& row, WallTime& start, WallTime& end, QString* error, int line);
    bool event(Group& group, ICalRecord& record, QString* error);
    bool vtodo(Group& group, ICalRecord& record, QString* error);
    bool journal(Group& group, ICalRecord& record, QString* error);
    void noteUnread(icalcomponent* c);
    /// The record's text as a calendar of its own: its components with the time zones they name.
    QByteArray sourceOf(const Group& group) const
    {
        QByteArray text = QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Daycairn//Daycairn//EN\r\n");
        const QHash<QByteArray, QByteArray>& zoneTexts = zones.definitions();
        for (auto it = zoneTexts.cbegin(); it != zoneTexts.cend(); ++it) {
            // The zone name may be quoted in the file, so both spellings are looked for.
            if (group.text.contains(QByteArray("TZID=" + it.key())) ||
                group.text.contains(QByteArray("TZID=\"" + it.key()))) {
                text += it.value();
                if (!it.value().endsWith('\n'))
                    text += "\r\n";
            }
        }
        return text + group.text + QByteArrayLiteral("END:VCALENDAR\r\n");
    }
    // Has to be called after the last fill() and checked(), since the list grows with them.
    void noteRefused(icalcomponent_kind kind, const OwnFields& own)
    {
        for (const QByteArray& name : own.refused())
            note(kind, QStringLiteral("%1 whose value does not fit its field").arg(QString::fromLatin1(name)));
    }
    QVariant mainBody(icalcomponent* c, const OwnFields& own, const char* column);
    static QVariant otherBody(const OwnFields& own, const char* column);
    QString localDateOf(icalcomponent_kind kind, icalcomponent* c, icalproperty_kind which);
    int occurrenceIndex(const Recurrence::Series& series, const WallTime& when, bool allDay);

    /// Occurrences that may still be counted for the whole file: a series whose exception is no occurrence is
    /// counted from its start up to a cap, and a file of many such series must not cost minutes.
    qsizetype countingLeft = 50000;
};

ICalReader::ICalReader() : d(std::make_unique<Private>()) {}

ICalReader::~ICalReader() = default;

// Both add() and finish() add to these counts, so they are complete only after finish().
const ICalNotKept& ICalReader::notKept() const
{
    return d->notKept;
}

// False means the whole file is refused. A component that is merely left out is counted and gives
// true, so that the reading goes on.
bool ICalReader::add(const ICalText::Unit& unit, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const icalcomponent_kind kind = icalcomponent_string_to_kind(unit.name.constData());
    if (kind == ICAL_VTIMEZONE_COMPONENT) {
        // Parsed just for its TZID; what is kept is the text, from which resolve() builds a zone
        // if nothing better is known and which sourceOf() copies.
        Component zone(icalparser_parse_string(unit.text.constData()));
        icalproperty* id = zone ? icalcomponent_get_first_property(zone.get(), ICAL_TZID_PROPERTY) : nullptr;
        const char* tzid = id ? icalproperty_get_tzid(id) : nullptr;
        if (tzid && *tzid)
            d->zones.addDefinition(QByteArray(tzid), unit.text);
        return true;
    }
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT && kind != ICAL_VJOURNAL_COMPONENT) {
        d->notKept[QString::fromLatin1(unit.name)] += 1;
        return true;
    }
    Component c(icalparser_parse_string(unit.text.constData()));
    // Text that parses to something else than its name promised is refused as well.
    if (!c || icalcomponent_isa(c.get()) != kind)
        return fail(QStringLiteral("line %1: the %2 cannot be read").arg(unit.line).arg(QLatin1String(unit.name)));

    // libical marks what it could not read; an unreadable time, rule or UID refuses the file, anything else is
    // left out and counted.
    static const QRegularExpression kNamed(QStringLiteral("in ([A-Z0-9-]+) property|property name: ([A-Za-z0-9-]+)"));
    // Looks at the component and its direct children, because an alarm with an unreadable TRIGGER
    // carries its error mark itself.
    QList<icalcomponent*> parts{c.get()};
    for (icalcomponent* sub = icalcomponent_get_first_component(c.get(), ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c.get(), ICAL_ANY_COMPONENT))
        parts.append(sub);
    for (icalcomponent* part : std::as_const(parts)) {
        // Collected first and handled afterwards: libical keeps its iterator inside the component,
        // and removing a property in the first loop would disturb it.
        QList<icalproperty*> errors;
        for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_XLICERROR_PROPERTY))
            errors.append(p);
        for (icalproperty* p : std::as_const(errors)) {
            const QString message = fromIcal(icalproperty_get_xlicerror(p)).simplified();
            const QRegularExpressionMatch match = kNamed.match(message);
            // The expression has two alternatives, so one capture is empty and joining them yields
            // the name either way.
            const QByteArray name =
                match.hasMatch() ? (match.captured(1) + match.captured(2)).toUpper().toLatin1() : QByteArray();
            const int line = name.isEmpty() ? unit.line : ICalText::lineOf(unit, name);
            // A message that names no property refuses the file too, as the damage might be to a
            // time.
            if (name.isEmpty() || isEssential(name))
                return fail(QStringLiteral("line %1: %2 of the %3 that begins at line %4 cannot be read (%5)")
                                .arg(line)
                                .arg(name.isEmpty() ? QStringLiteral("a property") : QString::fromLatin1(name),
                                     QLatin1String(unit.name))
                                .arg(unit.line)
                                .arg(message.left(120)));
            d->note(icalcomponent_isa(part), QStringLiteral("%1 that could not be read").arg(QLatin1String(name)));
            // Removing only detaches the property, so it has to be freed by hand.
            icalcomponent_remove_property(part, p);
            icalproperty_free(p);
        }
    }

    QString uid = fromIcal(icalcomponent_get_uid(c.get())).trimmed();
    if (uid.size() > kMaxUidLength)
        return fail(QStringLiteral("line %1: the UID of the %2 is longer than %3 characters")
                        .arg(ICalText::lineOf(unit, "UID"))
                        .arg(QLatin1String(unit.name))
                        .arg(kMaxUidLength));
    // The UID decides which record is updated and appears in messages, so line breaks and the like
    // are not let in.
    if (std::any_of(uid.cbegin(), uid.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return fail(QStringLiteral("line %1: the UID of the %2 holds a control character")
                        .arg(ICalText::lineOf(unit, "UID"))
                        .arg(QLatin1String(unit.name)));
    if (uid.isEmpty()) {
        // The same file read again gives the same UID, so that it updates what it made before.
        uid = QStringLiteral("daycairn-") +
              QString::fromLatin1(QCryptographicHash::hash(unit.text, QCryptographicHash::Sha1).toHex());
    }
    // A VTODO or VJOURNAL may do without a start; an event has no place in the calendar without
    // one.
    if (kind == ICAL_VEVENT_COMPONENT && !icalcomponent_get_first_property(c.get(), ICAL_DTSTART_PROPERTY))
        return fail(QStringLiteral("line %1: the VEVENT has no DTSTART").arg(unit.line));

    Group* group = d->byUid.value(uid);
    if (!group) {
        d->groups.push_back(std::make_unique<Group>());
        group = d->groups.back().get();
        group->uid = uid;
        group->kind = kind;
        group->line = unit.line;
        d->byUid.insert(uid, group);
        d->order.append(group);
    }
    // The first component with a UID settles the kind of the group; a later one of another kind is
    // counted and dropped.
    if (group->kind != kind) {
        d->note(kind, QStringLiteral("component whose UID another kind of component has"));
        return true;
    }
    // Called just for components that are kept, so that the record's source text matches what was
    // read from it.
    const auto keepText = [&] {
        group->text += unit.text;
        if (!unit.text.endsWith('\n'))
            group->text += "\r\n";
    };
    if (icalcomponent_get_first_property(c.get(), ICAL_RECURRENCEID_PROPERTY)) {
        // Caps the work that one series can cause; the rest is counted.
        if (group->overrides.size() >= size_t(kMaxSeriesChanges)) {
            d->note(kind, QStringLiteral("changed occurrence past %1 in one series").arg(kMaxSeriesChanges));
        } else {
            group->overrides.push_back(std::move(c));
            keepText();
        }
        return true;
    }
    // The first master stays. Versions are not compared, so the order in the file decides.
    if (group->master) {
        d->note(kind, QStringLiteral("second component with the same UID"));
        return true;
    }
    group->master = std::move(c);
    // The group may have been started by a changed occurrence that stood earlier in the file.
    group->line = unit.line;
    keepText();
    return true;
}

bool ICalReader::finish(QList<ICalRecord>& records, QString* error, const Progress& progress)
{
    records.clear();
    records.reserve(d->order.size());
    qsizetype done = 0;
    for (Group* group : std::as_const(d->order)) {
        // Called before groups 0, 64, 128 and so on with the number already finished; calling it
        // for each record would cost more than it tells.
        if (progress && done++ % 64 == 0 && !progress(done - 1, d->order.size())) {
            if (error)
                error->clear();
            // False with an empty error is how a cancelled reading differs from a failed one.
            return false;
        }
        if (!group->master) {
            d->note(group->kind, QStringLiteral("RECURRENCE-ID whose series is not in the file"),
                    int(group->overrides.size()));
            continue;
        }
        ICalRecord record;
        record.uid = group->uid;
        bool ok = false;
        if (group->kind == ICAL_VEVENT_COMPONENT)
            ok = d->event(*group, record, error);
        else if (group->kind == ICAL_VTODO_COMPONENT)
            ok = d->vtodo(*group, record, error);
        else
            ok = d->journal(*group, record, error);
        // The first group that cannot be read ends the run; `records` then holds just those before
        // it.
        if (!ok)
            return false;
        // Must come before the group's text is cleared below.
        record.source = d->sourceOf(*group);
        records.append(std::move(record));
        // Parsed components are freed as soon as their record exists, so a large file is not held
        // in both forms. It also means finish() can do its work only once.
        group->master.reset();
        group->overrides.clear();
        group->text.clear();
    }
    return true;
}

// Gives an invalid time for a missing property, for a value that is neither a date nor a date with
// time, and for years out of range. Callers test `valid` before using the parts.
WallTime ICalReader::Private::readTime(icalcomponent_kind kind, icalproperty* p)
{
    WallTime t;
    icalvalue* value = p ? icalproperty_get_value(p) : nullptr;
    if (!value)
        return t;
    icaltimetype when;
    const icalvalue_kind type = icalvalue_isa(value);
    if (type == ICAL_DATE_VALUE)
        when = icalvalue_get_date(value);
    else if (type == ICAL_DATETIME_VALUE)
        when = icalvalue_get_datetime(value);
    else
        return t;
    // libical writes no time past year 3000; what cannot be written again is not read either.
    if (icaltime_is_null_time(when) || when.year < 1 || when.year > kLastYear)
        return t;
    t.date = QDate(when.year, when.month, when.day);
    t.dateOnly = when.is_date;
    // iCalendar allows second 60 for leap seconds and QTime does not, so it becomes 59.
    t.time = t.dateOnly ? QTime(0, 0) : QTime(when.hour, when.minute, std::min(when.second, 59));
    t.valid = t.date.isValid() && t.time.isValid();
    // A plain date returns before any zone is considered; converting it could move it to the
    // neighbouring day.
    if (!t.valid || t.dateOnly)
        return t;
    if (icaltime_is_utc(when)) {
        t = fromMoment(QDateTime(t.date, t.time, QTimeZone::utc()).toTimeZone(localZone()));
        return t;
    }
    // A time with neither Z nor TZID is floating and is taken as local time unchanged.
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const QByteArray name(icalparameter_get_tzid(tzid));
        if (!zones.toLocal(name, t))
            note(kind, QStringLiteral("time zone %1 that is not known (times read as local time)")
                           .arg(QString::fromUtf8(name.left(80))));
    }
    return t;
}

// Sources in order of trust: HTML that matches the description, the description itself, the stored
// bytes of a body that could not be written as text, and else null.
QVariant ICalReader::Private::mainBody(icalcomponent* c, const OwnFields& own, const char* column)
{
    QString description;
    int descriptions = 0;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_DESCRIPTION_PROPERTY)) {
        // Takes the first description and counts the rest. Carriage returns go so that the
        // comparison with the text made from the HTML does not fail over line ends.
        if (descriptions++ == 0)
            description = fromIcal(icalproperty_get_description(p)).remove(u'\r');
    }
    if (descriptions > 1)
        note(icalcomponent_isa(c), QStringLiteral("DESCRIPTION past the first"), descriptions - 1);
    const std::optional<QByteArray> html = own.value(kAltDesc);
    const bool htmlUsable = html && ICalText::isBody(*html);
    // The HTML is taken only while it still says what the plain text says: another program may have
    // changed the text and left the HTML as it was.
    if (htmlUsable && ICalText::plainText(*html).trimmed() == description.trimmed())
        return *html;
    if (!description.isEmpty())
        return ICalText::htmlFromPlain(description);
    // Filled by addMainBody() for bodies that are not valid UTF-8.
    if (const auto stored = own.own(column))
        return *stored;
    return QVariant(QMetaType(QMetaType::QByteArray));
}

QVariant ICalReader::Private::otherBody(const OwnFields& own, const char* column)
{
    const auto bytes = own.own(column);
    if (!bytes)
        return QVariant(QMetaType(QMetaType::QByteArray));
    // A whole document is taken as it is; so are bytes that are not UTF-8, which could not be
    // turned into text without loss.
    if (ICalText::isBody(*bytes) || !QByteArrayView(*bytes).isValidUtf8())
        return *bytes;
    // Markup that is no whole document (cut short on its way) shows its text, never its source.
    const bool markup = bytes->trimmed().startsWith('<');
    return ICalText::htmlFromPlain(markup ? ICalText::plainText(*bytes) : QString::fromUtf8(*bytes));
}

void ICalReader::Private::noteUnread(icalcomponent* c)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        const QByteArray name = propertyName(p);
        if (!isRead(kind, name))
            note(kind, QString::fromLatin1(name));
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        // Alarms of an event were dealt with and counted in eventRow(). A component anywhere else,
        // such as a VALARM in a VTODO, is reported here.
        if (icalcomponent_isa(sub) != ICAL_VALARM_COMPONENT || kind != ICAL_VEVENT_COMPONENT)
            note(kind, QString::fromLatin1(kindName(icalcomponent_isa(sub))));
    }
}

QString ICalReader::Private::localDateOf(icalcomponent_kind kind, icalcomponent* c, icalproperty_kind which)
{
    // The moment is converted before the date is taken: 20240531T230000Z is 1 June where local
    // time is two hours ahead.
    const WallTime t = readTime(kind, icalcomponent_get_first_property(c, which));
    return t.valid ? DateText::storedDate(t.date) : QString();
}

namespace {
QString textOf(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    icalvalue* value = p ? icalproperty_get_value(p) : nullptr;
    return value && icalvalue_isa(value) == ICAL_TEXT_VALUE ? fromIcal(icalvalue_get_text(value)) : QString();
}

/// Wall-clock seconds between two local times, as the calendar measures the length of items.
qint64 wallSeconds(const WallTime& from, const WallTime& to)
{
    // A day counts 86400 seconds even when the clocks change. From 23:00 to 01:00 of the next day
    // is 86400 + 3600 - 82800 = 7200.
    return (to.date.toJulianDay() - from.date.toJulianDay()) * 86400 +
           (to.time.msecsSinceStartOfDay() - from.time.msecsSinceStartOfDay()) / 1000;
}

WallTime addWall(const WallTime& t, qint64 seconds)
{
    const qint64 total = t.time.msecsSinceStartOfDay() / 1000 + seconds;
    // Rounds down for negative totals too, so that the time of day stays within 0 to 86399: a
    // total of -1 gives day -1 and 23:59:59. 23:00 plus 7200 seconds gives 90000, which is one day
    // and 01:00.
    const qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    WallTime r = t;
    r.date = t.date.addDays(days);
    r.time = QTime(0, 0).addSecs(int(total - days * 86400));
    r.valid = r.date.isValid() && r.date.year() >= 1 && r.date.year() < kLastYear;
    return r;
}

/// Whether a series can have an occurrence at `when` at all, told without working the rule out: not before
/// its start, not after its end, and at the start's time of day unless the rule sets times itself.
bool mayOccurAt(const icalrecurrencetype& rule, const WallTime& start, const WallTime& when, bool allDay)
{
    // A false here is certain, a true is just a maybe. The callers use it to spare
    // occurrenceIndex() from counting through a series for a moment that cannot match.
    if (when.date < start.date || (!allDay && when.date == start.date && when.time < start.time))
        return false;
    // Compares dates alone; what happens on the last day itself is left to the counting.
    if (!icaltime_is_null_time(rule.until) && when.date > QDate(rule.until.year, rule.until.month, rule.until.day))
        return false;
    // The first element of such a list holds the sentinel when the rule lacks that part. Hourly
    // and finer rules, and those with BYHOUR, BYMINUTE or BYSECOND, may fall on other times than
    // the start's.
    const bool setsTimes = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                           rule.freq == ICAL_HOURLY_RECURRENCE || rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                           rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                           rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;
    return allDay || setsTimes || when.time == start.time;
}

QString remindTimeOf(const WallTime& start, int lead)
{
    // Works with real elapsed time in the local zone: 09:00 with a lead of 15 gives 08:45, and a
    // change of clocks in between is taken into account.
    const QDateTime at = QDateTime(start.date, start.dateOnly ? QTime(0, 0) : start.time, localZone());
    return DateText::fromDateTime(at.addSecs(-qint64(lead) * 60));
}
} // namespace

/// The number of the occurrence of a series that starts at `when` (any time of that day for all-day series);
/// -1 when none does, or when the file's budget for counting is spent.
int ICalReader::Private::occurrenceIndex(const Recurrence::Series& series, const WallTime& when, bool allDay)
{
    // The search window is the whole local day for an all-day series and a single second for a
    // timed one.
    const QDateTime from = allDay ? when.date.startOfDay() : when.moment();
    const QDateTime to = allDay ? when.date.addDays(1).startOfDay() : from.addSecs(1);
    // Counted rules are worked out a budget at a time; a bounded number of turns covers what they count.
    for (int turn = 0; turn < 64; ++turn) {
        if (countingLeft <= 0) {
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("exception of a series left unchecked (the file asks too much "
                                                       "counting of series)"));
            return -1;
        }
        // Charges the file's budget with what this query newly counted; parts of the series worked
        // out earlier cost nothing again.
        const qsizetype before = series.countedSoFar();
        const QList<Recurrence::Occurrence> found = series.between(from, to, 1);
        countingLeft -= series.countedSoFar() - before;
        if (!found.isEmpty())
            return found.first().index;
        // The rule is worked out past the window and nothing was found, so further turns could not
        // change the answer.
        if (series.isExpandedUntil(to))
            break;
    }
    return -1;
}

// Serves the master as well as the changed occurrences. It leaves EventType at single, and event()
// overwrites that for both. It fails only when DTSTART is unusable.
bool ICalReader::Private::eventRow(icalcomponent* c, QVariantHash& row, WallTime& start, WallTime& end, QString* error,
                                   int line)
{
    const icalcomponent_kind kind = ICAL_VEVENT_COMPONENT;
    const OwnFields own(c);
    start = readTime(kind, icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY));
    if (!start.valid) {
        if (error)
            *error = QStringLiteral("line %1: the DTSTART of the VEVENT is no date or time").arg(line);
        return false;
    }
    // DTSTART alone decides whether the item is all-day; the end is brought into line with it
    // below.
    const bool allDay = start.dateOnly;
    end = readTime(kind, icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY));
    if (end.valid && allDay && !end.dateOnly) {
        // The end day is exclusive, so a timed end rounds up: 3 May 15:00 gives 4 May, while 3 May
        // 00:00 stays 3 May.
        const QDate last = end.time == QTime(0, 0) ? end.date : end.date.addDays(1);
        end = fromMoment(last.startOfDay(), true);
    } else if (end.valid && !allDay && end.dateOnly) {
        // The time was already set to midnight by readTime(), so dropping the flag makes it 00:00
        // of that date.
        end.dateOnly = false;
    } else if (!end.valid) {
        icalproperty* duration = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
        const qint64 seconds = duration ? icaldurationtype_as_int(icalproperty_get_duration(duration)) : 0;
        // A zero, negative or overlong duration is treated as if there were none.
        if (seconds > 0 && seconds <= kMaxDurationSeconds) {
            // An all-day item gets whole days, rounded up: 36 hours are 129600 seconds, (129600 +
            // 86399) / 86400 = 2 days.
            end = allDay ? fromMoment(start.date.addDays((seconds + 86399) / 86400).startOfDay(), true)
                         : addWall(start, seconds);
        } else {
            end = allDay ? fromMoment(start.date.addDays(1).startOfDay(), true) : start;
        }
    }
    // An end before the start or outside the supported years gets the same default: one day for an
    // all-day item, no length for a timed one. Later code can so rely on a length that is not
    // negative.
    if (!end.valid || wallSeconds(start, end) < 0)
        end = allDay ? fromMoment(start.date.addDays(1).startOfDay(), true) : start;

    row.insert(QStringLiteral("TaskTitle"), textOf(c, ICAL_SUMMARY_PROPERTY));
    row.insert(QStringLiteral("TaskLocation"), textOf(c, ICAL_LOCATION_PROPERTY));
    row.insert(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
    row.insert(QStringLiteral("TaskStartDate"), start.text());
    row.insert(QStringLiteral("TaskEndDate"), end.text());
    row.insert(QStringLiteral("EventType"), kSingle);

    // Show time as: TRANSP tells free or not; a finer state is taken when it agrees.
    icalproperty* transp = icalcomponent_get_first_property(c, ICAL_TRANSP_PROPERTY);
    // OPAQUE is the standard's default, so a missing TRANSP means busy.
    const bool free = transp && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    int state = free ? kFree : kBusy;
    if (const auto busy = own.value("X-MICROSOFT-CDO-BUSYSTATUS")) {
        const QByteArray b = busy->trimmed().toUpper();
        const int finer = b == "FREE" ? kFree : b == "TENTATIVE" ? kTentative : b == "OOF" ? kOutOfOffice : kBusy;
        // TENTATIVE beside an opaque TRANSP gives 1. Beside a transparent one it is ignored and
        // the item stays free, as TRANSP is what other programs change.
        if ((finer == kFree) == free)
            state = finer;
    }
    // Looked at after the other program's property and so wins over it, under the same condition.
    if (const auto x = own.number("TimeUsedState"); x && ((*x == kFree) == free))
        state = *x;
    row.insert(QStringLiteral("TimeUsedState"), state);

    // One reminder: the first alarm that shows or sounds before the start.
    int lead = -1;
    for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
        // An alarm without an ACTION is taken as one that shows.
        const icalproperty_action what = action ? icalproperty_get_action(action) : ICAL_ACTION_DISPLAY;
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger || (what != ICAL_ACTION_DISPLAY && what != ICAL_ACTION_AUDIO)) {
            note(kind, QStringLiteral("VALARM that neither shows nor sounds"));
            continue;
        }
        const icaltriggertype when = icalproperty_get_trigger(trigger);
        qint64 before = 0;
        if (!icaltime_is_null_time(when.time)) {
            WallTime at;
            at.date = QDate(when.time.year, when.time.month, when.time.day);
            at.time = QTime(when.time.hour, when.time.minute, std::min(when.time.second, 59));
            at.valid = at.date.isValid() && at.time.isValid();
            if (at.valid && icaltime_is_utc(when.time))
                at = fromMoment(QDateTime(at.date, at.time, QTimeZone::utc()).toTimeZone(localZone()));
            // An unreadable moment becomes -1, which the range test below counts and drops.
            before = at.valid ? wallSeconds(at, start) : -1;
        } else {
            qint64 offset = icaldurationtype_as_int(when.duration);
            icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            // The offset counts from the end here, so the item's length moves it to the start. For
            // a one-hour item -PT15M is -900 + 3600 = 2700 seconds after the start and falls out
            // below.
            if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
                offset += wallSeconds(start, end);
            before = -offset;
        }
        if (before < 0 || before > qint64(366) * 86400) {
            note(kind, QStringLiteral("VALARM after the start or more than a year before it"));
            continue;
        }
        // Only a usable alarm sets the lead, so an unsuitable first one does not block the next.
        if (lead >= 0) {
            note(kind, QStringLiteral("VALARM past the first"));
            continue;
        }
        // Whole minutes: a trigger 90 seconds before the start becomes a lead of 1.
        lead = int(before / 60);
    }

    int options = kEnabled | (allDay ? kAllDay : 0) | (lead >= 0 ? kReminder : 0);
    // The stored bits return, along with any unusual ones, only if they agree with the file about
    // all-day and reminder. A stored 10 fits a rebuilt 2, but not a 6, where an alarm was added
    // since.
    if (const auto x = own.number("TaskOption"); x && (*x & (kAllDay | kReminder)) == (options & (kAllDay | kReminder)))
        options = *x;
    row.insert(QStringLiteral("TaskOption"), options);
    const auto ownLead = own.own("RemindPar");
    if (lead < 0 && ownLead && ownLead->trimmed().isEmpty()) {
        // An item without a reminder may hold no lead at all; it stays so.
        row.insert(QStringLiteral("RemindPar"), QString());
        // The column stays empty; the default just serves to work out the due time below.
        lead = kDefaultLead;
    } else {
        if (lead < 0)
            lead = own.number("RemindPar").value_or(kDefaultLead);
        row.insert(QStringLiteral("RemindPar"), lead);
    }
    // A snoozed reminder keeps its later moment; one before the reminder's due time belongs to an older start.
    // Without a reminder the stored time means nothing to the calendar and is kept as it was.
    const QString due = remindTimeOf(start, lead);
    const auto remind = own.own("RemindTime");
    const QString kept = remind ? QString::fromUtf8(*remind) : QString();
    // The comparison of `kept` and `due` is one of texts and relies on the stored form of a time
    // sorting in order of time.
    const bool keep =
        (options & kReminder) ? isMoment(kept) && kept >= due : remind && (kept.isEmpty() || isWallClock(kept));
    row.insert(QStringLiteral("RemindTime"), keep ? kept : due);

    row.insert(QStringLiteral("TaskContent"), mainBody(c, own, "TaskContent"));
    row.insert(QStringLiteral("TaskAnalysis"), otherBody(own, "TaskAnalysis"));
    row.insert(QStringLiteral("ZJ1"), otherBody(own, "ZJ1"));
    // None of these gets a default here, so a column without a property is simply missing from the
    // row.
    for (const char* column : {"TaskAutoID", "TaskDisplay", "TaskPRI", "TaskStatus", "TaskType", "AimRelate", "Remind",
                               "RemindDesk", "OperateTime", "LabelColor"})
        own.fill(row, column);
    noteUnread(c);
    // Comes after the last fill(), when the list of refused columns is complete.
    noteRefused(kind, own);
    return true;
}

bool ICalReader::Private::event(Group& group, ICalRecord& record, QString* error)
{
    record.kind = ICalResources::Calendar;
    icalcomponent* master = group.master.get();
    WallTime start;
    WallTime end;
    // Fills the row as if for a single item; what follows turns it into a series when a rule is
    // found.
    if (!eventRow(master, record.row, start, end, error, group.line))
        return false;
    const OwnFields own(master);
    const bool allDay = start.dateOnly;

    QString rule;
    int rules = 0;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
        // Further rules are counted but not read, because a row holds one.
        if (rules++ > 0)
            continue;
        icalrecurrencetype parsed = icalproperty_get_rrule(p);
        // An end given in UTC is kept as the local wall-clock time the series' times are in.
        if (!icaltime_is_null_time(parsed.until) && !parsed.until.is_date && icaltime_is_utc(parsed.until)) {
            // The reverse of untilForStart() in the writer: where Berlin is local,
            // 20240601T080000Z becomes 10:00 again. The comparison with the stored rule below
            // needs both ends in the same form.
            const QDateTime local =
                QDateTime(QDate(parsed.until.year, parsed.until.month, parsed.until.day),
                          QTime(parsed.until.hour, parsed.until.minute, std::min(parsed.until.second, 59)),
                          QTimeZone::utc())
                    .toTimeZone(localZone());
            if (local.isValid()) {
                // For an all-day series the end shrinks to a date, the form its occurrences have.
                parsed.until = icalTime(local.date(), local.time(), allDay);
                if (allDay)
                    parsed.until.is_date = 1;
            }
        }
        rule = ruleText(parsed);
    }
    if (rules > 1)
        note(ICAL_VEVENT_COMPONENT, QStringLiteral("RRULE past the first"), rules - 1);
    const auto ownRule = own.own("RepeatStr");
    if (!rule.isEmpty() && ownRule) {
        icalrecurrencetype parsed;
        // The stored spelling returns only when it means the same rule as the RRULE. If another
        // program changed the RRULE, the texts differ and the file's rule stays.
        if (parseRule(QString::fromUtf8(*ownRule), parsed) && ruleText(parsed) == rule)
            rule = QString::fromUtf8(*ownRule);
    }
    // The case the writer produces for a rule libical cannot read. If the stored rule is a valid
    // one, the missing RRULE means that another program ended the repetition, and the item stays
    // single.
    if (rule.isEmpty() && ownRule && own.number("EventType") == kPattern &&
        !Recurrence::isValidRule(QString::fromUtf8(*ownRule)))
        rule = QString::fromUtf8(*ownRule);
    // A single item: exceptions and changed occurrences have nothing to refer to and are just
    // counted.
    if (rule.isEmpty()) {
        const int exdates = icalcomponent_count_properties(master, ICAL_EXDATE_PROPERTY);
        if (exdates > 0)
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("EXDATE of an item that does not repeat"), exdates);
        if (!group.overrides.empty())
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("RECURRENCE-ID of an item that does not repeat"),
                 int(group.overrides.size()));
        return true;
    }
    record.row.insert(QStringLiteral("EventType"), kPattern);
    record.row.insert(QStringLiteral("RepeatStr"), rule);
    const Recurrence::Series series(rule, start.moment(), allDay);
    icalrecurrencetype parsedRule;
    // False for a rule kept in its stored spelling though libical cannot read it; the quick test
    // by mayOccurAt() is then skipped.
    const bool ruleRead = parseRule(rule, parsedRule);
    // The row and its rule are kept, but no occurrence can be numbered, so the EXDATEs and
    // RECURRENCE-IDs below are counted as unmatched.
    if (!series.isValid())
        note(ICAL_VEVENT_COMPONENT, QStringLiteral("RRULE the calendar cannot show (kept as written)"));

    // Exceptions, then changed occurrences in their place. An exception row is what the calendar writes when
    // an occurrence is deleted: the series' fields at the occurrence's time, without reminder or bodies.
    QMap<int, QVariantHash> children;
    // The length of the master, which an exception row takes over for its own end.
    const qint64 length = wallSeconds(start, end);
    const auto exceptionAt = [&](int index) {
        // The time comes from the series, not from the EXDATE, so it agrees with the index even
        // where the file gave just a day.
        const WallTime at = fromMoment(series.startOf(index), allDay);
        if (!at.valid)
            return;
        const WallTime atEnd =
            allDay ? fromMoment(at.date.addDays((length + 86399) / 86400).startOfDay(), true) : addWall(at, length);
        QVariantHash exception;
        for (const char* column : {"TaskTitle", "TaskLocation", "CalDisplay", "TimeUsedState", "RemindPar"})
            exception.insert(QLatin1StringView(column), record.row.value(QLatin1StringView(column)));
        const QVariant label = record.row.value(QStringLiteral("LabelColor"));
        exception.insert(QStringLiteral("LabelColor"), label.isNull() ? QVariant(kNoLabel) : label);
        // A deleted occurrence must not remind, so that bit is cleared while the others are
        // inherited.
        exception.insert(QStringLiteral("TaskOption"),
                         record.row.value(QStringLiteral("TaskOption")).toInt() & ~kReminder);
        exception.insert(QStringLiteral("TaskStartDate"), at.text());
        exception.insert(QStringLiteral("TaskEndDate"), atEnd.text());
        exception.insert(QStringLiteral("EventType"), kException);
        exception.insert(QStringLiteral("RepeatIndex"), index);
        exception.insert(QStringLiteral("RemindTime"),
                         remindTimeOf(at, record.row.value(QStringLiteral("RemindPar")).toInt()));
        // The index is the key, so a repeated EXDATE yields one row.
        children.insert(index, exception);
    };
    int exdates = 0;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        if (++exdates > kMaxSeriesChanges) {
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("EXDATE past %1 in one series").arg(kMaxSeriesChanges));
            break;
        }
        const WallTime when = readTime(ICAL_VEVENT_COMPONENT, p);
        // The cheap tests come first; counting through the series happens only for a moment they
        // let pass.
        const int index = when.valid && series.isValid() && (!ruleRead || mayOccurAt(parsedRule, start, when, allDay))
                              ? occurrenceIndex(series, when, allDay)
                              : -1;
        if (index < 0)
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("EXDATE that is no occurrence of its series"));
        else
            exceptionAt(index);
    }
    for (const Component& occurrence : group.overrides) {
        icalcomponent* c = occurrence.get();
        const WallTime original =
            readTime(ICAL_VEVENT_COMPONENT, icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY));
        int index = original.valid && series.isValid() && (!ruleRead || mayOccurAt(parsedRule, start, original, allDay))
                        ? occurrenceIndex(series, original, allDay)
                        : -1;
        // Without a match the index the writer sent along is tried, which helps when the moment is
        // not found or the counting budget is spent.
        if (index < 0 && series.isValid())
            index = OwnFields(c).number("RepeatIndex").value_or(-1);
        if (icalproperty_get_first_parameter(icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY),
                                             ICAL_RANGE_PARAMETER))
            note(ICAL_VEVENT_COMPONENT,
                 QStringLiteral("RECURRENCE-ID;RANGE=THISANDFUTURE (only that occurrence kept)"));
        if (index < 0) {
            note(ICAL_VEVENT_COMPONENT, QStringLiteral("RECURRENCE-ID that is no occurrence of its series"));
            continue;
        }
        icalproperty* status = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
        // Other programs delete an occurrence this way instead of by EXDATE; both end up as the
        // same kind of row.
        if (status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED) {
            // A cancelled occurrence is one left out of the series.
            exceptionAt(index);
            continue;
        }
        QVariantHash row;
        WallTime childStart;
        WallTime childEnd;
        if (!eventRow(c, row, childStart, childEnd, error, group.line))
            return false;
        // Has to follow eventRow(), which sets the type to single.
        row.insert(QStringLiteral("EventType"), kChanged);
        row.insert(QStringLiteral("RepeatIndex"), index);
        // Replaces an exception with the same index, so a changed occurrence wins over an EXDATE
        // for it.
        children.insert(index, row);
    }
    // The map yields the rows in order of index, whatever their order in the file.
    record.children = children.values();
    return true;
}

// Does not fail: whatever cannot be read falls back to our own property or a default.
bool ICalReader::Private::vtodo(Group& group, ICalRecord& record, QString*)
{
    record.kind = ICalResources::Tasks;
    icalcomponent* c = group.master.get();
    const icalcomponent_kind kind = ICAL_VTODO_COMPONENT;
    const OwnFields own(c);
    QVariantHash& row = record.row;
    row.insert(QStringLiteral("TaskTitle"), textOf(c, ICAL_SUMMARY_PROPERTY));
    row.insert(QStringLiteral("TaskLocation"), textOf(c, ICAL_LOCATION_PROPERTY));
    // A default that the fill() loop further down may overwrite.
    row.insert(QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
    const WallTime start = readTime(kind, icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY));
    WallTime due = readTime(kind, icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY));
    // A DURATION counts from the start and is looked at only when there is no usable DUE.
    if (!due.valid && start.valid) {
        icalproperty* duration = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
        const qint64 seconds = duration ? icaldurationtype_as_int(icalproperty_get_duration(duration)) : 0;
        if (seconds > 0 && seconds <= kMaxDurationSeconds)
            due = addWall(start, seconds);
    }
    // The stored property is asked only where the file gives no time; the writer uses it for the
    // zero date and for text that is no time.
    for (const auto& [time, column] : {std::pair{start, "TaskStartDate"}, std::pair{due, "TaskEndDate"}}) {
        if (time.valid)
            row.insert(QLatin1StringView(column), time.text());
        else
            own.fill(row, column);
    }

    icalproperty* priority = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
    const int level = priority ? icalproperty_get_priority(priority) : 0;
    // The reverse of priorityOf(), with the values between folded in: 1 to 4 are high, 5 is
    // medium, 6 to 9 are low. A 0 or a missing PRIORITY leaves the decision to the stored code.
    if (level >= 1 && level <= 9)
        row.insert(QStringLiteral("TaskPRI"), level <= 4   ? QStringLiteral("2")
                                              : level == 5 ? QStringLiteral("1")
                                                           : QStringLiteral("0"));
    else
        own.fill(row, "TaskPRI");

    icalproperty* statusProperty = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    const icalproperty_status status = statusProperty ? icalproperty_get_status(statusProperty) : ICAL_STATUS_NONE;
    const QString ownStatus = own.checked("TaskStatus");
    icalproperty* percent = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY);
    const int done = percent ? icalproperty_get_percentcomplete(percent) : 0;
    QString code;
    // The standard STATUS leads, because that is what another program would change; the stored
    // code can merely refine it.
    switch (status) {
    case ICAL_STATUS_NEEDSACTION:
        // The writer sends 3 and 4 as NEEDS-ACTION with the code beside it. A stored 2 is not
        // believed here, as the file says the task is open.
        code = ownStatus == QLatin1StringView("3") || ownStatus == QLatin1StringView("4") ? ownStatus
                                                                                          : QStringLiteral("0");
        break;
    case ICAL_STATUS_INPROCESS:
        code = QStringLiteral("1");
        break;
    case ICAL_STATUS_COMPLETED:
        code = QStringLiteral("2");
        break;
    case ICAL_STATUS_NONE:
        // Without a STATUS the stored code counts, then the progress: 100 percent or a COMPLETED
        // date gives 2, 40 percent gives 1, nothing gives 0.
        if (!ownStatus.isEmpty())
            code = ownStatus;
        else if (done >= 100 || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
            code = QStringLiteral("2");
        else
            code = done > 0 ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        // A status without a code here, such as CANCELLED, is reported, and the task keeps its
        // stored code or becomes 0.
        note(kind, QStringLiteral("STATUS:%1").arg(QLatin1String(icalproperty_status_to_string(status))));
        code = ownStatus.isEmpty() ? QStringLiteral("0") : ownStatus;
        break;
    }
    row.insert(QStringLiteral("TaskStatus"), code);

    // What the task editor writes for a task of its own.
    row.insert(QStringLiteral("Remind"), QString());
    // These are defaults for files of other programs; the loop below replaces them where the file
    // carries our own properties.
    row.insert(QStringLiteral("RemindDesk"), QString());
    row.insert(QStringLiteral("RemindPar"), QString());
    row.insert(QStringLiteral("RemindTime"), DateText::zeroDate());
    QString changed = localDateOf(kind, c, ICAL_LASTMODIFIED_PROPERTY);
    if (changed.isEmpty())
        changed = DateText::storedDate(QDate::currentDate());
    row.insert(QStringLiteral("OperateTime"), changed);
    row.insert(QStringLiteral("TaskContent"), mainBody(c, own, "TaskContent"));
    row.insert(QStringLiteral("TaskAnalysis"), otherBody(own, "TaskAnalysis"));
    row.insert(QStringLiteral("ZJ1"), otherBody(own, "ZJ1"));
    // Runs after the defaults so that stored values win. TaskStatus and TaskPRI are missing from
    // the list because they were settled above against the standard properties.
    for (const char* column : {"TaskAutoID", "TaskDisplay", "CalDisplay", "TaskType", "AimRelate", "Remind",
                               "RemindDesk", "RemindPar", "RemindTime", "OperateTime", "EventType", "LabelColor",
                               "TaskOption", "ParentTaskID", "RepeatIndex", "RepeatStr", "TimeUsedState"})
        own.fill(row, column);
    noteUnread(c);
    noteRefused(kind, own);
    if (!group.overrides.empty())
        note(kind, QStringLiteral("RECURRENCE-ID"), int(group.overrides.size()));
    return true;
}

// Like vtodo() it does not fail, so the error is left untouched.
bool ICalReader::Private::journal(Group& group, ICalRecord& record, QString* /*error*/)
{
    record.kind = ICalResources::Plans;
    icalcomponent* c = group.master.get();
    const icalcomponent_kind kind = ICAL_VJOURNAL_COMPONENT;
    const OwnFields own(c);
    QVariantHash& row = record.row;
    row.insert(QStringLiteral("PlanTitle"), textOf(c, ICAL_SUMMARY_PROPERTY));
    const WallTime date = readTime(kind, icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY));
    // A plan of another program is a day plan of its date, or a life plan when it has none.
    if (date.valid) {
        // The DTSTART gives the plan's day and its range; the loop below may still replace the
        // range and the module with stored values, but not PlanTime.
        row.insert(QStringLiteral("PlanTime"), DateText::storedDate(date.date));
        row.insert(QStringLiteral("ModuleID"), 6);
        row.insert(QStringLiteral("PlanStartDate"), DateText::storedDate(date.date));
        row.insert(QStringLiteral("PlanEndDate"), DateText::storedDate(date.date));
    } else {
        // The writer sends PlanTime this way when it is no plain day.
        own.fill(row, "PlanTime");
        row.insert(QStringLiteral("ModuleID"), 1);
    }
    icalproperty* statusProperty = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    const icalproperty_status status = statusProperty ? icalproperty_get_status(statusProperty) : ICAL_STATUS_NONE;
    const QString ownStatus = own.checked("PlanStatus");
    QString code = QStringLiteral("0");
    // DRAFT covers the codes 0 and 1, so a stored 1 is believed here; under any other standard
    // status the file's own word counts.
    if (status == ICAL_STATUS_DRAFT)
        code = ownStatus == QLatin1StringView("1") ? ownStatus : QStringLiteral("0");
    else if (status == ICAL_STATUS_FINAL)
        code = QStringLiteral("2");
    else if (status == ICAL_STATUS_CANCELLED)
        code = QStringLiteral("3");
    else if (!ownStatus.isEmpty())
        code = ownStatus;
    row.insert(QStringLiteral("PlanStatus"), code);
    // Without dates in the file the creation becomes today, and the last change below becomes the
    // creation, so both columns are filled.
    QString created = localDateOf(kind, c, ICAL_CREATED_PROPERTY);
    if (created.isEmpty())
        created = DateText::storedDate(QDate::currentDate());
    QString changed = localDateOf(kind, c, ICAL_LASTMODIFIED_PROPERTY);
    if (changed.isEmpty())
        changed = created;
    row.insert(QStringLiteral("CreateTime"), created);
    row.insert(QStringLiteral("OperateTime"), changed);
    row.insert(QStringLiteral("PlanContent"), mainBody(c, own, "PlanContent"));
    row.insert(QStringLiteral("PlanContent2"), otherBody(own, "PlanContent2"));
    row.insert(QStringLiteral("ZJ1"), otherBody(own, "ZJ1"));
    // Stored values replace the defaults set above, among them the ModuleID chosen by whether
    // there is a date.
    for (const char* column : {"PlanAutoID", "ModuleID", "PlanStartDate", "PlanEndDate", "CreateTime", "OperateTime"})
        own.fill(row, column);
    noteUnread(c);
    noteRefused(kind, own);
    if (!group.overrides.empty())
        note(kind, QStringLiteral("RECURRENCE-ID"), int(group.overrides.size()));
    return true;
}
