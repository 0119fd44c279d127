/*
 * Tests the menu bars, shortcuts, formatting bar and printing of the rich text editors in four
 * windows. A test opens a window through open(), picks a body with target(), gives it the focus,
 * and then triggers actions or sends keys and mouse events. The free helpers above the class fill
 * a body with a known fixture, place the caret by a keyword and read formats back by searching for
 * text. commandCases() is the table behind commandChangesFixture, which looks up its rows by
 * index. init() and cleanup() run around every data row, so no window or database carries over.
 */
#include "ModalAnswer.h"
#include "TestContext.h"

#include "calendar/EventEditorForm.h"
#include "core/calendar/CalendarStore.h"
#include "plans/PlanFormMod.h"
#include "tasks/TaskFormMod.h"
#include "templates/ModualForm.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
// alpha beta gamma (indented 40) / delta / a 2x2 table c00..c11 / omega
void fillFixture(RichBodyEdit& body)
{
    // The order matters: the first block takes the 40 margin before its text is inserted, and
    // later steps rely on where the cursor ends up. The commands under test start from this exact
    // text, so changing a word here changes what find(), place() and the checks look for.
    body.clearBody();
    QTextCursor cursor = body.textCursor();
    QTextBlockFormat indented;
    indented.setLeftMargin(40);
    cursor.setBlockFormat(indented);
    cursor.insertText(QStringLiteral("alpha beta gamma"));
    // The explicit default format stops "delta" from inheriting the 40 margin, since a plain
    // insertBlock() copies the format of the block before it.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("delta"));
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(2, 2);
    for (int r = 0; r < 2; ++r) {
        // The text names row, then column: r = 1 and c = 0 gives "c10". Checks use these names to
        // see where a cell went after rows or columns were inserted.
        for (int c = 0; c < 2; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("c%1%2").arg(r).arg(c));
    }
    // insertTable() leaves the cursor in the first cell, so without this move "omega" would be
    // written into the table instead of after it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("omega"));
    body.document()->setModified(false);
}

// Returns a document position as well as a text index, because toPlainText() gives one character
// for each position, with block and cell boundaries turned into line breaks. "beta" is at 6 in the
// fresh fixture. The result is -1 when the text is absent, which the checks use to prove a
// deletion, and it is always the first occurrence.
int find(const RichBodyEdit& body, const QString& text)
{
    return int(body.document()->toPlainText().indexOf(text));
}

// Places the caret: "beta" selected, inside "beta", in cell c00, cells c00..c01 selected, at the end.
void place(RichBodyEdit& body, const QString& where)
{
    QTextCursor cursor(body.document());
    // Positions come from the text as it is now, so the fixture has to be filled first. In the
    // fresh fixture beta is 6: "word" selects 6 to 10 and "inside" puts the caret at 8, between
    // "be" and "ta".
    const int beta = find(body, QStringLiteral("beta"));
    if (where == QLatin1String("word")) {
        cursor.setPosition(beta);
        cursor.setPosition(beta + 4, QTextCursor::KeepAnchor);
    } else if (where == QLatin1String("inside")) {
        cursor.setPosition(beta + 2);
    } else if (where == QLatin1String("cell")) {
        cursor.setPosition(find(body, QStringLiteral("c00")) + 1);
    } else if (where == QLatin1String("cells")) {
        // The selection runs from the start of c00 to one character into c01. Crossing the cell
        // border makes Qt treat it as a selection of both whole cells, which merging needs.
        cursor.setPosition(find(body, QStringLiteral("c00")));
        cursor.setPosition(find(body, QStringLiteral("c01")) + 1, QTextCursor::KeepAnchor);
    } else {
        // Any keyword not matched above lands here, so a misspelt one behaves like "end".
        cursor.movePosition(QTextCursor::End);
    }
    body.setTextCursor(cursor);
}

// QTextCursor::charFormat() describes the character before the cursor, so the default offset of 1
// reads the first character of the text. Offset 3 in "beta" reads the "t", which is the character
// just right of the "inside" caret.
QTextCharFormat formatAt(const RichBodyEdit& body, const QString& text, int offset = 1)
{
    QTextCursor cursor(body.document());
    cursor.setPosition(find(body, text) + offset);
    return cursor.charFormat();
}

// Gives the paragraph format of the block that holds the first occurrence of the text. A table
// cell has blocks of its own, so the text decides which paragraph is examined.
QTextBlockFormat blockOf(const RichBodyEdit& body, const QString& text)
{
    return body.document()->findBlock(find(body, text)).blockFormat();
}

