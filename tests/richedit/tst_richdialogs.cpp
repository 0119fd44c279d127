/*
 * Answers the dialogs that the editor's commands open, and checks the body's mouse handling,
 * painting and context menu. A dialog test first arms answerNextDialog with a callback, then
 * triggers the command; the callback finds fields by their labels, fills or reads them and closes
 * the dialog, and the checks after the trigger look at the document. Arming has to come first,
 * because the trigger returns only after the dialog is closed. Each test and data row gets a fresh
 * list and body from init. The later tests share a small document made by fillPlaces, with carets
 * set by placeCaret.
 */
#include "ModalAnswer.h"
#include "NamedPipe.h"
#include "RichSample.h"

#include "widgets/richedit/ActionListRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextList>
#include <QTextTable>

// The commands that run a dialog of our own, answered as a person would, and the mouse and painting
// behaviour of the body editor.
class TestRichDialogs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void paragraphDialog_data();
    void paragraphDialog();
    void insertTableDialog_data();
    void insertTableDialog();
    void hyperlinkDialog_data();
    void hyperlinkDialog();
    void findDialogAndFindNext_data();
    void findDialogAndFindNext();
    void replaceDialog_data();
    void replaceDialog();
    void rightClickClearsSelection();
    void doubleClickStopsAtDelimiters_data();
    void doubleClickStopsAtDelimiters();
    void pageBreakShownAsLine();
    void chosenFilesReadRegularFilesOnly_data();
    void chosenFilesReadRegularFilesOnly();
    void dialogsOpenOnCurrentValues_data();
    void dialogsOpenOnCurrentValues();
    void listStyleChangesTheParagraphsList();
    void contextMenuFitsThePlaceClicked_data();
    void contextMenuFitsThePlaceClicked();

private:
    // Being outside the slots section, this is not taken for a test by Qt Test. The name must be
    // one the list holds, because the action found is used straight away.
    void run(const char* name) { m_list->action(QLatin1String(name))->trigger(); }

    // Declared before m_body, so that even without cleanup the body would be destroyed first.
    std::unique_ptr<ActionListRichEdit> m_list;
    std::unique_ptr<RichBodyEdit> m_body;
};

// Qt Test calls this before each test function and again before each data row, so no text, caret
// or undo step carries over from one row to the next.
void TestRichDialogs::init()
{
    m_list = std::make_unique<ActionListRichEdit>();
    m_body = std::make_unique<RichBodyEdit>();
    m_list->setEditor(m_body.get());
}

// Undoes init in reverse: the body goes while the list that was attached to it still exists.
void TestRichDialogs::cleanup()
{
    m_body.reset();
    m_list.reset();
}

// The columns hold the format expected afterwards, which is mostly what is typed too. A left
// indent of 200 is special: the test then types 999 and expects 200. The cancelled row lists the
// values an untouched paragraph reports.
void TestRichDialogs::paragraphDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("spacing");
    QTest::newRow("justified and indented") << true << int(Qt::AlignJustify) << 30 << -10 << 6 << 150;
    QTest::newRow("indent above the largest") << true << int(Qt::AlignRight) << 200 << 0 << 0 << 100;
    QTest::newRow("cancelled") << false << int(Qt::AlignLeft) << 0 << 0 << 0 << 100;
}

