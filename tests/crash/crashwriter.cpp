// Performs numbered writes through the data module and the settings writer, as the editors do, and prints
// each action's number once it has committed. The crash-safety test kills it at random moments.
// Usage: crashwriter <data folder> <first action number>
#include "CrashActions.h"

#include "core/calendar/CalendarStore.h"
#include "core/common/Prompter.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

namespace {
class SilentPrompter final : public Prompter
{
public:
    void information(const QString&) override {}
    void warning(const QString&) override {}
    Answer askYesNo(const QString&) override { return Answer::No; }
    Answer askYesNoCancel(const QString&) override { return Answer::Cancel; }
    Answer confirmDelete(const QString&) override { return Answer::No; }
};

using namespace CrashActions;

// A task save as the task editor makes it: the row and its three bodies in one transaction.
bool saveTask(TDM& dm, int n)
{
    TDM::Transaction work(dm);
    TableRow row(dm, QStringLiteral("TTask"));
    if (!row.open(QStringLiteral("TaskAutoID"), taskId(n)))
        return false;
    row.setField(QStringLiteral("TaskAutoID"), taskId(n));
    row.setField(QStringLiteral("TaskTitle"), QStringLiteral("Task %1").arg(n));
    row.setField(QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
    row.setField(QStringLiteral("TaskStartDate"), DateText::storedDate(QDate(2024, 1, 1).addDays(n % 365)));
    row.setField(QStringLiteral("RemindTime"), DateText::zeroDate());
    row.setField(QStringLiteral("TaskContent"), body(n, 0));
    row.setField(QStringLiteral("TaskAnalysis"), body(n, 1));
    row.setField(QStringLiteral("ZJ1"), body(n, 2));
    return row.post() && work.commit();
}

// A series save as the calendar editor makes it: the old exceptions and changed occurrences go, the pattern
// row is rewritten with its bodies, and the new exceptions and changed occurrences are added, all in one
// transaction.
bool saveSeries(TDM& dm, int n)
{
    const QString id = seriesId(seriesSlot(n));
    const QString first = DateText::fromDateTime(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    TDM::Transaction work(dm);
    dm.ExecSql(
        QStringLiteral("DELETE FROM TTask WHERE ParentTaskID = ? AND CalDisplay = 'Y' AND EventType IN (2, 3, 4)"),
        {id});
    TableRow pattern(dm, QStringLiteral("TTask"));
    if (!pattern.open(QStringLiteral("TaskAutoID"), id))
        return false;
    pattern.setField(QStringLiteral("TaskAutoID"), id);
    pattern.setField(QStringLiteral("TaskTitle"), QStringLiteral("Series %1").arg(n));
    pattern.setField(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
    pattern.setField(QStringLiteral("EventType"), CalendarEventType::Pattern);
    pattern.setField(QStringLiteral("TaskStartDate"), first);
    pattern.setField(QStringLiteral("RepeatStr"), QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(1 + n % 7).toUtf8());
    pattern.setField(QStringLiteral("TaskContent"), body(n, 0));
    pattern.setField(QStringLiteral("TaskAnalysis"), body(n, 1));
    pattern.setField(QStringLiteral("ZJ1"), body(n, 2));
    if (!pattern.post())
        return false;
    for (int c = 0; c < childCount(n); ++c) {
        const bool changed = c % 2 == 1;
        TableRow child(dm, QStringLiteral("TTask"));
        const QString childId = TDM::NewGuid();
        if (!child.open(QStringLiteral("TaskAutoID"), childId))
            return false;
        child.setField(QStringLiteral("TaskAutoID"), childId);
        child.setField(QStringLiteral("ParentTaskID"), id);
        child.setField(QStringLiteral("TaskTitle"), QStringLiteral("Series %1 child %2").arg(n).arg(c));
        child.setField(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
        child.setField(QStringLiteral("EventType"),
                       changed ? CalendarEventType::ChangedOccurrence : CalendarEventType::Exception);
        child.setField(QStringLiteral("RepeatIndex"), c);
        if (changed)
            child.setField(QStringLiteral("TaskContent"), body(n, 0));
        if (!child.post())
            return false;
    }
    return work.commit();
}

// A settings write as the options window makes it: several keys, each saved at once.
bool writeSettings(const UserSettings& settings, int n)
{
    for (int k = 0; k < SettingsKeys; ++k) {
        if (!settings.WriteUserSetting(settingsSection(), settingsKey(k), settingsValue(n, k)))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: crashwriter <data folder> <first action number>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int firstAction = QByteArray(argv[2]).toInt();
    TDM dm;
    if (dm.OpenDatabase(ProgramSettings::databasePath(folder)) != TDM::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    SilentPrompter prompter;
    UserSettings settings(prompter);
    settings.setDataFolder(folder);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = firstAction;; ++n) {
        bool done = false;
        switch (kindOf(n)) {
        case Kind::Task:
            done = saveTask(dm, n);
            break;
        case Kind::Series:
            done = saveSeries(dm, n);
            break;
        case Kind::Settings:
            done = writeSettings(settings, n);
            break;
        }
        if (!done) {
            std::fprintf(stderr, "action %d failed: %s\n", n, qPrintable(dm.lastError()));
            return 1;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