// Looks only at direct children of the root frame and returns the first table, so a nested table
// is not found. It returns null once the table is deleted; that is why the delete table case
// checks the text with find() instead of calling this.
QTextTable* tableOf(const RichBodyEdit& body)
{
    for (QTextFrame* frame : body.document()->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

// Reads the top left cell and needs a table to be present. After a row or column is inserted, cell
// (0, 0) need not be the one that held c00.
QTextTableCellFormat cellFormat(const RichBodyEdit& body)
{
    return tableOf(body)->cellAt(0, 0).format().toTableCellFormat();
}

// One row of the command table: the object name of the action, the keyword for place(), and a
// predicate run on the body after the action was triggered. The predicate takes a mutable
// reference but is expected to only read.
struct CommandCase
{
    const char* command;
    const char* where;
    std::function<bool(RichBodyEdit&)> check;
};

// What each command does to the fixture; the commands that only open a dialog are left to the dialog tests.
const std::vector<CommandCase>& commandCases()
{
    using B = RichBodyEdit;
    // Built once and kept for the whole run, so the index stored by commandChangesFixture_data
    // still points at the same case later. Some cases need preparation beyond place(), such as
    // clipboard text or an undone edit; commandChangesFixture does that by command name.
    static const std::vector<CommandCase> cases = {
        {"rvActionNew1", "word", [](B& b) { return b.document()->isEmpty(); }},
        {"rvActionCut1", "word",
         [](B& b) { return find(b, QStringLiteral("beta")) < 0 && QApplication::clipboard()->text() == "beta"; }},
        {"rvActionCopy1", "word",
         [](B& b) { return find(b, QStringLiteral("beta")) > 0 && QApplication::clipboard()->text() == "beta"; }},
        {"rvActionPaste1", "end", [](B& b) { return b.document()->toPlainText().endsWith("omegapasted"); }},
        {"rvActionSelectAll1", "word",
         [](B& b) { return b.textCursor().selectedText().size() > 30 && b.textCursor().selectionStart() == 0; }},
        {"rvActionUndo2", "end", [](B& b) { return find(b, QStringLiteral("typed")) < 0; }},
        {"rvActionRedo2", "end", [](B& b) { return find(b, QStringLiteral("typed")) > 0; }},
        {"rvActionFindNext1", "word", [](B& b) { return b.textCursor().selectedText() == "c01"; }},
        {"rvActionCharCase1", "word", [](B& b) { return find(b, QStringLiteral("alpha BETA gamma")) == 0; }},
        {"rvActionIndentInc1", "word", [](B& b) { return blockOf(b, "alpha").leftMargin() == 60; }},
        {"rvActionIndentDec1", "word", [](B& b) { return blockOf(b, "alpha").leftMargin() == 20; }},
        {"rvActionWordWrap1", "word", [](B& b) { return b.lineWrapMode() == QTextEdit::NoWrap; }},
        {"rvActionAlignLeft2", "word", [](B& b) { return bool(blockOf(b, "alpha").alignment() & Qt::AlignLeft); }},
        {"rvActionAlignRight2", "word", [](B& b) { return bool(blockOf(b, "alpha").alignment() & Qt::AlignRight); }},
        {"rvActionAlignCenter", "word", [](B& b) { return bool(blockOf(b, "alpha").alignment() & Qt::AlignHCenter); }},
        {"rvActionAlignJustify2", "word",
         [](B& b) { return bool(blockOf(b, "alpha").alignment() & Qt::AlignJustify); }},
        {"rvActionLineSpacing1001", "word", [](B& b) { return blockOf(b, "alpha").lineHeight() == 100; }},
        {"rvActionLineSpacing1501", "word", [](B& b) { return blockOf(b, "alpha").lineHeight() == 150; }},
        {"rvActionLineSpacing2001", "word", [](B& b) { return blockOf(b, "alpha").lineHeight() == 200; }},
        {"rvActionFontBold2", "word",
         [](B& b) {
             // Checking "alpha" as well proves that bold stayed within the selection and did not
             // spread over the paragraph.
             return formatAt(b, "beta").fontWeight() == QFont::Bold && formatAt(b, "alpha").fontWeight() != QFont::Bold;
         }},
        {"rvActionFontBold2", "inside", [](B& b) { return formatAt(b, "beta", 3).fontWeight() == QFont::Bold; }},
        {"rvActionFontItalic2", "word", [](B& b) { return formatAt(b, "beta").fontItalic(); }},
        {"rvActionFontUnderline2", "word", [](B& b) { return formatAt(b, "beta").fontUnderline(); }},
        {"rvActionFontStrikeout2", "word", [](B& b) { return formatAt(b, "beta").fontStrikeOut(); }},
        {"rvActionFontGrow2", "word", [](B& b) { return formatAt(b, "beta").fontPointSize() > 10; }},
        {"rvActionFontShrink2", "word", [](B& b) { return formatAt(b, "beta").fontPointSize() < 10; }},
        {"rvActionFontGrowOnePoint2", "word",
         [](B& b) { return formatAt(b, "beta").fontPointSize() == b.document()->defaultFont().pointSizeF() + 1; }},
        {"rvActionFontShrinkOnePoint2", "word",
         [](B& b) { return formatAt(b, "beta").fontPointSize() == b.document()->defaultFont().pointSizeF() - 1; }},
        {"rvActionFontAllCaps2", "word",
         [](B& b) { return formatAt(b, "beta").fontCapitalization() == QFont::AllUppercase; }},
        {"rvActionFontOverline2", "word", [](B& b) { return formatAt(b, "beta").fontOverline(); }},
        {"rvActionTableInsertRowsAbove1", "cell",
         [](B& b) {
             // The row count goes from 2 to 3 whether the row is added above or below, so the
             // place of c00 tells the two apart: above pushes it to row 1, below leaves it in row
             // 0. The column cases work the same way with columns.
             return tableOf(b)->rows() == 3 && tableOf(b)->cellAt(1, 0).firstCursorPosition().block().text() == "c00";
         }},
        {"rvActionTableInsertRowsBelow1", "cell",
         [](B& b) {
             return tableOf(b)->rows() == 3 && tableOf(b)->cellAt(0, 0).firstCursorPosition().block().text() == "c00";
         }},
        {"rvActionTableInsertColLeft1", "cell",
         [](B& b) {
             return tableOf(b)->columns() == 3 &&
                    tableOf(b)->cellAt(0, 1).firstCursorPosition().block().text() == "c00";
         }},
        {"rvActionTableInsertColRight1", "cell",
         [](B& b) {
             return tableOf(b)->columns() == 3 &&
                    tableOf(b)->cellAt(0, 0).firstCursorPosition().block().text() == "c00";
         }},
        {"rvActionTableDeleteRows1", "cell", [](B& b) { return tableOf(b)->rows() == 1 && find(b, "c00") < 0; }},
        {"rvActionTableDeleteCols1", "cell", [](B& b) { return tableOf(b)->columns() == 1 && find(b, "c00") < 0; }},
        {"rvActionTableDeleteTable1", "cell", [](B& b) { return find(b, "c00") < 0 && find(b, "omega") > 0; }},
        {"rvActionTableMergeCells1", "cells", [](B& b) { return tableOf(b)->cellAt(0, 0).columnSpan() == 2; }},
        {"rvActionTableSelectTable1", "cell",
         [](B& b) {
             // The argument order is first row, row count, first column, column count. Qt sets all
             // four to -1 when no cells are selected, so a command that selects nothing fails the
             // comparison.
             int r, rows, c, columns;
             b.textCursor().selectedTableCells(&r, &rows, &c, &columns);
             return rows == 2 && columns == 2;
         }},
        {"rvActionTableSelectRows1", "cell",
         [](B& b) {
             int r, rows, c, columns;
             b.textCursor().selectedTableCells(&r, &rows, &c, &columns);
             return r == 0 && rows == 1 && columns == 2;
         }},
        {"rvActionTableSelectCols1", "cell",
         [](B& b) {
             int r, rows, c, columns;
             b.textCursor().selectedTableCells(&r, &rows, &c, &columns);
             return c == 0 && columns == 1 && rows == 2;
         }},
        {"rvActionTableSelectCell1", "cell", [](B& b) { return b.textCursor().selectedText() == "c00"; }},
        {"rvActionTableCellVAlignTop1", "cell",
         [](B& b) { return cellFormat(b).verticalAlignment() == QTextCharFormat::AlignTop; }},
        {"rvActionTableCellVAlignMiddle1", "cell",
         [](B& b) { return cellFormat(b).verticalAlignment() == QTextCharFormat::AlignMiddle; }},
        {"rvActionTableCellVAlignBottom1", "cell",
         [](B& b) { return cellFormat(b).verticalAlignment() == QTextCharFormat::AlignBottom; }},
        {"rvActionTableCellVAlignDefault1", "cell",
         [](B& b) { return cellFormat(b).verticalAlignment() == QTextCharFormat::AlignNormal; }},
        {"rvActionTableGrid1", "cell",
         [](B& b) { return tableOf(b)->format().borderStyle() == QTextFrameFormat::BorderStyle_Dotted; }},
        {"rvActionTableCellLeftBorder1", "cell",
         [](B& b) { return cellFormat(b).leftBorder() == 1 && cellFormat(b).rightBorder() != 1; }},
        {"rvActionTableCellRightBorder1", "cell",
         [](B& b) { return cellFormat(b).rightBorder() == 1 && cellFormat(b).leftBorder() != 1; }},
        {"rvActionTableCellTopBorder1", "cell",
         [](B& b) { return cellFormat(b).topBorder() == 1 && cellFormat(b).bottomBorder() != 1; }},
        {"rvActionTableCellBottomBorder1", "cell",
         [](B& b) { return cellFormat(b).bottomBorder() == 1 && cellFormat(b).topBorder() != 1; }},
        {"rvActionTableCellAllBorders1", "cells",
         [](B& b) {
             // Two cells are selected here, so the left edge of c00 and the bottom edge of c01 are
             // both checked; a command that handled only the caret's cell would fail.
             const auto f = tableOf(b)->cellAt(0, 1).format().toTableCellFormat();
             return cellFormat(b).leftBorder() == 1 && f.bottomBorder() == 1;
         }},
        {"rvActionTableCellNoBorders1", "cell", [](B& b) { return cellFormat(b).leftBorder() == 0; }},
        {"rvActionInsertPageBreak1", "inside",
         [](B& b) { return blockOf(b, "ta gamma").pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore; }},
        {"rvActionRemovePageBreak1", "word",
         [](B& b) { return blockOf(b, "alpha").pageBreakPolicy() == QTextFormat::PageBreak_Auto; }},
        {"rvActionShowSpecialCharacters1", "word",
         [](B& b) { return bool(b.document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces); }},
        {"rvActionInsertHLine1", "end", [](B& b) { return b.document()->blockCount() > 7; }},
        {"rvActionParaBullets2", "word",
         [](B& b) {
             // textList() is null for a block outside any list, so the null test turns a command
             // without effect into a failed check rather than a crash.
             const QTextList* list = b.document()->findBlock(find(b, "beta")).textList();
             return list && list->format().style() == QTextListFormat::ListDisc;
         }},
        {"rvActionParaNumbering2", "word",
         [](B& b) {
             const QTextList* list = b.document()->findBlock(find(b, "beta")).textList();
             return list && list->format().style() == QTextListFormat::ListDecimal;
         }},
        {"rvActionTextRTL1", "word", [](B& b) { return blockOf(b, "beta").layoutDirection() == Qt::RightToLeft; }},
        {"rvActionTextLTR1", "word", [](B& b) { return blockOf(b, "beta").layoutDirection() == Qt::LeftToRight; }},
        {"rvActionParaRTL1", "word", [](B& b) { return blockOf(b, "beta").layoutDirection() == Qt::RightToLeft; }},
        {"rvActionParaLTR1", "word", [](B& b) { return blockOf(b, "beta").layoutDirection() == Qt::LeftToRight; }},
    };
    return cases;
}
} // namespace

// The editors' menu bars and shortcuts: every command of the list reachable, acting on this window's body.
class TestRichMenus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each row of a data driven test, and pairs a
    // function with its rows through the _data suffix. Renaming a test means renaming its _data
    // slot too.
    void init();
    void cleanup();
    void menusHoldEveryCommand_data();
    void menusHoldEveryCommand();
    void shortcutsReachTheirCommand_data();
    void shortcutsReachTheirCommand();
    void commandChangesFixture_data();
    void commandChangesFixture();
    void keyboardOnlyFormatting();
    void rightClickKeepsSelection();
    void printsCurrentBodyToPdf_data();
    void printsCurrentBodyToPdf();

private:
    void windowRows();
    QWidget* open(const QString& window);
    // The body the tests write in: the second where a window has several.
    RichBodyEdit* target() const;
    ActionListRichEdit& listOf(const QString& window) const;
    void focus(RichBodyEdit* body);

    // The order of these members matters: the store is built from the database in m_t, and the
    // window from the context in m_t and, for the calendar editor, from the store. They must be
    // released in reverse, which cleanup() does and the reverse destruction of members would do as
    // well.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<QWidget> m_window;
};

