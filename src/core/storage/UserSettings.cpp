/*
 * Fills an in-memory snapshot from the ini file of the current data folder, and reads or writes
 * single keys straight in that file. The data folder must be set first, since the path is built
 * from it. Single writes leave the snapshot as it was; it shows them only after the next
 * LoadUserSettings().
 */
#include "core/storage/UserSettings.h"

#include "core/common/Prompter.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettingsKeys.h"

namespace {
QString key(const char* name)
{
    return QLatin1String(name);
}

// A template id key: present and not empty replaces the id, empty keeps the id of this run, missing means "0".
void readTemplateId(const IniFile& ini, const char* section, const QString& name, QString& id)
{
    const QString text = ini.readString(key(section), name, QStringLiteral("0"));
    if (!text.isEmpty())
        id = text;
}
} // namespace

UserSettings::UserSettings(Prompter& prompter) : m_prompter(prompter)
{
    for (size_t i = 0; i < m_snapshot.taskColors.size(); ++i)
        m_snapshot.taskColors[i] = colorFromText(key(UserKeys::TaskColorDefaults[i]), 0);
    // Zero is no CheckState (1 to 3), so the trees need a real start value: 1, unchecked, for
    // tasks and 2, checked, for plans.
    m_snapshot.taskCheckTree.fill(UserKeys::TaskCheckTreeDefault);
    m_snapshot.planCheckTree.fill(UserKeys::PlanCheckTreeDefault);
}

QString UserSettings::filePath() const
{
    // No folder, no file: never fall back to a file at the root of the file system.
    return m_dataFolder.isEmpty() ? QString() : ProgramSettings::userSettingsPath(m_dataFolder);
}

void UserSettings::LoadUserSettings()
{
    using namespace UserKeys;
    if (m_dataFolder.isEmpty())
        m_prompter.warning(QStringLiteral("user folder initial error!"));

    const IniFile ini(filePath());
    // The IniFile lives only for this call, so its error is copied for readError().
    m_readError = ini.readError();
    SettingsSnapshot& s = m_snapshot;

    s.mainDefaultModual = ini.readString(key(Main), key(MainDefaultModual), QString());
    s.mainCloseMinApp = ini.readBool(key(Main), key(MainCloseMinApp), false);
    s.mainReMaxPasswordNeed = ini.readBool(key(Main), key(MainReMaxPasswordNeed), false);

    for (size_t day = 0; day < CalWorkDays.size(); ++day)
        s.calWorkDays[day] = ini.readBool(key(Cal), key(CalWorkDays[day]), CalWorkDayDefaults[day]);
    s.calStartTime = ini.readString(key(Cal), key(CalStartTime), key(CalStartTimeDefault));
    s.calEndTime = ini.readString(key(Cal), key(CalEndTime), key(CalEndTimeDefault));
    // The start ids last only until here: with CalModuleContent missing, "5" becomes "0"; with the
    // key present but empty it stays "5".
    for (size_t i = 0; i < CalModules.size(); ++i)
        readTemplateId(ini, Cal, key(CalModules[i]), s.calModules[i]);

    for (size_t i = 0; i < TaskColors.size(); ++i) {
        // The default serves twice: its name is read when the key is missing, its value when the
        // stored text is no colour. For TaskColorHighest both give clRed.
        const ColorValue def = colorFromText(key(TaskColorDefaults[i]), 0);
        s.taskColors[i] = colorFromText(ini.readString(key(Task), key(TaskColors[i]), key(TaskColorDefaults[i])), def);
    }
    for (size_t i = 0; i < TaskModules.size(); ++i)
        readTemplateId(ini, Task, key(TaskModules[i]), s.taskModules[i]);
    // The fallback is the value already held, not a fixed one: -1 at the first load, the last
    // loaded number at a later one.
    for (size_t i = 0; i < TaskListGroups.size(); ++i)
        s.taskListGroups[i] = ini.readInteger(key(Task), key(TaskListGroups[i]), s.taskListGroups[i]);

    for (size_t kind = 0; kind < PlanKindPrefixes.size(); ++kind) {
        const QString prefix = key(PlanKindPrefixes[kind]);
        s.planKinds[kind].work = ini.readString(key(Plan), prefix + key(PlanWorkSuffix), key(PlanKindInUse));
    }
    // Keys are joined from prefix and suffix: kind 0 and body 0 give
    // Plan_LifeModuleContentModuleUsed.
    for (size_t kind = 0; kind < PlanKindPrefixes.size(); ++kind) {
        const QString prefix = key(PlanKindPrefixes[kind]);
        for (size_t body = 0; body < PlanModuleSuffixes.size(); ++body)
            readTemplateId(ini, Plan, prefix + key(PlanModuleSuffixes[body]), s.planKinds[kind].modules[body]);
    }

    // The number in the key is the position in PlanFilterList, so reordering that list would hand
    // stored states to other filters: PlanCheckTree_12 belongs to Plan_LifeModule.
    for (size_t n = 0; n < s.planCheckTree.size(); ++n)
        s.planCheckTree[n] =
            ini.readInteger(key(Plan), key(PlanCheckTreePrefix) + QString::number(n), PlanCheckTreeDefault);
    for (size_t n = 0; n < s.taskCheckTree.size(); ++n)
        s.taskCheckTree[n] =
            ini.readInteger(key(Task), key(TaskCheckTreePrefix) + QString::number(n), TaskCheckTreeDefault);
}

QString UserSettings::ReadUserSetting(const QString& section, const QString& name, const QString& def) const
{
    return IniFile(filePath()).readString(section, name, def);
}

bool UserSettings::WriteUserSetting(const QString& section, const QString& name, const QString& value) const
{
    return IniFile(filePath()).writeString(section, name, value);
}
