#pragma once

#include <QString>
#include <QStringList>

/// The program folder (the folder of the shipped files Data/ and Language/) and the program settings file
/// "Daycairn.INI": the language code and the data folders the login window offers.
class ProgramSettings final
{
public:
    /// Shipped files and the settings file both in programFolder; tests and tools pass a folder of their own.
    explicit ProgramSettings(const QString& programFolder);

    /// Tells whether the program may write into a folder or file; the started program asks the file system.
    using WritableCheck = bool (*)(const QString& path);
    /// The places of a started program. Shipped files lie beside the executable (a build, an unpacked copy) or,
    /// installed, in ../share/daycairn. The settings file lies beside them when that folder and the file can be
    /// written, else in configFolder (normally $XDG_CONFIG_HOME/daycairn), made there from a copy of the shipped
    /// Data/Daycairn.INI. An installed program always keeps its settings in configFolder: the installed tree
    /// belongs to the package manager, even for root.
    static ProgramSettings locate(const QString& executableFolder, const QString& configFolder,
                                  WritableCheck isWritable = nullptr);
    /// The folder of the shipped files for an executable in executableFolder: beside it, or installed.
    static QString shippedFolder(const QString& executableFolder);

    /// The program folder with a trailing "/".
    const QString& programFolder() const { return m_programFolder; }
    QString settingsFilePath() const { return m_settingsFile; }
    /// The shipped settings a new settings file starts from.
    QString defaultSettingsPath() const;
    /// True when the settings file lies in the user's configuration folder instead of the program folder.
    bool keepsSettingsApart() const { return m_settingsApart; }
    /// Makes the settings file in the configuration folder from the shipped one when it is missing. False
    /// when that failed (error tells why). Nothing to do when the settings live in the program folder.
    bool prepareSettingsFile(QString* error = nullptr) const;
    QString templateDatabasePath() const;
    QString templateUserSettingsPath() const;
    QString languageFilePath(const QString& languageCode) const;
    QString helpFilePath(const QString& languageCode) const;

    /// LANGUAGE/Language, "eng" when missing or when it is no plain folder name (it names a folder to read).
    QString languageCode() const;
    /// Makes code the language of the program; false when the file could not be written (error tells why).
    bool setLanguageCode(const QString& code, QString* error = nullptr) const;
    /// The codes of the languages shipped: the folders under Language/ holding a language file, sorted.
    QStringList languageCodes() const;
    /// A language code is a short plain name: letters, digits and "_".
    static bool isLanguageCode(const QString& code);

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
    QString m_settingsFile;
    bool m_settingsApart = false;
    // Folders registered in this run that the file could not take (a read-only program folder).
    mutable QStringList m_unsaved;
    mutable QString m_unsavedLast;
};
