#pragma once

#include <QObject>
#include <QString>
#include <functional>

struct AppContext;
class QAction;
class QWidget;

/// The File menu's Backup Data and Restore commands and the backup on exit, over the backup engine: file
/// choice, progress with Cancel, the question before a restore and the messages.
class DataBackupCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataBackupCommands)

public:
    /// Chooses a backup file: to write (forSaving) or to read; an empty text when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent, bool forSaving, const QString& start)>;

    DataBackupCommands(AppContext& context, QWidget* window);

    /// Runs the commands from these actions and captions them from the language strings.
    void attach(QAction* backup, QAction* restore);
    void ApplyLanguage();
    /// Tests answer the file dialogs through this.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void BackupDataClick();
    void RestoreDataClick();
    /// The backup on exit, when the options ask for it, keeping the newest copies the options name.
    void backupOnExit();

    /// Prefix of the backups made on exit, in the data folder's Backups folder.
    static QString exitPrefix();

Q_SIGNALS:
    /// The data folder now holds a backup's rows and settings: the windows must read them again.
    void restored();

private:
    QString dataFolder() const;
    /// Writes a backup of the open database to target with a progress window; false after telling why.
    bool writeBackup(const QString& target, const char* failureKey);

    AppContext& m_context;
    QWidget* m_window;
    QAction* m_backupAction = nullptr;
    QAction* m_restoreAction = nullptr;
    FileChooser m_chooseFile;
};
