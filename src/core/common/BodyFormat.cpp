#include "core/common/BodyFormat.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <QStringDecoder>
#include <QUrl>

namespace BodyFormat {
namespace {
void fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

bool startsWithTag(QStringView text, qsizetype at, QLatin1StringView tag)
{
    return text.size() - at >= tag.size() && text.mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
}

/// Whether a picture tag gives a size Qt's layout may not finish with in nested table cells: a width or height
/// of nothing (no value, zero or less), or one of the two alone.
bool hasOddPictureSize(const QString& html)
{
    static const QRegularExpression kPicture(QStringLiteral("<img\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kWidth(QStringLiteral("\\bwidth\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kHeight(QStringLiteral("\\bheight\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kEmpty(QStringLiteral("\\b(width|height)\\b(?!\\s*=\\s*[\"']?\\s*\\+?0*[1-9])"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& picture : kPicture.globalMatch(html)) {
        const QStringView tag = picture.capturedView();
        if (kWidth.match(tag).hasMatch() != kHeight.match(tag).hasMatch() || kEmpty.match(tag).hasMatch())
            return true;
    }
    return false;
}

/// Whether the picture a name gives can be shown: a data: URL whose bytes are a picture. Other names are never
/// read (a body from elsewhere must not make the program open the files it names).
bool showsPicture(const QString& name)
{
    if (!name.startsWith(QLatin1StringView("data:"), Qt::CaseInsensitive))
        return false;
    const qsizetype comma = name.indexOf(u',');
    if (comma < 0)
        return false;
    const bool base64 = name.left(comma).endsWith(QLatin1StringView(";base64"), Qt::CaseInsensitive);
    const QByteArray payload = name.mid(comma + 1).toLatin1();
    const QImage image =
        QImage::fromData(base64 ? QByteArray::fromBase64(payload) : QUrl::fromPercentEncoding(payload).toLatin1());
    return !image.isNull();
}

/// Mends picture sizes Qt's layout may not finish with: a size of nothing is dropped (the picture shows at its
/// own size), and a picture that cannot be shown with one side given gets the other side the same.
void mendPictureSizes(QTextDocument& document)
{
    QList<std::pair<int, QTextImageFormat>> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat picture = fragment.charFormat().toImageFormat();
            bool changed = false;
            for (const int property : {int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight)}) {
                if (picture.hasProperty(property) && !(picture.doubleProperty(property) > 0)) {
                    picture.clearProperty(property);
                    changed = true;
                }
            }
            const bool width = picture.hasProperty(QTextFormat::ImageWidth);
            if (width != picture.hasProperty(QTextFormat::ImageHeight) && !showsPicture(picture.name())) {
                if (width)
                    picture.setHeight(picture.width());
                else
                    picture.setWidth(picture.height());
                changed = true;
            }
            if (changed)
                changes.append({fragment.position(), picture});
        }
    }
    for (const auto& [position, picture] : std::as_const(changes)) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture);
    }
}
} // namespace

QFont defaultFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(10);
    return font;
}

void prepare(QTextDocument& document)
{
    document.setDefaultFont(defaultFont());
}

QByteArray toBytes(const QTextDocument& document)
{
    return document.toHtml().toUtf8();
}

int documentTableDepth(const QTextFrame& frame)
{
    int deepest = 0;
    for (const QTextFrame* child : frame.childFrames())
        deepest = std::max(deepest, documentTableDepth(*child));
    return deepest + (qobject_cast<const QTextTable*>(&frame) ? 1 : 0);
}

int tableDepth(QStringView html)
{
    int depth = 0;
    int deepest = 0;
    qsizetype at = 0;
    while ((at = html.indexOf(u'<', at)) >= 0) {
        ++at;
        if (startsWithTag(html, at, QLatin1StringView("table"))) {
            deepest = std::max(deepest, ++depth);
        } else if (depth == 0 && (startsWithTag(html, at, QLatin1StringView("td")) ||
                                  startsWithTag(html, at, QLatin1StringView("th")) ||
                                  startsWithTag(html, at, QLatin1StringView("tr")))) {
            // A cell outside any table makes the reader open a table of its own around what follows.
            deepest = std::max(deepest, ++depth);
        } else if (startsWithTag(html, at, QLatin1StringView("/table"))) {
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

bool fromBytes(QTextDocument& document, const QByteArray& bytes, QString* error)
{
    prepare(document);
    document.clear();
    if (bytes.isEmpty())
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        fail(error, QStringLiteral("the stored body is not UTF-8 text"));
        return false;
    }
    const QStringView trimmed = QStringView(text).trimmed();
    const QStringView head = trimmed.left(512);
    if (!head.startsWith(u'<') || !head.contains(QLatin1StringView("<html"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("the stored body is not a rich-text document"));
        return false;
    }
    if (!trimmed.endsWith(QLatin1StringView("</html>"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("the stored body is cut short"));
        return false;
    }
    if (tableDepth(trimmed) > MaxTableDepth) {
        fail(error, QStringLiteral("the stored body nests tables more than %1 deep").arg(MaxTableDepth));
        return false;
    }
    if (hasOddPictureSize(text)) {
        // Mended in a document that is never laid out, then taken over whole.
        QTextDocument scratch;
        scratch.setHtml(text);
        mendPictureSizes(scratch);
        document.setHtml(scratch.toHtml());
    } else {
        document.setHtml(text);
    }
    // The reader may still nest deeper than the tags say; a body deeper than allowed could not be read back.
    if (documentTableDepth(*document.rootFrame()) > MaxTableDepth) {
        document.clear();
        fail(error, QStringLiteral("the stored body nests tables more than %1 deep").arg(MaxTableDepth));
        return false;
    }
    return true;
}
} // namespace BodyFormat

BodyDocument::BodyDocument(QObject* parent) : QTextDocument(parent)
{
    BodyFormat::prepare(*this);
}

QVariant BodyDocument::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("data"))
        return QTextDocument::loadResource(type, name);
    return {};
}
