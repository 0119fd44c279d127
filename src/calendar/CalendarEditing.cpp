/*
 * Prepares calendar items for the editor, and deletes them after a question. Creating and opening
 * both end in runEditor, which shows the editor modally and reports whether it wrote something.
 * Opening and deleting look the item up in the store by its shown id, and for a member of a series
 * they can ask whether the occurrence or the series is meant. The only thing kept between calls is
 * the editor's place, a property of the store.
 */
#include "calendar/CalendarEditing.h"

#include "calendar/EventEditorForm.h"
#include "calendar/RecurringChoiceDialog.h"
#include "core/calendar/CalendarStore.h"
#include "core/calendar/RecurrencePattern.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"

#include <QVariant>

namespace {
// The editor's place and size are remembered for the run by the store, which lives as long as the calendar.
const char* const kPlaceProperty = "TcxSchedulerEventEditorForm.place";

// Everything is set before ShowModal, which returns when the editor is closed. The result comes
// from what the editor wrote, not from how it was closed.
bool runEditor(AppContext& context, CalendarStore& store, const CalendarItem& item, bool seriesMode,
               bool openRecurrence, bool allowDelete, QWidget* parent)
{
    TcxSchedulerEventEditorForm editor(context, store, item, parent);
    editor.SetAllowOverlap(true);
    editor.SetAllowDelete(allowDelete);
    editor.SetReadOnly(false);
    editor.setSeriesMode(seriesMode);
    editor.setOpenRecurrenceAtStart(openRecurrence);
    editor.SetAllowRecurrence(true);
    // Before the first editor of the run the property is unset, and toByteArray gives an empty
    // array.
    editor.setRememberedPlace(store.property(kPlaceProperty).toByteArray());
    editor.ShowModal();
    store.setProperty(kPlaceProperty, editor.rememberedPlace());
    return editor.wroteSomething();
}
} // namespace

namespace CalendarEditing {
bool newItem(AppContext& context, CalendarStore& store, const QDateTime& start, const QDateTime& end, bool allDay,
             bool recurring, QWidget* parent)
{
    if (!store.isOpen())
        return false;
    CalendarItem item;
    item.start = start;
    item.finish = end;
    item.setAllDay(allDay);
    if (allDay) {
        // All-day items run from midnight to midnight with the end excluded. A selection from
        // 10:00 to 11:00 on 3 May puts both ends at 3 May 0:00, so the finish is moved to 4 May
        // 0:00 and the item covers one day.
        item.start = start.date().startOfDay();
        item.finish = end.date().startOfDay();
        if (item.finish <= item.start)
            item.finish = start.date().addDays(1).startOfDay();
    }
    // A timed item whose end lies before its start becomes an item of zero length at the start.
    if (item.finish < item.start)
        item.finish = item.start;
    item.state = allDay ? int(ShowTimeAs::Free) : int(ShowTimeAs::Busy);
    item.setReminder(false);
    item.reminderMinutes = 15;
    // The reminder is off, but its time is filled in to match the 15 minutes. It counts from the
    // adjusted start: an all-day item on 3 May gets 2 May 23:45.
    item.reminderDate = item.start.addSecs(-15 * 60);
    if (recurring) {
        // A series is stored as a pattern, with a default rule built from the adjusted start date.
        item.eventType = CalendarEventType::Pattern;
        item.rule = RecurrencePattern::defaultFor(item.start.date()).toRule();
    }
    // Deleting is not offered, since the new item is not in the store yet.
    return runEditor(context, store, item, recurring, recurring, false, parent);
}

bool openItem(AppContext& context, CalendarStore& store, const QString& shownId, bool series, QWidget* parent)
{
    std::optional<CalendarItem> item = store.itemForShownId(shownId);
    if (!item)
        return false;
    bool seriesMode = item->eventType == CalendarEventType::Pattern;
    if (item->hasPattern()) {
        bool wantSeries = series;
        if (!wantSeries) {
            const auto choice = RecurringChoiceDialog::ask(RecurringChoiceDialog::Purpose::Open, item->subject,
                                                           context.language, parent);
            if (choice == RecurringChoiceDialog::Choice::Cancelled)
                return false;
            wantSeries = choice == RecurringChoiceDialog::Choice::Series;
        }
        if (wantSeries) {
            // The edit moves from the occurrence to the stored row of its series. That row is
            // looked up only after the choice, and if it cannot be read nothing is opened.
            item = store.storedItem(item->parentId);
            if (!item)
                return false;
            seriesMode = true;
        }
    }
    // An occurrence can be deleted even when it has no id of its own, so its type counts as well
    // as the id.
    const bool stored = !item->id.isEmpty();
    return runEditor(context, store, *item, seriesMode, false,
                     stored || item->eventType == CalendarEventType::Occurrence, parent);
}

QString deleteItemQuestion(const AppContext& context, const QString& subject)
{
    return TPF::NamedQuestion(context.language.text(QStringLiteral("Lang_Hint_DelOrNot")), subject);
}

QString deleteSeriesQuestion(const QString& subject)
{
    return TPF::NamedQuestion(QStringLiteral("Are you sure you want to delete every occurrence of this series?"),
                              subject);
}

bool deleteItem(AppContext& context, CalendarStore& store, const QString& shownId, QWidget* parent)
{
    const std::optional<CalendarItem> item = store.itemForShownId(shownId);
    if (!item)
        return false;
    bool ok = false;
    // The choice between occurrence and series is offered only if the row of the series can be
    // read; otherwise the item gets the plain question below.
    if (item->hasPattern() && store.storedItem(item->parentId)) {
        const auto choice =
            RecurringChoiceDialog::ask(RecurringChoiceDialog::Purpose::Delete, item->subject, context.language, parent);
        if (choice == RecurringChoiceDialog::Choice::Cancelled)
            return false;
        // The whole series is removed by its stored id, a single occurrence by the id under which
        // the calendar shows it.
        ok =
            choice == RecurringChoiceDialog::Choice::Series ? store.remove(item->parentId) : store.removeShown(shownId);
    } else {
        // A pattern shown alone (its rule gives no occurrences) stands for its whole series.
        const QString question = item->eventType == CalendarEventType::Pattern
                                     ? deleteSeriesQuestion(item->subject)
                                     : deleteItemQuestion(context, item->subject);
        if (context.prompter.confirmDelete(question) != Prompter::Answer::Yes)
            return false;
        ok = store.removeShown(shownId);
    }
    // Cancelled and declined questions have returned already, so this message appears only when
    // the store failed to delete. The caller gets false in both cases.
    if (!ok)
        context.prompter.warning(context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + u'\n' +
                                 QStringLiteral("The item was not deleted: %1").arg(store.lastError()));
    return ok;
}
} // namespace CalendarEditing
