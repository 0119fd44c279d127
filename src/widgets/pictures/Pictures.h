#pragma once

#include <QIcon>
#include <QStringList>

/// Pictures of buttons and actions by their freedesktop icon names: the desktop theme's picture when the
/// theme has one, else our own drawing of that name, drawn in the palette's text colour so that it reads on
/// light and dark alike and stays sharp at any scale.
namespace Pictures {
/// The theme's picture of name, else our own drawing of it, else our own drawing of ownFallback.
QIcon icon(const QString& name, const QString& ownFallback = QString());
/// Our own drawing of name; a null icon when we have none.
QIcon ownIcon(const QString& name);
/// The names we have drawings of.
QStringList ownNames();
/// The application's icon: the installed one of the theme, else the shipped drawing.
QIcon applicationIcon();
} // namespace Pictures
