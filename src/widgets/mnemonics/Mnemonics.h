#pragma once

#include <QStringList>

class QMenu;
class QMenuBar;

/// Access keys for menus, chosen at run time from the captions as they are after translation. A key a caption
/// names itself stays when no earlier caption has it; any other caption gets a letter or digit of its own: the
/// first free one that starts a word, else any free one inside it; a caption with no free Latin letter or digit
/// (Chinese, for one) gets one appended as "(&X)".
namespace Mnemonics {
/// The captions with their access keys, all different. "&&" stays a plain "&".
QStringList assign(const QStringList& captions);
/// The caption without its access key: "&File" gives "File", "文件(&F)" gives "文件".
QString strip(const QString& caption);
/// The menus of the bar, and the items of each menu and of its submenus, get their access keys.
void assign(QMenuBar& bar);
void assign(QMenu& menu);
} // namespace Mnemonics
