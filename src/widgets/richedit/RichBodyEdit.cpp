/*
 * Implements a rich-text editor whose content is meant to carry its own pictures. Pasted and
 * dropped material passes through insertContent, which takes HTML by way of a scratch document and
 * turns picture files into data: addresses. A record of the loaded bytes, their readability and
 * any later change lives beside the document and is reset by clearBody. Text and paragraph styles
 * come from a table that the caller may replace. Event handlers add table navigation, template
 * hints, word selection and page-break lines to what QTextEdit does.
 */
#include "widgets/richedit/RichBodyEdit.h"

#include "core/common/BodyFormat.h"
#include "widgets/palette/PaletteColors.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Reads the number as 0xRRGGBB and makes an opaque colour: 0x800000 is red 128 with no green or
// blue.
QColor NamedColor(int rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

// Climbs from the innermost frame to the root and counts the tables passed: 0 in plain text, 2 in
// a table that stands in a cell of another.
int tableDepthAt(const QTextCursor& cursor)
{
    int depth = 0;
    for (QTextFrame* frame = cursor.currentFrame(); frame; frame = frame->parentFrame()) {
        if (qobject_cast<QTextTable*>(frame))
            ++depth;
    }
    return depth;
}

// Pictures of pasted or dropped HTML must already be inside it: data: URIs stay, anything else (local
// files, web addresses, relative names) is dropped unread, so that a web page cannot make the editor
// read the user's files or wait on a pipe.
// Removes the pictures that name an outside address (they are never fetched); the number removed. A single
// such picture is replaced by standIn when there is one: a browser copying a picture gives its web
// address in the HTML and the picture itself beside it.
int dropOutsidePictures(QTextDocument& document, const QImage& standIn)
{
    struct Found
    {
        int position;
        int length;
    };
    // The places are collected first and edited afterwards, because changing the text while
    // walking through its blocks and fragments would upset the iterators.
    QList<Found> outside;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() &&
                QUrl(fragment.charFormat().toImageFormat().name()).scheme() != QLatin1String("data"))
                outside.append({fragment.position(), fragment.length()});
        }
    }
    if (outside.size() == 1 && !standIn.isNull()) {
        QTextCursor cursor(&document);
        cursor.setPosition(outside.front().position);
        cursor.setPosition(outside.front().position + outside.front().length, QTextCursor::KeepAnchor);
        QSize shown;
        QTextImageFormat picture;
        picture.setName(RichBodyEdit::embedImage(standIn, &shown));
        picture.setWidth(shown.width());
        picture.setHeight(shown.height());
        cursor.insertImage(picture);
        // The picture was replaced and not lost, so nothing is reported as left out.
        return 0;
    }
    // Works from the last place to the first so that the positions still to come stay right. With
    // pictures at 3 and 10, removing the one at 3 first would move the other to 9.
    for (qsizetype i = outside.size() - 1; i >= 0; --i) {
        QTextCursor cursor(&document);
        cursor.setPosition(outside[i].position);
        cursor.setPosition(outside[i].position + outside[i].length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return int(outside.size());
}

} // namespace

// Returns the contents of a regular file of at most limit bytes. Refusal gives an empty array and
// a reason in error; an empty file also gives an empty array but leaves error untouched. A caller
// must therefore start with an empty error string and look at that, not at the bytes.
QByteArray RichBodyEdit::readRegularFile(const QString& path, qint64 limit, QString* error)
{
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QByteArray();
    };
#ifdef Q_OS_UNIX
    // Checked before opening, so that opening has no effect on a device, and again on the open file,
    // which is opened without waiting in case it was replaced by a pipe meanwhile.
    const QByteArray native = QFile::encodeName(path);
    // stat follows symbolic links, so a link to a regular file is accepted.
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0)
        return refuse(RichBodyEdit::tr("the file does not exist"));
    if (!S_ISREG(info.st_mode))
        return refuse(RichBodyEdit::tr("it is not a regular file"));
    if (info.st_size > limit)
        return refuse(RichBodyEdit::tr("the file is larger than %1 MB").arg(limit / (1024 * 1024)));
    // O_NOCTTY keeps a terminal from becoming the program's controlling one, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(RichBodyEdit::tr("the file cannot be opened"));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(RichBodyEdit::tr("it is not a regular file"));
    }
    QFile file;
    // Once this succeeds, the QFile owns the descriptor and closes it. If it fails, the descriptor
    // still has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(RichBodyEdit::tr("the file cannot be opened"));
    }
