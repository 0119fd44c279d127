/*
 * Tests what a RichBodyEdit keeps, refuses or changes when its body is stored, loaded, pasted into
 * or dropped on. Before a test row runs, init makes a fresh data folder and opens a database in
 * it; cleanup takes both away again. Storage tests write a TModule row, read it through a second
 * TableRow and compare formats, pictures or raw bytes. Paste and drop tests put QMimeData on the
 * clipboard or send drag events, then look at the document. Several tests also limit the time a
 * call may take, so that blocking or runaway work shows up as a failure.
 */
#include "NamedPipe.h"
#include "RichSample.h"
#include "TestSupport.h"
#include "UnreadableBodies.h"

#include "core/common/BodyFormat.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "shared/BodyFields.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <functional>
#include <memory>

using Check = std::function<bool(const RichBodyEdit&)>;
// Lets a QVariant hold a Check, which QTest::addColumn and QFETCH need to carry a function as a
// column of test data.
Q_DECLARE_METATYPE(Check)

namespace {
// Compares two opposite corners instead of the whole picture, so any size passes. The null test
// comes first because a null image has no pixels to ask for.
bool samePicture(const QImage& image)
{
    return !image.isNull() && image.pixelColor(image.width() - 1, image.height() - 1) == QColor(Qt::red) &&
           image.pixelColor(0, 0) == QColor(Qt::blue);
}

// The format's name is the key of the picture in the document's resources. resource() is not a
// const method, hence the cast; the image is null when the resource gives nothing that converts to
// a QImage.
QImage pictureOf(const QTextDocument& document, const QTextImageFormat& format)
{
    return qvariant_cast<QImage>(
        const_cast<QTextDocument&>(document).resource(QTextDocument::ImageResource, QUrl(format.name())));
}

// Lists the pictures in document order, those in table cells included. It counts runs, so
// neighbouring pictures with equal formats would form one run and count once.
QList<QTextImageFormat> pictures(const QTextDocument& document)
{
    QList<QTextImageFormat> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                found.append(it.fragment().charFormat().toImageFormat());
        }
    }
    return found;
}

// Gives the innermost table around the text: for "Inner" that is the nested table, not the one
// around it. Null when the text is missing or lies outside a table.
QTextTable* tableHolding(const QTextDocument& document, const QString& text)
{
    QTextCursor cursor(findBlock(document, text));
    return cursor.block().isValid() ? cursor.currentTable() : nullptr;
}

// Drops data on the middle of an editor, as a drag from another program ends.
void dropOn(RichBodyEdit& edit, const QMimeData& data)
{
    // The events go to the viewport, the child widget of a scroll area that receives drags. Enter
    // and move come before the drop, in the order a real drag has. sendEvent returns only after
    // the event is handled, so data may live on the caller's stack.
    const QPoint at = edit.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
}

// Copies the bytes format by format into an object of the caller's own. The clipboard owns what
// mimeData() returns and may replace it, so a later comparison needs such a copy. Null data gives
// an empty object.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data)
{
    auto copy = std::make_unique<QMimeData>();
    if (data) {
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    }
    return copy;
}
} // namespace

// Qt Test runs the private slots as tests, taking rows from the slot of the same name with _data
// at its end. init and cleanup run around every row, so no row sees another's database.
class TestRichBody final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTripKeepsEveryElement_data();
    void roundTripKeepsEveryElement();
    void secondRoundTripIsStable();
    void emptyOrNullFieldLoadsEmptyDocument_data();
    void emptyOrNullFieldLoadsEmptyDocument();
    void unknownFieldIsRefused();
    void badBytesGiveErrorAndEmptyDocument_data();
    void badBytesGiveErrorAndEmptyDocument();
    void hostileHtmlLoadsWithoutReadingAnything();
    void oddPictureSizesInNestedCellsAreMended();
    void startingStyleTable();

    void pasteInsertsOnceAndKeepsClipboard_data();
    void pasteInsertsOnceAndKeepsClipboard();
    void pasteOfNothingUsableInsertsNothing();
    void pastedHtmlReadsNoPictureFiles();
    void namedPipeDoesNotFreezePasteOrDrop_data();
    void namedPipeDoesNotFreezePasteOrDrop();
    void droppedPictureFiles_data();
    void droppedPictureFiles();
    void hugePastedPictureIsScaledDown();
    void tooDeepTablesAreNotPasted();

    void bodyUnchangedSinceLoadIsNotRewritten_data();
    void bodyUnchangedSinceLoadIsNotRewritten();

    void templateHintGivesWayToTheFirstKey_data();
    void templateHintGivesWayToTheFirstKey();

