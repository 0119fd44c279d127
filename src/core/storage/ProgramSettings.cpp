/*
 * Works out where the program's shipped files and its settings file lie, and keeps the interface
 * language and the list of data folders in that settings file. locate() settles both places once,
 * and the path methods then build on m_programFolder and m_settingsFile. Reads and writes go
 * through an IniFile built anew per call, so a change made to the file between two calls is seen.
 * Writers call prepareSettingsFile() before they build theirs. Folders that could not be saved
 * stay in m_unsaved and m_unsavedLast, which listDataFolders() merges with what the file holds.
 */
#include "core/storage/ProgramSettings.h"

#include "core/storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {
const QString kFolderSection = QStringLiteral("FOLDER");
const QString kFolderCount = QStringLiteral("FOLDER NUM");
// Holds the path of the folder chosen last, not its entry number.
const QString kDefaultFolder = QStringLiteral("DEAULTFOLDER");

QString folderKey(int i)
{
    return QStringLiteral("FOLDER%1").arg(i);
}

bool isExistingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

struct FolderEntry
{
    int number;
    QString path;
};

// Every numbered entry "FOLDER" + i the file holds, in number order. Only the form the program writes
// counts: "FOLDER01" or "FOLDER+1" are other keys. Going by the keys present, not by the count, keeps a
// count of two billion from costing anything.
std::vector<FolderEntry> numberedEntries(const IniFile& ini)
{
    std::vector<FolderEntry> entries;
    const QString prefix = QStringLiteral("FOLDER");
    for (const QString& key : ini.keys(kFolderSection)) {
        // The count key "FOLDER NUM" passes this test too; its rest, " NUM", then fails as a
        // number.
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString digits = key.mid(prefix.size());
        bool ok = false;
        const int number = digits.toInt(&ok, 10);
        // Printing the number again exposes other spellings: "01" parses as 1 but prints as "1",
        // so it is skipped.
        if (ok && number >= 1 && digits == QString::number(number))
            entries.push_back({number, ini.readString(kFolderSection, key, QString())});
    }
    // nextNumber() and registerDataFolder() take the last element as the highest number, so the
    // order must be ascending.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.number < b.number; });
    return entries;
}

// The count N of the file, never below 0.
int folderCount(const IniFile& ini)
{
    return std::max(ini.readInteger(kFolderSection, kFolderCount, 0), 0);
}

// The number a new entry takes: after the highest entry present, so that no entry is ever written over;
// when the numbers are used up to the top, the lowest free one.
std::optional<int> nextNumber(const std::vector<FolderEntry>& entries)
{
    if (entries.empty())
        return 1;
    // Gaps are not filled while there is room above: entries 1, 2 and 5 give 6. The test keeps the
    // addition from overflowing.
    if (entries.back().number < std::numeric_limits<int>::max())
        return entries.back().number + 1;
    int candidate = 1;
    // Looks for the first gap: with 1, 2 and 4 at the start, candidate goes 1, 2, 3, and 4 being
    // greater than 3 returns 3.
    for (const FolderEntry& entry : entries) {
        if (entry.number > candidate)
            return candidate;
        candidate = entry.number + 1;
    }
    return std::nullopt;
}

const QString kSettingsFileName = QStringLiteral("Daycairn.INI");

bool fileSystemSaysWritable(const QString& path)
{
    return QFileInfo(path).isWritable();
}

bool hasShippedFiles(const QString& folder)
{
    return QFileInfo(folder + QStringLiteral("/Data")).isDir();
}
} // namespace

ProgramSettings::ProgramSettings(const QString& programFolder) : m_programFolder(programFolder)
{
    // The path methods append names directly, so the folder must end in a slash.
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
    m_settingsFile = m_programFolder + kSettingsFileName;
}

ProgramSettings ProgramSettings::locate(const QString& executableFolder, const QString& configFolder,
                                        WritableCheck isWritable)
{
    if (!isWritable)
        isWritable = fileSystemSaysWritable;
    // Also true when neither place holds a Data folder, because shippedFolder() then falls back to
    // the executable's own folder.
    const bool beside = shippedFolder(executableFolder) == executableFolder;
    ProgramSettings program(shippedFolder(executableFolder));
    // The folder must be writable even when the file is, since saving puts a new file in place of
    // the old one. A missing settings file needs only the folder.
    if (beside && isWritable(program.m_programFolder) &&
        (!QFileInfo::exists(program.m_settingsFile) || isWritable(program.m_settingsFile)))
        return program;
    // Must be set before prepareSettingsFile(), which otherwise returns without doing anything.
    program.m_settingsApart = true;
    program.m_settingsFile = QDir::cleanPath(configFolder) + QLatin1Char('/') + kSettingsFileName;
    // A failure here comes back with the first write, which reports it.
    program.prepareSettingsFile();
    return program;
}

QString ProgramSettings::shippedFolder(const QString& executableFolder)
{
    // For an executable in /usr/bin this gives /usr/share/daycairn.
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/daycairn"));
    return hasShippedFiles(executableFolder) || !hasShippedFiles(installed) ? executableFolder : installed;
}

QString ProgramSettings::defaultSettingsPath() const
{
    return m_programFolder + QStringLiteral("Data/") + kSettingsFileName;
}

