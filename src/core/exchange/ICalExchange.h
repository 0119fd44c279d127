#pragma once

#include "core/exchange/ICalRecord.h"

#include <QDate>
#include <QString>

#include <functional>

class TDM;

/// Told how far a long import or export has come (done of total steps); answers false to cancel it.
using ICalProgress = std::function<bool(qint64 done, qint64 total)>;

/// How an import or export ended.
enum class ICalOutcome
{
    Done,
    Cancelled,
    Failed
};

/// What to export: kinds of records (ICalResources::Kind bits) and an optional date range (either end may be
/// open).
struct ICalExportChoice
{
    unsigned kinds = ICalResources::Calendar | ICalResources::Tasks | ICalResources::Plans;
    QDate from;
    QDate to;
};

/// Writes records to one .ics file, whole or not at all (the file is replaced only when everything was
/// written).
class ICalExport final
{
public:
    explicit ICalExport(TDM& dm);

    ICalOutcome write(const QString& path, const ICalExportChoice& choice, const ICalProgress& progress,
                      QString* error);
    /// Records written by the last write().
    int written() const { return m_written; }

private:
    TDM& m_dm;
    int m_written = 0;
};

/// Counts of an import, by kind (index 0 calendar, 1 tasks, 2 plans), and what could not be kept.
struct ICalImportSummary
{
    int added[3] = {0, 0, 0};
    int updated[3] = {0, 0, 0};
    ICalNotKept notKept;
};

/// Reads an .ics file into the data folder in one transaction: records are matched by UID, so that a file
/// read again updates what it made. A file that cannot be read is refused whole, with the line that is wrong.
class ICalImport final
{
public:
    explicit ICalImport(TDM& dm);

    ICalOutcome read(const QString& path, const ICalProgress& progress, QString* error);
    ICalOutcome readData(const QByteArray& data, const ICalProgress& progress, QString* error);
    const ICalImportSummary& summary() const { return m_summary; }

private:
    TDM& m_dm;
    ICalImportSummary m_summary;
};