void TestRichMenus::init()
{
    // The steps depend on each other: the data folder has to exist and be known to the settings
    // before the database path derived from it is opened, and the user settings are loaded after
    // that. A failed check here keeps the test body from running.
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
    m_t->settings.LoadUserSettings();
    m_store = std::make_unique<CalendarStore>(m_t->dm);
}

void TestRichMenus::cleanup()
{
    m_window.reset();
    m_store.reset();
    m_t.reset();
}

// Adds the "window" column and one row per editor window. The strings must match those compared in
// open(), where an unknown name falls through to the calendar item editor.
void TestRichMenus::windowRows()
{
    QTest::addColumn<QString>("window");
    for (const char* window : {"calendar item editor", "task editor", "plan editor", "template manager"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

// Creates the named window, owned by m_window, and returns it once it is active, or null if
// activation times out. Callers must check the result, because focus and window shortcuts work
// only in an active window.
QWidget* TestRichMenus::open(const QString& window)
{
    if (window == QLatin1String("task editor")) {
        m_window = std::make_unique<TTaskFormModify>(m_t->context);
    } else if (window == QLatin1String("plan editor")) {
        m_window = std::make_unique<TPlanAllForm>(m_t->context);
    } else if (window == QLatin1String("template manager")) {
        m_window = std::make_unique<TModualFor>(m_t->context);
    } else {
        // The calendar editor needs an item to edit: a meeting of 3600 seconds, from 10:00 to
        // 11:00 on a fixed day, so the form does not depend on the current time.
        CalendarItem item;
        item.subject = QStringLiteral("Review");
        item.start = QDateTime(QDate(2024, 3, 6), QTime(10, 0));
        item.finish = item.start.addSecs(3600);
        m_window = std::make_unique<TcxSchedulerEventEditorForm>(m_t->context, *m_store, item);
    }
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return nullptr;
    return m_window.get();
}

RichBodyEdit* TestRichMenus::target() const
{
    // With several bodies this takes the one at index 1, so a command that simply went to the
    // first body would be noticed. With one body it takes index 0, and with none value() returns
    // null.
    const QList<RichBodyEdit*> bodies = m_window->findChildren<RichBodyEdit*>();
    return bodies.value(bodies.size() > 1 ? 1 : 0);
}

// The window name is not used; the list comes from the menu bar of the window that is open now, so
// open() must have succeeded first.
ActionListRichEdit& TestRichMenus::listOf(const QString&) const
{
    return m_window->findChild<RichMenuBar*>()->list();
}

// Walks from the body up to the top and selects the right page in each tab widget on the way, so
// nested tabs work too. A body on a hidden page cannot take the focus, hence the pages come before
// setFocus(). The final check keeps processing events until the focus has arrived.
void TestRichMenus::focus(RichBodyEdit* body)
{
    // The plan editor keeps its bodies on pages: show the body's page first.
    for (QWidget* up = body->parentWidget(); up; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(body))
                    tabs->setCurrentIndex(i);
            }
        }
    }
    body->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(body->hasFocus());
}

