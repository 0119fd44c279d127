/*
 * Converts rich-text documents to UTF-8 HTML and back. Loading checks encoding, start, end and
 * table nesting on the text before Qt parses it, then measures the nesting again in the finished
 * document. BodyDocument adds a limit on resources: only images embedded as data: URIs are loaded.
 */
#include "shared/BodyFormat.h"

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
    // Compares a prefix only, so "table" also matches a tag with attributes. The size check covers
    // a text that ends inside the tag.
    return text.size() - at >= tag.size() && text.mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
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
    // Only frames that are tables add a level: a table inside a cell of another gives 2, and a
    // root frame without tables gives 0.
    return deepest + (qobject_cast<const QTextTable*>(&frame) ? 1 : 0);
}

int tableDepth(QStringView html)
{
    int depth = 0;
    int deepest = 0;
    qsizetype at = 0;
    // Scans for tags without building a document. For "<table><tr><td><table>" depth goes to 1,
    // stays there for the row and cell, then reaches 2.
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
            // A stray closing tag must not push the depth below zero, or later tables would be
            // counted too low.
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

bool fromBytes(QTextDocument& document, const QByteArray& bytes, QString* error)
{
    // The document is emptied before any check, so each early return below leaves it empty.
    prepare(document);
    document.clear();
    if (bytes.isEmpty())
        return true;
    // Stateless makes a character cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        fail(error, QStringLiteral("the stored body is not UTF-8 text"));
        return false;
    }
    const QStringView trimmed = QStringView(text).trimmed();
    const QStringView head = trimmed.left(512);
    // The html tag need not come first, since a doctype may precede it, but it must begin within
    // the first 512 characters.
    if (!head.startsWith(u'<') || !head.contains(QLatin1StringView("<html"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("the stored body is not a rich-text document"));
        return false;
    }
    if (!trimmed.endsWith(QLatin1StringView("</html>"), Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("the stored body is cut short"));
        return false;
    }
    // Checked before setHtml(), so a body whose tags already nest too deep is never laid out as a
    // document.
    if (tableDepth(trimmed) > MaxTableDepth) {
        fail(error, QStringLiteral("the stored body nests tables more than %1 deep").arg(MaxTableDepth));
        return false;
    }
    document.setHtml(text);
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
    // Other image addresses and other resource types give an empty value, so opening a body reads
    // no outside file.
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String("data"))
        return QTextDocument::loadResource(type, name);
    return {};
}
