/*
 * Hands a date and a view kind to a modal form and reads the user's choice back. choose() makes
 * the whole round trip: it loads the caller's values, blocks in exec() and writes to the
 * references after acceptance alone, so cancelling leaves them untouched. The form's widgets hold
 * the values meanwhile, and the view kind travels as a row index of the combo.
 */
#include "widgets/scheduler/SchedulerGoToDateDialog.h"

#include "ui_SchedulerGoToDateDialog.h"

#include <QPushButton>

SchedulerGoToDateDialog::SchedulerGoToDateDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SchedulerGoToDateDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The form has to declare both standard buttons: button() returns null for one it lacks.
    m_ui->ButtonBox->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    m_ui->ButtonBox->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
}

SchedulerGoToDateDialog::~SchedulerGoToDateDialog() = default;

bool SchedulerGoToDateDialog::choose(QWidget* parent, QDate& date, SchedulerViewKind& kind)
{
    SchedulerGoToDateDialog dialog(parent);
    dialog.setDate(date);
    dialog.setViewKind(kind);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    date = dialog.date();
    kind = dialog.viewKind();
    return true;
}

QDate SchedulerGoToDateDialog::date() const
{
    return m_ui->DateEdit->date();
}

void SchedulerGoToDateDialog::setDate(QDate date)
{
    m_ui->DateEdit->setDate(date);
}

SchedulerViewKind SchedulerGoToDateDialog::viewKind() const
{
    // The combo's rows follow the order of SchedulerViewKind.
    return SchedulerViewKind(std::clamp(m_ui->ViewCombo->currentIndex(), 0, int(SchedulerViewKind::Year)));
}

void SchedulerGoToDateDialog::setViewKind(SchedulerViewKind kind)
{
    m_ui->ViewCombo->setCurrentIndex(int(kind));
}
