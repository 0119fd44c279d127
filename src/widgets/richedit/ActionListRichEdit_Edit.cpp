// Edit commands: clipboard, undo, find and replace, character case.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>

using RichCommands::FieldsDialog;

// Registers the editing actions and carries them out on the editor that m_editor points to. Find,
// Find Next and Replace share m_lastFind, m_findCase and m_findWords: findText() stores them, the
// dialogs open with them, and Find Next searches with them again without asking. The dialog
// commands collect their input in a FieldsDialog and pass it to findText() or replaceAll(), which
// report through their return value, so that the beep for "nothing found" stays in the command
// methods.
void ActionListRichEdit::addEditCommands()
{
    using A = ActionListRichEdit;
    const char* edit = "RVE Edit";
    add("rvActionCut1", edit, "Lang_RichEdit_CmdCut", QKeySequence(Qt::CTRL | Qt::Key_X), &A::editCut);
    add("rvActionCopy1", edit, "Lang_RichEdit_CmdCopy", QKeySequence(Qt::CTRL | Qt::Key_C), &A::editCopy);
    add("rvActionPaste1", edit, "Lang_RichEdit_CmdPaste", QKeySequence(Qt::CTRL | Qt::Key_V), &A::editPaste);
    add("rvActionPasteSpecial1", edit, "Lang_RichEdit_CmdPasteSpecial", {}, &A::editPasteSpecial);
    add("rvActionSelectAll1", edit, "Lang_RichEdit_CmdSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A),
        &A::editSelectAll);
    add("rvActionUndo2", edit, "Lang_RichEdit_CmdUndo", QKeySequence(Qt::CTRL | Qt::Key_Z), &A::editUndo);
    add("rvActionRedo2", edit, "Lang_RichEdit_CmdRedo", QKeySequence(Qt::CTRL | Qt::Key_Y), &A::editRedo);
    add("rvActionFind1", edit, "Lang_RichEdit_CmdFind", QKeySequence(Qt::CTRL | Qt::Key_F), &A::editFind);
    add("rvActionFindNext1", edit, "Lang_RichEdit_CmdFindNext", QKeySequence(Qt::Key_F3), &A::editFindNext);
    add("rvActionReplace1", edit, "Lang_RichEdit_CmdReplace", QKeySequence(Qt::CTRL | Qt::Key_H), &A::editReplace);
    add("rvActionCharCase1", edit, "Lang_RichEdit_CmdCharCase", QKeySequence(Qt::SHIFT | Qt::Key_F3), &A::editCharCase);
}

void ActionListRichEdit::editCut()
{
    m_editor->cut();
}

void ActionListRichEdit::editCopy()
{
    m_editor->copy();
}

void ActionListRichEdit::editPaste()
{
    PasteAsUnicode(*m_editor);
}

// Paste as plain text: the one choice besides the converted paste that the body model offers.
void ActionListRichEdit::editPasteSpecial()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_PasteSpecial"));
    QComboBox* as = dialog.choice(text("Lang_RichEdit_PasteAs"),
                                  {text("Lang_RichEdit_FormattedText"), text("Lang_RichEdit_PlainText")}, 0);
    if (!dialog.run())
        return;
    // The clipboard is read after the dialog has closed, so the paste takes what it holds at that
    // moment. Entry 0 is the formatted paste and shares its path with editPaste(); the other entry
    // inserts the bare text, and does nothing when the clipboard offers none.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (as->currentIndex() == 0)
        PasteAsUnicode(*m_editor);
    else if (data && data->hasText())
        m_editor->textCursor().insertText(data->text());
}

void ActionListRichEdit::editSelectAll()
{
    m_editor->selectAll();
}

void ActionListRichEdit::editUndo()
{
    m_editor->undo();
}

void ActionListRichEdit::editRedo()
{
    m_editor->redo();
}