private:
    // Kept out of the slots section, as Qt Test would otherwise take it for a test.
    void roundTrip(RichBodyEdit& from, RichBodyEdit& to);

    // Declared before m_dm, so that on destruction the database object goes before the folder that
    // holds its file.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
};

// The folder comes first because the database path is derived from it. The clipboard is cleared
// since it outlives a test: without that, pasteOfNothingUsableInsertsNothing could find what an
// earlier test left there.
void TestRichBody::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(ProgramSettings::databasePath(m_folders->dataFolder())), TDM::OpenResult::Opened);
    QGuiApplication::clipboard()->clear();
}

void TestRichBody::cleanup()
{
    // The database object must go first, while the folder with its file still exists.
    m_dm.reset();
    m_folders.reset();
}

// Saves through a TModule row, then reads the row back from the database file into another editor.
void TestRichBody::roundTrip(RichBodyEdit& from, RichBodyEdit& to)
{
    TableRow row(*m_dm, QStringLiteral("TModule"));
    // Opened with the key -1 for a row yet to be added; after post(), rowId() gives the key under
    // which it is found again.
    QVERIFY(row.open(QStringLiteral("ModuleID"), -1));
    QVERIFY(SaveBodyToField(from, row, QStringLiteral("ModuleContent")));
    QVERIFY(row.post());
    // A second TableRow is opened, so the body comes from what was posted and not from values
    // still held by the first.
    TableRow stored(*m_dm, QStringLiteral("TModule"));
    QVERIFY(stored.open(QStringLiteral("ModuleID"), row.rowId()));
    QVERIFY(!stored.isEmpty());
    QString error;
    QVERIFY2(LoadBodyFromField(to, stored, QStringLiteral("ModuleContent"), &error), qPrintable(error));
}

// Each row carries a function that looks for one element of buildSample's content. The same
// function runs on the source editor and on the reloaded one, so it may rely only on what must be
// true of both.
void TestRichBody::roundTripKeepsEveryElement_data()
{
    QTest::addColumn<Check>("check");
    // The written return type matters: without it the lambda would return a QTextDocument by
    // value, which cannot be copied.
    const auto doc = [](const RichBodyEdit& e) -> const QTextDocument& { return *e.document(); };
    QTest::newRow("styled runs") << Check([doc](const RichBodyEdit& e) {
        const QTextCharFormat b = runFormat(doc(e), QStringLiteral("Bold run"));
        const QTextCharFormat i = runFormat(doc(e), QStringLiteral("italic"));
        // The size is rounded, so a tiny difference in the floating-point value after reloading
        // does not count as a loss.
        return b.fontWeight() == QFont::Bold && b.foreground().color() == QColor(0x12, 0x34, 0x56) &&
               qRound(b.fontPointSize()) == 14 && i.fontItalic() && i.fontUnderline() && i.fontStrikeOut() &&
               i.background().color() == QColor(Qt::yellow);
    });
    QTest::newRow("unicode text") << Check(
        [doc](const RichBodyEdit& e) { return findBlock(doc(e), QStringLiteral("中文")).isValid(); });
    QTest::newRow("alignment") << Check([doc](const RichBodyEdit& e) {
        return findBlock(doc(e), QStringLiteral("Centred")).blockFormat().alignment() & Qt::AlignHCenter;
    });
    QTest::newRow("bullets") << Check([doc](const RichBodyEdit& e) {
        const QTextList* list = findBlock(doc(e), QStringLiteral("Bullet")).textList();
        return list && list->format().style() == QTextListFormat::ListDisc;
    });
    QTest::newRow("numbering") << Check([doc](const RichBodyEdit& e) {
        const QTextList* list = findBlock(doc(e), QStringLiteral("Numbered")).textList();
        return list && list->format().style() == QTextListFormat::ListDecimal;
    });
    QTest::newRow("hyperlink") << Check([doc](const RichBodyEdit& e) {
        const QTextCharFormat f = runFormat(doc(e), QStringLiteral("Link"));
        return f.isAnchor() && f.anchorHref() == QLatin1String("https://example.org/page");
    });
    QTest::newRow("table and merged cells") << Check([doc](const RichBodyEdit& e) {
        // Merging does not change the size of the grid: the table still has 3 rows and 3 columns,
        // while cell (1, 0) reports a span of 2.
        QTextTable* t = tableHolding(doc(e), QStringLiteral("Merged"));
        return t && t->rows() == 3 && t->columns() == 3 && t->cellAt(1, 0).columnSpan() == 2 &&
               t->format().cellSpacing() == 1 && findBlock(doc(e), QStringLiteral("Cell A")).isValid();
    });
    QTest::newRow("nested table") << Check([doc](const RichBodyEdit& e) {
        QTextTable* t = tableHolding(doc(e), QStringLiteral("Inner"));
        // The parent frame of a table outside other tables is the document's root frame, which is
        // no QTextTable. The cast then gives null, so a nested table that was flattened on the way
        // fails here.
        QTextTable* outer = t ? qobject_cast<QTextTable*>(t->parentFrame()) : nullptr;
        return t && outer && t->rows() == 2 &&
               t->cellAt(1, 1).firstCursorPosition().block().text() == QLatin1String("Inner");
    });
    QTest::newRow("picture") << Check([doc](const RichBodyEdit& e) {
        const QList<QTextImageFormat> found = pictures(doc(e));
        // The name must be a data URL, which shows that the picture travels inside the body and
        // needs no file beside it.
        return found.size() == 1 && found[0].name().startsWith(QLatin1String("data:image/png;base64,")) &&
               samePicture(pictureOf(doc(e), found[0]));
    });
    QTest::newRow("horizontal line") << Check([doc](const RichBodyEdit& e) {
        for (QTextBlock b = doc(e).begin(); b.isValid(); b = b.next()) {
            // Only the presence of the property counts, in any block, because a line has no text
            // to look it up by.
            if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
                return true;
        }
        return false;
    });
    QTest::newRow("page break") << Check([doc](const RichBodyEdit& e) {
        return findBlock(doc(e), QStringLiteral("After break")).blockFormat().pageBreakPolicy() ==
               QTextFormat::PageBreak_AlwaysBefore;
    });
    QTest::newRow("background colour") << Check(
        [](const RichBodyEdit& e) { return e.backgroundColor() == QColor(0xFF, 0xEE, 0xDD); });
}

