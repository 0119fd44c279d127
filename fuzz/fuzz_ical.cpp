// The iCalendar file reader: any bytes as an .ics file. It must end in bounded time with records or with a
// reason, and what it read must write out and read back to as many records.
#include "FuzzSupport.h"
#include "core/exchange/ICalMapping.h"
#include "core/exchange/ICalText.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>

namespace {
// Reading a file the size of a fuzz input must never take long: an import blocks the user's action.
constexpr qint64 BudgetMs = 3000;

bool readAll(const QByteArray& bytes, QList<ICalRecord>& records, QString& error)
{
    QList<ICalText::Unit> units;
    if (!ICalText::scan(bytes, units, &error))
        return false;
    ICalReader reader;
    for (const ICalText::Unit& unit : std::as_const(units)) {
        if (!reader.add(unit, &error))
            return false;
    }
    return reader.finish(records, &error);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with summer time, so that converted times cross skipped and repeated hours.
    setenv("TZ", "Europe/Berlin", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QElapsedTimer timer;
    timer.start();
    QList<ICalRecord> records;
    QString error;
    const bool read = readAll(bytes, records, error);
    // A refusal always says why.
    FUZZ_CHECK(read || !error.isEmpty());
    if (read) {
        const ICalWriter writer;
        QByteArray text = writer.header();
        for (const ICalRecord& record : std::as_const(records))
            text += writer.components(record);
        text += ICalWriter::footer();
        QList<ICalRecord> again;
        QString second;
        if (!readAll(text, again, second)) {
            std::fprintf(stderr, "written text not read back: %s\n", qPrintable(second));
            std::abort();
        }
        FUZZ_CHECK(again.size() == records.size());
    }
    if (timer.elapsed() > BudgetMs) {
        std::fprintf(stderr, "reading took %lld ms\n", timer.elapsed());
        std::abort();
    }
    return 0;
}
