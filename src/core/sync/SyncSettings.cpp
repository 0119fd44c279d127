/*
 * Moves the sync account between its fields and text values in one section of the user settings.
 * Loading checks the numbers and keeps the default where one does not parse or is out of range.
 * Both directions strip the login part from the server address, so a password typed there is not
 * written with it.
 */
#include "core/sync/SyncSettings.h"

#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"

#include <QDir>
#include <QUrl>

namespace {
QString read(const UserSettings& settings, const char* key, const QString& def = QString())
{
    return settings.ReadUserSetting(QLatin1String(UserKeys::Sync), QLatin1String(key), def);
}
} // namespace

SyncSettings SyncSettings::load(const UserSettings& settings)
{
    SyncSettings s;
    s.user = read(settings, UserKeys::SyncUser);
    QString user;
    s.server = withoutUserInfo(read(settings, UserKeys::SyncServer), &user);
    // A user name inside the address counts only when the user key is empty.
    if (s.user.isEmpty())
        s.user = user;
    s.eventsPath = read(settings, UserKeys::SyncEvents);
    s.tasksPath = read(settings, UserKeys::SyncTasks);
    bool ok = false;
    const int minutes = read(settings, UserKeys::SyncInterval, QString::number(s.intervalMinutes)).toInt(&ok);
    // "0" to "1440" are taken; "1441" or "abc" leave the default of 15.
    if (ok && minutes >= 0 && minutes <= 24 * 60)
        s.intervalMinutes = minutes;
    s.afterSave = read(settings, UserKeys::SyncAfterSave, QStringLiteral("1")) != QLatin1String("0");
    s.pinnedCertificate = read(settings, UserKeys::SyncCertificate).toLatin1();
    // Consent needs an exact "1", while syncing after a save is on for anything but "0".
    s.plainHttpAccepted = read(settings, UserKeys::SyncPlainHttp) == QLatin1String("1");
    const int seconds = read(settings, UserKeys::SyncTimeout, QString::number(s.timeoutSeconds)).toInt(&ok);
    if (ok && seconds >= 1 && seconds <= kMaxTimeoutSeconds)
        s.timeoutSeconds = seconds;
    return s;
}

bool SyncSettings::save(const UserSettings& settings) const
{
    const QString section = QLatin1String(UserKeys::Sync);
    const std::initializer_list<std::pair<const char*, QString>> values{
        {UserKeys::SyncServer, withoutUserInfo(server)},
        {UserKeys::SyncUser, user},
        {UserKeys::SyncEvents, eventsPath},
        {UserKeys::SyncTasks, tasksPath},
        {UserKeys::SyncInterval, QString::number(intervalMinutes)},
        {UserKeys::SyncAfterSave, afterSave ? QStringLiteral("1") : QStringLiteral("0")},
        {UserKeys::SyncCertificate, QString::fromLatin1(pinnedCertificate)},
        {UserKeys::SyncPlainHttp, plainHttpAccepted ? QStringLiteral("1") : QStringLiteral("0")},
        {UserKeys::SyncTimeout, QString::number(timeoutSeconds)},
    };
    for (const auto& [key, value] : values) {
        // Stops at the first failure; values written before it are not taken back.
        if (!settings.WriteUserSetting(section, QLatin1String(key), value))
            return false;
    }
    return true;
}

bool SyncSettings::configured() const
{
    return !server.isEmpty() && (!eventsPath.isEmpty() || !tasksPath.isEmpty());
}

QString SyncSettings::secretKey(const QString& dataFolder) const
{
    // A change of folder, user or server text gives another key, so a password kept under the old
    // one is no longer found. The path is made absolute and cleaned so that "data/" and
    // "data/../data" give the same key.
    return QStringLiteral("%1 %2@%3").arg(QDir::cleanPath(QDir(dataFolder).absolutePath()), user, server);
}

QString SyncSettings::withoutUserInfo(const QString& address, QString* user, QString* password)
{
    const QString trimmed = address.trimmed();
    QUrl url = QUrl::fromUserInput(trimmed);
    // Only an address that holds a user part is rewritten: the others stay as the user typed them.
    if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()) || !trimmed.contains(QLatin1Char('@')))
        return address;
    // The outputs are set only past this point; for an address returned as typed they keep what
    // the caller put in.
    if (user)
        *user = url.userName();
    if (password)
        *password = url.password();
    url.setUserInfo(QString());
    return url.toString();
}
