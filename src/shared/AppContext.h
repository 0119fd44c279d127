#pragma once

#include <QString>
#include <QUrl>

class Clock;
class LanguageStrings;
class ProgramSettings;
class Prompter;
class TDM;
class TPF;
class UserSettings;

/// Chooses a folder; the login window's "..." button. An empty text when the user cancels.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    virtual QString chooseFolder(const QString& start) = 0;
};

/// Hands an address (web page, mail link) to the system's default program.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

/// The objects that live for the whole run, handed to every window that needs them.
struct AppContext
{
    ProgramSettings& program;
    LanguageStrings& language;
    TDM& dm;
    TPF& pf;
    UserSettings& settings;
    Prompter& prompter;
    Clock& clock;
    FolderChooser& folderChooser;
    UrlOpener& urlOpener;
};
