#pragma once

#include "core/exchange/ICalResources.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantHash>

/// The stored rows one iCalendar resource stands for: a calendar item (with the exception and changed
/// occurrence rows of its series), a task, or a plan. Fields are the table's columns by name; a column that
/// is missing is NULL. The row keys (TaskID, PlanID) never travel.
struct ICalRecord
{
    ICalResources::Kind kind = ICalResources::Calendar;
    QString uid;
    QVariantHash row;
    /// Exception and changed-occurrence rows of a series (TTask rows whose ParentTaskID is the pattern's).
    QList<QVariantHash> children;
    /// The whole VCALENDAR text the record was read from, kept so that writing it again keeps what the rows
    /// do not hold; empty for records made here.
    QByteArray source;
};

/// What an import could not keep, by what it was ("VEVENT: ATTENDEE"), with how often it was met.
using ICalNotKept = QMap<QString, int>;
