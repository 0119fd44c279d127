// Miscellaneous commands: document and cell colours, page breaks, object properties.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using RichCommands::FieldsDialog;
using RichCommands::pictureAt;
using RichCommands::pictureSize;
using RichCommands::selectedCells;
using RichCommands::tableAt;

namespace {
// The entry of the Background dialog that the document has now: none, a colour or a picture.
int backgroundKind(const QTextDocument& document)
{
    // The results are the entry indexes of the combo box in miscBackground(): 1 for a colour, 2
    // for a picture. Other brushes, gradients included, count as 0, "None".
    const Qt::BrushStyle style = document.rootFrame()->frameFormat().background().style();
    return style == Qt::SolidPattern ? 1 : style == Qt::TexturePattern ? 2 : 0;
}
} // namespace

void ActionListRichEdit::addMiscCommands()
{
    using A = ActionListRichEdit;
    const char* misc = "RVE Miscellaneous";
    QAction* color = add("rvActionColor1", misc, "Lang_RichEdit_CmdColor", {}, &A::miscColor);
    // The two keys are dynamic properties that can only be set once add() has returned the action,
    // so retitle() is called after them.
    color->setProperty("toolTipKey", QByteArrayLiteral("Lang_RichEdit_Background"));
    color->setProperty("statusTipKey", QByteArrayLiteral("Lang_RichEdit_BackgroundColorTip"));
    retitle(*color);
    add("rvActionFillColor1", misc, "Lang_RichEdit_CmdFillColor", {}, &A::miscFillColor);
    add("rvActionInsertPageBreak1", misc, "Lang_RichEdit_CmdInsertPageBreak", QKeySequence(Qt::CTRL | Qt::Key_Return),
        &A::miscPageBreak);
    add("rvActionRemovePageBreak1", misc, "Lang_RichEdit_CmdRemovePageBreak", {}, &A::miscRemovePageBreak);
    add("rvActionItemProperties1", misc, "Lang_RichEdit_CmdItemProperties", QKeySequence(Qt::ALT | Qt::Key_Return),
        &A::miscItemProperties);
    add("rvActionBackground1", misc, "Lang_RichEdit_CmdBackground", {}, &A::miscBackground);
    add("rvActionShowSpecialCharacters1", misc, "Lang_RichEdit_CmdShowSpecialCharacters", {}, &A::miscSpecialChars)
        ->setCheckable(true);
}

void ActionListRichEdit::miscColor()
{
    QColor start = m_editor->backgroundColor();
    // A document without a background colour starts the dialog on the editor's palette colour.
    // Cancelling the dialog returns an invalid colour, which leaves the background unchanged.
    if (!start.isValid())
        start = m_editor->palette().color(QPalette::Base);
    const QColor color = QColorDialog::getColor(start, m_editor, text("Lang_RichEdit_BackgroundColor"));
    if (color.isValid())
        m_editor->setBackgroundColor(color);
}

// Fill colour of the table cells of the selection, or of the paragraphs when outside a table.
void ActionListRichEdit::miscFillColor()
{
    QTextCursor cursor = m_editor->textCursor();
    QBrush now = cursor.blockFormat().background();
    // Inside a table the cell's own fill replaces the paragraph's as the starting colour, matching
    // what the command will change below.
    if (tableAt(cursor))
        now = tableAt(cursor)->cellAt(cursor).format().background();
    // A brush without a fill still reports a colour, black by default, so only a solid brush is
    // trusted to name one; otherwise the dialog starts on white.
    const QColor start = now.style() == Qt::SolidPattern ? now.color() : QColor(Qt::white);
    const QColor color = QColorDialog::getColor(start, m_editor, text("Lang_RichEdit_FillColor"));
    if (!color.isValid())
        return;
    if (tableAt(cursor)) {
        selectedCells(cursor).forEach([&color](QTextTableCell& cell) {
            // The cell's format is copied, changed and written back, which keeps its other
            // properties.
            QTextCharFormat format = cell.format();
            format.setBackground(color);
            cell.setFormat(format);
        });
        return;
    }
    // This format holds nothing but the background, so merging it leaves alignment, indents and
    // the rest of each paragraph alone.
    QTextBlockFormat format;
    format.setBackground(color);
    cursor.mergeBlockFormat(format);
}

