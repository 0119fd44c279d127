#include "session/PasswordForm.h"

#include "ui_PasswordForm.h"

#include "options/Language.h"
#include "session/PasswordHash.h"
#include "shared/AppContext.h"
#include "storage/FDataModule.h"

TFormPassword::TFormPassword(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TFormPassword>())
{
    m_ui->setupUi(this);
    connect(m_ui->RzButtonFinish, &QPushButton::clicked, this, &TFormPassword::RzButtonFinishClick);
    connect(m_ui->RzButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
}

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
    m_ui->OldPassword->setAccessibleName(m_ui->Label_oldpwd->text());
    m_ui->NewPassword->setAccessibleName(m_ui->Label_newpwd->text());
    m_ui->PasswordVerify->setAccessibleName(m_ui->Label_PasswordVerify->text());
}

PasswordHash::Check TFormPassword::checkOldPassword()
{
    TDM& dm = m_context.dm;
    dm.OpenQuery(QStringLiteral("SELECT PWD FROM UserInfo"));
    if (!dm.DMQuery.isOpen())
        return PasswordHash::Check::Wrong;
    // A row that matches wins; otherwise the most telling reason why none did.
    PasswordHash::Check result = PasswordHash::Check::Wrong;
    try {
        for (dm.DMQuery.first(); !dm.DMQuery.eof(); dm.DMQuery.next()) {
            const PasswordHash::Check check =
                PasswordHash::verify(dm.DMQuery.fieldText(QStringLiteral("PWD")), m_ui->OldPassword->text());
            if (check == PasswordHash::Check::Correct || check == PasswordHash::Check::CorrectNeedsRehash) {
                result = check;
                break;
            }
            if (check != PasswordHash::Check::Wrong)
                result = check;
        }
    } catch (const DataError&) {
        result = PasswordHash::Check::Wrong;
    }
    dm.DMQuery.close();
    return result;
}

void TFormPassword::RzButtonFinishClick()
{
    const LanguageStrings& lang = m_context.language;
    m_ui->ErrorMsg->clear();
    if (m_ui->NewPassword->text() != m_ui->PasswordVerify->text()) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg2")));
        return;
    }
    switch (checkOldPassword()) {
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
    // One account per data folder: every row takes the new password, all of them or none.
    const QString stored = PasswordHash::hash(m_ui->NewPassword->text());
    TDM& dm = m_context.dm;
    bool saved = false;
    if (!stored.isEmpty()) {
        TDM::Transaction work(dm);
        const bool changed = dm.ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ?"), {stored}) > 0;
        saved = work.commit() && changed;
    }
    if (!saved) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg3")));
        return;
    }
    accept();
}
