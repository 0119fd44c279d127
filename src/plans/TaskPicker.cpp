#include "plans/TaskPicker.h"

#include "options/Language.h"
#include "shared/AppContext.h"
#include "storage/FDataModule.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TaskPicker::TaskPicker(AppContext& context, qint64 planId, QWidget* parent)
    : QDialog(parent), m_context(context), m_planId(planId), m_filter(new QLineEdit(this)),
      m_choices(new QListWidget(this))
{
    const LanguageStrings& lang = context.language;
    auto text = [&lang](const char* key) { return lang.text(QLatin1String(key)); };
    setObjectName(QStringLiteral("TaskPicker"));
    setWindowTitle(text("Lang_Links_PickerCaption"));
    resize(460, 420);
    auto* label = new QLabel(text("Lang_Links_PickerFilter"), this);
    label->setBuddy(m_filter);
    m_filter->setObjectName(QStringLiteral("TaskFilter"));
    m_filter->setPlaceholderText(text("Lang_Links_PickerPlaceholder"));
    m_filter->setAccessibleName(label->text());
    m_filter->setClearButtonEnabled(true);
    m_choices->setObjectName(QStringLiteral("TaskChoices"));
    m_choices->setAccessibleName(text("Lang_Links_Tasks"));
    m_choices->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(text("Lang_Public_Confirm"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(text("Lang_Public_Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("ButtonCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_choices, 1);
    layout->addWidget(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, &TaskPicker::TaskFilterChange);
    connect(m_choices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TaskFilterChange();
}

TaskPicker::~TaskPicker() = default;

void TaskPicker::TaskFilterChange()
{
    m_choices->clear();
    // The typed text is matched as it is: % and _ are no wildcards here.
    QString pattern = m_filter->text().trimmed();
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    DataSet rows;
    if (!m_context.dm.OpenQueryInto(
            rows,
            QStringLiteral("SELECT TaskID, TaskTitle, TaskStartDate FROM TTask WHERE TaskDisplay = 'Y' "
                           "AND TaskTitle LIKE ? ESCAPE '\\' "
                           "AND TaskID NOT IN (SELECT TaskID FROM PlanTask WHERE PlanID = ?) "
                           "ORDER BY TaskStartDate DESC, TaskID DESC LIMIT %1")
                .arg(MaxListed),
            {QStringLiteral("%") + pattern + QStringLiteral("%"), m_planId}))
        return;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString start = rows.value(r, 2).toString().left(10);
        auto* item = new QListWidgetItem(rows.value(r, 1).toString().trimmed() +
                                             (start.isEmpty() ? QString() : QStringLiteral("  (") + start + u')'),
                                         m_choices);
        item->setData(Qt::UserRole, rows.value(r, 0).toLongLong());
    }
}

QList<qint64> TaskPicker::chosen() const
{
    QList<qint64> ids;
    for (int r = 0; r < m_choices->count(); ++r) {
        if (m_choices->item(r)->isSelected())
            ids.append(m_choices->item(r)->data(Qt::UserRole).toLongLong());
    }
    return ids;
}
