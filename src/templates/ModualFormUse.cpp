/*
 * Lets the user tick the places a template is meant for and writes the ticks back to the template
 * store. The constructor sets texts and buttons; the tree is filled at the first show, from the
 * template's stored list and the table UsePlaces. Each node carries its place code, and Confirm
 * gathers the codes of the ticked nodes, stores them as one comma list and hands the display text
 * to the sink before the dialog closes.
 */
#include "templates/ModualFormUse.h"
#include "core/templates/TemplateStore.h"

#include "ui_ModualFormUse.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"
#include "templates/TemplatePlaces.h"

#include <QShowEvent>

TModualFormUseT::TModualFormUseT(AppContext& context, QString moduleId, const QString& moduleName,
                                 UsePlaceTextSink sink, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context), m_ui(std::make_unique<Ui::TModualFormUseT>()), m_moduleId(std::move(moduleId)),
      m_sink(std::move(sink))
{
    m_ui->setupUi(this);
    setWindowTitle(context.language.text(QStringLiteral("Lang_MODUAL_Assign")));
    m_ui->RzPanel2->setAccessibleName(context.language.text(QStringLiteral("Lang_MODUAL_Template")));
    m_ui->RzCheckTree1->setAccessibleName(context.language.text(QStringLiteral("Lang_MODUAL_Places")));
    m_ui->RzPanel2->setText(moduleName);
    QFont bold = m_ui->RzPanel2->font();
    bold.setBold(true);
    m_ui->RzPanel2->setFont(bold);
    m_ui->RzButtonConfirm->setText(context.language.text(QStringLiteral("Lang_Public_Confirm")));
    m_ui->RzButtonCancel->setText(context.language.text(QStringLiteral("Lang_Public_Cancel")));
    connect(m_ui->RzButtonConfirm, &QPushButton::clicked, this, &TModualFormUseT::RzButtonConfirmClick);
    connect(m_ui->RzButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TModualFormUseT::~TModualFormUseT() = default;

bool TModualFormUseT::execute(AppContext& context, const QString& moduleId, const QString& moduleName,
                              UsePlaceTextSink sink, QWidget* parent)
{
    // exec blocks until the window closes and Confirm calls the sink before that, so the sink may
    // refer to locals of the caller.
    TModualFormUseT window(context, moduleId, moduleName, std::move(sink), parent);
    return window.exec() == QDialog::Accepted;
}

void TModualFormUseT::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, for instance after being minimised; filling the
    // tree again would throw away ticks not yet confirmed.
    if (!m_filled) {
        m_filled = true;
        FormShow();
    }
}

void TModualFormUseT::FormShow()
{
    if (m_moduleId.isEmpty())
        m_context.prompter.information(QStringLiteral("No ModualID"));

    QString stored;
    if (!m_moduleId.isEmpty()) {
        if (const std::optional<Template> found = TemplateStore(m_context.dm).load(m_moduleId.toLongLong()))
            stored = found->usePlace;
    }
    // Whole items only: "Plan_Content2" must not check "Plan_Content".
    QStringList items;
    // A list written by UsePlaceList begins with a comma: ",Cal_ZJ,Task_ZJ" splits into an empty
    // item and two codes. The empty item matches no place code.
    for (const QString& item : stored.split(QLatin1Char(',')))
        items.append(item.trimmed());

    m_ui->RzCheckTree1->clear();
    for (const UsePlace& place : UsePlaces) {
        const MyData data{UsePlaceCaption(m_context.language, place), QLatin1String(place.code)};
        auto* node = new QTreeWidgetItem(m_ui->RzCheckTree1, {data.Caption});
        // The code travels with the node because the caption depends on the language; Confirm
        // reads the code back from here.
        node->setData(0, Qt::UserRole, QVariant::fromValue(data));
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        node->setCheckState(0, items.contains(data.Code) ? Qt::Checked : Qt::Unchecked);
    }
}

void TModualFormUseT::RzButtonConfirmClick()
{
    QStringList checked;
    for (int i = 0; i < m_ui->RzCheckTree1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = m_ui->RzCheckTree1->topLevelItem(i);
        if (node->checkState(0) == Qt::Checked)
            checked.append(node->data(0, Qt::UserRole).value<MyData>().Code);
    }
    switch (TemplateStore(m_context.dm).setUsePlace(m_moduleId.toLongLong(), UsePlaceList(checked))) {
    case TemplateStore::Written::Yes:
        break;
    case TemplateStore::Written::Gone:
        m_context.prompter.information(QStringLiteral("Error:Can not save(ModualFormUse 1101)"));
        break;
    case TemplateStore::Written::Failed:
        m_context.prompter.information(QStringLiteral("Error:Can not save(ModualFormUse 1102)"));
        break;
    }
    // The text is read from the store again, so after a failed write the caller gets what is
    // stored, not what was ticked.
    if (m_sink)
        m_sink(UsePlaceText(m_context.dm, m_moduleId, m_context.language));
    accept();
}