void TestRichMenus::menusHoldEveryCommand_data()
{
    windowRows();
}

void TestRichMenus::menusHoldEveryCommand()
{
    QFETCH(QString, window);
    QWidget* form = open(window);
    QVERIFY(form);
    auto* bar = form->findChild<RichMenuBar*>();
    QVERIFY(bar);
    QCOMPARE(form->layout()->menuBar(), bar);
    ActionListRichEdit& list = listOf(window);
    // Counts how often an action appears across the menus. A missing action reads as 0 and one
    // placed in two menus as 2, so the later comparison with 1 catches both.
    QHash<QAction*, int> placed;
    QSet<QChar> keys;
    for (const QString& category : RichMenuBar::categoryOrder()) {
        QMenu* menu = bar->menuFor(category);
        QVERIFY2(menu && !menu->title().isEmpty(), qPrintable(category));
        // Each menu opens with Alt and a key of its own.
        const qsizetype amp = menu->title().indexOf(u'&');
        // Also rejects a title that ends in the ampersand, which would make the at(amp + 1) below
        // read past the end.
        QVERIFY2(amp >= 0 && amp + 1 < menu->title().size(), qPrintable(menu->title()));
        keys.insert(menu->title().at(amp + 1).toUpper());
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                ++placed[action];
        }
    }
    // The set drops duplicates, so two titles such as "&File" and "&Format" would both add F and
    // leave the set one short of the number of categories.
    QCOMPARE(keys.size(), RichMenuBar::categoryOrder().size());
    for (QAction* action : list.actions()) {
        const QString name = action->objectName();
        // An alias must appear in no menu at all, and the checks on text, icon and shortcut are
        // skipped for it.
        if (RichMenuBar::aliases().contains(name)) {
            QVERIFY2(!placed.contains(action), qPrintable(name));
            continue;
        }
        QVERIFY2(placed.value(action) == 1, qPrintable(name));
        QVERIFY2(!action->text().isEmpty() && !action->icon().isNull(), qPrintable(name));
        // A shortcut works only through a widget that holds the action, so the form itself must
        // have it. The window context then lets it fire whichever child has the focus.
        if (!action->shortcut().isEmpty()) {
            QVERIFY2(form->actions().contains(action), qPrintable(name));
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        }
    }
    // The File menu holds the body's own file and print commands.
    QMenu* file = bar->menuFor(QStringLiteral("RVE File"));
    for (const char* name : {"rvActionNew1", "rvActionOpen1", "rvActionSaveAs1", "rvActionExport1", "rvActionPrint1",
                             "rvActionPrintPreview1", "rvActionPageSetup1"})
        QVERIFY2(file->actions().contains(list.action(QLatin1String(name))), name);
    // The formatting bar stays.
    QVERIFY(form->findChild<RichFormatBar*>());
    // The template manager's body is served by its own list only (its context menu opens once).
    RichBodyEdit* body = target();
    focus(body);
    // Giving the body the focus is what makes the list act on it. The next line expects the list
    // in m_t->pf to follow the same body in three of the windows and not in the template manager.
    QCOMPARE(list.editor(), body);
    QCOMPARE(m_t->pf.actionListRichEdit().editor() == body, window != QLatin1String("template manager"));
}

