// Times the iCalendar export and import of 20,000 calendar items (500 of them series, each with an exception
// and a changed occurrence) and 20,000 tasks, against libical parsing and serialising the same components bare;
// then the import of 1,000 series whose exception is no occurrence of them (each asks the rule to be counted).
// Run by hand: QT_QPA_PLATFORM=offscreen bench/bench_exchange [--tsv] [items]
#include "RawFloor.h"
#include "TestSupport.h"

#include "core/exchange/ICalExchange.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
// One filled source folder is exported to a file, and that file then feeds everything up to the
// re-import: libical parses it bare, the parsed tree is serialised bare, and the program's import
// reads it into new folders and then once more into one of them. The order therefore matters,
// since each step uses what the one before left behind. The last measurement builds its own
// calendar text in memory and does not use the file. Failures of the timed exports and imports are
// printed but do not stop the run.
constexpr int kRuns = 3;

// The middle of three sorted times, so one slow run does not set the figure. Anything a step
// creates or frees is timed with it.
double medianMs(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

// Rich text that differs only in the number. Calendar items, changed occurrences and tasks carry
// it; exceptions have no body.
QByteArray body(int n)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
                          "content=\"1\" /></head><body>\n<p>Notes for item %1: agenda, people to call, "
                          "what was decided.</p>\n<p>Second paragraph.</p></body></html>")
        .arg(n)
        .toUtf8();
}

// A data folder with an open connection to its database. The folder must be made before the
// database in it is opened. Members are destroyed in reverse order, so the connection goes before
// the folder it reads from; keep dm declared last.
struct Folder
{
    Folder() : folders(std::make_unique<TestFolders>())
    {
        folders->makeDataFolder();
        dm = std::make_unique<TDM>();
        dm->OpenDatabase(folders->dataFolder() + QStringLiteral("/dcrndb.sp"));
    }
    std::unique_ptr<TestFolders> folders;
    std::unique_ptr<TDM> dm;
};