void TestRichBody::roundTripKeepsEveryElement()
{
    QFETCH(Check, check);
    RichBodyEdit from;
    buildSample(from);
    // Checked before storing as well: a failure here points to buildSample or the editor, a
    // failure after the round trip to saving or loading.
    QVERIFY(check(from));
    RichBodyEdit to;
    // Text that is in neither the sample nor the stored body; should loading append instead of
    // replace, it would still be found below.
    to.setPlainText(QStringLiteral("old content that loading must replace"));
    roundTrip(from, to);
    QVERIFY(check(to));
    QVERIFY(!findBlock(*to.document(), QStringLiteral("old content")).isValid());
}

// Compares the second trip with the first, not with the sample: the first may settle the HTML into
// another form, but from then on the bytes must stay the same. Otherwise a body would drift a
// little further with each save.
void TestRichBody::secondRoundTripIsStable()
{
    RichBodyEdit from;
    buildSample(from);
    from.setBackgroundPicture(samplePicture(8));
    RichBodyEdit once;
    roundTrip(from, once);
    const QBrush brush = once.document()->rootFrame()->frameFormat().background();
    QCOMPARE(brush.style(), Qt::TexturePattern);
    // A brush can hold its texture as an image or as a pixmap, so the pixmap is taken when there
    // is no image.
    QVERIFY(samePicture(brush.textureImage().isNull() ? brush.texture().toImage() : brush.textureImage()));
    RichBodyEdit twice;
    roundTrip(once, twice);
    QCOMPARE(BodyFormat::toBytes(*twice.document()), BodyFormat::toBytes(*once.document()));
}

void TestRichBody::emptyOrNullFieldLoadsEmptyDocument_data()
{
    QTest::addColumn<QVariant>("stored");
    // An invalid QVariant stands for a field that is never set, as opposed to one set to zero
    // bytes.
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty") << QVariant(QByteArray());
}

void TestRichBody::emptyOrNullFieldLoadsEmptyDocument()
{
    QFETCH(QVariant, stored);
    TableRow row(*m_dm, QStringLiteral("TModule"));
    QVERIFY(row.open(QStringLiteral("ModuleID"), -1));
    row.setField(QStringLiteral("TypeID"), QStringLiteral("1"));
    // In the "null" row ModuleContent is left out altogether, and TypeID is the only field set
    // before post().
    if (stored.isValid())
        row.setField(QStringLiteral("ModuleContent"), stored);
    QVERIFY(row.post());
    TableRow stored2(*m_dm, QStringLiteral("TModule"));
    QVERIFY(stored2.open(QStringLiteral("ModuleID"), row.rowId()));
    RichBodyEdit edit;
    // The editor starts out full, so the checks below prove that loading nothing clears the old
    // text and also the background colour that buildSample set.
    buildSample(edit);
    QVERIFY(LoadBodyFromField(edit, stored2, QStringLiteral("ModuleContent")));
    QVERIFY(edit.document()->isEmpty());
    QVERIFY(!edit.backgroundColor().isValid());
}

