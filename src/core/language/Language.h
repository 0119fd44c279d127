#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <span>

class ProgramSettings;

/// One language string: its section and key in the language file and its built-in English text.
struct LanguageKey
{
    const char* section;
    const char* key;
    const char* defaultText;
};

/// The captions and messages of the program in the language named by the program settings file.
/// Until LoadLanguage runs, and for every key the language file lacks, the built-in English texts stand.
class LanguageStrings final
{
public:
    LanguageStrings();

    /// Reads the language code from the program settings file, then every key from that language's file.
    void LoadLanguage(const ProgramSettings& program);
    /// Reads every key from the file of the language code (a plain name, see ProgramSettings::isLanguageCode).
    void LoadLanguage(const ProgramSettings& program, const QString& code);

    /// The language code in effect ("chs" until LoadLanguage has run).
    const QString& code() const { return m_code; }
    /// The string of a key of the table; the key itself for a key the table does not know.
    QString text(const QString& key) const;

    /// Life plan to day plan.
    QStringList planKindCaptions() const;
    /// Entry n captions entry n of the plan filter list.
    QStringList planFilterCaptions() const;
    /// Entry n captions entry n of the task filter list.
    QStringList taskFilterCaptions() const;

    /// Every key in loading order.
    static std::span<const LanguageKey> keys();

private:
    QStringList captions(std::initializer_list<const char*> keys) const;

    QString m_code = QStringLiteral("chs");
    QStringList m_texts;
    QHash<QString, qsizetype> m_index;
};
