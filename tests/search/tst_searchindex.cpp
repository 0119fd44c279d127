/*
 * Checks full-text search from stored record to ranked hit, against a real SQLite file that init()
 * makes anew for each test. Records go in through TableRow or ExecSql, and the data module updates
 * the index as part of the same write. FileView then reads the index table over a second
 * connection, so it sees what was committed, while SearchIndex answers queries as a user would
 * type them. cleanup() destroys the data module before the folder that holds its file, and the
 * member order would do the same.
 */
#include "TestSupport.h"

#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/SearchIndex.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using Module = SearchHit::Module;

namespace {
// Two words here are traps: "teal" stands in the style sheet and "base64" in the picture's data,
// and queries() expects no hits for either.
const QByteArray kMeetingBody =
    "<!DOCTYPE HTML><html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p { color: "
    "teal; }</style></head><body><p>Meeting about the budget &amp; timeline</p><p><img "
    "src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJ\" /></p></body></html>";
const QByteArray kChineseBody = "<html><body><p>今天我们讨论了项目的进度和预算</p></body></html>";

/// Opens the database file on a connection of its own, to see what was really written.
class FileView final
{
public:
    // The connection name is fixed, so one FileView can live at a time. The local handle ends with
    // the constructor; the connection stays registered under its name for the methods below, whose
    // queries are local too, so none is left when it is removed.
    explicit FileView(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file-view"));
        db.setDatabaseName(path);
        db.open();
    }
    ~FileView() { QSqlDatabase::removeDatabase(QStringLiteral("file-view")); }

    /// The first value of a statement as an integer, -1 when it failed.
    qint64 number(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("file-view")));
        q.prepare(sql);
        for (const QVariant& value : params)
            q.addBindValue(value);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    /// The rowids of the index that the bare FTS5 expression finds.
    QList<qint64> indexed(const QString& expression) const
    {
        QList<qint64> rows;
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("file-view")));
        q.prepare(QStringLiteral("SELECT rowid FROM SearchText WHERE SearchText MATCH ? ORDER BY rowid"));
        q.addBindValue(expression);
        if (q.exec()) {
            while (q.next())
                rows.append(q.value(0).toLongLong());
        }
        return rows;
    }
    bool exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("file-view")));
        return q.exec(sql);
    }
};
} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void plainTextOfBodies_data();
    void plainTextOfBodies();
    void indexFollowsEveryWrite();
    void failedWriteLeavesIndexAsItWas();
    void failedIndexingRollsWriteBack();
    void olderFileIsIndexedInChunks();
    void queries_data();
    void queries();
    void hostileQueries_data();
    void hostileQueries();
    void hitsCarryRecordAndSnippet();

private:
    qint64 addTask(const QString& title, const QByteArray& body, bool calendar = false, int eventType = 0);
    qint64 addPlan(const QString& title, const QByteArray& body);
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    QString m_path;
};

void TestSearchIndex::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_path = ProgramSettings::databasePath(m_folders->dataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(m_path), TDM::OpenResult::Opened);
}

void TestSearchIndex::cleanup()
{
    m_dm.reset();
    m_folders.reset();
}