void ActionListRichEdit::miscPageBreak()
{
    QTextCursor cursor = m_editor->textCursor();
    // Splits the paragraph at the caret: with the caret between "abc" and "def", "def" becomes a
    // paragraph of its own. The cursor here is a copy, so it is handed back to the editor before
    // setPageBreak(), which takes no position.
    cursor.insertBlock();
    m_editor->setTextCursor(cursor);
    m_editor->setPageBreak(true);
}

void ActionListRichEdit::miscRemovePageBreak()
{
    m_editor->setPageBreak(false);
}

// A picture's shown size, or the table's properties, or the link of a hyperlink.
void ActionListRichEdit::miscItemProperties()
{
    // The order of the tests decides between nested objects. A picture in a table cell gets the
    // size dialog and not the table's, and a link in a table cell leads to the table properties.
    QTextCursor cursor = m_editor->textCursor();
    QTextCursor picture = pictureAt(cursor);
    if (!picture.isNull()) {
        QTextImageFormat image = picture.charFormat().toImageFormat();
        // A picture without a size of its own is shown at the size of its data.
        const QSize shown = pictureSize(*m_editor->document(), image);
        FieldsDialog dialog(m_editor, text("Lang_RichEdit_ObjectProperties"));
        QSpinBox* width = dialog.spin(text("Lang_RichEdit_Width"), 1, 10000, shown.width());
        QSpinBox* height = dialog.spin(text("Lang_RichEdit_Height"), 1, 10000, shown.height());
        if (!dialog.run())
            return;
        // Up to here only a copy of the picture's format is changed; setCharFormat() puts it into
        // the document, so a cancelled dialog changes nothing.
        image.setWidth(width->value());
        image.setHeight(height->value());
        picture.setCharFormat(image);
    } else if (tableAt(cursor)) {
        tableProperties();
    } else if (cursor.charFormat().isAnchor()) {
        insertHyperlink();
    }
}

void ActionListRichEdit::miscBackground()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Background"));
    QComboBox* kind =
        dialog.choice(text("Lang_RichEdit_Background"),
                      {text("Lang_RichEdit_None"), text("Lang_RichEdit_Color"), text("Lang_RichEdit_Picture")},
                      backgroundKind(*m_editor->document()));
    if (!dialog.run())
        return;
    if (kind->currentIndex() == 0) {
        // An invalid colour stands for "no background", the same convention that miscColor()
        // relies on when it reads the colour.
        m_editor->setBackgroundColor(QColor());
    } else if (kind->currentIndex() == 1) {
        // Asks for the colour in a second dialog; cancelling that one keeps the present
        // background, even though "Color" was confirmed here.
        miscColor();
    } else {
        const QString path = QFileDialog::getOpenFileName(m_editor, text("Lang_RichEdit_Background"), QString(),
                                                          text("Lang_RichEdit_FilterPictures"));
        if (path.isEmpty())
            return;
        const QImage image = RichBodyEdit::readPictureFile(path);
        // An unreadable picture beeps and leaves the old background in place.
        if (image.isNull())
            QApplication::beep();
        else
            m_editor->setBackgroundPicture(image);
    }
}

void ActionListRichEdit::miscSpecialChars()
{
    QTextOption option = m_editor->document()->defaultTextOption();
    // XOR flips the three flags and keeps the others. They have to be all on or all off
    // beforehand: if only ShowTabsAndSpaces were set, the call would clear it and set the other
    // two. The present state comes from the document's option, not from the action's check mark.
    option.setFlags(option.flags() ^ (QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators |
                                      QTextOption::AddSpaceForLineAndParagraphSeparators));
    m_editor->document()->setDefaultTextOption(option);
}