// The caret stays in the first paragraph after setPlainText, so the dialog's values must land
// there and leave the second one alone.
void TestRichDialogs::paragraphDialog()
{
    QFETCH(bool, accept);
    QFETCH(int, alignment);
    QFETCH(int, left);
    QFETCH(int, first);
    QFETCH(int, before);
    QFETCH(int, spacing);
    m_body->setPlainText(QStringLiteral("First paragraph\nSecond paragraph"));
    QString title;
    // Capturing by reference works because the callback has finished by the time run returns;
    // title is read right after that.
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* align = namedField<QComboBox>(dialog, QStringLiteral("Alignment"));
        // Turns the flag into the position of the entry in the box: justified is 3, right is 2 and
        // anything else is 0, the left entry.
        align->setCurrentIndex(alignment & Qt::AlignJustify ? 3 : alignment & Qt::AlignRight ? 2 : 0);
        // Typed past the largest indent: the box keeps it at the largest.
        QSpinBox* leftBox = namedField<QSpinBox>(dialog, QStringLiteral("Left indent"));
        // A spin box cuts a value beyond its range to the nearest limit, so 999 becomes 200, the
        // margin checked below.
        leftBox->setValue(left == 200 ? 999 : left);
        namedField<QSpinBox>(dialog, QStringLiteral("First line"))->setValue(first);
        namedField<QSpinBox>(dialog, QStringLiteral("Space before"))->setValue(before);
        namedField<QSpinBox>(dialog, QStringLiteral("Line spacing (%)"))->setValue(spacing);
        closeDialog(dialog, accept);
    });
    run("rvActionParagraph1");
    QCOMPARE(title, QStringLiteral("Paragraph"));
    const QTextBlockFormat format = m_body->document()->firstBlock().blockFormat();
    // The mask drops any vertical flags. A block with no alignment of its own reports AlignLeft,
    // which is what the cancelled row expects.
    QCOMPARE(int(format.alignment() & Qt::AlignHorizontal_Mask), alignment & Qt::AlignHorizontal_Mask);
    QCOMPARE(format.leftMargin(), qreal(left));
    QCOMPARE(format.textIndent(), qreal(first));
    QCOMPARE(format.topMargin(), qreal(before));
    // Skipped on cancel, because a block whose spacing was never set reports a line height of 0
    // and not 100.
    if (accept)
        QCOMPARE(format.lineHeight(), qreal(spacing));
    QCOMPARE(m_body->document()->lastBlock().blockFormat().leftMargin(), 0.0);
}

// The cancelled row asks for the same size as the first one, so only the way the dialog is closed
// can make the difference.
void TestRichDialogs::insertTableDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("four by three") << true << 4 << 3;
    QTest::newRow("one cell") << true << 1 << 1;
    QTest::newRow("cancelled") << false << 4 << 3;
}

void TestRichDialogs::insertTableDialog()
{
    QFETCH(bool, accept);
    QFETCH(int, rows);
    QFETCH(int, columns);
    m_body->setPlainText(QStringLiteral("Before"));
    m_body->moveCursor(QTextCursor::End);
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        namedField<QSpinBox>(dialog, QStringLiteral("Number of rows"))->setValue(rows);
        namedField<QSpinBox>(dialog, QStringLiteral("Number of columns"))->setValue(columns);
        closeDialog(dialog, accept);
    });
    run("rvActionInsertTable1");
    // A new table takes the caret in, so currentTable() finds it. After a cancel the caret is
    // still in plain text and the result is null, which is why the test ends before the table is
    // used.
    QTextTable* table = m_body->textCursor().currentTable();
    QCOMPARE(table != nullptr, accept);
    if (!accept)
        return;
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    QCOMPARE(table->format().cellSpacing(), 1.0);
    // The caret must be in the first row, ready for typing, and not behind the table.
    QCOMPARE(table->cellAt(m_body->textCursor()).row(), 0);
}

// The linked column is the text that must carry the link, and plain is the whole paragraph
// afterwards. The first target has blanks around it to show that they are trimmed off.
void TestRichDialogs::hyperlinkDialog_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("plain");
    QTest::newRow("selected word") << true << QString() << QStringLiteral(" https://example.org/a ")
                                   << QStringLiteral("word") << QStringLiteral("see word here");
    // Text inserted at position 4 goes directly before "word", hence "Siteword" without a blank.
    QTest::newRow("new text at caret") << false << QStringLiteral("Site") << QStringLiteral("https://example.org/b")
                                       << QStringLiteral("Site") << QStringLiteral("see Siteword here");
    // With no text to show, one blank carries the link. It follows the blank already at position
    // 3, which gives the two blanks in the result.
    QTest::newRow("no text: a blank") << false << QString() << QStringLiteral("https://example.org/c")
                                      << QStringLiteral(" ") << QStringLiteral("see  word here");
    // A target of blanks only is empty once trimmed, so no link is made and the selected word
    // stays as it was.
    QTest::newRow("empty target") << true << QString() << QStringLiteral("  ") << QString()
                                  << QStringLiteral("see word here");
}

