#include "calendar/CalendarEditing.h"

#include "calendar/CalendarStore.h"
#include "calendar/EventEditorForm.h"
#include "calendar/RecurringChoiceDialog.h"
#include "options/Language.h"
#include "shared/AppContext.h"
#include "shared/Prompter.h"
#include "widgets/scheduler/RecurrencePattern.h"

#include <QVariant>

namespace {
// The editor's place and size are remembered for the run by the store, which lives as long as the calendar.
const char* const kPlaceProperty = "TcxSchedulerEventEditorForm.place";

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
    editor.setRememberedPlace(store.property(kPlaceProperty).toByteArray());
    editor.ShowModal();
    store.setProperty(kPlaceProperty, editor.rememberedPlace());
    if (editor.writeFailed())
        context.prompter.warning(context.language.text(QStringLiteral("Lang_Hint_SaveErr")));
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
        item.start = QDateTime(start.date(), QTime(0, 0));
        item.finish = QDateTime(end.date(), QTime(0, 0));
        if (item.finish <= item.start)
            item.finish = item.start.addDays(1);
    }
    if (item.finish < item.start)
        item.finish = item.start;
    item.state = allDay ? int(ShowTimeAs::Free) : int(ShowTimeAs::Busy);
    item.setReminder(false);
    item.reminderMinutes = 15;
    item.reminderDate = item.start.addSecs(-15 * 60);
    if (recurring) {
        item.eventType = CalendarEventType::Pattern;
        item.rule = RecurrencePattern::defaultFor(item.start.date()).toRule();
    }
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
            const auto choice = RecurringChoiceDialog::ask(RecurringChoiceDialog::Purpose::Open, item->subject, parent);
            if (choice == RecurringChoiceDialog::Choice::Cancelled)
                return false;
            wantSeries = choice == RecurringChoiceDialog::Choice::Series;
        }
        if (wantSeries) {
            item = store.storedItem(item->parentId);
            if (!item)
                return false;
            seriesMode = true;
        }
    }
    const bool stored = !item->id.isEmpty();
    return runEditor(context, store, *item, seriesMode, false,
                     stored || item->eventType == CalendarEventType::Occurrence, parent);
}
} // namespace CalendarEditing
