// Table commands: inserting, editing, selecting and bordering tables and their cells.
#include "widgets/richedit/ActionListRichEdit.h"

#include "widgets/richedit/RichCommandParts.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTextTable>

using RichCommands::CellRange;
using RichCommands::FieldsDialog;
using RichCommands::selectedCells;
using RichCommands::tableAt;

// Apart from tableInsert, the handlers take the table from the caret or the selection and use it
// directly, so they require a caret inside a table. Selecting the whole table is the one command
// here with a shortcut, and the grid the one that shows a checked state.
void ActionListRichEdit::addTableCommands()
{
    using A = ActionListRichEdit;
    const char* table = "RVE Table";
    add("rvActionInsertTable1", table, "Lang_RichEdit_CmdInsertTable", {}, &A::tableInsert);
    add("rvActionTableInsertRowsAbove1", table, "Lang_RichEdit_CmdTableInsertRowsAbove", {}, &A::tableRowsAbove);
    add("rvActionTableInsertRowsBelow1", table, "Lang_RichEdit_CmdTableInsertRowsBelow", {}, &A::tableRowsBelow);
    add("rvActionTableInsertColLeft1", table, "Lang_RichEdit_CmdTableInsertColLeft", {}, &A::tableColLeft);
    add("rvActionTableInsertColRight1", table, "Lang_RichEdit_CmdTableInsertColRight", {}, &A::tableColRight);
    add("rvActionTableDeleteRows1", table, "Lang_RichEdit_CmdTableDeleteRows", {}, &A::tableDeleteRows);
    add("rvActionTableDeleteCols1", table, "Lang_RichEdit_CmdTableDeleteCols", {}, &A::tableDeleteCols);
    add("rvActionTableDeleteTable1", table, "Lang_RichEdit_CmdTableDeleteTable", {}, &A::tableDelete);
    add("rvActionTableMergeCells1", table, "Lang_RichEdit_CmdTableMergeCells", {}, &A::tableMerge);
    add("rvActionTableSplitCells1", table, "Lang_RichEdit_CmdTableSplitCells", {}, &A::tableSplit);
    add("rvActionTableSelectTable1", table, "Lang_RichEdit_CmdTableSelectTable", QKeySequence(Qt::ALT | Qt::Key_Clear),
        &A::tableSelectTable);
    add("rvActionTableSelectRows1", table, "Lang_RichEdit_CmdTableSelectRows", {}, &A::tableSelectRows);
    add("rvActionTableSelectCols1", table, "Lang_RichEdit_CmdTableSelectCols", {}, &A::tableSelectCols);
    add("rvActionTableSelectCell1", table, "Lang_RichEdit_CmdTableSelectCell", {}, &A::tableSelectCell);
    add("rvActionTableCellVAlignTop1", table, "Lang_RichEdit_CmdTableCellVAlignTop", {}, &A::tableVAlignTop);
    add("rvActionTableCellVAlignMiddle1", table, "Lang_RichEdit_CmdTableCellVAlignMiddle", {}, &A::tableVAlignMiddle);
    add("rvActionTableCellVAlignBottom1", table, "Lang_RichEdit_CmdTableCellVAlignBottom", {}, &A::tableVAlignBottom);
    add("rvActionTableCellVAlignDefault1", table, "Lang_RichEdit_CmdTableCellVAlignDefault", {},
        &A::tableVAlignDefault);
    add("rvActionTableProperties1", table, "Lang_RichEdit_CmdTableProperties", {}, &A::tableProperties);
    add("rvActionTableGrid1", table, "Lang_RichEdit_CmdTableGrid", {}, &A::tableGrid)->setCheckable(true);
    add("rvActionTableCellLeftBorder1", table, "Lang_RichEdit_CmdTableCellLeftBorder", {}, &A::tableBorderLeft);
    add("rvActionTableCellRightBorder1", table, "Lang_RichEdit_CmdTableCellRightBorder", {}, &A::tableBorderRight);
    add("rvActionTableCellTopBorder1", table, "Lang_RichEdit_CmdTableCellTopBorder", {}, &A::tableBorderTop);
    add("rvActionTableCellBottomBorder1", table, "Lang_RichEdit_CmdTableCellBottomBorder", {}, &A::tableBorderBottom);
    add("rvActionTableCellAllBorders1", table, "Lang_RichEdit_CmdTableCellAllBorders", {}, &A::tableBorderAll);
    add("rvActionTableCellNoBorders1", table, "Lang_RichEdit_CmdTableCellNoBorders", {}, &A::tableBorderNone);
}

// insertBodyTable returns null when it refuses the size or when tables would be nested too deeply,
// and the beep tells the user so. Without an editor nothing happens, not even the beep.
void ActionListRichEdit::insertTable(int rows, int columns)
{
    if (m_editor && !m_editor->insertBodyTable(rows, columns))
        QApplication::beep();
}

