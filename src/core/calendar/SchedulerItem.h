#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

/// How an item's time counts for the owner; the control draws it as a side stripe.
enum class ShowTimeAs
{
    Free = 0,
    Tentative = 1,
    Busy = 2,
    OutOfOffice = 3
};

/// One item as the scheduler control shows it. Occurrences of a series are separate items with their own id.
struct SchedulerItem
{
    QString id;
    QString subject;
    QString location;
    QDateTime start;
    /// For an all-day item: midnight after its last day.
    QDateTime end;
    bool allDay = false;
    /// Label colour number in Windows colour order (blue in the high byte); SchedulerLabels::NoColor for none.
    quint32 labelColor = 0x20000000;
    int showTimeAs = int(ShowTimeAs::Busy);
    bool reminder = false;
    bool recurring = false;
};

/// The local moment of a wall-clock time of a day. Where the clocks skip that time (a change of summer time,
/// at midnight in some zones), the moment the same distance after the change.
QDateTime wallClockMoment(QDate day, QTime time);

/// Where the control reads its items from.
class SchedulerSource
{
public:
    virtual ~SchedulerSource() = default;
    /// Items that share at least one moment with [from, to), all-day items included.
    virtual QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const = 0;
};

/// The fixed label table of the calendar.
namespace SchedulerLabels {
/// The stored colour number that means "no label".
constexpr quint32 NoColor = 0x20000000;

struct Label
{
    const char* caption;
    quint32 colorValue;
};

/// The eleven labels, "None" first.
const QList<Label>& all();
/// Index of the label whose colour is the given number, -1 when none matches (an unknown number shows no label).
int indexOf(quint32 colorValue);
/// The colour of a stored colour number; invalid for "None" and for numbers that are no label.
QColor color(quint32 colorValue);
} // namespace SchedulerLabels

/// Fixed captions of the show-time-as states, by value 0..3.
QString showTimeAsCaption(int state);
