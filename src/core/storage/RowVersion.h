#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class Prompter;
class TDM;

/// What one stored row held when an editor read it, so that a save can tell whether another program (the
/// command line, a sync, a second window) changed or deleted the row in the meantime.
class RowVersion final
{
public:
    enum class Keep
    {
        Mine,   ///< write the editor's version over the row
        Theirs, ///< leave the row as the other program wrote it
        Back    ///< write nothing and go back to the editor
    };

    RowVersion() = default;
    /// Reads the row of table whose keyField is key.
    RowVersion(TDM& dm, const QString& table, const QString& keyField, const QVariant& key);

    /// Names a row: false for a default-made version (a record not stored yet).
    bool isSet() const { return !m_table.isEmpty(); }
    /// The row no longer holds what it held when read.
    bool changedIn(TDM& dm) const;
    /// Mine when the row is unchanged; otherwise the user's answer to question: Yes keeps mine, No theirs,
    /// Cancel goes back.
    Keep ask(TDM& dm, Prompter& prompter, const QString& question) const;

private:
    QByteArray digest(TDM& dm) const;

    QString m_table;
    QString m_keyField;
    QVariant m_key;
    QByteArray m_digest;
};

/// Polls the database for commits of other connections (SQLite's data_version), other processes included,
/// and says when there were some. Writes of its own connection do not count.
class ForeignWriteWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForeignWriteWatch)

public:
    explicit ForeignWriteWatch(TDM& dm, int intervalMs, QObject* parent = nullptr);
    /// Checks at once, as the timer does.
    void check();

Q_SIGNALS:
    /// Another connection committed since the last check.
    void writtenElsewhere();

private:
    TDM& m_dm;
    QTimer m_timer;
    void* m_handle = nullptr; // the connection the last version belongs to
    qint64 m_version = -1;
};
