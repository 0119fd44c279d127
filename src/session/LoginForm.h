#pragma once

#include <QMainWindow>
#include <QSet>
#include <memory>

struct AppContext;
class QLineEdit;
class TMainForm;

namespace Ui {
class TFormLogin;
}

/// The login window: the principal window of the run. The user picks a data folder, sees its account
/// and enters the password; the main window is opened once and hidden/shown again for password re-entry.
/// Closing this window ends the program. A main window, so that assistive technology announces it as a frame.
class TFormLogin final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormLogin)

public:
    explicit TFormLogin(AppContext& context, QWidget* parent = nullptr);
    ~TFormLogin() override;

    /// The main window, once the first correct password has created it; null before.
    TMainForm* mainForm() const;

Q_SIGNALS:
    /// The first correct password of the run: the main window is being opened.
    void OpenFlag();
    /// The window was closed: the program must end.
    void windowClosed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void ApplyLanguage();
    /// Reads the account of the selected folder; true when the folder has none and one should be made.
    bool RefreshAccount();
    void OpenNewUserWindow();
    void LoginSucceeded();

    void CBDataFolderChange();
    void DataFolderSelectClick();
    void CBUserChange(const QString& text);
    void RzButtonLoginClick();
    void RzButtonCalcelClick();
    void RzButtonNewuserClick();

    void OpenFlagChange();
    void CloseFlagChange();
    void NeedReEnterPasswordChange();

    /// Shows a message about a file once per run: the login window is shown again and again.
    void tellOnce(const QString& message);
    QString selectedFolder() const;
    void updateFolderTip();

    AppContext& m_context;
    std::unique_ptr<Ui::TFormLogin> m_ui;
    std::unique_ptr<TMainForm> m_mainForm;
    bool m_reEntry = false;
    bool m_centred = false;
    QSet<QString> m_told;
};