void TestRichDialogs::hyperlinkDialog()
{
    QFETCH(bool, select);
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(QString, linked);
    QFETCH(QString, plain);
    m_body->setPlainText(QStringLiteral("see word here"));
    QTextCursor cursor(m_body->document());
    // Positions 4 to 8 enclose "word"; without a selection the caret just stands before it.
    cursor.setPosition(4);
    if (select)
        cursor.setPosition(8, QTextCursor::KeepAnchor);
    m_body->setTextCursor(cursor);
    QString offered;
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        QLineEdit* textBox = namedField<QLineEdit>(dialog, QStringLiteral("Text"));
        offered = textBox->text();
        // With a selection the offered text is left alone, so that row also shows that the
        // dialog's own proposal is enough.
        if (!select)
            textBox->setText(text);
        namedField<QLineEdit>(dialog, QStringLiteral("Target"))->setText(target);
        closeDialog(dialog, true);
    });
    run("rvActionInsertHyperlink1");
    QCOMPARE(offered, select ? QStringLiteral("word") : QString());
    QCOMPARE(m_body->toPlainText(), plain);
    QString anchored;
    QString href;
    const QTextBlock block = m_body->document()->firstBlock();
    // Collects the text of all linked fragments. Comparing the whole of it shows both that the
    // wanted text is linked and that none of its neighbours are.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor()) {
            anchored += it.fragment().text();
            href = it.fragment().charFormat().anchorHref();
        }
    }
    QCOMPARE(anchored, linked);
    // Where nothing is linked, the loop never sets href, so it must still be empty.
    QCOMPARE(href, linked.isEmpty() ? QString() : target.trimmed());
}

void TestRichDialogs::findDialogAndFindNext_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QList<int>>("starts"); // selection start after Find, Find Next, Find Next
    // "Alpha beta alpha BETA betas"
    QTest::newRow("any case, wraps") << QStringLiteral("beta") << false << false << QList<int>{6, 17, 22};
    // "beta" is at 6 and "BETA" at 17. "betas" at 22 is not a whole word, so the third search goes
    // round the end and back to 6.
    QTest::newRow("whole words") << QStringLiteral("beta") << false << true << QList<int>{6, 17, 6};
    // "Alpha" at 0 differs in case, which leaves one match at 11; each further search goes round
    // and finds it again.
    QTest::newRow("match case") << QStringLiteral("alpha") << true << false << QList<int>{11, 11, 11};
    QTest::newRow("not found") << QStringLiteral("gamma") << false << false << QList<int>{-1, -1, -1};
}

// Only the first command opens a dialog. Find Next has to remember the text and both options from
// it, since no further answer is armed.
void TestRichDialogs::findDialogAndFindNext()
{
    QFETCH(QString, what);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(QList<int>, starts);
    m_body->setPlainText(QStringLiteral("Alpha beta alpha BETA betas"));
    m_body->moveCursor(QTextCursor::Start);
    QString title;
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        title = dialog.windowTitle();
        namedField<QLineEdit>(dialog, QStringLiteral("Find what"))->setText(what);
        namedField<QCheckBox>(dialog, QStringLiteral("Match case"))->setChecked(matchCase);
        namedField<QCheckBox>(dialog, QStringLiteral("Whole words only"))->setChecked(wholeWords);
        closeDialog(dialog, true);
    });
    // Gives -1 when nothing is selected, which no real match could give, so a failed search can't
    // be taken for a match at 0.
    const auto selected = [this] {
        const QTextCursor cursor = m_body->textCursor();
        return cursor.hasSelection() ? cursor.selectionStart() : -1;
    };
    run("rvActionFind1");
    QCOMPARE(title, QStringLiteral("Find"));
    QCOMPARE(selected(), starts[0]);
    run("rvActionFindNext1");
    QCOMPARE(selected(), starts[1]);
    run("rvActionFindNext1");
    QCOMPARE(selected(), starts[2]);
}

void TestRichDialogs::replaceDialog_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("with");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QString>("result");
    // "Alpha beta alpha BETA betas"
    QTest::newRow("any case") << QStringLiteral("alpha") << QStringLiteral("omega") << false << false
                              << QStringLiteral("omega beta omega BETA betas");
    // Matching case spares "beta" and the start of "betas", so one word changes.
    QTest::newRow("match case") << QStringLiteral("BETA") << QStringLiteral("delta") << true << false
                                << QStringLiteral("Alpha beta alpha delta betas");
    // Case is ignored here, so both "beta" and "BETA" change, while "betas" is kept for not being
    // a whole word.
    QTest::newRow("whole words") << QStringLiteral("beta") << QStringLiteral("x") << false << true
                                 << QStringLiteral("Alpha x alpha x betas");
    // An empty replacement deletes the match and nothing around it: "Alpha" keeps the blanks on
    // both sides of the gap, and "betas" is left as "s".
    QTest::newRow("replace with nothing")
        << QStringLiteral("beta") << QString() << true << false << QStringLiteral("Alpha  alpha BETA s");
}

