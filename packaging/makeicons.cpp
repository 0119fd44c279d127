// Renders the application icon's SVG to the PNG sizes of the hicolor theme: makeicons SVG OUTPUT_FOLDER NAME.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program's own name is counted, so three arguments make 4. Wrong usage exits with 2, a
    // failed read or write with 1.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: makeicons SVG OUTPUT_FOLDER NAME\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "makeicons: %s is not a drawing\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %2 marks take the same number: size 48 gives OUTPUT_FOLDER/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without this, whatever the drawing leaves
        // uncovered would show garbage.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString file = folder + QLatin1Char('/') + args.at(3) + QStringLiteral(".png");
        // mkpath also succeeds for a folder that exists, so a rerun overwrites the icons. A
        // failure stops here and leaves the smaller sizes already written.
        if (!QDir().mkpath(folder) || !image.save(file)) {
            std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