void TestRichMenus::shortcutsReachTheirCommand_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("bodyKey");
    ActionListRichEdit list;
    // Keys that the body handles itself do the same as their command.
    const QList<QKeySequence::StandardKey> own = {QKeySequence::Cut,       QKeySequence::Copy, QKeySequence::Paste,
                                                  QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo};
    for (const char* window : {"calendar item editor", "task editor", "plan editor", "template manager"}) {
        // This list serves only to read names and shortcuts; the rows copy them as strings, so it
        // may go away before the tests run. Actions without a shortcut get no row.
        for (QAction* action : list.actions()) {
            if (action->shortcut().isEmpty())
                continue;
            // True means the key must not reach the action. It is compared with all platform
            // bindings of the six editing keys, not just the usual one.
            bool bodyKey = false;
            for (QKeySequence::StandardKey key : own)
                bodyKey = bodyKey || QKeySequence::keyBindings(key).contains(action->shortcut());
            // Ctrl+S saves the record (or the template), not the body as a file.
            bodyKey = bodyKey || action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S);
            QTest::addRow("%s %s", window, qPrintable(action->objectName()))
                << QString::fromLatin1(window) << action->objectName() << bodyKey;
        }
    }
}

void TestRichMenus::shortcutsReachTheirCommand()
{
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(bool, bodyKey);
    QVERIFY(open(window));
    ActionListRichEdit& list = listOf(window);
    RichBodyEdit* body = target();
    focus(body);
    // Table commands are offered with the caret in a table.
    if (command.startsWith(QLatin1String("rvActionTable")))
        body->setTextCursor(body->insertBodyTable(2, 2)->cellAt(0, 0).firstCursorPosition());
    // A body of another window was the last one the list acted on (outside a table, which would disable
    // the table commands until this window is activated again).
    RichBodyEdit elsewhere;
    // Pointing the list at another body first means the final check on list.editor() proves that
    // the shortcut brought it back. For table commands the list stays on the body that focus()
    // gave it.
    if (!command.startsWith(QLatin1String("rvActionTable")))
        list.setEditor(&elsewhere);
    QAction* action = list.action(command);
    // The command itself is not run here (it may open a dialog): its trigger is watched instead.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    // The spy has to be created after the disconnect above, which drops every receiver of the
    // signal and would drop the spy too.
    QSignalSpy triggered(action, &QAction::triggered);
    const QKeySequence keys = action->shortcut();
    QTest::keySequence(body, keys);
    // Here the body or the window takes the key, so the action must stay silent. The editor of the
    // list is not compared in this case.
    if (bodyKey) {
        QCOMPARE(triggered.size(), 0);
        return;
    }
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(list.editor(), body);
}

