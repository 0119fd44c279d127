/*
 * Asks the user which kinds of record to export and, if wanted, between which two dates. The
 * static choose() builds the dialog, runs it modally and turns the final state of the controls
 * into an ICalExportChoice, or into nothing when it is not accepted. While it is open, each toggle
 * of a check box goes through updateControls(), which keeps OK and the date fields in step with
 * the boxes. The controls are the only state; choice() reads them afresh on each call.
 */
#include "exchange/ExportDialog.h"

#include "core/language/Language.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The range starts one month either side of today. addMonths() falls back to the last day of a
// shorter month, so 31 March 2024 gives 29 February 2024 as the start.
ExportDialog::ExportDialog(const LanguageStrings& language, const QDate& today, QWidget* parent)
    : QDialog(parent), m_calendar(new QCheckBox(language.text(QStringLiteral("Lang_Exchange_Calendar")), this)),
      m_tasks(new QCheckBox(language.text(QStringLiteral("Lang_Exchange_Tasks")), this)),
      m_plans(new QCheckBox(language.text(QStringLiteral("Lang_Exchange_Plans")), this)),
      m_range(new QCheckBox(language.text(QStringLiteral("Lang_Exchange_Range")), this)),
      m_from(new QDateEdit(today.addMonths(-1), this)), m_to(new QDateEdit(today.addMonths(1), this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(language.text(QStringLiteral("Lang_Exchange_ExportTitle")));
    m_calendar->setObjectName(QStringLiteral("exportCalendar"));
    m_tasks->setObjectName(QStringLiteral("exportTasks"));
    m_plans->setObjectName(QStringLiteral("exportPlans"));
    m_range->setObjectName(QStringLiteral("exportRange"));
    m_from->setObjectName(QStringLiteral("exportFrom"));
    m_to->setObjectName(QStringLiteral("exportTo"));
    // The range box stays clear, so accepting the dialog untouched exports all three kinds without
    // a date limit.
    for (QCheckBox* box : {m_calendar, m_tasks, m_plans})
        box->setChecked(true);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_buttons->button(QDialogButtonBox::Ok)->setText(language.text(QStringLiteral("Lang_Exchange_ExportButton")));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(language.text(QStringLiteral("Lang_Exchange_Cancel")));

    auto* range = new QHBoxLayout;
    range->addWidget(m_range);
    range->addWidget(m_from);
    // The dates are read out as "Only those between" and "and", the words beside them.
    m_from->setAccessibleName(m_range->text());
    auto* andLabel = new QLabel(language.text(QStringLiteral("Lang_Exchange_And")), this);
    andLabel->setBuddy(m_to);
    range->addWidget(andLabel);
    range->addWidget(m_to);
    range->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(m_tasks);
    layout->addWidget(m_plans);
    layout->addLayout(range);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The date fields are not connected because their values never change what is enabled.
    for (QCheckBox* box : {m_calendar, m_tasks, m_plans, m_range})
        connect(box, &QCheckBox::toggled, this, &ExportDialog::updateControls);
    // The boxes were ticked before the connections existed, so no signal has set the enabled
    // states yet.
    updateControls();
}

std::optional<ICalExportChoice> ExportDialog::choose(const LanguageStrings& language, const QDate& today,
                                                     QWidget* parent)
{
    ExportDialog dialog(language, today, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

ICalExportChoice ExportDialog::choice() const
{
    ICalExportChoice choice;
    // Each ticked box contributes its own flag and the flags are joined into one mask; an unticked
    // box adds 0.
    choice.kinds = (m_calendar->isChecked() ? unsigned(ICalResources::Calendar) : 0u) |
                   (m_tasks->isChecked() ? unsigned(ICalResources::Tasks) : 0u) |
                   (m_plans->isChecked() ? unsigned(ICalResources::Plans) : 0u);
    if (m_range->isChecked()) {
        // The fields do not restrict each other, so the dates may be entered in either order: from
        // 2024-05-10 to 2024-05-01 is returned as 1 to 10 May. With the range box clear, from and
        // to keep their defaults.
        choice.from = std::min(m_from->date(), m_to->date());
        choice.to = std::max(m_from->date(), m_to->date());
    }
    return choice;
}

void ExportDialog::updateControls()
{
    // Disabled fields keep their dates, so ticking the range again brings back what was entered.
    m_from->setEnabled(m_range->isChecked());
    m_to->setEnabled(m_range->isChecked());
    // Nothing to export is no export.
    m_buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(m_calendar->isChecked() || m_tasks->isChecked() || m_plans->isChecked());
}
