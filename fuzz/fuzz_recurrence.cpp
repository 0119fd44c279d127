// The RRULE reader and expander: the input is a rule on its first line, then bytes that choose the series'
// first occurrence and the window it is expanded over.
#include "FuzzSupport.h"
#include "core/calendar/Recurrence.h"

#include <QElapsedTimer>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {
// Expanding one window must never take long: the calendar does it while the user waits.
constexpr qint64 BudgetMs = 2000;

void checkTime(const QElapsedTimer& timer, const QString& rule)
{
    if (timer.elapsed() > BudgetMs) {
        std::fprintf(stderr, "expanding \"%s\" took %lld ms\n", qPrintable(rule), timer.elapsed());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with summer time, so that expansions cross skipped and repeated hours.
    setenv("TZ", "Europe/Berlin", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QString rule = QString::fromUtf8(bytes.left(lineEnd < 0 ? bytes.size() : lineEnd));
    const QByteArray rest = lineEnd < 0 ? QByteArray() : bytes.mid(lineEnd + 1);
    FuzzedDataProvider provider(reinterpret_cast<const uint8_t*>(rest.constData()), size_t(rest.size()));

    const bool allDay = provider.ConsumeBool();
    const QDate firstDay = QDate(1950, 1, 1).addDays(provider.ConsumeIntegralInRange<int>(0, 150 * 366));
    const QDateTime first(firstDay, QTime(0, 0).addSecs(provider.ConsumeIntegralInRange<int>(0, 86399)));
    const QDateTime from = first.addSecs(qint64(provider.ConsumeIntegralInRange<int>(-31, 20 * 366)) * 86400 +
                                         provider.ConsumeIntegralInRange<int>(0, 86399));
    const QDateTime to = from.addSecs(qint64(provider.ConsumeIntegralInRange<int>(0, 400)) * 86400 +
                                      provider.ConsumeIntegralInRange<int>(1, 86400));
    const int limit = provider.ConsumeIntegralInRange<int>(1, 2000);
    const QDateTime windowStart = allDay ? QDateTime(from.date(), QTime(0, 0)) : from;

    QElapsedTimer timer;
    timer.start();
    Recurrence::isValidRule(rule);

    const QList<QDateTime> starts = Recurrence::occurrencesBetween(rule, first, allDay, from, to, limit);
    checkTime(timer, rule);
    FUZZ_CHECK(starts.size() <= limit);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        FUZZ_CHECK(starts[i] >= windowStart && starts[i] < to);
        // Equal starts are allowed: an occurrence in an hour the clocks skip is shown at the hour after.
        FUZZ_CHECK(i == 0 || starts[i - 1] <= starts[i]);
    }

    timer.restart();
    const Recurrence::Series series(rule, first, allDay);
    const QList<Recurrence::Occurrence> found = series.between(from, to, limit);
    checkTime(timer, rule);
    FUZZ_CHECK(found.size() <= limit);
    for (qsizetype i = 0; i < found.size(); ++i) {
        FUZZ_CHECK(found[i].start >= windowStart && found[i].start < to);
        FUZZ_CHECK(i == 0 || (found[i - 1].start <= found[i].start && found[i - 1].index < found[i].index));
    }
    // An occurrence's number leads back to it: the program keeps changed occurrences by number.
    timer.restart();
    for (qsizetype i = 0; i < std::min<qsizetype>(found.size(), 3); ++i)
        FUZZ_CHECK(series.startOf(found[i].index) == found[i].start);
    series.startOf(provider.ConsumeIntegralInRange<int>(-1, 100000));
    checkTime(timer, rule);
    return 0;
}