void TestRichMenus::commandChangesFixture_data()
{
    QTest::addColumn<int>("index");
    const auto& cases = commandCases();
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::addRow("%s %s", cases[i].command, cases[i].where) << int(i);
}

// One row per command, run from the task editor's menus on its second body; the first stays as it was.
void TestRichMenus::commandChangesFixture()
{
    QFETCH(int, index);
    const CommandCase& test = commandCases()[size_t(index)];
    QVERIFY(open(QStringLiteral("task editor")));
    const QList<RichBodyEdit*> bodies = m_window->findChildren<RichBodyEdit*>();
    RichBodyEdit* first = bodies.value(0);
    RichBodyEdit* body = target();
    fillFixture(*first);
    fillFixture(*body);
    // The snapshot is taken after both bodies are filled and compared at the end, so a command
    // that touches the wrong body is caught even if it also changed the right one.
    const QString untouched = first->toHtml();
    focus(body);
    place(*body, QLatin1String(test.where));
    const QString name = QLatin1String(test.command);
    if (name == QLatin1String("rvActionPaste1"))
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Both commands need an edit to work on: "typed" is added at the end for undo, and for redo it
    // is then taken back so that there is something to restore.
    if (name == QLatin1String("rvActionUndo2") || name == QLatin1String("rvActionRedo2"))
        body->insertPlainText(QStringLiteral("typed"));
    if (name == QLatin1String("rvActionRedo2"))
        body->undo();
    ActionListRichEdit& list = m_t->pf.actionListRichEdit();
    if (name == QLatin1String("rvActionFindNext1")) {
        // This sets the search text that the next search uses and selects c01 itself. The caret
        // therefore goes back to "beta", or the check for a selected c01 would pass even if the
        // command did nothing.
        QVERIFY(list.findText(QStringLiteral("c01"), false, true));
        place(*body, QStringLiteral("word"));
    }
    // The paragraph needs a break beforehand, otherwise the check for an automatic policy would
    // hold without the command.
    if (name == QLatin1String("rvActionRemovePageBreak1"))
        body->setPageBreak(true);
    QAction* action = list.action(name);
    QMenu* menu = m_window->findChild<RichMenuBar*>()->menuFor(action->property("category").toString());
    QVERIFY(menu->actions().contains(action));
    // popup() returns at once, unlike exec(), and emits aboutToShow as opening the menu by hand
    // would. The enabled state is read after that, because trigger() on a disabled action silently
    // does nothing.
    menu->popup(m_window->mapToGlobal(QPoint(10, 10)));
    QVERIFY(action->isEnabled());
    action->trigger();
    menu->hide();
    QVERIFY2(test.check(*body), qPrintable(body->toPlainText()));
    QCOMPARE(first->toHtml(), untouched);
}

