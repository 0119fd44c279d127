#include "calendar/RecurringChoiceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

RecurringChoiceDialog::RecurringChoiceDialog(Purpose purpose, const QString& subject, QWidget* parent)
    : QDialog(parent), m_message(new QLabel(this)), m_occurrence(new QRadioButton(this)),
      m_series(new QRadioButton(this))
{
    const bool open = purpose == Purpose::Open;
    setObjectName(QStringLiteral("RecurringChoiceDialog"));
    setWindowTitle(open ? QStringLiteral("Open Recurring Item") : QStringLiteral("Confirm Delete"));
    setModal(true);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setText(u'"' + subject + u'"' + u' ' +
                       (open ? QStringLiteral("is a recurring event. Do you want to open only this occurrence or "
                                              "the series?")
                             : QStringLiteral("is a recurring event. Do you want to delete only this occurrence or "
                                              "the series?")));
    m_occurrence->setObjectName(QStringLiteral("rbOccurrence"));
    m_occurrence->setText(open ? QStringLiteral("Open this occurrence") : QStringLiteral("Delete this occurrence"));
    m_series->setObjectName(QStringLiteral("rbSeries"));
    m_series->setText(open ? QStringLiteral("Open the series") : QStringLiteral("Delete the series"));
    m_occurrence->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_occurrence);
    layout->addWidget(m_series);
    layout->addWidget(buttons);
}

RecurringChoiceDialog::Choice RecurringChoiceDialog::selected() const
{
    return m_series->isChecked() ? Choice::Series : Choice::Occurrence;
}

QString RecurringChoiceDialog::message() const
{
    return m_message->text();
}

RecurringChoiceDialog::Choice RecurringChoiceDialog::ask()
{
    return exec() == QDialog::Accepted ? selected() : Choice::Cancelled;
}

RecurringChoiceDialog::Choice RecurringChoiceDialog::ask(Purpose purpose, const QString& subject, QWidget* parent)
{
    RecurringChoiceDialog dialog(purpose, subject, parent);
    return dialog.ask();
}
