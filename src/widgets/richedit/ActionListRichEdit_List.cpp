// List commands: bullets and numbering.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <algorithm>

using RichCommands::FieldsDialog;

// Registers the list actions and switches paragraphs into, out of and between lists through the
// text cursor. The dialog offers all styles of ListStyles and restyles an existing list as a
// whole, while the two buttons toggle one fixed style each. Leaving a list takes the same two
// steps in all three: remove the paragraph from its list, then reset its indent.
void ActionListRichEdit::addListCommands()
{
    using A = ActionListRichEdit;
    const char* list = "RVE List";
    add("rvActionParaList2", list, "Lang_RichEdit_CmdParaList", {}, &A::listDialog);
    add("rvActionParaBullets2", list, "Lang_RichEdit_CmdParaBullets", {}, &A::listBullets)->setCheckable(true);
    add("rvActionParaNumbering2", list, "Lang_RichEdit_CmdParaNumbering", {}, &A::listNumbering)->setCheckable(true);
}

namespace {
// The styles of the Bullets and Numbering dialog after its first entry, "None".
constexpr QTextListFormat::Style ListStyles[] = {QTextListFormat::ListDisc,       QTextListFormat::ListCircle,
                                                 QTextListFormat::ListSquare,     QTextListFormat::ListDecimal,
                                                 QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha,
                                                 QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};

// Gives the dialog entry for a list: the position in ListStyles plus one, since entry 0 is "None".
// ListDecimal is at position 3 and gives 4. No list, or a style missing from the table, gives 0.
// The order of ListStyles must match the entries that listDialog() passes to its combo box.
int listStyleEntry(const QTextList* list)
{
    if (!list)
        return 0;
    const auto found = std::find(std::begin(ListStyles), std::end(ListStyles), list->format().style());
    return found == std::end(ListStyles) ? 0 : int(found - std::begin(ListStyles)) + 1;
}
} // namespace

// Opens on the list style of the caret's paragraph; a paragraph already in a list changes that list's
// style, so that its numbering goes on.
void ActionListRichEdit::listDialog()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextList* list = cursor.currentList();
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_BulletsAndNumbering"));
    QComboBox* style = dialog.choice(
        text("Lang_RichEdit_Style"),
        {text("Lang_RichEdit_None"), text("Lang_RichEdit_Bullet"), text("Lang_RichEdit_Circle"),
         text("Lang_RichEdit_Square"), text("Lang_RichEdit_Decimal"), text("Lang_RichEdit_LowerAlpha"),
         text("Lang_RichEdit_UpperAlpha"), text("Lang_RichEdit_LowerRoman"), text("Lang_RichEdit_UpperRoman")},
        listStyleEntry(list));
    if (!dialog.run())
        return;
    if (style->currentIndex() == 0) {
        if (list)
            list->remove(cursor.block());
        // The format is read after the removal because a block format also carries the list
        // membership; one read earlier would put the paragraph back into the list.
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
        return;
    }
    // Undoes the shift of listStyleEntry(): entry 4 is ListStyles[3], decimal. Entry 0 has
    // returned above, so the index cannot be negative.
    const QTextListFormat::Style chosen = ListStyles[style->currentIndex() - 1];
    if (list) {
        QTextListFormat format = list->format();
        format.setStyle(chosen);
        // The format belongs to the list, so all its paragraphs change together.
        list->setFormat(format);
    } else {
        cursor.createList(chosen);
    }
}

void ActionListRichEdit::listBullets()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextList* list = cursor.currentList();
    // Only a disc list is switched off. A paragraph in a list of another style, a numbered one for
    // instance, goes into a new bullet list, and the rest of its old list keeps its style.
    if (list && list->format().style() == QTextListFormat::ListDisc) {
        list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
}

void ActionListRichEdit::listNumbering()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextList* list = cursor.currentList();
    // The counterpart of listBullets() for decimal lists: a paragraph numbered with letters or
    // Roman numerals is not switched off but gets a new decimal list.
    if (list && list->format().style() == QTextListFormat::ListDecimal) {
        list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    } else {
        cursor.createList(QTextListFormat::ListDecimal);
    }
}
