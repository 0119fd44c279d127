#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

/// A colour as the settings files write it: 0x00BBGGRR for a plain colour, 0xFF0000nn for the
/// system colour number nn, so that names such as "clInfoText" survive a load and a save.
using ColorValue = std::uint32_t;

/// Reads a colour name ("clMaroon"), "$" followed by hexadecimal digits, or a decimal number;
/// def for any other text.
ColorValue colorFromText(const QString& text, ColorValue def);
/// The colour's name when it has one, else "$" and eight hexadecimal digits.
QString colorToText(ColorValue color);
/// The colour to paint with; system colours take the current palette's.
QColor toQColor(ColorValue color);