// The lower limits of 1 mean that the size can't be the reason for a refusal here; only the
// nesting depth can.
void ActionListRichEdit::tableInsert()
{
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_InsertTable"));
    QSpinBox* columns = dialog.spin(text("Lang_RichEdit_NumberOfColumns"), 1, 63, 2);
    QSpinBox* rows = dialog.spin(text("Lang_RichEdit_NumberOfRows"), 1, 500, 2);
    // The dialog asks for columns first, while insertTable takes rows first.
    if (dialog.run())
        insertTable(rows->value(), columns->value());
}

// Adds as many rows as are selected. With rows 2 to 4 selected, row is 2 and rows is 3: the new
// rows become 2 to 4 and the selected ones move down to 5 to 7.
void ActionListRichEdit::tableRowsAbove()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertRows(cells.row, cells.rows);
}

// Inserts before the first row after the selection: row 2 and three rows give index 5. After the
// last row the index equals the row count, which Qt takes as appending.
void ActionListRichEdit::tableRowsBelow()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertRows(cells.row + cells.rows, cells.rows);
}

// Works as tableRowsAbove does, across: the selected columns move right by their own number.
void ActionListRichEdit::tableColLeft()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertColumns(cells.column, cells.columns);
}

// The index is that of the first column after the selection, or the column count at the right
// edge, where the new columns are appended.
void ActionListRichEdit::tableColRight()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertColumns(cells.column + cells.columns, cells.columns);
}

// When the selection covers every row, the table itself goes through tableDelete, which also
// places the caret. In a table of three rows, a range of three deletes the table and a range of
// two only removes rows.
void ActionListRichEdit::tableDeleteRows()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    if (cells.rows >= cells.table->rows())
        tableDelete();
    else
        cells.table->removeRows(cells.row, cells.rows);
}

// The same rule as for rows: a range as wide as the table deletes the whole table.
void ActionListRichEdit::tableDeleteCols()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    if (cells.columns >= cells.table->columns())
        tableDelete();
    else
        cells.table->removeColumns(cells.column, cells.columns);
}

// Removes the table by selecting it from outside. firstPosition and lastPosition lie inside the
// frame, so one step further on each side takes in the marks that begin and end it. A selection
// that stayed inside would empty the cells and leave the table standing.
void ActionListRichEdit::tableDelete()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextCursor cursor = table->firstCursorPosition();
    cursor.setPosition(table->firstPosition() - 1);
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The editor's own caret was in the removed table, so it is set to where the table stood.
    m_editor->setTextCursor(cursor);
}

// Only a selection of several cells is complex in Qt's sense. With a bare caret, or with text
// selected inside one cell, there is nothing to merge and the command does nothing.
void ActionListRichEdit::tableMerge()
{
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasComplexSelection())
        tableAt(cursor)->mergeCells(cursor);
}

// Qt splits only cells that span several rows or columns, so the spans are the upper limits of the
// fields. A cell merged from two rows and three columns allows up to 2 rows and 3 columns; an
// unmerged one allows only 1 and 1, which changes nothing.
void ActionListRichEdit::tableSplit()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextTable* table = tableAt(cursor);
    const QTextTableCell cell = table->cellAt(cursor);
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_SplitCells"));
    QSpinBox* columns = dialog.spin(text("Lang_RichEdit_NumberOfColumns"), 1, cell.columnSpan(), 1);
    QSpinBox* rows = dialog.spin(text("Lang_RichEdit_NumberOfRows"), 1, cell.rowSpan(), 1);
    if (dialog.run())
        table->splitCell(cell.row(), cell.column(), rows->value(), columns->value());
}

// Anchors at the start of the first cell and ends in the last one; Qt turns a selection between
// two cells of a table into a rectangle of cells. The counts include the first cell: row 1, two
// rows, column 0 and three columns select from cell (1, 0) to cell (2, 2).
void ActionListRichEdit::selectCells(int row, int rows, int column, int columns)
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextCursor select = table->cellAt(row, column).firstCursorPosition();
    select.setPosition(table->cellAt(row + rows - 1, column + columns - 1).lastCursorPosition().position(),
                       QTextCursor::KeepAnchor);
    m_editor->setTextCursor(select);
}

void ActionListRichEdit::tableSelectTable()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    selectCells(0, table->rows(), 0, table->columns());
}

// Widens the selected cells to the full width of the table and keeps their rows.
void ActionListRichEdit::tableSelectRows()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    selectCells(cells.row, cells.rows, 0, cells.table->columns());
}

// Widens the selected cells to the full height of the table and keeps their columns.
void ActionListRichEdit::tableSelectCols()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    selectCells(0, cells.table->rows(), cells.column, cells.columns);
}

// Selects the contents of the caret's cell alone. Both ends lie in one cell, so this is an
// ordinary text selection, which tableMerge ignores.
void ActionListRichEdit::tableSelectCell()
{
    QTextCursor cursor = m_editor->textCursor();
    const QTextTableCell cell = tableAt(cursor)->cellAt(cursor);
    QTextCursor select = cell.firstCursorPosition();
    select.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(select);
}

