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

/// The question before one item is deleted, naming it.
QString deleteItemQuestion(const AppContext& context, const QString& subject);
/// The question before a whole series is deleted, naming it.
QString deleteSeriesQuestion(const QString& subject);
/// Deletes the item the calendar shows under shownId after asking: for an occurrence of a series whether the
/// occurrence or the whole series goes, for any other item a Yes/No question naming it (No by default). A failed
/// delete is reported. True when something was deleted.
bool deleteItem(AppContext& context, CalendarStore& store, const QString& shownId, QWidget* parent);
} // namespace CalendarEditing