// TTask serves two modules: the flag decides whether CalDisplay or TaskDisplay gets the Y, and the
// other column stays unset. Returns the new TaskID, or -1 when the post failed, which includes a
// failure to index the row.
qint64 TestSearchIndex::addTask(const QString& title, const QByteArray& body, bool calendar, int eventType)
{
    TableRow row(*m_dm, QStringLiteral("TTask"));
    row.setField(QStringLiteral("TaskTitle"), title);
    row.setField(QStringLiteral("TaskAutoID"), TDM::NewGuid());
    row.setField(calendar ? QStringLiteral("CalDisplay") : QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
    row.setField(QStringLiteral("EventType"), eventType);
    row.setField(QStringLiteral("TaskStartDate"), QStringLiteral("2024-03-06 09:30:00"));
    row.setField(QStringLiteral("TaskContent"), body);
    return row.post() ? row.rowId() : -1;
}

qint64 TestSearchIndex::addPlan(const QString& title, const QByteArray& body)
{
    TableRow row(*m_dm, QStringLiteral("TPlan"));
    row.setField(QStringLiteral("PlanTitle"), title);
    row.setField(QStringLiteral("PlanAutoID"), TDM::NewGuid());
    row.setField(QStringLiteral("PlanStartDate"), QStringLiteral("2024-01-01 00:00:00"));
    row.setField(QStringLiteral("PlanContent2"), body);
    return row.post() ? row.rowId() : -1;
}

void TestSearchIndex::plainTextOfBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("editor body") << kMeetingBody << "Meeting about the budget & timeline";
    // Neighbouring block borders give one line break, not two, and table cells are parted by a
    // space so that their words don't run together.
    QTest::newRow("blocks and breaks") << QByteArray("<p>one</p><p>two<br/>three</p><table><tr><td>a</td><td>b</td>"
                                                     "</tr></table>")
                                       << "one\ntwo\nthree\na b";
    // Decimal 20320 and hex 597D give 你好. The space and the non-breaking space after it shrink to
    // one, the reference to character 0 leaves nothing behind, and an unknown name or a number
    // beyond Unicode stays as written.
    QTest::newRow("entities") << QByteArray("<p>&lt;x&gt; &#20320;&#x597D; &nbsp;&bogus; &#0; &#xFFFFFFFFF;</p>")
                              << QString::fromUtf8("<x> 你好 &bogus; &#xFFFFFFFFF;");
    // A less-than sign followed by a space opens no tag, so text that isn't HTML keeps its signs
    // and loses just the outer spaces.
    QTest::newRow("plain text") << QByteArray("  just words < and > more ") << "just words < and > more";
    // A style element or a tag cut off by the end of the body swallows the rest, so no style rules
    // or picture data turn into text.
    QTest::newRow("unclosed style") << QByteArray("<p>seen</p><style>p { x }") << "seen";
    QTest::newRow("unclosed tag") << QByteArray("<p>seen<img src=\"data:...") << "seen";
    QTest::newRow("comment") << QByteArray("<p>a<!-- hidden -->b</p>") << "ab";
    QTest::newRow("bad utf-8") << QByteArray("<p>ok \xff\xfe end</p>") << QString::fromUtf8("ok \uFFFD\uFFFD end");
}

void TestSearchIndex::plainTextOfBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(SearchIndex::plainText(body), text);
}