void TestRichBody::unknownFieldIsRefused()
{
    RichBodyEdit edit;
    TableRow row(*m_dm, QStringLiteral("TModule"));
    QVERIFY(row.open(QStringLiteral("ModuleID"), -1));
    // A wrong field name must raise DataError; a mere false could pass unnoticed in a caller that
    // ignores the result.
    QVERIFY_THROWS_EXCEPTION(DataError, SaveBodyToField(edit, row, QStringLiteral("NoSuchField")));
}

void TestRichBody::badBytesGiveErrorAndEmptyDocument_data()
{
    QTest::addColumn<QByteArray>("bytes");
    RichBodyEdit sample;
    buildSample(sample);
    const QByteArray good = BodyFormat::toBytes(*sample.document());
    QByteArray random(4096, Qt::Uninitialized);
    // The fixed seed gives the same 4096 bytes in each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char& c : random)
        c = char(generator.bounded(256));
    // The closing tags are complete, so depth is what sets this body apart from a truncated one.
    QByteArray deep = "<html><body>";
    for (int i = 0; i < 1000; ++i)
        deep += "<table><tr><td>x";
    for (int i = 0; i < 1000; ++i)
        deep += "</td></tr></table>";
    deep += "</body></html>";
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("random") << random;
    QTest::newRow("not UTF-8") << QByteArray("<html><body>\xff\xfe</body></html>");
    QTest::newRow("plain text") << QByteArray("just some words");
    QTest::newRow("1000-level tables") << deep;
    // A cell before any table makes the reader wrap the tables that follow in one more.
    QByteArray stray = "<html><body><td>";
    // The loop opens exactly MaxTableDepth tables, so counting the tags finds nothing over the
    // limit. With the one the reader adds, the document would be MaxTableDepth + 1 deep.
    for (int i = 0; i < BodyFormat::MaxTableDepth; ++i)
        stray += "<table><tr><td>";
    stray += "x</body></html>";
    QTest::newRow("stray cell around the deepest tables allowed") << stray;
}

void TestRichBody::badBytesGiveErrorAndEmptyDocument()
{
    QFETCH(QByteArray, bytes);
    TableRow row(*m_dm, QStringLiteral("TModule"));
    QVERIFY(row.open(QStringLiteral("ModuleID"), -1));
    // Set directly as a field value and not through SaveBodyToField, which writes what an editor
    // holds and could not produce these bytes.
    row.setField(QStringLiteral("ModuleContent"), bytes);
    QVERIFY(row.post());
    TableRow stored(*m_dm, QStringLiteral("TModule"));
    QVERIFY(stored.open(QStringLiteral("ModuleID"), row.rowId()));
    RichBodyEdit edit;
    buildSample(edit);
    QString error;
    QElapsedTimer timer;
    // Started after the editor is filled, so that only the load is measured. The limit is there
    // for input such as the 1000 nested tables, which must be refused before costly work begins.
    timer.start();
    QVERIFY(!LoadBodyFromField(edit, stored, QStringLiteral("ModuleContent"), &error));
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!error.isEmpty());
    // A failed load must not leave the sample standing, or the old text would pass for the body of
    // this row.
    QVERIFY(edit.document()->isEmpty());
}

void TestRichBody::hostileHtmlLoadsWithoutReadingAnything()
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("secret.png"));
    // The file really exists and holds a good picture. A null image further down therefore means
    // that it was not read, not that it was missing.
    QVERIFY(samplePicture().save(local));
    const QByteArray html = "<html><body><p>before<script>alert('x')</script>after</p>"
                            "<img src=\"http://127.0.0.1:9/x.png\"><img src=\"" +
                            QUrl::fromLocalFile(local).toEncoded() + "\"></body></html>";
    RichBodyEdit edit;
    QString error;
    QVERIFY(BodyFormat::fromBytes(*edit.document(), html, &error));
    // The script's text is gone and the words around it join up. Each of the two pictures leaves
    // one replacement character: the places stay in the text though no image is loaded for them.
    QCOMPARE(findBlock(*edit.document(), QStringLiteral("before")).text(),
             QStringLiteral("before") + QStringLiteral("after") + QString(2, QChar::ObjectReplacementCharacter));
    // pictureOf asks the document for the resource, so a loader that fetched files or web
    // addresses on demand would be caught here too.
    for (const QTextImageFormat& format : pictures(*edit.document()))
        QVERIFY(pictureOf(*edit.document(), format).isNull());
}

