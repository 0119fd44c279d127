#pragma once

#include <QString>
#include <QVariantList>

class TDM;
struct sqlite3_stmt;

/// One write statement prepared once on the data module's connection and run for many rows (imports), so that
/// a row costs its binding and its step, not a fresh parse. It runs only inside a TDM::Transaction: a failed
/// run is reported to the caller, whose transaction then ends without commit and rolls everything back.
class RepeatedStatement final
{
public:
    RepeatedStatement(TDM& dm, const QString& sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    /// Runs the statement with these values for its ? marks: null values, bytes (bodies), whole numbers and
    /// text. False, with lastError(), when it failed or no transaction is open.
    bool run(const QVariantList& values);
    /// The rowid of the row the last run inserted.
    qint64 lastInsertId() const;
    const QString& lastError() const { return m_error; }

private:
    TDM& m_dm;
    sqlite3_stmt* m_statement = nullptr;
    QString m_error;
};
