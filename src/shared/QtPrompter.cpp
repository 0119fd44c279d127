/*
 * Shows the program's questions and notices as modal Qt message boxes over the active window. Each
 * method passes its text to QMessageBox under the application's display name and returns once the
 * box is closed; the asking ones turn the button pressed into an Answer.
 */
#include "shared/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString title()
{
    return QApplication::applicationDisplayName();
}

Prompter::Answer toAnswer(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Prompter::Answer::Yes;
    case QMessageBox::No:
        return Prompter::Answer::No;
    // Cancel, and whatever else is neither Yes nor No, ends here, so an unexpected value never
    // counts as consent.
    default:
        return Prompter::Answer::Cancel;
    }
}
} // namespace

void QtPrompter::information(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), title(), text);
}

void QtPrompter::warning(const QString& text)
{
    QMessageBox::warning(QApplication::activeWindow(), title(), text);
}

Prompter::Answer QtPrompter::askYesNo(const QString& text)
{
    const int button = QMessageBox::question(QApplication::activeWindow(), title(), text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Prompter::Answer QtPrompter::askYesNoCancel(const QString& text)
{
    return toAnswer(QMessageBox::question(QApplication::activeWindow(), title(), text,
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
}

// Differs from askYesNo() only in the default button: pressing Enter at once answers No and
// deletes nothing.
Prompter::Answer QtPrompter::confirmDelete(const QString& text)
{
    const int button = QMessageBox::question(QApplication::activeWindow(), title(), text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