// One accepted dialog must replace every match in the body, and the text must then return in full
// with one undo. The replacements therefore have to be grouped into a single edit.
void TestRichDialogs::replaceDialog()
{
    QFETCH(QString, what);
    QFETCH(QString, with);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(QString, result);
    m_body->setPlainText(QStringLiteral("Alpha beta alpha BETA betas"));
    QString title;
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        title = dialog.windowTitle();
        namedField<QLineEdit>(dialog, QStringLiteral("Find what"))->setText(what);
        namedField<QLineEdit>(dialog, QStringLiteral("Replace with"))->setText(with);
        namedField<QCheckBox>(dialog, QStringLiteral("Match case"))->setChecked(matchCase);
        namedField<QCheckBox>(dialog, QStringLiteral("Whole words only"))->setChecked(wholeWords);
        closeDialog(dialog, true);
    });
    run("rvActionReplace1");
    QCOMPARE(title, QStringLiteral("Replace"));
    QCOMPARE(m_body->toPlainText(), result);
    // One undo step takes every replacement back.
    run("rvActionUndo2");
    QCOMPARE(m_body->toPlainText(), QStringLiteral("Alpha beta alpha BETA betas"));
}

void TestRichDialogs::rightClickClearsSelection()
{
    // No menu may open here, since this test is only about what the click does to the caret and
    // nobody would close the menu.
    m_body->setContextMenuPolicy(Qt::NoContextMenu);
    m_body->resize(300, 120);
    m_body->show();
    m_body->setPlainText(QStringLiteral("some words to select"));
    // A right click outside the selection ("select" selected, "some" clicked) moves the caret there.
    m_body->moveCursor(QTextCursor::End);
    // Moving back from the end with the anchor kept selects the last word, positions 14 to 20.
    m_body->moveCursor(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    QVERIFY(m_body->textCursor().hasSelection());
    // The point is in the top left corner of the viewport, on the first letters of "some" and far
    // from the selection.
    QTest::mouseClick(m_body->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!m_body->textCursor().hasSelection());
    // "some" fills positions 0 to 3, so a value below 4 shows that the caret went to the click and
    // did not merely drop the selection at its old place.
    QVERIFY(m_body->textCursor().position() < 4);
    QCOMPARE(m_body->toPlainText(), QStringLiteral("some words to select"));
}

// The first column finds the spot to double-click and the second is what must then be selected.
// They differ in the last two rows, where the selection has to reach across the hyphen and past
// the apostrophe.
void TestRichDialogs::doubleClickStopsAtDelimiters_data()
{
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("selected");
    // Each delimiter of the list ends a word; a hyphen and an apostrophe do not.
    QTest::newRow("slash") << QStringLiteral("to") << QStringLiteral("to");
    QTest::newRow("backslash and full stop") << QStringLiteral("file") << QStringLiteral("file");
    QTest::newRow("semicolon") << QStringLiteral("name") << QStringLiteral("name");
    QTest::newRow("colon") << QStringLiteral("next") << QStringLiteral("next");
    QTest::newRow("parentheses") << QStringLiteral("inner") << QStringLiteral("inner");
    QTest::newRow("braces") << QStringLiteral("brace") << QStringLiteral("brace");
    QTest::newRow("quotes") << QStringLiteral("quoted") << QStringLiteral("quoted");
    QTest::newRow("comma and blank") << QStringLiteral("comma") << QStringLiteral("comma");
    QTest::newRow("hyphen kept") << QStringLiteral("known") << QStringLiteral("well-known");
    QTest::newRow("apostrophe kept") << QStringLiteral("it'") << QStringLiteral("it's");
}

void TestRichDialogs::doubleClickStopsAtDelimiters()
{
    QFETCH(QString, inside);
    QFETCH(QString, selected);
    const QString text = QStringLiteral("path/to\\file.name;next:(inner){brace}\"quoted\",comma well-known it's");
    // Without wrapping, and with a wide editor, the sample stays on one line and no word is split.
    m_body->setLineWrapMode(QTextEdit::NoWrap);
    m_body->resize(900, 100);
    m_body->show();
    m_body->setPlainText(text);
    QTextCursor at(m_body->document());
    // One position after the first letter lies inside the word, not on its border with a
    // delimiter.
    at.setPosition(int(text.indexOf(inside)) + 1);
    // The caret's rectangle sits between two letters. One pixel to the right makes the point fall
    // on the second letter, so rounding can't move it back.
    QTest::mouseDClick(m_body->viewport(), Qt::LeftButton, {}, m_body->cursorRect(at).center() + QPoint(1, 0));
    QCOMPARE(m_body->textCursor().selectedText(), selected);
}

// Finds the line by its colour: it counts the pixels of the palette's Mid colour in the one row
// where the second paragraph begins, before, during and after a page break.
void TestRichDialogs::pageBreakShownAsLine()
{
    m_body->resize(300, 200);
    m_body->setPlainText(QStringLiteral("First page\nSecond page"));
    const QRgb line = m_body->palette().color(QPalette::Mid).rgb();
    const QTextBlock second = m_body->document()->lastBlock();
    const auto linePixels = [&] {
        const QImage image = m_body->viewport()->grab().toImage();
        // The layout gives document coordinates. They serve as image coordinates only because two
        // short lines need no scrolling.
        const int y = qRound(m_body->document()->documentLayout()->blockBoundingRect(second).top());
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == line;
        return count;
    };
    // Shows that nothing else paints this colour in that row, so later pixels must come from the
    // line.
    QCOMPARE(linePixels(), 0);
    m_body->setTextCursor(QTextCursor(second));
    m_body->setPageBreak(true);
    // A dashed line across the editor: many pixels, not all.
    const int drawn = linePixels();
    // In a viewport 296 pixels wide, for example, more than 74 and fewer than 296 pixels must
    // match. A solid line across the full width would fail, as would a stray dot.
    QVERIFY2(drawn > m_body->viewport()->width() / 4 && drawn < m_body->viewport()->width(),
             qPrintable(QString::number(drawn)));
    m_body->setPageBreak(false);
    QCOMPARE(linePixels(), 0);
}

// The last column is the body's plain text afterwards; the body starts empty, so an empty value
// means that the file was turned down.
void TestRichDialogs::chosenFilesReadRegularFilesOnly_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("inserted");
    // An inline picture takes up one character in the document, and this is the one that
    // toPlainText() shows for it.
    const QString picture(QChar::ObjectReplacementCharacter);
    QTest::newRow("picture under the limit") << "rvActionInsertPicture1"
                                             << "picture" << picture;
    QTest::newRow("picture over the limit") << "rvActionInsertPicture1"
                                            << "oversize" << QString();
    QTest::newRow("named pipe as a picture") << "rvActionInsertPicture1"
                                             << "pipe" << QString();
    QTest::newRow("text file inserted") << "rvActionInsertFile1"
                                        << "text"
                                        << "Inserted words";
    QTest::newRow("named pipe inserted") << "rvActionInsertFile1"
                                         << "pipe" << QString();
    QTest::newRow("named pipe opened") << "rvActionOpen1"
                                       << "pipe" << QString();
}

