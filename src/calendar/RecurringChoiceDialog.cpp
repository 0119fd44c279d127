/*
 * Builds a small modal question with two radio buttons and turns the answer into a Choice. The
 * constructor picks the wording by purpose, the static ask creates a dialog for one question, and
 * the member ask runs it and reads the buttons only if it was accepted.
 */
#include "calendar/RecurringChoiceDialog.h"

#include "core/language/Language.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The child widgets are created with the dialog as parent, so Qt deletes them with it and the raw
// pointers need no cleanup.
RecurringChoiceDialog::RecurringChoiceDialog(Purpose purpose, const QString& subject, const LanguageStrings& language,
                                             QWidget* parent)
    : QDialog(parent), m_message(new QLabel(this)), m_occurrence(new QRadioButton(this)),
      m_series(new QRadioButton(this))
{
    const bool open = purpose == Purpose::Open;
    auto t = [&language](const char* key) { return language.text(QLatin1String(key)); };
    setObjectName(QStringLiteral("RecurringChoiceDialog"));
    setWindowTitle(open ? t("Lang_Locale_RecurOpenCaption") : t("Lang_Locale_RecurDeleteCaption"));
    setModal(true);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    // The subject is the item's own text. With plain text set, markup characters in it are shown
    // as typed instead of being interpreted by the label.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setText((open ? t("Lang_Locale_RecurOpenAsk") : t("Lang_Locale_RecurDeleteAsk")).arg(subject));
    m_occurrence->setObjectName(QStringLiteral("rbOccurrence"));
    m_occurrence->setText(open ? t("Lang_Locale_RecurOpenOne") : t("Lang_Locale_RecurDeleteOne"));
    m_series->setObjectName(QStringLiteral("rbSeries"));
    m_series->setText(open ? t("Lang_Locale_RecurOpenSeries") : t("Lang_Locale_RecurDeleteSeries"));
    // The single occurrence is preselected, so confirming at once affects one item, not the whole
    // series.
    m_occurrence->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(t("Lang_Public_Confirm"));
    buttons->button(QDialogButtonBox::Cancel)->setText(t("Lang_Public_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_occurrence);
    layout->addWidget(m_series);
    layout->addWidget(buttons);
}

// Looking at one button is enough: radio buttons with the same parent exclude each other, and one
// is checked from construction on.
RecurringChoiceDialog::Choice RecurringChoiceDialog::selected() const
{
    return m_series->isChecked() ? Choice::Series : Choice::Occurrence;
}

QString RecurringChoiceDialog::message() const
{
    return m_message->text();
}

// Cancel, Escape and closing the window all end in a rejected dialog and give Cancelled, whichever
// radio button was checked.
RecurringChoiceDialog::Choice RecurringChoiceDialog::ask()
{
    return exec() == QDialog::Accepted ? selected() : Choice::Cancelled;
}

RecurringChoiceDialog::Choice RecurringChoiceDialog::ask(Purpose purpose, const QString& subject,
                                                         const LanguageStrings& language, QWidget* parent)
{
    RecurringChoiceDialog dialog(purpose, subject, language, parent);
    return dialog.ask();
}
