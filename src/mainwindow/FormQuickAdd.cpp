/*
 * Turns one typed line into a calendar item or task, showing while typing how it is understood.
 * Each change of the text is parsed into m_entry, which drives both the description and the Save
 * button. Saving stores that same m_entry rather than parsing again, so what is added is what was
 * last shown.
 */
#include "mainwindow/FormQuickAdd.h"

#include "ui_FormQuickAdd.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/quickadd/QuickAddStore.h"
#include "shared/AppContext.h"

#include <QPushButton>

TFormQuickAdd::TFormQuickAdd(AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_ui(std::make_unique<Ui::TFormQuickAdd>())
{
    m_ui->setupUi(this);
    m_ui->edQuickText->setMaxLength(QuickAddParser::MaxLength);
    connect(m_ui->edQuickText, &QLineEdit::textChanged, this, &TFormQuickAdd::edQuickTextChange);
    connect(m_ui->btnSave, &QPushButton::clicked, this, &TFormQuickAdd::btnSaveClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // No text change has happened yet, so this call puts the empty line's state in place, with
    // Save disabled.
    edQuickTextChange();
}

TFormQuickAdd::~TFormQuickAdd() = default;

std::optional<QuickAddEntry::Kind> TFormQuickAdd::add(AppContext& context, QWidget* parent)
{
    TFormQuickAdd window(context, parent);
    window.exec();
    // m_added is set only after a successful save, so it tells the outcome without the result of
    // exec().
    return window.m_added;
}

void TFormQuickAdd::edQuickTextChange()
{
    const QString text = m_ui->edQuickText->text();
    // Parsed even when the line is blank, so m_entry never keeps the reading of text that has been
    // erased.
    m_entry = QuickAddParser::parse(text, m_context.clock.today());
    if (text.trimmed().isEmpty()) {
        m_ui->lbUnderstood->clear();
        m_ui->btnSave->setEnabled(false);
        return;
    }
    QStringList lines = QuickAddStore::describe(m_entry);
    if (m_entry.title.isEmpty())
        lines.append(QuickAddStore::problem(m_entry));
    m_ui->lbUnderstood->setText(lines.join(u'\n'));
    // Save depends on any problem, not just the missing title that is spelled out above.
    m_ui->btnSave->setEnabled(QuickAddStore::problem(m_entry).isEmpty());
}

void TFormQuickAdd::btnSaveClick()
{
    // Save is disabled then; the check keeps a line that cannot be saved out of the file whatever pressed it.
    if (const QString problem = QuickAddStore::problem(m_entry); !problem.isEmpty()) {
        m_context.prompter.information(problem);
        return;
    }
    QString error;
    // A negative result means failure. The window then stays open with the text intact, so the
    // user can try again.
    if (QuickAddStore::add(m_context.dm, m_entry, m_context.clock.today(), &error) < 0) {
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + u'\n' +
                                   QStringLiteral("The record was not added: %1").arg(error));
        return;
    }
    m_added = m_entry.kind;
    accept();
}
