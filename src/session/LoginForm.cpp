#include "session/LoginForm.h"

#include "ui_LoginForm.h"

#include "mainwindow/Main.h"
#include "options/Language.h"
#include "session/NewuserForm.h"
#include "session/PasswordHash.h"
#include "shared/AppContext.h"
#include "shared/Prompter.h"
#include "storage/FDataModule.h"
#include "storage/ProgramSettings.h"
#include "storage/UserSettings.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {
const QString kSelectFolder = QStringLiteral("Please select a folder");
const QString kWrongPassword = QStringLiteral("Error Password!");

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}
} // namespace

TFormLogin::TFormLogin(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TFormLogin>())
{
    m_ui->setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->RzButtonNewuser->hide();

    // The account name is shown, not typed: read-only on the info colour.
    QPalette userPalette = m_ui->CBUser->palette();
    userPalette.setColor(QPalette::Base, userPalette.color(QPalette::ToolTipBase));
    userPalette.setColor(QPalette::Text, userPalette.color(QPalette::ToolTipText));
    m_ui->CBUser->setPalette(userPalette);

    connect(m_ui->CBDataFolder, &QComboBox::currentIndexChanged, this, &TFormLogin::CBDataFolderChange);
    connect(m_ui->DataFolderSelect, &QPushButton::clicked, this, &TFormLogin::DataFolderSelectClick);
    connect(m_ui->CBUser, &QLineEdit::textChanged, this, &TFormLogin::CBUserChange);
    connect(m_ui->EditPassword, &QLineEdit::returnPressed, this, &TFormLogin::RzButtonLoginClick);
    connect(m_ui->RzButtonLogin, &QPushButton::clicked, this, &TFormLogin::RzButtonLoginClick);
    connect(m_ui->RzButtonCalcel, &QPushButton::clicked, this, &TFormLogin::RzButtonCalcelClick);
    connect(m_ui->RzButtonNewuser, &QPushButton::clicked, this, &TFormLogin::RzButtonNewuserClick);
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
    QWidget::showEvent(event);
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

QString TFormLogin::selectedFolder() const
{
    return m_ui->CBDataFolder->currentIndex() < 0 ? QString() : m_ui->CBDataFolder->currentText();
}

void TFormLogin::updateFolderTip()
{
    m_ui->CBDataFolder->setToolTip(selectedFolder());
}

void TFormLogin::FormShow()
{
    if (!m_centred) {
        m_centred = true;
        adjustSize();
        if (const QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
    }

    const ProgramSettings::FolderList list = m_context.program.listDataFolders();
    // On re-entry the folder is fixed to the one the main window works on.
    const QString wanted = m_reEntry ? m_context.settings.dataFolder() : list.selected;
    {
        const QSignalBlocker blocker(m_ui->CBDataFolder);
        m_ui->CBDataFolder->clear();
        m_ui->CBDataFolder->addItems(list.folders);
        int index = -1;
        if (!wanted.isEmpty()) {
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
    if (needAccount && !m_reEntry) {
        // Let the window appear first; the new-account window then opens on top of it.
        QTimer::singleShot(0, this, [this] {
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

bool TFormLogin::RefreshAccount()
{
    const QString folder = selectedFolder();
    QString account;
    if (!isBlank(folder)) {
        const QString path = ProgramSettings::databasePath(folder);
        TDM& dm = m_context.dm;
        // While the main window exists it keeps working on this connection: never drop it here.
        const bool keepConnection = m_mainForm && dm.isConnected() && dm.databasePath() == path;
        if (QFileInfo(path).isFile() && (keepConnection || dm.OpenDatabase(path) == TDM::OpenResult::Opened)) {
            dm.OpenQuery(QStringLiteral("SELECT UserName FROM UserInfo"));
            try {
                if (dm.DMQuery.isOpen() && dm.DMQuery.recordCount() > 0) {
                    dm.DMQuery.first();
                    account = dm.DMQuery.fieldText(QStringLiteral("UserName")).trimmed();
                }
            } catch (const DataError&) {
                account.clear();
            }
            dm.DMQuery.close();
            if (!keepConnection)
                dm.CloseDatabase();
        }
    }

    if (account.isEmpty()) {
        m_ui->RzButtonNewuser->show();
        m_ui->CBUser->clear();
        m_ui->EditPassword->clear();
        return !isBlank(folder);
    }
    m_ui->CBUser->setText(account);
    m_ui->RzButtonNewuser->hide();
    m_context.program.registerDataFolder(folder);
    return false;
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
    if (chosen.isEmpty())
        return;
    chosen = QDir::cleanPath(chosen);
    {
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

void TFormLogin::OpenNewUserWindow()
{
    const QString folder = selectedFolder();
    if (isBlank(folder)) {
        m_context.prompter.warning(kSelectFolder);
        return;
    }
    TFormNewUser::execute(
        m_context, folder, [this](const QString& name) { m_ui->CBUser->setText(name); }, this);
    m_ui->EditPassword->clear();
}

void TFormLogin::RzButtonLoginClick()
{
    const QString folder = selectedFolder();
    m_context.settings.setDataFolder(folder);
    if (!isBlank(folder))
        m_context.settings.LoadUserSettings();

    const QString path = ProgramSettings::databasePath(folder);
    if (isBlank(folder) || !QFileInfo(path).isFile()) {
        m_context.prompter.warning(kSelectFolder);
        return;
    }

    TDM& dm = m_context.dm;
    const bool keepConnection = m_mainForm && dm.isConnected() && dm.databasePath() == path;
    if (!keepConnection && dm.OpenDatabase(path) != TDM::OpenResult::Opened) {
        dm.CloseDatabase();
        return;
    }

    const QString typed = m_ui->EditPassword->text();
    dm.OpenQuery(QStringLiteral("SELECT rowid AS RowKey, PWD FROM UserInfo WHERE UserName = ?"),
                 {m_ui->CBUser->text()});
    if (!dm.DMQuery.isOpen()) {
        dm.CloseDatabase();
        return;
    }
    qint64 matchedRow = -1;
    bool needsRehash = false;
    try {
        for (dm.DMQuery.first(); !dm.DMQuery.eof() && matchedRow < 0; dm.DMQuery.next()) {
            const PasswordHash::Check check = PasswordHash::verify(dm.DMQuery.fieldText(QStringLiteral("PWD")), typed);
            if (check != PasswordHash::Check::Wrong) {
                matchedRow = dm.DMQuery.fieldByName(QStringLiteral("RowKey")).toLongLong();
                needsRehash = check == PasswordHash::Check::CorrectNeedsRehash;
            }
        }
    } catch (const DataError&) {
        dm.CloseDatabase();
        return;
    }
    dm.DMQuery.close();

    if (matchedRow < 0) {
        m_context.prompter.warning(kWrongPassword);
        return;
    }
    if (needsRehash) {
        // A password kept in the clear or with weak parameters is replaced by today's hash form.
        const QString stored = PasswordHash::hash(typed);
        if (stored.isEmpty() ||
            dm.ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ? WHERE rowid = ?"), {stored, matchedRow}) != 1) {
            dm.CloseDatabase();
            return;
        }
    }
    LoginSucceeded();
}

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
    if (m_mainForm)
        return;
    m_mainForm = std::make_unique<TMainForm>(m_context, nullptr);
    connect(m_mainForm.get(), &TMainForm::CloseFlag, this, &TFormLogin::CloseFlagChange);
    connect(m_mainForm.get(), &TMainForm::NeedReEnterPassword, this, &TFormLogin::NeedReEnterPasswordChange);
    m_mainForm->showMaximized();
}

void TFormLogin::CloseFlagChange()
{
    close();
}

void TFormLogin::NeedReEnterPasswordChange()
{
    m_reEntry = true;
    if (m_mainForm)
        m_mainForm->hide();
    m_ui->CBDataFolder->setEnabled(false);
    m_ui->DataFolderSelect->setEnabled(false);
    m_ui->EditPassword->clear();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
