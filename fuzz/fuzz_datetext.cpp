// The date-text parser: the input is a date/time field as the database holds it.
#include "FuzzSupport.h"
#include "core/storage/DateText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone whose clocks change at midnight: the day of the change has no 00:00.
    setenv("TZ", "America/Santiago", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Any real day is stored as text that reads back as that day.
    const QDate day = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        FUZZ_CHECK(DateText::toDateTime(DateText::storedDate(day)).date() == day);

    const QDateTime read = DateText::toDateTime(text);
    if (read.isValid()) {
        // What was read is written back in the same form and reads again as the same moment.
        FUZZ_CHECK(DateText::toDateTime(DateText::fromDateTime(read)) == read);
    }
    return 0;
}
