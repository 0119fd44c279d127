// The language-file reader: the input is the language file the program settings name.
#include "FuzzSupport.h"
#include "core/language/Language.h"
#include "core/storage/ProgramSettings.h"

#include <cstddef>
#include <cstdint>

namespace {
QString programFolder()
{
    // The initialiser runs on the first call only, so the settings file and the folder are set up
    // once and later inputs replace just the language file.
    static const QString folder = [] {
        const QString path = fuzz::scratchFolder();
        const ProgramSettings program(path);
        fuzz::writeFile(program.settingsFilePath(), QByteArrayLiteral("[LANGUAGE]\nLanguage=fz\n"));
        // writeFile creates no folders and aborts when it cannot open its file, so this one must
        // exist before the first input is written.
        QDir().mkpath(path + QStringLiteral("/Language/fz"));
        return path;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ProgramSettings program(programFolder());
    fuzz::writeFile(program.languageFilePath(QStringLiteral("fz")),
                    QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    LanguageStrings strings;
    strings.LoadLanguage(program);
    strings.planFilterCaptions();
    strings.taskFilterCaptions();
    // Looks up every known key, whatever the input defined; the texts are dropped, since only a
    // crash or a hang counts here.
    for (const LanguageKey& key : LanguageStrings::keys())
        strings.text(QLatin1String(key.key));
    return 0;
}
