#pragma once

#include "TestSupport.h"

#include "app/AppWindowKit.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"

/// Folder chooser double: returns the folders queued by the test, then empty (cancel).
class QueuedFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString&) override { return folders.isEmpty() ? QString() : folders.takeFirst(); }
    QStringList folders;
};

/// Address opener double: records the addresses.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

/// Everything a window needs for a run, over temporary program and data folders.
struct TestContext
{
    TestContext()
        : program(folders.programFolder()), settings(prompter), kit(program, language, prompter),
          pf(prompter, kit), context{program, language, dm, pf, settings, prompter, clock, folderChooser, urlOpener}
    {
        language.LoadLanguage(program);
    }

    TestFolders folders;
    ProgramSettings program;
    LanguageStrings language;
    TDM dm;
    RecordingPrompter prompter;
    UserSettings settings;
    AppWindowKit kit;
    TPF pf;
    FixedClock clock{QDateTime(QDate(2024, 3, 6), QTime(9, 30))};
    QueuedFolderChooser folderChooser;
    RecordingUrlOpener urlOpener;
    AppContext context;
};
