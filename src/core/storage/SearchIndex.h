#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TDM;
struct sqlite3;

/// One record found by a search.
struct SearchHit
{
    enum class Module
    {
        Calendar,
        Task,
        Plan
    };

    Module module = Module::Task;
    qint64 recordId = -1; // TaskID or PlanID
    QString autoId;       // TaskAutoID or PlanAutoID
    QString title;
    QDate date; // start date of the item, task or plan
    /// A piece of the matching text, HTML-escaped, the words found in <b> marks.
    QString snippet;
};

/// The full-text index of the data folder's database: title, location and the plain text of the three
/// bodies of every calendar item, task and plan, in the FTS5 table SearchText.
///
/// Chinese text has no spaces between words, and the engine's tokenizer keeps a run of such characters as
/// one token. The index therefore puts a zero-width space between any two of them, so that each character
/// is a token, and a Chinese word in a query becomes a phrase of its characters: one- and two-character
/// words are found anywhere inside longer text, with no second index and no fallback path for short
/// queries (which a trigram index would need), and phrases, prefixes and ranking stay the engine's own.
class SearchIndex final
{
public:
    explicit SearchIndex(TDM& dm);

    /// Records that wait for the first-time build of the index (an older data folder); -1 on failure.
    int pendingCount();
    /// Called with (done, total) after each chunk; false stops the build.
    using Progress = std::function<bool(int done, int total)>;
    /// Reads the waiting records into the index, a chunk per transaction, so that it can be stopped and
    /// taken up again later. True when none waits any more; false when stopped or failed (lastError()
    /// says what failed, empty when stopped).
    bool indexPending(const Progress& progress = {});

    /// The best matches of words, best first: words all must match, "..." is a phrase, word* a prefix;
    /// anything else is taken as plain words. Records of one title come together, in date order. Empty, with
    /// lastError() set, when the search failed.
    QList<SearchHit> search(const QString& words, int limit = 50);

    const QString& lastError() const { return m_lastError; }

    /// The data module's hook before each commit: reads the records the open transaction changed into the
    /// index and empties their queue. False, with a reason, when that failed; the transaction must not
    /// commit then.
    static bool indexChanged(sqlite3* db, QString* error);

    /// The FTS5 expression for words, every term quoted: empty when nothing can be searched.
    static QString matchExpression(const QString& words);
    /// The plain text of a stored body (HTML; plain text passes through): head and styles skipped, tags
    /// dropped, entities decoded, blocks ending in line breaks, pictures giving nothing.
    static QString plainText(QByteArrayView html);
    /// The name of a module as the command line prints it: "calendar", "task" or "plan".
    static QString moduleName(SearchHit::Module module);
    /// One result as the command line prints it: module, date and title, separated by tabs.
    static QString resultLine(const SearchHit& hit);

private:
    static QList<SearchHit> byTitleInDateOrder(const QList<SearchHit>& hits);

    TDM& m_dm;
    QString m_lastError;
};
