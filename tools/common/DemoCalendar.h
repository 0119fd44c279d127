#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

/// Calendar rows of a realistic week, shared by the sample-data and screenshot tools.
namespace DemoCalendar {
/// The TTask fields of weekRows(), in order.
QStringList fields();
/// Number of rows weekRows() makes.
constexpr int WeekRowCount = 12;
/// The week of the centre date: overlapping meetings, all-day items, and series with an exception and a changed
/// occurrence, so that each calendar view has something to show.
QList<QVariantList> weekRows(QDate centre);
} // namespace DemoCalendar
