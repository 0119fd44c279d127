#include "core/storage/RowVersion.h"

#include "core/common/Prompter.h"
#include "core/storage/FDataModule.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}
} // namespace

RowVersion::RowVersion(TDM& dm, const QString& table, const QString& keyField, const QVariant& key)
    : m_table(table), m_keyField(keyField), m_key(key)
{
    Q_ASSERT(isPlainName(table) && isPlainName(keyField));
    m_digest = digest(dm);
}

QByteArray RowVersion::digest(TDM& dm) const
{
    DataSet rows;
    // Every column counts, bodies included: any write by another program shows.
    if (!dm.OpenQueryInto(rows, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(m_table, m_keyField), {m_key}))
        return {};
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << rows.recordCount();
    for (int row = 0; row < rows.recordCount(); ++row) {
        for (int col = 0; col < rows.fieldNames().size(); ++col)
            out << rows.value(row, col);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool RowVersion::changedIn(TDM& dm) const
{
    if (!isSet())
        return false;
    const QByteArray now = digest(dm);
    // A row that cannot be read now is not called changed: the save that follows meets the same failure.
    return !now.isEmpty() && !m_digest.isEmpty() && now != m_digest;
}

RowVersion::Keep RowVersion::ask(TDM& dm, Prompter& prompter, const QString& question) const
{
    if (!changedIn(dm))
        return Keep::Mine;
    switch (prompter.askYesNoCancel(question)) {
    case Prompter::Answer::Yes:
        return Keep::Mine;
    case Prompter::Answer::No:
        return Keep::Theirs;
    case Prompter::Answer::Cancel:
        break;
    }
    return Keep::Back;
}

ForeignWriteWatch::ForeignWriteWatch(TDM& dm, int intervalMs, QObject* parent) : QObject(parent), m_dm(dm)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ForeignWriteWatch::check);
    m_timer.start();
    // What the owner reads from now on is what later writes are measured against.
    check();
}

void ForeignWriteWatch::check()
{
    sqlite3* handle = m_dm.nativeHandle();
    if (!handle) {
        m_handle = nullptr;
        return;
    }
    sqlite3_stmt* query = nullptr;
    qint64 version = -1;
    // A busy file gives no answer: the next tick asks again.
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        version = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    if (version < 0)
        return;
    // The number means something only for the connection that gave it: a new one starts counting again.
    const bool sameConnection = handle == m_handle;
    const bool moved = sameConnection && version != m_version;
    m_handle = handle;
    m_version = version;
    if (moved)
        Q_EMIT writtenElsewhere();
}
