/*
 * Keeps the full-text table SearchText in step with calendar items, tasks and plans, and answers
 * searches from it. Record numbers come from two queues: indexChanged() empties SearchChanged
 * within the caller's transaction, indexPending() works through SearchPending in transactions of
 * its own. Both hand them to Indexer, which replaces a record's index row with the plain text of
 * its current fields. search() turns the typed words into an FTS5 expression, joins the ranked
 * rows back to their records and groups equal titles. Indexed text and query must pass through the
 * same spacedCjk(), or Chinese words would not be found.
 */
#include "core/storage/SearchIndex.h"

#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {
// Put between two Chinese or Japanese characters so that the tokenizer makes each one a token. The engine
// takes it as a separator (it is neither letter nor digit); it shows nothing and is taken out of snippets.
constexpr char16_t kCharBreak = u'\u200B';
// Marks of the found words in the engine's snippets; control characters never stay in plain text.
constexpr char16_t kMarkOpen = u'\x02';
// Both marks must equal the char(2) and char(3) that the SQL in search() hands to snippet().
constexpr char16_t kMarkClose = u'\x03';
// A body's plain text is cut here: enough for any note, and a body full of junk cannot bloat the index.
constexpr qsizetype kMaxBodyText = 256 * 1024;
// What a query may hold: more is cut, as nobody types it.
constexpr qsizetype kMaxQueryChars = 512;
constexpr int kMaxQueryTerms = 32;
// Records read into the index per transaction by the first-time build.
constexpr int kChunk = 500;

// Covers kana, ideographs and a few marks used with them, such as U+3005. Hangul lies outside the
// ranges, so Korean words are not split. A changed range fits only rows indexed after the change.
bool isCjk(char32_t c)
{
    return (c >= 0x3005 && c <= 0x3007) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// text with a break between each two neighbouring Chinese characters.
QString spacedCjk(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    bool lastCjk = false;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // A surrogate pair is judged and copied as one character, so that no break can fall
        // between its halves. A lone surrogate is copied as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const bool cjk = isCjk(c);
        // The break goes only between two neighbours of this kind: "ab中文c" gets one, between 中 and
        // 文, and none beside the Latin letters.
        if (cjk && lastCjk)
            out += QChar(kCharBreak);
        out += QStringView(text).mid(i, width);
        lastCjk = cjk;
        i += width;
    }
    return out;
}

