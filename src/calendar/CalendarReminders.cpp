#include "calendar/CalendarReminders.h"

#include "calendar/FormReminders.h"
#include "core/calendar/CalendarStore.h"
#include "core/calendar/Recurrence.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/reminders/DesktopNotifications.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "shared/AppContext.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
// Rows written by the task editor carry the zero date (30 December 1899) where no moment is meant.
bool isMoment(const QDateTime& when)
{
    return when.isValid() && when.date() > QDate(1899, 12, 30);
}

qint64 minutesInSeconds(int minutes)
{
    return qint64(minutes) * 60;
}

// When the item's reminder is due: its RemindTime, or, when that holds no moment, start minus the minutes.
QDateTime reminderMoment(const CalendarItem& item)
{
    if (isMoment(item.reminderDate))
        return item.reminderDate;
    if (!item.start.isValid())
        return {};
    return item.start.addSecs(-minutesInSeconds(item.reminderMinutes));
}

// The first occurrence of a series as the calendar expands it: all-day series from the midnight of their first day.
QDateTime firstStart(const CalendarItem& pattern)
{
    return pattern.isAllDay() ? pattern.start.date().startOfDay() : pattern.start;
}

// How many occurrences are asked for at a time.
constexpr int kBatch = 64;
// A series whose next shown occurrence lies further out than this many occurrences counts as ended.
constexpr int kMostOccurrencesWalked = 100000;
// Batches asked for in one look-up, each at most one expansion's work.
constexpr int kMostRounds = 200;
const QDateTime kFarFuture = QDate(9999, 12, 31).startOfDay();

// The first moment after an occurrence's start at which a later occurrence may start.
QDateTime after(const QDateTime& start, bool allDay)
{
    return allDay ? start.date().addDays(1).startOfDay() : start.addMSecs(1);
}
} // namespace

CalendarReminders::CalendarReminders(AppContext& context, CalendarStore& store, QWidget* windowParent, QObject* parent)
    : QObject(parent), m_context(context), m_store(store), m_windowParent(windowParent),
      m_window(new TFormReminders(windowParent))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CalendarReminders::check);
    m_locked = [windowParent] { return windowParent && windowParent->isHidden(); };
    // Items written anywhere (the editor, the calendar, this window) may change what is due; once started,
    // the check runs again as soon as the writer has finished.
    connect(&m_store, &CalendarStore::changed, this, [this] {
        if (m_timer.isActive())
            m_timer.start(0);
    });
    if (m_windowParent)
        m_windowParent->installEventFilter(this);
    connect(m_window, &TFormReminders::openRequested, this, &CalendarReminders::openItemRequested);
    connect(m_window, &TFormReminders::dismissRequested, this, &CalendarReminders::windowDismiss);
    connect(m_window, &TFormReminders::snoozeRequested, this, &CalendarReminders::windowSnooze);
}

CalendarReminders::~CalendarReminders()
{
    // Notifications would outlive the program: they go with it.
    withdrawNotifications();
    delete m_window.data();
}

TFormReminders* CalendarReminders::window() const
{
    return m_window;
}

bool CalendarReminders::eventFilter(QObject* watched, QEvent* event)
{
    // The main window hides while it waits for the password: the reminders go with it, and all of them count
    // as new when it shows again.
    if (watched == m_windowParent && event->type() == QEvent::Hide && m_window && m_locked()) {
        m_window->hide();
        m_known.clear();
    }
    return QObject::eventFilter(watched, event);
}

void CalendarReminders::start()
{
    check();
}

void CalendarReminders::check()
{
    m_timer.stop();
    if (!m_window)
        return;
    // While the main window waits for the password, nothing of the calendar shows.
    if (m_paused || m_locked()) {
        m_window->hide();
        withdrawNotifications();
        scheduleNextCheck();
        return;
    }
    const QDateTime now = m_context.clock.now();
    const QList<CalendarReminder> due = dueReminders();
    m_due = due;
    const Display chosen = display();
    const bool notifying = chosen != Display::Window && m_notifications && m_notifications->isAvailable();
    const bool windowing = chosen != Display::Notification || !notifying;
    if (notifying)
        notify(due);
    else
        withdrawNotifications();
    QSet<QString> ids;
    for (const CalendarReminder& reminder : due)
        ids.insert(reminder.shownId);
    const bool fresh = !(ids - m_known).isEmpty();
    m_known = ids;
    m_window->setReminders(due, now);
    if (due.isEmpty() || !windowing) {
        m_window->close();
    } else if (fresh) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    scheduleNextCheck();
}