void TestRichBody::oddPictureSizesInNestedCellsAreMended()
{
    // Pictures that cannot be shown, with one side or a side of nothing, in nested cells beside text: Qt's layout
    // of such a body did not finish. Loaded into a visible editor, they get a size it can lay out.
    const QByteArray html = "<html><body><table><tr><td><img src=\"x\" width=\"30\">t<table><tr><td>"
                            "<img src=\"data:nothing\" width>t<img src=\"y\" width=\"0\" height=\"8\">"
                            "</td></tr></table></td></tr></table></body></html>";
    RichBodyEdit edit;
    edit.resize(400, 300);
    QVERIFY(BodyFormat::fromBytes(*edit.document(), html));
    // Asking for the size forces the layout of the whole document, the step that must come to an
    // end.
    edit.document()->documentLayout()->documentSize();
    const QList<QTextImageFormat> formats = pictures(*edit.document());
    QCOMPARE(formats.size(), 3);
    // A missing side or one of 0 takes the value of the other: width 30 alone gives height 30, and
    // width 0 with height 8 gives width 8. With no usable side at all, as in the second picture,
    // both only have to be equal.
    QCOMPARE(formats[0].height(), 30.0);
    QCOMPARE(formats[1].height(), formats[1].width());
    QCOMPARE(formats[2].width(), 8.0);
}

void TestRichBody::startingStyleTable()
{
    const RichStyleTable table = RichStyleTable::starting();
    QCOMPARE(table.textStyles.size(), 6);
    QCOMPARE(table.paraStyles.size(), 2);
    QCOMPARE(table.textStyles[1].name, QStringLiteral("Heading"));
    QCOMPARE(table.paraStyles[1].alignment, Qt::AlignHCenter);
    // Each style's format is recognised as that style, the two jump styles being alike.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(table.findTextStyle(table.charFormat(i)), i);
    RichBodyEdit edit;
    // Style 1 is set with nothing selected, so it applies to the text inserted next;
    // currentTextStyle must then recognise it at the cursor.
    edit.applyTextStyle(1);
    edit.insertPlainText(QStringLiteral("Title"));
    QCOMPARE(edit.currentTextStyle(), 1);
    edit.applyParaStyle(1);
    QVERIFY(edit.textCursor().blockFormat().alignment() & Qt::AlignHCenter);
}

void TestRichBody::pasteInsertsOnceAndKeepsClipboard_data()
{
    QTest::addColumn<QString>("kind");
    // Chooses between Ctrl+V sent to the editor as a key and a direct call of PasteAsUnicode; both
    // must give the same result.
    QTest::addColumn<bool>("byKey");
    QTest::newRow("text, paste command") << QStringLiteral("text") << false;
    QTest::newRow("text, Ctrl+V") << QStringLiteral("text") << true;
    QTest::newRow("html, Ctrl+V") << QStringLiteral("html") << true;
    QTest::newRow("picture, paste command") << QStringLiteral("picture") << false;
}

void TestRichBody::pasteInsertsOnceAndKeepsClipboard()
{
    QFETCH(QString, kind);
    QFETCH(bool, byKey);
    auto data = std::make_unique<QMimeData>();
    if (kind == QLatin1String("text"))
        data->setText(QStringLiteral("Pasted"));
    else if (kind == QLatin1String("html"))
        data->setHtml(QStringLiteral("<b>Pasted</b>"));
    else
        data->setImageData(samplePicture());
    // The clipboard takes ownership, hence release(); data must not be used after this line.
    QGuiApplication::clipboard()->setMimeData(data.release());
    const auto before = copyOf(QGuiApplication::clipboard()->mimeData());

    RichBodyEdit edit;
    edit.setPlainText(QStringLiteral("AB"));
    QTextCursor cursor = edit.textCursor();
    // Between A and B, so that a wrong place or a second insertion shows in the text: pasting
    // twice would give "APastedPastedB".
    cursor.setPosition(1);
    edit.setTextCursor(cursor);
    if (byKey)
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    else
        PasteAsUnicode(edit);

    if (kind == QLatin1String("picture")) {
        QCOMPARE(pictures(*edit.document()).size(), 1);
        QVERIFY(samePicture(pictureOf(*edit.document(), pictures(*edit.document()).first())));
        // A, one replacement character for the picture, and B.
        QCOMPARE(edit.toPlainText().size(), 3);
    } else {
        QCOMPARE(edit.toPlainText(), QStringLiteral("APastedB"));
    }
    if (kind == QLatin1String("html"))
        QCOMPARE(runFormat(*edit.document(), QStringLiteral("Pasted")).fontWeight(), int(QFont::Bold));
    // Fetched anew, since a paste that had put something else on the clipboard would have replaced
    // the earlier object. Formats are compared first, then the bytes of each.
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(after->formats(), before->formats());
    for (const QString& format : before->formats())
        QCOMPARE(after->data(format), before->data(format));
    // One undo takes the whole paste away.
    edit.undo();
    QCOMPARE(edit.toPlainText(), QStringLiteral("AB"));
}

