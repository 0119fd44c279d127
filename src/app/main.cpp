#include "options/Language.h"
#include "shared/PublicFunc.h"
#include "shared/QtPrompter.h"
#include "storage/FDataModule.h"
#include "storage/ProgramSettings.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const ProgramSettings program(QCoreApplication::applicationDirPath());
    LanguageStrings language;
    language.LoadLanguage(program);
    TDM dm;
    QtPrompter prompter;
    TPF pf(prompter);
    QMainWindow window;
    window.setWindowTitle(language.text(QStringLiteral("Lang_Login_Caption")));
    window.show();
    return QApplication::exec();
}
