/*
 * Builds the paths of the files in the program folder and in a data folder, and keeps the list of
 * data folders in the settings file. Nothing is cached: reading the language, listing folders and
 * registering one each open the INI file anew, so a change on disk shows at the next call. The
 * list is a count plus numbered entries, and listing and registering both walk it from 1 up to
 * that count.
 */
#include "storage/ProgramSettings.h"

#include "storage/IniFile.h"

#include <QFileInfo>

namespace {
const QString kFolderSection = QStringLiteral("FOLDER");
const QString kFolderCount = QStringLiteral("FOLDER NUM");
const QString kDefaultFolder = QStringLiteral("DEAULTFOLDER");

QString folderKey(int i)
{
    return QStringLiteral("FOLDER%1").arg(i);
}

bool isExistingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

ProgramSettings::ProgramSettings(const QString& programFolder) : m_programFolder(programFolder)
{
    // The path methods only append to this string, so the separator must be there: "/opt/app"
    // becomes "/opt/app/", while "/opt/app/" stays as it is.
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
}

QString ProgramSettings::settingsFilePath() const
{
    return m_programFolder + QStringLiteral("Daycairn.INI");
}

QString ProgramSettings::templateDatabasePath() const
{
    return m_programFolder + QStringLiteral("Data/DCRN.sp");
}

QString ProgramSettings::templateUserSettingsPath() const
{
    return m_programFolder + QStringLiteral("Data/DCRN.INI");
}

QString ProgramSettings::languageFilePath(const QString& languageCode) const
{
    return m_programFolder + QStringLiteral("Language/") + languageCode + QStringLiteral("/lgg.ini");
}

QString ProgramSettings::helpFilePath(const QString& languageCode) const
{
    return m_programFolder + QStringLiteral("Language/") + languageCode + QStringLiteral("/Daycairn.qch");
}

QString ProgramSettings::languageCode() const
{
    return IniFile(settingsFilePath())
        .readString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), QStringLiteral("eng"));
}

ProgramSettings::FolderList ProgramSettings::listDataFolders() const
{
    const IniFile ini(settingsFilePath());
    FolderList list;
    const int count = ini.readInteger(kFolderSection, kFolderCount, 0);
    for (int i = 1; i <= count; ++i) {
        const QString folder = ini.readString(kFolderSection, folderKey(i), QString());
        // A folder that is gone is left out of the result but keeps its entry in the file, so it
        // shows up again once it is back on disk.
        if (isExistingFolder(folder))
            list.folders.append(folder);
    }
    // Checked against the disk, not against the list.
    const QString last = ini.readString(kFolderSection, kDefaultFolder, QString());
    if (isExistingFolder(last))
        list.selected = last;
    return list;
}

bool ProgramSettings::registerDataFolder(const QString& folder) const
{
    IniFile ini(settingsFilePath());
    const int count = ini.readInteger(kFolderSection, kFolderCount, 0);
    bool listed = false;
    for (int i = 1; i <= count && !listed; ++i)
        listed = ini.readString(kFolderSection, folderKey(i), QString()) == folder;
    // With a count of 2, a new folder is written as FOLDER3 and the count then becomes 3. If the
    // second write fails, the count still says 2, so FOLDER3 is ignored and the next registration
    // overwrites it.
    if (!listed) {
        // The path first: a count written without its entry would point at nothing.
        if (!ini.writeString(kFolderSection, folderKey(count + 1), folder) ||
            !ini.writeInteger(kFolderSection, kFolderCount, count + 1))
            return false;
    }
    return ini.writeString(kFolderSection, kDefaultFolder, folder);
}

QString ProgramSettings::databasePath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/dcrndb.sp");
}

QString ProgramSettings::userSettingsPath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/DCRNUser.mms");
}
