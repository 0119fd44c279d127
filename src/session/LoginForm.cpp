/*
 * Takes the user from choosing a data folder to the open main window. Choosing a folder opens its
 * database just long enough to read the account name, which decides between typing a password and
 * making a new account. Logging in opens the database again, checks the password and leaves the
 * connection open for the main window, which is created once and afterwards only hidden and shown.
 * Everything shares the one connection in the context, so code that opens or closes it first tests
 * whether the main window is already working on that path. Password re-entry returns through the
 * same login path with the folder locked.
 */
#include "session/LoginForm.h"

#include "ui_LoginForm.h"

#include "core/account/Account.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "mainwindow/Main.h"
#include "session/NewuserForm.h"
#include "shared/AppContext.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {
const QString kSelectFolder = QStringLiteral("Please select a folder");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Why a data folder's database cannot be used, from the data module's own words.
QString databaseMessage(const LanguageStrings& lang, const QString& path, const QString& error, bool busy)
{
    // Apart from busy, the case is picked by phrases inside the error text. Rewording those
    // phrases where the errors are made would send them to the last branch, which shows the raw
    // text.
    QString reason;
    if (busy)
        reason = lang.text(QStringLiteral("Lang_Login_DbBusy"));
    else if (error.contains(QLatin1String("newer version")))
        reason = lang.text(QStringLiteral("Lang_Login_DbNewer"));
    else if (error.contains(QLatin1String("(no table")))
        reason = lang.text(QStringLiteral("Lang_Login_DbForeign"));
    else if (error.contains(QLatin1String("is not a database")) || error.contains(QLatin1String("malformed")))
        reason = lang.text(QStringLiteral("Lang_Login_DbDamaged"));
    else
        reason = error;
    return lang.text(QStringLiteral("Lang_Login_DbCannotOpen")) + QLatin1Char('\n') + path + QLatin1Char('\n') + reason;
}

QString fileMessage(const LanguageStrings& lang, const char* key, const QString& path, const QString& error)
{
    return lang.text(QLatin1String(key)) + QLatin1Char('\n') + path + QStringLiteral("\n(") + error + QLatin1Char(')');
}
} // namespace

TFormLogin::TFormLogin(AppContext& context, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TFormLogin>())
{
    setObjectName(QStringLiteral("TFormLogin"));
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("loginPage"));
    m_ui->setupUi(page);
    setCentralWidget(page);
    // The window follows the size its layout asks for, so it adapts when a language change alters
    // the texts or the new-account button appears.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Stays hidden until RefreshAccount finds no account to show.
    m_ui->RzButtonNewuser->hide();

    // The account name is shown, not typed: read-only on the info colour.
    QPalette userPalette = m_ui->CBUser->palette();
    userPalette.setColor(QPalette::Base, userPalette.color(QPalette::ToolTipBase));
    userPalette.setColor(QPalette::Text, userPalette.color(QPalette::ToolTipText));
    m_ui->CBUser->setPalette(userPalette);

    // This fires on changes made by code as well, so the places that refill or extend the list
    // block the signals and call RefreshAccount themselves once the list is complete.
    connect(m_ui->CBDataFolder, &QComboBox::currentIndexChanged, this, &TFormLogin::CBDataFolderChange);
    connect(m_ui->DataFolderSelect, &QPushButton::clicked, this, &TFormLogin::DataFolderSelectClick);
    connect(m_ui->CBUser, &QLineEdit::textChanged, this, &TFormLogin::CBUserChange);
    connect(m_ui->EditPassword, &QLineEdit::returnPressed, this, &TFormLogin::RzButtonLoginClick);
    connect(m_ui->RzButtonLogin, &QPushButton::clicked, this, &TFormLogin::RzButtonLoginClick);
    connect(m_ui->RzButtonCalcel, &QPushButton::clicked, this, &TFormLogin::RzButtonCalcelClick);
    connect(m_ui->RzButtonNewuser, &QPushButton::clicked, this, &TFormLogin::RzButtonNewuserClick);
    // Sender and receiver are the same object, so the slot runs inside the emit: the main window
    // exists by the time LoginSucceeded returns.
    connect(this, &TFormLogin::OpenFlag, this, &TFormLogin::OpenFlagChange);

    ApplyLanguage();
}

TFormLogin::~TFormLogin() = default;

TMainForm* TFormLogin::mainForm() const
{
    return m_mainForm.get();
}

void TFormLogin::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Restoring from the task bar is spontaneous and keeps what the user sees.
    if (!event->spontaneous())
        FormShow();
}

void TFormLogin::closeEvent(QCloseEvent* event)
{
    // Closing this window ends the run, also while the main window waits hidden for the password.
    if (m_mainForm)
        m_mainForm->hide();
    event->accept();
    Q_EMIT windowClosed();
}

