// Times the start of Daycairn: the program started to its login window drawn, against a bare Qt program that shows
// one dialog (goal: under 2x); the login to the main window drawn over 100,000 tasks and 20,000 calendar items, with
// its parts; a month of 2,000 items printed to PDF.
// Run by hand: QT_QPA_PLATFORM=offscreen bench/bench_startup [--tsv] [tasks] [items]
#include "RawFloor.h"
#include "TestContext.h"

#include "core/account/PasswordHash.h"
#include "core/calendar/CalendarPrinter.h"
#include "mainwindow/Main.h"
#include "session/LoginForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Takes a copy, so the caller's values keep their order. The list must not be empty, as at() would
// throw. An even count would give the upper of the two middle values; the callers here pass 7 or
// 5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double timedMs(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

/// Milliseconds from starting the program to the moment it reports its first window drawn; -1 when it did not.
double startToShown(const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both programs are started with this environment; the bare dialog prints its line without
    // looking at the variable.
    env.insert(QStringLiteral("DAYCAIRN_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Wall-clock time since the epoch and not QElapsedTimer, because the child reports its moment
    // from another process and the two values are subtracted.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    process.start(program, {});
    // The child has to end by itself with exit code 0 within 60 seconds. The time it takes to end
    // is not counted, since the result comes from the moment it printed.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype at = out.indexOf("shown ");
    if (at < 0)
        return -1;
    // Skips the 6 characters of "shown " and reads the first line after them. A child started at
    // 1700000000000 that prints "shown 1700000000250" gives 250 ms.
    return double(out.mid(at + 6).trimmed().split('\n').value(0).toLongLong() - started);
}

/// Runs the event loop until the widget has been painted once.
void untilPainted(QWidget& widget)
{
    struct Watcher final : QObject
    {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            // False lets the event go on to the widget, so that it is really painted and not only
            // seen here.
            return false;
        }
    } watcher;
    widget.installEventFilter(&watcher);
    // After 60 seconds without a paint the function returns all the same, and the caller is not
    // told.
    QElapsedTimer limit;
    limit.start();
    while (!watcher.painted && limit.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass handles events posted during the first paint, so their cost is part of the
    // time measured around this call.
    QApplication::processEvents();
    widget.removeEventFilter(&watcher);
}

void startUp(bool tsv)
{
    constexpr int Runs = 7;
    // One start of each first, so that both find the libraries in the page cache.
    startToShown(QStringLiteral(PROGRAM_FILE));
    startToShown(QStringLiteral(BARE_FILE));
    std::vector<double> program;
    std::vector<double> bare;
    // The two programs take turns, so a change in the machine's load during the runs touches both
    // alike.
    for (int i = 0; i < Runs; ++i) {
        program.push_back(startToShown(QStringLiteral(PROGRAM_FILE)));
        bare.push_back(startToShown(QStringLiteral(BARE_FILE)));
    }
    // One failed start drops the whole comparison: a -1 would sort to the front and pull the
    // median down.
    if (*std::min_element(program.begin(), program.end()) < 0 || *std::min_element(bare.begin(), bare.end()) < 0) {
        std::fprintf(stderr, "start-up: a program did not report its window\n");
        return;
    }
    const double p = median(program);
    const double b = median(bare);
    if (tsv) {
        RawFloor::tsvLine("startup.login", p, b, "ms", 2);
        return;
    }
    std::printf("start to login window: %.1f ms, bare Qt dialog %.1f ms, ratio %.2f (goal < 2), median of %d\n", p, b,
                p / b, Runs);
}

// Fills the folder with an outside tool and returns false, with the tool's error output printed,
// when it fails. The fixed seed asks for the same data on each run. The user and password passed
// here are the ones login() fills in later, so they have to change together.
bool makeSampleData(const TestContext& t, const QString& folder, int tasks, int items)
{
    QProcess tool;
    tool.start(QStringLiteral(SAMPLEDATA_TOOL),
               {QStringLiteral("--folder"), folder, QStringLiteral("--program-folder"), t.folders.programFolder(),
                QStringLiteral("--tasks"), QString::number(tasks), QStringLiteral("--events"), QString::number(items),
                QStringLiteral("--plans"), QStringLiteral("0"), QStringLiteral("--user"), QStringLiteral("Bench"),
                QStringLiteral("--password"), QStringLiteral("bench"), QStringLiteral("--seed"), QStringLiteral("1")});
    // Waits up to 1,800,000 ms, which is 30 minutes, for the tool to finish.
    if (tool.waitForFinished(1800000) && tool.exitCode() == 0)
        return true;
    std::fprintf(stderr, "sample data failed: %s\n", tool.readAllStandardError().constData());
    return false;
}

// Measures the same data folder twice: first the steps of a login one by one, then a login through
// the form. By the second time the database file has already been read, so the total is not that
// of a cold start.
void login(int tasks, int items, bool tsv)
{
    TestContext t;
    const QString folder = t.folders.dataFolder() + QStringLiteral("/bench");
    QElapsedTimer made;
    made.start();
    if (!makeSampleData(t, folder, tasks, items))
        return;
    if (!tsv)
        std::printf("sample data: %d tasks, %d calendar items (%.0f s to make)\n", tasks, items,
                    made.elapsed() / 1000.0);

    // The parts of a login, each on its own (the data module has one connection: they run first, then close it).
    const QString database = folder + QStringLiteral("/dcrndb.sp");
    TDM& other = t.dm;
    t.settings.setDataFolder(folder);
    t.settings.LoadUserSettings();
    const double open = timedMs([&] { other.OpenDatabase(database); });
    QString stored;
    // The stored password is fetched outside the timings, so the password figure is that of
    // PasswordHash::verify alone.
    other.OpenQuery(QStringLiteral("SELECT PWD FROM UserInfo WHERE UserName = ?"), {QStringLiteral("Bench")});
    if (other.DMQuery.isOpen() && other.DMQuery.recordCount() > 0) {
        other.DMQuery.first();
        stored = other.DMQuery.fieldText(QStringLiteral("PWD"));
    }
    other.DMQuery.close();
    const double password = timedMs([&] { PasswordHash::verify(stored, QStringLiteral("bench")); });
    std::unique_ptr<TMainForm> window;
    const double construct = timedMs([&] { window = std::make_unique<TMainForm>(t.context); });
    // Showing and painting are timed together, because show() only asks for the paint and the
    // event loop delivers it later.
    const double shown = timedMs([&] {
        window->show();
        untilPainted(*window);
    });
    // The window goes before the database is closed, so it never lives on with a closed database.
    // Both are gone before the login form starts its own login.
    window.reset();
    other.CloseDatabase();

    // The whole login, as the user makes it: the login button to the main window drawn.
    TFormLogin form(t.context);
    form.show();
    untilPainted(form);
    // The widgets are found by their object names. Renaming one in the login form makes findChild
    // return null, and the lines below use the result at once.
    auto* folders = form.findChild<QComboBox*>(QStringLiteral("CBDataFolder"));
    folders->addItem(folder);
    // addItem puts the new folder last, so count() - 1 is its index.
    folders->setCurrentIndex(folders->count() - 1);
    form.findChild<QLineEdit*>(QStringLiteral("CBUser"))->setText(QStringLiteral("Bench"));
    form.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->setText(QStringLiteral("bench"));
    // Starts after the fields are filled, so the total runs from the click to the painted main
    // window.
    QElapsedTimer whole;
    whole.start();
    form.findChild<QPushButton*>(QStringLiteral("RzButtonLogin"))->click();
    // click() runs the directly connected slots before it returns, so the main window can be asked
    // for here. When there is none, the messages the prompter collected are printed as the reason.
    if (!form.mainForm()) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(t.prompter.messages.join(QLatin1Char(' '))));
        return;
    }
    untilPainted(*form.mainForm());
    const double total = double(whole.nsecsElapsed()) / 1e6;
    if (tsv) {
        RawFloor::tsvLine("startup.main", total, 0, "ms", 1000);
        RawFloor::tsvPart("startup.main.open", open, "ms");
        RawFloor::tsvPart("startup.main.password", password, "ms");
        RawFloor::tsvPart("startup.main.window", construct, "ms");
        RawFloor::tsvPart("startup.main.paint", shown, "ms");
        return;
    }

    std::printf("login to main window drawn: %.1f ms\n", total);
    std::printf("  open database %.1f ms, password check %.1f ms, main window made %.1f ms, first show and paint "
                "(calendar and task list) %.1f ms\n",
                open, password, construct, shown);
}

