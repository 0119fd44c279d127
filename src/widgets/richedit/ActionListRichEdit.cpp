#include "widgets/richedit/ActionListRichEdit.h"

#include "shared/BodyFormat.h"
#include "shared/Pictures.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextList>
#include <QTextTable>

namespace {
constexpr int MaxIndent = 200;
constexpr qreal IndentStep = 20;

// A dialog of labelled fields built in code; accepted() tells whether OK was chosen.
class FieldsDialog final : public QDialog
{
public:
    FieldsDialog(QWidget* parent, const QString& title) : QDialog(parent)
    {
        setWindowTitle(title);
        m_form = new QFormLayout(this);
    }
    QSpinBox* spin(const QString& label, int min, int max, int value)
    {
        auto* box = new QSpinBox(this);
        box->setRange(min, max);
        box->setValue(value);
        box->setAccessibleName(label);
        m_form->addRow(label, box);
        return box;
    }
    QLineEdit* line(const QString& label, const QString& value)
    {
        auto* edit = new QLineEdit(value, this);
        edit->setAccessibleName(label);
        m_form->addRow(label, edit);
        return edit;
    }
    QComboBox* choice(const QString& label, const QStringList& items, int current)
    {
        auto* box = new QComboBox(this);
        box->addItems(items);
        box->setCurrentIndex(current);
        box->setAccessibleName(label);
        m_form->addRow(label, box);
        return box;
    }
    QCheckBox* check(const QString& label, bool on)
    {
        auto* box = new QCheckBox(label, this);
        box->setChecked(on);
        box->setAccessibleName(label);
        m_form->addRow(box);
        return box;
    }
    bool run()
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        m_form->addRow(buttons);
        return exec() == QDialog::Accepted;
    }

private:
    QFormLayout* m_form;
};

QTextTable* tableAt(const QTextCursor& cursor)
{
    return cursor.currentTable();
}

// The cells that the selection covers in the caret's table (the caret's cell when nothing is selected).
struct CellRange
{
    QTextTable* table = nullptr;
    int row = 0;
    int rows = 0;
    int column = 0;
    int columns = 0;

    template <typename Visit> void forEach(Visit visit) const
    {
        for (int r = row; r < row + rows; ++r) {
            for (int c = column; c < column + columns; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                visit(cell);
            }
        }
    }
};

CellRange selectedCells(const QTextCursor& cursor)
{
    CellRange range;
    range.table = tableAt(cursor);
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range.row, &range.rows, &range.column, &range.columns);
        return range;
    }
    const QTextTableCell cell = range.table->cellAt(cursor);
    range.row = cell.row();
    range.column = cell.column();
    range.rows = cell.rowSpan();
    range.columns = cell.columnSpan();
    return range;
}
} // namespace

