/*
 * Joins the scheduler control, the calendar store and the task pane in one widget. Edits made in
 * the control arrive as signals and go through updateItem into the store, whose changed signal
 * refreshes the control and the pane. Tasks come across by dragging or by a request of the pane,
 * which is turned into a drop on the selection. Requests for an editor leave as signals of this
 * widget.
 */
#include "calendar/CalFrameAll.h"

#include "calendar/CalendarEditing.h"
#include "calendar/CalendarTaskPane.h"
#include "calendar/TimeBlocking.h"
#include "core/calendar/CalendarStore.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/UserSettings.h"
#include "core/tasks/TaskDrag.h"
#include "shared/AppContext.h"
#include "widgets/scheduler/SchedulerView.h"

#include "ui_CalFrameAll.h"

#include <QMimeData>
#include <QSet>
#include <QSplitter>

#include <memory>

TFrameCalAll::TFrameCalAll(AppContext& context, CalendarStore& store, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(store), m_ui(std::make_unique<Ui::TFrameCalAll>()),
      m_blocking(new TimeBlocking(context, store, this)), m_taskPane(new CalendarTaskPane(context))
{
    m_ui->setupUi(this);
    SchedulerView* view = m_ui->cxScheduler1;
    // The task pane stands beside the calendar, for tasks to be dragged across.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("CalSplitter"));
    // The view leaves the layout before the splitter takes it over; the splitter then takes its
    // place in the layout.
    m_ui->frameLayout->removeWidget(view);
    splitter->addWidget(view);
    // The pane was made without a parent; the splitter becomes its parent here and deletes it.
    splitter->addWidget(m_taskPane);
    // Only the pane can be collapsed, and extra width goes to the calendar because the pane has
    // stretch 0.
    splitter->setCollapsible(0, false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({1000, 240});
    m_ui->frameLayout->addWidget(splitter);
    const Clock& clock = m_context.clock;
    // The lambda holds a reference, so the clock must outlive the view.
    view->setClock([&clock] { return clock.now(); });
    view->showView(SchedulerViewKind::Day, clock.today());
    // The control reads the store's items through the time blocks, which add their tasks' states.
    view->setSource(m_blocking);
    view->setDropMimeTypes({QLatin1String(TaskDrag::MimeType)});

    connect(&m_store, &CalendarStore::changed, view, &SchedulerView::refresh);
    connect(&m_store, &CalendarStore::changed, m_blocking, &TimeBlocking::scheduleOffer);
    connect(m_blocking, &TimeBlocking::blocksChanged, view, &SchedulerView::refresh);
    connect(
        view, &SchedulerView::mimeDropped, m_blocking,
        [this](const QMimeData* data, const QDateTime& at, bool allDay) { m_blocking->dropTasks(data, at, allDay); });
    connect(view, &SchedulerView::itemMoved, this, &TFrameCalAll::cxScheduler1ItemMoved);
    // A resize also brings a new start and end, so it shares the handler for moves.
    connect(view, &SchedulerView::itemResized, this, &TFrameCalAll::cxScheduler1ItemMoved);
    connect(view, &SchedulerView::subjectEdited, this, &TFrameCalAll::cxScheduler1SubjectEdited);
    connect(view, &SchedulerView::showTimeAsRequested, this, &TFrameCalAll::cxScheduler1ShowTimeAs);
    connect(view, &SchedulerView::labelRequested, this, &TFrameCalAll::cxScheduler1Label);
    connect(view, &SchedulerView::deleteRequested, this, &TFrameCalAll::cxScheduler1Delete);
    connect(view, &SchedulerView::newRequested, this, &TFrameCalAll::cxScheduler1New);
    connect(view, &SchedulerView::openRequested, this, &TFrameCalAll::openItemRequested);

    // The first period is handed over directly, because showView ran before the connection below
    // existed.
    m_taskPane->setPeriod(view->shownDays().first(), view->shownDays().last());
    connect(view, &SchedulerView::shownDaysChanged, m_taskPane, &CalendarTaskPane::setPeriod);
    // Tasks saved, set aside or written by another program show as they are now.
    connect(&m_store, &CalendarStore::changed, m_taskPane, &CalendarTaskPane::refreshIfChanged);
    connect(&LinkEvents::of(m_context.dm), &LinkEvents::tasksChanged, m_taskPane, &CalendarTaskPane::refresh);
    // The encoded data belongs to this handler and is freed when it returns, so a drop must not
    // keep the pointer.
    connect(m_taskPane, &CalendarTaskPane::blockRequested, this, [view](const QList<qint64>& taskIds) {
        const std::unique_ptr<QMimeData> data(TaskDrag::encode(taskIds));
        view->dropOnSelection(data.get());
    });
    connect(m_taskPane, &CalendarTaskPane::openTaskRequested, this, &TFrameCalAll::openTaskRequested);
}

void TFrameCalAll::setTaskPaneShown(bool shown)
{
    m_taskPane->setVisible(shown);
}

// Defined here, where ui_CalFrameAll.h makes the Ui type complete, as the unique_ptr needs for
// deleting it.
TFrameCalAll::~TFrameCalAll() = default;

SchedulerView* TFrameCalAll::scheduler() const
{
    return m_ui->cxScheduler1;
}

// Tries hours and minutes first, then a form with seconds: " 9:30 " gives 9:30 and "8:00:00"
// matches the second format. Empty text or "25:00" matches neither and gives an invalid QTime,
// which callers have to expect.
QTime TFrameCalAll::parseWorkTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    for (const QString& format : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    return {};
}

void TFrameCalAll::ApplyWorkTime()
{
    const SettingsSnapshot& settings = m_context.settings.snapshot();
    SchedulerView* view = m_ui->cxScheduler1;
    view->setWorkTime(parseWorkTime(settings.calStartTime), parseWorkTime(settings.calEndTime));
    // The settings hold Sunday first; the control counts Monday as 1 and Sunday as 7.
    QSet<int> days;
    // Flags set at positions 0, 1 and 6 give the days 7, 1 and 6.
    for (int i = 0; i < int(settings.calWorkDays.size()); ++i) {
        if (settings.calWorkDays[i])
            days.insert(i == 0 ? Qt::Sunday : i);
    }
    view->setWorkDays(days);
}

void TFrameCalAll::newItemInSelection()
{
    const SchedulerView* view = m_ui->cxScheduler1;
    cxScheduler1New(view->selectionStart(), view->selectionEnd(), false, false);
}

void TFrameCalAll::cxScheduler1New(const QDateTime& start, const QDateTime& end, bool allDay, bool recurring)
{
    // Items can only be made while the calendar rows are read.
    if (!m_store.isOpen())
        return;
    Q_EMIT newItemRequested(start, end, allDay, recurring);
}

// Reads the shown item afresh, lets the caller alter that copy and writes it back under the same
// shown id. An item that can no longer be found is treated like a refused write: the user is
// warned and nothing is stored.
template <typename Change> void TFrameCalAll::updateItem(const QString& shownId, Change change)
{
    std::optional<CalendarItem> item = m_store.itemForShownId(shownId);
    bool written = false;
    if (item) {
        change(*item);
        written = m_store.updateShown(shownId, *item);
    }
    if (!written) {
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + u'\n' +
                                   QStringLiteral("The change was not saved: %1").arg(m_store.lastError()));
        // The control may still show the attempted change, so the failure path makes it read the
        // stored items again.
        m_ui->cxScheduler1->refresh();
    }
}

void TFrameCalAll::cxScheduler1ItemMoved(const QString& id, const QDateTime& start, const QDateTime& end)
{
    // The old start is compared before it is overwritten. With 15 reminder minutes, a move from
    // 10:00 to 11:00 sets the reminder to 10:45; a resize that changes only the end leaves the
    // reminder date alone. The product is computed in qint64 so that a large number of minutes
    // cannot overflow int.
    updateItem(id, [&](CalendarItem& item) {
        // The reminder stays the same time before the start.
        if (item.start != start)
            item.reminderDate = start.addSecs(-60 * qint64(item.reminderMinutes));
        item.start = start;
        item.finish = end;
    });
}

void TFrameCalAll::cxScheduler1SubjectEdited(const QString& id, const QString& subject)
{
    updateItem(id, [&](CalendarItem& item) { item.subject = subject; });
}

void TFrameCalAll::cxScheduler1ShowTimeAs(const QString& id, int state)
{
    updateItem(id, [&](CalendarItem& item) { item.state = state; });
}

void TFrameCalAll::cxScheduler1Label(const QString& id, quint32 colorValue)
{
    updateItem(id, [&](CalendarItem& item) { item.labelColor = colorValue; });
}

// Does not use updateItem: deleteItem asks the user and reports a failure itself, so its result is
// not needed here.
void TFrameCalAll::cxScheduler1Delete(const QString& id)
{
    CalendarEditing::deleteItem(m_context, m_store, id, this);
}
