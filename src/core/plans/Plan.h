#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

/// A plan of any kind (life, year, quarter, month, week, day): one TPlan row, its three bodies in their stored
/// form.
struct Plan
{
    /// The row's key; 0 for a plan not stored yet.
    qint64 id = 0;
    /// PlanKind of the plan (ModuleID).
    int kind = 0;
    /// The day the plan was made for; invalid for a life plan, which has none.
    QDate planDate;
    /// The period it covers; an invalid day is left as stored.
    QDate first;
    QDate last;
    QString title;
    /// The state as stored: "0" to "3", or whatever another program wrote, kept as it is.
    QString status;
    /// The bodies as BodyFormat stores them: the main plan, the capability and the summary.
    QByteArray main;
    QByteArray capability;
    QByteArray summary;
};
