/*
 * Carries out the backup and restore commands and the automatic backup on exit, leaving the file
 * work to Backup. Both the manual and the exit backup go through writeBackup(), which shows
 * progress and reports failures. A restore checks the file, asks the user, replaces the data, then
 * reopens the database and reloads the settings before it emits restored(). Cancelling is treated
 * as a wish, not an error: it ends the operation without a warning.
 */
#include "mainwindow/DataBackupCommands.h"
#include "core/account/Account.h"
#include "core/language/ShownDates.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/Backup.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "shared/AppContext.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QProgressDialog>

#include <algorithm>

namespace {
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

/// A progress window with Cancel for the steps of a copy; it lets the program's events run between steps.
class StepProgress final
{
public:
    StepProgress(QWidget* parent, const QString& label) : m_dialog(label, QString(), 0, 0, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        // Without these two settings the dialog would reset and hide itself as soon as the bar
        // reached its maximum, although the work may still be going on.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }
    void setCancelText(const QString& text) { m_dialog.setCancelButtonText(text); }
    // The returned function captures this object, so it must not be called after the StepProgress
    // is gone. It returns false once Cancel has been pressed, which is how the request reaches the
    // running copy.
    BackupStep step()
    {
        return [this](qint64 done, qint64 total) {
            // Pages counts fit in an int; the bar counts in thousandths so that any size fits. A step of unknown
            // size (the backup's rows being copied) leaves the bar where it is.
            m_dialog.setMaximum(1000);
            // Multiplying first keeps the fraction: 250 of 2000 gives 125 thousandths, while
            // dividing first would give 0. The product is computed in 64 bits and only the small
            // result becomes an int.
            if (total > 0)
                m_dialog.setValue(int(done * 1000 / total));
            // The copy runs on this thread, so a click on Cancel is noticed only when events are
            // processed here.
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};
} // namespace

DataBackupCommands::DataBackupCommands(AppContext& context, QWidget* window)
    : QObject(window), m_context(context), m_window(window)
{
    // The default chooser opens the system's file dialogs; setFileChooser() replaces it. The texts
    // are looked up at each call, so a change of language applies to the next dialog.
    m_chooseFile = [this](QWidget* parent, bool forSaving, const QString& start) {
        const QString filter = m_context.language.text(QStringLiteral("Lang_Backup_FileFilter"));
        const QString caption = m_context.language.text(forSaving ? QStringLiteral("Lang_Backup_Menu")
                                                                  : QStringLiteral("Lang_Backup_MenuRestore"));
        return forSaving ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                         : QFileDialog::getOpenFileName(parent, caption, start, filter);
    };
}

// The exit backup uses this prefix both to name the new file and to select the old ones to thin
// out, so the two must stay the same.
QString DataBackupCommands::exitPrefix()
{
    return QStringLiteral("exit-");
}

void DataBackupCommands::attach(QAction* backup, QAction* restore)
{
    m_backupAction = backup;
    m_restoreAction = restore;
    backup->setVisible(true);
    restore->setVisible(true);
    connect(backup, &QAction::triggered, this, &DataBackupCommands::BackupDataClick);
    connect(restore, &QAction::triggered, this, &DataBackupCommands::RestoreDataClick);
    ApplyLanguage();
}

void DataBackupCommands::ApplyLanguage()
{
    // The actions are null until attach() has run, so a change of language before then does
    // nothing.
    if (m_backupAction)
        m_backupAction->setText(m_context.language.text(QStringLiteral("Lang_Backup_Menu")));
    if (m_restoreAction)
        m_restoreAction->setText(m_context.language.text(QStringLiteral("Lang_Backup_MenuRestore")));
}

QString DataBackupCommands::dataFolder() const
{
    return m_context.settings.dataFolder();
}

bool DataBackupCommands::writeBackup(const QString& target, const char* failureKey)
{
    const LanguageStrings& lang = m_context.language;
    BackupError error;
    {
        // The inner block destroys the progress window before any warning is shown.
        StepProgress progress(m_window, lang.text(QStringLiteral("Lang_Backup_Progress")));
        progress.setCancelText(lang.text(QStringLiteral("Lang_Public_Cancel")));
        error = Backup::write(m_context.dm.nativeHandle(), ProgramSettings::userSettingsPath(dataFolder()), target,
                              progress.step());
    }
    if (error.ok())
        return true;
    // A cancelled backup still returns false, so callers neither announce success nor remove older
    // copies.
    if (error.kind != BackupError::Kind::Cancelled)
        m_context.prompter.warning(lang.text(QLatin1String(failureKey)) + QLatin1Char('\n') + target +
                                   QLatin1Char('\n') + error.message(lang));
    return false;
}

void DataBackupCommands::BackupDataClick()
{
    const QString backups = Backup::backupFolder(dataFolder());
    Backup::makeBackupFolder(dataFolder());
    const QString suggested = Backup::newBackupPath(backups, QStringLiteral("Daycairn-"), QDateTime::currentDateTime());
    QString target = m_chooseFile(m_window, true, suggested);
    if (target.isEmpty())
        return;
    // Only a name without any suffix is completed: "notes" gets the backup suffix, while
    // "notes.old" is used as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1String(Backup::Suffix);
    if (writeBackup(target, "Lang_Backup_Failed"))
        m_context.prompter.information(m_context.language.text(QStringLiteral("Lang_Backup_Done")) + QLatin1Char('\n') +
                                       target);
}

void DataBackupCommands::RestoreDataClick()
{
    const LanguageStrings& lang = m_context.language;
    const QString folder = dataFolder();
    const QString file = m_chooseFile(m_window, false, Backup::backupFolder(folder));
    if (file.isEmpty())
        return;
    auto refuse = [&](const BackupError& error) {
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Backup_RestoreFailed")) + QLatin1Char('\n') + file +
                                   QLatin1Char('\n') + error.message(lang));
    };

    BackupInfo info;
    // The file is inspected before the question is asked. An unreadable one is refused at once,
    // and the question can name the account and time found in it.
    if (const BackupError error = Backup::inspect(file, &info); !error.ok()) {
        refuse(error);
        return;
    }
    const QString current = Account::name(m_context.dm);
    const QString made = ShownDates::shownDateTime(info.made.toLocalTime());
    QString question = lang.text(QStringLiteral("Lang_Backup_AskRestore")).arg(info.account, made);
    // A backup of another account is allowed, but the user is told so twice: in the question and
    // again in the closing message.
    const bool otherAccount = info.account != current;
    const QString otherAccountNote = lang.text(QStringLiteral("Lang_Backup_OtherAccount")).arg(info.account);
    if (otherAccount)
        question += QLatin1Char('\n') + otherAccountNote;
    if (m_context.prompter.askYesNo(question) != Prompter::Answer::Yes)
        return;

    // The path is fixed once because the restore receives it and the closing message shows it to
    // the user.
    const QString keep = Backup::newBackupPath(Backup::backupFolder(folder), QStringLiteral("before-restore-"),
                                               QDateTime::currentDateTime());
    BackupError error;
    {
        StepProgress progress(m_window, lang.text(QStringLiteral("Lang_Backup_RestoreProgress")));
        progress.setCancelText(lang.text(QStringLiteral("Lang_Public_Cancel")));
        error = Backup::restore(file, folder, m_context.dm.nativeHandle(), keep,
                                m_context.program.templateDatabasePath(), progress.step());
    }
    // On failure or cancellation the method ends here: the connection is not reopened, the
    // settings are not reloaded and restored() is not emitted.
    if (!error.ok()) {
        if (error.kind != BackupError::Kind::Cancelled)
            refuse(error);
        return;
    }
    // A new connection, so that every view sees the restored rows as a change.
    const QString path = m_context.dm.databasePath();
    m_context.dm.CloseDatabase();
    m_context.dm.OpenDatabase(path);
    m_context.settings.LoadUserSettings();
    QString done = lang.text(QStringLiteral("Lang_Backup_Restored")) + QLatin1Char('\n') + keep;
    if (otherAccount)
        done += QLatin1Char('\n') + otherAccountNote;
    m_context.prompter.information(done);
    // Emitted last, when the new connection and the reloaded settings are both in place for the
    // windows that read them again.
    Q_EMIT restored();
}

void DataBackupCommands::backupOnExit()
{
    const QString folder = dataFolder();
    if (!m_context.dm.isConnected() || folder.isEmpty())
        return;
    const IniFile ini(m_context.settings.filePath());
    // A missing entry counts as off, so nothing is written on exit until the option has been set.
    if (!ini.readBool(key(UserKeys::Main), key(UserKeys::MainBackupOnExit), false))
        return;
    // A stored 0 or negative number becomes 1, so the cleanup below is never asked to keep no copy
    // at all; too large a number is cut to the upper limit.
    const int keep =
        std::clamp(ini.readInteger(key(UserKeys::Main), key(UserKeys::MainBackupKeep), UserKeys::MainBackupKeepDefault),
                   1, UserKeys::MainBackupKeepMost);
    const QString backups = Backup::backupFolder(folder);
    Backup::makeBackupFolder(folder);
    // Older copies go only once the new one is complete.
    if (writeBackup(Backup::newBackupPath(backups, exitPrefix(), QDateTime::currentDateTime()),
                    "Lang_Backup_ExitFailed"))
        Backup::keepNewest(backups, exitPrefix(), keep);
}