#else
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(RichBodyEdit::tr("the file does not exist"));
    if (!info.isFile())
        return refuse(RichBodyEdit::tr("it is not a regular file"));
    if (info.size() > limit)
        return refuse(RichBodyEdit::tr("the file is larger than %1 MB").arg(limit / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(RichBodyEdit::tr("the file cannot be opened"));
#endif
    // Asks for one byte more than allowed, so a file that grew after its size was checked is
    // noticed. With a limit of 10, reading 11 bytes means refusal, while 10 are accepted.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return refuse(RichBodyEdit::tr("the file is larger than %1 MB").arg(limit / (1024 * 1024)));
    return bytes;
}
// The position in each list is the style's number. Number 0 is the style that clearBody starts a
// new text with, so the plain one has to stay first. An invalid QColor stands for text without a
// colour of its own.
RichStyleTable RichStyleTable::starting()
{
    const QString arial = QStringLiteral("Arial");
    RichStyleTable table;
    table.textStyles = {
        {QStringLiteral("Normal text"), arial, 10, false, false, false, false, QColor(), false},
        {QStringLiteral("Heading"), arial, 10, true, false, false, false, NamedColor(0x0000FF), false},
        {QStringLiteral("Subheading"), arial, 10, true, false, false, false, NamedColor(0x000080), false},
        {QStringLiteral("Keywords"), arial, 10, false, true, false, false, NamedColor(0x800000), false},
        {QStringLiteral("Jump 1"), arial, 10, false, false, true, false, NamedColor(0x008000), true},
        {QStringLiteral("Jump 2"), arial, 10, false, false, true, false, NamedColor(0x008000), true},
    };
    table.paraStyles = {{QStringLiteral("Paragraph Style"), Qt::AlignLeft},
                        {QStringLiteral("Centered"), Qt::AlignHCenter}};
    return table;
}

// An unknown style number gives an empty format. Otherwise the format sets the same properties
// that findTextStyle compares, so a change to one method needs the same change in the other.
QTextCharFormat RichStyleTable::charFormat(int textStyle) const
{
    QTextCharFormat format;
    if (textStyle < 0 || textStyle >= textStyles.size())
        return format;
    const RichTextStyle& style = textStyles[textStyle];
    format.setFontFamilies({style.fontName});
    format.setFontPointSize(style.size);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikeOut);
    if (style.color.isValid())
        format.setForeground(style.color);
    else
        format.clearForeground();
    format.setAnchor(style.jump);
    return format;
}

// Returns the first style whose properties all match, or -1. Among equal styles the lower number
// wins: in the starting table Jump 1 and Jump 2 differ only in name, so both are found as 4.
int RichStyleTable::findTextStyle(const QTextCharFormat& format) const
{
    const QStringList families = format.fontFamilies().toStringList();
    // Without a foreground, Qt's default brush would report black. An invalid colour is used
    // instead, to match styles that have no colour of their own.
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
    for (qsizetype i = 0; i < textStyles.size(); ++i) {
        const RichTextStyle& style = textStyles[i];
        // value(0) gives an empty name when the format sets no font family, where indexing an
        // empty list would fail.
        if (families.value(0).compare(style.fontName, Qt::CaseInsensitive) == 0 &&
            qRound(format.fontPointSize()) == style.size && (format.fontWeight() >= QFont::Bold) == style.bold &&
            format.fontItalic() == style.italic && format.fontUnderline() == style.underline &&
            format.fontStrikeOut() == style.strikeOut && color == style.color && format.isAnchor() == style.jump)
            return int(i);
    }
    return -1;
}

// Used by the double click in addition to white space. Characters not listed, such as a hyphen or
// an apostrophe, count as part of a word.
QString RichBodyEdit::wordDelimiters()
{
    return QStringLiteral(".;,:(){}\"/\\");
}

// The order matters: the own style table is filled before clearBody, and the document is replaced
// before the signals are connected, since the connections belong to that one document.
RichBodyEdit::RichBodyEdit(QWidget* parent) : QTextEdit(parent)
{
    m_ownStyles = RichStyleTable::starting();
    setDocument(new BodyDocument(this));
    setAcceptRichText(true);
    setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    setAccessibleName(tr("Rich-text body"));
    clearBody();
    connect(document(), &QTextDocument::contentsChanged, this, &RichBodyEdit::followBackground);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // Only the first change after a load counts. It also takes away the notice about an
        // unreadable text, which no longer holds once the user writes.
        if (m_loadState == LoadState::None || m_changedSinceLoad)
            return;
        m_changedSinceLoad = true;
        setPlaceholderText(QString());
    });
}