// Without a selected entry the result is empty, which callers treat as a blank folder.
QString TFormLogin::selectedFolder() const
{
    return m_ui->CBDataFolder->currentIndex() < 0 ? QString() : m_ui->CBDataFolder->currentText();
}

void TFormLogin::updateFolderTip()
{
    m_ui->CBDataFolder->setToolTip(selectedFolder());
}

// Runs whenever the program itself shows the window, at the start and for each password re-entry.
// The folder list has to be filled before RefreshAccount, which reads the selected entry, and the
// focus is set after it because it depends on the account found.
void TFormLogin::FormShow()
{
    // Done on the first showing only, so that a window the user has moved stays where it is. The
    // size is settled first because the position is worked out from it: a screen centre of (960,
    // 540) and a window centre of (200, 150) give (760, 390).
    if (!m_centred) {
        m_centred = true;
        adjustSize();
        if (const QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
    }

    const ProgramSettings::FolderList list = m_context.program.listDataFolders();
    if (!list.readError.isEmpty())
        tellOnce(fileMessage(m_context.language, "Lang_Login_SettingsUnreadable", m_context.program.settingsFilePath(),
                             list.readError));
    // On re-entry the folder is fixed to the one the main window works on.
    const QString wanted = m_reEntry ? m_context.settings.dataFolder() : list.selected;
    {
        // Clearing, filling and selecting would each be able to trigger CBDataFolderChange, and
        // with it a database read or the new-account window, on a half-built list.
        const QSignalBlocker blocker(m_ui->CBDataFolder);
        m_ui->CBDataFolder->clear();
        m_ui->CBDataFolder->addItems(list.folders);
        int index = -1;
        if (!wanted.isEmpty()) {
            // Paths that differ only in case can be different folders, so the match is exact. A
            // wanted folder missing from the list is appended; with none wanted the index stays -1
            // and nothing is selected.
            index = m_ui->CBDataFolder->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index < 0) {
                m_ui->CBDataFolder->addItem(wanted);
                index = m_ui->CBDataFolder->count() - 1;
            }
        }
        m_ui->CBDataFolder->setCurrentIndex(index);
    }
    updateFolderTip();
    const bool needAccount = RefreshAccount();
    ApplyLanguage();
    // With the account known, what is left to type is the password.
    if (m_ui->CBUser->text().isEmpty())
        m_ui->CBDataFolder->setFocus(Qt::OtherFocusReason);
    else
        m_ui->EditPassword->setFocus(Qt::OtherFocusReason);
    if (needAccount && !m_reEntry) {
        // Let the window appear first; the new-account window then opens on top of it.
        QTimer::singleShot(0, this, [this] {
            // Tested again because the window may have been closed, or an account found, before
            // the timer fires. With this as the timer's context, the call is dropped if the window
            // is destroyed first.
            if (isVisible() && m_ui->CBUser->text().isEmpty() && !isBlank(selectedFolder()))
                OpenNewUserWindow();
        });
    }
}

void TFormLogin::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    setWindowTitle(lang.text(QStringLiteral("Lang_Login_Caption")));
    m_ui->Labelhint1->setText(lang.text(QStringLiteral("Lang_Login_Msg0")));
    m_ui->label_hint2->setText(lang.text(QStringLiteral("Lang_Login_Msg1")));
    m_ui->RzGroupBox1->setTitle(lang.text(QStringLiteral("Lang_Login_UserInfo")));
    m_ui->Label_Datafolder->setText(lang.text(QStringLiteral("Lang_Login_DataFolder")));
    m_ui->Label_User->setText(lang.text(QStringLiteral("Lang_Login_UserName")));
    m_ui->Label_Password->setText(lang.text(QStringLiteral("Lang_Login_Pwd")));
    m_ui->RzButtonLogin->setText(lang.text(QStringLiteral("Lang_Login_Login")));
    m_ui->RzButtonCalcel->setText(lang.text(QStringLiteral("Lang_Login_Cancel")));
    m_ui->RzButtonNewuser->setText(lang.text(QStringLiteral("Lang_Login_NewUser")));

    // Screen readers get the label without its colon, either the ASCII one or the full-width
    // U+FF1A: "Password:" becomes "Password".
    auto labelName = [](const QLabel* label) {
        QString name = label->text();
        if (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
            name.chop(1);
        return name;
    };
    m_ui->CBDataFolder->setAccessibleName(labelName(m_ui->Label_Datafolder));
    m_ui->DataFolderSelect->setAccessibleName(labelName(m_ui->Label_Datafolder) + QStringLiteral(" ..."));
    m_ui->CBUser->setAccessibleName(labelName(m_ui->Label_User));
    m_ui->EditPassword->setAccessibleName(labelName(m_ui->Label_Password));
}