// Formatting without the mouse: shortcuts in the body, then the size box reached from the body and left
// with Enter, which returns to the body.
void TestRichMenus::keyboardOnlyFormatting()
{
    QVERIFY(open(QStringLiteral("task editor")));
    RichBodyEdit* body = target();
    body->clearBody();
    focus(body);
    QTest::keyClicks(body, QStringLiteral("plain "));
    // Nothing is selected, so Ctrl+B changes the format of the text typed next: "bold" becomes
    // bold while "plain" before it stays as it was.
    QTest::keyClick(body, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(body, QStringLiteral("bold"));
    QCOMPARE(formatAt(*body, QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    QVERIFY(formatAt(*body, QStringLiteral("plain")).fontWeight() != QFont::Bold);
    // Selects the word to the left of the caret. The selection has to survive the trip to the
    // formatting bar, as the size and the button further down apply to it.
    QTest::keyClick(body, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(body->textCursor().selectedText(), QStringLiteral("bold"));
    QTest::keyClick(body, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(formatAt(*body, QStringLiteral("bold")).fontItalic());

    auto* bar = m_window->findChild<RichFormatBar*>();
    QLineEdit* size = bar->sizeBox()->lineEdit();
    bar->sizeBox()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(size->hasFocus());
    QVERIFY(bar->buttons().first()->isEnabled());
    // Selecting the old size first makes the typed digits replace it instead of being added to it.
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("14"));
    QVERIFY(formatAt(*body, QStringLiteral("bold")).fontPointSize() != 14); // nothing yet while typing
    QTest::keyClick(size, Qt::Key_Return);
    QCOMPARE(formatAt(*body, QStringLiteral("bold")).fontPointSize(), 14.0);
    QVERIFY(body->hasFocus());
    // Neither the digits nor the Enter key may have ended up in the body, where Enter would have
    // replaced the selection.
    QCOMPARE(body->toPlainText(), QStringLiteral("plain bold"));
    // A bar button reached from the body works too.
    bar->buttons().first()->setFocus(Qt::TabFocusReason);
    QVERIFY(bar->buttons().first()->isEnabled());
    // Space presses the focused button. The first button toggles bold, and the selected word is
    // bold by now, so it must lose the weight.
    QTest::keyClick(bar->buttons().first(), Qt::Key_Space);
    QVERIFY(formatAt(*body, QStringLiteral("bold")).fontWeight() != QFont::Bold);
}

// A right click inside the selection keeps it; outside, the caret moves to the place clicked.
void TestRichMenus::rightClickKeepsSelection()
{
    QVERIFY(open(QStringLiteral("task editor")));
    RichBodyEdit* body = target();
    focus(body);
    fillFixture(*body);
    place(*body, QStringLiteral("word"));
    // Sends a right press and release straight to the viewport, whose coordinates cursorRect()
    // uses, at one pixel right of the given position. No context menu event is sent, so only the
    // handling of the caret and selection is exercised.
    const auto rightPress = [body](int position) {
        QTextCursor at(body->document());
        at.setPosition(position);
        const QPointF point = body->cursorRect(at).center() + QPointF(1, 0);
        QMouseEvent press(QEvent::MouseButtonPress, point, body->viewport()->mapToGlobal(point), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, body->viewport()->mapToGlobal(point), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &release);
    };
    rightPress(find(*body, QStringLiteral("beta")) + 1);
    QCOMPARE(body->textCursor().selectedText(), QStringLiteral("beta"));
    const int delta = find(*body, QStringLiteral("delta"));
    rightPress(delta + 2);
    QVERIFY(!body->textCursor().hasSelection());
    // The click may resolve to the gap on either side of the character it hits, so a difference of
    // one position is accepted.
    QVERIFY(std::abs(body->textCursor().position() - (delta + 2)) <= 1);
}

void TestRichMenus::printsCurrentBodyToPdf_data()
{
    windowRows();
}

// File > Print of each editor prints the body that last had the focus there (three pages) to a PDF file.
void TestRichMenus::printsCurrentBodyToPdf()
{
    QFETCH(QString, window);
    QVERIFY(open(window));
    RichBodyEdit* body = target();
    // Every body starts with a single page, and only the target grows to three below. Printing the
    // wrong body would thus show up in the page count.
    for (RichBodyEdit* each : m_window->findChildren<RichBodyEdit*>())
        each->setPlainText(QStringLiteral("one page"));
    // Runs for pages 2 and 3. textCursor() returns a copy, but the body's own caret sits at the
    // same position and moves along with the insertion, so setPageBreak() applies to the new
    // paragraph.
    for (int page = 2; page <= 3; ++page) {
        body->moveCursor(QTextCursor::End);
        body->textCursor().insertBlock();
        body->setPageBreak(true);
        body->insertPlainText(QStringLiteral("Page %1").arg(page));
    }
    focus(body);
    ActionListRichEdit& list = listOf(window);
    RichBodyEdit elsewhere;
    // The list is turned away from the window after the body had the focus, so the print command
    // has to find its way back to that body.
    list.setEditor(&elsewhere);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("body.pdf"));
    // The answer must be in place before the action is triggered, since the dialog opens from
    // within that call. It redirects the dialog's printer to a PDF file and accepts, so no real
    // printer is used.
    answerNextDialog<QPrintDialog>([&path](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(path);
        dialog.done(QDialog::Accepted);
    });
    QMenu* file = m_window->findChild<RichMenuBar*>()->menuFor(QStringLiteral("RVE File"));
    file->popup(m_window->mapToGlobal(QPoint(10, 10)));
    list.action(QStringLiteral("rvActionPrint1"))->trigger();
    file->hide();
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so the binary parts of the file do not disturb the
    // search.
    const QString text = QString::fromLatin1(pdf.readAll());
    QVERIFY(text.startsWith(QLatin1String("%PDF")));
    // Counts page objects. The word boundary keeps "/Type /Pages", the node of the page tree, from
    // being counted, and the optional white space accepts "/Type/Page" as well.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 3);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestRichMenus)
#include "tst_richmenus.moc"