/// 2,000 items in March 2024, some all-day, some overlapping.
class MonthSource final : public SchedulerSource
{
public:
    // Makes 200 all-day items, every tenth, and 1,800 timed ones. Those start on the hour from
    // 7:00 to 18:00 over 31 days, which is 372 different starts, so nearly five share each one on
    // average.
    MonthSource()
    {
        QRandomGenerator random(7);
        for (int i = 0; i < 2000; ++i) {
            SchedulerItem item;
            item.id = QString::number(i);
            item.subject = QStringLiteral("Item %1 of the month").arg(i);
            item.location = i % 3 == 0 ? QStringLiteral("Room %1").arg(i % 17) : QString();
            const QDate day(2024, 3, 1 + int(random.bounded(31)));
            item.allDay = i % 10 == 0;
            item.start = item.allDay ? day.startOfDay() : QDateTime(day, QTime(7 + int(random.bounded(12)), 0));
            // Timed items last 30, 60, 90 or 120 minutes in turn, so the latest ends at 20:00. An
            // all-day item ends at the next midnight.
            item.end = item.allDay ? day.addDays(1).startOfDay() : item.start.addSecs(30 * 60 * (1 + i % 4));
            item.labelColor = SchedulerLabels::all().at(i % SchedulerLabels::all().size()).colorValue;
            m_items.append(item);
        }
    }
    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override
    {
        QList<SchedulerItem> result;
        for (const SchedulerItem& item : m_items) {
            // Both bounds are exclusive, so an item that only touches the range is left out: an
            // all-day item on 5 March ends on 6 March at 00:00 and is not given for a range that
            // starts then.
            if (item.start < to && item.end > from)
                result.append(item);
        }
        return result;
    }

private:
    QList<SchedulerItem> m_items;
};

