// The reminder-text parser: the input is what a user types into the reminder box.
#include "FuzzSupport.h"
#include "core/calendar/ReminderText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        const std::optional<qint64> minutes = ReminderText::toMinutes(typed, locale);
        if (!minutes)
            continue;
        FUZZ_CHECK(*minutes >= 0 && *minutes <= ReminderText::MaxMinutes);
        // The box shows the canonical text of what was read; reading that text back gives the same minutes.
        const QString canonical = ReminderText::fromMinutes(*minutes, locale);
        FUZZ_CHECK(ReminderText::toMinutes(canonical, locale) == minutes);
        const int entry = ReminderText::nearestEntry(*minutes);
        FUZZ_CHECK(entry >= 0 && entry < ReminderText::entries().size());
    }
    return 0;
}
