/*
 * Writes an account's records to an iCalendar file. The options are checked first and gathered in
 * an ICalExportChoice, so a bad argument ends the command before openAccount deals with the
 * password. ICalExport then works on the opened TDM, writes the file and counts the records for
 * the closing line. Each way out gives a Cli status.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/exchange/ICalExchange.h"
#include "core/exchange/ICalResources.h"
#include "core/storage/FDataModule.h"

#include <QDir>

namespace {
// A date of --from or --to: yyyy-MM-dd.
std::optional<QDate> optionDate(const QCommandLineParser& parser, const QCommandLineOption& option, bool* ok)
{
    // An option that is not given leaves ok alone, so over several calls ok can go from true to
    // false but not back.
    if (!parser.isSet(option))
        return std::nullopt;
    // A day that does not exist, such as 2023-02-30, gives an invalid date and clears ok.
    const QDate date = QDate::fromString(parser.value(option), Qt::ISODate);
    *ok = *ok && date.isValid();
    return date;
}
} // namespace

int runExportCommand(const QStringList& arguments)
{
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First day of the records written."),
                                  QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last day of the records written."),
                                QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption calendar(QStringLiteral("calendar"), QStringLiteral("Write calendar items."));
    const QCommandLineOption tasks(QStringLiteral("tasks"), QStringLiteral("Write tasks."));
    const QCommandLineOption plans(QStringLiteral("plans"), QStringLiteral("Write plans."));
    QCommandLineParser parser;
    if (const std::optional<int> done = Cli::parse(
            parser, QStringLiteral("export"),
            QStringLiteral("Writes calendar items, tasks and plans to one iCalendar (.ics) file; none of --calendar, "
                           "--tasks and --plans means all three. The file is replaced only once it is complete."),
            {Cli::folderOption(), Cli::userOption(), Cli::outputOption(), from, to, calendar, tasks, plans}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    const std::optional<QString> output = Cli::required(parser, Cli::outputOption());
    // Both options are read before this test, so one run tells of both when both are missing.
    if (!user || !output)
        return Cli::Usage;
    bool datesOk = true;
    ICalExportChoice choice;
    // An absent option becomes an invalid QDate, which the range test below skips.
    choice.from = optionDate(parser, from, &datesOk).value_or(QDate());
    choice.to = optionDate(parser, to, &datesOk).value_or(QDate());
    if (!datesOk)
        return Cli::fail(QStringLiteral("--from and --to take a date as yyyy-MM-dd"), Cli::Usage);
    // Equal days pass: 2024-05-01 for both is a range of one day.
    if (choice.from.isValid() && choice.to.isValid() && choice.to < choice.from)
        return Cli::fail(QStringLiteral("--to is before --from"), Cli::Usage);
    unsigned kinds = 0;
    kinds |= parser.isSet(calendar) ? ICalResources::Calendar : 0u;
    kinds |= parser.isSet(tasks) ? ICalResources::Tasks : 0u;
    kinds |= parser.isSet(plans) ? ICalResources::Plans : 0u;
    // Without a kind option, choice keeps the kinds it was built with.
    if (kinds != 0)
        choice.kinds = kinds;

    TDM dm;
    if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
        return opened;
    const QString target = QDir::current().absoluteFilePath(*output);
    ICalExport exporter(dm);
    QString error;
    if (exporter.write(target, choice, {}, &error) != ICalOutcome::Done)
        return Cli::fail(target + QStringLiteral(": ") + error, Cli::Failed);
    // The path is filled in last, so a %1 in a file name is not taken for a place marker.
    Cli::say(QStringLiteral("%1 records written to %2").arg(exporter.written()).arg(target));
    return Cli::Success;
}
