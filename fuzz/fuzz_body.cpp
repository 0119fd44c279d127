// The body loader: the input is a stored body as the database holds it.
#include "FuzzSupport.h"
#include "core/common/BodyFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Documents lay out text with fonts, which needs a GUI application; no screen is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BodyDocument document;
    if (!BodyFormat::fromBytes(document, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    // The editor lays the body out at once; a body it loads must not freeze that.
    document.setTextWidth(600);
    document.documentLayout()->documentSize();

    // What the program saves it must be able to load again, or the next load would refuse the user's body.
    const QByteArray saved = BodyFormat::toBytes(document);
    BodyDocument reloaded;
    QString error;
    if (!BodyFormat::fromBytes(reloaded, saved, &error)) {
        std::fprintf(stderr, "a saved body does not load: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
