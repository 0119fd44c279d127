/*
 * Drives the editor's commands and its format bar through triggered actions, emitted signals and
 * typed keys, then reads the resulting formats back from the document. Commands act on the body
 * last given to the list with setEditor, while a bar follows the bodies registered with bindBody;
 * the two links are separate, so a test that needs both makes both. The tests share no state. The
 * command and export tests look paragraphs up by their words in what buildSample writes, so a
 * change to that sample must be matched in the literals here.
 */
#include "RichSample.h"

#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichFormatBar.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentWriter>
#include <QToolButton>
#include <QVBoxLayout>

class TestRichCommands final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listHoldsEveryCommand();
    void enableDisableSequence();
    void sizeBoxRefusesLettersAndEmptyText();
    void headingAtCaretFillsFontBoxes();
    void fontBoxAppliesToBodyLeft();
    void commandFamilies();
    void exportWritesEachFormat_data();
    void exportWritesEachFormat();
};

// Adding or removing a command or a category must be matched in these counts. The object name
// serves as the failure message, so a missing icon is traced to its action.
void TestRichCommands::listHoldsEveryCommand()
{
    ActionListRichEdit list;
    QCOMPARE(list.actions().size(), 92);
    QCOMPARE(list.categories().size(), 9);
    QCOMPARE(list.action(QStringLiteral("rvActionFontBold2"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QCOMPARE(list.action(QStringLiteral("rvActionColor1"))->text(), QStringLiteral("Background &Color..."));
    for (QAction* action : list.actions())
        QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
}

// Follows a RecordEditor bar through its states: disabled at first, enabled by a body's entered(),
// buttons off again after left(), and the two boxes off only after DisableFormatting(). A
// TemplateManager bar is usable at once, with no body bound.
void TestRichCommands::enableDisableSequence()
{
    ActionListRichEdit list;
    RichFormatBar bar(RichFormatBar::Kind::RecordEditor, list);
    QCOMPARE(bar.buttons().size(), 14);
    QVERIFY(!bar.fontBox()->isEnabled());
    RichBodyEdit body;
    // The number given here is what currentBody() reports once the body is entered. After left()
    // it reports 0, so a body needs a number other than 0.
    bar.bindBody(&body, 1);
    Q_EMIT body.entered();
    QCOMPARE(bar.currentBody(), 1);
    QVERIFY(bar.fontBox()->isEnabled() && bar.sizeBox()->isEnabled() && bar.buttons().first()->isEnabled());
    Q_EMIT body.left();
    QCOMPARE(bar.currentBody(), 0);
    QVERIFY(!bar.buttons().last()->isEnabled());
    // The boxes stay usable after left() so that a font can still go to the body just left;
    // fontBoxAppliesToBodyLeft covers that.
    QVERIFY(bar.fontBox()->isEnabled() && bar.sizeBox()->isEnabled());
    bar.DisableFormatting();
    QVERIFY(!bar.fontBox()->isEnabled() && !bar.sizeBox()->isEnabled());

    RichFormatBar manager(RichFormatBar::Kind::TemplateManager, list);
    QCOMPARE(manager.buttons().size(), 13);
    QVERIFY(manager.fontBox()->isEnabled() && manager.buttons().first()->isEnabled());
    QVERIFY(manager.findChild<QToolButton*>(QStringLiteral("RzToolButton16"))->menu());
}

// The spy's count runs on through the test: 1 after the refused letter, 2 after Enter on an empty
// box. Accepted digits add nothing to it.
void TestRichCommands::sizeBoxRefusesLettersAndEmptyText()
{
    ActionListRichEdit list;
    RichFormatBar bar(RichFormatBar::Kind::TemplateManager, list);
    RichBodyEdit body;
    body.setPlainText(QStringLiteral("word"));
    body.selectAll();
    list.setEditor(&body);
    bar.bindBody(&body, 1);
    QSignalSpy refused(&bar, &RichFormatBar::refused);
    QLineEdit* edit = bar.sizeBox()->lineEdit();
    // Emptied first, or the typed digits would join whatever size the box already shows.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1a"));
    QCOMPARE(edit->text(), QStringLiteral("1"));
    QCOMPARE(refused.size(), 1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(refused.size(), 2); // the empty text changes nothing
    QVERIFY(qRound(body.textCursor().charFormat().fontPointSize()) != 1);
    // A typed size counts once, on Enter, never digit by digit.
    QTest::keyClicks(edit, QStringLiteral("14"));
    QVERIFY(qRound(body.textCursor().charFormat().fontPointSize()) != 1);
    QTest::keyClick(edit, Qt::Key_Return);
    // Selecting anew puts the cursor at the end of the word, and charFormat() then reports the
    // character before it, which must now have the new size.
    body.selectAll();
    QCOMPARE(qRound(body.textCursor().charFormat().fontPointSize()), 14);
}

// Writes two runs in different styles and expects the bar to show the font of the run at the
// caret, the heading, and not that of the text before it.
void TestRichCommands::headingAtCaretFillsFontBoxes()
{
    ActionListRichEdit list;
    RichFormatBar bar(RichFormatBar::Kind::TemplateManager, list);
    RichBodyEdit body;
    bar.bindBody(&body, 1);
    body.applyTextStyle(3);
    body.insertPlainText(QStringLiteral("kw "));
    body.applyTextStyle(1);
    body.insertPlainText(QStringLiteral("Heading"));
    // The caret is already at the end after the insertion. Going to the start first makes the next
    // move a real change of position, without which no cursor signal would reach the bar.
    body.moveCursor(QTextCursor::Start);
    body.moveCursor(QTextCursor::End);
    QCOMPARE(body.currentTextStyle(), 1);
    QCOMPARE(bar.fontBox()->currentText(), QStringLiteral("Arial"));
    QCOMPARE(bar.sizeBox()->currentText(), QStringLiteral("10"));
    QVERIFY(!bar.fontBoxGuard());
}

void TestRichCommands::fontBoxAppliesToBodyLeft()
{
    ActionListRichEdit list;
    // The layout hands bar and body to the window, which deletes them. The list is declared
    // earlier and so outlives the bar built on it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, list);
    auto* body = new RichBodyEdit;
    layout->addWidget(bar);
    layout->addWidget(body);
    bar->bindBody(body, 1);
    body->setPlainText(QStringLiteral("some text"));
    body->selectAll();
    list.setEditor(body);
    Q_EMIT body->entered();
    Q_EMIT body->left();
    // Taken from the box itself, so that the test needs no particular font installed. It is then
    // typed in capitals, yet the text must get the family in the box's own spelling.
    const QString family = bar->fontBox()->itemText(bar->fontBox()->count() - 1);
    bar->fontBox()->setEditText(family.toUpper());
    bar->cmbFontChange();
    QCOMPARE(body->textCursor().charFormat().fontFamilies().toStringList().value(0), family);
    QSignalSpy refused(bar, &RichFormatBar::refused);
    bar->fontBox()->setEditText(QStringLiteral("No Such Font Family"));
    bar->cmbFontChange();
    QCOMPARE(refused.size(), 1);
    // A refused name leaves the earlier family in place.
    QCOMPARE(body->textCursor().charFormat().fontFamilies().toStringList().value(0), family);
}

// One long run over a single body, where each step starts from the caret, selection and text left
// by the one before. Steps can't be reordered freely.
void TestRichCommands::commandFamilies()
{
    ActionListRichEdit list;
    RichBodyEdit body;
    buildSample(body);
    list.setEditor(&body);
    const auto run = [&list](const char* name) { list.action(QLatin1String(name))->trigger(); };

    // Text
    body.setTextCursor(QTextCursor(findBlock(*body.document(), QStringLiteral("Centred"))));
    // The whole paragraph stays selected for the text, paragraph and list commands that follow.
    body.moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    run("rvActionFontBold2");
    QCOMPARE(runFormat(*body.document(), QStringLiteral("Centred")).fontWeight(), int(QFont::Bold));
    run("rvActionFontGrowOnePoint2");
    run("rvActionFontOverline2");
    QVERIFY(runFormat(*body.document(), QStringLiteral("Centred")).fontOverline());
    // Paragraph
    run("rvActionAlignRight2");
    QVERIFY(findBlock(*body.document(), QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignRight);
    // Twenty steps are more than enough to reach the largest indent, so the margin must stop at
    // 200 instead of growing on.
    for (int i = 0; i < 20; ++i)
        run("rvActionIndentInc1");
    QCOMPARE(findBlock(*body.document(), QStringLiteral("Centred")).blockFormat().leftMargin(), 200.0);
    run("rvActionLineSpacing2001");
    QCOMPARE(findBlock(*body.document(), QStringLiteral("Centred")).blockFormat().lineHeight(), 200.0);
    // List
    run("rvActionParaNumbering2");
    QVERIFY(findBlock(*body.document(), QStringLiteral("Centred")).textList());
    // Edit
    QVERIFY(list.findText(QStringLiteral("after BREAK"), false, false));
    QCOMPARE(list.replaceAll(QStringLiteral("Cell"), QStringLiteral("Box"), true, true), 1);
    QVERIFY(findBlock(*body.document(), QStringLiteral("Box A")).isValid());
    // Besides testing undo, this brings back "Cell A", which the table steps below search for.
    run("rvActionUndo2");
    QVERIFY(findBlock(*body.document(), QStringLiteral("Cell A")).isValid());
    // Table
    body.setTextCursor(QTextCursor(findBlock(*body.document(), QStringLiteral("Cell A"))));
    QVERIFY(list.action(QStringLiteral("rvActionTableInsertRowsBelow1"))->isEnabled());
    QTextTable* table = body.textCursor().currentTable();
    run("rvActionTableInsertRowsBelow1");
    run("rvActionTableInsertColRight1");
    // One row and one column were added to a table of 3 by 3. The pointer stays good because the
    // commands change the table in place.
    QCOMPARE(table->rows(), 4);
    QCOMPARE(table->columns(), 4);
    run("rvActionTableDeleteCols1");
    QCOMPARE(table->columns(), 3);
    // The caret is set explicitly, since the cell commands act where it stands and the checks read
    // cell (0, 0).
    body.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    run("rvActionTableCellVAlignBottom1");
    QCOMPARE(table->cellAt(0, 0).format().verticalAlignment(), QTextCharFormat::AlignBottom);
    run("rvActionTableCellAllBorders1");
    QCOMPARE(table->cellAt(0, 0).format().toTableCellFormat().leftBorder(), 1.0);
    // Miscellaneous and insert
    body.moveCursor(QTextCursor::End);
    run("rvActionInsertPageBreak1");
    QCOMPARE(body.textCursor().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    run("rvActionRemovePageBreak1");
    QCOMPARE(body.textCursor().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    run("rvActionInsertHLine1");
    // BiDi
    run("rvActionParaRTL1");
    QCOMPARE(body.textCursor().blockFormat().layoutDirection(), Qt::RightToLeft);
    // File
    run("rvActionNew1");
    // The table pointer must not be used from here on, as its table went with the text. The steps
    // below ask the cursor for the current table instead.
    QVERIFY(body.document()->isEmpty());
    // The last table is deleted as a whole.
    body.setTextCursor(QTextCursor(body.document()));
    list.insertTable(2, 2);
    QVERIFY(body.textCursor().currentTable());
    run("rvActionTableDeleteTable1");
    QVERIFY(!body.textCursor().currentTable());
}

// Pairs each suffix with the first bytes its file must have. An ODT file is a ZIP package, hence
// "PK"; the text row expects the sample's own opening words.
void TestRichCommands::exportWritesEachFormat_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("html") << QStringLiteral("html") << QByteArray("<!DOCTYPE");
    QTest::newRow("pdf") << QStringLiteral("pdf") << QByteArray("%PDF");
    QTest::newRow("odt") << QStringLiteral("odt") << QByteArray("PK");
    QTest::newRow("text") << QStringLiteral("txt") << QByteArray("Bold run");
}

void TestRichCommands::exportWritesEachFormat()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, starts);
    ActionListRichEdit list;
    RichBodyEdit body;
    buildSample(body);
    list.setEditor(&body);
    QTemporaryDir dir;
    // Only the suffix of the path tells exportBody which format to write.
    const QString path = dir.filePath(QStringLiteral("body.") + suffix);
    QVERIFY(list.exportBody(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(starts));
    if (suffix == QLatin1String("html")) {
        RichBodyEdit other;
        // HTML is also read back, into a second, empty body, so that the text found there can only
        // have come from the file.
        list.setEditor(&other);
        QVERIFY(list.openBody(path));
        QVERIFY(findBlock(*other.document(), QStringLiteral("Inner")).isValid());
    }
}

QTEST_MAIN(TestRichCommands)
#include "tst_richcommands.moc"