ActionListRichEdit::ActionListRichEdit(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ActionListRichEdit"));
    using A = ActionListRichEdit;
    const char* file = "RVE File";
    add("rvActionNew1", file, tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), &A::fileNew);
    add("rvActionOpen1", file, tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), &A::fileOpen);
    add("rvActionSave1", file, tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &A::fileSave);
    add("rvActionSaveAs1", file, tr("Save &As..."), {}, &A::fileSaveAs);
    add("rvActionExport1", file, tr("&Export..."), {}, &A::fileExport);
    add("rvActionPrintPreview1", file, tr("P&rint Preview..."), {}, &A::filePrintPreview);
    add("rvActionPrint1", file, tr("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), &A::filePrint);
    add("rvActionQuickPrint1", file, tr("&Print"), {}, &A::fileQuickPrint);
    add("rvActionPageSetup1", file, tr("Pa&ge Setup..."), {}, &A::filePageSetup);
    const char* edit = "RVE Edit";
    add("rvActionCut1", edit, tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), &A::editCut);
    add("rvActionCopy1", edit, tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &A::editCopy);
    add("rvActionPaste1", edit, tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &A::editPaste);
    add("rvActionPasteSpecial1", edit, tr("Paste &Special..."), {}, &A::editPasteSpecial);
    add("rvActionSelectAll1", edit, tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), &A::editSelectAll);
    add("rvActionUndo2", edit, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &A::editUndo);
    add("rvActionRedo2", edit, tr("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), &A::editRedo);
    add("rvActionFind1", edit, tr("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), &A::editFind);
    add("rvActionFindNext1", edit, tr("Find &Next"), QKeySequence(Qt::Key_F3), &A::editFindNext);
    add("rvActionReplace1", edit, tr("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H), &A::editReplace);
    add("rvActionCharCase1", edit, tr("Character Case"), QKeySequence(Qt::SHIFT | Qt::Key_F3), &A::editCharCase);
    const char* para = "RVE Paragraph";
    add("rvActionParagraph1", para, tr("&Paragraph..."), {}, &A::paraDialog);
    add("rvActionIndentInc1", para, tr("&Increase Indent"), {}, &A::paraIndentInc);
    add("rvActionIndentDec1", para, tr("&Decrease Indent"), {}, &A::paraIndentDec);
    add("rvActionWordWrap1", para, tr("&Word Wrap"), {}, &A::paraWordWrap)->setCheckable(true);
    auto* align = new QActionGroup(this);
    for (QAction* a : {add("rvActionAlignLeft2", para, tr("Align &Left"), {}, &A::paraAlignLeft),
                       add("rvActionAlignRight2", para, tr("Align &Right"), {}, &A::paraAlignRight),
                       add("rvActionAlignCenter", para, tr("Align &Center"), {}, &A::paraAlignCenter),
                       add("rvActionAlignJustify2", para, tr("&Justify"), {}, &A::paraAlignJustify)}) {
        a->setCheckable(true);
        align->addAction(a);
    }
    add("rvActionParaColor1", para, tr("Paragraph &Background Color..."), {}, &A::paraColor);
    add("rvActionLineSpacing1001", para, tr("&Single Line Spacing"), {}, &A::paraSpacing100);
    add("rvActionLineSpacing1501", para, tr("1.5 Li&ne Spacing"), {}, &A::paraSpacing150);
    add("rvActionLineSpacing2001", para, tr("&Double Line Spacing"), {}, &A::paraSpacing200);
    add("rvActionParaBorder1", para, tr("Paragraph &Borders and Background..."), {}, &A::paraBorder);
    const char* text = "RVE Text";
    add("rvActionFonts2", text, tr("&Font..."), {}, &A::textFont);
    add("rvActionFontEx2", text, tr("&Font..."), {}, &A::textFont);
    add("rvActionFontBold2", text, tr("&Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), &A::textBold)->setCheckable(true);
    add("rvActionFontItalic2", text, tr("&Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), &A::textItalic)
        ->setCheckable(true);
    add("rvActionFontUnderline2", text, tr("&Underline"), QKeySequence(Qt::CTRL | Qt::Key_U), &A::textUnderline)
        ->setCheckable(true);
    add("rvActionFontStrikeout2", text, tr("&Strike out"), {}, &A::textStrikeout)->setCheckable(true);
    add("rvActionFontGrow2", text, tr("&Grow Font"), {}, &A::textGrow);
    add("rvActionFontShrink2", text, tr("S&hrink Font"), {}, &A::textShrink);
    add("rvActionFontGrowOnePoint2", text, tr("G&row Font By One Point"), {}, &A::textGrowOne);
    add("rvActionFontShrinkOnePoint2", text, tr("Shri&nk Font By One Point"), {}, &A::textShrinkOne);
    add("rvActionFontAllCaps2", text, tr("&All Capitals"), {}, &A::textAllCaps)->setCheckable(true);
    add("rvActionFontOverline2", text, tr("&Overline"), {}, &A::textOverline)->setCheckable(true);
    add("rvActionFontColor2", text, tr("Text &Color..."), {}, &A::textColor);
    add("rvActionFontBackColor2", text, tr("Text Bac&kground Color..."), {}, &A::textBackColor);
    const char* table = "RVE Table";
    add("rvActionInsertTable1", table, tr("&Insert Table..."), {}, &A::tableInsert);
    add("rvActionTableInsertRowsAbove1", table, tr("Insert Row &Above"), {}, &A::tableRowsAbove);
    add("rvActionTableInsertRowsBelow1", table, tr("Insert Row &Below"), {}, &A::tableRowsBelow);
    add("rvActionTableInsertColLeft1", table, tr("Insert Column &Left"), {}, &A::tableColLeft);
    add("rvActionTableInsertColRight1", table, tr("Insert Column &Right"), {}, &A::tableColRight);
    add("rvActionTableDeleteRows1", table, tr("Delete R&ows"), {}, &A::tableDeleteRows);
    add("rvActionTableDeleteCols1", table, tr("Delete &Columns"), {}, &A::tableDeleteCols);
    add("rvActionTableDeleteTable1", table, tr("&Delete Table"), {}, &A::tableDelete);
    add("rvActionTableMergeCells1", table, tr("&Merge Cells"), {}, &A::tableMerge);
    add("rvActionTableSplitCells1", table, tr("&Split Cells..."), {}, &A::tableSplit);
    add("rvActionTableSelectTable1", table, tr("Select &Table"), QKeySequence(Qt::ALT | Qt::Key_Clear),
        &A::tableSelectTable);
    add("rvActionTableSelectRows1", table, tr("Select Ro&ws"), {}, &A::tableSelectRows);
    add("rvActionTableSelectCols1", table, tr("Select Col&umns"), {}, &A::tableSelectCols);
    add("rvActionTableSelectCell1", table, tr("Select C&ell"), {}, &A::tableSelectCell);
    add("rvActionTableCellVAlignTop1", table, tr("Align Cell To The &Top"), {}, &A::tableVAlignTop);
    add("rvActionTableCellVAlignMiddle1", table, tr("Align Cell To The &Middle"), {}, &A::tableVAlignMiddle);
    add("rvActionTableCellVAlignBottom1", table, tr("Align Cell To The &Bottom"), {}, &A::tableVAlignBottom);
    add("rvActionTableCellVAlignDefault1", table, tr("&Default Cell Vertical Alignment"), {}, &A::tableVAlignDefault);
    add("rvActionTableProperties1", table, tr("Table &Properties..."), {}, &A::tableProperties);
    add("rvActionTableGrid1", table, tr("Show &Grid Lines"), {}, &A::tableGrid)->setCheckable(true);
    add("rvActionTableCellLeftBorder1", table, tr("&Left Border"), {}, &A::tableBorderLeft);
    add("rvActionTableCellRightBorder1", table, tr("&Right Border"), {}, &A::tableBorderRight);
    add("rvActionTableCellTopBorder1", table, tr("&Top Border"), {}, &A::tableBorderTop);
    add("rvActionTableCellBottomBorder1", table, tr("&Bottom Border"), {}, &A::tableBorderBottom);
    add("rvActionTableCellAllBorders1", table, tr("&All Borders"), {}, &A::tableBorderAll);
    add("rvActionTableCellNoBorders1", table, tr("&No Borders"), {}, &A::tableBorderNone);
    const char* misc = "RVE Miscellaneous";
    QAction* color = add("rvActionColor1", misc, tr("Background &Color..."), {}, &A::miscColor);
    color->setToolTip(tr("Background"));
    color->setStatusTip(tr("Changes a background color of the document"));
    add("rvActionFillColor1", misc, tr("&Fill Color..."), {}, &A::miscFillColor);
    add("rvActionInsertPageBreak1", misc, tr("&Insert Page Break"), QKeySequence(Qt::CTRL | Qt::Key_Return),
        &A::miscPageBreak);
    add("rvActionRemovePageBreak1", misc, tr("&Remove Page Break"), {}, &A::miscRemovePageBreak);
    add("rvActionItemProperties1", misc, tr("Object &Properties..."), QKeySequence(Qt::ALT | Qt::Key_Return),
        &A::miscItemProperties);
    add("rvActionBackground1", misc, tr("&Background..."), {}, &A::miscBackground);
    add("rvActionShowSpecialCharacters1", misc, tr("&Nonprinting Characters"), {}, &A::miscSpecialChars)
        ->setCheckable(true);
    const char* insert = "RVE Insert";
    add("rvActionInsertFile1", insert, tr("&File..."), {}, &A::insertFile);
    add("rvActionInsertPicture1", insert, tr("&Picture..."), {}, &A::insertPicture);
    add("rvActionInsertHLine1", insert, tr("&Horizontal Line"), {}, &A::insertHLine);
    add("rvActionInsertHyperlink1", insert, tr("Hypertext &Link..."), {}, &A::insertHyperlink);
    add("rvActionInsertSymbol1", insert, tr("&Symbol..."), {}, &A::insertSymbol);
    const char* list = "RVE List";
    add("rvActionParaList2", list, tr("&Bullets and Numbering..."), {}, &A::listDialog);
    add("rvActionParaBullets2", list, tr("&Bullets"), {}, &A::listBullets)->setCheckable(true);
    add("rvActionParaNumbering2", list, tr("&Numbering"), {}, &A::listNumbering)->setCheckable(true);
    const char* bidi = "RVE BiDi";
    add("rvActionTextRTL1", bidi, tr("Right To Left Text"), {}, &A::textRTL);
    add("rvActionTextLTR1", bidi, tr("Left To Right Text"), {}, &A::textLTR);
    add("rvActionParaRTL1", bidi, tr("Right To Left"), {}, &A::paraRTL);
    add("rvActionParaLTR1", bidi, tr("Left To Right"), {}, &A::paraLTR);

    setPictures();

    // A body served by another list (the template manager's own) is left to it: one context menu, one list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        auto* body = qobject_cast<RichBodyEdit*>(now);
        const QVariant owner = body ? body->property("richCommandList") : QVariant();
        if (body && (!owner.isValid() || owner.value<QObject*>() == this))
            setEditor(body);
    });
    updateStates();
}

ActionListRichEdit::~ActionListRichEdit() = default;

void ActionListRichEdit::setPictures()
{
    // Pictures by their freedesktop names; where neither the theme nor our drawings have one, the category's.
    static const QHash<QString, QString> categoryPictures = {
        {QStringLiteral("RVE File"), QStringLiteral("text-x-generic")},
        {QStringLiteral("RVE Edit"), QStringLiteral("document-edit")},
        {QStringLiteral("RVE Paragraph"), QStringLiteral("format-justify-left")},
        {QStringLiteral("RVE Text"), QStringLiteral("format-text-color")},
        {QStringLiteral("RVE Table"), QStringLiteral("insert-table")},
        {QStringLiteral("RVE Miscellaneous"), QStringLiteral("document-properties")},
        {QStringLiteral("RVE Insert"), QStringLiteral("insert-object")},
        {QStringLiteral("RVE List"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("RVE BiDi"), QStringLiteral("format-text-direction-ltr")},
    };
    static const QHash<QString, QString> pictures = {
        {QStringLiteral("rvActionNew1"), QStringLiteral("document-new")},
        {QStringLiteral("rvActionOpen1"), QStringLiteral("document-open")},
        {QStringLiteral("rvActionSave1"), QStringLiteral("document-save")},
        {QStringLiteral("rvActionSaveAs1"), QStringLiteral("document-save-as")},
        {QStringLiteral("rvActionExport1"), QStringLiteral("document-export")},
        {QStringLiteral("rvActionPrintPreview1"), QStringLiteral("document-print-preview")},
        {QStringLiteral("rvActionPrint1"), QStringLiteral("document-print")},
        {QStringLiteral("rvActionQuickPrint1"), QStringLiteral("document-print")},
        {QStringLiteral("rvActionPageSetup1"), QStringLiteral("document-page-setup")},
        {QStringLiteral("rvActionCut1"), QStringLiteral("edit-cut")},
        {QStringLiteral("rvActionCopy1"), QStringLiteral("edit-copy")},
        {QStringLiteral("rvActionPaste1"), QStringLiteral("edit-paste")},
        {QStringLiteral("rvActionPasteSpecial1"), QStringLiteral("edit-paste")},
        {QStringLiteral("rvActionSelectAll1"), QStringLiteral("edit-select-all")},
        {QStringLiteral("rvActionUndo2"), QStringLiteral("edit-undo")},
        {QStringLiteral("rvActionRedo2"), QStringLiteral("edit-redo")},
        {QStringLiteral("rvActionFind1"), QStringLiteral("edit-find")},
        {QStringLiteral("rvActionFindNext1"), QStringLiteral("edit-find")},
        {QStringLiteral("rvActionReplace1"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("rvActionIndentInc1"), QStringLiteral("format-indent-more")},
        {QStringLiteral("rvActionIndentDec1"), QStringLiteral("format-indent-less")},
        {QStringLiteral("rvActionAlignLeft2"), QStringLiteral("format-justify-left")},
        {QStringLiteral("rvActionAlignCenter"), QStringLiteral("format-justify-center")},
        {QStringLiteral("rvActionAlignRight2"), QStringLiteral("format-justify-right")},
        {QStringLiteral("rvActionAlignJustify2"), QStringLiteral("format-justify-fill")},
        {QStringLiteral("rvActionFonts2"), QStringLiteral("preferences-desktop-font")},
        {QStringLiteral("rvActionFontEx2"), QStringLiteral("preferences-desktop-font")},
        {QStringLiteral("rvActionFontBold2"), QStringLiteral("format-text-bold")},
        {QStringLiteral("rvActionFontItalic2"), QStringLiteral("format-text-italic")},
        {QStringLiteral("rvActionFontUnderline2"), QStringLiteral("format-text-underline")},
        {QStringLiteral("rvActionFontStrikeout2"), QStringLiteral("format-text-strikethrough")},
        {QStringLiteral("rvActionFontGrow2"), QStringLiteral("format-font-size-more")},
        {QStringLiteral("rvActionFontShrink2"), QStringLiteral("format-font-size-less")},
        {QStringLiteral("rvActionFontColor2"), QStringLiteral("format-text-color")},
        {QStringLiteral("rvActionFontBackColor2"), QStringLiteral("format-text-highlight")},
        {QStringLiteral("rvActionInsertTable1"), QStringLiteral("insert-table")},
        {QStringLiteral("rvActionTableInsertRowsAbove1"), QStringLiteral("edit-table-insert-row-above")},
        {QStringLiteral("rvActionTableInsertRowsBelow1"), QStringLiteral("edit-table-insert-row-below")},
        {QStringLiteral("rvActionTableInsertColLeft1"), QStringLiteral("edit-table-insert-column-left")},
        {QStringLiteral("rvActionTableInsertColRight1"), QStringLiteral("edit-table-insert-column-right")},
        {QStringLiteral("rvActionTableDeleteRows1"), QStringLiteral("edit-table-delete-row")},
        {QStringLiteral("rvActionTableDeleteCols1"), QStringLiteral("edit-table-delete-column")},
        {QStringLiteral("rvActionTableMergeCells1"), QStringLiteral("edit-table-cell-merge")},
        {QStringLiteral("rvActionTableSplitCells1"), QStringLiteral("edit-table-cell-split")},
        {QStringLiteral("rvActionColor1"), QStringLiteral("format-fill-color")},
        {QStringLiteral("rvActionBackground1"), QStringLiteral("preferences-desktop-wallpaper")},
        {QStringLiteral("rvActionInsertPicture1"), QStringLiteral("insert-image")},
        {QStringLiteral("rvActionInsertHLine1"), QStringLiteral("insert-horizontal-rule")},
        {QStringLiteral("rvActionInsertHyperlink1"), QStringLiteral("insert-link")},
        {QStringLiteral("rvActionParaList2"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("rvActionParaBullets2"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("rvActionParaNumbering2"), QStringLiteral("format-list-ordered")},
        {QStringLiteral("rvActionTextRTL1"), QStringLiteral("format-text-direction-rtl")},
        {QStringLiteral("rvActionParaRTL1"), QStringLiteral("format-text-direction-rtl")},
        {QStringLiteral("rvActionTextLTR1"), QStringLiteral("format-text-direction-ltr")},
        {QStringLiteral("rvActionParaLTR1"), QStringLiteral("format-text-direction-ltr")},
    };
    for (QAction* action : std::as_const(m_actions)) {
        const QString fallback = categoryPictures.value(action->property("category").toString());
        action->setIcon(Pictures::icon(pictures.value(action->objectName(), fallback), fallback));
    }
}

QAction* ActionListRichEdit::add(const char* name, const char* category, const QString& caption,
                                 const QKeySequence& shortcut, void (ActionListRichEdit::*run)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", QLatin1String(category));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, run] {
        if (m_editor)
            (this->*run)();
    });
    m_actions.append(action);
    m_byName.insert(action->objectName(), action);
    return action;
}

QAction* ActionListRichEdit::action(const QString& name) const
{
    return m_byName.value(name);
}

QStringList ActionListRichEdit::categories() const
{
    QStringList found;
    for (QAction* a : m_actions) {
        const QString category = a->property("category").toString();
        if (!found.contains(category))
            found.append(category);
    }
    return found;
}

RichBodyEdit* ActionListRichEdit::editor() const
{
    return m_editor;
}

void ActionListRichEdit::setEditor(RichBodyEdit* editor)
{
    if (editor == m_editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        if (!editor->property("richCommandList").isValid())
            editor->setProperty("richCommandList", QVariant::fromValue<QObject*>(this));
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& at) {
            std::unique_ptr<QMenu> menu(popupMenu(*editor));
            menu->exec(editor->viewport()->mapToGlobal(at));
        });
        connect(editor, &QTextEdit::currentCharFormatChanged, this, &ActionListRichEdit::updateStates);
        connect(editor, &QTextEdit::cursorPositionChanged, this, &ActionListRichEdit::updateStates);
        // Undo and redo become available when an edit block ends, which need not move the caret.
        connect(editor, &QTextEdit::undoAvailable, this, &ActionListRichEdit::updateStates);
        connect(editor, &QTextEdit::redoAvailable, this, &ActionListRichEdit::updateStates);
        connect(editor, &QObject::destroyed, this, [this] {
            m_editor = nullptr;
            updateStates();
            Q_EMIT editorChanged(nullptr);
        });
    }
    updateStates();
    Q_EMIT editorChanged(editor);
}

// Checked states follow the format at the caret; table commands are offered inside tables only.
void ActionListRichEdit::updateStates()
{
    const bool any = m_editor;
    for (QAction* a : m_actions)
        a->setEnabled(any);
    if (!any)
        return;
    const QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat format = cursor.charFormat();
    action(QStringLiteral("rvActionFontBold2"))->setChecked(format.fontWeight() >= QFont::Bold);
    action(QStringLiteral("rvActionFontItalic2"))->setChecked(format.fontItalic());
    action(QStringLiteral("rvActionFontUnderline2"))->setChecked(format.fontUnderline());
    action(QStringLiteral("rvActionFontStrikeout2"))->setChecked(format.fontStrikeOut());
    action(QStringLiteral("rvActionFontOverline2"))->setChecked(format.fontOverline());
    action(QStringLiteral("rvActionFontAllCaps2"))->setChecked(format.fontCapitalization() == QFont::AllUppercase);
    const Qt::Alignment alignment = cursor.blockFormat().alignment();
    action(QStringLiteral("rvActionAlignRight2"))->setChecked(alignment & Qt::AlignRight);
    action(QStringLiteral("rvActionAlignCenter"))->setChecked(alignment & Qt::AlignHCenter);
    action(QStringLiteral("rvActionAlignJustify2"))->setChecked(alignment & Qt::AlignJustify);
    action(QStringLiteral("rvActionAlignLeft2"))
        ->setChecked(!(alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)));
    const QTextList* list = cursor.currentList();
    action(QStringLiteral("rvActionParaBullets2"))
        ->setChecked(list && list->format().style() > -4 && list->format().style() < 0);
    action(QStringLiteral("rvActionParaNumbering2"))->setChecked(list && list->format().style() <= -4);
    action(QStringLiteral("rvActionWordWrap1"))->setChecked(m_editor->lineWrapMode() != QTextEdit::NoWrap);
    const bool inTable = cursor.currentTable();
    for (QAction* a : m_actions) {
        const QString name = a->objectName();
        if (name.startsWith(QLatin1String("rvActionTable")))
            a->setEnabled(inTable);
    }
    action(QStringLiteral("rvActionUndo2"))->setEnabled(m_editor->document()->isUndoAvailable());
    action(QStringLiteral("rvActionRedo2"))->setEnabled(m_editor->document()->isRedoAvailable());
}

QMenu* ActionListRichEdit::popupMenu(RichBodyEdit& editor) const
{
    auto* menu = new QMenu(&editor);
    menu->setObjectName(QStringLiteral("RVAPopupMenu1"));
    const QTextCursor cursor = editor.textCursor();
    QStringList names{QStringLiteral("rvActionCut1"),     QStringLiteral("rvActionCopy1"),
                      QStringLiteral("rvActionPaste1"),   QString(),
                      QStringLiteral("rvActionFonts2"),   QStringLiteral("rvActionParagraph1"),
                      QStringLiteral("rvActionParaList2")};
    if (cursor.currentTable()) {
        names << QString() << QStringLiteral("rvActionTableInsertRowsAbove1")
              << QStringLiteral("rvActionTableInsertRowsBelow1") << QStringLiteral("rvActionTableInsertColLeft1")
              << QStringLiteral("rvActionTableInsertColRight1") << QStringLiteral("rvActionTableDeleteRows1")
              << QStringLiteral("rvActionTableDeleteCols1") << QStringLiteral("rvActionTableMergeCells1")
              << QStringLiteral("rvActionTableSplitCells1") << QStringLiteral("rvActionTableProperties1");
    }
    const QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat() || (!cursor.hasSelection() && QTextCursor(cursor).charFormat().isImageFormat()))
        names << QString() << QStringLiteral("rvActionItemProperties1");
    if (format.isAnchor())
        names << QString() << QStringLiteral("rvActionInsertHyperlink1");
    for (const QString& name : names) {
        if (name.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(action(name));
    }
    return menu;
}

namespace {
// The format a toggle starts from: the selection's first character (whichever way it was selected), or
// what the caret types next.
QTextCharFormat selectionFormat(const RichBodyEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection())
        return cursor.charFormat();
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
        if (wordChar(at - 1) && wordChar(at)) {
            cursor.select(QTextCursor::WordUnderCursor);
            cursor.mergeCharFormat(format);
        }
    } else {
        cursor.mergeCharFormat(format);
    }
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

void ActionListRichEdit::applyFontSize(int points)
{
    if (!m_editor || points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

// File commands work on the body as a file of its own.
void ActionListRichEdit::fileNew()
{
    m_editor->clearBody();
    m_fileName.clear();
}

bool ActionListRichEdit::openBody(const QString& path)
{
    if (!m_editor)
        return false;
    QString refused;
    const QByteArray bytes = RichBodyEdit::readRegularFile(path, RichBodyEdit::MaxBodyFileBytes, &refused);
    if (!refused.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt")) {
        m_editor->clearBody();
        m_editor->insertPlainText(QString::fromUtf8(bytes));
        return true;
    }
    QString error;
    if (!BodyFormat::fromBytes(*m_editor->document(), bytes, &error))
        return false;
    m_fileName = path;
    return true;
}

bool ActionListRichEdit::exportBody(const QString& path)
{
    if (!m_editor)
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    QTextDocument* document = m_editor->document();
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        document->print(&writer);
        return QFileInfo(path).size() > 0;
    }
    if (suffix == QLatin1String("odt")) {
        QTextDocumentWriter writer(path, "ODF");
        return writer.write(document);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(suffix == QLatin1String("txt") ? document->toPlainText().toUtf8() : BodyFormat::toBytes(*document));
    return file.commit();
}

void ActionListRichEdit::fileOpen()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, tr("Open"), QString(),
                                                      tr("HTML files (*.html *.htm);;Text files (*.txt)"));
    if (!path.isEmpty() && !openBody(path))
        QApplication::beep();
}

void ActionListRichEdit::fileSave()
{
    if (m_fileName.isEmpty())
        fileSaveAs();
    else if (!exportBody(m_fileName))
        QApplication::beep();
}

void ActionListRichEdit::fileSaveAs()
{
    const QString path =
        QFileDialog::getSaveFileName(m_editor, tr("Save As"), m_fileName, tr("HTML files (*.html *.htm)"));
    if (path.isEmpty())
        return;
    if (exportBody(path))
        m_fileName = path;
    else
        QApplication::beep();
}

void ActionListRichEdit::fileExport()
{
    const QString path = QFileDialog::getSaveFileName(
        m_editor, tr("Export"), QString(),
        tr("HTML files (*.html);;PDF files (*.pdf);;OpenDocument text (*.odt);;Text files (*.txt)"));
    if (!path.isEmpty() && !exportBody(path))
        QApplication::beep();
}

bool ActionListRichEdit::printBodyTo(QPrinter& printer)
{
    if (!m_editor)
        return false;
    m_editor->document()->print(&printer);
    return true;
}

bool ActionListRichEdit::printBody()
{
    if (!m_editor)
        return false;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer.get(), m_editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printBodyTo(*m_printer);
}

bool ActionListRichEdit::printPreviewBody()
{
    if (!m_editor)
        return false;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(m_printer.get(), m_editor);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { printBodyTo(*printer); });
    dialog.exec();
    return true;
}

void ActionListRichEdit::filePrintPreview()
{
    printPreviewBody();
}

void ActionListRichEdit::filePrint()
{
    printBody();
}

void ActionListRichEdit::fileQuickPrint()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printBodyTo(*m_printer);
}

void ActionListRichEdit::filePageSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(m_printer.get(), m_editor);
    dialog.exec();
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
    FieldsDialog dialog(m_editor, tr("Paste Special"));
    QComboBox* as = dialog.choice(tr("Paste as"), {tr("Formatted text"), tr("Plain text")}, 0);
    if (!dialog.run())
        return;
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

bool ActionListRichEdit::findText(const QString& text, bool caseSensitive, bool wholeWords)
{
    if (!m_editor || text.isEmpty())
        return false;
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
    QTextCursor edit(m_editor->document());
    edit.beginEditBlock();
    QTextCursor found = m_editor->document()->find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(replacement);
        ++count;
        found = m_editor->document()->find(text, found, flags);
    }
    edit.endEditBlock();
    return count;
}

void ActionListRichEdit::editFind()
{
    FieldsDialog dialog(m_editor, tr("Find"));
    QLineEdit* what = dialog.line(tr("Find what"), m_lastFind);
    QCheckBox* matchCase = dialog.check(tr("Match case"), m_findCase);
    QCheckBox* words = dialog.check(tr("Whole words only"), m_findWords);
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
    FieldsDialog dialog(m_editor, tr("Replace"));
    QLineEdit* what = dialog.line(tr("Find what"), m_lastFind);
    QLineEdit* with = dialog.line(tr("Replace with"), QString());
    QCheckBox* matchCase = dialog.check(tr("Match case"), m_findCase);
    QCheckBox* words = dialog.check(tr("Whole words only"), m_findWords);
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
    if (text == text.toLower()) {
        changed = text.toUpper();
    } else if (text == text.toUpper()) {
        changed = text.toLower();
        bool start = true;
        for (QChar& c : changed) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !c.isLetterOrNumber();
        }
    } else {
        changed = text.toLower();
    }
    const int anchor = cursor.selectionStart();
    cursor.insertText(changed);
    cursor.setPosition(anchor);
    cursor.setPosition(anchor + int(changed.size()), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

void ActionListRichEdit::paraDialog()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    FieldsDialog dialog(m_editor, tr("Paragraph"));
    const Qt::Alignment now = format.alignment();
    QComboBox* align = dialog.choice(tr("Alignment"), {tr("Left"), tr("Center"), tr("Right"), tr("Justify")},
                                     now & Qt::AlignHCenter   ? 1
                                     : now & Qt::AlignRight   ? 2
                                     : now & Qt::AlignJustify ? 3
                                                              : 0);
    QSpinBox* left = dialog.spin(tr("Left indent"), 0, MaxIndent, int(format.leftMargin()));
    QSpinBox* right = dialog.spin(tr("Right indent"), 0, MaxIndent, int(format.rightMargin()));
    QSpinBox* first = dialog.spin(tr("First line"), -MaxIndent, MaxIndent, int(format.textIndent()));
    QSpinBox* before = dialog.spin(tr("Space before"), 0, 200, int(format.topMargin()));
    QSpinBox* after = dialog.spin(tr("Space after"), 0, 200, int(format.bottomMargin()));
    QSpinBox* spacing =
        dialog.spin(tr("Line spacing (%)"), 50, 300,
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
    format.setLineHeight(spacing->value(), QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(format);
}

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
    format.setLeftMargin(std::max<qreal>(0, cursor.blockFormat().leftMargin() - IndentStep));
    cursor.mergeBlockFormat(format);
}

void ActionListRichEdit::paraWordWrap()
{
    m_editor->setLineWrapMode(m_editor->lineWrapMode() == QTextEdit::NoWrap ? QTextEdit::WidgetWidth
                                                                            : QTextEdit::NoWrap);
}

void ActionListRichEdit::paraAlignLeft()
{
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void ActionListRichEdit::paraAlignRight()
{
    m_editor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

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
                                                tr("Paragraph Background Color"));
    if (!color.isValid())
        return;
    QTextBlockFormat format;
    format.setBackground(color);
    m_editor->textCursor().mergeBlockFormat(format);
}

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
    FieldsDialog dialog(m_editor, tr("Paragraph Borders and Background"));
    QLineEdit* colour =
        dialog.line(tr("Background colour (#rrggbb, empty for none)"),
                    format.background().style() == Qt::SolidPattern ? format.background().color().name() : QString());
    QSpinBox* padding = dialog.spin(tr("Padding"), 0, 100, int(format.topMargin()));
    if (!dialog.run())
        return;
    const QColor color(colour->text());
    if (colour->text().isEmpty())
        format.clearBackground();
    else if (color.isValid())
        format.setBackground(color);
    format.setTopMargin(padding->value());
    format.setBottomMargin(padding->value());
    cursor.setBlockFormat(format);
}

void ActionListRichEdit::textFont()
{
    bool ok = false;
    const QTextCharFormat now = selectionFormat(*m_editor);
    const QFont font =
        QFontDialog::getFont(&ok, now.font().resolve(m_editor->document()->defaultFont()), m_editor, tr("Font"));
    if (!ok)
        return;
    QTextCharFormat format;
    format.setFont(font);
    mergeFormat(format);
}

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
constexpr int FontSteps[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

qreal pointSize(const RichBodyEdit& editor)
{
    const qreal size = editor.textCursor().charFormat().fontPointSize();
    return size > 0 ? size : editor.document()->defaultFont().pointSizeF();
}
} // namespace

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

void ActionListRichEdit::textGrowOne()
{
    applyFontSize(qRound(pointSize(*m_editor)) + 1);
}

void ActionListRichEdit::textShrinkOne()
{
    applyFontSize(std::max(1, qRound(pointSize(*m_editor)) - 1));
}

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
    const QColor color = QColorDialog::getColor(m_editor->textColor(), m_editor, tr("Text Color"));
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeFormat(format);
}

void ActionListRichEdit::textBackColor()
{
    const QColor color = QColorDialog::getColor(m_editor->textBackgroundColor(), m_editor, tr("Text Background Color"));
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setBackground(color);
    mergeFormat(format);
}

void ActionListRichEdit::insertTable(int rows, int columns)
{
    if (m_editor && !m_editor->insertBodyTable(rows, columns))
        QApplication::beep();
}

void ActionListRichEdit::tableInsert()
{
    FieldsDialog dialog(m_editor, tr("Insert Table"));
    QSpinBox* columns = dialog.spin(tr("Number of columns"), 1, 63, 2);
    QSpinBox* rows = dialog.spin(tr("Number of rows"), 1, 500, 2);
    if (dialog.run())
        insertTable(rows->value(), columns->value());
}

void ActionListRichEdit::tableRowsAbove()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertRows(cells.row, cells.rows);
}

void ActionListRichEdit::tableRowsBelow()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertRows(cells.row + cells.rows, cells.rows);
}

