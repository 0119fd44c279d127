// Paragraph commands: alignment, indents, line spacing, background and borders of paragraphs.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using RichCommands::FieldsDialog;
using RichCommands::IndentStep;
using RichCommands::MaxIndent;

// Hands add an identifier, a group name, a caption key, an empty shortcut and the handler for each
// command. The QAction that add returns is made checkable where the command has a state to show.
void ActionListRichEdit::addParagraphCommands()
{
    using A = ActionListRichEdit;
    const char* para = "RVE Paragraph";
    add("rvActionParagraph1", para, "Lang_RichEdit_CmdParagraph", {}, &A::paraDialog);
    add("rvActionIndentInc1", para, "Lang_RichEdit_CmdIndentInc", {}, &A::paraIndentInc);
    add("rvActionIndentDec1", para, "Lang_RichEdit_CmdIndentDec", {}, &A::paraIndentDec);
    add("rvActionWordWrap1", para, "Lang_RichEdit_CmdWordWrap", {}, &A::paraWordWrap)->setCheckable(true);
    // A QActionGroup is exclusive by default, so checking one alignment unchecks the other three.
    // The group is a child of this object, which deletes it.
    auto* align = new QActionGroup(this);
    for (QAction* a : {add("rvActionAlignLeft2", para, "Lang_RichEdit_CmdAlignLeft", {}, &A::paraAlignLeft),
                       add("rvActionAlignRight2", para, "Lang_RichEdit_CmdAlignRight", {}, &A::paraAlignRight),
                       add("rvActionAlignCenter", para, "Lang_RichEdit_CmdAlignCenter", {}, &A::paraAlignCenter),
                       add("rvActionAlignJustify2", para, "Lang_RichEdit_CmdAlignJustify", {}, &A::paraAlignJustify)}) {
        a->setCheckable(true);
        align->addAction(a);
    }
    add("rvActionParaColor1", para, "Lang_RichEdit_CmdParaColor", {}, &A::paraColor);
    add("rvActionLineSpacing1001", para, "Lang_RichEdit_CmdLineSpacing100", {}, &A::paraSpacing100);
    add("rvActionLineSpacing1501", para, "Lang_RichEdit_CmdLineSpacing150", {}, &A::paraSpacing150);
    add("rvActionLineSpacing2001", para, "Lang_RichEdit_CmdLineSpacing200", {}, &A::paraSpacing200);
    add("rvActionParaBorder1", para, "Lang_RichEdit_CmdParaBorder", {}, &A::paraBorder);
}

// Loads the fields from the caret's paragraph and writes the whole format back with
// setBlockFormat. With a selection, every paragraph in it therefore takes all the properties of
// the caret's paragraph, including those the dialog does not show.
void ActionListRichEdit::paraDialog()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_Paragraph"));
    const Qt::Alignment now = format.alignment();
    // The index follows the order of the captions, and the alignments array below must keep that
    // same order: 0 left, 1 centre, 2 right, 3 justify. An alignment with none of the three tested
    // flags counts as left.
    QComboBox* align = dialog.choice(text("Lang_RichEdit_Alignment"),
                                     {text("Lang_RichEdit_Left"), text("Lang_RichEdit_Center"),
                                      text("Lang_RichEdit_Right"), text("Lang_RichEdit_Justify")},
                                     now & Qt::AlignHCenter   ? 1
                                     : now & Qt::AlignRight   ? 2
                                     : now & Qt::AlignJustify ? 3
                                                              : 0);
    QSpinBox* left = dialog.spin(text("Lang_RichEdit_LeftIndent"), 0, MaxIndent, int(format.leftMargin()));
    QSpinBox* right = dialog.spin(text("Lang_RichEdit_RightIndent"), 0, MaxIndent, int(format.rightMargin()));
    // A negative value makes a hanging indent: with a left margin of 40 and -20 here, the first
    // line starts at 20 and the rest at 40.
    QSpinBox* first = dialog.spin(text("Lang_RichEdit_FirstLine"), -MaxIndent, MaxIndent, int(format.textIndent()));
    QSpinBox* before = dialog.spin(text("Lang_RichEdit_SpaceBefore"), 0, 200, int(format.topMargin()));
    QSpinBox* after = dialog.spin(text("Lang_RichEdit_SpaceAfter"), 0, 200, int(format.bottomMargin()));
    // lineHeight is a percentage only for the ProportionalHeight type. For the other types the
    // number has another meaning, so the field starts at 100.
    QSpinBox* spacing =
        dialog.spin(text("Lang_RichEdit_LineSpacingPercent"), 50, 300,
                    format.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(format.lineHeight()) : 100);
    if (!dialog.run())
        return;
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    format.setAlignment(alignments[align->currentIndex()]);
    format.setLeftMargin(left->value());
    format.setRightMargin(right->value());
    format.setTextIndent(first->value());
    format.setTopMargin(before->value());
    format.setBottomMargin(after->value());
    // The type is written along with the number, so accepting the dialog turns a paragraph with
    // another kind of line height into a proportional one.
    format.setLineHeight(spacing->value(), QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(format);
}

