/*
 * Carries the common behaviour of the item editor windows: building, placing, showing and closing
 * them, and writing the edited item to the store. The form class runs the window and lets hooks
 * veto or change its result; the event editor adds the rules for series. It keeps m_original as
 * opened beside the edited m_event, and uses the original to decide which row a save or delete
 * touches. initSeries has to run before either, because both depend on m_storedItem.
 */
#include "calendar/SchedulerEditorBase.h"

#include "core/storage/FDataModule.h"

TcxSchedulerCustomEditorForm::TcxSchedulerCustomEditorForm(const CalendarItem& item, QWidget* parent)
    : QDialog(parent), m_event(item)
{
}

TcxSchedulerCustomEditorForm::~TcxSchedulerCustomEditorForm() = default;

// Filling the controls can set off the same change signals as typing. m_building marks that phase,
// and m_modified is cleared after it so that a freshly built window counts as unchanged.
void TcxSchedulerCustomEditorForm::build()
{
    m_building = true;
    InitControls();
    FillControls();
    m_modified = false;
    m_building = false;
}

void TcxSchedulerCustomEditorForm::SetTimeControls(bool, const QDateTime&, const QDateTime&) {}

bool TcxSchedulerCustomEditorForm::FormCloseQuery(int&)
{
    return true;
}

// Prefers the geometry saved at the last close. If there is none or it cannot be restored, the
// window is centred over its owner's window; without an owner its position is left to the system.
void TcxSchedulerCustomEditorForm::placeWindow()
{
    if (!m_place.isEmpty() && restoreGeometry(m_place))
        return;
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

int TcxSchedulerCustomEditorForm::ShowModal()
{
    BeforeShow();
    placeWindow();
    exec();
    // The result comes from m_modalResult, which holds what the close hooks decided, and counts as
    // rejected if none was recorded.
    return m_modalResult == NoResult ? int(QDialog::Rejected) : m_modalResult;
}

void TcxSchedulerCustomEditorForm::showWindow()
{
    BeforeShow();
    placeWindow();
    show();
}

// QDialog routes accept, reject and closing through here. FormCloseQuery gets the result by
// reference and may change it; if either hook returns false, QDialog::done is not reached and the
// window stays open. Once closed, a further call passes straight through without asking the hooks
// again.
void TcxSchedulerCustomEditorForm::done(int result)
{
    if (m_closed) {
        QDialog::done(result);
        return;
    }
    int decided = result;
    if (!FormCloseQuery(decided) || !AfterClose(decided))
        return;
    m_closed = true;
    m_modalResult = decided;
    m_place = saveGeometry();
    QDialog::done(decided);
}

TcxSchedulerCustomEventEditor::TcxSchedulerCustomEventEditor(CalendarStore& store, const CalendarItem& item,
                                                             QWidget* parent)
    : TcxSchedulerCustomEditorForm(item, parent), m_store(store), m_original(item)
{
    // Nothing checks overlapping while the window is being built.
    m_allowOverlap = true;
}

TcxSchedulerCustomEventEditor::~TcxSchedulerCustomEventEditor() = default;

void TcxSchedulerCustomEventEditor::initSeries()
{
    // A generated occurrence has no row of its own even if it carries an id, so it does not count
    // as stored.
    m_storedItem = !m_original.id.isEmpty() && m_original.eventType != CalendarEventType::Occurrence;
    std::optional<CalendarItem> pattern;
    if (m_original.hasPattern())
        pattern = m_store.storedItem(m_original.parentId);
    // If the pattern row cannot be found, the item's own times and rule stand in for those of the
    // series.
    const CalendarItem& series = pattern ? *pattern : m_original;
    m_seriesStart = series.start;
    m_seriesFinish = series.finish;
    m_seriesRule = series.rule;
}

QString TcxSchedulerCustomEventEditor::seriesPatternId() const
{
    if (m_original.hasPattern())
        return m_original.parentId;
    return m_original.eventType == CalendarEventType::Pattern ? m_original.id : QString();
}

void TcxSchedulerCustomEventEditor::PostItem()
{
    const QString patternId = seriesPatternId();
    // A changed rule makes the old exceptions meaningless: their numbers counted the old occurrences.
    if (m_recurrenceChanged && !patternId.isEmpty() && m_store.hasExceptions(patternId))
        noteWrite(m_store.deleteExceptions(patternId));
    // An occurrence opened and confirmed unchanged needs no changed-occurrence row either.
    if (!m_modified && (m_storedItem || m_original.eventType == CalendarEventType::Occurrence))
        return;

    CalendarItem out = m_event;
    out.id = m_newId;
    // target names the row to overwrite. It stays empty when the item has none yet, as for a new
    // item or an occurrence changed for the first time.
    QString target;
    if (!m_event.isRecurring()) {
        out.parentId.clear();
        out.recurrenceIndex = -1;
        out.rule.clear();
        // A series made single again: its pattern row becomes the single item.
        if (!patternId.isEmpty())
            target = patternId;
        else if (m_storedItem)
            target = m_original.id;
    } else if (m_seriesMode) {
        out.eventType = CalendarEventType::Pattern;
        out.parentId.clear();
        out.recurrenceIndex = -1;
        if (!patternId.isEmpty())
            target = patternId;
        else if (m_storedItem)
            target = m_original.id;
    } else {
        out.eventType = CalendarEventType::ChangedOccurrence;
        out.parentId = m_original.parentId;
        out.rule.clear();
        // A changed occurrence edited again keeps its one row.
        if (m_original.eventType == CalendarEventType::ChangedOccurrence && m_storedItem)
            target = m_original.id;
    }
    noteWrite(m_store.post(target, out));
}

// PostItem writes from m_event and the change flags, so the controls have to be applied first.
void TcxSchedulerCustomEventEditor::SaveItem()
{
    ApplyControls();
    PostItem();
}

// Deleting one occurrence leaves an Exception row behind, since the pattern's rule would otherwise
// still produce it. Only a whole series or an item outside this scheme has its row removed.
void TcxSchedulerCustomEventEditor::DeleteItem()
{
    bool ok = true;
    if (m_deleteSeries) {
        const QString patternId = seriesPatternId();
        if (patternId.isEmpty())
            return;
        ok = m_store.remove(patternId);
    } else {
        switch (m_original.eventType) {
        case CalendarEventType::Occurrence: {
            // The copy keeps the parent id and occurrence number, which tie the exception to its
            // place in the series; it needs a fresh id because the occurrence had no row.
            CalendarItem exception = m_original;
            exception.id = TDM::NewGuid();
            exception.eventType = CalendarEventType::Exception;
            exception.rule.clear();
            ok = m_store.post(QString(), exception);
            break;
        }
        case CalendarEventType::ChangedOccurrence: {
            // The changed occurrence already has a row, so that row is turned into the exception
            // under the same id.
            CalendarItem exception = m_original;
            exception.eventType = CalendarEventType::Exception;
            ok = m_store.post(m_original.id, exception);
            break;
        }
        default:
            // A new item was never stored: dropping it is all.
            if (!m_storedItem)
                return;
            ok = m_store.remove(m_original.id);
            break;
        }
    }
    noteWrite(ok);
}
