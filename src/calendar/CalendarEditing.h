#pragma once

#include <QDateTime>
#include <QString>

struct AppContext;
class CalendarStore;
class QWidget;

/// Opening the calendar item editor from the calendar.
namespace CalendarEditing {
/// Edits a new item in the given time (a series when recurring: the recurrence dialog opens first); true when
/// something was written to the calendar store.
bool newItem(AppContext& context, CalendarStore& store, const QDateTime& start, const QDateTime& end, bool allDay,
             bool recurring, QWidget* parent);
/// Edits the item the calendar shows under shownId. For an occurrence the user chooses between the occurrence
/// and its series unless series is asked for. True when something was written to the calendar store.
bool openItem(AppContext& context, CalendarStore& store, const QString& shownId, bool series, QWidget* parent);
} // namespace CalendarEditing
