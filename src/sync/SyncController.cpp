/*
 * Runs calendar syncs on a worker thread, one at a time, started by the user's command, a minute
 * timer or a delay after local writes. start() gathers settings and password on the window's
 * thread, and the worker then opens its own database connection and does the network work. Its
 * result comes back as a queued call to finish(), which updates the status, asks the user where
 * needed and may start again. A non-null m_thread marks a running sync, and m_stop is how the
 * window's thread tells the worker to end.
 */
#include "sync/SyncController.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/SyncStateStore.h"
#include "core/storage/UserSettings.h"
#include "core/sync/DavHttp.h"
#include "core/sync/PasswordStore.h"
#include "core/sync/SyncMessages.h"
#include "core/sync/SyncRunner.h"
#include "shared/AppContext.h"
#include "widgets/pictures/Pictures.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QToolBar>

namespace {
constexpr int kWatchMs = 3000;
// Counted from the watch tick that noticed the write, so a single save is followed by a sync
// roughly 5 to 8 seconds later.
constexpr int kAfterSaveMs = 5000;
/// A collection path that asks for a calendar to be made at the next sync.
const QString kMakeNew = QStringLiteral("+");

// Groups hex digits into pairs for reading: "a1b2c3" becomes "A1:B2:C3". An odd last digit is
// dropped.
QString spaced(const QByteArray& hex)
{
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs.append(QString::fromLatin1(hex.mid(i, 2)).toUpper());
    return pairs.join(QLatin1Char(':'));
}
} // namespace

std::optional<QString> DialogPasswordAsker::askPassword(const QString& prompt)
{
    bool ok = false;
    const QString password =
        QInputDialog::getText(m_parent, QStringLiteral("Daycairn"), prompt, QLineEdit::Password, QString(), &ok);
    // An empty entry counts as a cancel, so the caller does not start another sync with no
    // password.
    if (!ok || password.isEmpty())
        return std::nullopt;
    return password;
}

SyncController::SyncController(AppContext& context, SyncPasswordAsker& asker, QObject* parent)
    : QObject(parent), m_context(context), m_asker(asker)
{
    m_minutes.setInterval(60 * 1000);
    connect(&m_minutes, &QTimer::timeout, this, &SyncController::minuteTick);
    m_minutes.start();
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &SyncController::watchTick);
    m_watch.start();
    m_afterSave.setSingleShot(true);
    m_afterSave.setInterval(kAfterSaveMs);
    connect(&m_afterSave, &QTimer::timeout, this, [this] { start(Trigger::AfterSave); });
    m_action = new QAction(this);
    m_action->setObjectName(QStringLiteral("SyncNow"));
    // Needs m_action, so it comes after the action is made.
    ApplyLanguage();
    m_action->setIcon(Pictures::icon(QStringLiteral("view-refresh")));
    connect(m_action, &QAction::triggered, this, &SyncController::syncActionTriggered);
}

// Called when a sync starts and ends too, since the caption depends on m_thread.
void SyncController::ApplyLanguage()
{
    // While a sync runs the command stops it.
    const char* caption = m_thread ? "Lang_Sync_Stop" : "Lang_Sync_Now";
    m_action->setText(text(caption));
    // The toolbars show the caption without the access key the menu gives it.
    m_action->setIconText(text(caption));
}

SyncController::~SyncController()
{
    // The worker uses this object and its stop flag, so it must have ended before the members go.
    // A result it has queued by then is dropped together with the object.
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

QString SyncController::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

void SyncController::attach(QMainWindow& window, QMenu& menu, const QList<QToolBar*>& toolbars)
{
    // Places the command second in the menu. With fewer than two entries value(1) is null, and the
    // action goes to the end.
    menu.insertAction(menu.actions().value(1), m_action);
    for (QToolBar* bar : toolbars)
        bar->addAction(m_action);
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("SyncStatus"));
    window.statusBar()->addPermanentWidget(label);
    m_label = label;
    // Shows a status that was set before there was a label.
    label->setText(m_status);
}

void SyncController::setStatus(const QString& text)
{
    m_status = text;
    if (m_label)
        m_label->setText(text);
    Q_EMIT statusChanged(text);
}

void SyncController::syncActionTriggered()
{
    if (m_thread) {
        // The network waits notice within a tenth of a second; the sync then ends as stopped.
        m_stop = true;
        // Without this, writes noted during the sync would start a new one soon after the user
        // stopped it.
        m_pending = false;
        return;
    }
    start(Trigger::User);
}

