/*
 * Links tasks with calendar items in both directions. dropTasks() calls blockTask() per task,
 * which writes an item and its link in one transaction; itemsBetween() later adds the task's state
 * to such items as they are read. A minute timer goes through scheduleOffer() to offerFinishing(),
 * which asks about tasks whose time has passed and remembers in the user settings whom it asked
 * about. Successful writes end in blocksChanged(), the signal to read the items again.
 */
#include "calendar/TimeBlocking.h"
#include "core/tasks/TaskStore.h"

#include "core/calendar/CalendarStore.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "core/tasks/TaskDrag.h"
#include "shared/AppContext.h"
#include "tasks/TaskCodes.h"

#include <QHash>
#include <QSet>

namespace {
// Statements take the shown ids a chunk at a time.
// How many offered TaskIDs the settings keep.
constexpr int kRememberedOffers = 500;

// The code is used as an index into the captions; text that is no number, or a number outside the
// list, is returned as it stands.
QString statusCaption(const LanguageStrings& language, const QString& code)
{
    const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, language);
    bool known = false;
    const int value = code.trimmed().toInt(&known);
    return known && value >= 0 && value < states.size() ? states.at(value).caption : code;
}

// Parts that are no number are skipped, so "12, 7,,x" gives 12 and 7.
QList<qint64> readIds(const QString& text)
{
    QList<qint64> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}
} // namespace

TimeBlocking::TimeBlocking(AppContext& context, CalendarStore& store, QObject* parent)
    : QObject(parent), m_context(context), m_store(store)
{
    // Items pass while the calendar stands still: look again every minute.
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &TimeBlocking::scheduleOffer);
    m_minute.start();
}

QList<SchedulerItem> TimeBlocking::itemsBetween(const QDateTime& from, const QDateTime& to) const
{
    QList<SchedulerItem> items = m_store.itemsBetween(from, to);
    QStringList ids;
    for (const SchedulerItem& item : std::as_const(items)) {
        // Recurring items are left out of the lookup for linked tasks.
        if (!item.recurring)
            ids.append(item.id);
    }
    const QHash<QString, QString> states = PlanLinks(m_context.dm).blockedStates(ids);
    if (states.isEmpty())
        return items;
    const QString pattern = m_context.language.text(QStringLiteral("Lang_Review_BlockState"));
    for (SchedulerItem& item : items) {
        const auto found = states.constFind(item.id);
        if (found == states.cend())
            continue;
        const QString state = pattern.arg(statusCaption(m_context.language, *found));
        // Changes this returned list and not the stored item: "Room 2" becomes "Room 2, " and the
        // state, while an empty location becomes the state alone.
        item.location = item.location.isEmpty() ? state : item.location + QStringLiteral(", ") + state;
    }
    return items;
}

std::optional<BlockedTask> TimeBlocking::taskOfItem(TDM& dm, const QString& itemAutoId)
{
    return PlanLinks(dm).blockedTaskOf(itemAutoId);
}

bool TimeBlocking::blockTask(qint64 taskId, const QDateTime& at, bool allDay)
{
    TDM& dm = m_context.dm;
    TaskStore tasks(dm);
    const std::optional<QString> title = tasks.listedTitle(taskId);
    if (!title) {
        // No title has two causes: without a store error the task is gone, otherwise the read
        // failed and its error is kept.
        m_lastError = tasks.lastError().isEmpty() ? m_context.language.text(QStringLiteral("Lang_Review_TaskGone"))
                                                  : tasks.lastError();
        return false;
    }
    CalendarItem item;
    item.id = TDM::NewGuid();
    item.subject = *title;
    if (allDay) {
        item.setAllDay(true);
        item.start = at.date().startOfDay();
        // The finish is exclusive: a drop on 5 March runs from the start of 5 March to the start
        // of 6 March. Counting in days keeps this right where a clock change makes the day longer
        // or shorter than 24 hours.
        item.finish = at.date().addDays(1).startOfDay();
        item.state = int(ShowTimeAs::Free);
    } else {
        item.start = at;
        // A drop at 14:30 adds 3600 seconds and ends at 15:30.
        item.finish = at.addSecs(BlockSeconds);
    }
    bool ok = false;
    {
        // The item and its link last together or not at all.
        TDM::Transaction work(dm);
        ok = m_store.post(QString(), item);
        // The link needs the numeric row key, which exists once the item is posted. From here each
        // step runs only if the ones before it succeeded.
        const qint64 itemId = ok ? m_store.rowKey(item.id) : -1;
        ok = ok && itemId >= 0;
        PlanLinks links(dm);
        ok = ok && links.linkItem(itemId, taskId);
        if (!ok)
            m_lastError = !links.lastError().isEmpty()     ? links.lastError()
                          : !m_store.lastError().isEmpty() ? m_store.lastError()
                                                           : dm.lastError();
        ok = ok && work.commit();
        if (!ok && m_lastError.isEmpty())
            m_lastError = dm.lastError();
    }
    // The store may still hold the item whose write did not last, so it reads its items again. The
    // transaction's block has ended by now.
    if (!ok)
        m_store.reload();
    Q_EMIT blocksChanged();
    return ok;
}

