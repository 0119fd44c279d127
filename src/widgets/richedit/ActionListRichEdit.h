#pragma once

#include "widgets/richedit/RichBodyEdit.h"

#include <QByteArray>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class LanguageStrings;
class Prompter;
class QAction;
class QMenu;
class QPrinter;
class QTextCharFormat;
class QTextCursor;

/// The shared rich-text command list: every command acts on the body editor that most recently had the
/// keyboard focus, in whichever window it lies. Editors that take the focus get the list's context menu.
/// The commands of each category (property "category") are registered and run in a file of their own,
/// ActionListRichEdit_File.cpp, ..._Edit.cpp, ..._Table.cpp and so on.
class ActionListRichEdit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionListRichEdit)

public:
    explicit ActionListRichEdit(QObject* parent = nullptr);
    ~ActionListRichEdit() override;

    /// The command of that object name (rvActionBold2, ...); nullptr for an unknown name.
    QAction* action(const QString& name) const;
    /// All commands in list order; the category of each is its property "category".
    const QList<QAction*>& actions() const { return m_actions; }
    QStringList categories() const;

    /// Captions, tooltips and dialog texts from then on come from language (built-in English before).
    void setLanguage(const LanguageStrings& language);
    /// Where the list tells the user what a paste left out; nobody is told before one is set.
    void setPrompter(Prompter* prompter) { m_prompter = prompter; }

    /// The editor the commands act on; nullptr before any body had the focus.
    RichBodyEdit* editor() const;
    /// Makes editor the one the commands act on and gives it the list's context menu.
    void setEditor(RichBodyEdit* editor);

    /// Print and print preview of the focused body (File menu); false when no body is there.
    bool printBody();
    bool printPreviewBody();
    /// Prints the focused body on printer without a dialog.
    bool printBodyTo(QPrinter& printer);

    /// Applies a font name or size alone to the selection of the focused body (the font boxes).
    void applyFontName(const QString& name);
    void applyFontSize(int points);
    /// Inserts a table of that size into the focused body (the insert-table grid).
    void insertTable(int rows, int columns);
    /// Finds text from the caret on, wrapping once; true when found (selected).
    bool findText(const QString& text, bool caseSensitive, bool wholeWords);
    /// Replaces every match in the focused body; the number replaced.
    int replaceAll(const QString& text, const QString& replacement, bool caseSensitive, bool wholeWords);
    /// Writes the focused body to a file; the format follows the file's extension (.html, .htm, .odt,
    /// .pdf, .txt). False when it could not be written.
    bool exportBody(const QString& path);
    /// Replaces the focused body with an HTML or text file; false when the file cannot be read.
    bool openBody(const QString& path);

    /// The context menu RVAPopupMenu1 for a point of an editor's viewport (commands that fit the place
    /// clicked); a picture clicked is selected.
    QMenu* popupMenu(RichBodyEdit& editor, const QPoint& at) const;

Q_SIGNALS:
    /// The focused body changed (the formatting bars follow its format).
    void editorChanged(RichBodyEdit* editor);

private:
    // Registration, one per category file.
    void addFileCommands();
    void addEditCommands();
    void addParagraphCommands();
    void addTextCommands();
    void addTableCommands();
    void addMiscCommands();
    void addInsertCommands();
    void addListCommands();
    void addBiDiCommands();

    void setPictures();
    QAction* add(const char* name, const char* category, const char* captionKey, const QKeySequence& shortcut,
                 void (ActionListRichEdit::*run)());
    // Caption and tips of a command from its language keys (properties captionKey, toolTipKey, statusTipKey).
    void retitle(QAction& action) const;
    QString text(const char* key) const;
    void updateStates();
    void mergeFormat(const QTextCharFormat& format);

    // Command bodies; each acts on m_editor.
    void fileNew();
    void fileOpen();
    void fileSave();
    void fileSaveAs();
    void fileExport();
    void filePrintPreview();
    void filePrint();
    void fileQuickPrint();
    void filePageSetup();
    void editCut();
    void editCopy();
    void editPaste();
    void editPasteSpecial();
    void editSelectAll();
    void editUndo();
    void editRedo();
    void editFind();
    void editFindNext();
    void editReplace();
    void editCharCase();
    void paraDialog();
    void paraIndentInc();
    void paraIndentDec();
    void paraWordWrap();
    void paraAlignLeft();
    void paraAlignRight();
    void paraAlignCenter();
    void paraAlignJustify();
    void paraColor();
    void paraSpacing100();
    void paraSpacing150();
    void paraSpacing200();
    void paraBorder();
    void textFont();
    void textBold();
    void textItalic();
    void textUnderline();
    void textStrikeout();
    void textGrow();
    void textShrink();
    void textGrowOne();
    void textShrinkOne();
    void textAllCaps();
    void textOverline();
    void textColor();
    void textBackColor();
    void tableInsert();
    void tableRowsAbove();
    void tableRowsBelow();
    void tableColLeft();
    void tableColRight();
    void tableDeleteRows();
    void tableDeleteCols();
    void tableDelete();
    void tableMerge();
    void tableSplit();
    void tableSelectTable();
    void tableSelectRows();
    void tableSelectCols();
    void tableSelectCell();
    void tableVAlignTop();
    void tableVAlignMiddle();
    void tableVAlignBottom();
    void tableVAlignDefault();
    void tableProperties();
    void tableGrid();
    void tableBorderLeft();
    void tableBorderRight();
    void tableBorderTop();
    void tableBorderBottom();
    void tableBorderAll();
    void tableBorderNone();
    void miscColor();
    void miscFillColor();
    void miscPageBreak();
    void miscRemovePageBreak();
    void miscItemProperties();
    void miscBackground();
    void miscSpecialChars();
    void insertFile();
    void insertPicture();
    void insertHLine();
    void insertHyperlink();
    void insertSymbol();
    void listDialog();
    void listBullets();
    void listNumbering();
    void textRTL();
    void textLTR();
    void paraRTL();
    void paraLTR();

    void setLineSpacing(int percent);
    // Selects the cells of the caret's table from row, column over rows and columns.
    void selectCells(int row, int rows, int column, int columns);
    void setCellVAlign(int alignment);
    void setCellBorders(bool left, bool right, bool top, bool bottom, bool set);
    void setTextDirection(Qt::LayoutDirection direction, bool wholeParagraph);

    QList<QAction*> m_actions;
    QHash<QString, QAction*> m_byName;
    QPointer<RichBodyEdit> m_editor;
    const LanguageStrings* m_language = nullptr;
    Prompter* m_prompter = nullptr;
    QString m_fileName;
    QString m_lastFind;
    bool m_findCase = false;
    bool m_findWords = false;
    std::unique_ptr<QPrinter> m_printer;
};