// Selects the next match after the caret or selection and wraps round to the start of the body
// once. With matches at 2 and 10 and the one at 10 selected, the first search finds nothing and
// the second selects the one at 2. A sole match that is already selected is found again and counts
// as success.
bool ActionListRichEdit::findText(const QString& text, bool caseSensitive, bool wholeWords)
{
    if (!m_editor || text.isEmpty())
        return false;
    // Stored before the search, so Find Next repeats a text even when it was not found. An empty
    // text has returned above and leaves the last search as it was.
    m_lastFind = text;
    m_findCase = caseSensitive;
    m_findWords = wholeWords;
    QTextDocument::FindFlags flags;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor found = m_editor->document()->find(text, m_editor->textCursor(), flags);
    if (found.isNull())
        found = m_editor->document()->find(text, 0, flags);
    if (found.isNull())
        return false;
    m_editor->setTextCursor(found);
    return true;
}

int ActionListRichEdit::replaceAll(const QString& text, const QString& replacement, bool caseSensitive, bool wholeWords)
{
    if (!m_editor || text.isEmpty())
        return 0;
    QTextDocument::FindFlags flags;
    if (caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWords)
        flags |= QTextDocument::FindWholeWords;
    int count = 0;
    // This cursor only opens and closes the edit block. The replacements made through the other
    // cursor fall inside it, so one Undo takes them all back.
    QTextCursor edit(m_editor->document());
    edit.beginEditBlock();
    QTextCursor found = m_editor->document()->find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(replacement);
        ++count;
        // After insertText() the cursor stands behind the replacement, and the search goes on from
        // there. Replacing "a" with "aa" in "aaa" therefore ends after 3 replacements instead of
        // matching its own output for ever.
        found = m_editor->document()->find(text, found, flags);
    }
    edit.endEditBlock();
    return count;
}

void ActionListRichEdit::editFind()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Find"));
    QLineEdit* what = dialog.line(text("Lang_RichEdit_FindWhat"), m_lastFind);
    QCheckBox* matchCase = dialog.check(text("Lang_RichEdit_MatchCase"), m_findCase);
    QCheckBox* words = dialog.check(text("Lang_RichEdit_WholeWordsOnly"), m_findWords);
    // Cancelling the dialog skips the search and the beep.
    if (dialog.run() && !findText(what->text(), matchCase->isChecked(), words->isChecked()))
        QApplication::beep();
}

void ActionListRichEdit::editFindNext()
{
    if (m_lastFind.isEmpty())
        editFind();
    else if (!findText(m_lastFind, m_findCase, m_findWords))
        QApplication::beep();
}

void ActionListRichEdit::editReplace()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Replace"));
    QLineEdit* what = dialog.line(text("Lang_RichEdit_FindWhat"), m_lastFind);
    QLineEdit* with = dialog.line(text("Lang_RichEdit_ReplaceWith"), QString());
    QCheckBox* matchCase = dialog.check(text("Lang_RichEdit_MatchCase"), m_findCase);
    QCheckBox* words = dialog.check(text("Lang_RichEdit_WholeWordsOnly"), m_findWords);
    // The whole body is searched, whatever is selected. An empty search text gives a count of 0
    // and so beeps too. The stored search is left alone: Find Next goes on with the last text
    // given to findText().
    if (dialog.run() && replaceAll(what->text(), with->text(), matchCase->isChecked(), words->isChecked()) == 0)
        QApplication::beep();
}

// Cycles the selection through lower case, upper case and capitalised words.
void ActionListRichEdit::editCharCase()
{
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    const QString text = cursor.selectedText();
    if (text.isEmpty())
        return;
    QString changed;
    // "hello world" becomes "HELLO WORLD", then "Hello World", then "hello world" again. Mixed
    // case such as "heLLo" fits neither test and goes to lower case first.
    if (text == text.toLower()) {
        changed = text.toUpper();
    } else if (text == text.toUpper()) {
        changed = text.toLower();
        bool start = true;
        for (QChar& c : changed) {
            if (start && c.isLetter())
                c = c.toUpper();
            // Digits count as part of a word, so "3RD" becomes "3rd" and not "3Rd".
            start = !c.isLetterOrNumber();
        }
    } else {
        changed = text.toLower();
    }
    // The start is kept because insertText() replaces the selection and moves the cursor. The new
    // selection is measured on the changed text, as a change of case can alter the length:
    // "straße" has 6 characters, "STRASSE" 7. Selecting the result again lets the next call
    // continue the cycle.
    const int anchor = cursor.selectionStart();
    cursor.insertText(changed);
    cursor.setPosition(anchor);
    cursor.setPosition(anchor + int(changed.size()), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}
