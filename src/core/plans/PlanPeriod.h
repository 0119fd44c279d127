#pragma once

#include <QDate>
#include <QString>

/// Plan kinds as stored in TPlan.ModuleID.
namespace PlanKind {
inline constexpr int None = 0;
inline constexpr int Life = 1;
inline constexpr int Year = 2;
inline constexpr int Quarter = 3;
inline constexpr int Month = 4;
inline constexpr int Week = 5;
inline constexpr int Day = 6;

/// True for the six kinds 1 to 6.
inline bool isKnown(int kind)
{
    return kind >= Life && kind <= Day;
}
} // namespace PlanKind

/// The period of a plan: its first and last day and the line that shows it beside the plan date.
struct PlanPeriod
{
    QDate first; ///< null when the plan has no period (life plan, unknown kind, no date)
    QDate last;
    QString line;

    /// First and last day as date text ("yyyy-MM-dd"); empty when there is no period.
    QString start() const;
    QString end() const;
};

/// The period of a plan of a kind made for a date: the year, quarter, month, Monday-to-Sunday week or
/// day that holds it; a life plan has none. kindName heads the period line.
PlanPeriod ComputePlanPeriod(int kind, const QDate& date, const QString& kindName);