// Ends in one of three ways. A database that cannot be used gives a warning and false; no account
// shows the new-account button and gives true for a chosen folder; an account fills the name
// field, registers the folder and gives false. A folder without a database file leaves both
// account and problem empty and so counts as having no account.
bool TFormLogin::RefreshAccount()
{
    const QString folder = selectedFolder();
    QString account;
    QString problem;
    const QString path = ProgramSettings::databasePath(folder);
    if (!isBlank(folder) && QFileInfo(path).isFile()) {
        TDM& dm = m_context.dm;
        // While the main window exists it keeps working on this connection: never drop it here.
        const bool keepConnection = m_mainForm && dm.isConnected() && dm.databasePath() == path;
        if (keepConnection || dm.OpenDatabase(path) == TDM::OpenResult::Opened) {
            account = Account::name(dm, &problem);
            if (!keepConnection)
                dm.CloseDatabase();
        } else {
            problem = dm.lastError();
        }
    }

    if (!problem.isEmpty()) {
        // A database that is there but cannot be used is no folder without an account: a new account
        // could not be made over it, so say why instead of offering one.
        m_ui->RzButtonNewuser->hide();
        m_ui->CBUser->clear();
        m_ui->EditPassword->clear();
        m_context.prompter.warning(databaseMessage(m_context.language, path, problem, m_context.dm.lastErrorBusy()));
        return false;
    }
    if (account.isEmpty()) {
        m_ui->RzButtonNewuser->show();
        m_ui->CBUser->clear();
        m_ui->EditPassword->clear();
        // With no folder chosen the button is shown, but the caller must not open the new-account
        // window by itself.
        return !isBlank(folder);
    }
    m_ui->CBUser->setText(account);
    // CBUserChange hides the button too, but textChanged is not emitted when the same name is set
    // again, so it is hidden here as well.
    m_ui->RzButtonNewuser->hide();
    QString notSaved;
    // Only a folder whose account could be read gets registered. A failure to save it is told to
    // the user but does not hinder the login.
    if (!m_context.program.registerDataFolder(folder, &notSaved))
        tellOnce(fileMessage(m_context.language, "Lang_Login_FolderNotSaved", folder, notSaved));
    return false;
}

void TFormLogin::tellOnce(const QString& message)
{
    // The whole message is the key, so the same file with a different error, or the same error in
    // another language, is still shown.
    if (m_told.contains(message))
        return;
    m_told.insert(message);
    m_context.prompter.warning(message);
}

void TFormLogin::CBDataFolderChange()
{
    const bool needAccount = RefreshAccount();
    updateFolderTip();
    if (needAccount)
        OpenNewUserWindow();
}

void TFormLogin::DataFolderSelectClick()
{
    QString chosen = m_context.folderChooser.chooseFolder(selectedFolder());
    // An empty answer means no folder was chosen; the current selection and account stay
    // untouched.
    if (chosen.isEmpty())
        return;
    // Cleaning makes different spellings match one entry: "/data/work/" and "/data/./work" both
    // become "/data/work".
    chosen = QDir::cleanPath(chosen);
    {
        // With signals blocked the account is read once, by the call below. That call also covers
        // choosing the folder already selected, where the index does not change and no signal
        // would come.
        const QSignalBlocker blocker(m_ui->CBDataFolder);
        int index = m_ui->CBDataFolder->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            m_ui->CBDataFolder->addItem(chosen);
            index = m_ui->CBDataFolder->count() - 1;
        }
        m_ui->CBDataFolder->setCurrentIndex(index);
    }
    updateFolderTip();
    if (RefreshAccount())
        OpenNewUserWindow();
}

void TFormLogin::CBUserChange(const QString& text)
{
    if (!text.isEmpty())
        m_ui->RzButtonNewuser->hide();
}

void TFormLogin::RzButtonNewuserClick()
{
    OpenNewUserWindow();
}

// Reached from the button and also automatically when a folder turns out to have no account. After
// success it goes on to RzButtonLoginClick, so a new account passes the same password check as any
// other.
void TFormLogin::OpenNewUserWindow()
{
    const QString folder = selectedFolder();
    if (isBlank(folder)) {
        m_context.prompter.warning(kSelectFolder);
        return;
    }
    // The password was just typed twice: the new account opens without asking it again.
    const bool made = TFormNewUser::execute(
        m_context, folder,
        [this](const QString& name, const QString& password) {
            // The login handler takes name and password from these fields, so they must be filled
            // before it is called.
            m_ui->CBUser->setText(name);
            m_ui->EditPassword->setText(password);
        },
        this);
    if (made)
        RzButtonLoginClick();
    else
        m_ui->EditPassword->clear();
}

