/*
 * Holds what the commands share: option parsing, messages, the data folder, and signing in. A
 * command calls parse() first, then dataFolder() and required(), and openAccount() last, which
 * reads the password and leaves the database open for the caller. Helpers that fail print their
 * own reason through fail(), so callers just pass the status on. Results go to standard output,
 * while prompts and errors go to standard error.
 */
#include "cli/CliCommon.h"

#include "core/account/Account.h"

#include "core/account/PasswordHash.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// How long a command waits for a folder another program writes to: an import of a big file takes a while.
constexpr qint64 kBusyLimitMs = 10 * 60 * 1000;
// A terminal hands over at most this many bytes of one line; a longer one was cut by the terminal itself.
constexpr int kTerminalLineBytes = 4095;

// One line; false when it is longer than Cli::MaxPasswordBytes (the rest of the line is read and dropped).
bool readLine(FILE* stream, QByteArray* line)
{
    // The buffer may grow one byte past the limit, which leaves room for the '\r' of a Windows
    // line end: exactly MaxPasswordBytes bytes plus '\r' pass once it is chopped, one more real
    // byte fails. Reading on to the line end keeps the rest out of the next read. End of input
    // with nothing read gives an empty line and true.
    bool whole = true;
    for (int c = std::fgetc(stream); c != EOF && c != '\n'; c = std::fgetc(stream)) {
        if (line->size() <= Cli::MaxPasswordBytes)
            line->append(char(c));
        else
            whole = false;
    }
    if (line->endsWith('\r'))
        line->chop(1);
    return whole && line->size() <= Cli::MaxPasswordBytes;
}
} // namespace

// Must run before a command creates files: the mask takes all rights from group and others, so a
// file asked for with 0666 gets 0600.
void Cli::prepareProcess()
{
    ::umask(077);
    TDM::setBusyLimit(kBusyLimitMs);
}

QString Cli::templateDatabase()
{
    return ProgramSettings(ProgramSettings::shippedFolder(QCoreApplication::applicationDirPath()))
        .templateDatabasePath();
}

QCommandLineOption Cli::folderOption()
{
    return QCommandLineOption(QStringLiteral("folder"), QStringLiteral("The data folder."), QStringLiteral("DIR"));
}

QCommandLineOption Cli::userOption()
{
    return QCommandLineOption(QStringLiteral("user"),
                              QStringLiteral("The account name; the password is read from "
                                             "standard input or asked for."),
                              QStringLiteral("NAME"));
}

QCommandLineOption Cli::outputOption()
{
    return QCommandLineOption(QStringLiteral("output"), QStringLiteral("The file to write."), QStringLiteral("FILE"));
}

// An empty result means the command goes on; a value is the exit status to return at once, for
// help as well as for errors.
std::optional<int> Cli::parse(QCommandLineParser& parser, const QString& command, const QString& description,
                              const QList<QCommandLineOption>& options, const QStringList& arguments)
{
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOptions(options);
    QStringList all = arguments;
    // The parser takes the first entry for the program name and skips it; without this line the
    // first real argument would be lost.
    all.prepend(QStringLiteral("daycairn-cli ") + command);
    // parse() reports errors back, where process() would print them and exit by itself.
    if (!parser.parse(all))
        return fail(parser.errorText(), Usage);
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The usage line names the program as it was started; it names the command as it is typed instead.
        const QString program = QCoreApplication::arguments().value(0);
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        text.replace(0, end, text.left(end).replace(program, QStringLiteral("daycairn-cli ") + command));
        QTextStream(stdout) << text;
        return Success;
    }
    return std::nullopt;
}

std::optional<QString> Cli::required(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString value = parser.value(option);
    // A missing option and one given with an empty value are refused alike.
    if (value.isEmpty()) {
        fail(QStringLiteral("--%1 is required (see --help)").arg(option.names().first()), Usage);
        return std::nullopt;
    }
    return value;
}

int Cli::fail(const QString& reason, int status)
{
    QString line = reason;
    // Keeps one failure on one line, for logs and scripts that read line by line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextStream(stderr) << "daycairn-cli: " << line << '\n';
    return status;
}

void Cli::say(const QString& line)
{
    QTextStream(stdout) << line << '\n';
}

std::optional<QString> Cli::dataFolder(const QCommandLineParser& parser, int* status)
{
    const std::optional<QString> folder = required(parser, folderOption());
    if (!folder) {
        *status = Usage;
        return std::nullopt;
    }
    // Typed in /srv/a, "../data/" becomes /srv/data, so later messages name the real place.
    const QString cleaned = QDir::cleanPath(QDir::current().absoluteFilePath(*folder));
    if (!QFileInfo(cleaned).isDir()) {
        *status = fail(QStringLiteral("no data folder %1").arg(cleaned), NoFolder);
        return std::nullopt;
    }
    return cleaned;
}