void TestSearchIndex::indexFollowsEveryWrite()
{
    FileView file(m_path);
    const qint64 id = addTask(QStringLiteral("Quarterly review"), kMeetingBody);
    QVERIFY(id > 0);
    // A task's index row has twice its TaskID as rowid: task 1 is found as row 2. That leaves the
    // odd numbers free.
    QCOMPARE(file.indexed(QStringLiteral("quarterly")), QList<qint64>{2 * id});
    QCOMPARE(file.indexed(QStringLiteral("budget")), QList<qint64>{2 * id});

    // An update outside any scope, then a body saved later in a transaction of its own.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = 'Annual review' WHERE TaskID = ?"), {id}), 1);
    QVERIFY(file.indexed(QStringLiteral("quarterly")).isEmpty());
    QCOMPARE(file.indexed(QStringLiteral("annual")), QList<qint64>{2 * id});
    {
        // The checks below need the commit first, since FileView has a connection of its own and
        // doesn't see open transactions.
        TDM::Transaction work(*m_dm);
        TableRow row(*m_dm, QStringLiteral("TTask"));
        QVERIFY(row.open(QStringLiteral("TaskID"), id));
        // ZJ1 holds a second body. Its text joins that of TaskContent in the index, so milestones
        // and budget are both found afterwards.
        row.setField(QStringLiteral("ZJ1"), QByteArray("<p>summary of <b>milestones</b></p>"));
        QVERIFY(row.post());
        QVERIFY(work.commit());
    }
    QCOMPARE(file.indexed(QStringLiteral("milestones")), QList<qint64>{2 * id});
    QCOMPARE(file.indexed(QStringLiteral("budget")), QList<qint64>{2 * id});

    // Many rows at once, and a task that stops being shown.
    QVERIFY(m_dm->insertRows(QStringLiteral("TPlan"), {QStringLiteral("PlanTitle")}, {{"Garden"}, {"Garden shed"}}));
    QCOMPARE(file.indexed(QStringLiteral("garden")).size(), 2);
    // With TaskDisplay emptied and CalDisplay never set, the task is shown nowhere and leaves the
    // index. Setting the flag again brings its text back, although title and body were not
    // written.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskDisplay = '' WHERE TaskID = ?"), {id}), 1);
    QVERIFY(file.indexed(QStringLiteral("annual")).isEmpty());
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskDisplay = 'Y' WHERE TaskID = ?"), {id}), 1);
    QCOMPARE(file.indexed(QStringLiteral("annual")), QList<qint64>{2 * id});

    QCOMPARE(m_dm->ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskID = ?"), {id}), 1);
    QCOMPARE(m_dm->ExecSql(QStringLiteral("DELETE FROM TPlan WHERE PlanTitle = 'Garden'")), 1);
    QVERIFY(file.indexed(QStringLiteral("annual OR milestones OR budget")).isEmpty());
    QCOMPARE(file.indexed(QStringLiteral("garden")).size(), 1);
    // SearchChanged has to be empty once the writes are done. SearchText keeps one row: the task
    // and one of the two plans are gone.
    QCOMPARE(file.number(QStringLiteral("SELECT count(*) FROM SearchChanged")), 0);
    QCOMPARE(file.number(QStringLiteral("SELECT count(*) FROM SearchText")), 1);
}

void TestSearchIndex::failedWriteLeavesIndexAsItWas()
{
    FileView file(m_path);
    const qint64 kept = addTask(QStringLiteral("Kept"), QByteArray());
    {
        TDM::Transaction work(*m_dm);
        QVERIFY(addTask(QStringLiteral("Doomed"), QByteArray()) > 0);
        QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = 'Renamed' WHERE TaskID = ?"), {kept}), 1);
        // The failing statement just returns 0, but commit() then returns false, and the insert
        // and the rename before it are undone along with their index entries.
        QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE NoSuchTable SET x = 1")), 0);
        QVERIFY(!work.commit());
    }
    QVERIFY(file.indexed(QStringLiteral("doomed OR renamed")).isEmpty());
    QCOMPARE(file.indexed(QStringLiteral("kept")), QList<qint64>{2 * kept});
    QCOMPARE(file.number(QStringLiteral("SELECT count(*) FROM SearchChanged")), 0);
    // The next write indexes only its own row.
    QVERIFY(addTask(QStringLiteral("Later"), QByteArray()) > 0);
    // Had the undone changes stayed noted somewhere, this later write would have carried them into
    // the index.
    QVERIFY(file.indexed(QStringLiteral("doomed OR renamed")).isEmpty());
}

void TestSearchIndex::failedIndexingRollsWriteBack()
{
    FileView file(m_path);
    m_dm->CloseDatabase();
    QVERIFY(file.exec(QStringLiteral("DROP TABLE SearchText")));
    QCOMPARE(m_dm->OpenDatabase(m_path), TDM::OpenResult::Opened);
    // Outside a transaction the row is indexed as part of its own post, so the post itself fails.
    QCOMPARE(addTask(QStringLiteral("Lost"), QByteArray()), -1);
    QVERIFY(m_dm->lastError().contains(QLatin1String("search index")));
    {
        TDM::Transaction work(*m_dm);
        // Inside a transaction the post succeeds, because indexing waits for the commit; there it
        // fails and takes the plan back with it.
        QVERIFY(addPlan(QStringLiteral("Lost too"), QByteArray()) > 0);
        QVERIFY(!work.commit());
    }
    QCOMPARE(file.number(QStringLiteral("SELECT count(*) FROM TTask")), 0);
    QCOMPARE(file.number(QStringLiteral("SELECT count(*) FROM TPlan")), 0);
}

void TestSearchIndex::olderFileIsIndexedInChunks()
{
    m_dm->CloseDatabase();
    const QString older = m_folders->dataFolder() + QStringLiteral("/older.sp");
    QVERIFY(TestFolders::writeFirstLayout(older));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(older);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                                      "INSERT INTO TTask (TaskTitle, TaskDisplay, TaskContent) "
                                      "SELECT 'old task ' || i, 'Y', '<p>ledger</p>' FROM n")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO TPlan (PlanTitle) VALUES ('old plan')")));
        // The query is finished and both objects leave their scope before removeDatabase(), or Qt
        // would warn that the connection is still in use.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    QCOMPARE(m_dm->OpenDatabase(older), TDM::OpenResult::Opened);
    SearchIndex index(*m_dm);
    // Opening the file indexes nothing yet: 1200 tasks and 1 plan wait for indexPending().
    QCOMPARE(index.pendingCount(), 1201);
    QList<std::pair<int, int>> steps;
    // Stopped after the first chunk: what was read stays, the rest waits.
    QVERIFY(!index.indexPending([&](int done, int total) {
        // Called after each chunk with the rows done so far and the total; returning false stops
        // the build.
        steps.append({done, total});
        return false;
    }));
    // A stop asked for by the callback makes indexPending() return false too, but it leaves no
    // error.
    QVERIFY(index.lastError().isEmpty());
    QCOMPARE(steps, (QList<std::pair<int, int>>{{500, 1201}}));
    QCOMPARE(index.pendingCount(), 701);
    // The sum holds whether or not the plan was in the first chunk: 500 tasks, or 499 tasks and
    // the plan. The limit of 5000 leaves room for more hits than there are tasks.
    QCOMPARE(index.search(QStringLiteral("ledger"), 5000).size() + index.search(QStringLiteral("\"old plan\"")).size(),
             500);

    // A write meanwhile indexes its own row only, and the build goes on where it stopped.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = 'renamed' WHERE TaskID = 1200")), 1);
    QCOMPARE(index.search(QStringLiteral("renamed")).size(), 1);
    steps.clear();
    QVERIFY(index.indexPending([&](int done, int total) {
        steps.append({done, total});
        return true;
    }));
    // The total is counted anew for each run: 701 rows were left, done as 500 and then the last
    // 201. The update in between did not lower it.
    QCOMPARE(steps, (QList<std::pair<int, int>>{{500, 701}, {701, 701}}));
    QCOMPARE(index.pendingCount(), 0);
    QCOMPARE(index.search(QStringLiteral("ledger"), 5000).size(), 1200);
    QCOMPARE(index.search(QStringLiteral("\"old plan\"")).size(), 1);
    QCOMPARE(index.search(QStringLiteral("renamed")).size(), 1);
}

