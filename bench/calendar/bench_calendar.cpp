// Times the calendar store over 20,000 items and 500 series (daily, weekly, monthly, yearly; some with
// exceptions and changed occurrences): reload; the month view, the week view and the move to the next month
// in the scheduler control reading from the store; the expansion of the series for a month by the store
// against a bare libical expansion of the same rules, in the same run; one write with its resync.
// Usage: QT_QPA_PLATFORM=offscreen bench_calendar [--tsv] [PROGRAM_FOLDER] (default: ../bin beside the executable)
#include "RawFloor.h"
#include "SchedulerBench.h"
#include "core/calendar/CalendarStore.h"
#include "core/calendar/Recurrence.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace SchedulerBench;

namespace {
// Two databases are filled from one random sequence, one with single items and series and one with
// the series alone, so that series can be timed without the single items around them. The row
// builders also collect each rule as a SeriesRule, and main hands those same rules to
// bareExpansion as the floor for the store. The view and query timings come before the one write,
// so the write cannot change what they read. All figures are gathered first and printed at the
// end, as tab-separated lines or as a table.
constexpr int kItems = 20000;
constexpr int kSeries = 500;
// An odd number, so the median is one measured run: index 9 / 2 = 4 of the sorted times.
constexpr int kRuns = 9;
const QDate kFirstDay(2025, 1, 1);
// Offsets 0 to 729 from kFirstDay, so the last possible start is 31 December 2026.
constexpr int kDays = 730;

// The order is a contract with row(), which gives its values by position. TaskContent must stay
// last, because the query timed in main drops the last column to leave the bodies unread.
const QStringList kColumns{
    QStringLiteral("TaskAutoID"),    QStringLiteral("TaskTitle"),   QStringLiteral("CalDisplay"),
    QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskLocation"),
    QStringLiteral("EventType"),     QStringLiteral("LabelColor"),  QStringLiteral("TaskOption"),
    QStringLiteral("ParentTaskID"),  QStringLiteral("RepeatIndex"), QStringLiteral("RepeatStr"),
    QStringLiteral("TimeUsedState"), QStringLiteral("RemindPar"),   QStringLiteral("RemindTime"),
    QStringLiteral("TaskContent")};

// What bareExpansion needs to repeat a series without the database. seriesItems adds one for each
// series row, and none for exception or changed rows.
struct SeriesRule
{
    QString rule;
    QDateTime start;
    bool allDay = false;
};

// Every run counts, the first one included, so a slow first run is outvoted by the others rather
// than discarded. Work that must stay out of the figure cannot be done inside the step.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// One TTask row in the order of kColumns. An invalid QVariant for parent, index or rule leaves
// that column without a value, as single items do for all three. The values in braces are
// evaluated from left to right, so the draws for room, label and TimeUsedState come in a fixed
// order and the same seed gives the same rows. The reminder time is 900 seconds before the start,
// which agrees with the 15 in RemindPar.
QVariantList row(const QString& id, const QString& title, const QDateTime& start, const QDateTime& end, int kind,
                 int options, const QVariant& parent, const QVariant& index, const QVariant& rule,
                 const QByteArray& body, QRandomGenerator& random)
{
    const QList<SchedulerLabels::Label>& labels = SchedulerLabels::all();
    return {id,
            title,
            QStringLiteral("Y"),
            DateText::fromDateTime(start),
            DateText::fromDateTime(end),
            QStringLiteral("Room %1").arg(random.bounded(40)),
            kind,
            qint64(labels.at(random.bounded(int(labels.size()))).colorValue),
            options,
            parent,
            index,
            rule,
            random.bounded(4),
            QStringLiteral("15"),
            DateText::fromDateTime(start.addSecs(-900)),
            body};
}

/// Single items spread over two years, 10% all-day, each with a content body of about 2 KB.
QList<QVariantList> singleItems(QRandomGenerator& random)
{
    const QByteArray body = QByteArray("<html><body><p>") + QByteArray(2000, 'x') + QByteArray("</p></body></html>");
    QList<QVariantList> rows;
    for (int i = 0; i < kItems; ++i) {
        const QDate day = kFirstDay.addDays(random.bounded(kDays));
        const bool allDay = random.bounded(10) == 0;
        QDateTime start;
        QDateTime end;
        if (allDay) {
            start = QDateTime(day, QTime(0, 0));
            // The end is the midnight after the last day: a draw of 0 gives one day, a draw of 3
            // gives four. This stays below the week that SortedSource takes as the longest item.
            end = QDateTime(day.addDays(1 + random.bounded(4)), QTime(0, 0));
        } else {
            start = QDateTime(day, QTime(7 + random.bounded(12), 15 * random.bounded(4)));
            // 15 minutes to 3 hours. The latest start is 18:45, so the latest end is 21:45 and no
            // timed item crosses midnight.
            end = start.addSecs(60 * 15 * (1 + random.bounded(12)));
        }
        const int options = CalendarOption::Enabled | (allDay ? CalendarOption::AllDay : 0) |
                            (random.bounded(5) == 0 ? CalendarOption::Reminder : 0);
        rows.append(row(TDM::NewGuid(), QStringLiteral("Meeting about topic %1 with the project group").arg(i), start,
                        end, CalendarEventType::Single, options, QVariant(), QVariant(), QVariant(), body, random));
    }
    return rows;
}

/// Series of the four kinds starting in 2023 to 2025; every fourth has three exceptions and two changed
/// occurrences among its first occurrences of 2025.
QList<QVariantList> seriesItems(QRandomGenerator& random, QList<SeriesRule>& rules)
{
    static const char* const days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    QList<QVariantList> rows;
    for (int i = 0; i < kSeries; ++i) {
        // The last possible start is 18 June 2025, so some series begin inside the June window
        // that main measures and most of the range lies before it.
        const QDate day = QDate(2023, 1, 1).addDays(random.bounded(900));
        const bool allDay = random.bounded(8) == 0;
        QString rule;
        switch (i % 4) {
        case 0:
            rule = random.bounded(3) == 0 ? QStringLiteral("FREQ=DAILY;INTERVAL=2") : QStringLiteral("FREQ=DAILY");
            break;
        case 1: {
            // Qt numbers the days from Monday = 1, so the first is the start's own weekday and the
            // second is two days later, wrapped by the modulo. Saturday (6) gives days[5] and
            // days[0], SA and MO; Sunday (7) gives SU and TU.
            const QString first = QLatin1String(days[day.dayOfWeek() - 1]);
            const QString second = QLatin1String(days[(day.dayOfWeek() + 1) % 7]);
            rule = QStringLiteral("FREQ=WEEKLY;BYDAY=%1,%2").arg(first, second);
            break;
        }
        case 2:
            // Both forms include the start itself. In the second, (day - 1) / 7 + 1 is which such
            // weekday of the month it is: the 15th gives 14 / 7 + 1 = 3, the third. Days 29 to 31
            // give 5, which shorter months may not have.
            rule = random.bounded(2) == 0 ? QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1").arg(day.day())
                                          : QStringLiteral("FREQ=MONTHLY;BYDAY=%1%2")
                                                .arg((day.day() - 1) / 7 + 1)
                                                .arg(QLatin1String(days[day.dayOfWeek() - 1]));
            break;
        default:
            rule = QStringLiteral("FREQ=YEARLY;BYMONTH=%1;BYMONTHDAY=%2").arg(day.month()).arg(day.day());
            break;
        }
        // COUNT falls on odd i, so on weekly and yearly series, and UNTIL on even i, so on daily
        // and monthly ones. The other eight in ten have no end, and expanding them stops only at
        // the end of the window.
        if (i % 10 == 9)
            rule += QStringLiteral(";COUNT=400");
        else if (i % 10 == 8)
            rule += QStringLiteral(";UNTIL=20261231T235959");
        // Timed series start on a whole hour from 8:00 to 17:00. bareExpansion relies on this, as
        // it copies the hour but not the minutes.
        const QDateTime start = allDay ? QDateTime(day, QTime(0, 0)) : QDateTime(day, QTime(8 + i % 10, 0));
        const QDateTime end = allDay ? start.addDays(1) : start.addSecs(3600);
        const QString id = TDM::NewGuid();
        const int options = CalendarOption::Enabled | (allDay ? CalendarOption::AllDay : 0);
        rows.append(row(id, QStringLiteral("Series %1").arg(i), start, end, CalendarEventType::Pattern, options,
                        QVariant(), QVariant(), rule, QByteArray(), random));
        rules.append({rule, start, allDay});
        if (i % 4 != 3)
            continue;
        // Only i % 4 == 3 gets here, which are the yearly series. The occurrences are asked of the
        // program's own expansion, so that the index stored with each row below is the one it
        // uses. Yearly rules give few dates, so the window can end the list before five are found;
        // the loop goes by what was found.
        const QList<Recurrence::Occurrence> found =
            Recurrence::Series(rule, start, allDay).between(QDateTime(kFirstDay, QTime(0, 0)), start.addYears(5), 5);
        for (int k = 0; k < found.size(); ++k) {
            // The first three keep the time of the occurrence and become exceptions. Later ones
            // become changed occurrences two hours on, while RepeatIndex still names the
            // occurrence they belong to.
            const QDateTime at = k < 3 ? found[k].start : found[k].start.addSecs(2 * 3600);
            rows.append(row(TDM::NewGuid(), QStringLiteral("Series %1").arg(i), at, at.addSecs(3600),
                            k < 3 ? CalendarEventType::Exception : CalendarEventType::ChangedOccurrence, options, id,
                            found[k].index, QVariant(), QByteArray(), random));
        }
    }
    return rows;
}

// False when the copy, the opening or the insert fails. QFile::copy does not overwrite, so each
// database needs a path of its own that does not exist yet.
bool makeDatabase(const ProgramSettings& program, const QString& path, const QList<QVariantList>& rows)
{
    if (!QFile::copy(program.templateDatabasePath(), path))
        return false;
    TDM dm;
    return dm.OpenDatabase(path) == TDM::OpenResult::Opened && dm.insertRows(QStringLiteral("TTask"), kColumns, rows);
}

/// The rules expanded straight through libical for a window, occurrences counted: the floor for the store.
int bareExpansion(const QList<SeriesRule>& rules, const QDateTime& from, const QDateTime& to)
{
    int count = 0;
    for (const SeriesRule& series : rules) {
        const QByteArray text = series.rule.toUtf8();
        icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
        icaltimetype start = icaltime_null_time();
        start.year = series.start.date().year();
        start.month = series.start.date().month();
        start.day = series.start.date().day();
        start.is_date = series.allDay ? 1 : 0;
        // Minutes and seconds stay at the zero of the null time, which is right only because the
        // series start on whole hours.
        start.hour = series.allDay ? 0 : series.start.time().hour();
        icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
        // Moves an open rule close to the window instead of stepping through its past: a daily
        // series from 1 January 2023 would otherwise take 882 steps to reach 1 June 2025. A rule
        // with COUNT must be walked from its start, because the occurrences before the window use
        // up the count and libical does not allow the jump for it.
        if (rule.count == 0 && from > series.start) {
            // Copied from the start, so the hour and the date-only flag are kept and only the date
            // moves.
            icaltimetype jump = start;
            jump.year = from.date().year();
            jump.month = from.date().month();
            jump.day = from.date().day();
            icalrecur_iterator_set_start(it, jump);
        }
        // A null time means that COUNT or UNTIL has ended the rule.
        for (icaltimetype next = icalrecur_iterator_next(it); !icaltime_is_null_time(next);
             next = icalrecur_iterator_next(it)) {
            const QDateTime at(QDate(next.year, next.month, next.day), QTime(next.hour, next.minute, next.second));
            // The window includes its start and excludes its end. Occurrences come in order, so
            // the first one past the end finishes the series; a rule without an end would go on
            // long after it.
            if (at >= to)
                break;
            if (at >= from)
                ++count;
        }
        icalrecur_iterator_free(it);
    }
    return count;
}

// One entry for each round in milliseconds; the medians are taken when the results are printed.
struct ViewTimes
{
    std::vector<double> month, nextMonth, week;
};

} // namespace