// Lets matchExpression() drop words made of punctuation alone, such as "&". It looks at whole code
// points, so letters beyond U+FFFF count too.
bool hasWordCharacter(QStringView text)
{
    for (char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Plain text of a body

bool startsWithNoCase(QByteArrayView text, qsizetype at, QByteArrayView word)
{
    // The length test must come first: sliced() requires a range that lies within the text.
    return text.size() - at >= word.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Leaves out NUL, surrogates and numbers beyond Unicode. The entity that named one still counts as
// read, so "&#0;" vanishes from the text.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return;
    const char32_t one[1] = {c};
    out += QString::fromUcs4(one, 1).toUtf8();
}

// Decodes the entity at text[at] ('&'); the number of bytes it takes, 0 when it is no entity.
qsizetype decodeEntity(QByteArrayView text, qsizetype at, QByteArray& out)
{
    // The ';' must come within 12 bytes, so a bare '&' in running text is soon given up. For
    // "&amp;" end is 4, the name is "amp" and 5 bytes are used.
    const qsizetype end = text.sliced(at, std::min<qsizetype>(12, text.size() - at)).indexOf(';');
    // Covers both a missing ';' (-1) and the empty "&;" (1), so that name[0] below exists.
    if (end < 2)
        return 0;
    const QByteArrayView name = text.sliced(at + 1, end - 1);
    if (name[0] == '#') {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const uint code = name.sliced(hex ? 2 : 1).toByteArray().toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return 0;
        appendUtf8(out, code == 0xA0 ? U' ' : char32_t(code));
        return end + 1;
    }
    // Names are compared with their case. One that is not listed returns 0, and the caller then
    // keeps it as literal text.
    static const std::pair<QByteArrayView, char> named[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                                            {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto& [entity, c] : named) {
        if (name == entity) {
            out += c;
            return end + 1;
        }
    }
    return 0;
}

// The end of the tag that begins at text[at] ('<'): the position after its '>', quoted values skipped, so that
// a picture's data: address is passed over in one go.
qsizetype tagEnd(QByteArrayView text, qsizetype at)
{
    char quote = 0;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes only the same quote character counts: in <img alt="a>b"> the first '>'
        // does not end the tag.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    // A tag that is never closed takes the rest of the body with it.
    return text.size();
}

// Goes through the body once and copies text as it stands, while tags turn into a space, a newline
// or nothing. Multi-byte UTF-8 may be copied byte by byte, because none of its bytes equals an
// ASCII character tested here.
QByteArray htmlToUtf8(QByteArrayView html)
{
    static const QByteArrayView blocks[] = {"p",  "div", "br", "li", "tr", "h1",    "h2",         "h3", "h4",
                                            "h5", "h6",  "hr", "ul", "ol", "table", "blockquote", "pre"};
    static const QByteArrayView skipped[] = {"head", "style", "script", "title"};
    QByteArray out;
    out.reserve(std::min<qsizetype>(html.size(), kMaxBodyText));
    // Empty output counts as ending in a space, so the text never starts with one made from white
    // space or a table cell.
    auto lastIsSpace = [&out] { return out.isEmpty() || out.back() == ' ' || out.back() == '\n'; };
    qsizetype i = 0;
    // The limit counts the text gained, not the HTML read: a large embedded picture uses up none
    // of it.
    while (i < html.size() && out.size() < kMaxBodyText) {
        const char c = html[i];
        if (c == '<') {
            if (startsWithNoCase(html, i, "<!--")) {
                const qsizetype close = html.sliced(i + 4).indexOf("-->");
                // Steps over "<!--", the comment and "-->". A comment without an end swallows the
                // remaining body.
                i = close < 0 ? html.size() : i + 4 + close + 3;
                continue;
            }
            qsizetype at = i + 1;
            const bool closing = at < html.size() && html[at] == '/';
            if (closing)
                ++at;
            qsizetype nameEnd = at;
            while (nameEnd < html.size() && nameEnd - at < 16 &&
                   std::isalnum(static_cast<unsigned char>(html[nameEnd])))
                ++nameEnd;
            const QByteArrayView name = html.sliced(at, nameEnd - at);
            // Moves past the tag before its name is judged, so each continue below already stands
            // behind it. Tags without a plain name, such as <!DOCTYPE html>, end at the next test.
            i = tagEnd(html, i);
            if (name.isEmpty())
                continue;
            if (!closing && std::any_of(std::begin(skipped), std::end(skipped),
                                        [&](QByteArrayView s) { return name.compare(s, Qt::CaseInsensitive) == 0; })) {
                // Up to the closing tag: what a head or style holds is no text.
                const QByteArray close = "</" + name.toByteArray().toLower();
                qsizetype found = i;
                // Other '<' characters inside, such as a comparison in a script, are stepped over
                // until the matching closing tag. Without one, the rest of the body is dropped.
                while ((found = html.indexOf('<', found)) >= 0 && !startsWithNoCase(html, found, close))
                    ++found;
                i = found < 0 ? html.size() : tagEnd(html, found);
                continue;
            }
            // Keeps neighbouring cells apart: "<td>a</td><td>b</td>" gives "a b " and not "ab".
            // plainText() trims the last space.
            if (name.compare("td", Qt::CaseInsensitive) == 0 || name.compare("th", Qt::CaseInsensitive) == 0) {
                if (!lastIsSpace())
                    out += ' ';
            } else if (std::any_of(std::begin(blocks), std::end(blocks),
                                   [&](QByteArrayView b) { return name.compare(b, Qt::CaseInsensitive) == 0; })) {
                // A space before a line end is replaced by the newline. "</p><p>" gives one
                // newline in total, while each further <br> adds its own: "a<br><br>b" keeps an
                // empty line.
                if (!out.isEmpty() && out.back() == ' ')
                    out.chop(1);
                if (!out.isEmpty() && (out.back() != '\n' || name.compare("br", Qt::CaseInsensitive) == 0))
                    out += '\n';
            }
            // Other tags leave no trace, so a word with a bold part, "wo<b>rd</b>", stays the one
            // word "word".
            continue;
        }
        if (c == '&') {
            const qsizetype used = decodeEntity(html, i, out);
            if (used > 0) {
                // A decoded space after a space or newline is taken back, so a row of "&nbsp;"
                // counts as one space, as plain white space does.
                if (out.endsWith("  ") || out.endsWith("\n "))
                    out.chop(1);
                i += used;
                continue;
            }
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!lastIsSpace())
                out += ' ';
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Statements on the engine's own interface

class Statement final
{
public:
    // SQL that does not compile leaves a null statement: test ok() before stepping or reading
    // columns.
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // This is the connection's latest error, not the statement's own, so fetch it before making
    // another call on the connection.
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    void bindText(int at, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLite must take its own copy, as utf8 is gone when this method returns.
        sqlite3_bind_text(m_stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    /// Runs a statement that returns no rows, with its bindings, and readies it for the next run.
    bool run()
    {
        const int rc = sqlite3_step(m_stmt);
        // The reset keeps the bindings, so a caller that runs the statement again has to overwrite
        // each of them.
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }
    // The view points into SQLite's memory and holds only until the statement is stepped, reset or
    // finalized. text() makes a copy instead.
    QByteArrayView bytes(int col) const
    {
        const void* data = sqlite3_column_blob(m_stmt, col);
        return data ? QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, col))
                    : QByteArrayView();
    }
    QString text(int col) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, col)) : QString();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

using Queue = std::vector<std::pair<char, qint64>>;

// Reads records from their tables into SearchText.
class Indexer final
{
public:
    // Both SELECTs give the same six columns, so that reindex() can read either: title, place,
    // three bodies and whether to show the record. Plans have no place and are always shown. A
    // task row with EventType 3 stays only when TaskDisplay is 'Y'.
    explicit Indexer(sqlite3* db)
        : m_task(db, "SELECT TaskTitle, TaskLocation, TaskContent, TaskAnalysis, ZJ1, "
                     "(CalDisplay = 'Y' AND coalesce(EventType, 0) <> 3) OR TaskDisplay = 'Y' FROM TTask "
                     "WHERE TaskID = ?"),
          m_plan(db, "SELECT PlanTitle, '', PlanContent, PlanContent2, ZJ1, 1 FROM TPlan WHERE PlanID = ?"),
          m_delete(db, "DELETE FROM SearchText WHERE rowid = ?"),
          m_insert(db, "INSERT INTO SearchText (rowid, Title, Location, Body) VALUES (?, ?, ?, ?)")
    {
    }

    bool ok() const { return m_task.ok() && m_plan.ok() && m_delete.ok() && m_insert.ok(); }
    QString error() const { return m_insert.error(); }

    /// Reads the record again: a record that is gone or hidden leaves the index.
    bool reindex(char kind, qint64 id)
    {
        // Keeps the two kinds apart by parity: task 7 becomes row 14, plan 7 becomes row 15.
        // search() undoes this with % 2 and / 2.
        const qint64 rowid = kind == 'P' ? 2 * id + 1 : 2 * id;
        sqlite3_bind_int64(m_delete.get(), 1, rowid);
        // Deleting first serves new, changed, hidden and deleted records alike. A rowid that is
        // not in the index is no error.
        if (!m_delete.run())
            return false;
        Statement& source = kind == 'P' ? m_plan : m_task;
        sqlite3_bind_int64(source.get(), 1, id);
        const int rc = sqlite3_step(source.get());
        // SQLITE_DONE means that the record no longer exists: its index row is already gone, which
        // is a success.
        bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (rc == SQLITE_ROW && sqlite3_column_int(source.get(), 5) != 0) {
            QString body;
            for (int col = 2; col <= 4; ++col) {
                const QString part = SearchIndex::plainText(source.bytes(col));
                // Empty bodies add no line, so a record with only its third body filled starts
                // directly with that text.
                if (!part.isEmpty())
                    body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + part;
            }
            sqlite3_bind_int64(m_insert.get(), 1, rowid);
            m_insert.bindText(2, spacedCjk(source.text(0).left(kMaxBodyText)));
            m_insert.bindText(3, spacedCjk(source.text(1).left(kMaxBodyText)));
            m_insert.bindText(4, spacedCjk(body));
            ok = m_insert.run();
        }
        // Comes after the last column is read, since the reset ends the row, and also runs when
        // the insert failed, to ready the statement for the next record.
        sqlite3_reset(source.get());
        return ok;
    }

private:
    Statement m_task;
    Statement m_plan;
    Statement m_delete;
    Statement m_insert;
};

// Reads the queue fully into memory, so no read is open on the queue table when the caller deletes
// from it. The SQL must give Kind and RecordID in that order, and error must not be null.
bool readQueue(sqlite3* db, const char* sql, Queue& queue, QString* error)
{
    Statement read(db, sql);
    if (!read.ok()) {
        *error = read.error();
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
        queue.emplace_back(kind && *kind == 'P' ? 'P' : 'T', sqlite3_column_int64(read.get(), 1));
    }
    // The loop also ends on an error. Only SQLITE_DONE proves that the queue is complete; a
    // partial one would leave records unindexed.
    if (rc != SQLITE_DONE) {
        *error = read.error();
        return false;
    }
    return true;
}

// One Indexer serves the whole batch, so its four statements are compiled once. It stops at the
// first failure with the earlier records already rewritten; undoing those is up to the caller's
// transaction.
bool reindexAll(sqlite3* db, const Queue& queue, QString* error)
{
    Indexer indexer(db);
    if (!indexer.ok()) {
        *error = indexer.error();
        return false;
    }
    for (const auto& [kind, id] : queue) {
        if (!indexer.reindex(kind, id)) {
            *error = indexer.error();
            return false;
        }
    }
    return true;
}

QString snippetHtml(const QString& snippet)
{
    QString text = snippet;
    // Must go before the marks are merged below: a break left between two marked characters would
    // keep "</b>" and "<b>" apart. 中 and 文, each marked, become <b>中文</b>.
    text.remove(kCharBreak);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Escaping comes before the marks become tags. The other way round, the <b> tags themselves
    // would be escaped and shown as text.
    text = text.toHtmlEscaped();
    text.replace(kMarkOpen, QLatin1String("<b>"));
    text.replace(kMarkClose, QLatin1String("</b>"));
    // A Chinese word is found as a phrase of single characters: one mark around all of them.
    text.replace(QLatin1String("</b><b>"), QString());
    return text;
}
} // namespace

SearchIndex::SearchIndex(TDM& dm) : m_dm(dm) {}

QString SearchIndex::plainText(QByteArrayView html)
{
    qsizetype start = 0;
    while (start < html.size() && std::isspace(static_cast<unsigned char>(html[start])))
        ++start;
    // The first character that is not white space decides: '<' means HTML, anything else is kept
    // as plain text, even with tags further on. An empty body gives an empty string.
    if (start < html.size() && html[start] == '<')
        return QString::fromUtf8(htmlToUtf8(html.sliced(start))).trimmed();
    return QString::fromUtf8(html.first(std::min(html.size(), kMaxBodyText))).trimmed();
}

// Each word or phrase becomes a quoted FTS5 string, so typed operators such as OR or NEAR are
// searched as words. Terms side by side must all match. Typing team meet* "red car" gives "team"
// "meet"* "red car". The result is empty when no term holds a letter or digit.
QString SearchIndex::matchExpression(const QString& words)
{
    // Control characters end a word (a NUL would cut the expression short), and stray surrogates become
    // replacement characters.
    QString query = QString::fromUtf8(words.left(kMaxQueryChars).toUtf8());
    for (QChar& c : query) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    // Quotes make phrases only when they pair up; otherwise they separate words like spaces.
    const bool phrases = query.count(QLatin1Char('"')) % 2 == 0;
    QStringList terms;
    auto addTerm = [&terms](QString term) {
        bool prefix = false;
        // FTS5 reads '*' as a prefix mark only outside the quotes, so it is taken off here and put
        // back after the closing quote. Several count as one.
        while (term.endsWith(QLatin1Char('*'))) {
            term.chop(1);
            prefix = true;
        }
        if (terms.size() >= kMaxQueryTerms || !hasWordCharacter(term))
            return;
        // The same breaks as in the stored text: 中文 becomes a phrase of two tokens that must stand
        // next to each other.
        term = spacedCjk(term);
        term.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms.append(QLatin1Char('"') + term + QLatin1Char('"') + (prefix ? QStringLiteral("*") : QString()));
    };
    QString word;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query[i];
        if (c == QLatin1Char('"') && phrases) {
            // A quote also ends the word typed directly before it: ab"c d" gives two terms.
            addTerm(std::exchange(word, QString()));
            // A closing quote is certain to be found: phrases requires an even number, and each
            // pass uses up two.
            const qsizetype close = query.indexOf(QLatin1Char('"'), i + 1);
            addTerm(query.mid(i + 1, close - i - 1).simplified());
            i = close;
        } else if (c.isSpace() || c == QLatin1Char('"')) {
            addTerm(std::exchange(word, QString()));
        } else {
            word += c;
        }
    }
    addTerm(word);
    return terms.join(QLatin1Char(' '));
}

QString SearchIndex::moduleName(SearchHit::Module module)
{
    switch (module) {
    case SearchHit::Module::Calendar:
        return QStringLiteral("calendar");
    case SearchHit::Module::Plan:
        return QStringLiteral("plan");
    case SearchHit::Module::Task:
        break;
    }
    return QStringLiteral("task");
}

QString SearchIndex::resultLine(const SearchHit& hit)
{
    QString title = hit.title;
    // A tab or line break in the title would add a field or a line for whoever splits the output
    // at tabs and newlines.
    for (QChar& c : title) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return moduleName(hit.module) + QLatin1Char('\t') + DateText::fromDate(hit.date) + QLatin1Char('\t') + title;
}

// Opens no transaction itself: called within the one that made the changes, it lets records and
// index be committed or rolled back together.
bool SearchIndex::indexChanged(sqlite3* db, QString* error)
{
    // The caller may still ask for the rowid of the row it appended: the index's own rows must not change it.
    const sqlite3_int64 lastRowId = sqlite3_last_insert_rowid(db);
    Queue queue;
    QString reason;
    bool ok = readQueue(db, "SELECT Kind, RecordID FROM SearchChanged", queue, &reason);
    if (ok && !queue.empty()) {
        ok = reindexAll(db, queue, &reason);
        // The whole table may be emptied because the queue was read without a limit, and
        // reindexing writes only to SearchText, which queues nothing new.
        if (ok && sqlite3_exec(db, "DELETE FROM SearchChanged", nullptr, nullptr, nullptr) != SQLITE_OK) {
            reason = QString::fromUtf8(sqlite3_errmsg(db));
            ok = false;
        }
    }
    // Reached after a failure too, as some index rows may have been inserted by then.
    sqlite3_set_last_insert_rowid(db, lastRowId);
    if (!ok && error)
        *error = QStringLiteral("the search index could not be brought up to date: %1").arg(reason);
    return ok;
}

// Returns 0 when the first build is complete and -1, with m_lastError set, when the count could
// not be read.
int SearchIndex::pendingCount()
{
    sqlite3* db = m_dm.nativeHandle();
    if (!db) {
        m_lastError = QStringLiteral("not connected to a database");
        return -1;
    }
    Statement count(db, "SELECT count(*) FROM SearchPending");
    if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW) {
        m_lastError = count.error();
        return -1;
    }
    m_lastError.clear();
    return sqlite3_column_int(count.get(), 0);
}

bool SearchIndex::indexPending(const Progress& progress)
{
    const int total = pendingCount();
    if (total < 0)
        return false;
    int done = 0;
    for (;;) {
        // A fresh transaction per chunk. A return before commit() leaves this chunk pending and
        // the earlier ones done, so a later call continues from there.
        TDM::Transaction work(m_dm);
        sqlite3* db = m_dm.nativeHandle();
        if (!work.ok() || !db) {
            m_lastError = m_dm.lastError();
            return false;
        }
        Queue chunk;
        // The LIMIT must equal kChunk, because a shorter chunk is taken as the last. 1200 records
        // run as 500, 500 and 200; exactly 1000 need a third, empty round.
        if (!readQueue(db, "SELECT Kind, RecordID FROM SearchPending LIMIT 500", chunk, &m_lastError) ||
            !reindexAll(db, chunk, &m_lastError))
            return false;
        Statement remove(db, "DELETE FROM SearchPending WHERE Kind = ? AND RecordID = ?");
        // Removes just the records of this chunk, in the same transaction as their index rows, so
        // that none is lost between the two tables.
        for (const auto& [kind, id] : chunk) {
            remove.bindText(1, QString(QLatin1Char(kind)));
            sqlite3_bind_int64(remove.get(), 2, id);
            if (!remove.ok() || !remove.run()) {
                m_lastError = remove.error();
                return false;
            }
        }
        if (!work.commit()) {
            m_lastError = m_dm.lastError();
            return false;
        }
        m_lastError.clear();
        done += int(chunk.size());
        const bool finished = chunk.size() < size_t(kChunk);
        // The total was counted before the loop, so it is raised if more records turn up. A
        // refusal on the last chunk is ignored as the work is done; earlier it returns false with
        // m_lastError empty, which tells a stop from a failure.
        if (progress && !progress(done, std::max(total, done)) && !finished)
            return false;
        if (finished)
            return true;
    }
}

QList<SearchHit> SearchIndex::search(const QString& words, int limit)
{
    QList<SearchHit> hits;
    m_lastError.clear();
    const QString expression = matchExpression(words);
    // SQLite takes a negative LIMIT as no limit, so such values end here. The empty list then
    // comes with an empty m_lastError.
    if (expression.isEmpty() || limit <= 0)
        return hits;
    sqlite3* db = m_dm.nativeHandle();
    if (!db) {
        m_lastError = QStringLiteral("not connected to a database");
        return hits;
    }
    // The engine ranks and cuts first, so that snippets are made for the rows shown only.
    Statement find(db, "SELECT b.id, b.snip, t.TaskAutoID, t.TaskTitle, t.TaskStartDate, "
                       "t.CalDisplay = 'Y' AND coalesce(t.EventType, 0) <> 3, p.PlanAutoID, p.PlanTitle, "
                       "p.PlanStartDate FROM (SELECT rowid AS id, rank AS r, "
                       "snippet(SearchText, -1, char(2), char(3), '…', 16) AS snip FROM SearchText "
                       "WHERE SearchText MATCH ?1 ORDER BY rank LIMIT ?2) AS b "
                       "LEFT JOIN TTask t ON b.id % 2 = 0 AND t.TaskID = b.id / 2 "
                       "LEFT JOIN TPlan p ON b.id % 2 = 1 AND p.PlanID = b.id / 2 ORDER BY b.r");
    if (!find.ok()) {
        m_lastError = find.error();
        return hits;
    }
    find.bindText(1, expression);
    sqlite3_bind_int(find.get(), 2, limit);
    int rc;
    while ((rc = sqlite3_step(find.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = find.get();
        const qint64 id = sqlite3_column_int64(row, 0);
        const bool plan = id % 2 == 1;
        // Columns 2 to 4 hold the task's id text, title and start date, columns 6 to 8 the plan's.
        // Column 5 is the calendar flag.
        const int first = plan ? 6 : 2;
        // The left joins give nulls when the index row has no record. Such rows are skipped after
        // the LIMIT, so fewer hits than limit can come back.
        if (sqlite3_column_type(row, first) == SQLITE_NULL && sqlite3_column_type(row, first + 1) == SQLITE_NULL)
            continue;
        SearchHit hit;
        hit.recordId = id / 2;
        // A row that is both a calendar item and a task is reported as a calendar item.
        hit.module = plan                              ? SearchHit::Module::Plan
                     : sqlite3_column_int(row, 5) != 0 ? SearchHit::Module::Calendar
                                                       : SearchHit::Module::Task;
        hit.autoId = find.text(first).trimmed();
        hit.title = find.text(first + 1).trimmed();
        QTime time;
        DateText::toWallClock(find.text(first + 2), hit.date, time);
        hit.snippet = snippetHtml(find.text(1));
        hits.append(hit);
    }
    if (rc != SQLITE_DONE) {
        m_lastError = find.error();
        // An error part way through gives no hits rather than an incomplete list.
        hits.clear();
    }
    return byTitleInDateOrder(hits);
}

QList<SearchHit> SearchIndex::byTitleInDateOrder(const QList<SearchHit>& hits)
{
    // Records of one title (a weekly appointment, a task done every month) rank alike; they come together
    // in date order, where the best of them ranks.
    QList<SearchHit> ordered;
    ordered.reserve(hits.size());
    QSet<QString> placed;
    for (const SearchHit& hit : hits) {
        // Titles are compared without regard to case, and records with an empty title form one
        // group too. Ranked hits B (May), A (March), b (January) come out as b, B, A.
        const QString title = hit.title.toCaseFolded();
        if (placed.contains(title))
            continue;
        placed.insert(title);
        const qsizetype from = ordered.size();
        for (const SearchHit& same : hits) {
            if (same.title.toCaseFolded() == title)
                ordered.append(same);
        }
        // Sorts only the group just appended, so the groups keep their rank order. Being stable,
        // it also leaves hits of one date in rank order.
        std::stable_sort(ordered.begin() + from, ordered.end(),
                         [](const SearchHit& a, const SearchHit& b) { return a.date < b.date; });
    }
    return ordered;
}
