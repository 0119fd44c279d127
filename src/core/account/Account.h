#pragma once

#include "core/account/PasswordHash.h"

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

/// True when the connected database holds an account of that name; false too when it could not be read.
bool exists(TDM& dm, const QString& name);
/// The name of the connected database's account; empty when it has none, or, with error set, when it could not
/// be read.
QString name(TDM& dm, QString* error = nullptr);

/// Checks a typed password against every stored form of the account: the check of a form that takes it, else
/// the most telling reason why none did.
PasswordHash::Check verifyPassword(TDM& dm, const QString& typed);
/// Stores a new password, as its hash, for the account (every row of it), in one transaction.
bool setPassword(TDM& dm, const QString& password);

/// What a password check found.
struct SignIn
{
    enum class Result
    {
        Correct,
        Wrong,     ///< no account of that name takes the password
        TooCostly, ///< a stored form asks for more work than is checked
        Damaged,   ///< a stored form is no password hash
        ReadFailed ///< the account could not be read: see error
    };
    Result result = Result::Wrong;
    QString error;
    /// The password was right but its stored form is an old one that could not be replaced.
    bool rehashFailed = false;
};

/// Checks a typed password against the stored forms of the account name in the connected database. A right
/// password kept in the clear or with weak parameters is stored again in today's hash form, in one
/// transaction; when that fails the old form stays and the next check tries again.
SignIn checkPassword(TDM& dm, const QString& name, const QString& typed);
} // namespace Account
