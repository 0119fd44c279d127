#include "calendar/TimeBlocking.h"

#include "calendar/CalendarStore.h"
#include "options/Language.h"
#include "plans/PlanLinks.h"
#include "shared/AppContext.h"
#include "shared/Clock.h"
#include "shared/Prompter.h"
#include "storage/DateText.h"
#include "storage/FDataModule.h"
#include "storage/UserSettings.h"
#include "storage/UserSettingsKeys.h"
#include "tasks/TaskCodes.h"
#include "tasks/TaskDrag.h"

#include <QHash>
#include <QSet>

namespace {
// Statements take the shown ids a chunk at a time.
constexpr int kChunk = 400;
// How many offered TaskIDs the settings keep.
constexpr int kRememberedOffers = 500;

QString statusCaption(const LanguageStrings& language, const QString& code)
{
    const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, language);
    bool known = false;
    const int value = code.trimmed().toInt(&known);
    return known && value >= 0 && value < states.size() ? states.at(value).caption : code;
}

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
        if (!item.recurring)
            ids.append(item.id);
    }
    QHash<QString, QString> states;
    TDM& dm = m_context.dm;
    for (qsizetype at = 0; at < ids.size(); at += kChunk) {
        const QStringList chunk = ids.mid(at, kChunk);
        QStringList marks;
        marks.fill(QStringLiteral("?"), chunk.size());
        QVariantList params;
        for (const QString& id : chunk)
            params.append(id);
        DataSet rows;
        if (!dm.OpenQueryInto(rows,
                              QStringLiteral("SELECT i.TaskAutoID, t.TaskStatus FROM TTask i JOIN ItemTask l ON "
                                             "l.ItemID = i.TaskID JOIN TTask t ON t.TaskID = l.TaskID WHERE "
                                             "i.TaskAutoID IN (%1)")
                                  .arg(marks.join(QLatin1Char(','))),
                              params))
            break;
        for (rows.first(); !rows.eof(); rows.next())
            states.insert(rows.fieldText(QStringLiteral("TaskAutoID")), rows.fieldText(QStringLiteral("TaskStatus")));
    }
    if (states.isEmpty())
        return items;
    const QString pattern = m_context.language.text(QStringLiteral("Lang_Review_BlockState"));
    for (SchedulerItem& item : items) {
        const auto found = states.constFind(item.id);
        if (found == states.cend())
            continue;
        const QString state = pattern.arg(statusCaption(m_context.language, *found));
        item.location = item.location.isEmpty() ? state : item.location + QStringLiteral(", ") + state;
    }
    return items;
}

std::optional<BlockedTask> TimeBlocking::taskOfItem(TDM& dm, const QString& itemAutoId)
{
    if (itemAutoId.isEmpty())
        return std::nullopt;
    DataSet rows;
    if (!dm.OpenQueryInto(rows,
                          QStringLiteral("SELECT t.TaskID, t.TaskTitle, t.TaskStatus FROM TTask i JOIN ItemTask l ON "
                                         "l.ItemID = i.TaskID JOIN TTask t ON t.TaskID = l.TaskID WHERE i.TaskAutoID "
                                         "= ? ORDER BY i.TaskID LIMIT 1"),
                          {itemAutoId}) ||
        rows.recordCount() == 0)
        return std::nullopt;
    rows.first();
    return BlockedTask{rows.fieldByName(QStringLiteral("TaskID")).toLongLong(),
                       rows.fieldText(QStringLiteral("TaskTitle")).trimmed(),
                       rows.fieldText(QStringLiteral("TaskStatus"))};
}

bool TimeBlocking::blockTask(qint64 taskId, const QDateTime& at, bool allDay)
{
    TDM& dm = m_context.dm;
    DataSet task;
    if (!dm.OpenQueryInto(task, QStringLiteral("SELECT TaskTitle FROM TTask WHERE TaskID = ? AND TaskDisplay = 'Y'"),
                          {taskId}) ||
        task.recordCount() == 0) {
        m_lastError =
            dm.lastError().isEmpty() ? m_context.language.text(QStringLiteral("Lang_Review_TaskGone")) : dm.lastError();
        return false;
    }
    task.first();
    CalendarItem item;
    item.id = TDM::NewGuid();
    item.subject = task.fieldText(QStringLiteral("TaskTitle")).trimmed();
    if (allDay) {
        item.setAllDay(true);
        item.start = at.date().startOfDay();
        item.finish = at.date().addDays(1).startOfDay();
        item.state = int(ShowTimeAs::Free);
    } else {
        item.start = at;
        item.finish = at.addSecs(BlockSeconds);
    }
    bool ok = false;
    {
        // The item and its link last together or not at all.
        TDM::Transaction work(dm);
        ok = m_store.post(QString(), item);
        qint64 itemId = -1;
        if (ok) {
            DataSet made;
            ok = dm.OpenQueryInto(made, QStringLiteral("SELECT TaskID FROM TTask WHERE TaskAutoID = ?"), {item.id}) &&
                 made.recordCount() == 1;
            if (ok) {
                made.first();
                itemId = made.fieldByName(QStringLiteral("TaskID")).toLongLong();
            }
        }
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
    DataSet rows;
    const bool read = dm.OpenQueryInto(
        rows,
        QStringLiteral("SELECT t.TaskID, t.TaskTitle FROM ItemTask l JOIN TTask t ON t.TaskID = l.TaskID "
                       "JOIN TTask i ON i.TaskID = l.ItemID WHERE COALESCE(t.TaskStatus, '') NOT IN (?, ?) "
                       "GROUP BY t.TaskID, t.TaskTitle HAVING MAX(i.TaskEndDate) <= ? ORDER BY t.TaskID"),
        {QString(TaskState::Completed), QString(TaskState::Cancelled), DateText::fromDateTime(m_context.clock.now())});
    if (!read) {
        m_offering = false;
        return;
    }
    const QString section = QLatin1String(UserKeys::Task);
    const QString key = QLatin1String(UserKeys::TaskFinishOffered);
    const QList<qint64> offered = readIds(m_context.settings.ReadUserSetting(section, key, {}));
    QList<qint64> remembered;
    QList<std::pair<qint64, QString>> ask;
    for (rows.first(); !rows.eof(); rows.next()) {
        const qint64 id = rows.fieldByName(QStringLiteral("TaskID")).toLongLong();
        if (offered.contains(id))
            remembered.append(id);
        else if (ask.size() < MaxQuestions)
            ask.append({id, rows.fieldText(QStringLiteral("TaskTitle")).trimmed()});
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
        TDM::Transaction work(dm);
        const bool ok =
            dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = ?, OperateTime = ? WHERE TaskID = ?"),
                       {QString(TaskState::Completed), DateText::storedDate(m_context.clock.today()), id}) > 0 &&
            work.commit();
        if (ok)
            finished.append(id);
        else
            m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Review_FinishFailed")).arg(title) +
                                       QStringLiteral(": ") + dm.lastError());
    }
    m_offering = false;
    if (!finished.isEmpty()) {
        Q_EMIT LinkEvents::of(dm).tasksChanged(finished);
        Q_EMIT blocksChanged();
    }
}
