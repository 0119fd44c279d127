// Times the search index on 100,000 tasks whose bodies hold about 2 KB of text each: the first-time build
// of the index and its size, then the median of one- and three-word queries through SearchIndex::search
// against the bare FTS5 MATCH statement stepped on the same database (ranked rowids only, and the same
// statement SearchIndex runs, with snippets and the record's fields).
// Run by hand: bench/bench_search [tasks]
#include "TestSupport.h"

#include "core/storage/FDataModule.h"
#include "core/storage/SearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {
// Odd, so that the sorted times have one middle value: index 4 of 9.
constexpr int kRuns = 9;
// Shared by SearchIndex::search and the bare statements, so that all are asked for the same number
// of rows.
constexpr int kLimit = 50;

// Runs the step kRuns times and keeps the middle time, so a slow first run with cold caches does
// not set the result.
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

// Words made of syllables, drawn with Zipf's law as in real text: a few very common, most rare.
QStringList vocabulary(QRandomGenerator& random, int count)
{
    // A word has 2 to 4 of these 20 syllables, which allows at most 400 + 8,000 + 160,000 =
    // 168,400 words. The count asked for must stay well below that, since the loop ends only when
    // enough different words are found.
    static const char* syllables[] = {"ka", "to", "ri",  "mel", "an",  "por", "si", "ven", "lu",  "dra",
                                      "el", "mo", "tan", "qui", "ber", "no",  "sa", "lin", "gro", "fe"};
    QStringList words;
    while (words.size() < count) {
        QString word;
        const int parts = 2 + int(random.bounded(3));
        for (int i = 0; i < parts; ++i)
            word += QLatin1String(syllables[random.bounded(20)]);
        // Duplicates are dropped because a word's place in the list is its rank: zipfIndex() draws
        // low places most often, and main() picks its queries by place.
        if (!words.contains(word))
            words.append(word);
    }
    return words;
}

// Returns a place from 0 to count - 1, low places being the likeliest; count must be at least 1.
// With 20,000 words, u = 0.5 gives exp(0.5 * ln 20000) = 141.4, so place 140: half of all draws
// fall on the first 141 words. Place 10 comes up in about 0.9% of the draws, place 10,000 in about
// 0.001%.
int zipfIndex(QRandomGenerator& random, int count)
{
    // Inverse of the continuous Zipf distribution with exponent 1.
    const double u = random.generateDouble();
    return std::min(count - 1, int(std::exp(u * std::log(double(count)))) - 1);
}

// Writes the tasks through a plain SQLite connection, which is closed again before main() opens
// the file with TDM. The index build is therefore timed apart from the inserts.
bool fillOlderFile(const QString& path, int tasks, const QStringList& words)
{
    if (!TestFolders::writeFirstLayout(path))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    QRandomGenerator random(7);
    // One transaction around all inserts, as otherwise SQLite would commit, and wait for the disk,
    // once per task.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStartDate, TaskContent) "
                       "VALUES (?, ?, 'Y', '2024-03-06 00:00:00', ?)",
                       -1, &insert, nullptr);
    // When the statement cannot be prepared, the loop is skipped and finalizing the null statement
    // does nothing. After any failure COMMIT is skipped too, and closing the connection rolls the
    // open transaction back.
    bool ok = insert != nullptr;
    for (int t = 0; ok && t < tasks; ++t) {
        QString title;
        for (int i = 0; i < 4; ++i)
            title += words[zipfIndex(random, int(words.size()))] + QLatin1Char(' ');
        QByteArray body = "<!DOCTYPE HTML><html><head><style type=\"text/css\">p { margin: 0; }</style></head><body>";
        // Adds paragraphs of 12 words until the body reaches 2,100 bytes, so the last paragraph
        // and the closing tags go a little over that.
        while (body.size() < 2100) {
            body += "<p>";
            for (int i = 0; i < 12; ++i)
                body += words[zipfIndex(random, int(words.size()))].toUtf8() + ' ';
            body += "</p>";
        }
        body += "</body></html>";
        const QByteArray id = TDM::NewGuid().toUtf8();
        const QByteArray titleUtf8 = title.trimmed().toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, titleUtf8.constData(), int(titleUtf8.size()), SQLITE_TRANSIENT);
        // Bound as a blob, so SQLite keeps the body as bytes, whereas the id and the title go in
        // as text.
        sqlite3_bind_blob(insert, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // A statement has to be reset before it can take new values for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Steps a statement to its end and reads every column as text, so that fetching the values counts
// in the bare time as well. The statement must take the MATCH expression as its first parameter
// and the row limit as its second.
int bareRun(sqlite3* db, const char* sql, const QString& expression)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray utf8 = expression.toUtf8();
    // SQLITE_STATIC makes no copy, so utf8 has to live until the statement is finalized below.
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, kLimit);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(stmt); ++col)
            sqlite3_column_text(stmt, col);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Gives the size of the database in bytes, not a number of pages: 1,000 pages of 4,096 bytes give
