/*
 * Lets the user choose a page style and a range of days to print, starting from the request the
 * caller passes in. choose() runs the dialog modally and, once it is accepted, returns what
 * request() reads from the controls. The date fields may hold any range: request() bounds it when
 * reading, and RangeChange() shows a hint for just those ranges that would be altered, so the
 * limits in the two must stay in step.
 */
#include "calendar/CalendarPrintDialog.h"

#include "core/language/Language.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CalendarPrintDialog::CalendarPrintDialog(const LanguageStrings& language, const CalendarPrintRequest& start,
                                         QWidget* parent)
    : QDialog(parent), m_language(language), m_request(start), m_style(new QComboBox(this)),
      m_from(new QDateEdit(this)), m_to(new QDateEdit(this)), m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("CalendarPrintDialog"));
    setWindowTitle(language.text(QStringLiteral("Lang_Print_Caption")));
    m_style->setObjectName(QStringLiteral("PrintStyleCombo"));
    m_from->setObjectName(QStringLiteral("PrintFromEdit"));
    m_to->setObjectName(QStringLiteral("PrintToEdit"));
    m_hint->setObjectName(QStringLiteral("PrintRangeHint"));
    // The order of these keys must follow the values of CalendarPrintStyle, because the index in
    // the combo box is cast to and from that enum.
    for (const char* key :
         {"Lang_Print_Day", "Lang_Print_WorkWeek", "Lang_Print_Week", "Lang_Print_Month", "Lang_Print_TaskList"})
        m_style->addItem(language.text(QLatin1String(key)));
    m_style->setCurrentIndex(int(start.style));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_from->setDate(start.first);
    // A start request without a valid last day opens as a single day.
    m_to->setDate(start.last.isValid() ? start.last : start.first);
    m_hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(language.text(QStringLiteral("Lang_Print_Style")), m_style);
    form->addRow(language.text(QStringLiteral("Lang_Print_From")), m_from);
    form->addRow(language.text(QStringLiteral("Lang_Print_To")), m_to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(language.text(QStringLiteral("Lang_Public_Confirm")));
    buttons->button(QDialogButtonBox::Cancel)->setText(language.text(QStringLiteral("Lang_Public_Cancel")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_hint);
    layout->addWidget(buttons);
    // Room for the whole title beside the window buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_from, &QDateEdit::dateChanged, this, &CalendarPrintDialog::RangeChange);
    connect(m_to, &QDateEdit::dateChanged, this, &CalendarPrintDialog::RangeChange);
    // The dates were set before the signals were connected, so the hint has to be worked out once
    // here.
    RangeChange();
}

std::optional<CalendarPrintRequest> CalendarPrintDialog::choose(const LanguageStrings& language,
                                                                const CalendarPrintRequest& start, QWidget* parent)
{
    CalendarPrintDialog dialog(language, start, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

CalendarPrintRequest CalendarPrintDialog::request() const
{
    // Starting from the caller's request keeps whatever it holds besides the style and the two
    // dates.
    CalendarPrintRequest chosen = m_request;
    // A combo box with no selection reports -1, which becomes 0, the first style; the upper bound
    // relies on TaskList being the last style.
    chosen.style = CalendarPrintStyle(std::clamp(m_style->currentIndex(), 0, int(CalendarPrintStyle::TaskList)));
    chosen.first = m_from->date();
    // A last day before the first is raised to it: from 10 March to 5 March prints 10 March alone.
    chosen.last = std::max(m_from->date(), m_to->date());
    // Both ends count as days, hence the minus one: with a limit of 7, a range from 1 March could
    // run to 7 March.
    chosen.last = std::min(chosen.last, chosen.first.addDays(CalendarPrinter::MaxDays - 1));
    return chosen;
}

// A range that ends before it starts, or that is longer than a year, is printed as far as it can be; the hint says so.
void CalendarPrintDialog::RangeChange()
{
    // Counts both ends, so the same day twice gives 1, and a last day just before the first gives
    // 0, which brings up the hint.
    const qint64 days = m_from->date().daysTo(m_to->date()) + 1;
    m_hint->setText(days < 1 || days > CalendarPrinter::MaxDays
                        ? m_language.text(QStringLiteral("Lang_Print_RangeBounded")).arg(CalendarPrinter::MaxDays)
                        : QString());
    m_hint->setVisible(!m_hint->text().isEmpty());
}
