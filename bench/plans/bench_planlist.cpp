// Times the plan list over 20,000 plans: ApplyPlanFilter (settings written, statement run, list filled)
// against the same statement stepped through SQLite's C interface with every column read (the raw floor) and
// through the Qt driver, in the same run.
// Usage: bench_planlist [--tsv] [PROGRAM_FOLDER] (default: ../bin beside the executable)
#include "RawFloor.h"
#include "app/AppWindowKit.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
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
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Fills a temporary copy of the template database with repeatable random plans and drives the real
// plan list frame through two filters, first all plans and then the week. For each filter it takes
// the statement the frame last ran and times that again without the frame. The week part starts
// from the check marks the first part left in the tree, so the order of the two matters. With
// --tsv each part prints one line, and the slower breakdown is not run at all.
constexpr int kPlans = 20000;
constexpr int kRuns = 7;

// Refuses each question without waiting, so the timed code cannot stop at a dialog.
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

// A fixed day keeps both the generated dates and the week that is filtered the same from run to
// run.
class FixedDay final : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 12), QTime(9, 0)); }
};

// Sorts the kRuns times and returns the middle one, index 3 of 0 to 6, so a single slow run does
// not move the result. The callback really runs seven times.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The statement run straight through SQLite, every row read: the floor for any list.
int bareQuery(const QString& path, const QString& sql)
{
    int rows = 0;
    {
        // The file is opened anew on each call, so this figure carries the cost of connecting,
        // unlike the raw floor, which is given the handle dm already holds.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(TDM::translateDateLiterals(sql));
        while (q.next()) {
            // The count is written in here and not taken from the statement, so it has to be kept
            // in step with the columns of the list.
            for (int col = 0; col < 10; ++col)
                q.value(col);
            ++rows;
        }
    }
    // Comes after the inner block, since db and q must be gone before Qt can drop the connection
    // cleanly.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rows;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool tsv = RawFloor::tsvWanted(argc, argv);
    // The folder is taken from the plain arguments and not from argv[1], which may be the --tsv
    // switch.
    const QList<QByteArray> arguments = RawFloor::plainArguments(argc, argv);
    const QString builtProgram = !arguments.isEmpty()
                                     ? QString::fromLocal8Bit(arguments.first())
                                     : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    QTemporaryDir root;
    ProgramSettings program(builtProgram);
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    QDir().mkpath(dataFolder);
    const QString database = ProgramSettings::databasePath(dataFolder);
    if (!QFile::copy(program.templateDatabasePath(), database) ||
        !QFile::copy(program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(dataFolder))) {
        // Goes to stderr, so it does not mix with the figures on stdout.
        std::fprintf(stderr, "bench_planlist: no Data/ in %s\n", qPrintable(builtProgram));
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

    // Each plan takes its draws in the same order (kind, day, status), so the seed alone fixes the
    // data apart from the new GUIDs.
    QRandomGenerator rng(42);
    QList<QVariantList> rows;
    const QVariant none(QMetaType(QMetaType::QString));
    for (int i = 0; i < kPlans; ++i) {
        // Gives 1 to 6, as the upper bound is left out.
        const int kind = static_cast<int>(rng.bounded(1, 7));
        const QDate date = clock.today().addDays(static_cast<int>(rng.bounded(-700, 700)));
        const PlanPeriod period = ComputePlanPeriod(kind, date, QString());
        // The order must match the column names passed to insertRows below. Kind 1 has no
        // PlanTime, and invalid period dates become NULL.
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

    // Owns the tree, the calendar and the frame as their parent. It is declared after dm and the
    // context, so the widgets are destroyed before them.
    QWidget window;
    auto* tree = new QTreeWidget(&window);
    auto* calendar = new QCalendarWidget(&window);
    auto* frame = new TFraPlanList(context, &window);
    frame->InitPlanList();
    frame->attachFilter(tree, calendar);
    frame->BuildPlanCheckTree();
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();

    // Every entry checked: all dates, all plans listed.
    frame->ApplyPlanFilter();
    int listed = 0;
    const PlanListModel& model = *frame->model();
    // Top rows are groups, and the plans are counted as their children. The sum is printed beside
    // the row count of the query for comparison.
    for (int g = 0; g < model.rowCount(); ++g)
        listed += model.rowCount(model.index(g, 0));
    const QString sql = frame->lastStatement();
    // Handling events inside the run counts the updates the filter posts, not just the call.
    const double filter = medianMs([&] {
        frame->ApplyPlanFilter();
        QApplication::processEvents();
    });
    int bareRows = 0;
    // Runs on dm's own open connection, so no time for opening the file enters the floor. The row
    // count kept is that of the last run.
    const double raw = medianMs([&] { bareRows = RawFloor::rawRows(dm.nativeHandle(), sql); });
    if (tsv) {
        RawFloor::tsvLine("plans.all", filter, raw, "ms", 1.3);
    } else {
        // Only this branch runs the further timings, which split the total: list building, the
        // query through TDM, the query for unplaced plans and the plain Qt driver.
        const double bare = medianMs([&] { bareQuery(database, sql); });
        std::printf("  BuildPlanList alone %.1f ms\n", medianMs([&] { frame->BuildPlanList(); }));
        std::printf("  OpenQuery alone %.1f ms\n", medianMs([&] { dm.OpenQuery(sql); }));
        std::printf("  query of the rows no filter places %.1f ms\n",
                    medianMs([&] { dm.OpenQuery(UnplacedPlansStatement()); }));
        std::printf("all plans: listed %d (query %d rows)\n", listed, bareRows);
        std::printf("  ApplyPlanFilter  %8.1f ms (median of %d)\n  raw floor        %8.1f ms\n  ratio            "
                    "%8.2f\n  Qt driver        %8.1f ms\n",
                    filter, kRuns, raw, filter / raw, bare);
    }

    // The week of the plan date only: few rows, the statement's own cost dominates.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString text = (*it)->text(0);
        if (text == language.text(QStringLiteral("Lang_Plan_DisplayDate_Today")) ||
            text == language.text(QStringLiteral("Lang_Plan_DisplayDate_Month")) ||
            text == language.text(QStringLiteral("Lang_Plan_DisplayDate_Year")) ||
            text == language.text(QStringLiteral("Lang_Plan_DisplayDate_All")))
            (*it)->setCheckState(0, Qt::Unchecked);
    }
    // Whatever the unchecking left in the event queue is done before the statement is read on the
    // next line.
    QApplication::processEvents();
    const QString weekSql = frame->lastStatement();
    const double weekFilter = medianMs([&] {
        frame->ApplyPlanFilter();
        QApplication::processEvents();
    });
    // Overwrites the count of the first part, which has been printed by now.
    const double weekRaw = medianMs([&] { bareRows = RawFloor::rawRows(dm.nativeHandle(), weekSql); });
    if (tsv) {
        RawFloor::tsvLine("plans.week", weekFilter, weekRaw, "ms", 1.3);
    } else {
        const double weekBare = medianMs([&] { bareQuery(database, weekSql); });
        std::printf("  BuildPlanList alone %.1f ms\n", medianMs([&] { frame->BuildPlanList(); }));
        std::printf("  OpenQuery alone %.1f ms\n", medianMs([&] { dm.OpenQuery(weekSql); }));
        // The ratio divides the frame's time by the raw floor: 6 ms against 4 ms prints 1.50. With
        // few rows, fixed costs weigh more in it than in the full list.
        std::printf(
            "week filter: %d rows\n  ApplyPlanFilter  %8.1f ms\n  raw floor        %8.1f ms\n  ratio            "
            "%8.2f\n  Qt driver        %8.1f ms\n",
            bareRows, weekFilter, weekRaw, weekFilter / weekRaw, weekBare);
    }
    // Must follow the last use of nativeHandle, which belongs to the connection closed here.
    dm.CloseDatabase();
    return 0;
}
