#pragma once

#include <QByteArray>
#include <QList>

/// Writes a record into the text another program last gave for it, so that what the record's rows do not hold
/// (attendees, categories, further alarms, other programs' X- properties, the zone the times were given in)
/// goes back unchanged. The writer's text of the rows as they were stored from that text (`before`) and of the
/// rows now (`now`) tell what changed here; only those properties are taken from `now`, every other line stays
/// as the original has it, to the byte.
namespace ICalMerge {
/// The components of a calendar with the time zones they need.
struct Parts
{
    /// VTIMEZONE components, one per TZID.
    QList<QByteArray> zones;
    QList<QByteArray> zoneIds;
    /// Event, to-do and journal components.
    QByteArray components;
};

/// The record as a whole VCALENDAR. `before` and `now` are whole VCALENDAR texts from the writer; `original`
/// is what was kept for the record.
QByteArray merge(const QByteArray& original, const QByteArray& before, const QByteArray& now);
/// The same, split for a file of many records.
Parts mergeParts(const QByteArray& original, const QByteArray& before, const QByteArray& now);
/// Splits a whole VCALENDAR text into its parts.
Parts split(const QByteArray& calendar);
/// The texts are the same but for DTSTAMP.
bool sameContent(const QByteArray& a, const QByteArray& b);
} // namespace ICalMerge
