/*
 * Finds icons by name, in the desktop theme first and then among SVG drawings compiled in as
 * resources. A drawing's text is loaded into an icon engine, which puts in the palette's colour
 * and renders it when pixels are needed. Rendered pixmaps go through the shared QPixmapCache, so
 * repeated painting costs a lookup. The resources must be registered before a drawing is opened,
 * so the functions that read them do that first.
 */
#include "widgets/pictures/Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

// Stands outside any namespace because Q_INIT_RESOURCE declares a function that must be found in
// the global one.
static void initPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace {
const QString kFolder = QStringLiteral(":/pictures/");
const QString kApplicationId = QStringLiteral("org.daycairn.Daycairn");

QColor strokeColour(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    default:
        return palette.color(QPalette::Active, QPalette::ButtonText);
    }
}

// Draws one of our line pictures with its strokes in the palette colour of the mode, at whatever size is asked.
class OwnPictureEngine final : public QIconEngine
{
public:
    OwnPictureEngine(QString name, QByteArray svg) : m_name(std::move(name)), m_svg(std::move(svg)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Renders in device pixels and draws into the logical rect: 16 by 16 at ratio 2 asks for a
        // 32 by 32 pixmap, which stays sharp.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QColor colour = strokeColour(mode);
        // The key holds the colour instead of the mode, so modes of equal colour share a pixmap
        // and a changed palette does not find the old one.
        const QString key = QStringLiteral("daycairn-picture:%1:%2x%3:%4")
                                .arg(m_name)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(colour.rgba());
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        // The colour goes into a copy, since m_svg must keep its placeholder for the next colour.
        QByteArray svg = m_svg;
        svg.replace("currentColor", colour.name().toLatin1());
        QSvgRenderer renderer(svg);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
        painter.end();
        cached = QPixmap::fromImage(image);
        QPixmapCache::insert(key, cached);
        return cached;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("DaycairnPicture"); }
    QIconEngine* clone() const override { return new OwnPictureEngine(m_name, m_svg); }

private:
    QString m_name;
    QByteArray m_svg;
};
} // namespace

namespace Pictures {
QIcon icon(const QString& name, const QString& ownFallback)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QIcon own = ownIcon(name);
    // The fallback name is looked up among our own drawings only, not in the theme.
    return own.isNull() && !ownFallback.isEmpty() ? ownIcon(ownFallback) : own;
}

QIcon ownIcon(const QString& name)
{
    initPictureResources();
    QFile file(kFolder + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    return QIcon(new OwnPictureEngine(name, file.readAll()));
}

QStringList ownNames()
{
    initPictureResources();
    QStringList names;
    // Cuts off the four characters of .svg, so edit-cut.svg becomes edit-cut. Drawings in
    // subfolders are not listed.
    for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}

QIcon applicationIcon()
{
    initPictureResources();
    // The shipped drawing is loaded by path, not through OwnPictureEngine, so it keeps its own
    // colours.
    return QIcon::fromTheme(kApplicationId, QIcon(QStringLiteral(":/pictures/application/%1.svg").arg(kApplicationId)));
}
} // namespace Pictures
