#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTextDocument>

class QTextFrame;

/// The stored form of rich-text bodies: UTF-8 HTML of the whole document, images embedded as data: URIs.
namespace BodyFormat {
/// Deepest nesting of tables a body may hold. Laying out nested tables costs about twice as much per
/// level, so deeper documents would freeze the editor; they are refused as not being bodies.
inline constexpr int MaxTableDepth = 8;

/// The default font of every body document; fixed so that a save and a load give the same document.
QFont defaultFont();
/// Prepares a document for body text: the fixed default font.
void prepare(QTextDocument& document);
/// The stored bytes of a document.
QByteArray toBytes(const QTextDocument& document);
/// Loads stored bytes; an empty field gives an empty document. False, with a reason, for bytes that are
/// not a body (not UTF-8, not an HTML document, cut short, tables nested too deep); the document is then
/// left empty.
bool fromBytes(QTextDocument& document, const QByteArray& bytes, QString* error = nullptr);
/// Deepest table nesting of an HTML text (0 when it has no table); a cell outside any table counts as the
/// table the reader makes around it.
int tableDepth(QStringView html);
/// Deepest table nesting of a document's frames.
int documentTableDepth(const QTextFrame& frame);
} // namespace BodyFormat

/// A document for body text. Pictures come only from data: URIs inside the document: links to files or
/// web addresses are never read, so a stored or pasted body cannot make the program open anything.
class BodyDocument final : public QTextDocument
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BodyDocument)

public:
    explicit BodyDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
