// Showing, laying out and painting the scheduler control over 20,000 items: the month view, the week view and
// the move to the next month. The items come from a sorted list, so the times are those of the control.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_scheduler [repeats]

#include "SchedulerBench.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace SchedulerBench;

namespace {
// FirstDay and Days span 730 days from 1 January 2025, and sampleItems() draws each item's first
// day from that range.
constexpr int Items = 20000;
const QDate FirstDay(2025, 1, 1);
constexpr int Days = 730;

// The fixed seed gives the same 20,000 items on every run, so timings of two runs can be compared.
// About one item in ten is all-day.
QList<SchedulerItem> sampleItems()
{
    QRandomGenerator random(20261214);
    const QList<SchedulerLabels::Label>& labels = SchedulerLabels::all();
    QList<SchedulerItem> items;
    items.reserve(Items);
    for (int i = 0; i < Items; ++i) {
        SchedulerItem item;
        item.id = QStringLiteral("{%1}").arg(i, 8, 10, QLatin1Char('0'));
        item.subject = QStringLiteral("Meeting about topic %1 with the project group").arg(i);
        const QDate day = FirstDay.addDays(random.bounded(Days));
        item.allDay = random.bounded(10) == 0;
        // An all-day item ends at the midnight after its last day, so the end is exclusive: a
        // length of 1 on 5 March ends on 6 March at 00:00. Lengths run from 1 to 4 days.
        if (item.allDay) {
            item.start = day.startOfDay();
            item.end = day.addDays(1 + random.bounded(4)).startOfDay();
        } else {
            // Starts fall between 7:00 and 18:45 and lengths between 15 minutes and 3 hours, so
            // the latest end is 21:45 and no timed item crosses midnight.
            item.start = QDateTime(day, QTime(7 + random.bounded(12), 15 * random.bounded(4)));
            item.end = item.start.addSecs(60 * 15 * (1 + random.bounded(12)));
        }
        item.labelColor = labels.at(random.bounded(int(labels.size()))).colorValue;
        item.showTimeAs = random.bounded(4);
        items.append(item);
    }
    return items;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // The view is given the source's address, so the source is declared first and destroyed last.
    SortedSource source(sampleItems());
    SchedulerView view;
    view.resize(1200, 800);
    view.setSource(&source);
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> month, week, nextMonth;
    for (int r = 0; r < repeats; ++r) {
        const QDate day = FirstDay.addDays(60 + 30 * r);
        // Goes back to one day outside the timings, so the month view is entered from another kind
        // of view. The next month is timed straight after it, while the first month is still
        // showing.
        view.showView(SchedulerViewKind::Day, FirstDay);
        month.push_back(timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day); }));
        nextMonth.push_back(
            timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day.addMonths(1)); }));
        week.push_back(timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Week, day); }));
    }
    std::printf("%d items, %d repeats, median milliseconds (goal: each under 50)\n", Items, repeats);
    std::printf("month view:  %8.2f\n", median(month));
    std::printf("week view:   %8.2f\n", median(week));
    std::printf("next month:  %8.2f\n", median(nextMonth));
    return 0;
}
