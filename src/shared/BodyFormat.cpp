#include "shared/BodyFormat.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace BodyFormat {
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

bool fromBytes(QTextDocument& document, const QByteArray& bytes, QString* error)
{
    prepare(document);
    document.clear();
    if (bytes.isEmpty())
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError() || !text.left(512).contains(QLatin1String("<html"), Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("the stored body is not a rich-text document");
        return false;
    }
    document.setHtml(text);
    return true;
}
} // namespace BodyFormat