void TestRichBody::pasteOfNothingUsableInsertsNothing()
{
    RichBodyEdit edit;
    edit.setPlainText(QStringLiteral("AB"));
    // init has cleared the clipboard, so both ways of pasting meet an empty one here.
    PasteAsUnicode(edit);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.toPlainText(), QStringLiteral("AB"));
    const QMimeData* empty = QGuiApplication::clipboard()->mimeData();
    // An empty clipboard may give a null pointer or an object without formats; both count as
    // empty.
    QVERIFY(!empty || empty->formats().isEmpty());
    auto other = std::make_unique<QMimeData>();
    // Data is present this time, but in a format the editor has no use for. It must neither be
    // inserted nor be lost from the clipboard.
    other->setData(QStringLiteral("application/x-something"), "bytes");
    QGuiApplication::clipboard()->setMimeData(other.release());
    PasteAsUnicode(edit);
    QCOMPARE(edit.toPlainText(), QStringLiteral("AB"));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-something")),
             QByteArray("bytes"));
}

void TestRichBody::pastedHtmlReadsNoPictureFiles()
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("photo.png"));
    QVERIFY(samplePicture().save(local));
    auto data = std::make_unique<QMimeData>();
    // Both values go into a single arg() call, so a percent sign in the file's URL cannot be taken
    // for the place of the second one.
    data->setHtml(QStringLiteral("<p>x<img src=\"%1\">y<img src=\"http://127.0.0.1:9/web.png\">z<img src=\"%2\"></p>")
                      .arg(QUrl::fromLocalFile(local).toString(), RichBodyEdit::embedImage(samplePicture())));
    QGuiApplication::clipboard()->setMimeData(data.release());
    RichBodyEdit edit;
    PasteAsUnicode(edit);
    // Only the picture carried inside the HTML stays; the file and the web address are not read.
    const QList<QTextImageFormat> found = pictures(*edit.document());
    QCOMPARE(found.size(), 1);
    QVERIFY(found[0].name().startsWith(QLatin1String("data:image/png;base64,")));
    // x, y and z stand side by side: the two pictures left out leave no replacement character
    // behind, unlike in a body loaded by fromBytes.
    QCOMPARE(edit.toPlainText(), QStringLiteral("xyz") + QChar(QChar::ObjectReplacementCharacter));
    const QByteArray bytes = BodyFormat::toBytes(*edit.document());
    // The file's path must not linger in the saved body either, for example as the name of a
    // picture format.
    QVERIFY(!bytes.contains(QUrl::fromLocalFile(local).toEncoded()));
    RichBodyEdit loaded;
    QVERIFY(BodyFormat::fromBytes(*loaded.document(), bytes));
    // Loading the bytes into another editor proves that the picture is complete in them and does
    // not depend on resources of the first document.
    QVERIFY(samePicture(pictureOf(*loaded.document(), pictures(*loaded.document()).first())));
}

void TestRichBody::namedPipeDoesNotFreezePasteOrDrop_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("HTML pasted") << QStringLiteral("paste html");
    QTest::newRow("HTML dropped") << QStringLiteral("drop html");
    QTest::newRow("pipe dropped as a file") << QStringLiteral("drop file");
}

void TestRichBody::namedPipeDoesNotFreezePasteOrDrop()
{
    QFETCH(QString, route);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    // Declared after dir and so destroyed before it: the writer thread has ended by the time the
    // folder is removed.
    const NamedPipe fifo(path);
    QVERIFY(fifo.made());
    const QUrl url = QUrl::fromLocalFile(path);
    QMimeData data;
    if (route == QLatin1String("drop file"))
        data.setUrls({url});
    else
        data.setHtml(QStringLiteral("<p>a<img src=\"%1\">b</p>").arg(url.toString()));
    RichBodyEdit edit;
    edit.show();
    QElapsedTimer timer;
    timer.start();
    if (route == QLatin1String("paste html")) {
        // The clipboard would delete what it is given, and data lives on the stack, so it gets a
        // copy on the heap. A drop only borrows data.
        QGuiApplication::clipboard()->setMimeData(copyOf(&data).release());
        PasteAsUnicode(edit);
    } else {
        dropOn(edit, data);
    }
    // The limit lies below the three seconds that NamedPipe's writer waits before it opens the
    // pipe. An editor that tried to read the pipe would be held until then.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(pictures(*edit.document()).isEmpty());
    // Nothing may remain in the picture's place, whether it came as HTML or as a file.
    QVERIFY(!edit.toPlainText().contains(QChar::ObjectReplacementCharacter));
}

void TestRichBody::droppedPictureFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("picture file under the limit") << QStringLiteral("picture") << true;
    QTest::newRow("picture file over the limit") << QStringLiteral("oversize") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("file that holds no picture") << QStringLiteral("text") << false;
}