void ActionListRichEdit::tableColLeft()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertColumns(cells.column, cells.columns);
}

void ActionListRichEdit::tableColRight()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    cells.table->insertColumns(cells.column + cells.columns, cells.columns);
}

void ActionListRichEdit::tableDeleteRows()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    if (cells.rows >= cells.table->rows())
        tableDelete();
    else
        cells.table->removeRows(cells.row, cells.rows);
}

void ActionListRichEdit::tableDeleteCols()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    if (cells.columns >= cells.table->columns())
        tableDelete();
    else
        cells.table->removeColumns(cells.column, cells.columns);
}

void ActionListRichEdit::tableDelete()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextCursor cursor = table->firstCursorPosition();
    cursor.setPosition(table->firstPosition() - 1);
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_editor->setTextCursor(cursor);
}

void ActionListRichEdit::tableMerge()
{
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasComplexSelection())
        tableAt(cursor)->mergeCells(cursor);
}

void ActionListRichEdit::tableSplit()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextTable* table = tableAt(cursor);
    const QTextTableCell cell = table->cellAt(cursor);
    FieldsDialog dialog(m_editor, tr("Split Cells"));
    QSpinBox* columns = dialog.spin(tr("Number of columns"), 1, cell.columnSpan(), 1);
    QSpinBox* rows = dialog.spin(tr("Number of rows"), 1, cell.rowSpan(), 1);
    if (dialog.run())
        table->splitCell(cell.row(), cell.column(), rows->value(), columns->value());
}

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

