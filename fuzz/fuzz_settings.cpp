// The settings-file reader: the input is the program settings file and the per-user settings file.
#include "FuzzSupport.h"
#include "core/common/Prompter.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"

#include <cstddef>
#include <cstdint>

namespace {
class SilentPrompter final : public Prompter
{
public:
    void information(const QString&) override {}
    void warning(const QString&) override {}
    Answer askYesNo(const QString&) override { return Answer::No; }
    Answer askYesNoCancel(const QString&) override { return Answer::Cancel; }
    Answer confirmDelete(const QString&) override { return Answer::No; }
};

// What a written value reads back as: one line, without leading and trailing blanks.
QString asReadBack(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = fuzz::scratchFolder();
    const ProgramSettings program(folder);
    fuzz::writeFile(program.settingsFilePath(), bytes);
    fuzz::writeFile(ProgramSettings::userSettingsPath(folder), bytes);

    const QString language = program.languageCode();
    program.listDataFolders();

    SilentPrompter prompter;
    UserSettings user(prompter);
    user.setDataFolder(folder);
    user.LoadUserSettings();

    // A key written into whatever the file held reads back as written, and the keys already there keep
    // their values. A text with a NUL character cannot be a settings value: the line ends there.
    QString value = QString::fromUtf8(bytes.left(80));
    value.replace(QChar(0), QLatin1Char(' '));
    IniFile ini(program.settingsFilePath());
    if (ini.writeString(QStringLiteral("FUZZ"), QStringLiteral("Value"), value)) {
        const IniFile reread(program.settingsFilePath());
        FUZZ_CHECK(reread.readString(QStringLiteral("FUZZ"), QStringLiteral("Value"), QString()) == asReadBack(value));
        FUZZ_CHECK(ProgramSettings(folder).languageCode() == language);
    }
    return 0;
}