// A key that writes in a template's hint takes the whole hint away first, and what is typed starts in the plain
// text of the body, not in the hint's italics. True when the key's work is done (erasing the hint).
bool RichBodyEdit::takePromptAway(const QKeyEvent& event)
{
    const bool erases = event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete;
    // Shift is allowed, as it makes capitals. Enter and Tab carry text that is not printable, so
    // they do not count as typing here.
    const bool types = !event.text().isEmpty() && event.text().front().isPrint() &&
                       !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    QTextCursor cursor = textCursor();
    if ((!erases && !types) || isReadOnly() || cursor.hasSelection())
        return false;
    // HTML keeps the mark on the first character only: the hint runs from its mark to the end of the paragraph.
    const QTextBlock block = cursor.block();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment mark = it.fragment();
        if (!mark.charFormat().anchorNames().contains(promptAnchor()))
            continue;
        // A caret before the mark writes ahead of the hint, which then stays.
        if (cursor.position() < mark.position())
            return false;
        // Starts from the hint's own format, so font, size and colour carry over; only the link,
        // the mark and the italics are taken off.
        QTextCharFormat plain = mark.charFormat();
        plain.setAnchor(false);
        plain.clearProperty(QTextFormat::AnchorName);
        plain.clearProperty(QTextFormat::FontItalic);
        cursor.setPosition(mark.position());
        // The block's length includes its paragraph separator. Leaving out that last place keeps
        // the next paragraph from being joined to this one.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setCharFormat(plain);
        setTextCursor(cursor);
        setCurrentCharFormat(plain);
        // Backspace and Delete have done their work by removing the hint. For a typed character
        // the answer is false, so keyPressEvent goes on and inserts it.
        return erases;
    }
    return false;
}

// The hint is dealt with first, since the typed character must land in the emptied paragraph. Keys
// other than Tab, and Tab outside a table, in a read-only text or with Ctrl or Alt, go to
// QTextEdit.
void RichBodyEdit::keyPressEvent(QKeyEvent* event)
{
    if (takePromptAway(*event)) {
        event->accept();
        return;
    }
    // In a table Tab goes on to the next cell (a new row after the last one) and Shift+Tab back.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    QTextCursor cursor = textCursor();
    QTextTable* table = cursor.currentTable();
    if (!tab || !table || isReadOnly() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    int row = cell.row();
    int column = cell.column();
    // Shift+Tab may arrive as Backtab or as Tab with the Shift modifier; both go back.
    if (event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier)) {
        // From the first column the caret wraps to the last column of the row above: in three
        // columns, (1, 0) goes to (0, 2). Before the first cell there is nowhere to go, and the
        // key is accepted without effect.
        if (--column < 0) {
            column = table->columns() - 1;
            --row;
        }
        if (row < 0) {
            event->accept();
            return;
        }
    } else {
        // Steps over the full width of a merged cell: from column 1 with a span of 2 in a table of
        // three columns, the sum is 3 and the caret goes to the next row.
        column += cell.columnSpan();
        if (column >= table->columns()) {
            column = 0;
            ++row;
        }
        // The new row makes the row index valid before cellAt uses it.
        if (row >= table->rows())
            table->appendRows(1);
    }
    setTextCursor(table->cellAt(row, column).firstCursorPosition());
    event->accept();
}

// Keeps the pointer and makes no copy, so the caller's table must stay alive while the editor uses
// it. Null goes back to the editor's own table.
void RichBodyEdit::setStyleTable(RichStyleTable* table)
{
    m_styles = table ? table : &m_ownStyles;
}

int RichBodyEdit::currentTextStyle() const
{
    return m_styles->findTextStyle(textCursor().charFormat());
}

// Numbers outside the table are ignored, which includes the -1 that currentTextStyle gives for
// unknown formats.
void RichBodyEdit::applyTextStyle(int textStyle)
{
    if (textStyle < 0 || textStyle >= m_styles->textStyles.size())
        return;
    QTextCursor cursor = textCursor();
    QTextCharFormat format = m_styles->charFormat(textStyle);
    if (!format.isAnchor())
        format.setAnchorHref(QString());
    // setCharFormat replaces the old format and does not merge, so marks that the style does not
    // define, such as a background colour, disappear from the selection.
    if (cursor.hasSelection())
        cursor.setCharFormat(format);
    setCurrentCharFormat(format);
}

