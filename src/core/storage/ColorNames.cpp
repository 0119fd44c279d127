/*
 * Converts colour values to and from settings text, and into colours Qt can paint with. One table
 * of names serves both text directions: reading looks for a matching name, writing for a matching
 * value, and both fall back to numbers. Painting bypasses the table: plain values are split into
 * channels, while system colours are looked up in the palette on each call, so a stored system
 * colour follows palette changes.
 */
#include "core/storage/ColorNames.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {
// Marker in the top byte; the system colour's number sits in the low byte, so clBtnFace (15) is
// 0xFF00000F.
constexpr ColorValue kSystemColor = 0xFF000000u;

struct NamedColor
{
    const char* name;
    ColorValue value;
};

// Plain colours, then the system colours by their number.
constexpr std::array kNamedColors{
    NamedColor{"clBlack", 0x000000},
    NamedColor{"clMaroon", 0x000080},
    NamedColor{"clGreen", 0x008000},
    NamedColor{"clOlive", 0x008080},
    NamedColor{"clNavy", 0x800000},
    NamedColor{"clPurple", 0x800080},
    NamedColor{"clTeal", 0x808000},
    NamedColor{"clGray", 0x808080},
    NamedColor{"clSilver", 0xC0C0C0},
    NamedColor{"clRed", 0x0000FF},
    NamedColor{"clLime", 0x00FF00},
    NamedColor{"clYellow", 0x00FFFF},
    NamedColor{"clBlue", 0xFF0000},
    NamedColor{"clFuchsia", 0xFF00FF},
    NamedColor{"clAqua", 0xFFFF00},
    NamedColor{"clWhite", 0xFFFFFF},
    NamedColor{"clMoneyGreen", 0xC0DCC0},
    NamedColor{"clSkyBlue", 0xF0CAA6},
    NamedColor{"clCream", 0xF0FBFF},
    NamedColor{"clMedGray", 0xA4A0A0},
    NamedColor{"clScrollBar", kSystemColor | 0},
    NamedColor{"clBackground", kSystemColor | 1},
    NamedColor{"clActiveCaption", kSystemColor | 2},
    NamedColor{"clInactiveCaption", kSystemColor | 3},
    NamedColor{"clMenu", kSystemColor | 4},
    NamedColor{"clWindow", kSystemColor | 5},
    NamedColor{"clWindowFrame", kSystemColor | 6},
    NamedColor{"clMenuText", kSystemColor | 7},
    NamedColor{"clWindowText", kSystemColor | 8},
    NamedColor{"clCaptionText", kSystemColor | 9},
    NamedColor{"clActiveBorder", kSystemColor | 10},
    NamedColor{"clInactiveBorder", kSystemColor | 11},
    NamedColor{"clAppWorkSpace", kSystemColor | 12},
    NamedColor{"clHighlight", kSystemColor | 13},
    NamedColor{"clHighlightText", kSystemColor | 14},
    NamedColor{"clBtnFace", kSystemColor | 15},
    NamedColor{"clBtnShadow", kSystemColor | 16},
    NamedColor{"clGrayText", kSystemColor | 17},
    NamedColor{"clBtnText", kSystemColor | 18},
    NamedColor{"clInactiveCaptionText", kSystemColor | 19},
    NamedColor{"clBtnHighlight", kSystemColor | 20},
    NamedColor{"cl3DDkShadow", kSystemColor | 21},
    NamedColor{"cl3DLight", kSystemColor | 22},
    NamedColor{"clInfoText", kSystemColor | 23},
    NamedColor{"clInfoBk", kSystemColor | 24},
};

QColor systemColor(ColorValue index)
{
    // Without a QGuiApplication, as in a console program, there is no application palette to ask,
    // so one is derived from a light grey.
    const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                 ? QGuiApplication::palette()
                                 : QPalette(QColor(0xF0, 0xF0, 0xF0));
    // Several numbers share a palette role, and any number not listed, even one above 24, gets the
    // button colour.
    switch (index) {
    case 1:
    case 12:
        return QColor(0xAB, 0xAB, 0xAB);
    case 5:
        return palette.color(QPalette::Base);
    case 7:
    case 8:
    case 9:
    case 18:
        return palette.color(QPalette::WindowText);
    case 13:
        return palette.color(QPalette::Highlight);
    case 14:
        return palette.color(QPalette::HighlightedText);
    case 16:
    case 17:
    case 21:
        return palette.color(QPalette::Dark);
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::Button);
    }
}
} // namespace

ColorValue colorFromText(const QString& text, ColorValue def)
{
    const QString trimmed = text.trimmed();
    for (const NamedColor& named : kNamedColors) {
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.value;
    }
    bool ok = false;
    ColorValue value = 0;
    // The decimal branch is signed: "-16777201" wraps to 0xFF00000F, clBtnFace. A lone "$", empty
    // text or a number out of range leaves ok false, so def is returned.
    if (trimmed.startsWith(QLatin1Char('$')) && trimmed.size() > 1)
        value = trimmed.mid(1).toUInt(&ok, 16);
    else if (!trimmed.isEmpty())
        value = static_cast<ColorValue>(trimmed.toInt(&ok, 10));
    return ok ? value : def;
}

QString colorToText(ColorValue color)
{
    // A named value loses its numeric spelling: "$000000FF" is loaded as 0x0000FF and saved as
    // "clRed".
    for (const NamedColor& named : kNamedColors) {
        if (named.value == color)
            return QLatin1String(named.name);
    }
    // Zero-padded to eight digits, so 0x1234AB gives "$001234AB", which colorFromText reads back
    // to the same value.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

QColor toQColor(ColorValue color)
{
    // All eight top bits must be set; any other top byte is ignored and the value is painted as a
    // plain colour.
    if ((color & kSystemColor) == kSystemColor)
        return systemColor(color & 0xFFu);
    // Red is the lowest byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}
