#pragma once

#include <QString>
#include <QStringList>

/// The program folder (the executable's folder, with Data/ and Language/ beside it) and the program
/// settings file "Daycairn.INI" in it: the language code and the data folders the login window offers.
class ProgramSettings final
{
public:
    /// programFolder is normally QCoreApplication::applicationDirPath(); tests pass a folder of their own.
    explicit ProgramSettings(const QString& programFolder);

    /// The program folder with a trailing "/".
    const QString& programFolder() const { return m_programFolder; }
    QString settingsFilePath() const;
    QString templateDatabasePath() const;
    QString templateUserSettingsPath() const;
    QString languageFilePath(const QString& languageCode) const;
    QString helpFilePath(const QString& languageCode) const;

    /// LANGUAGE/Language, "eng" when missing.
    QString languageCode() const;

    struct FolderList
    {
        QStringList folders; ///< listed folders that exist, in file order
        QString selected;    ///< DEAULTFOLDER when it exists, else empty
        QString readError;   ///< why an existing settings file could not be read, else empty
    };
    /// The data folders of the settings file that exist on disk, then those registered in this run that
    /// could not be written into it.
    FolderList listDataFolders() const;
    /// Adds folder to the list unless an entry equals it exactly, and makes it the last used folder.
    /// False when the file could not be written (error tells why): the folder is then kept for this run only.
    bool registerDataFolder(const QString& folder, QString* error = nullptr) const;
    /// True when folder was registered in this run but could not be written into the file.
    bool isKeptForThisRunOnly(const QString& folder) const;

    /// The database file and the per-user settings file of a data folder.
    static QString databasePath(const QString& dataFolder);
    static QString userSettingsPath(const QString& dataFolder);

private:
    QString m_programFolder;
    // Folders registered in this run that the file could not take (a read-only program folder).
    mutable QStringList m_unsaved;
    mutable QString m_unsavedLast;
};
