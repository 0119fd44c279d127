// Makes a data folder with an account and realistic sample records, for demos, screenshots and benchmarks.
// The same seed gives the same data.
#include "DemoCalendar.h"
#include "core/account/Account.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <cstdio>

namespace {
// A task title joins one verb and one object, such as "Renew passport". Sizes are deduced, so
// entries can be added without touching a count, but a longer or reordered list changes what a
// given seed produces.
constexpr std::array kVerbs{"Review", "Prepare", "Call",  "Write",  "Plan",  "Update",   "Book",  "Fix", "Organise",
                            "Read",   "Send",    "Check", "Finish", "Draft", "Clean up", "Renew", "Pay", "Practise"};
constexpr std::array kObjects{
    "quarterly report", "budget spreadsheet", "dentist appointment", "project proposal", "team meeting notes",
    "insurance papers", "garden shed",        "car service",         "flight to Lisbon", "birthday present for Anna",
    "tax return",       "website copy",       "client invoice",      "reading list",     "piano scales",
    "photo album",      "passport",           "kitchen tap",         "conference talk",  "monthly newsletter"};
constexpr std::array kEvents{
    "Team stand-up",  "Lunch with Sam",     "Dentist", "Yoga class",   "Project review",  "Parents' evening",
    "Budget meeting", "Coffee with mentor", "Gym",     "Piano lesson", "Sprint planning", "Doctor's appointment",
    "Book club",      "Call with supplier"};
// Holds a non-ASCII name, so entries must be read with QString::fromUtf8, as main does.
constexpr std::array kPlaces{"Room 2.14", "Main office", "Online", "Café Aurora", "Clinic", "Home", "Gym"};
// Recurrence rules in the iCalendar form. The first one ends after ten occurrences; the others
// have no end.
constexpr std::array kRules{"FREQ=DAILY;INTERVAL=1;COUNT=10", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE,FR",
                            "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", "FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15",
                            "FREQ=YEARLY;INTERVAL=1"};
constexpr std::array kPlanThemes{"Health", "Career", "Family", "Learning", "Finance", "Home", "Travel", "Friends"};
// The element type is spelled out because deduction would give int, and pick() hands the value on
// as it is to become a 64-bit QVariant in the row.
constexpr std::array<qint64, 11> kLabels{536870912, 8689404, 14982788, 6610596,  13952740, 7649020,
                                         16051844,  8703700, 16033476, 12897956, 7661308};

// The upper bound of bounded() is exclusive, so an array of 7 gives indexes 0 to 6. The array must
// not be empty. Each call uses up one number of the generator, so adding or moving a call changes
// all random values drawn after it.
template <typename Array> auto pick(QRandomGenerator& rng, const Array& array)
{
    return array[rng.bounded(static_cast<quint32>(array.size()))];
}

// Returns the exit code, so that main can report and leave in one statement with "return
// fail(...)".
int fail(const QString& message)
{
    std::fprintf(stderr, "sampledata: %s\n", qPrintable(message));
    return 1;
}

QString stored(const QDateTime& when)
{
    return DateText::fromDateTime(when);
}

} // namespace

