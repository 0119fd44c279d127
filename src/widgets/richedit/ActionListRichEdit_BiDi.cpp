// Text direction commands.
#include "widgets/richedit/ActionListRichEdit.h"

void ActionListRichEdit::addBiDiCommands()
{
    using A = ActionListRichEdit;
    const char* bidi = "RVE BiDi";
    add("rvActionTextRTL1", bidi, "Lang_RichEdit_CmdTextRTL", {}, &A::textRTL);
    add("rvActionTextLTR1", bidi, "Lang_RichEdit_CmdTextLTR", {}, &A::textLTR);
    add("rvActionParaRTL1", bidi, "Lang_RichEdit_CmdParaRTL", {}, &A::paraRTL);
    add("rvActionParaLTR1", bidi, "Lang_RichEdit_CmdParaLTR", {}, &A::paraLTR);
}

// Text direction is a paragraph property in the document model: the text commands set it for the
// paragraphs that the selection touches.
void ActionListRichEdit::setTextDirection(Qt::LayoutDirection direction, bool)
{
    QTextBlockFormat format;
    format.setLayoutDirection(direction);
    m_editor->textCursor().mergeBlockFormat(format);
}

void ActionListRichEdit::textRTL()
{
    setTextDirection(Qt::RightToLeft, false);
}

void ActionListRichEdit::textLTR()
{
    setTextDirection(Qt::LeftToRight, false);
}

void ActionListRichEdit::paraRTL()
{
    setTextDirection(Qt::RightToLeft, true);
}

void ActionListRichEdit::paraLTR()
{
    setTextDirection(Qt::LeftToRight, true);
}
