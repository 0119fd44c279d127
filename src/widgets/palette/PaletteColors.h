#pragma once

#include <QColor>
#include <QPalette>

/// Colours the controls derive from the palette's roles, so that a dark palette gives readable dark views:
/// fills keep their meaning (a label's hue, a shaded free hour) and text is chosen for contrast against them.
namespace PaletteColors {

/// A dark palette for the Fusion style, as a dark desktop gives one; the screenshot tool and the tests use it.
QPalette darkPalette();

/// Relative luminance after WCAG 2, 0 for black to 1 for white.
qreal luminance(const QColor& color);
/// Contrast ratio after WCAG 2, 1 for equal colours to 21 for black on white.
qreal contrastRatio(const QColor& a, const QColor& b);
/// The palette's base is darker than its text: a dark look.
bool isDark(const QPalette& palette);

/// A label colour as the fill of an item: as stored on a light base; on a dark one the same hue made dark enough
/// for the palette's light text.
QColor labelFill(const QColor& label, const QPalette& palette);
/// Text on a fill: the palette's text when it reads well there, else whichever of text and base reads better.
QColor textOn(const QColor& fill, const QPalette& palette);
/// Chosen days and hours: the highlight mixed into the base, so that text keeps reading on it.
QColor selectionFill(const QPalette& palette);
/// Off-hours and days outside the month: the base moved a little towards the text.
QColor shadedBase(const QPalette& palette, int percent = 8);
/// A colour that marks something (the current time, an out-of-office stripe): its hue, made light on a dark base.
QColor accent(const QColor& color, const QPalette& palette);

} // namespace PaletteColors
