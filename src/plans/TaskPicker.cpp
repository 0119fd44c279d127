/*
 * A dialog that offers tasks not yet serving a given plan and returns the ids of the selected
 * ones. Each change of the filter text reads the list again from TaskStore, and every row carries
 * its TaskID as item data. The caller runs the dialog, and on acceptance asks chosen() for the
 * ids; the dialog itself links nothing.
 */
#include "plans/TaskPicker.h"
#include "core/storage/DateText.h"
#include "core/tasks/TaskStore.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"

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
    // A double click confirms at once, with whatever rows are selected at that moment.
    connect(m_choices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the list before the dialog is shown; the filter is still empty here, so no title is
    // ruled out.
    TaskFilterChange();
}

TaskPicker::~TaskPicker() = default;

void TaskPicker::TaskFilterChange()
{
    // Clearing also drops the selection, so chosen() covers only rows listed since the last change
    // of the filter.
    m_choices->clear();
    // The plan id keeps out tasks the plan already has, and MaxListed caps the rows. Spaces around
    // the filter text are ignored.
    for (const LinkedTask& task : TaskStore(m_context.dm).notServing(m_planId, m_filter->text().trimmed(), MaxListed)) {
        const QString start = DateText::fromDate(task.start);
        // Passing m_choices as parent appends the item and gives the list ownership of it. A task
        // without a start date shows its title alone, without empty brackets.
        auto* item = new QListWidgetItem(
            task.title + (start.isEmpty() ? QString() : QStringLiteral("  (") + start + u')'), m_choices);
        item->setData(Qt::UserRole, task.taskId);
    }
}

// Collects ids from top to bottom, not in the order of clicking. With nothing selected the list is
// empty, even if the dialog was accepted.
QList<qint64> TaskPicker::chosen() const
{
    QList<qint64> ids;
    for (int r = 0; r < m_choices->count(); ++r) {
        if (m_choices->item(r)->isSelected())
            ids.append(m_choices->item(r)->data(Qt::UserRole).toLongLong());
    }
    return ids;
}