// 4,096,000. It is -1 when the query returns no row.
qint64 pages(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", -1, &stmt,
                       nullptr);
    const qint64 size = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return size;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tasks = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    TestFolders folders;
    const QString path = folders.dataFolder() + QStringLiteral("/bench.sp");
    QRandomGenerator random(11);
    const QStringList words = vocabulary(random, 20000);
    QElapsedTimer timer;
    timer.start();
    if (!fillOlderFile(path, tasks, words)) {
        std::fprintf(stderr, "could not make the database\n");
        return 1;
    }
    std::printf("made %d tasks in %.1f s, file %.1f MB\n", tasks, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);

    TDM dm;
    if (dm.OpenDatabase(path) != TDM::OpenResult::Opened) {
        std::fprintf(stderr, "%s\n", qPrintable(dm.lastError()));
        return 1;
    }
    SearchIndex index(dm);
    sqlite3* db = dm.nativeHandle();
    // Taken after the database is open, so that whatever opening writes is not counted as index
    // size.
    const qint64 before = pages(db);
    timer.restart();
    if (!index.indexPending()) {
        std::fprintf(stderr, "%s\n", qPrintable(index.lastError()));
        return 1;
    }
    std::printf("index build: %.1f s for %d records, index size %.1f MB\n", timer.elapsed() / 1000.0, tasks,
                (pages(db) - before) / 1e6);

    const char* rowidsOnly = "SELECT rowid FROM SearchText WHERE SearchText MATCH ?1 ORDER BY rank LIMIT ?2";
    // A rowid in SearchText holds both the table and the record: even is a task, odd a plan, and
    // half of it, rounded down, is the record's id. So 14 is task 7 and 15 is plan 7. The inner
    // SELECT applies the limit before the joins, so at most 50 rows are joined, and the outer
    // ORDER BY puts them in rank order again.
    const char* sameStatement = "SELECT b.id, b.snip, t.TaskAutoID, t.TaskTitle, t.TaskStartDate, "
                                "t.CalDisplay = 'Y' AND coalesce(t.EventType, 0) <> 3, p.PlanAutoID, p.PlanTitle, "
                                "p.PlanStartDate FROM (SELECT rowid AS id, rank AS r, "
                                "snippet(SearchText, -1, char(2), char(3), '…', 16) AS snip FROM SearchText "
                                "WHERE SearchText MATCH ?1 ORDER BY rank LIMIT ?2) AS b "
                                "LEFT JOIN TTask t ON b.id % 2 = 0 AND t.TaskID = b.id / 2 "
                                "LEFT JOIN TPlan p ON b.id % 2 = 1 AND p.PlanID = b.id / 2 ORDER BY b.r";

    // Common, middling and rare words by their place in the Zipf order.
    const QList<QStringList> queries{{words[10]},
                                     {words[100]},
                                     {words[1000]},
                                     {words[10000]},
                                     {words[10], words[100], words[1000]},
                                     {words[50], words[300]},
                                     {words[20], words[200], words[2000]},
                                     {words[5], words[15], words[25]}};
    std::printf("%-40s %6s %10s %10s %10s %7s %7s\n", "query", "hits", "search ms", "bare ms", "rowids ms", "ratio",
                "ratio*");
    for (const QStringList& query : queries) {
        const QString text = query.join(QLatin1Char(' '));
        // Built once, outside the timings, and used by both bare statements, while
        // SearchIndex::search is given the plain text.
        const QString expression = SearchIndex::matchExpression(text);
        int hits = 0;
        const double ours = medianMs([&] { hits = int(index.search(text, kLimit).size()); });
        const double bare = medianMs([&] { bareRun(db, sameStatement, expression); });
        const double rowids = medianMs([&] { bareRun(db, rowidsOnly, expression); });
        std::printf("%-40s %6d %10.2f %10.2f %10.2f %7.2f %7.2f\n", qPrintable(text), hits, ours, bare, rowids,
                    ours / bare, ours / rowids);
    }
    std::printf("ratio: SearchIndex::search against the same statement stepped bare; ratio*: against ranked "
                "rowids only (no snippets)\n");
    return 0;
}