void TestRichDialogs::chosenFilesReadRegularFilesOnly()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, inserted);
    QTemporaryDir dir;
    // The suffix depends on the command alone. A pipe thus gets the same name as a proper file and
    // can only be told apart by its kind.
    const QString path =
        dir.filePath(command == QLatin1String("rvActionInsertPicture1") ? QStringLiteral("chosen.png")
                                                                        : QStringLiteral("chosen.txt"));
    // Declared after dir, so the pipe is gone before the directory is removed.
    std::unique_ptr<NamedPipe> pipe;
    if (kind == QLatin1String("pipe")) {
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->made());
    } else if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Inserted words");
    } else {
        QVERIFY(samplePicture().save(path));
        // Growing the file keeps the picture's bytes at its start, so one byte too many is the
        // only thing against it.
        if (kind == QLatin1String("oversize"))
            QVERIFY(QFile(path).resize(RichBodyEdit::MaxPictureFileBytes + 1));
    }
    m_body->show();
    answerNextDialog<QFileDialog>([path](QFileDialog& dialog) {
        dialog.selectFile(path);
        // QFileDialog makes accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    QElapsedTimer timer;
    timer.start();
    run(command.toLatin1().constData());
    // Reading a pipe with no writer can wait without end. The limit, which includes the time the
    // dialog takes, turns such a wait into a failure if the command returns late.
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_body->toPlainText(), inserted);
}

