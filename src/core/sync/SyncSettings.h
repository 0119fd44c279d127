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
    /// The longest one request to the server may take, in seconds.
    int timeoutSeconds = 120;
    static constexpr int kMaxTimeoutSeconds = 3600;

    /// Reads the settings; missing keys take their defaults.
    static SyncSettings load(const UserSettings& settings);
    /// Writes every key; false when the file could not be saved.
    bool save(const UserSettings& settings) const;
    /// A server and at least one collection are chosen.
    bool configured() const;
    /// The name of the password in the secret store: account folder, server and user.
    QString secretKey(const QString& dataFolder) const;

    /// A typed server address without its user part ("https://ann:pw@host/" gives "https://host/"); the user
    /// name it held goes to user, its password to password. Addresses are kept without them so that no
    /// password reaches the settings file or its backups.
    static QString withoutUserInfo(const QString& address, QString* user = nullptr, QString* password = nullptr);
};
