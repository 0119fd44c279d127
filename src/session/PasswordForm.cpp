/*
 * Runs the modal window that replaces the account password. The save button compares the two new
 * entries, checks the old password against the open database and then stores the new one. Failures
 * are written into the window's own error label rather than a message box, and the window stays
 * open for another try.
 */
#include "session/PasswordForm.h"
#include "core/account/Account.h"

#include "ui_PasswordForm.h"

#include "core/account/PasswordHash.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"

TFormPassword::TFormPassword(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TFormPassword>())
{
    // The widgets must exist before the connections and ApplyLanguage() touch them.
    m_ui->setupUi(this);
    connect(m_ui->RzButtonFinish, &QPushButton::clicked, this, &TFormPassword::RzButtonFinishClick);
    connect(m_ui->RzButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

// Defined where the complete Ui class is known, which unique_ptr needs to delete it.
TFormPassword::~TFormPassword() = default;

bool TFormPassword::execute(AppContext& context, QWidget* parent)
{
    TFormPassword window(context, parent);
    return window.exec() == QDialog::Accepted;
}

void TFormPassword::ApplyLanguage()
{
    const LanguageStrings& lang = m_context.language;
    setWindowTitle(lang.text(QStringLiteral("Lang_Login_PWDForm_Caption")));
    m_ui->Labelhint1->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_Msg0")));
    m_ui->Label_oldpwd->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_OldPwd")));
    m_ui->Label_newpwd->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_NewPwd1")));
    m_ui->Label_PasswordVerify->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_NewPwd2")));
    m_ui->RzButtonFinish->setText(lang.text(QStringLiteral("Lang_Public_Save")));
    m_ui->RzButtonClose->setText(lang.text(QStringLiteral("Lang_Public_Cancel")));
    // Copies the label texts set above, so the order matters.
    m_ui->OldPassword->setAccessibleName(m_ui->Label_oldpwd->text());
    m_ui->NewPassword->setAccessibleName(m_ui->Label_newpwd->text());
    m_ui->PasswordVerify->setAccessibleName(m_ui->Label_PasswordVerify->text());
}

PasswordHash::Check TFormPassword::checkOldPassword()
{
    return Account::verifyPassword(m_context.dm, m_ui->OldPassword->text());
}

void TFormPassword::RzButtonFinishClick()
{
    const LanguageStrings& lang = m_context.language;
    // Removes the message of the previous try, so an old error is not left standing.
    m_ui->ErrorMsg->clear();
    // Comes before the old password is checked; when both are wrong, the user sees the mismatch
    // message first.
    if (m_ui->NewPassword->text() != m_ui->PasswordVerify->text()) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg2")));
        return;
    }
    switch (checkOldPassword()) {
    // A password that is right but stored in an outdated form needs no separate rehash here, as
    // setPassword() below replaces the stored value anyway.
    case PasswordHash::Check::Correct:
    case PasswordHash::Check::CorrectNeedsRehash:
        break;
    case PasswordHash::Check::TooCostly:
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PwdTooCostly")));
        return;
    case PasswordHash::Check::Damaged:
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PwdDamaged")));
        return;
    case PasswordHash::Check::Wrong:
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg1")));
        return;
    }
    // accept() is reached only after the store succeeded, which is what makes execute() return
    // true.
    if (!Account::setPassword(m_context.dm, m_ui->NewPassword->text())) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg3")));
        return;
    }
    accept();
}