// A paragraph style sets the alignment only; indents and spacing stay.
void RichBodyEdit::applyParaStyle(int paraStyle)
{
    if (paraStyle < 0 || paraStyle >= m_styles->paraStyles.size())
        return;
    setAlignment(m_styles->paraStyles[paraStyle].alignment);
}

// The load record is dropped first, so the change signal sent by clear finds LoadState::None and
// is not taken for an edit by the user. The first text style is set last, for what is typed into
// the emptied document.
void RichBodyEdit::clearBody()
{
    forgetLoadedBody();
    document()->clear();
    BodyFormat::prepare(*document());
    setCurrentCharFormat(m_styles->charFormat(0));
}

void RichBodyEdit::forgetLoadedBody()
{
    m_loadState = LoadState::None;
    m_changedSinceLoad = false;
    m_loadedBytes.clear();
    m_loadError.clear();
    setPlaceholderText(QString());
}

// Only records what was loaded; it does not put any text into the document. The document has to be
// filled before this call, because a later change to it counts as made since the load.
void RichBodyEdit::setLoadedBody(const QByteArray& bytes, bool readable, const QString& error)
{
    forgetLoadedBody();
    m_loadState = readable ? LoadState::Read : LoadState::Unreadable;
    m_loadedBytes = bytes;
    if (!readable) {
        m_loadError = error;
        // QTextEdit shows a placeholder only while the document is empty, so the stored text
        // itself is not touched by this notice.
        setPlaceholderText(tr("This text could not be read. It is kept as stored unless you write here."));
    }
}

