/*
 * Keeps the open program and the reminder agent from both showing a folder's reminders, and turns
 * the agent's start at login on or off. Holder and prober meet only through lockPath, so it must
 * give both the same file for one folder. The autostart functions keep no state: apply writes
 * entryText to entryPath or removes that file.
 */
#include "core/reminders/ReminderAgentFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

// Only prepares the lock; nothing is claimed until hold().
ReminderClaim::ReminderClaim(const QString& dataFolder) : m_lock(std::make_unique<QLockFile>(lockPath(dataFolder)))
{
    // The claim lasts as long as its holder runs, however long that is.
    m_lock->setStaleLockTime(0);
}

ReminderClaim::~ReminderClaim() = default;

bool ReminderClaim::hold()
{
    // Asking isLocked first lets a holder call this again; the zero timeout means no waiting.
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool ReminderClaim::isHeld(const QString& dataFolder)
{
    QLockFile probe(lockPath(dataFolder));
    // Under the default limit of 30 seconds, a long-held claim could count as stale.
    probe.setStaleLockTime(0);
    // Only a lock held elsewhere counts as held; other errors, such as missing permission, give
    // false.
    if (!probe.tryLock(0))
        return probe.error() == QLockFile::LockFailedError;
    probe.unlock();
    return false;
}

QString ReminderClaim::lockPath(const QString& dataFolder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // Resolving links gives one claim per folder however it is reached; the result is empty for a
    // missing folder, so the cleaned path stands in.
    const QString folder = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((folder.isEmpty() ? QDir::cleanPath(dataFolder) : folder).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return runtime + QStringLiteral("/daycairn-reminders-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

QString ReminderAutostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/org.daycairn.Reminders.desktop");
}

// A path /opt/a$b becomes /opt/a\$b, then /opt/a\\$b in the file.
QString ReminderAutostart::entryText(const QString& executable)
{
    // Exec quoting of the desktop entry format: the path in double quotes, with ", `, $ and \ escaped.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // In the file's own escapes a backslash is written twice.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Daycairn reminders\n"
                          "Comment=Shows Daycairn's reminders while the program is closed\n"
                          "Exec=\"%1\" --reminders\n"
                          "Icon=org.daycairn.Daycairn\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted);
}

bool ReminderAutostart::apply(bool on, const QString& executable, QString* error)
{
    const QString path = entryPath();
    if (!on) {
        // An entry already absent counts as removed.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        *error = QStringLiteral("%1 could not be removed").arg(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("the folder of %1 could not be made").arg(path);
        return false;
    }
    QSaveFile file(path);
    // The file is replaced only at commit, so a failed write leaves an earlier entry intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(executable).toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