// The new margin is worked out from the caret's paragraph, and the merge gives that one value to
// each selected paragraph. The format holds nothing but the margin, so alignment, spacing and
// background stay as they are.
void ActionListRichEdit::paraIndentInc()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format;
    format.setLeftMargin(std::min<qreal>(MaxIndent, cursor.blockFormat().leftMargin() + IndentStep));
    cursor.mergeBlockFormat(format);
}

void ActionListRichEdit::paraIndentDec()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format;
    // Stops at zero, so a margin smaller than IndentStep becomes 0 and not a negative number.
    format.setLeftMargin(std::max<qreal>(0, cursor.blockFormat().leftMargin() - IndentStep));
    cursor.mergeBlockFormat(format);
}

// Wrapping belongs to the editor widget, not to the paragraphs: the document is unchanged and the
// whole text is affected. Any mode other than NoWrap switches to NoWrap.
void ActionListRichEdit::paraWordWrap()
{
    m_editor->setLineWrapMode(m_editor->lineWrapMode() == QTextEdit::NoWrap ? QTextEdit::WidgetWidth
                                                                            : QTextEdit::NoWrap);
}

// AlignAbsolute makes left mean the left side of the page. Without it Qt mirrors left and right in
// right-to-left paragraphs.
void ActionListRichEdit::paraAlignLeft()
{
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void ActionListRichEdit::paraAlignRight()
{
    m_editor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

// Centring has no side to mirror, so AlignAbsolute is not needed.
void ActionListRichEdit::paraAlignCenter()
{
    m_editor->setAlignment(Qt::AlignHCenter);
}

void ActionListRichEdit::paraAlignJustify()
{
    m_editor->setAlignment(Qt::AlignJustify);
}

void ActionListRichEdit::paraColor()
{
    const QColor color = QColorDialog::getColor(m_editor->textCursor().blockFormat().background().color(), m_editor,
                                                text("Lang_RichEdit_ParagraphBackgroundColor"));
    // QColorDialog gives an invalid colour when the user cancels; the paragraphs then keep their
    // background.
    if (!color.isValid())
        return;
    QTextBlockFormat format;
    format.setBackground(color);
    m_editor->textCursor().mergeBlockFormat(format);
}

// Merges only the line height into the selected paragraphs, as a percentage of the height the font
// asks for: 150 gives one and a half lines. The cursor is a copy, but it edits the editor's
// document directly.
void ActionListRichEdit::setLineSpacing(int percent)
{
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    m_editor->textCursor().mergeBlockFormat(format);
}

void ActionListRichEdit::paraSpacing100()
{
    setLineSpacing(100);
}

void ActionListRichEdit::paraSpacing150()
{
    setLineSpacing(150);
}

void ActionListRichEdit::paraSpacing200()
{
    setLineSpacing(200);
}

// Paragraphs have no borders of their own in the document model: the dialog sets the background and the
// padding (as margins) of the paragraphs.
void ActionListRichEdit::paraBorder()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_ParagraphBordersAndBackground"));
    // Only a plain colour can be written as text, in the form #rrggbb, so a paragraph without a
    // solid background starts with an empty field.
    QLineEdit* colour =
        dialog.line(text("Lang_RichEdit_BackgroundColourHex"),
                    format.background().style() == Qt::SolidPattern ? format.background().color().name() : QString());
    // One number serves both margins: it is read from the top margin and written to top and bottom
    // alike.
    QSpinBox* padding = dialog.spin(text("Lang_RichEdit_Padding"), 0, 100, int(format.topMargin()));
    if (!dialog.run())
        return;
    // An empty field removes the background, a readable colour sets it, and anything else leaves
    // it alone. Emptiness is tested first because an empty text also makes an invalid QColor.
    const QColor color(colour->text());
    if (colour->text().isEmpty())
        format.clearBackground();
    else if (color.isValid())
        format.setBackground(color);
    format.setTopMargin(padding->value());
    format.setBottomMargin(padding->value());
    cursor.setBlockFormat(format);
}
