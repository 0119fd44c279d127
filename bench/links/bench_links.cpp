// Times the plan list with its progress column over 20,000 plans, 100,000 tasks and 150,000 links against
// the bare statements (list and progress aggregate) in the same run, and a task's status change to the
// updated progress of every plan above it.
// Usage: bench_links [PROGRAM_FOLDER] (default: ../bin beside the executable)
#include "app/AppWindowKit.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "plans/PlanFrameList.h"
#include "plans/PlanListModel.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Fills a temporary copy of the template database with random but repeatable plans, tasks and
// links, then shows the real plan list frame on it and times it. The rows go in through TDM before
// the frame is made, and the frame must apply its filter before its statement and model are read.
// The frame, the link store and the writes share one TDM, while the bare statements open the same
// database file through a connection of their own. Figures are printed as the stages finish, and
// the bare aggregate comes last and runs once.
constexpr int kPlans = 20000;
constexpr int kTasks = 100000;
constexpr int kSecondLinks = 50000; // tasks serving a second plan: 150,000 links in all
// An odd number, so the median is a measured time and not a mean of two.
constexpr int kRuns = 7;

// Answers at once and with a refusal, so no dialog can halt the run or let a delete through.
// Messages go to stdout among the figures.
class SilentPrompter final : public Prompter
{
public:
    void information(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    void warning(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    Answer askYesNo(const QString&) override { return Answer::No; }
    Answer askYesNoCancel(const QString&) override { return Answer::Cancel; }
    Answer confirmDelete(const QString&) override { return Answer::No; }
};

class NoFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString&) override { return {}; }
};

class NoUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl&) override { return false; }
};

// Plan and task dates are counted from this day, so the rows and their periods come out the same
// whatever day the program is run.
class FixedDay final : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 12), QTime(9, 0)); }
};

// Calls run kRuns times, so side effects happen that often too, and a result the callback stores
// is that of the last call. The first call is kept, not dropped as a warm-up; the median limits
// its weight.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond, which matters for the
        // short single-task timings.
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With seven sorted times the index is 7 / 2 = 3, the fourth smallest.
    return times[times.size() / 2];
}

// The statement run straight through SQLite, every row read: the floor for any list.
int bareQuery(const QString& path, const QString& sql)
{
    int rows = 0;
    {
        // A named connection apart from the one TDM uses. It is opened on each call, so a timing
        // of this function includes opening and closing the file. The block around it ends db and
        // q before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // Forward only spares the driver from keeping the rows it has passed.
        q.setForwardOnly(true);
        // This connection bypasses TDM, so the date literals have to be translated here before
        // SQLite gets the text.
        q.exec(TDM::translateDateLiterals(sql));
        // Taken from the result, so statements of different widths are read in full: the list, the
        // aggregate and the three-column link query all pass through here.
        const int columns = q.record().count();
        while (q.next()) {
            for (int col = 0; col < columns; ++col)
                q.value(col);
            ++rows;
        }
    }
    // Qt wants no live QSqlDatabase or QSqlQuery on a connection when it is removed. Removing it
    // frees the name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rows;
}
} // namespace