void TestRichBody::droppedPictureFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, embedded);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("dropped.png"));
    if (kind == QLatin1String("folder")) {
        // The temporary folder itself is dropped, a local path that exists but is no regular file.
        path = dir.path();
    } else if (kind == QLatin1String("text")) {
        TestFolders::writeFile(path, "not a picture");
    } else {
        QVERIFY(samplePicture().save(path));
        // Bytes after the picture's end are ignored by the reader; only the size of the file differs.
        if (kind == QLatin1String("oversize"))
            QVERIFY(QFile(path).resize(RichBodyEdit::MaxPictureFileBytes + 1));
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    RichBodyEdit edit;
    edit.show();
    dropOn(edit, data);
    const QList<QTextImageFormat> found = pictures(*edit.document());
    QCOMPARE(found.size(), embedded ? 1 : 0);
    if (embedded)
        QVERIFY(samePicture(pictureOf(*edit.document(), found.first())));
    else
        QVERIFY(edit.document()->isEmpty());
}

void TestRichBody::hugePastedPictureIsScaledDown()
{
    QImage huge(10000, 5000, QImage::Format_RGB32);
    huge.fill(Qt::green);
    auto data = std::make_unique<QMimeData>();
    data->setImageData(huge);
    QGuiApplication::clipboard()->setMimeData(data.release());
    // Lets go of the test's share of the pixels, about 200 MB at 10000 x 5000 x 4 bytes; from here
    // on only the clipboard's data refers to them.
    huge = QImage();
    RichBodyEdit edit;
    QElapsedTimer timer;
    timer.start();
    PasteAsUnicode(edit);
    // A wide limit, as scaling and encoding so large a picture takes time on slow machines; it is
    // there to catch work that grows out of hand.
    QVERIFY(timer.elapsed() < 20000);
    const QList<QTextImageFormat> found = pictures(*edit.document());
    QCOMPARE(found.size(), 1);
    const QImage stored = pictureOf(*edit.document(), found[0]);
    // The longer side is brought down to MaxPictureSide and the 2:1 shape is kept, so the height
    // is half of it.
    QCOMPARE(stored.size(), QSize(RichBodyEdit::MaxPictureSide, RichBodyEdit::MaxPictureSide / 2));
}

void TestRichBody::tooDeepTablesAreNotPasted()
{
    QString deep;
    // One level more than MaxTableDepth. The paste is refused as a whole: even the x in the
    // outermost cell must not appear.
    for (int i = 0; i < BodyFormat::MaxTableDepth + 1; ++i)
        deep += QStringLiteral("<table><tr><td>x");
    auto data = std::make_unique<QMimeData>();
    data->setHtml(deep);
    QGuiApplication::clipboard()->setMimeData(data.release());
    RichBodyEdit edit;
    PasteAsUnicode(edit);
    QVERIFY(edit.document()->isEmpty());
}

// The column edit names what the user does after loading, an empty string meaning nothing, and
// kept tells whether the stored bytes must survive saving untouched.
void TestRichBody::bodyUnchangedSinceLoadIsNotRewritten_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("kept");
    // Not valid UTF-8: the byte EF opens a sequence of three bytes, and the v after it cannot
    // continue one.
    const QByteArray unreadable("<html><body><p>na\xefve</p></body></html>");
    // Readable, though not as this program writes bodies: a rewrite would change the bytes.
    const QByteArray foreign("<html><body><p>Kept <blink>as</blink> it is</p></body></html>");
    QTest::newRow("unreadable, not edited") << unreadable << QString() << true;
    // Choosing a style without typing changes only the format for the next text, not the document,
    // so it does not count as an edit.
    QTest::newRow("unreadable, style chosen only") << unreadable << QStringLiteral("style") << true;
    QTest::newRow("unreadable, typed in") << unreadable << QStringLiteral("type") << false;
    QTest::newRow("unreadable, background set") << unreadable << QStringLiteral("background") << false;
    QTest::newRow("unreadable, pasted into") << unreadable << QStringLiteral("paste") << false;
    QTest::newRow("readable, not edited") << foreign << QString() << true;
    QTest::newRow("readable, typed in") << foreign << QStringLiteral("type") << false;
}

