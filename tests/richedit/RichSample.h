/*
 * Builds known content for a RichBodyEdit and finds it again in a document. buildSample writes
 * marker texts such as "Bold run" or "Inner" through the editor and its cursor; findBlock and
 * runFormat look a marker up later and return the block or character format that carries it.
 * Callers rely on these exact markers, so a changed text here must be changed in their lookups
 * too. A missing marker gives an invalid block or a default format.
 */
#pragma once

#include "widgets/richedit/RichBodyEdit.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

/// A picture that a test can recognise after a round trip: a red square with a blue corner.
inline QImage samplePicture(int side = 40)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // With the default side of 40 the corner is 10 by 10 pixels; a side below 4 would leave no
    // blue at all.
    painter.fillRect(0, 0, side / 4, side / 4, Qt::blue);
    return image;
}

/// Fills an editor with one of every element of a body.
inline void buildSample(RichBodyEdit& edit)
{
    edit.clearBody();
    QTextCursor cursor = edit.textCursor();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0x12, 0x34, 0x56));
    bold.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Bold run"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    italic.setFontStrikeOut(true);
    italic.setBackground(Qt::yellow);
    cursor.insertText(QStringLiteral(" italic 中文 run"), italic);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred, QTextCharFormat());
    cursor.insertText(QStringLiteral("Centred"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("Bullet"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertList(QTextListFormat::ListDecimal);
    cursor.insertText(QStringLiteral("Numbered"));
    cursor.insertBlock(QTextBlockFormat());
    // textCursor() returns a copy, so its position must be handed back before the editor inserts
    // at its own cursor.
    edit.setTextCursor(cursor);
    edit.insertHyperlink(QStringLiteral("Link"), QStringLiteral("https://example.org/page"));
    cursor = edit.textCursor();
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    edit.setTextCursor(cursor);
    QTextTable* outer = edit.insertBodyTable(3, 3);
    outer->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Cell A"));
    // One row and two columns from (1, 0): that cell then spans columns 0 and 1.
    outer->mergeCells(1, 0, 1, 2);
    outer->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Merged"));
    edit.setTextCursor(outer->cellAt(2, 2).firstCursorPosition());
    QTextTable* inner = edit.insertBodyTable(2, 2);
    inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("Inner"));
    edit.moveCursor(QTextCursor::End);
    edit.insertPicture(samplePicture());
    edit.insertHorizontalLine();
    edit.textCursor().insertText(QStringLiteral("After break"));
    edit.setPageBreak(true);
    edit.setBackgroundColor(QColor(0xFF, 0xEE, 0xDD));
}

/// The first block whose text is text, in any table cell too.
inline QTextBlock findBlock(const QTextDocument& document, const QString& text)
{
    // Matches part of a block, so "italic" finds " italic 中文 run".
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

/// The format of the run that holds text.
inline QTextCharFormat runFormat(const QTextDocument& document, const QString& text)
{
    const QTextBlock block = findBlock(document, text);
    // The text must lie within one run; split over two formats it is not found.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(text))
            return it.fragment().charFormat();
    }
    return {};
}