// Runs in strict order: read and check the options, refuse a folder in use, copy the templates,
// open the database, add the account, insert tasks, calendar items and plans as three batches,
// close, and lastly register. Any step that fails ends the program with code 1, leaving on disk
// what earlier steps made.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a Daycairn data folder with sample records."));
    parser.addHelpOption();
    const QCommandLineOption folderOpt(QStringLiteral("folder"), QStringLiteral("Data folder to make."),
                                       QStringLiteral("path"));
    const QCommandLineOption programOpt(QStringLiteral("program-folder"),
                                        QStringLiteral("Program folder holding Data/ (default: ../bin)."),
                                        QStringLiteral("path"));
    const QCommandLineOption tasksOpt(QStringLiteral("tasks"), QStringLiteral("Number of tasks."), QStringLiteral("n"),
                                      QStringLiteral("50"));
    const QCommandLineOption eventsOpt(QStringLiteral("events"), QStringLiteral("Number of calendar items."),
                                       QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption plansOpt(QStringLiteral("plans"), QStringLiteral("Number of plans."), QStringLiteral("n"),
                                      QStringLiteral("30"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"),
                                     QStringLiteral("1"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Account name."), QStringLiteral("name"),
                                     QStringLiteral("Demo"));
    const QCommandLineOption passwordOpt(QStringLiteral("password"), QStringLiteral("Account password."),
                                         QStringLiteral("text"), QStringLiteral("demo"));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("Centre date yyyy-MM-dd (default: today)."),
                                     QStringLiteral("date"));
    // Has no value name, which makes it a plain switch that is tested with isSet().
    const QCommandLineOption registerOpt(QStringLiteral("register"),
                                         QStringLiteral("List the folder in the program settings file."));
    parser.addOptions(
        {folderOpt, programOpt, tasksOpt, eventsOpt, plansOpt, seedOpt, userOpt, passwordOpt, dateOpt, registerOpt});
    // Ends the program by itself on --help or an unknown option, so the code below sees
    // well-formed options.
    parser.process(app);

    if (!parser.isSet(folderOpt))
        return fail(QStringLiteral("--folder is required"));
    // A relative path is resolved against the working directory: "../demo" run in /home/work
    // becomes /home/demo. The absolute form matters for --register, as the listed path must hold
    // from any directory.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(folderOpt)));
    // The default hangs on the place of the executable, not on the working directory.
    const QString programFolder = parser.isSet(programOpt)
                                      ? parser.value(programOpt)
                                      : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
    const ProgramSettings program(programFolder);
    const int tasks = parser.value(tasksOpt).toInt();
    const int events = parser.value(eventsOpt).toInt();
    const int plans = parser.value(plansOpt).toInt();
    QRandomGenerator rng(parser.value(seedOpt).toUInt());
    // Without --date the records move with the day of the run, so repeating the same dates takes
    // both the seed and --date. Text that does not parse gives an invalid date, caught just below.
    const QDate centre =
        parser.isSet(dateOpt) ? QDate::fromString(parser.value(dateOpt), Qt::ISODate) : QDate::currentDate();
    if (!centre.isValid() || tasks < 0 || events < 0 || plans < 0)
        return fail(QStringLiteral("counts must be whole numbers and --date yyyy-MM-dd"));

    const QString database = ProgramSettings::databasePath(folder);
    // Checked before anything is written, so an existing account stays as it was.
    if (QFile::exists(database))
        return fail(QStringLiteral("%1 already holds an account").arg(folder));
    // The folder must exist before the copy; mkpath also succeeds when it is already there, so an
    // existing folder without a database is accepted.
    if (!QDir().mkpath(folder) || Account::copyTemplates(program, folder).failedCopy != 0)
        return fail(QStringLiteral("cannot copy the templates of %1Data into %2").arg(program.programFolder(), folder));

    TDM dm;
    if (dm.OpenDatabase(database) != TDM::OpenResult::Opened)
        return fail(dm.lastError());
    // Blanks around the name are dropped, while the password is taken exactly as typed.
    if (!Account::addAccount(dm, parser.value(userOpt).trimmed(), parser.value(passwordOpt)))
        return fail(dm.lastError());

    // This is the centre date, not the date of the run, so the created and changed dates in the
    // rows follow --date as well.
    const QString today = DateText::storedDate(centre);
    QList<QVariantList> rows;
    for (int i = 0; i < tasks; ++i) {
        // The upper bound is exclusive, so the start lies from 180 days before to 180 days after
        // the centre.
        const QDate start = centre.addDays(static_cast<int>(rng.bounded(-180, 181)));
        // Adds 0 to 14 days, so a task may end on its start day but not before it.
        const QDate end = start.addDays(static_cast<int>(rng.bounded(0, 15)));
        // Values are matched to the field names below by position, 14 of each; change both lists
        // together. The four random numbers are stored as text, and the three empty strings with
        // the zero date leave the task without a reminder.
        rows.append(
            {TDM::NewGuid(),
             QStringLiteral("%1 %2").arg(QString::fromUtf8(pick(rng, kVerbs)), QString::fromUtf8(pick(rng, kObjects))),
             QStringLiteral("Y"), DateText::storedDate(start), DateText::storedDate(end),
             QString::number(rng.bounded(3)), QString::number(rng.bounded(5)), QString::number(rng.bounded(6)),
             QString::number(rng.bounded(3)), QString(), QString(), QString(), DateText::zeroDate(), today});
    }
    if (!dm.insertRows(QStringLiteral("TTask"),
                       {QStringLiteral("TaskAutoID"), QStringLiteral("TaskTitle"), QStringLiteral("TaskDisplay"),
                        QStringLiteral("TaskStartDate"), QStringLiteral("TaskEndDate"), QStringLiteral("TaskPRI"),
                        QStringLiteral("TaskStatus"), QStringLiteral("TaskType"), QStringLiteral("AimRelate"),
                        QStringLiteral("Remind"), QStringLiteral("RemindDesk"), QStringLiteral("RemindPar"),
                        QStringLiteral("RemindTime"), QStringLiteral("OperateTime")},
                       rows))
        return fail(dm.lastError());

    // The demonstration week comes first when the count leaves room for it; the rest are spread over four months.
    rows.clear();
    if (events >= DemoCalendar::WeekRowCount)
        rows = DemoCalendar::weekRows(centre);
    // The week's rows count towards the total, so this loop fills up the remainder. weekRows gets
    // no generator and therefore draws nothing from it.
    while (rows.size() < events) {
        const bool allDay = rng.bounded(6) == 0;
        const bool recurring = rng.bounded(5) == 0;
        const QDate day = centre.addDays(static_cast<int>(rng.bounded(-60, 61)));
        // Timed items start on the hour or half hour from 7:00 to 18:30.
        QDateTime start(day, QTime(static_cast<int>(rng.bounded(7, 19)), rng.bounded(2) * 30));
        // Lasts one to four half hours: a draw of 3 gives 5400 seconds, or 90 minutes. The latest
        // end is 20:30, so a timed item stays within its day.
        QDateTime end = start.addSecs(60 * 30 * static_cast<int>(rng.bounded(1, 5)));
        // An all-day item runs from midnight to midnight, one to three days later, replacing the
        // times drawn above.
        if (allDay) {
            start = QDateTime(day, QTime(0, 0));
            end = start.addDays(static_cast<int>(rng.bounded(1, 4)));
        }
        // For an all-day item the test stops early and draws no number; about half of the timed
        // ones get a reminder.
        const bool remind = !allDay && rng.bounded(2) == 0;
        // Bits are combined: 1 for all day, 4 for a reminder, and 2 is set in every case. A timed
        // item with a reminder gets 2 | 4 = 6, an all-day one 1 | 2 = 3.
        const int option = (allDay ? 1 : 0) | 2 | (remind ? 4 : 0);
        // The order must match DemoCalendar::fields(). The reminder text "15" and the time 15
        // minutes before the start belong together: an item at 9:00 reminds at 8:45. Unused values
        // are typed nulls rather than empty text.
        rows.append({TDM::NewGuid(), QString::fromUtf8(pick(rng, kEvents)), QStringLiteral("Y"), stored(start),
                     stored(end), QString::fromUtf8(pick(rng, kPlaces)), recurring ? 1 : 0, pick(rng, kLabels), option,
                     remind ? QStringLiteral("15") : QString(),
                     remind ? stored(start.addSecs(-15 * 60)) : DateText::zeroDate(),
                     recurring ? QByteArray(pick(rng, kRules)) : QVariant(QMetaType(QMetaType::QByteArray)),
                     static_cast<int>(rng.bounded(4)), QVariant(QMetaType(QMetaType::QString)),
                     QVariant(QMetaType(QMetaType::Int))});
    }
    // Calendar items go into the same table as the tasks, with another set of fields.
    if (!dm.insertRows(QStringLiteral("TTask"), DemoCalendar::fields(), rows))
        return fail(dm.lastError());

    rows.clear();
    // Indexed by kind - 1, so the order must follow the kind numbers.
    constexpr std::array kKindNames{"Life plan", "Year plan", "Quarter plan", "Month plan", "Week plan", "Day plan"};
    for (int i = 0; i < plans; ++i) {
        // Gives 1 to 6 and starts over: i = 5 is kind 6, i = 6 is kind 1. The default of 30 plans
        // makes five of each.
        const int kind = i % 6 + 1; // every kind, in turn
        const QDate date = centre.addDays(static_cast<int>(rng.bounded(-200, 201)));
        const PlanPeriod period = ComputePlanPeriod(kind, date, QString());
        const bool life = kind == PlanKind::Life;
        // PlanTime keeps the drawn date itself, while the start and end come from the period
        // computed for it. A life plan has none of the three, so they are stored as null and its
        // computed period is ignored.
        rows.append({TDM::NewGuid(), kind, life ? QVariant(QMetaType(QMetaType::QString)) : DateText::storedDate(date),
                     QString::number(rng.bounded(4)),
                     life ? QVariant(QMetaType(QMetaType::QString)) : DateText::storedDate(period.first),
                     life ? QVariant(QMetaType(QMetaType::QString)) : DateText::storedDate(period.last),
                     QStringLiteral("%1: %2").arg(QString::fromUtf8(kKindNames[kind - 1]),
                                                  QString::fromUtf8(pick(rng, kPlanThemes))),
                     today, today});
    }
    if (!dm.insertRows(QStringLiteral("TPlan"),
                       {QStringLiteral("PlanAutoID"), QStringLiteral("ModuleID"), QStringLiteral("PlanTime"),
                        QStringLiteral("PlanStatus"), QStringLiteral("PlanStartDate"), QStringLiteral("PlanEndDate"),
                        QStringLiteral("PlanTitle"), QStringLiteral("CreateTime"), QStringLiteral("OperateTime")},
                       rows))
        return fail(dm.lastError());
    dm.CloseDatabase();

    // Done last, so that a folder is listed after all its records are in and the database is
    // closed.
    if (parser.isSet(registerOpt) && !program.registerDataFolder(folder))
        return fail(QStringLiteral("cannot write %1").arg(program.settingsFilePath()));
    std::printf("Made %s: %d tasks, %d calendar items, %d plans\n", qPrintable(folder), tasks, events, plans);
    return 0;
}
