/*
 * Loads, lists and changes the templates kept in TModule. Both lists go through read(), which
 * leaves the bodies out, so load() is the way to get a template with its content. The changes to
 * an existing row go through write(), which wraps one statement in a transaction and turns the row
 * count and error text into a Written value. add() has its own transaction because it must also
 * fetch the new key.
 */
#include "core/templates/TemplateStore.h"

#include "core/storage/FDataModule.h"

TemplateStore::TemplateStore(TDM& dm) : m_dm(dm) {}

std::optional<Template> TemplateStore::load(qint64 id)
{
    TableRow row(m_dm, QStringLiteral("TModule"));
    if (!row.open(QStringLiteral("ModuleID"), id)) {
        m_lastError = row.lastError();
        return std::nullopt;
    }
    m_lastError.clear();
    if (row.isEmpty())
        return std::nullopt;
    Template t;
    t.id = row.field(QStringLiteral("ModuleID")).toLongLong();
    t.group = row.fieldText(QStringLiteral("TypeID"));
    t.language = row.fieldText(QStringLiteral("TLanguage"));
    t.name = row.fieldText(QStringLiteral("ModuleName"));
    t.content = row.fieldBytes(QStringLiteral("ModuleContent"));
    t.usePlace = row.fieldText(QStringLiteral("UsePlace"));
    return t;
}

// The statement has to select the five columns named below. ModuleContent is not among them, so
// content stays empty here; passing it on to setContent() would wipe the stored body.
QList<Template> TemplateStore::read(const QString& sql, const QVariantList& params)
{
    QList<Template> found;
    DataSet rows;
    if (!m_dm.OpenQueryInto(rows, sql, params)) {
        m_lastError = m_dm.lastError();
        return found;
    }
    m_lastError.clear();
    found.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next()) {
        Template t;
        t.id = rows.fieldByName(QStringLiteral("ModuleID")).toLongLong();
        t.group = rows.fieldText(QStringLiteral("TypeID"));
        t.language = rows.fieldText(QStringLiteral("TLanguage"));
        t.name = rows.fieldText(QStringLiteral("ModuleName"));
        t.usePlace = rows.fieldText(QStringLiteral("UsePlace"));
        found.append(t);
    }
    return found;
}

QList<Template> TemplateStore::list(const QStringList& otherLanguages)
{
    QString sql = QStringLiteral("SELECT ModuleID, TypeID, TLanguage, ModuleName, UsePlace FROM TModule");
    // One placeholder is made per language: two of them give "NOT IN (?,?)". Without languages the
    // clause is left out altogether. The coalesce keeps rows whose TLanguage is NULL, which NOT IN
    // alone would drop.
    if (!otherLanguages.isEmpty())
        sql += QStringLiteral(" WHERE coalesce(TLanguage, '') NOT IN (%1)")
                   .arg(QStringList(otherLanguages.size(), QStringLiteral("?")).join(u','));
    sql += QStringLiteral(" ORDER BY ModuleID");
    return read(sql, QVariantList(otherLanguages.begin(), otherLanguages.end()));
}

QList<Template> TemplateStore::listFor(const QString& language)
{
    return read(QStringLiteral("SELECT ModuleID, TypeID, TLanguage, ModuleName, UsePlace FROM TModule WHERE "
                               "TLanguage = ? OR TLanguage = 'self' ORDER BY ModuleID"),
                {language});
}

qint64 TemplateStore::add(const QString& group)
{
    qint64 id = 0;
    {
        TDM::Transaction work(m_dm);
        const int added = m_dm.ExecSql(
            QStringLiteral("INSERT INTO TModule (TypeID, TLanguage, ModuleName) VALUES (?, 'self', 'New Template')"),
            {group});
        DataSet rows;
        // last_insert_rowid() belongs to the connection, so it is read before another insert can
        // replace it. The commit stands last in the chain: if a step before it fails, nothing is
        // committed and id stays 0.
        if (added > 0 && m_dm.OpenQueryInto(rows, QStringLiteral("SELECT last_insert_rowid()")) &&
            rows.recordCount() == 1 && work.commit())
            id = rows.value(0, 0).toLongLong();
    }
    m_lastError = m_dm.lastError();
    return id;
}

TemplateStore::Written TemplateStore::write(const QString& sql, const QVariantList& params)
{
    int changed = 0;
    {
        TDM::Transaction work(m_dm);
        changed = m_dm.ExecSql(sql, params);
        // A change that could not be committed counts as no change, so that it is not reported as
        // Yes below.
        if (changed > 0 && !work.commit())
            changed = 0;
    }
    m_lastError = m_dm.lastError();
    if (changed > 0)
        return Written::Yes;
    // No row changed and no error means that no row had the id.
    return m_lastError.isEmpty() ? Written::Gone : Written::Failed;
}

// Typed names and stored texts travel as parameters, never inside the statement.
TemplateStore::Written TemplateStore::rename(qint64 id, const QString& name)
{
    return write(QStringLiteral("UPDATE TModule SET ModuleName = ? WHERE ModuleID = ?"), {name, id});
}

TemplateStore::Written TemplateStore::setContent(qint64 id, const QByteArray& content)
{
    return write(QStringLiteral("UPDATE TModule SET ModuleContent = ? WHERE ModuleID = ?"), {content, id});
}

TemplateStore::Written TemplateStore::setUsePlace(qint64 id, const QString& usePlace)
{
    return write(QStringLiteral("UPDATE TModule SET UsePlace = ? WHERE ModuleID = ?"), {usePlace, id});
}

TemplateStore::Written TemplateStore::remove(qint64 id)
{
    return write(QStringLiteral("DELETE FROM TModule WHERE ModuleID = ?"), {id});
}
