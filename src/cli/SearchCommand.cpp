/*
 * Searches an account's records for words and prints one line for each hit. The limit and the
 * words are checked before the folder's database is opened. SearchIndex then brings its index up
 * to date if entries are pending, and only after that runs the query, since a query on an
 * unfinished index could miss records. Its lastError() tells a failed search from one that found
 * nothing.
 */
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include "core/storage/FDataModule.h"
#include "core/storage/SearchIndex.h"

int runSearchCommand(const QStringList& arguments)
{
    // The default is text like a typed value, so 50 passes through the same number check below.
    const QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("Most results printed (default 50)."),
                                   QStringLiteral("N"), QStringLiteral("50"));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("WORDS"),
                                 QStringLiteral("Words that must all be found; \"a phrase\", prefix*."),
                                 QStringLiteral("WORDS..."));
    if (const std::optional<int> done =
            Cli::parse(parser, QStringLiteral("search"),
                       QStringLiteral("Searches the titles, locations and bodies of calendar items, tasks and plans. "
                                      "Prints one result a line, best first: module, date and title, "
                                      "separated by tabs."),
                       {Cli::folderOption(), Cli::userOption(), limit}, arguments))
        return *done;
    int status = Cli::Success;
    const std::optional<QString> folder = Cli::dataFolder(parser, &status);
    if (!folder)
        return status;
    const std::optional<QString> user = Cli::required(parser, Cli::userOption());
    if (!user)
        return Cli::Usage;
    bool limitOk = false;
    const int most = parser.value(limit).toInt(&limitOk);
    // "abc" fails the conversion, while 0 and -3 convert but fail the lower bound.
    if (!limitOk || most < 1)
        return Cli::fail(QStringLiteral("--limit takes a number above 0"), Cli::Usage);
    // The shell strips its own quotes, so a phrase needs a second pair: '"team lunch"' berlin
    // arrives as two arguments and is joined to "team lunch" berlin, with the phrase still quoted.
    const QString words = parser.positionalArguments().join(QLatin1Char(' '));
    if (words.trimmed().isEmpty())
        return Cli::fail(QStringLiteral("no words to search for (see --help)"), Cli::Usage);

    TDM dm;
    if (const int opened = Cli::openAccount(dm, *folder, *user); opened != Cli::Success)
        return opened;
    SearchIndex index(dm);
    // A folder of an older version is indexed once before its first search.
    if (index.pendingCount() != 0 && !index.indexPending())
        return Cli::fail(QStringLiteral("the search index could not be built: %1").arg(index.lastError()), Cli::Failed);
    const QList<SearchHit> hits = index.search(words, most);
    // An empty list alone is no failure: without hits nothing is printed and the status is
    // Success.
    if (!index.lastError().isEmpty())
        return Cli::fail(QStringLiteral("the search failed: %1").arg(index.lastError()), Cli::Failed);
    for (const SearchHit& hit : hits)
        Cli::say(SearchIndex::resultLine(hit));
    return Cli::Success;
}
