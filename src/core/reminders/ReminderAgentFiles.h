#pragma once

#include <QString>

#include <memory>

class QLockFile;

/// The claim on a data folder's reminders: the open program holds it while it runs on the folder, so that the
/// reminder agent, which shows the folder's reminders only while nobody holds it, never shows them a second time.
/// The claim is a lock file in the user's runtime folder, named after the data folder; a process that ended
/// leaves no claim behind.
class ReminderClaim final
{
public:
    explicit ReminderClaim(const QString& dataFolder);
    ~ReminderClaim();
    ReminderClaim(const ReminderClaim&) = delete;
    ReminderClaim& operator=(const ReminderClaim&) = delete;

    /// Takes the claim; false when another process holds it.
    bool hold();
    /// Some process holds the claim now.
    static bool isHeld(const QString& dataFolder);
    /// The lock file of a data folder's claim.
    static QString lockPath(const QString& dataFolder);

private:
    std::unique_ptr<QLockFile> m_lock;
};

/// The XDG autostart entry that starts the reminder agent ("EXECUTABLE --reminders") at login, in
/// $XDG_CONFIG_HOME/autostart.
namespace ReminderAutostart {
/// The entry's file.
QString entryPath();
/// The entry's text for this executable.
QString entryText(const QString& executable);
/// Writes or removes the entry; false with `error` set when the file could not be written or removed.
bool apply(bool on, const QString& executable, QString* error);
} // namespace ReminderAutostart
