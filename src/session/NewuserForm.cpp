/*
 * Runs the modal window that turns a data folder into an account. The finish button checks the
 * name and the two passwords, lets Account::create do the work, then registers the folder, tells
 * the user, passes name and password to the caller's callback and closes. Each failed check or
 * failed creation returns early and leaves the window open with its input, so execute() gives true
 * only after an account was made.
 */
#include "session/NewuserForm.h"

#include "ui_NewuserForm.h"

#include "core/account/Account.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/ProgramSettings.h"
#include "shared/AppContext.h"

#include <QDir>

TFormNewUser::TFormNewUser(AppContext& context, const QString& folder, AccountCreated accountCreated, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TFormNewUser>()), m_folder(folder),
      m_accountCreated(std::move(accountCreated))
{
    // Creates the widgets behind m_ui. The connections and ApplyLanguage() use them, so this has
    // to come first.
    m_ui->setupUi(this);
    connect(m_ui->RzButtonFinish, &QPushButton::clicked, this, &TFormNewUser::RzButtonFinishClick);
    connect(m_ui->RzButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

// Defined here because unique_ptr needs the complete Ui::TFormNewUser to delete it, and the header
// only declares that class.
TFormNewUser::~TFormNewUser() = default;

bool TFormNewUser::execute(AppContext& context, const QString& folder, AccountCreated accountCreated, QWidget* parent)
{
    TFormNewUser window(context, folder, std::move(accountCreated), parent);
    // Blocks until the window closes; the close button and the title bar both end in a rejection
    // and give false.
    return window.exec() == QDialog::Accepted;
}

void TFormNewUser::showEvent(QShowEvent* event)
{
    // Sets the texts again at each show, before the base class handles the event, so a language
    // changed since construction is picked up.
    ApplyLanguage();
    QDialog::showEvent(event);
}

void TFormNewUser::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    setWindowTitle(lang.text(QStringLiteral("Lang_Login_CreateUser_Msg0")));
    // The window names the folder the account is made in.
    m_ui->Labelhint1->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Msg1")));
    // Only the displayed text gets native separators, as in C:\Data for C:/Data on Windows;
    // m_folder keeps its own form for the file calls.
    m_ui->Label_Datafolder->setText(
        lang.text(QStringLiteral("Lang_Login_CreateUser_Folder")).arg(QDir::toNativeSeparators(m_folder)));
    m_ui->Label_Datafolder->setWordWrap(true);
    m_ui->Label_User->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Name")));
    m_ui->Label_Password->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Pwd")));
    m_ui->Label_PasswordVerify->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Pwd2")));
    m_ui->RzButtonFinish->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Confirm")));
    m_ui->RzButtonClose->setText(lang.text(QStringLiteral("Lang_Login_CreateUser_Close")));
    // The edit fields are announced with the captions of their labels, so this must follow the
    // setText calls above.
    m_ui->AccountName->setAccessibleName(m_ui->Label_User->text());
    m_ui->NewPassword->setAccessibleName(m_ui->Label_Password->text());
    m_ui->PasswordVerify->setAccessibleName(m_ui->Label_PasswordVerify->text());
}

void TFormNewUser::RzButtonFinishClick()
{
    Prompter& prompter = m_context.prompter;
    const LanguageStrings& lang = m_context.language;

    // A name of blanks would make an account nobody can log into.
    const QString name = m_ui->AccountName->text().trimmed();
    // The trimmed name is used from here on: " Ann " becomes "Ann" in the account, the final
    // message and the callback alike.
    if (name.isEmpty()) {
        prompter.warning(lang.text(QStringLiteral("Lang_Login_CreateUser_Hint1")));
        return;
    }
    // Passwords are compared exactly as typed, so "abc" and "abc " differ.
    if (m_ui->NewPassword->text() != m_ui->PasswordVerify->text()) {
        prompter.warning(lang.text(QStringLiteral("Lang_Login_CreateUser_Hint2")));
        // The verification is typed again from the start.
        m_ui->PasswordVerify->clear();
        m_ui->PasswordVerify->setFocus();
        return;
    }

    const QString settingsTarget = ProgramSettings::userSettingsPath(m_folder);
    const Account::CreateResult made =
        Account::create(m_context.dm, m_context.program, m_folder, name, m_ui->NewPassword->text());
    // failedCopy tells which copy step failed. Both branches show the system's error number, and
    // the second adds the source and target paths of the settings file.
    if (made.failedCopy == 1) {
        prompter.warning(QStringLiteral("(Account Create)File Create Error 1-: ") +
                         QString::number(made.error.value()));
        return;
    }
    if (made.failedCopy == 2) {
        prompter.warning(QStringLiteral("(Account Create)File Create Error 2-: ") +
                         QString::number(made.error.value()));
        prompter.warning(QStringLiteral("From: ") + m_context.program.templateUserSettingsPath() +
                         QStringLiteral(" to:") + settingsTarget);
        return;
    }
    if (!made.storeError.isEmpty()) {
        prompter.warning(QStringLiteral("(Account Create)") + made.storeError);
        return;
    }

    // The account exists either way; a program folder that cannot be written only loses the folder list entry.
    QString notSaved;
    // There is no return here: the warning is shown and the success path below still runs.
    if (!m_context.program.registerDataFolder(m_folder, &notSaved))
        prompter.warning(lang.text(QStringLiteral("Lang_Login_FolderNotSaved")) + QLatin1Char('\n') + m_folder +
                         QStringLiteral("\n(") + notSaved + QLatin1Char(')'));
    prompter.information(
        lang.text(QStringLiteral("Lang_Login_CreateUser_Done")).arg(name, QDir::toNativeSeparators(m_folder)));
    // Calling an empty std::function throws, so a caller may pass none. It runs before accept(),
    // while the password can still be read from its field.
    if (m_accountCreated)
        m_accountCreated(name, m_ui->NewPassword->text());
    accept();
}