int main(int argc, char* argv[])
{
    // As the program does: local-time conversions read the zone file once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const bool tsv = RawFloor::tsvWanted(argc, argv);
    const QList<QByteArray> arguments = RawFloor::plainArguments(argc, argv);
    const QString builtProgram = !arguments.isEmpty()
                                     ? QString::fromLocal8Bit(arguments.first())
                                     : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    ProgramSettings program(builtProgram);
    // Declared before the connections, so it is destroyed after them and the folder is removed
    // last.
    QTemporaryDir root;
    // A fixed seed, so that runs can be compared. The calls must keep their order too, since
    // seriesItems and singleItems draw from the same generator.
    QRandomGenerator random(20261215);
    QList<SeriesRule> rules;
    const QList<QVariantList> series = seriesItems(random, rules);
    const QString fullPath = root.filePath(QStringLiteral("full.sp"));
    const QString seriesPath = root.filePath(QStringLiteral("series.sp"));
    // The same series rows go into both files, so the expansion timed on the second is of series
    // that the first also holds.
    if (!makeDatabase(program, fullPath, singleItems(random) + series) || !makeDatabase(program, seriesPath, series)) {
        std::fprintf(stderr, "bench_calendar: cannot make the databases (Data/ in %s?)\n", qPrintable(builtProgram));
        return 1;
    }

    TDM dm;
    if (dm.OpenDatabase(fullPath) != TDM::OpenResult::Opened)
        return 1;
    CalendarStore store(dm);
    const double reload = medianMs([&] { store.reload(); });
    // Every kColumns column but the last, so the content bodies of about 2 KB are not fetched. Set
    // against reload, it shows how much of that time is not spent in the query.
    const double query = medianMs([&] {
        DataSet rows;
        dm.OpenQueryInto(rows, QStringLiteral("SELECT %1 FROM TTask WHERE CalDisplay = 'Y' ORDER BY TaskID")
                                   .arg(QStringList(kColumns.mid(0, kColumns.size() - 1)).join(QStringLiteral(", "))));
    });

    // One routine for both sources, with a new view for each, so that the two columns of the table
    // differ only in where the items come from.
    const auto viewTimes = [](SchedulerSource& source) {
        SchedulerView view;
        view.resize(1200, 800);
        view.setSource(&source);
        QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
        ViewTimes times;
        for (int r = 0; r < kRuns; ++r) {
            // From 2 March 2025 in the first round to 28 October in the last, so the furthest
            // month shown is November. The range copied into the snapshot below must cover these
            // months and the neighbouring days at their edges.
            const QDate day = kFirstDay.addDays(60 + 30 * r);
            // Not timed. It gives every round the same starting point, so the month change is
            // always a change from the day view, and the next-month step then starts from a month
            // already shown.
            view.showView(SchedulerViewKind::Day, kFirstDay);
            times.month.push_back(timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day); }));
            times.nextMonth.push_back(
                timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Month, day.addMonths(1)); }));
            times.week.push_back(timedView(view, canvas, [&] { view.showView(SchedulerViewKind::Week, day); }));
        }
        return times;
    };
    const ViewTimes fromStore = viewTimes(store);
    // Holds copies of items that are already expanded, so the difference between the two sets of
    // view times is what the store costs.
    SortedSource snapshot(
        store.itemsBetween(QDateTime(QDate(2025, 2, 1), QTime(0, 0)), QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
    const ViewTimes fromSnapshot = viewTimes(snapshot);
    const QDateTime monthStart(QDate(2025, 6, 1), QTime(0, 0));
    const QDateTime monthEnd(QDate(2025, 7, 1), QTime(0, 0));
    qsizetype shownInMonth = 0;
    const double monthItems = medianMs([&] { shownInMonth = store.itemsBetween(monthStart, monthEnd).size(); });
    // A Monday, followed by seven whole days.
    const QDateTime weekStart(QDate(2025, 6, 2), QTime(0, 0));
    qsizetype shownInWeek = 0;
    const double weekItems =
        medianMs([&] { shownInWeek = store.itemsBetween(weekStart, weekStart.addDays(7)).size(); });

    QString shownId;
    // Ends with the last item of June that is not part of a series, so the move below is a plain
    // update of one record.
    for (const SchedulerItem& item : store.itemsBetween(monthStart, monthEnd)) {
        if (!item.recurring)
            shownId = item.id;
    }
    const std::optional<CalendarItem> moved = store.itemForShownId(shownId);
    QElapsedTimer writeTimer;
    writeTimer.start();
    // Timed once, unlike the medians around it. Start and finish move together, so the item keeps
    // its length. With no item found nothing is written, and the figure is close to zero.
    if (moved) {
        CalendarItem changed = *moved;
        changed.start = changed.start.addSecs(3600);
        changed.finish = changed.finish.addSecs(3600);
        store.updateShown(shownId, changed);
    }
    const double write = double(writeTimer.nsecsElapsed()) / 1e6;

    TDM seriesDm;
    if (seriesDm.OpenDatabase(seriesPath) != TDM::OpenResult::Opened)
        return 1;
    CalendarStore seriesStore(seriesDm);
    seriesStore.reload();
    qsizetype storeOccurrences = 0;
    int bareOccurrences = 0;
    // Only the first of these runs follows a reload, so the median is the time with the store
    // already warm.
    const double storeExpansion =
        medianMs([&] { storeOccurrences = seriesStore.itemsBetween(monthStart, monthEnd).size(); });
    // Written out instead of using medianMs because the reload before each run must stay outside
    // the timer.
    std::vector<double> coldTimes;
    for (int r = 0; r < kRuns; ++r) {
        seriesStore.reload();
        QElapsedTimer timer;
        timer.start();
        seriesStore.itemsBetween(monthStart, monthEnd);
        coldTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double cold = median(coldTimes);
    // Works from the rules alone and knows nothing of the exception and changed rows, so its count
    // need not equal the store's.
    const double bare = medianMs([&] { bareOccurrences = bareExpansion(rules, monthStart, monthEnd); });

    // The view lines have no floor, so 16 is a limit in milliseconds. The series line has one, so
    // 1.5 is a ratio: with a bare time of 2 ms it is met up to 3 ms. A missed goal shows only in
    // its line; the exit code stays 0.
    if (tsv) {
        RawFloor::tsvLine("calendar.month", median(fromStore.month), 0, "ms", 16);
        RawFloor::tsvLine("calendar.week", median(fromStore.week), 0, "ms", 16);
        RawFloor::tsvLine("calendar.nextmonth", median(fromStore.nextMonth), 0, "ms", 16);
        RawFloor::tsvLine("calendar.series", storeExpansion, bare, "ms", 1.5);
        return 0;
    }
    std::printf("%d items and %d series (%lld rows), median of %d runs, milliseconds\n", kItems, kSeries,
                static_cast<long long>(kItems + series.size()), kRuns);
    std::printf("reload:                 %8.2f\n", reload);
    std::printf("  the query alone:      %8.2f\n", query);
    std::printf("views over the store (goal under 16), and over a sorted copy of its items:\n");
    std::printf("month view:             %8.2f   %8.2f\n", median(fromStore.month), median(fromSnapshot.month));
    std::printf("week view:              %8.2f   %8.2f\n", median(fromStore.week), median(fromSnapshot.week));
    std::printf("next month:             %8.2f   %8.2f\n", median(fromStore.nextMonth), median(fromSnapshot.nextMonth));
    std::printf("items of a month:       %8.2f   (%lld items in June 2025)\n", monthItems,
                static_cast<long long>(shownInMonth));
    std::printf("items of a week:        %8.2f   (%lld items)\n", weekItems, static_cast<long long>(shownInWeek));
    std::printf("write (move one item):  %8.2f\n", write);
    std::printf("series, one month:      %8.2f   (%lld shown)\n", storeExpansion,
                static_cast<long long>(storeOccurrences));
    std::printf("  first after reload:   %8.2f   (series walked from their start are kept after that)\n", cold);
    std::printf("bare libical, same:     %8.2f   (%d occurrences)\n", bare, bareOccurrences);
    std::printf("store / bare:           %8.2f   first after reload: %.2f   (goal under 1.5)\n",
                bare > 0 ? storeExpansion / bare : 0.0, bare > 0 ? cold / bare : 0.0);
    return 0;
}