// Takes a QTextCharFormat vertical alignment, or a negative number to go back to the default. Qt's
// alignment values start at 0, which leaves -1 free for that.
void ActionListRichEdit::setCellVAlign(int alignment)
{
    selectedCells(m_editor->textCursor()).forEach([alignment](QTextTableCell& cell) {
        // The format is a copy, so it has to be written back with setFormat. Starting from the
        // cell's present format keeps its borders and background.
        QTextCharFormat format = cell.format();
        if (alignment < 0)
            format.clearProperty(QTextFormat::TextVerticalAlignment);
        else
            format.setVerticalAlignment(QTextCharFormat::VerticalAlignment(alignment));
        cell.setFormat(format);
    });
}

void ActionListRichEdit::tableVAlignTop()
{
    setCellVAlign(QTextCharFormat::AlignTop);
}

void ActionListRichEdit::tableVAlignMiddle()
{
    setCellVAlign(QTextCharFormat::AlignMiddle);
}

void ActionListRichEdit::tableVAlignBottom()
{
    setCellVAlign(QTextCharFormat::AlignBottom);
}

void ActionListRichEdit::tableVAlignDefault()
{
    setCellVAlign(-1);
}

// Edits a copy of the table's format and writes it back whole, so properties without a field, such
// as the border style, survive.
void ActionListRichEdit::tableProperties()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextTableFormat format = table->format();
    FieldsDialog dialog(m_editor, text("Lang_RichEdit_TableProperties"));
    // The field knows percentages only. A table with a fixed or automatic width starts at 100, and
    // accepting the dialog gives it a percentage width.
    QSpinBox* width =
        dialog.spin(text("Lang_RichEdit_WidthPercent"), 1, 100,
                    format.width().type() == QTextLength::PercentageLength ? int(format.width().rawValue()) : 100);
    QSpinBox* border = dialog.spin(text("Lang_RichEdit_BorderWidth"), 0, 20, int(format.border()));
    QSpinBox* spacing = dialog.spin(text("Lang_RichEdit_CellSpacing"), 0, 50, int(format.cellSpacing()));
    QSpinBox* padding = dialog.spin(text("Lang_RichEdit_CellPadding"), 0, 50, int(format.cellPadding()));
    QComboBox* align =
        dialog.choice(text("Lang_RichEdit_Alignment"),
                      {text("Lang_RichEdit_Left"), text("Lang_RichEdit_Center"), text("Lang_RichEdit_Right")},
                      format.alignment() & Qt::AlignHCenter ? 1
                      : format.alignment() & Qt::AlignRight ? 2
                                                            : 0);
    if (!dialog.run())
        return;
    format.setWidth(QTextLength(QTextLength::PercentageLength, width->value()));
    format.setBorder(border->value());
    format.setCellSpacing(spacing->value());
    format.setCellPadding(padding->value());
    // The order must match the captions of the alignment box above.
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    format.setAlignment(alignments[align->currentIndex()]);
    table->setFormat(format);
}

// Grid lines are the table border drawn thin and dotted, so that tables without borders can be seen.
void ActionListRichEdit::tableGrid()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextTableFormat format = table->format();
    // The dotted style is itself the record of the grid being on; no separate flag is kept.
    // Switching off sets a solid border, whatever the style was before the grid was shown.
    const bool shown = format.borderStyle() == QTextFrameFormat::BorderStyle_Dotted;
    format.setBorderStyle(shown ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_Dotted);
    table->setFormat(format);
}

// The first four flags choose the sides to change, and set decides between a width of 1 and 0.
// Sides not chosen keep their width, so borders can be built up one command at a time.
void ActionListRichEdit::setCellBorders(bool left, bool right, bool top, bool bottom, bool set)
{
    const qreal width = set ? 1 : 0;
    selectedCells(m_editor->textCursor()).forEach([=](QTextTableCell& cell) {
        // Cells hand out their format as a character format. The conversion gives access to the
        // border setters and keeps the properties already there.
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        if (left)
            format.setLeftBorder(width);
        if (right)
            format.setRightBorder(width);
        if (top)
            format.setTopBorder(width);
        if (bottom)
            format.setBottomBorder(width);
        // Colour and style go to all four sides, chosen or not; a side of width 0 still shows
        // nothing. A width without a style would not be drawn.
        format.setBorderBrush(QColor(Qt::black));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cell.setFormat(format);
    });
}

// Adds the border and does not toggle it: a second run sets the same width of 1 again.
void ActionListRichEdit::tableBorderLeft()
{
    setCellBorders(true, false, false, false, true);
}

void ActionListRichEdit::tableBorderRight()
{
    setCellBorders(false, true, false, false, true);
}

void ActionListRichEdit::tableBorderTop()
{
    setCellBorders(false, false, true, false, true);
}

void ActionListRichEdit::tableBorderBottom()
{
    setCellBorders(false, false, false, true, true);
}

void ActionListRichEdit::tableBorderAll()
{
    setCellBorders(true, true, true, true, true);
}

// Chooses all four sides with set false, which gives each a width of 0.
void ActionListRichEdit::tableBorderNone()
{
    setCellBorders(true, true, true, true, false);
}