bool ProgramSettings::prepareSettingsFile(QString* error) const
{
    if (!m_settingsApart || QFileInfo::exists(m_settingsFile))
        return true;
    const QString folder = QFileInfo(m_settingsFile).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    // Without shipped settings the first write makes the file, as in the program folder.
    const QString shipped = defaultSettingsPath();
    if (!QFileInfo(shipped).isFile())
        return true;
    // QFile::copy() does not overwrite, so a settings file that appeared since the check above is
    // kept and the copy fails.
    QFile source(shipped);
    if (!source.copy(m_settingsFile)) {
        if (error)
            *error =
                QStringLiteral("%1 could not be copied to %2: %3").arg(shipped, m_settingsFile, source.errorString());
        return false;
    }
    // The copy takes over the permissions of the shipped file, which may be read-only; the owner
    // needs to write here.
    QFile::setPermissions(m_settingsFile, QFile::ReadOwner | QFile::WriteOwner);
    return true;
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
    const QString code = IniFile(settingsFilePath())
                             .readString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), QStringLiteral("eng"))
                             .trimmed();
    // The code becomes part of a path, so text in the file that does not have the form of a code
    // gives way to "eng".
    return isLanguageCode(code) ? code : QStringLiteral("eng");
}

bool ProgramSettings::setLanguageCode(const QString& code, QString* error) const
{
    if (!isLanguageCode(code)) {
        // The caller gets the rejected code itself here, not a sentence.
        if (error)
            *error = code;
        return false;
    }
    // Has to come before IniFile reads: a first write without the copy would create a file of one
    // key, and the shipped settings would then never be copied over it.
    if (!prepareSettingsFile(error))
        return false;
    IniFile ini(settingsFilePath());
    const bool written = ini.writeString(QStringLiteral("LANGUAGE"), QStringLiteral("Language"), code);
    if (!written && error)
        *error = ini.readError().isEmpty() ? settingsFilePath() : ini.readError();
    return written;
}

QStringList ProgramSettings::languageCodes() const
{
    QStringList codes;
    const QDir folder(m_programFolder + QStringLiteral("Language"));
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isLanguageCode(name) && QFileInfo(languageFilePath(name)).isFile())
            codes.append(name);
    }
    return codes;
}

bool ProgramSettings::isLanguageCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 16)
        return false;
    // Explicit ASCII ranges leave out slashes and dots, so a code stays a single folder name:
    // "eng" passes, "../x" does not.
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

ProgramSettings::FolderList ProgramSettings::listDataFolders() const
{
    const IniFile ini(settingsFilePath());
    FolderList list;
    list.readError = ini.readError();
    const int count = folderCount(ini);
    QSet<QString> seen;
    for (const FolderEntry& entry : numberedEntries(ini)) {
        // With a count of 2, entries 1, 2 and 5 list only the first two. A folder that is gone is
        // passed over but keeps its entry, so it shows again once it is back.
        if (entry.number <= count && !seen.contains(entry.path) && isExistingFolder(entry.path)) {
            seen.insert(entry.path);
            list.folders.append(entry.path);
        }
    }
    // Folders this run could not write into the file still serve the run.
    for (const QString& folder : m_unsaved) {
        if (!list.folders.contains(folder) && isExistingFolder(folder))
            list.folders.append(folder);
    }
    // A choice that could not be saved goes before the one in the file.
    const QString last =
        m_unsavedLast.isEmpty() ? ini.readString(kFolderSection, kDefaultFolder, QString()) : m_unsavedLast;
    // Stays empty when the folder no longer exists.
    if (isExistingFolder(last))
        list.selected = last;
    return list;
}

// Adds the folder to the file if needed and makes it the selected one. On failure it returns false
// but remembers the folder, so listDataFolders() still offers it during this run.
bool ProgramSettings::registerDataFolder(const QString& folder, QString* error) const
{
    QString notPrepared;
    if (!prepareSettingsFile(&notPrepared)) {
        if (error)
            *error = notPrepared;
        if (!m_unsaved.contains(folder))
            m_unsaved.append(folder);
        m_unsavedLast = folder;
        return false;
    }
    IniFile ini(settingsFilePath());
    const int count = folderCount(ini);
    const std::vector<FolderEntry> entries = numberedEntries(ini);
    // An entry above the count does not make its folder listed, so that folder gets a new entry
    // within the raised count.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
        return entry.number <= count && entry.path == folder;
    });
    bool saved = true;
    QString why;
    if (!listed) {
        // Normally the new number is also the new count. If a gap was filled instead, the count
        // becomes the highest entry's number, so that no entry falls outside it.
        const std::optional<int> number = nextNumber(entries);
        if (!number) {
            saved = false;
            why = QStringLiteral("%1 has no free entry number left").arg(settingsFilePath());
        } else {
            // The path first: a count written without its entry would point at nothing.
            saved = ini.writeString(kFolderSection, folderKey(*number), folder) &&
                    ini.writeInteger(kFolderSection, kFolderCount,
                                     entries.empty() ? *number : std::max(*number, entries.back().number));
        }
    }
    // Skipped when the entry or count failed; for a folder already listed this is the only write.
    saved = saved && ini.writeString(kFolderSection, kDefaultFolder, folder);
    if (saved) {
        m_unsaved.removeAll(folder);
        if (m_unsavedLast == folder)
            m_unsavedLast.clear();
        return true;
    }
    // why is set only when no number was free; otherwise the reason comes from the failed save.
    if (error)
        *error = why.isEmpty() ? ini.lastError() : why;
    if (!m_unsaved.contains(folder))
        m_unsaved.append(folder);
    m_unsavedLast = folder;
    return false;
}

bool ProgramSettings::isKeptForThisRunOnly(const QString& folder) const
{
    return m_unsaved.contains(folder);
}

QString ProgramSettings::databasePath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/dcrndb.sp");
}

QString ProgramSettings::userSettingsPath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/DCRNUser.mms");
}
