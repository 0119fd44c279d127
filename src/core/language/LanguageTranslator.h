#pragma once

#include "core/language/Language.h"

#include <QTranslator>

/// Gives the texts of designer forms and of the widget kits (tr) from the language strings: each known
/// (class, English text) pair has a key of its own. Other texts fall through to Qt's own translation.
class LanguageTranslator final : public QTranslator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanguageTranslator)

public:
    explicit LanguageTranslator(QObject* parent = nullptr);

    /// Takes the strings of the language now in effect.
    void setStrings(const LanguageStrings& strings) { m_strings = strings; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    /// The key of a text of a class; nullptr when the table has none.
    static const char* keyOf(const char* context, const char* sourceText);

private:
    LanguageStrings m_strings;
};