int main(int argc, char* argv[])
{
    // Must exist before any widget is made, and before applicationDirPath is asked for below.
    QApplication app(argc, argv);
    const QString builtProgram = argc > 1
                                     ? QString::fromLocal8Bit(argv[1])
                                     : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    // Deletes its folder when main returns. It is declared before dm and so outlives it, and the
    // templates in the program folder are only read.
    QTemporaryDir root;
    ProgramSettings program(builtProgram);
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    QDir().mkpath(dataFolder);
    const QString database = ProgramSettings::databasePath(dataFolder);
    // QFile::copy does not create folders, hence the mkpath above. If either copy fails the run
    // ends here, before any data is made.
    if (!QFile::copy(program.templateDatabasePath(), database) ||
        !QFile::copy(program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(dataFolder))) {
        std::fprintf(stderr, "bench_links: no Data/ in %s\n", qPrintable(builtProgram));
        return 1;
    }

    LanguageStrings language;
    SilentPrompter prompter;
    FixedDay clock;
    NoFolderChooser chooser;
    NoUrlOpener opener;
    UserSettings settings(prompter);
    settings.setDataFolder(dataFolder);
    settings.LoadUserSettings();
    TDM dm;
    AppWindowKit kit(program, language, prompter);
    TPF pf(prompter, kit);
    AppContext context{program, language, dm, pf, settings, prompter, clock, chooser, opener};
    if (dm.OpenDatabase(database) != TDM::OpenResult::Opened)
        return 1;

    // Plans of every kind over four years around the day, tasks spread over the same span.
    QRandomGenerator rng(42);
    QList<QVariantList> rows;
    // A null value of string type, stored as SQL NULL where a plan has no date to give.
    const QVariant none(QMetaType(QMetaType::QString));
    QList<std::pair<QDate, QDate>> periods;
    for (int i = 0; i < kPlans; ++i) {
        // The upper bound is left out: kinds run from 1 to 6, and the day offsets from -700 to
        // 699.
        const int kind = static_cast<int>(rng.bounded(1, 7));
        const QDate date = clock.today().addDays(static_cast<int>(rng.bounded(-700, 700)));
        const PlanPeriod period = ComputePlanPeriod(kind, date, QString());
        periods.append({period.first, period.last});
        // Values are matched to the columns by position, so this order must follow the name list
        // given to insertRows. Kind 1 gets no PlanTime, and a period end that is not a valid date
        // is stored as NULL.
        rows.append({TDM::NewGuid(), kind, kind == 1 ? none : QVariant(DateText::storedDate(date)),
                     QString::number(rng.bounded(4)),
                     period.first.isValid() ? QVariant(DateText::storedDate(period.first)) : none,
                     period.last.isValid() ? QVariant(DateText::storedDate(period.last)) : none,
                     QStringLiteral("Plan number %1 with a title of ordinary length").arg(i),
                     DateText::storedDate(date), DateText::storedDate(date)});
    }
    if (!dm.insertRows(QStringLiteral("TPlan"),
                       {QStringLiteral("PlanAutoID"), QStringLiteral("ModuleID"), QStringLiteral("PlanTime"),
                        QStringLiteral("PlanStatus"), QStringLiteral("PlanStartDate"), QStringLiteral("PlanEndDate"),
                        QStringLiteral("PlanTitle"), QStringLiteral("CreateTime"), QStringLiteral("OperateTime")},
                       rows))
        return 1;
    rows.clear();
    for (int i = 0; i < kTasks; ++i) {
        const QDate date = clock.today().addDays(static_cast<int>(rng.bounded(-700, 700)));
        // The statuses drawn are the texts 0 to 4. About a fifth of the tasks get 4, which the
        // bare link query further down leaves out.
        rows.append({TDM::NewGuid(), QStringLiteral("Task number %1").arg(i), QStringLiteral("Y"), QStringLiteral("N"),
                     DateText::storedDate(date), DateText::storedDate(date), QString::number(rng.bounded(3)),
                     QString::number(rng.bounded(5)), QStringLiteral("0"), QStringLiteral("0")});
    }
    if (!dm.insertRows(QStringLiteral("TTask"),
                       {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("TaskDisplay"),
                        QStringLiteral("CalDisplay"), QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"),
                        QStringLiteral("TaskPRI"), QStringLiteral("TaskStatus"), QStringLiteral("TaskType"),
                        QStringLiteral("AimRelate")},
                       rows))
        return 1;
    // Every task serves one plan, a third of them a second one: 150,000 links.
    QSet<std::pair<int, int>> links;
    // The set drops a repeated pair and its size stays the same, so the loop draws again until
    // there are exactly 150,000 different links.
    while (links.size() < kTasks + kSecondLinks) {
        // The first 100,000 links go through the tasks in order: size 0 gives task 1, size 99,999
        // gives task 100,000. After that tasks are drawn at random. The numbers serve as PlanID
        // and TaskID, which the inserts above do not set, so both tables must number their rows
        // from 1.
        const int task = links.size() < kTasks ? links.size() + 1 : static_cast<int>(rng.bounded(1, kTasks + 1));
        links.insert({static_cast<int>(rng.bounded(1, kPlans + 1)), task});
    }
    rows.clear();
    // The set gives its pairs in hash order, which Qt by default seeds anew for each process. The
    // insert order may differ between runs; the pairs do not.
    for (const auto& [plan, task] : links)
        rows.append({plan, task});
    {
        // One transaction holds all the batches; otherwise SQLite would commit after each
        // statement, which is far slower.
        TDM::Transaction work(dm);
        // 500 pairs make 1,000 bound values per statement, as SQLite limits how many one statement
        // may take. The 150,000 links need 300 statements.
        for (qsizetype at = 0; at < rows.size(); at += 500) {
            QStringList marks;
            QVariantList values;
            for (qsizetype i = at; i < std::min(rows.size(), at + 500); ++i) {
                marks.append(QStringLiteral("(?, ?)"));
                // Plan first, then task, to match the column order and the pair of marks added
                // with them.
                values << rows[i][0] << rows[i][1];
            }
            dm.ExecSql(QStringLiteral("INSERT INTO PlanTask (PlanID, TaskID) VALUES ") + marks.join(u','), values);
        }
        if (!work.commit())
            return 1;
    }
    // Gathers the table statistics SQLite's planner chooses indexes by, so it has to follow the
    // inserts.
    dm.ExecSql(QStringLiteral("ANALYZE"));
    std::printf("data made\n");
    std::fflush(stdout);

    QWidget window;
    auto* tree = new QTreeWidget(&window);
    auto* calendar = new QCalendarWidget(&window);
    auto* frame = new TFraPlanList(context, &window);
    frame->InitPlanList();
    frame->attachFilter(tree, calendar);
    frame->BuildPlanCheckTree();
    window.resize(1000, 700);
    window.show();
    // Lets the first show and layout finish, so that they are not counted in the first timing.
    QApplication::processEvents();

    frame->ApplyPlanFilter();
    int listed = 0;
    int withBar = 0;
    const PlanListModel& model = *frame->model();
    // The model has two levels, groups on top and plans below them. A plan counts as having a bar
    // when its progress cell returns a valid value.
    for (int g = 0; g < model.rowCount(); ++g) {
        listed += model.rowCount(model.index(g, 0));
        for (int r = 0; r < model.rowCount(model.index(g, 0)); ++r)
            withBar += model.index(r, PlanListModel::ColProgress, model.index(g, 0)).data().isValid() ? 1 : 0;
    }
    // Read after the filter ran, so the bare query times the statement the frame itself used.
    const QString sql = frame->lastStatement();
    const QString aggregate = PlanLinks::progressStatement();
    // Pending events are handled inside the timed run, so updates the rebuild posts are part of
    // the figure.
    const double list = medianMs([&] {
        frame->BuildPlanList();
        QApplication::processEvents();
    });
    int bareRows = 0;
    int bareFigures = 0;
    const double bareList = medianMs([&] { bareRows = bareQuery(database, sql); });
    PlanLinks store(dm);
    const double progressAll = medianMs([&] { store.progressOfAll(); });
    // Every counted link with its state, read and nothing more: the floor for figures worked out from the rows.
    int linkRows = 0;
    // The coalesce keeps tasks with a NULL status, since NULL <> '4' is not true in SQL and would
    // drop them. With statuses spread evenly, about 120,000 of the 150,000 links are read.
    const double bareLinks = medianMs([&] {
        linkRows =
            bareQuery(database, QStringLiteral("SELECT l.PlanID, l.TaskID, trim(t.TaskStatus) = '2' FROM PlanTask l "
                                               "JOIN TTask t ON t.TaskID = l.TaskID WHERE "
                                               "coalesce(trim(t.TaskStatus), '') <> '4'"));
    });
    std::printf("  BuildPlanList with progress  %8.1f ms (median of %d)\n  bare list query              %8.1f ms\n"
                "  progressOfAll alone          %8.1f ms\n",
                list, kRuns, bareList, progressAll);
    std::fflush(stdout);
    // A status change of a task serving a day plan, to the updated progress of every plan above it.
    DataSet pick;
    // Takes the lowest TaskID linked to a plan of kind 6, so the same data gives the same task.
    dm.OpenQueryInto(pick, QStringLiteral("SELECT l.TaskID FROM PlanTask l JOIN TPlan p ON p.PlanID = l.PlanID "
                                          "WHERE p.ModuleID = 6 ORDER BY l.TaskID LIMIT 1"));
    const qint64 task = pick.value(0, 0).toLongLong();
    const int above = static_cast<int>(store.plansAbove(task).size());
    // Shared by both write timings, so the status keeps alternating: counts 0 to 6 write 0, 2, 0,
    // 2, 0, 2, 0, and the next timing goes on at count 7 with 2.
    int flip = 0;
    const double change = medianMs([&] {
        dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = ? WHERE TaskID = ?"),
                   {QString::number((flip++ % 2) * 2), task});
        Q_EMIT LinkEvents::of(dm).tasksChanged({task});
    });
    // The write by itself, committed to the file, to tell it from the progress shown.
    const double write = medianMs([&] {
        dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = ? WHERE TaskID = ?"),
                   {QString::number((flip++ % 2) * 2), task});
    });
    // The search for the plans above is repeated in each run and is part of this figure.
    const double alone = medianMs([&] { store.progressOf(store.plansAbove(task)); });
    ProgressRollUp rollUp;
    // Loaded once, outside the timing: the figure below shows the cost of an update, not of
    // building the roll-up.
    rollUp.load(dm);
    int updated = 0;
    const double kept = medianMs([&] { updated = static_cast<int>(rollUp.tasksChanged(dm, {task}).size()); });
    std::printf("status change of one task (%d plans above it)\n  write and progress shown  %8.2f ms\n"
                "  the write alone           %8.2f ms\n"
                "  progress of the plans above, read afresh %8.2f ms\n"
                "  progress of the plans above, kept current %8.2f ms (%d plans)\n",
                above, change, write, alone, kept, updated);
    std::fflush(stdout);
    // The bare statement pairs every plan with each plan nested in it: timed once, it is slow on many plans.
    QElapsedTimer bareTimer;
    bareTimer.start();
    bareFigures = bareQuery(database, aggregate);
    const double bareAggregate = static_cast<double>(bareTimer.nsecsElapsed()) / 1e6;
    std::printf("plan list with progress: %d plans listed, %d with a bar (list query %d rows, aggregate %d rows)\n",
                listed, withBar, bareRows, bareFigures);
    std::printf("  BuildPlanList with progress  %8.1f ms (median of %d)\n", list, kRuns);
    std::printf("  bare list query              %8.1f ms\n", bareList);
    std::printf("  bare aggregate statement     %8.1f ms\n", bareAggregate);
    std::printf("  progressOfAll alone          %8.1f ms  ratio to bare aggregate %.2f\n", progressAll,
                progressAll / bareAggregate);
    std::printf("  bare read of the links       %8.1f ms  (%d rows)\n", bareLinks, linkRows);
    // Below 1 the frame beats the two bare statements together: 300 ms against 100 + 500 ms would
    // print 0.50.
    std::printf("  ratio list+progress / (bare list + bare aggregate) %.2f\n", list / (bareList + bareAggregate));

    // Closed while the temporary folder still exists, as that folder goes when main returns.
    dm.CloseDatabase();
    return 0;
}