void printMonth()
{
    MonthSource source;
    CalendarPrinter printer(source, CalendarPrintTexts{});
    CalendarPrintRequest request;
    request.style = CalendarPrintStyle::Month;
    request.first = QDate(2024, 3, 1);
    request.last = QDate(2024, 3, 31);
    QTemporaryDir dir;
    std::vector<double> times;
    qint64 size = 0;
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("month%1.pdf").arg(i));
        // The writer lives inside the timed step, so finishing the file in its destructor is
        // counted, and the size read below is that of the complete file.
        times.push_back(timedMs([&] {
            QPdfWriter pdf(path);
            printer.print(pdf, request);
        }));
        size = QFileInfo(path).size();
    }
    // Only the style changes; the range stays the whole month. 1 March 2024 is a Friday and 31
    // March a Sunday, so with weeks from Monday the month touches five of them.
    request.style = CalendarPrintStyle::Week;
    std::vector<double> weeks;
    for (int i = 0; i < 5; ++i) {
        weeks.push_back(timedMs([&] {
            QPdfWriter pdf(dir.filePath(QStringLiteral("weeks.pdf")));
            printer.print(pdf, request);
        }));
    }
    std::printf("print a month of 2,000 items to PDF: %.1f ms (%lld bytes); its 5 week pages: %.1f ms, median of 5\n",
                median(times), static_cast<long long>(size), median(weeks));
}
} // namespace

int main(int argc, char* argv[])
{
    // As the program itself does: the C library then reads the zone file once, not at every conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const bool tsv = RawFloor::tsvWanted(argc, argv);
    const QList<QByteArray> sizes = RawFloor::plainArguments(argc, argv);
    // The first plain argument is the number of tasks, the second the number of calendar items.
    const int tasks = sizes.size() > 0 ? sizes.at(0).toInt() : 100000;
    const int items = sizes.size() > 1 ? sizes.at(1).toInt() : 20000;
    startUp(tsv);
    if (!tsv)
        printMonth();
    login(tasks, items, tsv);
    return 0;
}
