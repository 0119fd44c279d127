#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class LanguageStrings;
class ProgramSettings;

/// Puts the language of the program settings in effect for the whole program: the language strings, the
/// locale of month and day names and of dates, and Qt's own dialogs and buttons. Open windows are told by a
/// LanguageChange event and set their texts again.
namespace ProgramLanguage {

/// Reads the language named by the settings file and puts it in effect.
void apply(LanguageStrings& strings, const ProgramSettings& program);
/// Puts a language in effect for this run, whatever the settings file names.
void apply(LanguageStrings& strings, const ProgramSettings& program, const QString& code);

/// The locale of a language code: Chinese for "chs", English (United States) for any other.
QLocale locale(const QString& code);

/// The name a language file gives its own language; the code when the file names none.
QString ownName(const ProgramSettings& program, const QString& code);

} // namespace ProgramLanguage