void TestRichBody::bodyUnchangedSinceLoadIsNotRewritten()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, edit);
    QFETCH(bool, kept);
    TableRow added(*m_dm, QStringLiteral("TModule"));
    QVERIFY(added.open(QStringLiteral("ModuleID"), -1));
    added.setField(QStringLiteral("TypeID"), QStringLiteral("1"));
    // Written as raw bytes, because saving through an editor would store them in the program's own
    // form.
    added.setField(QStringLiteral("ModuleContent"), stored);
    QVERIFY(added.post());
    const qint64 id = added.rowId();

    RichBodyEdit body;
    body.show();
    {
        TableRow row(*m_dm, QStringLiteral("TModule"));
        QVERIFY(row.open(QStringLiteral("ModuleID"), id));
        // The result is not checked, since this call is meant to fail for the unreadable rows; the
        // comparison with probe below covers both cases.
        LoadBodyFromField(body, row, QStringLiteral("ModuleContent"));
    }
    BodyDocument probe;
    // A separate document decides whether the bytes can be read, so the test data needs no column
    // for it. The editor must agree, and must show a placeholder exactly when the body is
    // unreadable.
    const bool readable = BodyFormat::fromBytes(probe, stored);
    QCOMPARE(body.holdsUnreadableBody(), !readable);
    QCOMPARE(body.placeholderText().isEmpty(), readable);
    if (edit == QLatin1String("style")) {
        body.applyTextStyle(1);
    } else if (edit == QLatin1String("type")) {
        QTest::keyClicks(&body, QStringLiteral("Fresh"));
    } else if (edit == QLatin1String("background")) {
        body.setBackgroundColor(Qt::yellow);
    } else if (edit == QLatin1String("paste")) {
        QMimeData data;
        data.setText(QStringLiteral("Fresh"));
        QVERIFY(body.insertContent(&data));
    }

    TableRow row(*m_dm, QStringLiteral("TModule"));
    QVERIFY(row.open(QStringLiteral("ModuleID"), id));
    // Saving reports success even when the bytes are to stay as they are, so a caller need not
    // treat an unchanged body specially.
    QVERIFY(SaveBodyToField(body, row, QStringLiteral("ModuleContent")));
    QVERIFY(row.post());
    // Read over a second connection, past TableRow and the editor, so that the comparison is with
    // the bytes in the file.
    const UnreadableBodies::RawField after =
        UnreadableBodies::rawField(m_dm->databasePath(), "TModule", "ModuleContent", "ModuleID", id);
    QCOMPARE(after.type, QStringLiteral("blob"));
    if (kept) {
        QCOMPARE(after.bytes, stored);
    } else {
        // After a real edit the field holds what the editor shows now, and the body no longer
        // counts as unreadable.
        QCOMPARE(after.bytes, BodyFormat::toBytes(*body.document()));
        QVERIFY(!body.holdsUnreadableBody());
        QVERIFY(body.placeholderText().isEmpty());
    }
}

void TestRichBody::templateHintGivesWayToTheFirstKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("typing replaces it") << "Budget"
                                        << "Budget";
    // The character \b only marks this row; the test turns it into a press of the Backspace key.
    QTest::newRow("Backspace takes it away") << "\b"
                                             << "";
}

void TestRichBody::templateHintGivesWayToTheFirstKey()
{
    QFETCH(QString, typed);
    QFETCH(QString, left);
    // A template as stored: its hint survives the trip to the database and back.
    BodyDocument source;
    BodyFormat::prepare(source);
    // The hint is the second paragraph, an anchor named "prompt" around italic text. The
    // paragraphs before and after show whether more than the hint is taken away.
    source.setHtml(QStringLiteral("<p>Goal</p><p><a name=\"prompt\"><i>Say why we meet</i></a></p><p>Notes</p>"));
    RichBodyEdit edit;
    // The trip is made in memory with toBytes and fromBytes; the anchor's name has to survive it
    // for the hint to be known as one.
    QVERIFY(BodyFormat::fromBytes(*edit.document(), BodyFormat::toBytes(source)));
    QTextCursor cursor(edit.document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 4); // clicked inside the hint
    edit.setTextCursor(cursor);
    // The first key decides: Backspace only removes the hint, while a letter removes it and then
    // goes in itself.
    if (typed == QLatin1String("\b"))
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, typed);
    const QTextBlock block = edit.document()->findBlockByNumber(1);
    // With the cursor four characters in, an ordinary Backspace would take one letter and typing
    // would split the hint. Here nothing of "Say why we meet" may remain.
    QCOMPARE(block.text(), left);
    // The new text must not inherit the hint's italics. After Backspace the block is empty and has
    // no run to ask.
    if (!left.isEmpty())
        QVERIFY(!block.begin().fragment().charFormat().fontItalic());
    QCOMPARE(edit.document()->findBlockByNumber(0).text(), QStringLiteral("Goal"));
    QCOMPARE(edit.document()->findBlockByNumber(2).text(), QStringLiteral("Notes"));
    // Text of the user's own is typed into as always.
    QTest::keyClicks(&edit, QStringLiteral("!"));
    // The hint gives way once only: "!" is added to "Budget" and does not replace it, and after
    // Backspace it stands alone.
    QCOMPARE(edit.document()->findBlockByNumber(1).text(), left + QLatin1Char('!'));
}

// The moc file has to be included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestRichBody)
#include "tst_richbody.moc"
