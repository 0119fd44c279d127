// Renders Daycairn's windows with sample data to PNG files, for the README and for reviewing the look.
// Usage: screenshots OUTPUT_FOLDER [PROGRAM_FOLDER]
#include "mainwindow/Main.h"
#include "mainwindow/AboutForm.h"
#include "mainwindow/HelpForm.h"
#include "options/Language.h"
#include "session/LoginForm.h"
#include "session/NewuserForm.h"
#include "session/PasswordForm.h"
#include "session/PasswordHash.h"
#include "shared/AppContext.h"
#include "shared/Clock.h"
#include "shared/Prompter.h"
#include "shared/PublicFunc.h"
#include "storage/FDataModule.h"
#include "storage/ProgramSettings.h"
#include "storage/UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Message boxes would stop the run: their texts go to the terminal instead.
class PrintingPrompter final : public Prompter
{
public:
    void information(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    void warning(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    Answer askYesNo(const QString& text) override { return askYesNoCancel(text); }
    Answer askYesNoCancel(const QString& text) override
    {
        std::printf("question: %s\n", qPrintable(text));
        return Answer::No;
    }
};

class NoFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString&) override { return {}; }
};

class NoUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl&) override { return false; }
};

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

bool save(QWidget& window, const QString& folder, const QString& name, QSize size = {})
{
    if (size.isValid())
        window.resize(size);
    window.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    window.hide();
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [PROGRAM_FOLDER]\n");
        return 2;
    }
    const QString output = args[1];
    QDir().mkpath(output);
    const QString builtProgram =
        args.size() > 2 ? args[2] : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));

    // A program folder and a data folder of their own, so that nothing of the user's is touched.
    QTemporaryDir root;
    const QString programFolder = root.filePath(QStringLiteral("program"));
    const QString dataFolder = root.filePath(QStringLiteral("Daycairn data"));
    for (const char* sub : {"Data", "Language"})
        copyTree(QDir(builtProgram).filePath(QLatin1String(sub)),
                 programFolder + QLatin1Char('/') + QLatin1String(sub));
    ProgramSettings program(programFolder);
    QDir().mkpath(dataFolder);
    if (!QFile::copy(program.templateDatabasePath(), ProgramSettings::databasePath(dataFolder)) ||
        !QFile::copy(program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(dataFolder))) {
        std::fprintf(stderr, "screenshots: no Data/ in %s\n", qPrintable(builtProgram));
        return 1;
    }
    program.registerDataFolder(dataFolder);

    LanguageStrings language;
    language.LoadLanguage(program);
    PrintingPrompter prompter;
    SystemClock clock;
    NoFolderChooser folderChooser;
    NoUrlOpener urlOpener;
    UserSettings settings(prompter);
    TDM dm;
    TPF pf(prompter, program, language);
    AppContext context{program, language, dm, pf, settings, prompter, clock, folderChooser, urlOpener};

    dm.OpenDatabase(ProgramSettings::databasePath(dataFolder));
    dm.ExecSql(QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES (?, ?)"),
               {QStringLiteral("Demo"), PasswordHash::hash(QStringLiteral("demo"))});
    dm.CloseDatabase();

    bool ok = true;
    {
        TFormLogin login(context);
        ok &= save(login, output, QStringLiteral("login"));
    }
    {
        TFormNewUser newUser(context, dataFolder, [](const QString&) {});
        ok &= save(newUser, output, QStringLiteral("new-account"));
    }
    settings.setDataFolder(dataFolder);
    settings.LoadUserSettings();
    dm.OpenDatabase(ProgramSettings::databasePath(dataFolder));
    {
        TMainForm main(context);
        ok &= save(main, output, QStringLiteral("main-window"), QSize(1100, 700));
    }
    {
        TFormPassword password(context);
        ok &= save(password, output, QStringLiteral("password"));
    }
    {
        TFormAbout about(context);
        ok &= save(about, output, QStringLiteral("about"));
    }
    pf.ShowHelpTopic(HelpTopic::Task);
    if (pf.helpForm())
        ok &= save(*pf.helpForm(), output, QStringLiteral("help"), QSize(900, 600));
    return ok ? 0 : 1;
}
