#include "core/exchange/ICalExchange.h"

#include "core/calendar/Recurrence.h"
#include "core/exchange/ICalMapping.h"
#include "core/exchange/ICalMerge.h"
#include "core/exchange/ICalStore.h"
#include "core/exchange/ICalText.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {
// Writes all of bytes; a short write (a disk that takes no more) is tried again, so that the failure that ends
// it carries the system's reason.
bool writeAll(QSaveFile& file, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

/// Progress is told about this often (in steps), so that telling it costs nothing next to the work.
constexpr qint64 kProgressStep = 200;

bool tell(const ICalProgress& progress, qint64 done, qint64 total)
{
    return !progress || (done % kProgressStep != 0 && done != total) || progress(done, total);
}

QDate dateOf(const QVariantHash& row, const char* column)
{
    QDate date;
    QTime time;
    const QString text = row.value(QLatin1StringView(column)).toString();
    if (text.isEmpty() || text == DateText::zeroDate() || !DateText::toWallClock(text, date, time))
        return {};
    return date;
}

/// The closed day range [first, last] meets the choice's range.
bool meets(const ICalExportChoice& choice, const QDate& first, const QDate& last)
{
    if (!first.isValid() && !last.isValid())
        return false;
    const QDate a = first.isValid() ? first : last;
    const QDate b = last.isValid() && last >= a ? last : a;
    return (!choice.to.isValid() || a <= choice.to) && (!choice.from.isValid() || b >= choice.from);
}

bool inRange(const ICalRecord& record, const ICalExportChoice& choice)
{
    if (!choice.from.isValid() && !choice.to.isValid())
        return true;
    const QVariantHash& row = record.row;
    if (record.kind == ICalResources::Plans) {
        if (meets(choice, dateOf(row, "PlanStartDate"), dateOf(row, "PlanEndDate")))
            return true;
        const QDate planDate = dateOf(row, "PlanTime");
        return meets(choice, planDate, planDate);
    }
    const QDate start = dateOf(row, "TaskStartDate");
    QDate end = dateOf(row, "TaskEndDate");
    if (record.kind == ICalResources::Tasks)
        return meets(choice, start, end);
    // Calendar items end at the moment they name: an all-day item at midnight after its last day.
    const bool allDay = row.value(QStringLiteral("TaskOption")).toInt() & 1;
    if (allDay && end.isValid() && end > start)
        end = end.addDays(-1);
    if (meets(choice, start, end))
        return true;
    if (row.value(QStringLiteral("EventType")).toInt() != 1)
        return false;
    for (const QVariantHash& child : record.children) {
        if (meets(choice, dateOf(child, "TaskStartDate"), dateOf(child, "TaskStartDate")))
            return true;
    }
    const Recurrence::Series series(row.value(QStringLiteral("RepeatStr")).toString(),
                                    DateText::toDateTime(row.value(QStringLiteral("TaskStartDate")).toString()),
                                    allDay);
    if (!series.isValid())
        return !choice.to.isValid() || start <= choice.to;
    const QDateTime from =
        (choice.from.isValid() ? choice.from.addDays(-std::max<qint64>(0, start.daysTo(end))) : start).startOfDay();
    const QDateTime to =
        choice.to.isValid() ? choice.to.addDays(1).startOfDay() : QDateTime(QDate(9999, 12, 31), QTime(0, 0));
    // A counted rule is worked out a budget at a time; a bounded number of turns covers what it counts.
    for (int turn = 0; turn < 64; ++turn) {
        if (!series.between(from, to, 1).isEmpty())
            return true;
        if (series.isExpandedUntil(to))
            break;
    }
    return false;
}
} // namespace

ICalExport::ICalExport(TDM& dm) : m_dm(dm) {}

ICalOutcome ICalExport::write(const QString& path, const ICalExportChoice& choice, const ICalProgress& progress,
                              QString* error)
{
    m_written = 0;
    ICalStore store(m_dm);
    QList<ICalRecord> records;
    QHash<QString, ICalStore::Source> sources;
    if (!store.assignUids(choice.kinds, error) || !store.loadAll(choice.kinds, records, error) ||
        !store.loadSources(sources, error))
        return ICalOutcome::Failed;
    QSaveFile file(path);
    // Unbuffered: every write reaches the file at once, and a failure is told with its reason, not at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(error, file.errorString());
        return ICalOutcome::Failed;
    }
    ICalWriter writer;
    // The file says when it was written (DTSTAMP), as a calendar sent to someone does.
    writer.setStamp(QDateTime::currentDateTimeUtc());
    QByteArray buffer = writer.header();
    // Records read from other programs' text go out in it, with the zones it names, each zone once.
    QSet<QByteArray> zones{writer.zoneId()};
    const qint64 total = records.size();
    for (qint64 i = 0; i < total; ++i) {
        if (!tell(progress, i, total)) {
            file.cancelWriting();
            return ICalOutcome::Cancelled;
        }
        const ICalRecord& record = records[i];
        if (!inRange(record, choice))
            continue;
        const auto source = sources.constFind(record.uid);
        if (source == sources.cend()) {
            buffer += writer.components(record);
        } else {
            const ICalMerge::Parts parts =
                ICalMerge::mergeParts(source->original, writer.calendar(source->snapshot), writer.calendar(record));
            for (qsizetype z = 0; z < parts.zones.size(); ++z) {
                if (!zones.contains(parts.zoneIds.at(z))) {
                    zones.insert(parts.zoneIds.at(z));
                    buffer += parts.zones.at(z);
                }
            }
            buffer += parts.components;
        }
        ++m_written;
        if (buffer.size() > 1024 * 1024) {
            if (!writeAll(file, buffer)) {
                fail(error, file.errorString());
                file.cancelWriting();
                return ICalOutcome::Failed;
            }
            buffer.clear();
        }
    }
    buffer += ICalWriter::footer();
    if (!writeAll(file, buffer) || !file.commit()) {
        fail(error, file.errorString());
        return ICalOutcome::Failed;
    }
    if (progress)
        progress(total, total);
    return ICalOutcome::Done;
}