void TestSearchIndex::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles"); // best first where the order matters, else sorted
    QTest::newRow("word in body") << "budget" << QStringList{"Project plan review"};
    QTest::newRow("case and accents") << "BÚDGET" << QStringList{"Project plan review"};
    // Dentist has "Planning" in its body, so plan misses it and plan* finds it.
    QTest::newRow("whole word only") << "plan" << QStringList{"Project plan review"};
    QTest::newRow("prefix") << "plan*" << QStringList{"Dentist", "Project plan review"};
    QTest::newRow("phrase") << "\"plan review\"" << QStringList{"Project plan review"};
    QTest::newRow("phrase in other order") << "\"review plan\"" << QStringList{};
    QTest::newRow("all words") << "meeting timeline" << QStringList{"Project plan review"};
    QTest::newRow("all words, one missing") << "budget dentist" << QStringList{};
    QTest::newRow("location") << "main street" << QStringList{"Dentist"};
    QTest::newRow("styles are no text") << "teal" << QStringList{};
    QTest::newRow("pictures are no text") << "base64" << QStringList{};
    QTest::newRow("hidden rows") << "hidden" << QStringList{};
    // Chinese is matched by neighbouring characters, not by words: 计划 is found at the end of 年度计划,
    // and 度和 across the border between 进度 and 和, while 气天 fails on the order.
    QTest::newRow("two characters in a longer run") << "计划" << QStringList{"年度计划"};
    QTest::newRow("one character") << "计" << QStringList{"年度计划"};
    QTest::newRow("one character, two records") << "天" << QStringList{"会议记录", "年度计划"};
    QTest::newRow("two characters in the body") << "天气" << QStringList{"会议记录"};
    QTest::newRow("across word borders") << "度和" << QStringList{"年度计划"};
    QTest::newRow("not in that order") << "气天" << QStringList{};
    // Both words exist, but 进度 is in the plan and budget in the task, and a hit needs both in one
    // record.
    QTest::newRow("Chinese and English") << "进度 budget" << QStringList{};
    QTest::newRow("Chinese prefix") << "预*" << QStringList{"年度计划"};
    QTest::newRow("Chinese phrase") << "\"讨论了\"" << QStringList{"年度计划"};
    QTest::newRow("mixed text") << "北京" << QStringList{"会议记录"};
}

