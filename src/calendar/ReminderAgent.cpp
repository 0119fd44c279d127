/*
 * Shows reminders for several data folders from one process, each folder with its own database,
 * settings, store and reminders. A timer drives poll, which closes folders that are no longer
 * listed or allowed, opens new ones, and pauses those claimed by the program. All folders share
 * one DesktopNotifications object, which has to outlive their reminders. Writes made by other
 * processes reach a folder through its watch, which reloads the store.
 */
#include "calendar/ReminderAgent.h"

#include "calendar/CalendarReminders.h"
#include "core/calendar/CalendarStore.h"
#include "core/reminders/DesktopNotifications.h"
#include "core/reminders/ReminderAgentFiles.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/RowVersion.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "shared/AppContext.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Writes of the program are looked for this often, so that its snoozes and dismissals show here soon.
constexpr int kForeignWritePollMs = 2000;
} // namespace

/// One data folder the agent shows: its own data module, settings, calendar store and reminders.
struct ReminderAgent::Folder
{
    // The context is built from this folder's dm and settings and takes the rest from the shared
    // base. Members are initialized in declaration order, so dm and settings must stay declared
    // above context.
    Folder(AppContext& base, const QString& folder)
        : path(folder), settings(base.prompter), context{base.program, base.language,      dm,
                                                         base.pf,      settings,           base.prompter,
                                                         base.clock,   base.folderChooser, base.urlOpener}
    {
        settings.setDataFolder(folder);
    }

    // Each step needs the one before: the store reads the open database, and the reminders work on
    // the loaded store. On false the folder is only partly set up and must be dropped, as poll
    // does.
    bool open(DesktopNotifications& notifications)
    {
        if (dm.OpenDatabase(ProgramSettings::databasePath(path)) != TDM::OpenResult::Opened)
            return false;
        store = std::make_unique<CalendarStore>(dm);
        if (!store->reload())
            return false;
        reminders = std::make_unique<CalendarReminders>(context, *store);
        reminders->setNotifications(&notifications);
        watch = std::make_unique<ForeignWriteWatch>(dm, kForeignWritePollMs);
        QObject::connect(watch.get(), &ForeignWriteWatch::writtenElsewhere, store.get(), &CalendarStore::reload);
        return true;
    }

    QString path;
    TDM dm;
    UserSettings settings;
    AppContext context;
    // These come after context, dm and settings so that they are destroyed before them, in the
    // order watch, reminders, store.
    std::unique_ptr<CalendarStore> store;
    std::unique_ptr<CalendarReminders> reminders;
    std::unique_ptr<ForeignWriteWatch> watch;
    bool held = false;
};

ReminderAgent::ReminderAgent(AppContext& base, QObject* parent)
    : QObject(parent), m_base(base), m_notifications(std::make_unique<DesktopNotifications>())
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &ReminderAgent::poll);
}

ReminderAgent::~ReminderAgent()
{
    // The reminders withdraw their notifications through the service object: they go first.
    m_folders.clear();
}

// The settings file is opened afresh on each call, so a permission withdrawn while the agent runs
// is noticed at the next poll. A missing entry counts as not allowed.
bool ReminderAgent::isAllowed(const QString& dataFolder)
{
    return IniFile(ProgramSettings::userSettingsPath(dataFolder))
        .readBool(QString::fromLatin1(UserKeys::Cal), QString::fromLatin1(UserKeys::CalReminderAgent), false);
}

// The first look is made directly because the timer fires only after a full interval.
void ReminderAgent::start()
{
    poll();
    m_poll.start();
}

void ReminderAgent::poll()
{
    const QStringList listed = m_base.program.listDataFolders().folders;
    // Folders no longer listed or no longer allowed are closed, their notifications taken back.
    std::erase_if(m_folders, [&](const std::unique_ptr<Folder>& folder) {
        return !listed.contains(folder->path) || !isAllowed(folder->path);
    });
    for (const QString& path : listed) {
        const bool known = std::any_of(m_folders.cbegin(), m_folders.cend(),
                                       [&](const std::unique_ptr<Folder>& folder) { return folder->path == path; });
        // A listed folder without a database file is passed over before any attempt to open it,
        // and is looked at again on the next poll.
        if (known || !isAllowed(path) || !QFileInfo::exists(ProgramSettings::databasePath(path)))
            continue;
        auto folder = std::make_unique<Folder>(m_base, path);
        // A folder that fails to open is not kept, so the next poll tries it again from scratch.
        if (!folder->open(*m_notifications))
            continue;
        connect(folder->reminders.get(), &CalendarReminders::openItemRequested, this, &ReminderAgent::programRequested);
        // The claim is applied before start, so a folder the program already holds begins paused
        // and does not show its reminders a second time.
        folder->held = ReminderClaim::isHeld(path);
        folder->reminders->setPaused(folder->held);
        folder->reminders->start();
        m_folders.push_back(std::move(folder));
    }
    // Folders opened in earlier polls get their claim refreshed here, which is how reminders pause
    // when the program takes a folder and resume when it lets go.
    for (const std::unique_ptr<Folder>& folder : m_folders) {
        folder->held = ReminderClaim::isHeld(folder->path);
        folder->reminders->setPaused(folder->held);
    }
}

// Answers from the claims as read at the last poll, so it can lag behind the program by up to one
// interval.
QStringList ReminderAgent::activeFolders() const
{
    QStringList active;
    for (const std::unique_ptr<Folder>& folder : m_folders) {
        if (!folder->held)
            active.append(folder->path);
    }
    return active;
}
