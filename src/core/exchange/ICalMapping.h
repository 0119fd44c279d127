#pragma once

#include "core/exchange/ICalRecord.h"
#include "core/exchange/ICalText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

/// Writes records as iCalendar components: calendar items as VEVENT (a series as RRULE, its exceptions as
/// EXDATE, each changed occurrence as a VEVENT with RECURRENCE-ID), tasks as VTODO, plans as VJOURNAL. What
/// the standard properties cannot say goes into X-DAYCAIRN- properties, so that reading the text back gives
/// the same rows. Local wall-clock times are written with the system zone's TZID and its VTIMEZONE (UTC
/// times where the system zone is UTC, floating times where it has no name).
class ICalWriter final
{
public:
    ICalWriter();
    ~ICalWriter();
    ICalWriter(const ICalWriter&) = delete;
    ICalWriter& operator=(const ICalWriter&) = delete;

    /// BEGIN:VCALENDAR with its properties and the VTIMEZONE the times refer to.
    QByteArray header() const;
    /// The TZID of the VTIMEZONE header() holds; empty when it holds none.
    QByteArray zoneId() const;
    static QByteArray footer();
    /// Gives every component written from a row this DTSTAMP (a file's time of export); unset, a component
    /// carries the row's last change, so that the same row always gives the same text.
    void setStamp(const QDateTime& stamp);
    /// The components of one record, without a VCALENDAR around them.
    QByteArray components(const ICalRecord& record) const;
    /// One record as a whole VCALENDAR.
    QByteArray calendar(const ICalRecord& record) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Reads the components of a file (see ICalText::scan) into records, one per UID: a VEVENT with RRULE and its
/// RECURRENCE-ID components become one series. Times are turned into local wall-clock time: UTC times and
/// times of a named zone (from the system's zone database, else from the file's VTIMEZONE) are converted,
/// floating times and dates are taken as they are. What the stored model cannot hold is counted in notKept().
class ICalReader final
{
public:
    ICalReader();
    ~ICalReader();
    ICalReader(const ICalReader&) = delete;
    ICalReader& operator=(const ICalReader&) = delete;

    /// Takes one component of the file. False, with a reason naming the line, for an event, to-do or journal
    /// whose times, rule or UID cannot be read.
    bool add(const ICalText::Unit& unit, QString* error);
    /// Told the records made so far and their number; false stops the work.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;
    /// The records of everything added, in the order of the file. False, with a reason, when a component
    /// cannot be made into rows; false with no reason when `progress` stopped it.
    bool finish(QList<ICalRecord>& records, QString* error, const Progress& progress = {});
    const ICalNotKept& notKept() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
