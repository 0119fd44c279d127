/*
 * Syncs an account with its CalDAV server, without a window. The account is opened first, then its
 * stored SyncSettings are loaded and overlaid with the options, and the server address is checked.
 * The server password comes from PasswordStore or else from standard input; missing collections
 * are chosen, changed settings saved, and SyncRunner does the sync. The order matters: openAccount
 * takes the first line of standard input, the server password the second, and the secret is looked
 * up under the final settings.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "core/sync/DavHttp.h"
#include "core/sync/PasswordStore.h"
#include "core/sync/SyncMessages.h"
#include "core/sync/SyncRunner.h"

#include <QTime>
#include <cstdio>
#include <unistd.h>

namespace {
/// Messages of the settings file go to standard error; there is nobody to answer questions.
class StderrPrompter final : public Prompter
{
public:
    void information(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void warning(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    // Each question gets the answer that declines, so no prompt can agree to a change or a
    // deletion in the user's name.
    Answer askYesNo(const QString&) override { return Answer::No; }
    Answer askYesNoCancel(const QString&) override { return Answer::Cancel; }
    Answer confirmDelete(const QString&) override { return Answer::No; }
};

// Splits password trouble from the rest, so a script can tell status 3 (WrongPassword, NoPassword)
// from status 1 for every other kind.
int statusOf(const SyncError& error)
{
    return error.kind == SyncError::Kind::WrongPassword || error.kind == SyncError::Kind::NoPassword ? Cli::Denied
                                                                                                     : Cli::Failed;
}
} // namespace

int runSyncCommand(const QStringList& arguments)
{
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("CalDAV server address, remembered for the account."),
                                    QStringLiteral("URL"));
    const QCommandLineOption serverUser(QStringLiteral("server-user"),
                                        QStringLiteral("User name on the server, remembered for the account."),
                                        QStringLiteral("NAME"));
    // The default shown in the help is taken from a fresh SyncSettings, so the text follows the
    // code when that value changes.
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("The longest one request to the server may take, in seconds, for this run (default: %1).")
            .arg(SyncSettings{}.timeoutSeconds),
        QStringLiteral("SECONDS"));
    QCommandLineParser parser;
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("sync"),
            QStringLiteral("Syncs the account's calendar items and tasks with its CalDAV server, both ways. Standard "
                           "input, when it is not a terminal, holds the account's password on its first line and "
                           "the server's password on the second (used when the secret store has none)."),
            {Cli::folderOption(), Cli::userOption(), server, serverUser, timeout}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    if (!user)
        return Cli::Usage;
    TDM dm;
    // Must come before the server password is read: with piped input, this call uses up the first
    // line.
    status = Cli::openAccount(dm, *folder, *user);
    if (status != Cli::Success)
        return status;

    StderrPrompter prompter;
    UserSettings userSettings(prompter);
    // The folder has to be set before load(), which reads through this object.
    userSettings.setDataFolder(*folder);
    SyncSettings settings = SyncSettings::load(userSettings);
    // Tells whether the settings file must be written. --timeout does not set it, since it holds
    // for this run only.
    bool changed = false;
    if (parser.isSet(server)) {
        // A user part of the address names the user; a password in it is never kept.
        QString typedUser;
        QString typedPassword;
        const QString address = SyncSettings::withoutUserInfo(parser.value(server), &typedUser, &typedPassword);
        // fromUserInput() completes what was typed: a bare host name becomes an http address,
        // which then meets the plain http check further down. It can also yield schemes such as
        // ftp or file, hence the scheme test.
        const QUrl url = QUrl::fromUserInput(address);
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            return Cli::fail(QStringLiteral("%1 is not an http or https address").arg(address), Cli::Usage);
        // An explicit --server-user wins over a user name inside the address.
        if (!typedUser.isEmpty() && !parser.isSet(serverUser))
            settings.user = typedUser;
        if (!typedPassword.isEmpty())
            std::fprintf(stderr, "The password in the server address is not used or kept: the server password "
                                 "comes from the secret store or standard input.\n");
        // Compares completed addresses, as the stored one was written by toString() too. Giving
        // the same server again therefore keeps the chosen collections.
        if (settings.server != url.toString()) {
            // Another server: its collections are chosen anew.
            settings.eventsPath.clear();
            settings.tasksPath.clear();
        }
        settings.server = url.toString();
        changed = true;
    }
    if (parser.isSet(serverUser)) {
        settings.user = parser.value(serverUser);
        changed = true;
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        const int seconds = parser.value(timeout).toInt(&ok);
        // The conversion result is tested too, because toInt() gives 0 for text that is no number.
        if (!ok || seconds < 1 || seconds > SyncSettings::kMaxTimeoutSeconds)
            return Cli::fail(QStringLiteral("--timeout takes a number of seconds from 1 to %1")
                                 .arg(SyncSettings::kMaxTimeoutSeconds),
                             Cli::Usage);
        settings.timeoutSeconds = seconds;
    }
    // Reached with an empty server when neither the settings file nor --server names one.
    if (settings.server.isEmpty())
        return Cli::fail(QStringLiteral("no server for this account: give --server URL and --server-user NAME"),
                         Cli::Usage);
    // Parsed again from the settings, so the check below covers a remembered server as well as one
    // just typed.
    const QUrl url = QUrl::fromUserInput(settings.server);
    // Plain http to another machine: only after the user accepted the warning in the options window.
    if (url.scheme() == QLatin1String("http") && !DavHttp::isLocalHost(url.host()) && !settings.plainHttpAccepted)
        return Cli::fail(QStringLiteral("%1 is not encrypted; accept plain http for it in the options window first")
                             .arg(settings.server),
                         Cli::Failed);

    // The key is made after the options were applied, so it belongs to the server and user of this
    // run. An empty stored password counts as none.
    QString password = PasswordStore::read(settings.secretKey(*folder)).value_or(QString());
    if (password.isEmpty()) {
        // The line is shown only to somebody at a terminal; piped input is read without it.
        if (::isatty(STDIN_FILENO))
            std::fprintf(stderr, "Server password of %s on %s\n", qPrintable(settings.user), qPrintable(url.host()));
        password = Cli::readPassword();
        if (password.isEmpty())
            return Cli::fail(QStringLiteral("no server password: the secret store holds none for %1 on %2, and "
                                            "standard input gave none on its second line")
                                 .arg(settings.user, url.host()),
                             Cli::Usage);
    }
    const LanguageStrings language;
    // One missing path is enough to choose again. A failure here returns before the save, so a new
    // server that cannot be reached or refuses the password is not remembered.
    if (settings.eventsPath.isEmpty() || settings.tasksPath.isEmpty()) {
        DavHttp http(SyncRunner::account(settings, password));
        CalDavClient client(http);
        if (!SyncRunner::chooseCollections(client, settings, QStringLiteral("Daycairn"),
                                           QStringLiteral("Daycairn tasks")))
            return Cli::fail(SyncMessages::error(language, client.error(), url.host()), statusOf(client.error()));
        changed = true;
    }
    // A copy, so that file and run can differ: with 30 in the file and --timeout 5, the run below
    // uses 5 and the file keeps 30. The stored value must be read before save() writes.
    SyncSettings kept = settings;
    // --timeout is for this run: the file keeps the account's own.
    kept.timeoutSeconds = SyncSettings::load(userSettings).timeoutSeconds;
    // Saved before the sync starts, so server, user and collections stay remembered even when the
    // run itself fails.
    if (changed && !kept.save(userSettings))
        return Cli::fail(QStringLiteral("the settings file of %1 could not be written").arg(*folder), Cli::Failed);

    const SyncResult result = SyncRunner::run(dm, settings, password, nullptr);
    if (!result.ok())
        return Cli::fail(SyncMessages::error(language, result.error, url.host()), statusOf(result.error));
    Cli::say(SyncMessages::done(language, result, QTime::currentTime().toString(QStringLiteral("HH:mm"))));
    return Cli::Success;
}
