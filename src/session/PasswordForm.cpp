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

bool TFormPassword::oldPasswordMatches()
{
    TDM& dm = m_context.dm;
    dm.OpenQuery(QStringLiteral("SELECT PWD FROM UserInfo"));
    if (!dm.DMQuery.isOpen())
        return false;
    bool matches = false;
    try {
        for (dm.DMQuery.first(); !dm.DMQuery.eof() && !matches; dm.DMQuery.next())
            matches = PasswordHash::verify(dm.DMQuery.fieldText(QStringLiteral("PWD")), m_ui->OldPassword->text()) !=
                      PasswordHash::Check::Wrong;
    } catch (const DataError&) {
        matches = false;
    }
    dm.DMQuery.close();
    return matches;
}

void TFormPassword::RzButtonFinishClick()
{
    const LanguageStrings& lang = m_context.language;
    m_ui->ErrorMsg->clear();
    if (m_ui->NewPassword->text() != m_ui->PasswordVerify->text()) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg2")));
        return;
    }
    if (!oldPasswordMatches()) {
        m_ui->ErrorMsg->setText(lang.text(QStringLiteral("Lang_Login_PWDForm_ErrorMsg1")));
        return;
    }
    // One account per data folder: every row takes the new password.
    const QString stored = PasswordHash::hash(m_ui->NewPassword->text());
    if (!stored.isEmpty())
        m_context.dm.ExecSql(QStringLiteral("UPDATE UserInfo SET PWD = ?"), {stored});
    accept();
}