void ActionListRichEdit::tableSelectRows()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    selectCells(cells.row, cells.rows, 0, cells.table->columns());
}

void ActionListRichEdit::tableSelectCols()
{
    const CellRange cells = selectedCells(m_editor->textCursor());
    selectCells(0, cells.table->rows(), cells.column, cells.columns);
}

void ActionListRichEdit::tableSelectCell()
{
    QTextCursor cursor = m_editor->textCursor();
    const QTextTableCell cell = tableAt(cursor)->cellAt(cursor);
    QTextCursor select = cell.firstCursorPosition();
    select.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(select);
}

void ActionListRichEdit::setCellVAlign(int alignment)
{
    selectedCells(m_editor->textCursor()).forEach([alignment](QTextTableCell& cell) {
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

void ActionListRichEdit::tableProperties()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextTableFormat format = table->format();
    FieldsDialog dialog(m_editor, tr("Table Properties"));
    QSpinBox* width =
        dialog.spin(tr("Width (%)"), 1, 100,
                    format.width().type() == QTextLength::PercentageLength ? int(format.width().rawValue()) : 100);
    QSpinBox* border = dialog.spin(tr("Border width"), 0, 20, int(format.border()));
    QSpinBox* spacing = dialog.spin(tr("Cell spacing"), 0, 50, int(format.cellSpacing()));
    QSpinBox* padding = dialog.spin(tr("Cell padding"), 0, 50, int(format.cellPadding()));
    QComboBox* align = dialog.choice(tr("Alignment"), {tr("Left"), tr("Center"), tr("Right")},
                                     format.alignment() & Qt::AlignHCenter ? 1
                                     : format.alignment() & Qt::AlignRight ? 2
                                                                           : 0);
    if (!dialog.run())
        return;
    format.setWidth(QTextLength(QTextLength::PercentageLength, width->value()));
    format.setBorder(border->value());
    format.setCellSpacing(spacing->value());
    format.setCellPadding(padding->value());
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    format.setAlignment(alignments[align->currentIndex()]);
    table->setFormat(format);
}

// Grid lines are the table border drawn thin and dotted, so that tables without borders can be seen.
void ActionListRichEdit::tableGrid()
{
    QTextTable* table = tableAt(m_editor->textCursor());
    QTextTableFormat format = table->format();
    const bool shown = format.borderStyle() == QTextFrameFormat::BorderStyle_Dotted;
    format.setBorderStyle(shown ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_Dotted);
    table->setFormat(format);
}

void ActionListRichEdit::setCellBorders(bool left, bool right, bool top, bool bottom, bool set)
{
    const qreal width = set ? 1 : 0;
    selectedCells(m_editor->textCursor()).forEach([=](QTextTableCell& cell) {
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        if (left)
            format.setLeftBorder(width);
        if (right)
            format.setRightBorder(width);
        if (top)
            format.setTopBorder(width);
        if (bottom)
            format.setBottomBorder(width);
        format.setBorderBrush(QColor(Qt::black));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cell.setFormat(format);
    });
}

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

void ActionListRichEdit::tableBorderNone()
{
    setCellBorders(true, true, true, true, false);
}

void ActionListRichEdit::miscColor()
{
    QColor start = m_editor->backgroundColor();
    if (!start.isValid())
        start = m_editor->palette().color(QPalette::Base);
    const QColor color = QColorDialog::getColor(start, m_editor, tr("Background Color"));
    if (color.isValid())
        m_editor->setBackgroundColor(color);
}

// Fill colour of the table cells of the selection, or of the paragraphs when outside a table.
void ActionListRichEdit::miscFillColor()
{
    const QColor color = QColorDialog::getColor(Qt::white, m_editor, tr("Fill Color"));
    if (!color.isValid())
        return;
    QTextCursor cursor = m_editor->textCursor();
    if (tableAt(cursor)) {
        selectedCells(cursor).forEach([&color](QTextTableCell& cell) {
            QTextCharFormat format = cell.format();
            format.setBackground(color);
            cell.setFormat(format);
        });
        return;
    }
    QTextBlockFormat format;
    format.setBackground(color);
    cursor.mergeBlockFormat(format);
}

void ActionListRichEdit::miscPageBreak()
{
    QTextCursor cursor = m_editor->textCursor();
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
    QTextCursor cursor = m_editor->textCursor();
    QTextCursor next = cursor;
    if (!cursor.hasSelection())
        next.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QTextCharFormat format = next.charFormat();
    if (format.isImageFormat()) {
        QTextImageFormat image = format.toImageFormat();
        FieldsDialog dialog(m_editor, tr("Object Properties"));
        QSpinBox* width = dialog.spin(tr("Width"), 1, 10000, int(image.width()));
        QSpinBox* height = dialog.spin(tr("Height"), 1, 10000, int(image.height()));
        if (!dialog.run())
            return;
        image.setWidth(width->value());
        image.setHeight(height->value());
        next.setCharFormat(image);
    } else if (tableAt(cursor)) {
        tableProperties();
    } else if (cursor.charFormat().isAnchor()) {
        insertHyperlink();
    }
}

void ActionListRichEdit::miscBackground()
{
    FieldsDialog dialog(m_editor, tr("Background"));
    QComboBox* kind = dialog.choice(tr("Background"), {tr("None"), tr("Color"), tr("Picture")}, 0);
    if (!dialog.run())
        return;
    if (kind->currentIndex() == 0) {
        m_editor->setBackgroundColor(QColor());
    } else if (kind->currentIndex() == 1) {
        miscColor();
    } else {
        const QString path = QFileDialog::getOpenFileName(m_editor, tr("Background"), QString(),
                                                          tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (path.isEmpty())
            return;
        const QImage image = RichBodyEdit::readPictureFile(path);
        if (image.isNull())
            QApplication::beep();
        else
            m_editor->setBackgroundPicture(image);
    }
}

void ActionListRichEdit::miscSpecialChars()
{
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setFlags(option.flags() ^ (QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators |
                                      QTextOption::AddSpaceForLineAndParagraphSeparators));
    m_editor->document()->setDefaultTextOption(option);
}

void ActionListRichEdit::insertFile()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, tr("Insert File"), QString(),
                                                      tr("HTML files (*.html *.htm);;Text files (*.txt)"));
    if (path.isEmpty())
        return;
    QString refused;
    const QByteArray bytes = RichBodyEdit::readRegularFile(path, RichBodyEdit::MaxBodyFileBytes, &refused);
    if (!refused.isEmpty()) {
        QApplication::beep();
        return;
    }
    QMimeData data;
    const QString text = QString::fromUtf8(bytes);
    if (QFileInfo(path).suffix().startsWith(QLatin1String("htm"), Qt::CaseInsensitive))
        data.setHtml(text);
    else
        data.setText(text);
    m_editor->insertContent(&data);
}

void ActionListRichEdit::insertPicture()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, tr("Insert Picture"), QString(),
                                                      tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)"));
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