QList<CalendarReminder> CalendarReminders::dueReminders() const
{
    const QDateTime now = m_context.clock.now();
    QList<CalendarReminder> due;
    for (const CalendarItem& item : m_store.reminderItems()) {
        if (!item.hasReminder())
            continue;
        const QDateTime moment = reminderMoment(item);
        if (!moment.isValid() || moment > now)
            continue;
        switch (item.eventType) {
        case CalendarEventType::Single:
        case CalendarEventType::ChangedOccurrence:
            due.append({item.id, item.id, item.subject, item.location, item.start, item.isAllDay(), false});
            break;
        case CalendarEventType::Pattern:
            if (const std::optional<Occurrence> occurrence = dueOccurrence(item, now))
                due.append({CalendarStore::occurrenceId(item.id, occurrence->index), item.id, item.subject,
                            item.location, occurrence->start, item.isAllDay(), true});
            break;
        default:
            break;
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const CalendarReminder& a, const CalendarReminder& b) { return a.start < b.start; });
    return due;
}

QList<CalendarReminder> CalendarReminders::upcomingReminders(int most) const
{
    const QDateTime now = m_context.clock.now();
    QList<std::pair<QDateTime, CalendarReminder>> coming;
    for (const CalendarItem& item : m_store.reminderItems()) {
        const QDateTime moment = reminderMoment(item);
        if (!item.hasReminder() || !moment.isValid() || moment <= now ||
            item.eventType == CalendarEventType::Exception || item.eventType == CalendarEventType::Occurrence)
            continue;
        const bool series = item.eventType == CalendarEventType::Pattern;
        // A series' reminder moment belongs to the occurrence that many minutes later.
        const QDateTime start = series ? moment.addSecs(minutesInSeconds(item.reminderMinutes)) : item.start;
        coming.append({moment, {item.id, item.id, item.subject, item.location, start, item.isAllDay(), series}});
    }
    std::stable_sort(coming.begin(), coming.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CalendarReminder> result;
    for (qsizetype i = 0; i < coming.size() && i < most; ++i)
        result.append(coming.at(i).second);
    return result;
}

QDateTime CalendarReminders::nextDueMoment() const
{
    const QDateTime now = m_context.clock.now();
    QDateTime next;
    for (const CalendarItem& item : m_store.reminderItems()) {
        const QDateTime moment = reminderMoment(item);
        if (item.hasReminder() && moment.isValid() && moment > now && (!next.isValid() || moment < next))
            next = moment;
    }
    return next;
}

bool CalendarReminders::dismiss(const QList<CalendarReminder>& reminders)
{
    return write(reminders, true, 0);
}

bool CalendarReminders::snooze(const QList<CalendarReminder>& reminders, int minutes)
{
    return write(reminders, false, minutes);
}

bool CalendarReminders::write(const QList<CalendarReminder>& reminders, bool dismissing, int minutes)
{
    const QDateTime now = m_context.clock.now();
    bool ok = true;
    QString reason;
    {
        // Dismissing or snoozing several reminders is one change: all of them or none.
        TDM::Transaction work(m_context.dm);
        QSet<QString> written;
        for (const CalendarReminder& reminder : reminders) {
            // A series lists one reminder; a second one for the same row would undo the first's move.
            if (written.contains(reminder.rowId))
                continue;
            written.insert(reminder.rowId);
            std::optional<CalendarItem> item = m_store.storedItem(reminder.rowId);
            if (!item)
                continue;
            if (!dismissing) {
                item->reminderDate = now.addSecs(minutesInSeconds(minutes));
            } else if (reminder.series) {
                // The next reminder of the series is the first one still to come, after the occurrence shown.
                const QDateTime after = std::max(reminder.start, now.addSecs(minutesInSeconds(item->reminderMinutes)));
                if (const std::optional<Occurrence> next = occurrenceAfter(*item, after))
                    item->reminderDate = next->start.addSecs(-minutesInSeconds(item->reminderMinutes));
                else
                    item->setReminder(false);
            } else {
                item->setReminder(false);
            }
            if (!m_store.post(reminder.rowId, *item)) {
                ok = false;
                break;
            }
        }
        ok = ok && work.commit();
        if (!ok)
            reason = m_context.dm.lastError().isEmpty() ? m_store.lastError() : m_context.dm.lastError();
    }
    if (!ok) {
        m_store.reload();
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + u'\n' +
                                   QStringLiteral("The reminders were not changed: %1").arg(reason));
    }
    return ok;
}

