#pragma once

#include <QString>
#include <optional>

/// Server passwords in the desktop's secret store (QtKeychain: Secret Service or KWallet). Where no
/// secret store runs, reads give nothing and writes fail: the password is then asked for, never written
/// to a file. Each call waits for the store in a local event loop, on the window's thread only.
class PasswordStore final
{
public:
    /// The password under key; nullopt when none is stored or no store is available.
    static std::optional<QString> read(const QString& key);
    /// Keeps the password under key; false with the store's words when it could not.
    static bool write(const QString& key, const QString& password, QString* error);
    static void remove(const QString& key);
    /// Keeps a password in memory for the run of the program, where no secret store takes it.
    static void keepForRun(const QString& key, const QString& password);
};
