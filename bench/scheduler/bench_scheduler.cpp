// Showing, laying out and painting the scheduler control over 20,000 items: the month view, the week view and
// the move to the next month. The items come from a sorted list, so the times are those of the control.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_scheduler [repeats]

#include "widgets/scheduler/SchedulerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Items = 20000;
const QDate FirstDay(2025, 1, 1);
constexpr int Days = 730;

qint64 wallSeconds(const QDateTime& moment)
{
    return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

/// Items sorted by start, with their times as plain numbers, so that the source costs next to nothing.
class SortedSource final : public SchedulerSource
{
public:
    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override
    {
        QList<SchedulerItem> result;
        const qint64 f = wallSeconds(from);
        const qint64 t = wallSeconds(to);
        // No item lasts more than a week, so starts earlier than a week before `from` cannot reach it.
        auto it = std::lower_bound(starts.cbegin(), starts.cend(), f - 7 * 86400);
        for (auto i = size_t(it - starts.cbegin()); i < starts.size() && starts.at(i) < t; ++i) {
            if (ends.at(i) > f || starts.at(i) >= f)
                result.append(items.at(i));
        }
        return result;
    }
    std::vector<SchedulerItem> items;
    std::vector<qint64> starts;
    std::vector<qint64> ends;
};

void fill(SortedSource& source)
{
    QRandomGenerator random(20261214);
    const QList<SchedulerLabels::Label>& labels = SchedulerLabels::all();
    source.items.reserve(Items);
    for (int i = 0; i < Items; ++i) {
        SchedulerItem item;
        item.id = QStringLiteral("{%1}").arg(i, 8, 10, QLatin1Char('0'));
        item.subject = QStringLiteral("Meeting about topic %1 with the project group").arg(i);
        const QDate day = FirstDay.addDays(random.bounded(Days));
        item.allDay = random.bounded(10) == 0;
        if (item.allDay) {
            item.start = day.startOfDay();
            item.end = day.addDays(1 + random.bounded(4)).startOfDay();
        } else {
            item.start = QDateTime(day, QTime(7 + random.bounded(12), 15 * random.bounded(4)));
            item.end = item.start.addSecs(60 * 15 * (1 + random.bounded(12)));
        }
        item.labelColor = labels.at(random.bounded(int(labels.size()))).colorValue;
        item.showTimeAs = random.bounded(4);
        source.items.push_back(item);
    }
    std::sort(source.items.begin(), source.items.end(),
              [](const SchedulerItem& a, const SchedulerItem& b) { return a.start < b.start; });
    for (const SchedulerItem& item : source.items) {
        source.starts.push_back(wallSeconds(item.start));
        source.ends.push_back(wallSeconds(item.end));
    }
}

double medianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

/// Time of one view change followed by a full paint, in milliseconds.
template <typename Change> double timed(SchedulerView& view, QImage& canvas, Change change)
{
    QElapsedTimer timer;
    timer.start();
    change();
    QPainter painter(&canvas);
    view.render(&painter);
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    SortedSource source;
    fill(source);
    SchedulerView view;
    view.resize(1200, 800);
    view.setSource(&source);
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> month, week, nextMonth;
    for (int r = 0; r < repeats; ++r) {
        const QDate day = FirstDay.addDays(60 + 30 * r);
        view.showView(SchedulerViewKind::Day, FirstDay);
        month.push_back(timed(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day); }));
        nextMonth.push_back(timed(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day.addMonths(1)); }));
        week.push_back(timed(view, canvas, [&] { view.showView(SchedulerViewKind::Week, day); }));
    }
    std::printf("%d items, %d repeats, median milliseconds (goal: each under 50)\n", Items, repeats);
    std::printf("month view:  %8.2f\n", medianMs(month));
    std::printf("week view:   %8.2f\n", medianMs(week));
    std::printf("next month:  %8.2f\n", medianMs(nextMonth));
    return 0;
}
