/*
 * Hands a URL to the desktop through QDesktopServices and returns its result.
 */
#include "shared/QtUrlOpener.h"

#include <QDesktopServices>

bool QtUrlOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
