#pragma once

#include "core/storage/ColorNames.h"

#include <QString>
#include <array>

class Prompter;

/// Settings of one plan kind.
struct PlanKindSettings
{
    QString work = QStringLiteral("2"); ///< "2" in use; any other text not in use
    std::array<QString, 3> modules{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};

    bool inUse() const { return work == QLatin1String("2"); }
};

/// The in-memory copy of the per-user settings; the member initialisers are the values before the first load.
struct SettingsSnapshot
{
    QString mainDefaultModual;
    bool mainCloseMinApp = false;
    bool mainReMaxPasswordNeed = false;

    std::array<bool, 7> calWorkDays{false, true, true, true, true, true, false}; ///< Sunday to Saturday
    QString calStartTime = QStringLiteral("8:00");
    QString calEndTime = QStringLiteral("18:00");
    /// Template ids of the content, analysis and summary bodies.
    std::array<QString, 3> calModules{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("15")};
    std::array<QString, 3> taskModules{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("8")};

    std::array<ColorValue, 7> taskColors{}; ///< set from the key defaults by the constructor of UserSettings
    std::array<int, 6> taskListGroups{-1, -1, -1, -1, -1, -1};
    std::array<PlanKindSettings, 6> planKinds;

    std::array<int, 16> taskCheckTree{};
    std::array<int, 18> planCheckTree{};
};

/// The per-user settings file "DCRNUser.mms" of the current data folder and the settings snapshot.
class UserSettings final
{
public:
    explicit UserSettings(Prompter& prompter);

    /// The data folder whose settings file is used; set by the login before the first load.
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }
    const QString& dataFolder() const { return m_dataFolder; }
    QString filePath() const;

    /// Reads the file into the snapshot; keys the file lacks take their defaults.
    void LoadUserSettings();
    /// Why the file could not be read at the last load (it then gives every default and takes no write);
    /// empty when it was read or does not exist yet.
    const QString& readError() const { return m_readError; }
    const SettingsSnapshot& snapshot() const { return m_snapshot; }

    /// One key's text, def when the key is missing.
    QString ReadUserSetting(const QString& section, const QString& key, const QString& def) const;
    /// Writes one key at once; false when the file could not be saved.
    bool WriteUserSetting(const QString& section, const QString& key, const QString& value) const;

private:
    Prompter& m_prompter;
    QString m_dataFolder;
    SettingsSnapshot m_snapshot;
    QString m_readError;
};
