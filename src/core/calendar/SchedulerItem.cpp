/*
 * Holds the calendar's fixed label table and show-time-as captions, and turns wall-clock times
 * into local moments. Colour lookup goes through the label table, so a number outside it never
 * becomes a colour.
 */
#include "core/calendar/SchedulerItem.h"

#include <QCoreApplication>

namespace SchedulerLabels {

const QList<Label>& all()
{
    // "None" must stay first, because color() treats index 0 as having no colour.
    static const QList<Label> labels{
        {"None", NoColor},
        {"Important", 8689404},
        {"Business", 14982788},
        {"Personal", 6610596},
        {"Vacation", 13952740},
        {"Must Attend", 7649020},
        {"Travel Required", 16051844},
        {"Needs Preparation", 8703700},
        {"Birthday", 16033476},
        {"Anniversary", 12897956},
        {"Phone Call", 7661308},
    };
    return labels;
}

int indexOf(quint32 colorValue)
{
    const auto& labels = all();
    for (int i = 0; i < labels.size(); ++i) {
        if (labels.at(i).colorValue == colorValue)
            return i;
    }
    return -1;
}

QColor color(quint32 colorValue)
{
    // Covers both "None" (0) and an unknown number (-1). For "Important", 8689404 is 0x8496FC,
    // giving red 252, green 150, blue 132.
    if (indexOf(colorValue) <= 0)
        return {};
    // Stored in Windows order: red in the low byte.
    return QColor(int(colorValue & 0xFF), int((colorValue >> 8) & 0xFF), int((colorValue >> 16) & 0xFF));
}

} // namespace SchedulerLabels

QString showTimeAsCaption(int state)
{
    switch (state) {
    case int(ShowTimeAs::Free):
        return QCoreApplication::translate("SchedulerItem", "Free");
    case int(ShowTimeAs::Tentative):
        return QCoreApplication::translate("SchedulerItem", "Tentative");
    case int(ShowTimeAs::Busy):
        return QCoreApplication::translate("SchedulerItem", "Busy");
    case int(ShowTimeAs::OutOfOffice):
        return QCoreApplication::translate("SchedulerItem", "Out of office");
    default:
        return {};
    }
}

QDateTime wallClockMoment(QDate day, QTime time)
{
    const QDateTime moment(day, time);
    // An invalid day or time is returned as an invalid moment; only a skipped time goes on.
    if (moment.isValid() || !day.isValid() || !time.isValid())
        return moment;
    // The offset from before the change puts a skipped time after the gap, by the length of the gap.
    const QDateTime before = day.addDays(-1).startOfDay();
    // With clocks going from 02:00 at +01:00 to 03:00 at +02:00, 02:30 is read at +01:00 and
    // becomes 03:30.
    return QDateTime(day, time, Qt::OffsetFromUTC, before.offsetFromUtc()).toLocalTime();
}