std::optional<CalendarReminders::Occurrence> CalendarReminders::dueOccurrence(const CalendarItem& pattern,
                                                                              const QDateTime& now) const
{
    const QDateTime first = firstStart(pattern);
    // The store's expansion: what it counted for the views is not counted again.
    const Recurrence::Series series = m_store.seriesOf(pattern.id);
    // An occurrence's reminder has come when it starts no later than now plus the reminder minutes.
    const QDateTime to = now.addSecs(minutesInSeconds(pattern.reminderMinutes)).addMSecs(1);
    // A counted series goes on counting a step further at every check; until it reaches the moment the latest
    // occurrence is not known.
    series.between(first, to, 1);
    if (!series.isExpandedUntil(to))
        return std::nullopt;
    // The latest such occurrence is looked for close to that moment first, in growing windows; the whole
    // series only when the nearer windows hold none that is shown. Windows are read a batch at a time.
    for (const qint64 seconds : {qint64(60), qint64(3600), qint64(2 * 86400), qint64(40 * 86400), qint64(400 * 86400),
                                 qint64(4000 * 86400), qint64(0)}) {
        const QDateTime from = seconds == 0 ? first : std::max(first, to.addSecs(-seconds));
        std::optional<Occurrence> latest;
        QDateTime cursor = from;
        for (int round = 0; round < kMostRounds && cursor < to; ++round) {
            const QList<Recurrence::Occurrence> found = series.between(cursor, to, kBatch);
            for (auto it = found.crbegin(); it != found.crend(); ++it) {
                if (isPlainOccurrence(pattern.id, it->index)) {
                    latest = Occurrence{it->index, it->start};
                    break;
                }
            }
            if (found.size() < kBatch)
                break;
            cursor = after(found.last().start, pattern.isAllDay());
        }
        if (latest)
            return latest;
        if (from == first)
            break;
    }
    return std::nullopt;
}

std::optional<CalendarReminders::Occurrence> CalendarReminders::occurrenceAfter(const CalendarItem& pattern,
                                                                                const QDateTime& after) const
{
    const Recurrence::Series series = m_store.seriesOf(pattern.id);
    QDateTime cursor = after;
    int walked = 0;
    for (int round = 0; round < kMostRounds && walked < kMostOccurrencesWalked; ++round) {
        const QList<Recurrence::Occurrence> batch = series.between(cursor, kFarFuture, kBatch);
        bool advanced = false;
        for (const Recurrence::Occurrence& occurrence : batch) {
            // All-day series are looked up by whole days, which may bring back starts already passed.
            if (occurrence.start <= cursor)
                continue;
            if (isPlainOccurrence(pattern.id, occurrence.index))
                return Occurrence{occurrence.index, occurrence.start};
            cursor = occurrence.start;
            advanced = true;
            ++walked;
        }
        // A counted series may not have been counted that far yet: the next round counts on.
        if (!advanced && series.isExpandedUntil(kFarFuture))
            break;
    }
    return std::nullopt;
}

