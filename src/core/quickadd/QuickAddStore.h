#pragma once

#include "core/quickadd/QuickAddParser.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDM;

/// Turns what quick add read into a record: the lines that show it before saving, and the new TTask row.
namespace QuickAddStore {
/// "What: Calendar item", "Title: Lunch", "When: Thu 2027-03-11 12:30 - 13:30", ...: one line a part, in the
/// order the record shows them; unread phrases last.
QStringList describe(const QuickAddEntry& entry);
/// Why the entry cannot be saved ("There is no title", "Not understood: 31 April"); empty when it can.
QString problem(const QuickAddEntry& entry);

/// Adds the entry as a new calendar item or task row, in one transaction: the row as the item and task editors
/// write a new record, bodies empty. Returns the new row's TaskID, or -1 with `error` set and nothing written.
qint64 add(TDM& dm, const QuickAddEntry& entry, const QDate& today, QString* error);
} // namespace QuickAddStore
