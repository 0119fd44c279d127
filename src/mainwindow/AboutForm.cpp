/*
 * Shows a modal window with the product's name, version and contact addresses. execute() builds it
 * on the stack and returns once it is closed. The texts are filled in by FormShow() each time the
 * window is shown, not in the constructor, so they follow the language and settings of that
 * moment.
 */
#include "mainwindow/AboutForm.h"

#include "core/language/Language.h"
#include "mainwindow/ProductInfo.h"
#include "shared/AppContext.h"
#include "ui_AboutForm.h"

#include <QPixmap>

TFormAbout::TFormAbout(AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_ui(std::make_unique<Ui::TFormAbout>())
{
    // The banner lives in a static library: make sure its resources are linked and registered.
    Q_INIT_RESOURCE(about);
    m_ui->setupUi(this);
    m_ui->Image1->setPixmap(QPixmap(QStringLiteral(":/about/banner.png")));
    connect(m_ui->RzButtonCancel, &QPushButton::clicked, this, &TFormAbout::RzButtonCancelClick);
}

// Defined here, where ui_AboutForm.h makes Ui::TFormAbout complete; the unique_ptr could not
// delete it from the header's forward declaration.
TFormAbout::~TFormAbout() = default;

void TFormAbout::execute(AppContext& context, QWidget* parent)
{
    TFormAbout form(context, parent);
    form.exec();
}

void TFormAbout::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the texts and hidden labels are in place when the window
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

void TFormAbout::FormShow()
{
    const LanguageStrings& language = m_context.language;
    setWindowTitle(language.text(QStringLiteral("Lang_About_Caption")));
    m_ui->Labelhint1->setText(ProductInfo::name());
    m_ui->version->setText(ProductInfo::versionText());
    // An address the settings do not name is left out, with its caption.
    const QString homePage = ProductInfo::homePage(m_context.program);
    const QString mail = ProductInfo::supportMail(m_context.program);
    m_ui->Homepage->setText(language.text(QStringLiteral("Lang_About_Homepage")) + QLatin1Char(' ') + homePage);
    // Caption and address share one label, so hiding it removes both.
    m_ui->Homepage->setVisible(!homePage.isEmpty());
    m_ui->email->setText(language.text(QStringLiteral("Lang_About_Email")) + QLatin1Char(' ') + mail);
    m_ui->email->setVisible(!mail.isEmpty());
    m_ui->RzButtonCancel->setText(language.text(QStringLiteral("Lang_Public_Close")));
    m_ui->RzButtonCancel->setAccessibleName(m_ui->RzButtonCancel->text());
}

void TFormAbout::RzButtonCancelClick()
{
    reject();
}