bool CalendarReminders::isPlainOccurrence(const QString& patternId, int index) const
{
    const std::optional<CalendarItem> item = m_store.itemForShownId(CalendarStore::occurrenceId(patternId, index));
    return item && item->eventType == CalendarEventType::Occurrence;
}

void CalendarReminders::scheduleNextCheck()
{
    qint64 wait = CheckIntervalMs;
    const QDateTime next = nextDueMoment();
    if (next.isValid())
        wait = std::clamp<qint64>(m_context.clock.now().msecsTo(next), 250, CheckIntervalMs);
    m_timer.start(int(wait));
}

void CalendarReminders::windowDismiss(const QList<CalendarReminder>& reminders)
{
    dismiss(reminders);
    check();
}

void CalendarReminders::windowSnooze(const QList<CalendarReminder>& reminders, int minutes)
{
    snooze(reminders, minutes);
    check();
}

void CalendarReminders::setNotifications(DesktopNotifications* notifications)
{
    m_notifications = notifications;
    if (!notifications)
        return;
    connect(notifications, &DesktopNotifications::actionInvoked, this, &CalendarReminders::notificationActionInvoked);
    // A service that goes leaves the reminders to the window, which shows all of them as new.
    connect(notifications, &DesktopNotifications::availabilityChanged, this, [this] {
        m_known.clear();
        m_notified.clear();
        if (m_timer.isActive())
            m_timer.start(0);
    });
}

CalendarReminders::Display CalendarReminders::display() const
{
    const int value = IniFile(m_context.settings.filePath())
                          .readInteger(QString::fromLatin1(UserKeys::Cal),
                                       QString::fromLatin1(UserKeys::CalReminderDisplay), int(Display::Notification));
    return value >= int(Display::Window) && value <= int(Display::Both) ? Display(value) : Display::Notification;
}

void CalendarReminders::notify(const QList<CalendarReminder>& due)
{
    QList<DesktopNotifications::Action> actions;
    for (const int minutes : NotificationSnoozes)
        actions.append(
            {QStringLiteral("snooze-%1").arg(minutes), tr("Snooze %1").arg(TFormReminders::durationText(minutes))});
    actions.append({QStringLiteral("dismiss"), tr("Dismiss")});
    actions.append({QString::fromLatin1(DesktopNotifications::DefaultAction), tr("Open")});
    QSet<QString> ids;
    for (const CalendarReminder& reminder : due) {
        ids.insert(reminder.shownId);
        if (m_notified.contains(reminder.shownId))
            continue;
        QString body = reminder.allDay ? DateText::fromDate(reminder.start.date())
                                       : DateText::fromDateTime(reminder.start).left(16);
        if (!reminder.location.isEmpty())
            body += u'\n' + reminder.location;
        m_notifications->notify(reminder.shownId, reminder.subject, body, actions);
    }
    for (const QString& gone : m_notified - ids)
        m_notifications->close(gone);
    m_notified = ids;
}

void CalendarReminders::setLockedTest(std::function<bool()> locked)
{
    m_locked = std::move(locked);
}

void CalendarReminders::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // Taken back over, every due reminder is new again.
    m_known.clear();
    if (m_timer.isActive())
        m_timer.start(0);
}

void CalendarReminders::withdrawNotifications()
{
    if (m_notifications) {
        for (const QString& id : std::as_const(m_notified))
            m_notifications->close(id);
    }
    m_notified.clear();
}

void CalendarReminders::notificationActionInvoked(const QString& shownId, const QString& key)
{
    const auto it = std::find_if(m_due.cbegin(), m_due.cend(),
                                 [&](const CalendarReminder& reminder) { return reminder.shownId == shownId; });
    if (it == m_due.cend())
        return;
    const CalendarReminder reminder = *it;
    if (key == QLatin1String("dismiss")) {
        windowDismiss({reminder});
    } else if (key == QLatin1String(DesktopNotifications::DefaultAction)) {
        Q_EMIT openItemRequested(shownId);
    } else {
        for (const int minutes : NotificationSnoozes) {
            if (key == QStringLiteral("snooze-%1").arg(minutes))
                windowSnooze({reminder}, minutes);
        }
    }
}