void SyncController::minuteTick()
{
    const SyncSettings settings = SyncSettings::load(m_context.settings);
    // With an interval of 15, the fifteenth tick starts a sync. The count is reset in start() only
    // once a sync really begins, so a tick that meets a running sync or a closed database is tried
    // again a minute later.
    if (settings.intervalMinutes > 0 && ++m_minutesSince >= settings.intervalMinutes)
        start(Trigger::Timer);
}

// Compares the database's write count with the last one seen. If 12 was seen and 14 is read,
// something was saved and the delay begins. The first reading only sets the baseline, and a
// negative count is ignored.
void SyncController::watchTick()
{
    if (!m_context.dm.isConnected())
        return;
    const qint64 writes = SyncStateStore(m_context.dm).localWrites();
    if (writes < 0 || writes == m_seenWrites)
        return;
    const bool first = m_seenWrites < 0;
    // Updated before the settings are looked at, so writes made while syncing after a save is off,
    // or while offline, do not set off a sync later.
    m_seenWrites = writes;
    if (first)
        return;
    const SyncSettings settings = SyncSettings::load(m_context.settings);
    if (!settings.afterSave || !settings.configured() || m_offline)
        return;
    if (isRunning())
        m_pending = true;
    else
        m_afterSave.start();
}

void SyncController::start(Trigger trigger)
{
    if (m_thread) {
        // Only a sync after a save is remembered for later; a request from another trigger is
        // dropped while one runs.
        m_pending = m_pending || trigger == Trigger::AfterSave;
        return;
    }
    const SyncSettings settings = SyncSettings::load(m_context.settings);
    if (!settings.configured() || !m_context.dm.isConnected()) {
        // Timer, login and after-save syncs give up without a message.
        if (trigger == Trigger::User)
            m_context.prompter.information(text("Lang_Sync_ErrNotConfigured"));
        return;
    }
    const QString path = m_context.dm.databasePath();
    const QString key = settings.secretKey(m_context.settings.dataFolder());
    // The secret store is read here: its library serves the window's thread only.
    const QString known = m_password.isEmpty() ? PasswordStore::read(key).value_or(QString()) : m_password;
    // Cleared before the thread exists, or a stop meant for the last sync would end this one.
    m_stop = false;
    m_minutesSince = 0;
    setStatus(text("Lang_Sync_Running"));
    m_thread = QThread::create([this, settings, known, path, trigger] {
        // A copy of its own, because the paths of newly made calendars are written into it and
        // finish() saves them from there.
        SyncSettings used = settings;
        SyncResult result;
        const QString password = known;
        auto progress = [this](const QString&, int done, int total) {
            if (total <= 0)
                return;
            // Widgets belong to the window's thread, so the worker posts the text instead of
            // setting it.
            QMetaObject::invokeMethod(
                this, [this, done, total] { setStatus(text("Lang_Sync_Progress").arg(done).arg(total)); },
                Qt::QueuedConnection);
        };
        // A Qt SQL connection may be used only in the thread that made it, so the worker cannot
        // share the window's.
        TDM dm;
        if (password.isEmpty()) {
            result.error.kind = SyncError::Kind::NoPassword;
        } else if (dm.OpenDatabase(path) != TDM::OpenResult::Opened) {
            result.error.kind = SyncError::Kind::LocalFailure;
            result.error.detail = dm.lastError();
        } else {
            bool ready = true;
            // Replaces each "+" with the path of a calendar made now. The first step that fails
            // skips the rest and the sync itself, and its error becomes the result.
            if (used.eventsPath == kMakeNew || used.tasksPath == kMakeNew) {
                DavHttp http(SyncRunner::account(used, password), &m_stop);
                CalDavClient client(http);
                CalDavClient::Discovery found;
                ready = client.discover(&found);
                if (ready && used.eventsPath == kMakeNew)
                    ready = client.makeCalendar(found.homeSet, QStringLiteral("Daycairn"), QStringLiteral("VEVENT"),
                                                &used.eventsPath);
                if (ready && used.tasksPath == kMakeNew)
                    ready = client.makeCalendar(found.homeSet, QStringLiteral("Daycairn tasks"),
                                                QStringLiteral("VTODO"), &used.tasksPath);
                if (!ready)
                    result.error = client.error();
            }
            if (ready)
                result = SyncRunner::run(dm, used, password, &m_stop, progress);
            dm.CloseDatabase();
        }
        QMetaObject::invokeMethod(
            this,
            [this, result, used, trigger, password] {
                // Kept unless the password itself was the problem; a sync that failed for another
                // reason, such as no connection, does not make the user type it again.
                if (result.error.kind != SyncError::Kind::NoPassword &&
                    result.error.kind != SyncError::Kind::WrongPassword)
                    m_password = password;
                finish(result, used, trigger);
            },
            Qt::QueuedConnection);
    });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
    // m_thread is set now, so the caption turns to the stop command.
    ApplyLanguage();
}