namespace {
// "intro" / a bullet list "one", "two" with the given style / a paragraph holding a 30x20 picture with no
// size of its own and a link "site" to https://example.org / a 2x2 table with a 3-point border and a
// yellow first cell.
void fillPlaces(RichBodyEdit& body, QTextListFormat::Style style)
{
    body.clearBody();
    QTextCursor cursor = body.textCursor();
    cursor.insertText(QStringLiteral("intro"));
    cursor.insertBlock();
    // The current block becomes the first item. The next insertBlock copies its block format,
    // which is how "two" joins the same list.
    cursor.createList(style);
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("two"));
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // If the new block is still in the list it is taken out, so that the picture paragraph doesn't
    // count as a third item.
    if (QTextList* list = cursor.currentList())
        list->remove(cursor.block());
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString name = RichBodyEdit::embedImage(picture);
    // The resource is stored under the name the image format refers to. As that format has no
    // width or height, 30 and 20 can only be found from the picture itself.
    body.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextImageFormat image;
    image.setName(name);
    cursor.insertText(QStringLiteral("pic "));
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" then "));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org"));
    cursor.insertText(QStringLiteral("site"), link);
    // Text inserted without a format would take over the link from "site", so a plain one is
    // passed to end it.
    cursor.insertText(QStringLiteral(" end"), QTextCharFormat());
    cursor.insertBlock();
    QTextTableFormat tableFormat;
    tableFormat.setBorder(3);
    QTextTable* table = cursor.insertTable(2, 2, tableFormat);
    // setFormat replaces the whole cell format, so the yellow is added to a copy of the present
    // one.
    QTextCharFormat yellow = table->cellAt(0, 0).format();
    yellow.setBackground(QColor(Qt::yellow));
    table->cellAt(0, 0).setFormat(yellow);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell"));
}

int at(const RichBodyEdit& body, const QString& text)
{
    // The index can be used as a cursor position because paragraph ends, the picture and the
    // table's cell marks each take one character in the plain text as well. The first occurrence
    // counts, and a missing text gives -1.
    return int(body.document()->toPlainText().indexOf(text));
}

// Caret places of fillPlaces: inside "two", inside "site", just before the picture, inside "cell", "intro".
void placeCaret(RichBodyEdit& body, const QString& where)
{
    // The text begins "intro", "one", "two", so "two" starts at 10 and the list caret is at 11.
    // "pic " starts at 14, which puts the picture caret at 18, right before the image. Any name
    // not listed gives position 1, inside "intro".
    QTextCursor cursor(body.document());
    if (where == QLatin1String("list"))
        cursor.setPosition(at(body, QStringLiteral("two")) + 1);
    else if (where == QLatin1String("link"))
        cursor.setPosition(at(body, QStringLiteral("site")) + 2);
    else if (where == QLatin1String("picture"))
        cursor.setPosition(at(body, QStringLiteral("pic ")) + 4);
    else if (where == QLatin1String("cell"))
        cursor.setPosition(at(body, QStringLiteral("cell")) + 1);
    else
        cursor.setPosition(1);
    body.setTextCursor(cursor);
}

// What a field of a dialog shows: a box's number or entry, a line's text.
QString shownValue(QDialog& dialog, const QString& field)
{
    // The colour dialog has no labelled field to look up, so its chosen colour stands in for one
    // and the field name is ignored.
    if (auto* color = qobject_cast<QColorDialog*>(&dialog))
        return color->currentColor().name();
    if (auto* spin = namedField<QSpinBox>(dialog, field))
        return QString::number(spin->value());
    if (auto* box = namedField<QComboBox>(dialog, field))
        return box->currentText();
    if (auto* line = namedField<QLineEdit>(dialog, field))
        return line->text();
    // This text matches no expected value, so a wrong label shows up by name in the failed
    // comparison.
    return QStringLiteral("no field ") + field;
}
} // namespace