// Returns the picture as a data: address, the kind that dropOutsidePictures keeps. Whatever format
// it came in, it is stored as PNG, which loses nothing. shownSize receives the size after any
// shrinking.
QString RichBodyEdit::embedImage(const QImage& image, QSize* shownSize)
{
    QImage picture = image;
    // The longer side is brought down to MaxPictureSide and the shape is kept: a picture twice as
    // wide as it is high ends at half of MaxPictureSide in height. Smaller pictures are not
    // enlarged.
    if (picture.width() > MaxPictureSide || picture.height() > MaxPictureSide)
        picture = picture.scaled(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (shownSize)
        *shownSize = picture.size();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QImage RichBodyEdit::readPictureFile(const QString& path, QString* error)
{
    // The reason is caught in a local string because error may be null, and because empty bytes
    // alone do not tell a refusal from an empty file.
    QString refused;
    QByteArray bytes = readRegularFile(path, MaxPictureFileBytes, &refused);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its stored orientation asks, which photographs from cameras often rely
    // on. It has to be set before read.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() && error)
        *error = tr("the file holds no picture");
    return image;
}

void RichBodyEdit::insertPicture(const QImage& image)
{
    if (image.isNull())
        return;
    QSize shown;
    const QString name = embedImage(image, &shown);
    // Registers the picture under the same name that the format uses, so the document finds it
    // without decoding the address. It is scaled only if embedImage shrank it, so that both have
    // the same size.
    document()->addResource(
        QTextDocument::ImageResource, QUrl(name),
        shown == image.size() ? image : image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    textCursor().insertImage(format);
}

// The line is a paragraph of its own with Qt's ruler property. The edit block makes the whole
// insertion one step for undo.
void RichBodyEdit::insertHorizontalLine()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    QTextBlockFormat line;
    line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    // Only an empty first paragraph is turned into the line itself; otherwise the line gets a new
    // paragraph after the caret.
    if (!cursor.block().text().isEmpty() || cursor.block().position() != 0)
        cursor.insertBlock(line);
    else
        cursor.setBlockFormat(line);
    // The explicit empty format matters: without it the new paragraph would inherit the ruler, and
    // the text typed next would have a line too.
    cursor.insertBlock(QTextBlockFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void RichBodyEdit::setPageBreak(bool on)
{
    QTextCursor cursor = textCursor();
    QTextBlockFormat format;
    format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    cursor.mergeBlockFormat(format);
    // The dashed line is drawn by paintEvent and is not part of the document, so the view is asked
    // to repaint.
    viewport()->update();
}

// Returns null and changes nothing if a count is below 1 or if the caret already stands in
// MaxTableDepth nested tables. Otherwise the caret goes into the first cell, ready for typing.
QTextTable* RichBodyEdit::insertBodyTable(int rows, int columns)
{
    QTextCursor cursor = textCursor();
    if (rows < 1 || columns < 1 || tableDepthAt(cursor) >= BodyFormat::MaxTableDepth)
        return nullptr;
    QTextTableFormat format;
    format.setCellSpacing(1);
    format.setCellPadding(2);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    return table;
}

// With a selection and no text, the selected words become the link. Given text replaces any
// selection. With neither, a single space carries the link, since a format needs at least one
// character to hold it.
void RichBodyEdit::insertHyperlink(const QString& text, const QString& target)
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format = cursor.charFormat();
    format.setAnchor(true);
    format.setAnchorHref(target);
    format.setFontUnderline(true);
    format.setForeground(NamedColor(0x0000FF));
    cursor.beginEditBlock();
    if (cursor.hasSelection() && text.isEmpty()) {
        cursor.mergeCharFormat(format);
    } else {
        cursor.insertText(text.isEmpty() ? QStringLiteral(" ") : text, format);
    }
    cursor.endEditBlock();
}

// The colour goes on the root frame, which encloses the whole document. An invalid colour removes
// the background.
void RichBodyEdit::setBackgroundColor(const QColor& color)
{
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    if (color.isValid())
        format.setBackground(color);
    else
        format.clearBackground();
    document()->rootFrame()->setFrameFormat(format);
    followBackground();
}

// Text without a colour of its own is drawn in the palette's text colour; on a body with a background colour of
// its own (a light one under a dark palette) it takes a colour that reads there. The document is not changed.
void RichBodyEdit::followBackground()
{
    // Asks for the palette the application gives this widget, not for the widget's own, which may
    // still hold the text colour chosen here earlier.
    const QPalette inherited = QApplication::palette(this);
    const QColor background = backgroundColor();
    const QColor text =
        background.isValid() ? PaletteColors::textOn(background, inherited) : inherited.color(QPalette::Text);
    // This runs after every change to the document, so the palette is set only when the colour
    // really differs.
    if (palette().color(QPalette::Text) == text)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Text, text);
    setPalette(own);
}

// A null picture removes the background. The brush is built from either a QPixmap or a QImage, as
// the loaded resource may be of either type.
void RichBodyEdit::setBackgroundPicture(const QImage& image)
{
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    if (image.isNull()) {
        format.clearBackground();
    } else {
        // The HTML writer names a background by finding its picture among the pictures the document
        // loaded itself, so the picture is loaded from its data: address rather than added.
        const QVariant loaded = document()->resource(QTextDocument::ImageResource, QUrl(embedImage(image)));
        if (loaded.userType() == QMetaType::QPixmap)
            format.setBackground(QBrush(loaded.value<QPixmap>()));
        else
            format.setBackground(QBrush(loaded.value<QImage>()));
    }
    document()->rootFrame()->setFrameFormat(format);
}

// A background that is a picture or a pattern gives an invalid colour, as having none does;
// followBackground then uses the inherited text colour.
QColor RichBodyEdit::backgroundColor() const
{
    const QBrush brush = document()->rootFrame()->frameFormat().background();
    return brush.style() == Qt::SolidPattern ? brush.color() : QColor();
}

// Tries HTML, then a picture, then files, then plain text, and says whether anything was inserted.
// HTML is final: if it is refused or turns out empty, the other forms are not tried.
bool RichBodyEdit::insertContent(const QMimeData* source)
{
    if (!source)
        return false;
    QTextCursor cursor = textCursor();
    if (source->hasHtml()) {
        const QString html = source->html();
        // The tables around the caret and those inside the HTML add up: at depth 1, HTML with two
        // nested levels would reach 3.
        if (tableDepthAt(cursor) + BodyFormat::tableDepth(html) > BodyFormat::MaxTableDepth)
            return false;
        // The HTML is parsed apart from the body, so the outside pictures are gone before any of
        // it reaches the user's text.
        BodyDocument scratch;
        scratch.setHtml(html);
        const QImage offered = source->hasImage() ? qvariant_cast<QImage>(source->imageData()) : QImage();
        const int left = dropOutsidePictures(scratch, offered);
        // Sent before the test for emptiness, so the user hears of left-out pictures even when
        // nothing else was pasted.
        if (left > 0)
            Q_EMIT picturesLeftOut(left);
        if (scratch.isEmpty())
            return false;
        cursor.insertFragment(QTextDocumentFragment(&scratch));
        setTextCursor(cursor);
        return true;
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // A picture that cannot be converted is passed over, and the files and the text are still
        // tried.
        if (!image.isNull()) {
            insertPicture(image);
            return true;
        }
    }
    // Files the user dropped or copied are read, pictures only; their names are not inserted instead.
    bool namesLocalFiles = false;
    if (source->hasUrls()) {
        bool inserted = false;
        // Makes the pictures of all the files one step for undo. The block belongs to the
        // document, so it also covers the cursors that insertPicture uses.
        cursor.beginEditBlock();
        for (const QUrl& url : source->urls()) {
            if (!url.isLocalFile())
                continue;
            // Set even when the file turns out not to hold a picture, so that its path is not
            // inserted as text below.
            namesLocalFiles = true;
            const QImage image = readPictureFile(url.toLocalFile());
            if (!image.isNull()) {
                insertPicture(image);
                inserted = true;
            }
        }
        cursor.endEditBlock();
        if (inserted)
            return true;
    }
    if (!namesLocalFiles && source->hasText() && !source->text().isEmpty()) {
        cursor.insertText(source->text());
        setTextCursor(cursor);
        return true;
    }
    return false;
}

// Looks only at the kinds of data on offer. insertContent may still refuse them, for instance for
// tables nested too deeply.
bool RichBodyEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasHtml() || source->hasImage() || source->hasText() || source->hasUrls());
}