bool Cli::readPassword(QString* password)
{
    QByteArray line;
    bool whole = true;
    // Input from a pipe or file is read without a prompt and without terminal settings.
    if (!::isatty(STDIN_FILENO)) {
        whole = readLine(stdin, &line);
    } else {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        termios saved{};
        const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
        if (terminal) {
            termios silent = saved;
            silent.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        }
        // A typed line that reaches 4095 bytes may have lost its end in the terminal, so it is
        // refused rather than checked as a wrong password; 4094 bytes still pass.
        whole = readLine(stdin, &line) && line.size() < kTerminalLineBytes;
        // Done before the length is judged, so a refused line also gets its echo back. The flush
        // drops unread input, such as what is left of an overlong line.
        if (terminal)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!whole) {
        // Tells a line cut by the terminal, which can still be given on standard input, from one
        // over the program's own limit.
        fail(::isatty(STDIN_FILENO) && line.size() <= MaxPasswordBytes
                 ? QStringLiteral("the password is too long to be typed on a terminal; give it on standard input")
                 : QStringLiteral("the password is longer than %1 bytes; nothing was done").arg(MaxPasswordBytes),
             Usage);
        return false;
    }
    *password = QString::fromUtf8(line);
    return true;
}

QString Cli::readPassword()
{
    QString password;
    // For callers with no way to pass a status on: the whole process ends here, and destructors of
    // local objects do not run.
    if (!readPassword(&password))
        std::exit(Usage);
    return password;
}

QString Cli::passwordProblem(PasswordHash::Check check)
{
    switch (check) {
    case PasswordHash::Check::TooCostly:
        return QStringLiteral("the stored password asks for more work than this program checks");
    case PasswordHash::Check::Damaged:
        return QStringLiteral("the stored password is damaged");
    // Other outcomes, a plain wrong password among them, give no text, and the caller words those
    // itself.
    default:
        return QString();
    }
}

bool Cli::passwordMatches(const QString& stored, const QString& password, QString* problem)
{
    const PasswordHash::Check check = PasswordHash::verify(stored, password);
    // A hash in an outdated form still matches; it is not renewed here.
    if (check == PasswordHash::Check::Correct || check == PasswordHash::Check::CorrectNeedsRehash)
        return true;
    *problem = passwordProblem(check);
    return false;
}

int Cli::openAccount(TDM& dm, const QString& folder, const QString& user)
{
    const QString path = ProgramSettings::databasePath(folder);
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no database in %1").arg(folder), NoFolder);
    if (dm.OpenDatabase(path) != TDM::OpenResult::Opened)
        return fail(dm.lastErrorBusy() ? QStringLiteral("the data folder is busy: %1").arg(dm.lastError())
                                       : QStringLiteral("cannot open the database: %1").arg(dm.lastError()),
                    Failed);
    // The account is looked up before the password is asked for, so a mistyped name fails without
    // a prompt.
    if (!Account::exists(dm, user)) {
        // exists() is also false when the read failed; the error text tells the two apart and
        // decides between Failed and Denied.
        if (!dm.lastError().isEmpty())
            return fail(QStringLiteral("cannot read the account: %1").arg(dm.lastError()), Failed);
        return fail(QStringLiteral("no account %1 in %2").arg(user, folder), Denied);
    }
    QString typed;
    if (!readPassword(&typed))
        return Usage;
    // As at login: the password was right, so a hash that cannot be stored only leaves the old form.
    const Account::SignIn signIn = Account::checkPassword(dm, user, typed);
    // A failed read gives Failed, while a wrong password or a stored one that cannot be checked
    // gives Denied.
    switch (signIn.result) {
    case Account::SignIn::Result::Correct:
        break;
    case Account::SignIn::Result::ReadFailed:
        return fail(QStringLiteral("cannot read the account: %1").arg(signIn.error), Failed);
    case Account::SignIn::Result::TooCostly:
        return fail(passwordProblem(PasswordHash::Check::TooCostly), Denied);
    case Account::SignIn::Result::Damaged:
        return fail(passwordProblem(PasswordHash::Check::Damaged), Denied);
    case Account::SignIn::Result::Wrong:
        return fail(QStringLiteral("wrong password for %1").arg(user), Denied);
    }
    return Success;
}
