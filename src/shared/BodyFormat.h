#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

class QTextDocument;

/// The stored form of rich-text bodies: UTF-8 HTML of the whole document, images embedded as data: URIs.
namespace BodyFormat {
/// The default font of every body document; fixed so that a save and a load give the same document.
QFont defaultFont();
/// Prepares a document for body text: the fixed default font.
void prepare(QTextDocument& document);
/// The stored bytes of a document.
QByteArray toBytes(const QTextDocument& document);
/// Loads stored bytes; an empty field gives an empty document. False, with a reason, for bytes that are
/// not a body; the document is then left empty.
bool fromBytes(QTextDocument& document, const QByteArray& bytes, QString* error = nullptr);
} // namespace BodyFormat
