// Times the task list on 100,000 tasks: ApplyTaskFilter from the call to a filled model ("All" and "Month")
// against the same statement stepped through SQLite's C interface with every column read (the raw floor) and
// through the Qt driver, grouping by two columns, and the memory the listed tasks take.
// Run by hand: QT_QPA_PLATFORM=offscreen bench/bench_tasklist [--tsv] [tasks]
#include "RawFloor.h"
#include "TestContext.h"

#include "mainwindow/Main.h"
#include "tasks/TaskFrame2.h"
#include "tasks/TaskListModel.h"
#include "widgets/groupgrid/GroupGridView.h"
#include "widgets/groupgrid/GroupingModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

namespace {
constexpr int kRuns = 5;

double medianMs(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Checks only the date entry at position date (1 today ... 5 all), with every state and priority.
void checkDate(QTreeWidget& tree, int date)
{
    const QSignalBlocker blocker(tree);
    for (int head = 0; head < tree.topLevelItemCount(); ++head) {
        QTreeWidgetItem* group = tree.topLevelItem(head);
        for (int c = 0; c < group->childCount(); ++c)
            group->child(c)->setCheckState(0, head != 0 || c == date - 1 ? Qt::Checked : Qt::Unchecked);
    }
}

int bareRows(const QString& path, const QString& sql)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(path);
    int rows = 0;
    if (db.open()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(TDM::translateDateLiterals(sql));
        const int columns = q.record().count();
        QList<QVariant> values;
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                values.append(q.value(c));
            ++rows;
        }
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rows;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool tsv = RawFloor::tsvWanted(argc, argv);
    const QList<QByteArray> sizes = RawFloor::plainArguments(argc, argv);
    const int tasks = sizes.isEmpty() ? 100000 : sizes.first().toInt();
    TestContext t;
    const QString folder = t.folders.dataFolder() + QStringLiteral("/bench");
    QProcess tool;
    tool.start(QStringLiteral(SAMPLEDATA_TOOL),
               {QStringLiteral("--folder"), folder, QStringLiteral("--program-folder"), t.folders.programFolder(),
                QStringLiteral("--tasks"), QString::number(tasks), QStringLiteral("--events"), QStringLiteral("0"),
                QStringLiteral("--plans"), QStringLiteral("0"), QStringLiteral("--date"),
                QStringLiteral("2024-03-06")});
    if (!tool.waitForFinished(600000) || tool.exitCode() != 0) {
        std::fprintf(stderr, "sample data failed: %s\n", tool.readAllStandardError().constData());
        return 1;
    }
    t.settings.setDataFolder(folder);
    t.settings.LoadUserSettings();
    const QString database = folder + QStringLiteral("/dcrndb.sp");
    if (t.dm.OpenDatabase(database) != TDM::OpenResult::Opened)
        return 1;

    TMainForm form(t.context);
    form.resize(1200, 800);
    form.show();
    form.SelectModulePage(QStringLiteral("NavPageTask"));
    QApplication::processEvents();
    auto& tree = *form.findChild<QTreeWidget*>(QStringLiteral("TaskCheckTree"));
    TFrameTaskList& list = *form.taskList();
    // The new account checks no entry: the window is up with an empty list.
    const long emptyKb = residentKb();
    long filledKb = -1; // once every task is listed, before the bare queries run

    if (!tsv)
        std::printf("%d tasks, median of %d runs\n", tasks, kRuns);
    for (const auto& [name, date, line] : {std::tuple{"All", 5, "tasks.all"}, std::tuple{"Month", 3, "tasks.month"}}) {
        checkDate(tree, date);
        const double filter = medianMs([&] { form.ApplyTaskFilter(); });
        if (filledKb < 0)
            filledKb = residentKb();
        const int rows = list.model()->rowCount();
        int rawCount = 0;
        const double raw = medianMs([&] { rawCount = RawFloor::rawRows(t.dm.nativeHandle(), list.statement()); });
        if (tsv) {
            RawFloor::tsvLine(line, filter, raw, "ms", 1.2);
            // The statement read into a data set by the data module, the rest being the list's own work.
            const double read = medianMs([&] {
                DataSet rows;
                t.dm.OpenQueryInto(rows, list.statement());
            });
            RawFloor::tsvPart((QByteArray(line) + ".read").constData(), read, "ms");
            continue;
        }
        const double bare = medianMs([&] { bareRows(database, list.statement()); });
        std::printf("%-5s %6d rows (raw %d): ApplyTaskFilter %7.1f ms, raw floor %7.1f ms, ratio %.2f; "
                    "Qt driver %7.1f ms\n",
                    name, rows, rawCount, filter, raw, filter / raw, bare);
    }

    checkDate(tree, 5);
    form.ApplyTaskFilter();
    GroupGridView& grid = *list.grid();
    const double grouping = medianMs([&] {
        grid.setGroupColumns({});
        grid.setGroupColumns({TaskListModel::ColStatus, TaskListModel::ColPriority});
    });
    if (tsv) {
        RawFloor::tsvLine("tasks.group", grouping, 0, "ms", 50);
        // The resident size of the whole program with every task listed and grouped; its part the list takes,
        // from the window with an empty list.
        const long listedKb = residentKb();
        RawFloor::tsvLine("tasks.memory", double(listedKb) / 1024.0, 0, "MB(RSS)", 80);
        RawFloor::tsvPart("tasks.memory.list", double(listedKb - emptyKb) / 1024.0, "MB(RSS)");
        return 0;
    }
    std::printf("Grouping by status and priority (rows %d, groups expanded): %.1f ms\n", list.model()->rowCount(),
                grouping);
    QTreeView* view = grid.treeView();
    const double scroll = medianMs([&] {
        for (int i = 0; i < 20; ++i) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() * i / 20);
            view->viewport()->repaint();
        }
    });
    std::printf("20 scroll steps with repaint: %.1f ms\n", scroll);
    std::printf("Resident memory with the whole list loaded: %.1f MB (window with an empty list: %.1f MB, "
                "first filled: %.1f MB)\n",
                static_cast<double>(residentKb()) / 1024.0, static_cast<double>(emptyKb) / 1024.0,
                static_cast<double>(filledKb) / 1024.0);
    return 0;
}
