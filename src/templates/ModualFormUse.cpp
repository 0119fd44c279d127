#include "templates/ModualFormUse.h"

#include "ui_ModualFormUse.h"

#include "options/Language.h"
#include "shared/AppContext.h"
#include "shared/Prompter.h"
#include "storage/FDataModule.h"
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
    TModualFormUseT window(context, moduleId, moduleName, std::move(sink), parent);
    return window.exec() == QDialog::Accepted;
}

void TModualFormUseT::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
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
        TDM& dm = m_context.dm;
        dm.OpenQuery(QStringLiteral("SELECT UsePlace FROM TModule WHERE ModuleID = ?"), {m_moduleId});
        try {
            if (dm.DMQuery.isOpen() && dm.DMQuery.recordCount() > 0) {
                dm.DMQuery.first();
                stored = dm.DMQuery.fieldText(QStringLiteral("UsePlace"));
            }
        } catch (const DataError&) {
            stored.clear();
        }
        dm.DMQuery.close();
    }
    // Whole items only: "Plan_Content2" must not check "Plan_Content".
    QStringList items;
    for (const QString& item : stored.split(QLatin1Char(',')))
        items.append(item.trimmed());

    m_ui->RzCheckTree1->clear();
    for (const UsePlace& place : UsePlaces) {
        const MyData data{UsePlaceCaption(m_context.language, place), QLatin1String(place.code)};
        auto* node = new QTreeWidgetItem(m_ui->RzCheckTree1, {data.Caption});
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
    TDM& dm = m_context.dm;
    int changed = 0;
    QString error;
    {
        TDM::Transaction work(dm);
        changed = dm.ExecSql(QStringLiteral("UPDATE TModule SET UsePlace = ? WHERE ModuleID = ?"),
                             {UsePlaceList(checked), m_moduleId});
        if (changed > 0 && !work.commit())
            changed = 0;
        error = dm.lastError();
    }
    if (changed == 0) {
        m_context.prompter.information(error.isEmpty() ? QStringLiteral("Error:Can not save(ModualFormUse 1101)")
                                                       : QStringLiteral("Error:Can not save(ModualFormUse 1102)"));
    }
    if (m_sink)
        m_sink(UsePlaceText(dm, m_moduleId, m_context.language));
    accept();
}