void SyncController::finish(const SyncResult& result, const SyncSettings& used, Trigger trigger)
{
    // Cleared before anything else, because start() refuses to run while it is set and the dialogs
    // below let timers fire. The thread object deletes itself once it has finished.
    m_thread = nullptr;
    ApplyLanguage();
    if (m_context.dm.isConnected())
        m_seenWrites = SyncStateStore(m_context.dm).localWrites();
    const bool byUser = trigger == Trigger::User || trigger == Trigger::Login;
    // Loaded again, as the settings may have changed while the sync ran; only the fields set below
    // differ from what is stored.
    SyncSettings saved = SyncSettings::load(m_context.settings);
    const QString host = QUrl::fromUserInput(used.server).host();
    const QString message = SyncMessages::error(m_context.language, result.error, host);
    // Queued, so the new sync starts after this method has returned and finished has been emitted
    // for the old one.
    auto again = [this, trigger] {
        QMetaObject::invokeMethod(
            this, [this, trigger] { start(trigger); }, Qt::QueuedConnection);
    };
    // While set, writes start no sync; the timer and the user's command still try, and the next
    // result sets it anew.
    m_offline = result.error.kind == SyncError::Kind::Unreachable;
    switch (result.error.kind) {
    case SyncError::Kind::None:
        // Calendars made at this sync are the ones from now on.
        if (saved.eventsPath == kMakeNew || saved.tasksPath == kMakeNew) {
            saved.eventsPath = used.eventsPath;
            saved.tasksPath = used.tasksPath;
            saved.save(m_context.settings);
        }
        setStatus(
            SyncMessages::done(m_context.language, result, QTime::currentTime().toString(QStringLiteral("HH:mm"))));
        if (byUser && !result.conflicts.isEmpty())
            m_context.prompter.information(m_status);
        break;
    case SyncError::Kind::Unreachable:
        // Offline is a state, not a failure: said in the status bar only.
        setStatus(text("Lang_Sync_Offline"));
        break;
    case SyncError::Kind::Cancelled:
        // The user stopped it: nothing to warn about.
        setStatus(message);
        break;
    case SyncError::Kind::NoPassword:
    case SyncError::Kind::WrongPassword:
        // Forgets the refused password, so a later start reads the store again unless the user
        // types a new one here.
        m_password.clear();
        setStatus(message);
        if (byUser) {
            if (result.error.kind == SyncError::Kind::WrongPassword)
                m_context.prompter.warning(message);
            const std::optional<QString> typed =
                m_asker.askPassword(text("Lang_Sync_AskPassword").arg(used.user, host));
            if (typed) {
                m_password = *typed;
                again();
            }
        }
        break;
    case SyncError::Kind::Untrusted:
        setStatus(message);
        if (byUser &&
            m_context.prompter.askYesNo(
                text("Lang_Sync_AskTrust").arg(result.error.certificateText, spaced(result.error.certificate))) ==
                Prompter::Answer::Yes) {
            // start() loads the settings afresh, so the answer takes effect only if it was saved;
            // otherwise the same question would come back.
            saved.pinnedCertificate = result.error.certificate;
            if (saved.save(m_context.settings))
                again();
        }
        break;
    case SyncError::Kind::PlainHttpRefused:
        setStatus(message);
        if (byUser &&
            m_context.prompter.askYesNo(text("Lang_Sync_AskPlainHttp").arg(used.server)) == Prompter::Answer::Yes) {
            saved.plainHttpAccepted = true;
            if (saved.save(m_context.settings))
                again();
        }
        break;
    default:
        setStatus(message);
        // Stricter than byUser: after a login sync the error stays in the status bar.
        if (trigger == Trigger::User)
            m_context.prompter.warning(message);
        break;
    }
    Q_EMIT finished(result);
    // When offline the request stays noted, and a later sync that reaches the server picks it up
    // here.
    if (m_pending && !m_offline) {
        m_pending = false;
        m_afterSave.start();
    }
}