void TestSearchIndex::queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QVERIFY(addTask(QStringLiteral("Project plan review"), kMeetingBody) > 0);
    TableRow dentist(*m_dm, QStringLiteral("TTask"));
    dentist.setField(QStringLiteral("TaskTitle"), QStringLiteral("Dentist"));
    dentist.setField(QStringLiteral("TaskLocation"), QStringLiteral("Main Street 4"));
    dentist.setField(QStringLiteral("CalDisplay"), QStringLiteral("Y"));
    dentist.setField(QStringLiteral("TaskContent"), QByteArray("<p>Planning ahead</p>"));
    QVERIFY(dentist.post());
    QVERIFY(addPlan(QStringLiteral("年度计划"), kChineseBody) > 0);
    QVERIFY(addTask(QStringLiteral("会议记录"), QStringLiteral("<p>北京天气很好 meeting notes</p>").toUtf8()) > 0);
    // Two ways to be hidden: this row has CalDisplay set but an EventType of 3, and the next has
    // no display flag at all.
    QVERIFY(addTask(QStringLiteral("hidden exception"), QByteArray(), true, 3) > 0);
    QCOMPARE(m_dm->ExecSql(QStringLiteral("INSERT INTO TTask (TaskTitle) VALUES ('hidden row')")), 1);

    SearchIndex index(*m_dm);
    QStringList found;
    for (const SearchHit& hit : index.search(query))
        found.append(hit.title);
    QVERIFY2(index.lastError().isEmpty(), qPrintable(index.lastError()));
    // Both lists are sorted, so this checks which records are found and not their rank;
    // hitsCarryRecordAndSnippet() looks at that.
    found.sort();
    titles.sort();
    QCOMPARE(found, titles);
}

// FTS5 syntax and broken text have to be taken as plain words and must not end in an error. The
// expected hits follow from that reading.
void TestSearchIndex::hostileQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("hits");
    QTest::newRow("unbalanced quote") << "\"budget" << 1;
    QTest::newRow("three quotes") << "\"budget\" \"timeline" << 1;
    QTest::newRow("empty quotes") << "\"\" budget" << 1;
    QTest::newRow("only a quote") << "\"" << 0;
    // Read as a word, AND finds nothing, because the body has an ampersand and not the word.
    // Likewise NOT, NEAR and Title below are words that the record lacks.
    QTest::newRow("operator alone") << "AND" << 0;
    QTest::newRow("operators as words") << "budget AND OR NOT" << 0;
    QTest::newRow("NOT in front") << "NOT budget" << 0;
    QTest::newRow("NEAR group") << "NEAR(budget timeline, 2)" << 0;
    QTest::newRow("column filter") << "Title:budget" << 0;
    QTest::newRow("column set") << "{Body}: budget" << 0;
    QTest::newRow("parentheses") << "(budget" << 1;
    QTest::newRow("caret") << "^budget" << 1;
    // The minus falls away like other signs; it doesn't exclude the word.
    QTest::newRow("minus") << "-budget" << 1;
    QTest::newRow("plus") << "budget + timeline" << 1;
    QTest::newRow("stars") << "***" << 0;
    QTest::newRow("star in the middle") << "bud*get" << 0;
    QTest::newRow("statement") << "'; DROP TABLE TTask; --" << 0;
    QTest::newRow("punctuation only") << ".,;:!?()[]{}<>" << 0;
    QTest::newRow("control characters") << QString::fromUtf8("budget\x01\x02\x7f") << 1;
    // NUL and the lone surrogate are appended as QChar, since a C string ends at NUL and UTF-8 has
    // no form for half a surrogate pair.
    QTest::newRow("nul") << QStringLiteral("budget") + QChar(0) << 1;
    QTest::newRow("lone surrogate") << QStringLiteral("budget ") + QChar(0xD800) << 1;
    QTest::newRow("very long") << QString(100000, QLatin1Char('a')) << 0;
    QTest::newRow("many words") << QStringLiteral("budget ").repeated(5000) << 1;
    QTest::newRow("whitespace") << " \t\n " << 0;
}

