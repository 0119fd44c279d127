// Text commands: font, font style and size, colours of the characters.
#include "widgets/richedit/ActionListRichEdit.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QTextBlock>

// Two identifiers, rvActionFonts2 and rvActionFontEx2, open the same font dialog. The local name
// text hides the member function text in this method. Commands that switch a property on and off
// are checkable; the others act once.
void ActionListRichEdit::addTextCommands()
{
    using A = ActionListRichEdit;
    const char* text = "RVE Text";
    add("rvActionFonts2", text, "Lang_RichEdit_CmdFonts", {}, &A::textFont);
    add("rvActionFontEx2", text, "Lang_RichEdit_CmdFontEx", {}, &A::textFont);
    add("rvActionFontBold2", text, "Lang_RichEdit_CmdFontBold", QKeySequence(Qt::CTRL | Qt::Key_B), &A::textBold)
        ->setCheckable(true);
    add("rvActionFontItalic2", text, "Lang_RichEdit_CmdFontItalic", QKeySequence(Qt::CTRL | Qt::Key_I), &A::textItalic)
        ->setCheckable(true);
    add("rvActionFontUnderline2", text, "Lang_RichEdit_CmdFontUnderline", QKeySequence(Qt::CTRL | Qt::Key_U),
        &A::textUnderline)
        ->setCheckable(true);
    add("rvActionFontStrikeout2", text, "Lang_RichEdit_CmdFontStrikeout", {}, &A::textStrikeout)->setCheckable(true);
    add("rvActionFontGrow2", text, "Lang_RichEdit_CmdFontGrow", {}, &A::textGrow);
    add("rvActionFontShrink2", text, "Lang_RichEdit_CmdFontShrink", {}, &A::textShrink);
    add("rvActionFontGrowOnePoint2", text, "Lang_RichEdit_CmdFontGrowOnePoint", {}, &A::textGrowOne);
    add("rvActionFontShrinkOnePoint2", text, "Lang_RichEdit_CmdFontShrinkOnePoint", {}, &A::textShrinkOne);
    add("rvActionFontAllCaps2", text, "Lang_RichEdit_CmdFontAllCaps", {}, &A::textAllCaps)->setCheckable(true);
    add("rvActionFontOverline2", text, "Lang_RichEdit_CmdFontOverline", {}, &A::textOverline)->setCheckable(true);
    add("rvActionFontColor2", text, "Lang_RichEdit_CmdFontColor", {}, &A::textColor);
    add("rvActionFontBackColor2", text, "Lang_RichEdit_CmdFontBackColor", {}, &A::textBackColor);
}

namespace {
// The format a toggle starts from: the selection's first character (whichever way it was selected), or
// what the caret types next.
QTextCharFormat selectionFormat(const RichBodyEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection())
        return cursor.charFormat();
    // charFormat describes the character before the position, so the first selected character is
    // read from one place after the start: for a selection from 5 to 9, position 6 gives character
    // 5. A second cursor leaves the user's selection alone.
    QTextCursor first(cursor.document());
    first.setPosition(cursor.selectionStart() + 1);
    return first.charFormat();
}
} // namespace

// Without a selection, a caret inside a word formats the word; at a word's edge or in white space only
// the text typed next takes the format.
void ActionListRichEdit::mergeFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection()) {
        const QString text = cursor.block().text();
        const int at = cursor.positionInBlock();
        const auto wordChar = [&text](int i) { return i >= 0 && i < text.size() && text.at(i).isLetterOrNumber(); };
        // Letters or digits must stand on both sides. In "two words" a caret at 1 formats "two";
        // at 3 the next character is a space, so no existing text changes.
        if (wordChar(at - 1) && wordChar(at)) {
            // The word is selected in a copy of the cursor, so the user sees no selection appear.
            cursor.select(QTextCursor::WordUnderCursor);
            cursor.mergeCharFormat(format);
        }
    } else {
        cursor.mergeCharFormat(format);
    }
    // Makes what is typed next take the format too, whichever branch was taken.
    m_editor->mergeCurrentCharFormat(format);
}

void ActionListRichEdit::applyFontName(const QString& name)
{
    if (!m_editor)
        return;
    QTextCharFormat format;
    format.setFontFamilies({name});
    mergeFormat(format);
}

