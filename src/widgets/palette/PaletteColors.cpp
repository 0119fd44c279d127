/*
 * Derives colours from a QPalette by measuring contrast, and builds one fixed dark palette.
 * Luminance feeds the contrast ratio, which the fill and text functions compare with ReadableRatio
 * to adjust a fill in small steps or to pick another text colour. isDark decides whether label
 * fills and accents are changed at all. Nothing is cached, so a caller asks again after the
 * palette changes.
 */
#include "widgets/palette/PaletteColors.h"

#include <algorithm>
#include <cmath>

namespace PaletteColors {
namespace {
// Text in the views should reach the WCAG AA ratio for body text.
constexpr qreal ReadableRatio = 4.5;

// Undoes the sRGB gamma of one channel from 0 to 1, with a straight line near black; 0x80, about
// 0.502, becomes about 0.216.
qreal channel(qreal value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Moves each channel from a towards b: share 0 gives a, 1 gives b. Alpha is not carried over, so
// the result is opaque.
QColor mix(const QColor& a, const QColor& b, qreal share)
{
    const auto part = [share](qreal x, qreal y) { return x + (y - x) * share; };
    return QColor::fromRgbF(float(part(a.redF(), b.redF())), float(part(a.greenF(), b.greenF())),
                            float(part(a.blueF(), b.blueF())));
}
} // namespace

QPalette darkPalette()
{
    const QColor window(0x2B, 0x2D, 0x30);
    const QColor base(0x1E, 0x1F, 0x22);
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor button(0x3A, 0x3C, 0x40);
    QPalette palette(text, button, button.lighter(140), button.darker(160), button.darker(130), text, text, base,
                     window);
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x28, 0x2B));
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0x7E, 0xCF));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    palette.setColor(QPalette::Link, QColor(0x7A, 0xB4, 0xF5));
    palette.setColor(QPalette::LinkVisited, QColor(0xB4, 0x96, 0xF0));
    // The constructor and the calls above set all colour groups alike, so the greyed texts must
    // come after them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return palette;
}

qreal luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(const QPalette& palette)
{
    return luminance(palette.color(QPalette::Base)) < luminance(palette.color(QPalette::Text));
}

QColor labelFill(const QColor& label, const QPalette& palette)
{
    if (!label.isValid() || !isDark(palette))
        return label;
    QColor fill = label.toHsl();
    // Keep the hue and most of the saturation; darken until the palette's text reads on it.
    fill.setHslF(fill.hslHueF(), std::min<float>(fill.hslSaturationF(), 0.6f), 0.32f);
    const QColor text = palette.color(QPalette::Text);
    // Lightness falls from 0.32 by 0.03 a step to 0.02 at the lowest, so the loop ends even when
    // the ratio is not reached.
    for (int step = 0; step < 10 && contrastRatio(fill, text) < ReadableRatio; ++step)
        fill.setHslF(fill.hslHueF(), fill.hslSaturationF(), std::max(0.0f, fill.lightnessF() - 0.03f));
    return fill.toRgb();
}

QColor textOn(const QColor& fill, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Text);
    if (contrastRatio(fill, text) >= ReadableRatio)
        return text;
    const QColor base = palette.color(QPalette::Base);
    const QColor best = contrastRatio(fill, base) > contrastRatio(fill, text) ? base : text;
    if (contrastRatio(fill, best) >= ReadableRatio)
        return best;
    // At luminance 0.18 black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23, about 4.57, so the
    // choice reads on either side of it.
    return luminance(fill) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor selectionFill(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Each pull below leaves 70 percent of the highlight's share: 0.35, 0.245, down to about 0.04
    // after six.
    QColor fill = mix(base, palette.color(QPalette::Highlight), 0.35);
    // A highlight close to the text's lightness would leave the text unreadable: pull it back towards the base.
    for (int step = 0; step < 6 && contrastRatio(fill, text) < ReadableRatio; ++step)
        fill = mix(fill, base, 0.3);
    return fill;
}

QColor shadedBase(const QPalette& palette, int percent)
{
    // With the dark palette and 8 percent, red goes from 30 to 30 + 200 * 0.08 = 46.
    return mix(palette.color(QPalette::Base), palette.color(QPalette::Text), percent / 100.0);
}

QColor accent(const QColor& color, const QPalette& palette)
{
    if (!isDark(palette))
        return color;
    QColor light = color.toHsl();
    light.setHslF(light.hslHueF(), light.hslSaturationF(), std::max(0.62f, light.lightnessF()));
    return light.toRgb();
}

} // namespace PaletteColors