void ActionListRichEdit::insertHyperlink()
{
    QTextCursor cursor = m_editor->textCursor();
    FieldsDialog dialog(m_editor, tr("Hyperlink"));
    QLineEdit* text = dialog.line(tr("Text"), cursor.selectedText());
    QLineEdit* target = dialog.line(tr("Target"), cursor.charFormat().anchorHref());
    if (!dialog.run() || target->text().trimmed().isEmpty())
        return;
    m_editor->insertHyperlink(text->text() == cursor.selectedText() && cursor.hasSelection() ? QString() : text->text(),
                              target->text().trimmed());
}

void ActionListRichEdit::insertSymbol()
{
    FieldsDialog dialog(m_editor, tr("Symbol"));
    QLineEdit* code = dialog.line(tr("Character code (hexadecimal)"), QStringLiteral("00A9"));
    if (!dialog.run())
        return;
    bool ok = false;
    const uint value = code->text().toUInt(&ok, 16);
    if (!ok || !QChar::isPrint(char32_t(value)) || value > 0x10FFFF) {
        QApplication::beep();
        return;
    }
    const char32_t character = value;
    m_editor->textCursor().insertText(QString::fromUcs4(&character, 1));
}

void ActionListRichEdit::listDialog()
{
    QTextCursor cursor = m_editor->textCursor();
    FieldsDialog dialog(m_editor, tr("Bullets and Numbering"));
    QComboBox* style = dialog.choice(tr("Style"),
                                     {tr("None"), tr("Bullet"), tr("Circle"), tr("Square"), tr("1, 2, 3"),
                                      tr("a, b, c"), tr("A, B, C"), tr("i, ii, iii"), tr("I, II, III")},
                                     0);
    if (!dialog.run())
        return;
    if (style->currentIndex() == 0) {
        if (QTextList* list = cursor.currentList())
            list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
        return;
    }
    const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc,       QTextListFormat::ListCircle,
                                             QTextListFormat::ListSquare,     QTextListFormat::ListDecimal,
                                             QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha,
                                             QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};
    cursor.createList(styles[style->currentIndex() - 1]);
}

void ActionListRichEdit::listBullets()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextList* list = cursor.currentList();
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
    if (list && list->format().style() == QTextListFormat::ListDecimal) {
        list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    } else {
        cursor.createList(QTextListFormat::ListDecimal);
    }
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
