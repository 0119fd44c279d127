#include "options/ProgramLanguage.h"

#include "core/language/Language.h"
#include "core/language/LanguageTranslator.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace {
// Qt's own translation in effect; owned by the application object.
QTranslator* g_qtTranslator = nullptr;
// The program's texts of forms and widget kits; installed once, it keeps a copy of the strings in effect.
LanguageTranslator* g_programTranslator = nullptr;

// True when a translator was taken away or put in: Qt then tells the windows itself.
bool loadQtTranslation(const QLocale& locale)
{
    bool changed = false;
    if (g_qtTranslator) {
        changed = true;
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator;
        g_qtTranslator = nullptr;
    }
    // Qt's texts are English without a translation file: English needs none.
    if (locale.language() == QLocale::English)
        return changed;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        g_qtTranslator = translator.release();
        changed = QCoreApplication::installTranslator(g_qtTranslator) || changed;
    }
    return changed;
}
} // namespace

namespace ProgramLanguage {

QLocale locale(const QString& code)
{
    return code == QLatin1String("chs") ? QLocale(QLocale::Chinese, QLocale::China)
                                        : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString ownName(const ProgramSettings& program, const QString& code)
{
    const QString name = IniFile(program.languageFilePath(code))
                             .readString(QStringLiteral("LOCALE"), QStringLiteral("Lang_Locale_Name"), code)
                             .trimmed();
    return name.isEmpty() ? code : name;
}

void apply(LanguageStrings& strings, const ProgramSettings& program)
{
    apply(strings, program, program.languageCode());
}

void apply(LanguageStrings& strings, const ProgramSettings& program, const QString& code)
{
    strings.LoadLanguage(program, code);
    const QLocale chosen = locale(strings.code());
    QLocale::setDefault(chosen);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    bool told = loadQtTranslation(chosen);
    // The program's classes are no contexts of Qt's translation: the order of the two does not matter.
    if (!g_programTranslator) {
        g_programTranslator = new LanguageTranslator(QCoreApplication::instance());
        g_programTranslator->setStrings(strings);
        told = QCoreApplication::installTranslator(g_programTranslator) || told;
    } else {
        g_programTranslator->setStrings(strings);
    }
    // Widgets made before keep the locale they were made with; the windows take the new one down to every
    // child that has none of its own.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->setLocale(chosen);
    if (!told)
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LanguageChange));
}

} // namespace ProgramLanguage
