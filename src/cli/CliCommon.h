#pragma once

#include "core/account/PasswordHash.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

class TDM;

/// What every command shares: argument parsing, messages, the password and the account check.
namespace Cli {
/// Exit statuses.
enum Status
{
    Success = 0,
    Failed = 1,   ///< the work itself failed (a damaged file, a write error)
    Usage = 2,    ///< unknown command, bad or missing arguments
    Denied = 3,   ///< wrong password or no such account
    NoFolder = 4, ///< the data folder or its database is not there
};

/// The options the commands share.
QCommandLineOption folderOption();
QCommandLineOption userOption();
QCommandLineOption outputOption();

/// Sets up parser for a command (description, --help, the given options and positional arguments) and
/// parses arguments. Returns an exit status when the command is done already (--help shown, bad
/// arguments told), nullopt when the command should run.
std::optional<int> parse(QCommandLineParser& parser, const QString& command, const QString& description,
                         const QList<QCommandLineOption>& options, const QStringList& arguments);
/// The value of a required option, or a usage error told on standard error (nullopt).
std::optional<QString> required(const QCommandLineParser& parser, const QCommandLineOption& option);

/// Writes "daycairn-cli: reason" as one line on standard error and gives status back.
int fail(const QString& reason, int status);
/// Writes one line on standard output.
void say(const QString& line);

/// The data folder named by --folder, cleaned, or a message and nullopt when it is no folder.
std::optional<QString> dataFolder(const QCommandLineParser& parser, int* status);

/// Reads the password: one line of standard input when it is not a terminal, else asked for on the terminal
/// with echo off. Never from the command line. A line too long to be taken whole ends the command with a usage
/// error that says so.
QString readPassword();
/// As readPassword(), but a line too long to be taken whole gives false after telling why.
bool readPassword(QString* password);
/// The longest password line taken, in bytes.
inline constexpr int MaxPasswordBytes = 1 << 20;

/// The template database of the program's shipped files, the source of the layout every data folder holds.
QString templateDatabase();

/// What every command does first: files it makes are readable by the owner only, and a folder another program
/// is writing to is waited for as long as that program's longest write.
void prepareProcess();

/// Opens the folder's database on dm and checks the account's password as the login window does: stored
/// hashes and legacy plain passwords alike, a plain one replaced by its hash. Returns Success or the status
/// after telling why.
int openAccount(TDM& dm, const QString& folder, const QString& user);
/// Checks a password against one stored form; a message for a form that cannot be checked.
bool passwordMatches(const QString& stored, const QString& password, QString* problem);
/// Why a stored password form could not be checked; empty for a plain wrong password.
QString passwordProblem(PasswordHash::Check check);
} // namespace Cli
