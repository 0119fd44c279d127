#include "app/AppWindowKit.h"
#include "app/BusyNotice.h"
#include "calendar/ReminderAgent.h"
#include "core/common/Clock.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "options/ProgramLanguage.h"
#include "session/LoginForm.h"
#include "session/QtFolderChooser.h"
#include "session/StartupProbe.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "shared/QtPrompter.h"
#include "shared/QtUrlOpener.h"
#include "widgets/accessibility/AccessibleFactories.h"
#include "widgets/pictures/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {
// "daycairn --reminders": the reminder agent alone, once per user session.
int runReminderAgent(AppContext& context)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    QLockFile single(runtime + QStringLiteral("/daycairn-reminder-agent.lock"));
    single.setStaleLockTime(0);
    if (!single.tryLock(0))
        return 0;
    // The reminder window may open and close many times; the agent runs on.
    QApplication::setQuitOnLastWindowClosed(false);
    ReminderAgent agent(context);
    QObject::connect(&agent, &ReminderAgent::programRequested, &agent,
                     [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); });
    agent.start();
    return QApplication::exec();
}
} // namespace

int main(int argc, char* argv[])
{
    // Every file the program makes (data folders, backups, exports) is readable by the owner only.
    ::umask(077);
    // Without TZ the C library reads /etc/localtime again at every local-time conversion, which the calendar
    // makes thousands of times per view; naming the same file keeps it read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Before any widget: Qt keeps the first accessible interface it makes for a control.
    installAccessibleFactories();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Daycairn"));
    QApplication::setApplicationDisplayName(QStringLiteral("Daycairn"));
    QApplication::setDesktopFileName(QStringLiteral("org.daycairn.Daycairn"));
    QApplication::setWindowIcon(Pictures::applicationIcon());

    // The objects that live for the whole run.
    ProgramSettings program = ProgramSettings::locate(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/daycairn"));
    LanguageStrings language;
    ProgramLanguage::apply(language, program);
    QtPrompter prompter;
    SystemClock clock;
    QtFolderChooser folderChooser;
    QtUrlOpener urlOpener;
    UserSettings settings(prompter);
    TDM dm;
    // A folder another program writes to is waited for, visibly and with Cancel.
    BusyNotice busyNotice(language);
    AppWindowKit kit(program, language, prompter);
    TPF pf(prompter, kit);
    AppContext context{program, language, dm, pf, settings, prompter, clock, folderChooser, urlOpener};

    if (QCoreApplication::arguments().contains(QStringLiteral("--reminders")))
        return runReminderAgent(context);

    // The login window is the principal window: closing it ends the program.
    TFormLogin login(context);
    QObject::connect(&login, &TFormLogin::windowClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    StartupProbe::watch(login);
    login.show();
    const int status = QApplication::exec();
    // Reminders of a folder that allows it go on showing once the program is closed.
    if (!settings.dataFolder().isEmpty() && ReminderAgent::isAllowed(settings.dataFolder()))
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--reminders")});
    return status;
}