void fill(TDM& dm, int items)
{
    // The first items / 40 items become series, 500 of 20,000. Each adds two rows of its own, so
    // the first insert has 21,000 rows.
    const int series = items / 40;
    QList<QVariantList> rows;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < items; ++i) {
        // Days repeat after 700, from 1 January 2024 to 30 November 2025, so at 20,000 items each
        // day has 28 or 29 of them.
        const QDate day = first.addDays(i % 700);
        const QString id = TDM::NewGuid();
        const bool pattern = i < series;
        // Values go by position and must match the column list of the insert below. The reminder,
        // at 8 + i % 8 hours and 45 minutes, is the 15 minutes of RemindPar before the start.
        // Three days a week with COUNT=60 makes a series of about 20 weeks.
        rows.append({id, QStringLiteral("Item %1").arg(i), QStringLiteral("Y"),
                     DateText::fromWallClock(day, QTime(9 + i % 8, 0)),
                     DateText::fromWallClock(day, QTime(10 + i % 8, 0)), QStringLiteral("Room %1").arg(i % 30),
                     pattern ? 1 : 0, 2 | (i % 3 == 0 ? 4 : 0), 2, 15,
                     DateText::fromWallClock(day, QTime(8 + i % 8, 45)),
                     pattern ? QVariant(QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=60")) : QVariant(), body(i),
                     QVariant(), QVariant()});
        if (pattern) {
            // The exception and, below it, the changed occurrence hang on the series through its
            // id in ParentTaskID. Their RepeatIndex values differ, 2 and 4, so they concern two
            // different occurrences.
            rows.append({TDM::NewGuid(), QStringLiteral("Item %1").arg(i), QStringLiteral("Y"),
                         DateText::fromWallClock(day, QTime(9, 0)), DateText::fromWallClock(day, QTime(10, 0)),
                         QString(), 3, 2, 2, 15, QVariant(), QVariant(), QVariant(), id, 2});
            rows.append({TDM::NewGuid(), QStringLiteral("Item %1 moved").arg(i), QStringLiteral("Y"),
                         DateText::fromWallClock(day, QTime(15, 0)), DateText::fromWallClock(day, QTime(16, 0)),
                         QString(), 4, 2, 2, 15, QVariant(), QVariant(), body(i), id, 4});
        }
    }
    dm.insertRows(QStringLiteral("TTask"),
                  {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("CalDisplay"),
                   QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskLocation"),
                   QStringLiteral("EventType"), QStringLiteral("TaskOption"), QStringLiteral("TimeUsedState"),
                   QStringLiteral("RemindPar"), QStringLiteral("RemindTime"), QStringLiteral("RepeatStr"),
                   QStringLiteral("TaskContent"), QStringLiteral("ParentTaskID"), QStringLiteral("RepeatIndex")},
                  rows);
    // The tasks have their own column list, with TaskDisplay in place of CalDisplay, so they
    // cannot share an insert with the calendar items.
    rows.clear();
    for (int i = 0; i < items; ++i) {
        const QDate day = first.addDays(i % 700);
        rows.append({TDM::NewGuid(), QStringLiteral("Task %1").arg(i), QStringLiteral("Y"), DateText::storedDate(day),
                     DateText::storedDate(day.addDays(7)), QString::number(i % 3), QString::number(i % 5),
                     QString::number(i % 6), QString(), QString(), QString(), DateText::zeroDate(),
                     DateText::storedDate(day), body(i)});
    }
    dm.insertRows(QStringLiteral("TTask"),
                  {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("TaskDisplay"),
                   QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskPRI"),
                   QStringLiteral("TaskStatus"), QStringLiteral("TaskType"), QStringLiteral("Remind"),
                   QStringLiteral("RemindDesk"), QStringLiteral("RemindPar"), QStringLiteral("RemindTime"),
                   QStringLiteral("OperateTime"), QStringLiteral("TaskContent")},
                  rows);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool tsv = RawFloor::tsvWanted(argc, argv);
    const QList<QByteArray> plain = RawFloor::plainArguments(argc, argv);
    // Text that is not a number converts to 0 and is raised to 100, which still leaves 100 / 40 =
    // 2 series.
    const int items = !plain.isEmpty() ? std::max(100, plain.first().toInt()) : 20000;
    Folder source;
    QElapsedTimer timer;
    timer.start();
    fill(*source.dm, items);
    if (!tsv)
        std::printf("%d calendar items (%d series) and %d tasks made in %.0f ms\n", items, items / 40, items,
                    double(timer.elapsed()));

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("all.ics"));
    QString error;
    // The first export gives every record its UID; later ones find them.
    ICalExport(*source.dm).write(path, {}, {}, &error);
    const double exportMs = medianMs([&] {
        if (ICalExport(*source.dm).write(path, {}, {}, &error) != ICalOutcome::Done)
            std::printf("export failed: %s\n", qPrintable(error));
    });
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    file.close();

    // Each run frees the tree of the run before, so only the last one is left. The serialising and
    // the component count below need it, and it is freed after them.
    icalcomponent* parsed = nullptr;
    const double parseMs = medianMs([&] {
        if (parsed)
            icalcomponent_free(parsed);
        parsed = icalparser_parse_string(text.constData());
    });
    const QString barePath = files.filePath(QStringLiteral("bare.ics"));
    // Writes the text to a file as the export does, so both sides of the ratio include the disk.
    // The _r form hands its buffer to the caller, who must free it.
    const double serialiseMs = medianMs([&] {
        char* out = icalcomponent_as_ical_string_r(parsed);
        QFile bare(barePath);
        bare.open(QIODevice::WriteOnly);
        bare.write(out);
        bare.close();
        icalmemory_free_buffer(out);
    });
    if (!tsv)
        std::printf("file: %.1f MB, %d components\n", double(text.size()) / 1e6,
                    icalcomponent_count_components(parsed, ICAL_ANY_COMPONENT));
    icalcomponent_free(parsed);

    // Keeps the folders alive after their runs: the re-import needs the first one, and taking them
    // down is not timed as part of the import.
    std::vector<std::unique_ptr<Folder>> targets;
    // A new folder for each run, since a second import into the same one would update records
    // instead of adding them. Making the folder is part of the time.
    const double importMs = medianMs([&] {
        targets.push_back(std::make_unique<Folder>());
        ICalImport import(*targets.back()->dm);
        if (import.read(path, {}, &error) != ICalOutcome::Done)
            std::printf("import failed: %s\n", qPrintable(error));
    });
    // Every run reads into the first target, which already holds all the records, and no folder is
    // made within the time.
    const double reimportMs = medianMs([&] {
        ICalImport import(*targets.front()->dm);
        if (import.read(path, {}, &error) != ICalOutcome::Done)
            std::printf("import failed: %s\n", qPrintable(error));
    });

    // Series whose exception is no occurrence: each costs counting its rule, bounded per file.
    QByteArray odd = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    // The rule is the first Friday of each month with no end, and 6 January 2800 is a Thursday, so
    // the exception never matches. Stepping there from January 2024 would take 776 * 12 = 9,312
    // months for one series. Each UID is different, so all 1,000 stay separate records.
    for (int i = 0; i < 1000; ++i)
        odd += QStringLiteral("BEGIN:VEVENT\r\nUID:odd-%1\r\nDTSTART:20240105T100000\r\nDTEND:20240105T110000\r\n"
                              "RRULE:FREQ=MONTHLY;BYDAY=1FR\r\nEXDATE:28000106T100000\r\nSUMMARY:Odd %1\r\n"
                              "END:VEVENT\r\n")
                   .arg(i)
                   .toLatin1();
    odd += "END:VCALENDAR\r\n";
    // The folder is made and removed inside the step, so each run imports into an empty calendar
    // and the figure includes both.
    const double oddMs = medianMs([&] {
        Folder folder;
        if (ICalImport(*folder.dm).readData(odd, {}, &error) != ICalOutcome::Done)
            std::printf("import failed: %s\n", qPrintable(error));
    });

    // The first three are ratios to libical: if parsing takes 300 ms, the import meets its goal up
    // to 600 ms. The odd series have no floor, so 2000 is a limit in milliseconds.
    if (tsv) {
        RawFloor::tsvLine("exchange.export", exportMs, serialiseMs, "ms", 2.0);
        RawFloor::tsvLine("exchange.import", importMs, parseMs, "ms", 2.0);
        RawFloor::tsvLine("exchange.reimport", reimportMs, parseMs, "ms", 2.0);
        RawFloor::tsvLine("exchange.oddseries", oddMs, 0, "ms", 2000);
        return 0;
    }
    std::printf("export:   %8.0f ms   libical serialising bare: %8.0f ms   ratio %.2f\n", exportMs, serialiseMs,
                exportMs / serialiseMs);
    std::printf("import:   %8.0f ms   libical parsing bare:     %8.0f ms   ratio %.2f\n", importMs, parseMs,
                importMs / parseMs);
    std::printf("re-import (updates by UID): %.0f ms   ratio %.2f\n", reimportMs, reimportMs / parseMs);
    std::printf("1,000 series with an exception that is no occurrence: %.0f ms\n", oddMs);
    return 0;
}