// QTextEdit calls this for both paste and drop, so the two follow the same rules.
void RichBodyEdit::insertFromMimeData(const QMimeData* source)
{
    insertContent(source);
}

void RichBodyEdit::focusInEvent(QFocusEvent* event)
{
    // The base class finishes its work first, so receivers of the signal find the editor with its
    // focus already handled. The same holds in focusOutEvent.
    QTextEdit::focusInEvent(event);
    Q_EMIT entered();
}

void RichBodyEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    Q_EMIT left();
}

void RichBodyEdit::mousePressEvent(QMouseEvent* event)
{
    // A right click inside the selection keeps it for the context menu (cut, copy, merge cells); elsewhere
    // it moves the caret to the place clicked, so that the menu is built for that place.
    if (event->button() == Qt::RightButton) {
        const QTextCursor current = textCursor();
        const int at = cursorForPosition(event->position().toPoint()).position();
        // Both ends count as inside, so a click right at the edge of the selection keeps it too.
        const bool inside = current.hasSelection() && at >= current.selectionStart() && at <= current.selectionEnd();
        if (!inside)
            setTextCursor(cursorForPosition(event->position().toPoint()));
    }
    QTextEdit::mousePressEvent(event);
}

// Selects by the delimiters of wordDelimiters in place of Qt's own word rules. In "see
// foo-bar.txt", a double click on "foo" runs from 4 to 11 and selects "foo-bar".
void RichBodyEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    QTextCursor cursor = cursorForPosition(event->position().toPoint());
    const QString text = cursor.block().text();
    const QString delimiters = wordDelimiters();
    const auto delimiter = [&delimiters](QChar c) {
        // Pictures stand in the text as the object replacement character, so a word ends at them.
        return c.isSpace() || delimiters.contains(c) || c == QChar::ObjectReplacementCharacter;
    };
    int start = cursor.positionInBlock();
    int end = start;
    while (start > 0 && !delimiter(text.at(start - 1)))
        --start;
    while (end < text.size() && !delimiter(text.at(end)))
        ++end;
    // The click fell between delimiters or in an empty paragraph, so there is no word to select
    // and QTextEdit handles it.
    if (start == end) {
        QTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // start and end count from the beginning of the paragraph; adding its position gives places in
    // the document.
    const int base = cursor.block().position();
    cursor.setPosition(base + start);
    cursor.setPosition(base + end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    event->accept();
}

void RichBodyEdit::paintEvent(QPaintEvent* event)
{
    // The text is painted first, so the dashed lines lie on top of it.
    QTextEdit::paintEvent(event);
    // Page breaks are shown as a dashed line above the paragraph that starts a new page.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    // The layout works in document coordinates; subtracting the scroll positions gives places in
    // the viewport.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The policy is a set of flags, so the bit is tested and not the whole value.
        if (!(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            continue;
        const QRectF rect = layout->blockBoundingRect(block).translated(offset);
        if (rect.bottom() < 0 || rect.top() > viewport()->height())
            continue;
        painter.drawLine(QPointF(0, rect.top()), QPointF(viewport()->width(), rect.top()));
    }
}

// Takes the clipboard by the same order as any paste: HTML or a picture on it is preferred to
// plain text.
void PasteAsUnicode(RichBodyEdit& editor)
{
    editor.insertContent(QGuiApplication::clipboard()->mimeData());
}
