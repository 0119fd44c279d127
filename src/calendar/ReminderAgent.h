#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

struct AppContext;
class DesktopNotifications;

/// The reminder agent ("daycairn --reminders"): runs without the main window and shows the due reminders of
/// the data folders whose owners allowed it (CAL ReminderAgent in the folder's settings file, off by default,
/// because titles show without the password). A folder the open program runs on is left to the program
/// (ReminderClaim); the agent takes its reminders back when the program ends. Snooze and dismiss write to the
/// folder as in the program, which sees them as another process's writes.
class ReminderAgent final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderAgent)

public:
    /// How often the folders, their permission and the program's claims are looked at.
    static constexpr int PollMs = 2000;

    /// `base` gives the objects shared by all folders; each folder gets its own data module and settings.
    explicit ReminderAgent(AppContext& base, QObject* parent = nullptr);
    ~ReminderAgent() override;

    /// Looks at the folders at once, then every PollMs.
    void start();
    /// Looks at the folders: opens those newly allowed, closes those no longer allowed, pauses those the
    /// program holds.
    void poll();
    /// Data folders shown now (allowed, open, not held by the program).
    QStringList activeFolders() const;

    /// The data folder allows the agent to show its reminders.
    static bool isAllowed(const QString& dataFolder);

Q_SIGNALS:
    /// The user asked, from a reminder, to see an item: the program should be started.
    void programRequested();

private:
    struct Folder;
    AppContext& m_base;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::vector<std::unique_ptr<Folder>> m_folders;
    QTimer m_poll;
};