void TestRichDialogs::dialogsOpenOnCurrentValues_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("listStyle");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    // The style is given to the list in every row, even where the caret is elsewhere. Rows that
    // aren't about lists use the circle.
    const int circle = QTextListFormat::ListCircle;
    const int decimal = QTextListFormat::ListDecimal;
    QTest::newRow("list style: circle") << "rvActionParaList2"
                                        << "list" << circle << "Style"
                                        << "Circle";
    QTest::newRow("list style: numbers") << "rvActionParaList2"
                                         << "list" << decimal << "Style"
                                         << "1, 2, 3";
    // The caret is in "intro", outside the list, so the circle of the list below must not be
    // shown.
    QTest::newRow("list style: none") << "rvActionParaList2"
                                      << "intro" << circle << "Style"
                                      << "None";
    QTest::newRow("link text") << "rvActionInsertHyperlink1"
                               << "link" << circle << "Text"
                               << "site";
    QTest::newRow("link target") << "rvActionInsertHyperlink1"
                                 << "link" << circle << "Target"
                                 << "https://example.org";
    // The image format has no size of its own, so the dialog must fall back on the picture's 30 by
    // 20.
    QTest::newRow("picture width") << "rvActionItemProperties1"
                                   << "picture" << circle << "Width"
                                   << "30";
    QTest::newRow("picture height") << "rvActionItemProperties1"
                                    << "picture" << circle << "Height"
                                    << "20";
    QTest::newRow("table border") << "rvActionTableProperties1"
                                  << "cell" << circle << "Border width"
                                  << "3";
    // The field is left empty because this command opens a colour dialog. Yellow comes back as
    // #ffff00, the form QColor::name() writes.
    QTest::newRow("cell fill") << "rvActionFillColor1"
                               << "cell" << circle << ""
                               << "#ffff00";
    QTest::newRow("background: none") << "rvActionBackground1"
                                      << "intro" << circle << "Background"
                                      << "None";
}

// Each dialog shows what the caret's place has now; cancelled, it changes nothing.
void TestRichDialogs::dialogsOpenOnCurrentValues()
{
    QFETCH(QString, command);
    QFETCH(QString, where);
    QFETCH(int, listStyle);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    fillPlaces(*m_body, QTextListFormat::Style(listStyle));
    placeCaret(*m_body, where);
    // Taken after the caret is placed and compared after the cancel, so any change the dialog
    // makes on opening or closing would show.
    const QString before = m_body->toHtml();
    QString seen;
    answerNextDialog<QDialog>([&](QDialog& dialog) {
        seen = shownValue(dialog, field);
        dialog.reject();
    });
    m_list->action(command)->trigger();
    QCOMPARE(seen, shown);
    QCOMPARE(m_body->toHtml(), before);
}

// A paragraph of a list given another style changes its list, so the numbering goes on over it.
void TestRichDialogs::listStyleChangesTheParagraphsList()
{
    fillPlaces(*m_body, QTextListFormat::ListDisc);
    // The caret is in the second item, so a change meant for one paragraph only would leave "one"
    // with the old style.
    placeCaret(*m_body, QStringLiteral("list"));
    answerNextDialog<QDialog>([](QDialog& dialog) {
        namedField<QComboBox>(dialog, QStringLiteral("Style"))->setCurrentText(QStringLiteral("i, ii, iii"));
        closeDialog(dialog, true);
    });
    run("rvActionParaList2");
    const QTextBlock one = m_body->document()->findBlock(at(*m_body, QStringLiteral("one")));
    const QTextBlock two = m_body->document()->findBlock(at(*m_body, QStringLiteral("two")));
    QVERIFY(one.textList());
    // Both must belong to one and the same list object. A new list for "two" alone would start its
    // numbering again.
    QCOMPARE(one.textList(), two.textList());
    QCOMPARE(two.textList()->format().style(), QTextListFormat::ListLowerRoman);
    // Item numbers count from 0, so 1 is the second item, shown as "ii".
    QCOMPARE(two.textList()->itemNumber(two), 1);
}

