#pragma once

#include "core/templates/Template.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDM;

/// Reads and writes templates; every write is one transaction.
class TemplateStore final
{
public:
    explicit TemplateStore(TDM& dm);

    /// The template of a ModuleID; nullopt when no row holds it or the read failed (lastError() tells which).
    std::optional<Template> load(qint64 id);
    /// Every template but those shipped for other languages (their TLanguage is one of otherLanguages), in
    /// stored order, bodies left out; empty, with lastError() set, when they could not be read.
    QList<Template> list(const QStringList& otherLanguages);
    /// The templates of a language and the user's own (TLanguage "self"), by id, bodies left out.
    QList<Template> listFor(const QString& language);

    /// Adds an empty template of the user's own ("New Template") to a group; its id, 0 on failure.
    qint64 add(const QString& group);
    /// Each changes one column of an existing template. Gone when no row holds the id any more.
    enum class Written
    {
        Yes,
        Gone,
        Failed
    };
    Written rename(qint64 id, const QString& name);
    Written setContent(qint64 id, const QByteArray& content);
    Written setUsePlace(qint64 id, const QString& usePlace);
    Written remove(qint64 id);

    const QString& lastError() const { return m_lastError; }

private:
    Written write(const QString& sql, const QVariantList& params);
    QList<Template> read(const QString& sql, const QVariantList& params);

    TDM& m_dm;
    QString m_lastError;
};