// A size of zero or less is ignored, since Qt accepts only positive point sizes.
void ActionListRichEdit::applyFontSize(int points)
{
    if (!m_editor || points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

void ActionListRichEdit::textFont()
{
    bool ok = false;
    const QTextCharFormat now = selectionFormat(*m_editor);
    // Attributes that the text does not set itself are filled in from the document's default font,
    // so the dialog opens with the font actually seen.
    const QFont font = QFontDialog::getFont(&ok, now.font().resolve(m_editor->document()->defaultFont()), m_editor,
                                            text("Lang_RichEdit_Font"));
    if (!ok)
        return;
    QTextCharFormat format;
    format.setFont(font);
    mergeFormat(format);
}

// Every weight from Bold up counts as bold, so Black text goes to Normal while DemiBold goes to
// Bold. A mixed selection follows its first character and comes out uniform.
void ActionListRichEdit::textBold()
{
    QTextCharFormat format;
    format.setFontWeight(selectionFormat(*m_editor).fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    mergeFormat(format);
}

void ActionListRichEdit::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!selectionFormat(*m_editor).fontItalic());
    mergeFormat(format);
}

void ActionListRichEdit::textUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!selectionFormat(*m_editor).fontUnderline());
    mergeFormat(format);
}

void ActionListRichEdit::textStrikeout()
{
    QTextCharFormat format;
    format.setFontStrikeOut(!selectionFormat(*m_editor).fontStrikeOut());
    mergeFormat(format);
}

namespace {
// Must stay in ascending order: textGrow takes the first larger step from the front, and
// textShrink the first smaller one from the back.
constexpr int FontSteps[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

qreal pointSize(const RichBodyEdit& editor)
{
    const qreal size = editor.textCursor().charFormat().fontPointSize();
    // Qt reports 0 for text that sets no point size; such text has the document's default size.
    return size > 0 ? size : editor.document()->defaultFont().pointSizeF();
}
} // namespace

// Goes to the next larger step: both 12 and 13 become 14. From 72 upwards nothing changes.
void ActionListRichEdit::textGrow()
{
    const qreal now = pointSize(*m_editor);
    for (int step : FontSteps) {
        if (step > now) {
            applyFontSize(step);
            return;
        }
    }
}

// Goes to the next smaller step: 13 becomes 12, and 12 becomes 11. At 8 or below nothing changes.
void ActionListRichEdit::textShrink()
{
    const qreal now = pointSize(*m_editor);
    for (auto it = std::rbegin(FontSteps); it != std::rend(FontSteps); ++it) {
        if (*it < now) {
            applyFontSize(*it);
            return;
        }
    }
}

// Rounds before adding, as applyFontSize takes whole points: 10.5 becomes 11 and then 12.
void ActionListRichEdit::textGrowOne()
{
    applyFontSize(qRound(pointSize(*m_editor)) + 1);
}

void ActionListRichEdit::textShrinkOne()
{
    // Size 1 stays 1.
    applyFontSize(std::max(1, qRound(pointSize(*m_editor)) - 1));
}

// Capitals are a matter of display only; the characters in the document keep their case, so
// switching off brings the original look back.
void ActionListRichEdit::textAllCaps()
{
    QTextCharFormat format;
    const bool on = selectionFormat(*m_editor).fontCapitalization() == QFont::AllUppercase;
    format.setFontCapitalization(on ? QFont::MixedCase : QFont::AllUppercase);
    mergeFormat(format);
}

void ActionListRichEdit::textOverline()
{
    QTextCharFormat format;
    format.setFontOverline(!selectionFormat(*m_editor).fontOverline());
    mergeFormat(format);
}

void ActionListRichEdit::textColor()
{
    const QColor color = QColorDialog::getColor(m_editor->textColor(), m_editor, text("Lang_RichEdit_TextColor"));
    // An invalid colour means that the dialog was cancelled.
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeFormat(format);
}

void ActionListRichEdit::textBackColor()
{
    const QColor color =
        QColorDialog::getColor(m_editor->textBackgroundColor(), m_editor, text("Lang_RichEdit_TextBackgroundColor"));
    if (!color.isValid())
        return;
    // Holds only the background, so the merge leaves font and text colour alone.
    QTextCharFormat format;
    format.setBackground(color);
    mergeFormat(format);
}
