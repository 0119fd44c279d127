// Insert commands: files, pictures, lines, hyperlinks and symbols.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

using RichCommands::FieldsDialog;

// Registers the insert actions and puts the chosen content into the editor at its text cursor.
// Files and pictures are read by the static readers of RichBodyEdit, and a refused file or null
// picture ends in a beep with the body unchanged. The hyperlink command also edits links that
// exist: linkAround() widens a bare caret to the whole link and selectedTarget() supplies the
// target shown in the dialog.
void ActionListRichEdit::addInsertCommands()
{
    using A = ActionListRichEdit;
    const char* insert = "RVE Insert";
    add("rvActionInsertFile1", insert, "Lang_RichEdit_CmdInsertFile", {}, &A::insertFile);
    add("rvActionInsertPicture1", insert, "Lang_RichEdit_CmdInsertPicture", {}, &A::insertPicture);
    add("rvActionInsertHLine1", insert, "Lang_RichEdit_CmdInsertHLine", {}, &A::insertHLine);
    add("rvActionInsertHyperlink1", insert, "Lang_RichEdit_CmdInsertHyperlink", {}, &A::insertHyperlink);
    add("rvActionInsertSymbol1", insert, "Lang_RichEdit_CmdInsertSymbol", {}, &A::insertSymbol);
}

void ActionListRichEdit::insertFile()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, text("Lang_RichEdit_InsertFile"), QString(),
                                                      text("Lang_RichEdit_FilterHtmlText"));
    if (path.isEmpty())
        return;
    QString refused;
    const QByteArray bytes = RichBodyEdit::readRegularFile(path, RichBodyEdit::MaxBodyFileBytes, &refused);
    if (!refused.isEmpty()) {
        QApplication::beep();
        return;
    }
    QMimeData data;
    // From here on this local hides the text() method that looks up the dialog captions, so those
    // calls have to come before it.
    const QString text = QString::fromUtf8(bytes);
    // The prefix test covers both "htm" and "html" in any case; other suffixes go in as plain
    // text, so their markup is not interpreted.
    if (QFileInfo(path).suffix().startsWith(QLatin1String("htm"), Qt::CaseInsensitive))
        data.setHtml(text);
    else
        data.setText(text);
    m_editor->insertContent(&data);
}

void ActionListRichEdit::insertPicture()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, text("Lang_RichEdit_InsertPicture"), QString(),
                                                      text("Lang_RichEdit_FilterPictures"));
    if (path.isEmpty())
        return;
    const QImage image = RichBodyEdit::readPictureFile(path);
    if (image.isNull())
        QApplication::beep();
    else
        m_editor->insertPicture(image);
}

void ActionListRichEdit::insertHLine()
{
    m_editor->insertHorizontalLine();
}

namespace {
// The whole link the caret stands in, selected: the run of fragments of the caret's paragraph that carry
// the caret's link target.
QTextCursor linkAround(const QTextCursor& caret)
{
    const QString target = caret.charFormat().anchorHref();
    const int at = caret.position();
    int start = -1;
    int end = -1;
    // A link may consist of several fragments, for instance when one word of it is bold, so
    // neighbours with the same target are joined. Another fragment between them drops the run,
    // unless the run already holds the caret. That keeps two links to the same target in one
    // paragraph apart.
    for (auto it = caret.block().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isAnchor() && format.anchorHref() == target) {
            if (start < 0)
                start = fragment.position();
            end = fragment.position() + fragment.length();
        } else if (start >= 0 && start < at && at <= end) {
            break;
        } else {
            start = -1;
        }
    }
    QTextCursor link = caret;
    // A caret takes its format from the character before it, hence start < at and at <= end. For a
    // link from 4 to 8 a caret at 6 or 8 is inside and one at 4 is not. If no run fits, the caret
    // is returned without a selection.
    if (start >= 0 && start < at && at <= end) {
        link.setPosition(start);
        link.setPosition(end, QTextCursor::KeepAnchor);
    }
    return link;
}

// The link target of a selection: that of its first character.
QString selectedTarget(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat().anchorHref();
    QTextCursor first(cursor.document());
    // One past the start, because charFormat() describes the character before the position: for a
    // selection from 4 to 8, position 5 gives the format of character 4.
    first.setPosition(cursor.selectionStart() + 1);
    return first.charFormat().anchorHref();
}
} // namespace

// A caret inside a link edits that link: the dialog opens on its text and target.
void ActionListRichEdit::insertHyperlink()
{
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection() && cursor.charFormat().isAnchor()) {
        cursor = linkAround(cursor);
        // The editor's insertHyperlink() is given no cursor, so the widened selection has to be
        // set on the editor itself.
        m_editor->setTextCursor(cursor);
    }
    const QString selected = cursor.selectedText();
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Hyperlink"));
    QLineEdit* shown = dialog.line(text("Lang_RichEdit_Text"), selected);
    QLineEdit* target = dialog.line(text("Lang_RichEdit_Target"), selectedTarget(cursor));
    if (!dialog.run() || target->text().trimmed().isEmpty())
        return;
    // An untouched text is passed as a null string, which sets it apart from a text the user
    // typed.
    m_editor->insertHyperlink(shown->text() == selected && cursor.hasSelection() ? QString() : shown->text(),
                              target->text().trimmed());
}

void ActionListRichEdit::insertSymbol()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Symbol"));
    QLineEdit* code = dialog.line(text("Lang_RichEdit_CharacterCode"), QStringLiteral("00A9"));
    if (!dialog.run())
        return;
    bool ok = false;
    const uint value = code->text().toUInt(&ok, 16);
    if (!ok || !QChar::isPrint(char32_t(value)) || value > 0x10FFFF) {
        QApplication::beep();
        return;
    }
    const char32_t character = value;
    // Going through UCS-4 lets codes above FFFF work: 1F600 becomes two QChars, which a single
    // QChar could not hold.
    m_editor->textCursor().insertText(QString::fromUcs4(&character, 1));
}