int TimeBlocking::dropTasks(const QMimeData* data, const QDateTime& at, bool allDay)
{
    if (!m_store.isOpen())
        return 0;
    int made = 0;
    for (qint64 id : TaskDrag::decode(data)) {
        if (blockTask(id, at, allDay)) {
            ++made;
        } else {
            m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Review_BlockFailed")) +
                                       QStringLiteral(": ") + m_lastError);
            // The first failure ends the drop, so one cause does not bring a warning per task.
            // Items made before it stay, since each had its own transaction: with three tasks and
            // a failure on the second, the result is 1 and the third is not tried.
            break;
        }
    }
    return made;
}

void TimeBlocking::scheduleOffer()
{
    if (m_offerPending)
        return;
    m_offerPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the round starts, so a request that arrives while questions are open can
        // queue another; m_offering turns that one away if the round is still running.
        m_offerPending = false;
        offerFinishing();
    });
}

void TimeBlocking::offerFinishing()
{
    // A question runs an event loop of its own: no second round meanwhile.
    if (m_offering || !m_context.dm.isConnected())
        return;
    m_offering = true;
    TDM& dm = m_context.dm;
    PlanLinks links(dm);
    const QList<std::pair<qint64, QString>> due = links.tasksBlockedUntil(m_context.clock.now());
    // An empty list could also mean a failed read, so the error is checked before the settings are
    // touched.
    if (!links.lastError().isEmpty()) {
        m_offering = false;
        return;
    }
    const QString section = QLatin1String(UserKeys::Task);
    const QString key = QLatin1String(UserKeys::TaskFinishOffered);
    const QList<qint64> offered = readIds(m_context.settings.ReadUserSetting(section, key, {}));
    QList<qint64> remembered;
    QList<std::pair<qint64, QString>> ask;
    // Tasks over the limit are neither asked about nor remembered, which leaves them for a later
    // round: of seven new tasks five are asked about now, and the other two next time. Ids offered
    // before but no longer due drop out of the list here.
    for (const auto& [id, title] : due) {
        if (offered.contains(id))
            remembered.append(id);
        else if (ask.size() < MaxQuestions)
            ask.append({id, title});
    }
    if (ask.isEmpty()) {
        m_offering = false;
        return;
    }
    // Offered once: the list is written before the first question, and keeps only tasks that still qualify.
    for (const auto& entry : std::as_const(ask))
        remembered.append(entry.first);
    if (remembered.size() > kRememberedOffers)
        remembered.remove(0, remembered.size() - kRememberedOffers);
    QStringList parts;
    for (qint64 id : std::as_const(remembered))
        parts.append(QString::number(id));
    m_context.settings.WriteUserSetting(section, key, parts.join(QLatin1Char(',')));

    QList<qint64> finished;
    for (const auto& [id, title] : std::as_const(ask)) {
        if (m_context.prompter.askYesNo(m_context.language.text(QStringLiteral("Lang_Review_FinishAsk")).arg(title)) !=
            Prompter::Answer::Yes)
            continue;
        TaskStore tasks(dm);
        // An empty result counts as a failed write; the user is told and the remaining questions
        // still follow.
        if (!tasks.setStatus({id}, QString(TaskState::Completed), m_context.clock.today()).isEmpty())
            finished.append(id);
        else
            m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Review_FinishFailed")).arg(title) +
                                       QStringLiteral(": ") + tasks.lastError());
    }
    m_offering = false;
    if (!finished.isEmpty()) {
        // Sent once after the last question, with m_offering already cleared, so listeners reload
        // a single time and may start a new round.
        Q_EMIT LinkEvents::of(dm).tasksChanged(finished);
        Q_EMIT blocksChanged();
    }
}
