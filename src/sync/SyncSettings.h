#pragma once

#include <QByteArray>
#include <QString>

class UserSettings;

/// The sync account of one user, kept in section SYNC of the per-user settings file. The server password
/// is not among them: it lives in the desktop's secret store (PasswordStore) or is asked for.
struct SyncSettings
{
    QString server;
    QString user;
    QString eventsPath;
    QString tasksPath;
    int intervalMinutes = 15; ///< 0: only at login and by hand
    bool afterSave = true;
    QByteArray pinnedCertificate; ///< SHA-256 (hex) of a certificate the user trusts for this server
    bool plainHttpAccepted = false;

    /// Reads the settings; missing keys take their defaults.
    static SyncSettings load(const UserSettings& settings);
    /// Writes every key; false when the file could not be saved.
    bool save(const UserSettings& settings) const;
    /// A server and at least one collection are chosen.
    bool configured() const;
    /// The name of the password in the secret store: account folder, server and user.
    QString secretKey(const QString& dataFolder) const;
};