ICalImport::ICalImport(TDM& dm) : m_dm(dm) {}

ICalOutcome ICalImport::read(const QString& path, const ICalProgress& progress, QString* error)
{
    m_summary = ICalImportSummary();
    const QFileInfo info(path);
    // Only a regular file of bounded size: a chosen pipe or device would never end.
    if (!info.isFile()) {
        fail(error, QStringLiteral("%1 is not a file").arg(QFileInfo(path).fileName()));
        return ICalOutcome::Failed;
    }
    if (info.size() > ICalText::maxFileBytes) {
        fail(error, QStringLiteral("the file is larger than %1 MB").arg(ICalText::maxFileBytes / (1024 * 1024)));
        return ICalOutcome::Failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return ICalOutcome::Failed;
    }
    const QByteArray data = file.read(ICalText::maxFileBytes + 1);
    return readData(data, progress, error);
}

ICalOutcome ICalImport::readData(const QByteArray& data, const ICalProgress& progress, QString* error)
{
    m_summary = ICalImportSummary();
    QList<ICalText::Unit> units;
    if (!ICalText::scan(data, units, error))
        return ICalOutcome::Failed;
    ICalReader reader;
    QList<ICalRecord> records;
    // Three steps of one bar: reading the components, making rows of them, storing the rows.
    const qint64 total = qint64(units.size()) * 3;
    qint64 done = 0;
    for (const ICalText::Unit& unit : std::as_const(units)) {
        if (!tell(progress, done++, total))
            return ICalOutcome::Cancelled;
        if (!reader.add(unit, error))
            return ICalOutcome::Failed;
    }
    const qint64 made = done;
    const qint64 third = qint64(units.size());
    units.clear();
    bool cancelled = false;
    const auto making = [&](qsizetype n, qsizetype of) {
        cancelled = progress && !progress(made + n * third / std::max<qsizetype>(1, of), total);
        return !cancelled;
    };
    if (!reader.finish(records, error, making))
        return cancelled ? ICalOutcome::Cancelled : ICalOutcome::Failed;
    done = made + third;
    ICalImportSummary summary;
    summary.notKept = reader.notKept();

    // All of the file or nothing: one transaction, rolled back on any failure or a cancel.
    TDM::Transaction work(m_dm);
    ICalStore store(m_dm);
    if (!store.preload(error))
        return ICalOutcome::Failed;
    const qint64 first = done;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!tell(progress, first + i * (total - first) / std::max<qsizetype>(1, records.size()), total))
            return ICalOutcome::Cancelled;
        const ICalRecord& record = records[i];
        // A UID names one record: a component of another kind with a UID in use is left out, nothing replaced.
        if (const std::optional<ICalResources::Kind> here = store.kindOf(record.uid); here && *here != record.kind) {
            summary.notKept[QStringLiteral("%1: component whose UID a record of another kind has here")
                                .arg(record.kind == ICalResources::Calendar ? QStringLiteral("VEVENT")
                                     : record.kind == ICalResources::Tasks  ? QStringLiteral("VTODO")
                                                                            : QStringLiteral("VJOURNAL"))] += 1;
            continue;
        }
        bool added = false;
        if (!store.save(record, &added, error)) {
            if (error)
                *error = QStringLiteral("%1 (UID %2)").arg(*error, record.uid.left(80));
            return ICalOutcome::Failed;
        }
        const int kind = record.kind == ICalResources::Calendar ? 0 : record.kind == ICalResources::Tasks ? 1 : 2;
        (added ? summary.added : summary.updated)[kind] += 1;
    }
    if (!work.commit()) {
        fail(error, m_dm.lastError());
        return ICalOutcome::Failed;
    }
    if (progress)
        progress(total, total);
    m_summary = summary;
    return ICalOutcome::Done;
}
