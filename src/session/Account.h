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

/// The outcome of making an account.
struct CreateResult
{
    int failedCopy = 0;    ///< as in CopyResult
    std::error_code error; ///< the system's error of the failed copy
    QString storeError;    ///< why the database could not be opened or the account row not stored
    bool ok() const { return failedCopy == 0 && storeError.isEmpty(); }
};

/// Makes dataFolder an account: the template database, the account row in one transaction, then the
/// template settings file. On any failure every file this call made is removed again and a settings file
/// that was there before is left as it was, so that the next attempt starts from the same folder.
/// The database is closed again in every case.
CreateResult create(TDM& dm, const ProgramSettings& program, const QString& dataFolder, const QString& name,
                    const QString& password);
} // namespace Account