// The last three columns say which groups of commands must be offered. A selection brings in the
// link command anywhere, which is why it is true in "selection in a cell" but not in "in a table
// cell".
void TestRichDialogs::contextMenuFitsThePlaceClicked_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("table");
    QTest::addColumn<bool>("properties");
    QTest::addColumn<bool>("link");
    QTest::newRow("plain text") << "intro" << false << false << false << false;
    QTest::newRow("selected text") << "intro" << true << false << false << true;
    QTest::newRow("in a link") << "link" << false << false << false << true;
    QTest::newRow("on a picture") << "picture" << false << false << true << false;
    QTest::newRow("in a table cell") << "cell" << false << true << false << false;
    QTest::newRow("selection in a cell") << "cell" << true << true << false << true;
}

// A right click at a place of the body, then the menu for that place: table commands in a table, Object
// Properties on a picture (acting on it), Hypertext Link for a selection or in a link.
void TestRichDialogs::contextMenuFitsThePlaceClicked()
{
    QFETCH(QString, where);
    QFETCH(bool, select);
    QFETCH(bool, table);
    QFETCH(bool, properties);
    QFETCH(bool, link);
    m_body->resize(400, 300);
    m_body->show();
    // The click points come from caret rectangles, so the window has to be up before they are
    // worked out.
    QVERIFY(QTest::qWaitForWindowExposed(m_body.get()));
    fillPlaces(*m_body, QTextListFormat::ListDisc);
    placeCaret(*m_body, where);
    QTextCursor caret = m_body->textCursor();
    QPoint point = m_body->cursorRect(caret).center();
    if (where == QLatin1String("picture")) {
        // The copied cursor goes past the picture while the body's own stays before it. Halfway
        // between the two lies the middle of the picture: carets at x 40 and 70 would give 55.
        caret.movePosition(QTextCursor::NextCharacter);
        point = (m_body->cursorRect().center() + m_body->cursorRect(caret).center()) / 2;
    }
    if (select) {
        // The first move drops the old anchor at the start of the word, and the second extends
        // from there to its end, so the whole word is selected.
        caret.movePosition(QTextCursor::StartOfWord);
        caret.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        m_body->setTextCursor(caret);
        // The caret is now behind the word's last letter. Three pixels to the left is inside the
        // selection, where a right press must keep it.
        point = m_body->cursorRect(caret).center() - QPoint(3, 0);
    }
    // Only the press is sent, because the body settles caret and selection on it. The menu is then
    // asked for directly, so none has to be opened or closed.
    QMouseEvent press(QEvent::MouseButtonPress, point, m_body->viewport()->mapToGlobal(point), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(m_body->viewport(), &press);
    QCOMPARE(m_body->textCursor().hasSelection(), select);
    // The test owns the menu. Its entries are the list's own actions, so they can be compared by
    // pointer.
    std::unique_ptr<QMenu> menu(m_list->popupMenu(*m_body, point));
    const QList<QAction*> offered = menu->actions();
    const auto has = [&](const char* name) { return offered.contains(m_list->action(QLatin1String(name))); };
    // Cut is expected in every row. Without this check an empty menu would satisfy the plain text
    // row, where all the others are false.
    QVERIFY(has("rvActionCut1"));
    QCOMPARE(has("rvActionTableInsertRowsAbove1"), table);
    QCOMPARE(has("rvActionTableMergeCells1"), table);
    QCOMPARE(has("rvActionItemProperties1"), properties);
    QCOMPARE(has("rvActionInsertHyperlink1"), link);
    // The rest concerns the picture row alone, the only one with properties.
    if (!properties)
        return;
    answerNextDialog<QDialog>([](QDialog& dialog) {
        namedField<QSpinBox>(dialog, QStringLiteral("Width"))->setValue(60);
        closeDialog(dialog, true);
    });
    // No picture is named here: the command has to act on the one that was clicked.
    m_list->action(QStringLiteral("rvActionItemProperties1"))->trigger();
    bool resized = false;
    // A paragraph is a series of fragments and the picture is one of them, so each is checked for
    // an image format with the new width of 60.
    for (auto it = m_body->document()->findBlock(at(*m_body, QStringLiteral("pic"))).begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        resized = resized || (format.isImageFormat() && format.toImageFormat().width() == 60);
    }
    QVERIFY(resized);
}

// Supplies main() with a QApplication, so these tests form a program of their own.
QTEST_MAIN(TestRichDialogs)
#include "tst_richdialogs.moc"
