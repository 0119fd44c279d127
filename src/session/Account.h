#pragma once

#include <QString>
#include <system_error>

class ProgramSettings;
class TDM;

/// Making the files of a new account: copies of the templates in the program's Data folder, and the account row.
namespace Account {
/// Which copy failed, and the system's error.
struct CopyResult
{
    int failedCopy = 0; ///< 0 none, 1 the database, 2 the settings file
    std::error_code error;
};

/// Copies the template database and settings file into a data folder, readable and writable by the owner only.
/// An existing database is never replaced: it may hold another account's records.
CopyResult copyTemplates(const ProgramSettings& program, const QString& dataFolder);
/// Adds the account row, the password stored as its hash, to the connected database; false when it was not stored.
bool addAccount(TDM& dm, const QString& name, const QString& password);
} // namespace Account