void TestSearchIndex::hostileQueries()
{
    QFETCH(QString, query);
    QFETCH(int, hits);
    QVERIFY(addTask(QStringLiteral("Project plan review"), kMeetingBody) > 0);
    SearchIndex index(*m_dm);
    QCOMPARE(index.search(query).size(), hits);
    QVERIFY2(index.lastError().isEmpty(), qPrintable(index.lastError()));
    // One changed row shows that the table and its record outlived the query, the DROP TABLE text
    // included, and that writes still go through.
    QCOMPARE(m_dm->ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = TaskTitle")), 1);
}

void TestSearchIndex::hitsCarryRecordAndSnippet()
{
    // This task has the word in its title and not in its body; the calendar item below has it the
    // other way round, so the order of the hits shows that the title weighs more.
    const qint64 task = addTask(QStringLiteral("Budget <draft>"), QByteArray("<p>nothing here</p>"));
    const qint64 item = addTask(QStringLiteral("Call"), kMeetingBody, true);
    const qint64 plan = addPlan(QStringLiteral("年度计划"), kChineseBody);
    SearchIndex index(*m_dm);
    const QList<SearchHit> hits = index.search(QStringLiteral("budget"));
    QCOMPARE(hits.size(), 2);
    // A word in the title ranks first.
    QCOMPARE(hits[0].recordId, task);
    QCOMPARE(hits[0].module, Module::Task);
    // The record's own angle brackets are escaped, so the bold tags around the match are the only
    // markup in the snippet.
    QCOMPARE(hits[0].snippet, QStringLiteral("<b>Budget</b> &lt;draft&gt;"));
    QCOMPARE(hits[1].recordId, item);
    QCOMPARE(hits[1].module, Module::Calendar);
    QCOMPARE(hits[1].date, QDate(2024, 3, 6));
    QCOMPARE(hits[1].snippet, QStringLiteral("Meeting about the <b>budget</b> &amp; timeline"));
    m_dm->OpenQuery(QStringLiteral("SELECT TaskAutoID FROM TTask WHERE TaskID = ?"), {item});
    // NewGuid() gives each record a fresh value, so the expected one is read back from the
    // database.
    QCOMPARE(hits[1].autoId, m_dm->DMQuery.fieldText(QStringLiteral("TaskAutoID")));

    const QList<SearchHit> chinese = index.search(QStringLiteral("进度"));
    QCOMPARE(chinese.size(), 1);
    QCOMPARE(chinese[0].module, Module::Plan);
    QCOMPARE(chinese[0].recordId, plan);
    QCOMPARE(chinese[0].snippet, QStringLiteral("今天我们讨论了项目的<b>进度</b>和预算"));
    QCOMPARE(SearchIndex::resultLine(chinese[0]), QStringLiteral("plan\t2024-01-01\t年度计划"));
}

// These tests need no GUI, so a QCoreApplication is enough. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