void TFormLogin::RzButtonLoginClick()
{
    const LanguageStrings& lang = m_context.language;
    const QString folder = selectedFolder();
    // The folder is set before the settings are loaded, because they belong to that folder.
    // Unreadable settings are reported, but the login goes on.
    m_context.settings.setDataFolder(folder);
    if (!isBlank(folder)) {
        m_context.settings.LoadUserSettings();
        if (!m_context.settings.readError().isEmpty())
            tellOnce(fileMessage(lang, "Lang_Login_SettingsUnreadable", m_context.settings.filePath(),
                                 m_context.settings.readError()));
    }

    const QString path = ProgramSettings::databasePath(folder);
    if (isBlank(folder) || !QFileInfo(path).isFile()) {
        m_context.prompter.warning(kSelectFolder);
        return;
    }

    TDM& dm = m_context.dm;
    // On re-entry the main window still uses this connection, so the password is checked over it
    // instead of reopening the database beneath that window.
    const bool keepConnection = m_mainForm && dm.isConnected() && dm.databasePath() == path;
    // Serves both a failed open and a failed read of the account. It closes only a connection this
    // attempt opened, never the one the main window works on.
    auto cannotOpen = [&](const QString& error) {
        if (!keepConnection)
            dm.CloseDatabase();
        m_context.prompter.warning(databaseMessage(lang, path, error, dm.lastErrorBusy()));
    };
    if (!keepConnection && dm.OpenDatabase(path) != TDM::OpenResult::Opened) {
        cannotOpen(dm.lastError());
        return;
    }

    const Account::SignIn signIn = Account::checkPassword(dm, m_ui->CBUser->text(), m_ui->EditPassword->text());
    switch (signIn.result) {
    case Account::SignIn::Result::Correct:
        break;
    case Account::SignIn::Result::ReadFailed:
        cannotOpen(signIn.error);
        return;
    case Account::SignIn::Result::TooCostly:
    // The three refusals differ only in the message; each lets the user try again.
    case Account::SignIn::Result::Damaged:
    case Account::SignIn::Result::Wrong:
        m_context.prompter.warning(
            lang.text(signIn.result == Account::SignIn::Result::TooCostly ? QStringLiteral("Lang_Login_PwdTooCostly")
                      : signIn.result == Account::SignIn::Result::Damaged ? QStringLiteral("Lang_Login_PwdDamaged")
                                                                          : QStringLiteral("Lang_Login_PwdWrong")));
        // The next try starts afresh rather than appending to what was refused.
        m_ui->EditPassword->clear();
        m_ui->EditPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The password was correct at this point, so a failed rehash is only a warning and the login
    // continues.
    if (signIn.rehashFailed)
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Login_RehashFailed")));
    LoginSucceeded();
}

// The password field is emptied here so that it does not keep its text while the window is hidden.
// The first success creates the main window through OpenFlag; later ones bring the existing one
// back.
void TFormLogin::LoginSucceeded()
{
    hide();
    m_ui->EditPassword->clear();
    if (!m_mainForm) {
        Q_EMIT OpenFlag();
        return;
    }
    m_mainForm->showMaximized();
}

void TFormLogin::RzButtonCalcelClick()
{
    close();
}

void TFormLogin::OpenFlagChange()
{
    // Keeps the run to a single main window even if OpenFlag is emitted again.
    if (m_mainForm)
        return;
    // Created without a parent, so the unique_ptr is its only owner.
    m_mainForm = std::make_unique<TMainForm>(m_context, nullptr);
    connect(m_mainForm.get(), &TMainForm::CloseFlag, this, &TFormLogin::CloseFlagChange);
    connect(m_mainForm.get(), &TMainForm::NeedReEnterPassword, this, &TFormLogin::NeedReEnterPasswordChange);
    m_mainForm->showMaximized();
}

// Closing the main window thus ends in closeEvent here, which emits windowClosed; the close event
// arrives even though this window is hidden.
void TFormLogin::CloseFlagChange()
{
    close();
}

void TFormLogin::NeedReEnterPasswordChange()
{
    // Must be set before show, which runs FormShow: the flag makes it select the main window's
    // folder and keeps it from offering a new account. It is not reset, so the folder stays fixed
    // for the rest of the run.
    m_reEntry = true;
    if (m_mainForm)
        m_mainForm->hide();
    m_ui->CBDataFolder->setEnabled(false);
    m_ui->DataFolderSelect->setEnabled(false);
    m_ui->EditPassword->clear();
    // show alone would leave a minimised window in the task bar; only that state bit is cleared
    // and the others are kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
