#include "calendar/CalFrameAll.h"

#include "calendar/CalendarEditing.h"
#include "calendar/TimeBlocking.h"
#include "core/calendar/CalendarStore.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/UserSettings.h"
#include "core/tasks/TaskDrag.h"
#include "shared/AppContext.h"
#include "widgets/scheduler/SchedulerView.h"

#include "ui_CalFrameAll.h"

#include <QMimeData>
#include <QSet>

TFrameCalAll::TFrameCalAll(AppContext& context, CalendarStore& store, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(store), m_ui(std::make_unique<Ui::TFrameCalAll>()),
      m_blocking(new TimeBlocking(context, store, this))
{
    m_ui->setupUi(this);
    SchedulerView* view = m_ui->cxScheduler1;
    const Clock& clock = m_context.clock;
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
    connect(view, &SchedulerView::itemResized, this, &TFrameCalAll::cxScheduler1ItemMoved);
    connect(view, &SchedulerView::subjectEdited, this, &TFrameCalAll::cxScheduler1SubjectEdited);
    connect(view, &SchedulerView::showTimeAsRequested, this, &TFrameCalAll::cxScheduler1ShowTimeAs);
    connect(view, &SchedulerView::labelRequested, this, &TFrameCalAll::cxScheduler1Label);
    connect(view, &SchedulerView::deleteRequested, this, &TFrameCalAll::cxScheduler1Delete);
    connect(view, &SchedulerView::newRequested, this, &TFrameCalAll::cxScheduler1New);
    connect(view, &SchedulerView::openRequested, this, &TFrameCalAll::openItemRequested);
}

TFrameCalAll::~TFrameCalAll() = default;

SchedulerView* TFrameCalAll::scheduler() const
{
    return m_ui->cxScheduler1;
}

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
        m_ui->cxScheduler1->refresh();
    }
}

void TFrameCalAll::cxScheduler1ItemMoved(const QString& id, const QDateTime& start, const QDateTime& end)
{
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

void TFrameCalAll::cxScheduler1Delete(const QString& id)
{
    CalendarEditing::deleteItem(m_context, m_store, id, this);
}
