// The link store: progress that rolls up over nested periods, links going with deleted rows, and links left
// behind by other programs.
#include "LinkTestData.h"

#include "core/exchange/ICalExchange.h"
#include "core/exchange/ICalResources.h"
#include "core/plans/PlanLinks.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Qt Test runs init(), a test and cleanup() once per data row, so no row sees plans or links left
// by the row before. The two progress tests share the plans of buildYear(), while the others add
// the few rows they need themselves. Changes reach the store in two ways: through PlanLinks, which
// checks the rows and tells LinkEvents, or as plain SQL through TDM, which bypasses PlanLinks. The
// expected figures therefore cover both what PlanLinks writes and how it copes with changes it did
// not make.
class TestPlanLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rollUp_data();
    void rollUp();
    void statusChangeReachesPlansAbove();
    void deletesTakeOnlyLinks_data();
    void deletesTakeOnlyLinks();
    void danglingLinksIgnoredAndCleaned();
    void plansCoveringNewestFirst();
    void linkRefusesMissingRows();
    void seriesReadAgainKeepsItsLinks_data();
    void seriesReadAgainKeepsItsLinks();

private:
    // Plans and tasks of a year of plans: see buildYear().
    void buildYear();

    // Owns the database that the tests reach as m_run->t.dm. PlanLinks objects are made on the
    // stack inside the tests, so they are gone before cleanup() drops this.
    std::unique_ptr<LinkRun> m_run;
    // Maps the short names of buildYear() to row ids, so that data rows can name a plan by text.
    // It stays empty in tests that add their own rows.
    QHash<QString, qint64> m_plans;
    QHash<QString, qint64> m_tasks;
};

// If the run could not be set up, QVERIFY fails here and Qt Test skips the test function, so the
// tests use m_run without checking it.
void TestPlanLinks::init()
{
    m_run = std::make_unique<LinkRun>();
    QVERIFY(m_run->ok);
    // The same test object serves all rows, so ids of an earlier database would otherwise remain
    // and point at rows of the wrong store.
    m_plans.clear();
    m_tasks.clear();
}

void TestPlanLinks::cleanup()
{
    m_run.reset();
}

// Builds nine plans and ten tasks whose links give the figures in rollUp_data(). Changing a
// status, a date of a plan or a link here shifts several expected numbers at once, there and in
// statusChangeReachesPlansAbove().
void TestPlanLinks::buildYear()
{
    LinkRun& r = *m_run;
    // Each plan is given a day inside its period, not its first day: 10 January yields the year,
    // the quarter and the month alike. All ten tasks carry this date as well, even the one linked
    // to April, so the expected counts can come only from links and not from task dates.
    const QDate jan(2024, 1, 10);
    m_plans = {{"life", r.addPlan(PlanKind::Life, QDate(), "life")},
               {"2023", r.addPlan(PlanKind::Year, QDate(2023, 6, 1), "2023")},
               {"2024", r.addPlan(PlanKind::Year, jan, "2024")},
               {"Q1", r.addPlan(PlanKind::Quarter, jan, "Q1")},
               {"January", r.addPlan(PlanKind::Month, jan, "January")},
               {"March", r.addPlan(PlanKind::Month, QDate(2024, 3, 1), "March")},
               {"April", r.addPlan(PlanKind::Month, QDate(2024, 4, 2), "April")},
               // Monday 29 January to Sunday 4 February: it starts in January.
               {"week", r.addPlan(PlanKind::Week, QDate(2024, 2, 1), "week")},
               {"3 Feb", r.addPlan(PlanKind::Day, QDate(2024, 2, 3), "3 Feb")}};
    // Title, status and linked plans. In the expected figures status 2 counts as finished, 4 drops
    // out of both numbers, and 0, 1 and 3 count as not finished. One task hangs on both the year
    // and January, which tests that a task reached by two ways is counted once.
    const QList<std::tuple<const char*, const char*, QStringList>> tasks{
        {"year done", "2", {"2024"}},       {"quarter working", "1", {"Q1"}},
        {"january done", "2", {"January"}}, {"january cancelled", "4", {"January"}},
        {"week done", "2", {"week"}},       {"day open", "0", {"3 Feb"}},
        {"april done", "2", {"April"}},     {"year and january done", "2", {"2024", "January"}},
        {"life done", "2", {"life"}},       {"2023 awaiting", "3", {"2023"}},
    };
    PlanLinks links(r.t.dm);
    for (const auto& [title, status, plans] : tasks) {
        const qint64 task = r.addTask(QLatin1String(title), QLatin1String(status), jan, jan);
        m_tasks.insert(QLatin1String(title), task);
        for (const QString& plan : plans)
            QVERIFY2(links.link(m_plans.value(plan), task), qPrintable(links.lastError()));
    }
}

// Finished and counted are worked out by hand from the table in buildYear(). For 2024 the finished
// ones are the year, January, week and April tasks and the one shared by year and January, which
// is 5; the working quarter task and the open day task make 7.
void TestPlanLinks::rollUp_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("counted");

    // Every plan of 2024 below the year plan counts toward it; a task serving two of them counts once; the
    // cancelled one nowhere.
    QTest::newRow("year over all nested") << "2024" << 5 << 7;
    // Quarter working, January done, week done, day open and the shared task make 5, of which 3
    // are finished. The task linked to the year alone does not flow down into the quarter.
    QTest::newRow("quarter without April") << "Q1" << 3 << 5;
    // The week starts on 29 January and so brings its own task, but the day plan of 3 February
    // does not count here although it lies in that week. Nesting is judged for each pair of
    // periods by start date and is not passed on from week to month.
    QTest::newRow("month with the week starting in it") << "January" << 3 << 3;
    QTest::newRow("week with its day") << "week" << 1 << 2;
    QTest::newRow("day alone") << "3 Feb" << 0 << 1;
    QTest::newRow("month of another quarter") << "April" << 1 << 1;
    // A plan without tasks must give 0 of 0.
    QTest::newRow("month without tasks") << "March" << 0 << 0;
    QTest::newRow("other year") << "2023" << 0 << 1;
    // The life plan gathers nothing from the years, so tasks of 2023 and 2024 leave its figures at
    // 1 of 1.
    QTest::newRow("life plan: its own tasks") << "life" << 1 << 1;
}

// Asks for the same figures in three ways, for one plan, for all plans and by running the
// statement directly, so that the ways cannot drift apart unnoticed.
void TestPlanLinks::rollUp()
{
    QFETCH(QString, plan);
    QFETCH(int, finished);
    QFETCH(int, counted);
    buildYear();
    PlanLinks links(m_run->t.dm);
    const qint64 id = m_plans.value(plan);
    const PlanProgress expected{finished, counted};
    QCOMPARE(links.progressOf(id), expected);
    // The list's figures over all plans and the bare statement give the same.
    QCOMPARE(links.progressOfAll().value(id), expected);
    // The statement's columns are read by position: 0 is the plan id, 1 the finished and 2 the
    // counted tasks. Reordering them breaks this reader.
    DataSet bare;
    QVERIFY(m_run->t.dm.OpenQueryInto(bare, PlanLinks::progressStatement()));
    PlanProgress fromStatement;
    for (int row = 0; row < bare.recordCount(); ++row) {
        if (bare.value(row, 0).toLongLong() == id)
            fromStatement = {bare.value(row, 1).toInt(), bare.value(row, 2).toInt()};
    }
    QCOMPARE(fromStatement, expected);
}

// Follows one status change upward and checks that the figures kept in ProgressRollUp match
// freshly computed ones after each kind of change.
void TestPlanLinks::statusChangeReachesPlansAbove()
{
    buildYear();
    TDM& dm = m_run->t.dm;
    PlanLinks links(dm);
    const qint64 task = m_tasks.value("day open");
    // The day task counts for its day, week, quarter and year, but not for January, since 3
    // February lies outside that month. Both lists are sorted before the comparison because no
    // order is expected of plansAbove().
    QList<qint64> above = links.plansAbove(task);
    std::sort(above.begin(), above.end());
    QList<qint64> expected{m_plans["3 Feb"], m_plans["week"], m_plans["Q1"], m_plans["2024"]};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(above, expected);

    // The plan list keeps its figures and is told of the change.
    ProgressRollUp kept;
    // The figures must be loaded before the update, as tasksChanged() is later expected to bring
    // these kept figures up to date.
    QCOMPARE(kept.load(dm), links.progressOfAll());
    dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = '2' WHERE TaskID = ?"), {task});
    // One more finished task turns 5 of 7 into 6 of 7 for the year and 1 of 2 into 2 of 2 for the
    // week; January stays at 3 of 3.
    const QHash<qint64, PlanProgress> now = links.progressOf(above);
    QCOMPARE(now.value(m_plans["2024"]), (PlanProgress{6, 7}));
    QCOMPARE(now.value(m_plans["week"]), (PlanProgress{2, 2}));
    QCOMPARE(now.value(m_plans["3 Feb"]), (PlanProgress{1, 1}));
    QCOMPARE(links.progressOf(m_plans["January"]), (PlanProgress{3, 3}));
    // The answer must name exactly the plans above the task. A plan too many or too few fails
    // here, even if its figures are right.
    QHash<qint64, PlanProgress> told = kept.tasksChanged(dm, {task});
    QCOMPARE(QSet<qint64>(told.keyBegin(), told.keyEnd()), QSet<qint64>(above.begin(), above.end()));
    for (qint64 plan : above)
        QCOMPARE(told.value(plan), now.value(plan));

    // The task leaves its day plan and cancelled tasks leave the count: the figures follow.
    QVERIFY(links.unlink(m_plans["3 Feb"], task));
    // Without the day task the year stands at 5 of 6, and cancelling a finished task takes one
    // from both numbers, giving 4 of 5.
    dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskStatus = '4' WHERE TaskID = ?"), {m_tasks["year done"]});
    // The unlinked task no longer leads to its former plans, so the plan is named here; the status
    // change is then reported by task.
    kept.plansChanged(dm, {m_plans["3 Feb"]});
    told = kept.tasksChanged(dm, {m_tasks["year done"]});
    QCOMPARE(told.value(m_plans["2024"]), (PlanProgress{4, 5}));
    QCOMPARE(kept.progressOf(m_plans.values()), links.progressOf(m_plans.values()));
}

void TestPlanLinks::deletesTakeOnlyLinks_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::newRow("plan") << "plan";
    QTest::newRow("task") << "task";
    QTest::newRow("item") << "item";
}

// Deletes one row with plain SQL, without PlanLinks, and expects its links to go while the rows at
// the other end stay. It starts from two plan links and one item link on the same task.
void TestPlanLinks::deletesTakeOnlyLinks()
{
    QFETCH(QString, deleted);
    LinkRun& r = *m_run;
    TDM& dm = r.t.dm;
    const QDate day(2024, 3, 6);
    const qint64 plan = r.addPlan(PlanKind::Month, day, "March");
    const qint64 other = r.addPlan(PlanKind::Year, day, "2024");
    const qint64 task = r.addTask("write", "1", day, day);
    const qint64 item = r.addItem("writing time", day);
    PlanLinks links(dm);
    QVERIFY(links.link(plan, task));
    QVERIFY(links.link(other, task));
    QVERIFY(links.linkItem(item, task));

    {
        // The block ends the transaction before the counts below are read, so they show what was
        // committed. The delete must report 1 row, even though link rows go along with it.
        TDM::Transaction work(dm);
        if (deleted == QLatin1String("plan"))
            QCOMPARE(dm.ExecSql(QStringLiteral("DELETE FROM TPlan WHERE PlanID = ?"), {plan}), 1);
        else
            QCOMPARE(dm.ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskID = ?"),
                                {deleted == QLatin1String("task") ? task : item}),
                     1);
        QVERIFY(work.commit());
    }
    const auto count = [&r](const QString& sql) { return r.fileValue(sql); };
    const QString id = QString::number(deleted == QLatin1String("plan") ? plan : task);
    // One plan takes one of the two plan links. The other plan's link, the item link and the task
    // itself remain.
    if (deleted == QLatin1String("plan")) {
        QCOMPARE(count("SELECT count(*) FROM PlanTask WHERE PlanID = " + id), 0);
        QCOMPARE(count("SELECT count(*) FROM PlanTask"), 1);
        QCOMPARE(count("SELECT count(*) FROM ItemTask"), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TTask WHERE TaskID = %1").arg(task)), 1);
    } else if (deleted == QLatin1String("task")) {
        QCOMPARE(count("SELECT count(*) FROM PlanTask"), 0);
        QCOMPARE(count("SELECT count(*) FROM ItemTask"), 0);
        QCOMPARE(count("SELECT count(*) FROM TPlan"), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TTask WHERE TaskID = %1").arg(item)), 1);
    } else {
        // Calendar items live in TTask beside tasks, so the same DELETE serves both. Removing the
        // item frees the task from it but leaves both plan links.
        QCOMPARE(count("SELECT count(*) FROM ItemTask"), 0);
        QCOMPARE(count("SELECT count(*) FROM PlanTask"), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TTask WHERE TaskID = %1").arg(task)), 1);
    }
}

// Plain SQL is used because link() refuses missing rows. Of the five links inserted one is whole,
// while two in PlanTask and two in ItemTask have one end missing, which is where the 4 cleaned
// links come from.
void TestPlanLinks::danglingLinksIgnoredAndCleaned()
{
    LinkRun& r = *m_run;
    TDM& dm = r.t.dm;
    const QDate day(2024, 3, 6);
    const qint64 plan = r.addPlan(PlanKind::Month, day, "March");
    const qint64 task = r.addTask("write", "2", day, day);
    const qint64 item = r.addItem("writing time", day);
    // Rows another program left: links to a plan, a task and an item that are not there.
    dm.ExecSql(QStringLiteral("INSERT INTO PlanTask VALUES (?, ?), (?, ?), (?, ?)"),
               {plan, task, plan, 9999, 8888, task});
    dm.ExecSql(QStringLiteral("INSERT INTO ItemTask VALUES (?, ?), (?, ?)"), {item, 9999, 7777, task});
    PlanLinks links(dm);
    // Reading must skip the broken links before anything is cleaned. Item and task each still
    // exist here, yet neither reports a partner, and -1 means the item has no task.
    QCOMPARE(links.tasksOfPlan(plan).size(), 1);
    QCOMPARE(links.plansOfTask(task).size(), 1);
    QCOMPARE(links.progressOf(plan), (PlanProgress{1, 1}));
    QCOMPARE(links.progressOfAll().size(), 1);
    QCOMPARE(links.taskOfItem(item), -1);
    QVERIFY(links.itemsOfTask(task).isEmpty());

    // The spy has to exist before the cleaning. Four removed links must give one reset signal, not
    // one signal per link.
    QSignalSpy reset(&LinkEvents::of(dm), &LinkEvents::linksReset);
    QCOMPARE(links.cleanDangling(), 4);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(r.fileValue("SELECT count(*) FROM PlanTask"), 1);
    QCOMPARE(r.fileValue("SELECT count(*) FROM ItemTask"), 0);
    // A second run finds nothing left, so cleaning can be repeated.
    QCOMPARE(links.cleanDangling(), 0);
}

// A plan qualifies when its period holds both ends of the span. The expected order runs from the
// day plan out to the life plan, with Q1 before 2024 although both start on 1 January.
void TestPlanLinks::plansCoveringNewestFirst()
{
    LinkRun& r = *m_run;
    const qint64 life = r.addPlan(PlanKind::Life, QDate(), "life");
    const qint64 y23 = r.addPlan(PlanKind::Year, QDate(2023, 5, 1), "2023");
    const qint64 y24 = r.addPlan(PlanKind::Year, QDate(2024, 5, 1), "2024");
    const qint64 q1 = r.addPlan(PlanKind::Quarter, QDate(2024, 2, 1), "Q1");
    r.addPlan(PlanKind::Month, QDate(2024, 1, 1), "January");
    const qint64 feb = r.addPlan(PlanKind::Month, QDate(2024, 2, 1), "February");
    const qint64 leap = r.addPlan(PlanKind::Day, QDate(2024, 2, 29), "leap day");
    PlanLinks links(r.t.dm);
    const auto ids = [](const QList<LinkedPlan>& plans) {
        QList<qint64> list;
        for (const LinkedPlan& plan : plans)
            list.append(plan.planId);
        return list;
    };
    QCOMPARE(ids(links.plansCovering(QDate(2024, 2, 29), QDate(2024, 2, 29))),
             (QList<qint64>{leap, feb, q1, y24, life}));
    // A span over two months fits only the plans that hold both.
    QCOMPARE(ids(links.plansCovering(QDate(2024, 1, 31), QDate(2024, 2, 2))), (QList<qint64>{q1, y24, life}));
    // The span crosses New Year, so neither year holds it and the life plan alone is left.
    QCOMPARE(ids(links.plansCovering(QDate(2023, 12, 31), QDate(2024, 1, 1))), (QList<qint64>{life}));
    // A missing end date makes the span the start day alone.
    QCOMPARE(ids(links.plansCovering(QDate(2023, 7, 1), QDate())), (QList<qint64>{y23, life}));
}

// Refused links must leave the store and the listeners untouched. The item does exist in TTask, so
// its refusal rests on its kind and not on a missing row.
void TestPlanLinks::linkRefusesMissingRows()
{
    LinkRun& r = *m_run;
    TDM& dm = r.t.dm;
    const QDate day(2024, 3, 6);
    const qint64 plan = r.addPlan(PlanKind::Month, day, "March");
    const qint64 task = r.addTask("write", "0", day, day);
    const qint64 item = r.addItem("slot", day);
    PlanLinks links(dm);
    QSignalSpy changed(&LinkEvents::of(dm), &LinkEvents::tasksChanged);
    QVERIFY(!links.link(plan + 100, task));
    QVERIFY(!links.lastError().isEmpty());
    QVERIFY(!links.link(plan, task + 100));
    // A calendar item serves no plan; it sets time aside for a task instead.
    QVERIFY(!links.link(plan, item));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!links.isLinked(task));
    // Linking the same pair twice succeeds both times but keeps a single row. The signal is still
    // sent for each successful call, hence 2 below.
    QVERIFY(links.link(plan, task));
    QVERIFY(links.link(plan, task));
    QCOMPARE(r.fileValue("SELECT count(*) FROM PlanTask"), 1);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.first().first().value<QList<qint64>>(), QList<qint64>{task});
    QVERIFY(links.isLinked(task));

    QVERIFY(!links.linkItem(item, task + 100));
    QVERIFY(links.linkItem(item, task));
    QCOMPARE(links.taskOfItem(item), task);
    QCOMPARE(links.itemsOfTask(task), QList<qint64>{item});
    QVERIFY(links.unlinkItem(item));
    QCOMPARE(links.taskOfItem(item), -1);

    QVERIFY(links.unlink(plan, task));
    QVERIFY(!links.isLinked(task));
    QCOMPARE(r.fileValue("SELECT count(*) FROM PlanTask"), 0);
}

void TestPlanLinks::seriesReadAgainKeepsItsLinks_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("file imported again") << false;
    // The path the CalDAV sync takes for each record the server changed.
    QTest::newRow("server's version applied") << true;
}

// Reads a calendar text twice and expects links to survive, which requires the rows to keep their
// ids. The series runs daily from 4 to 8 March, with the 5th left out and the 6th moved an hour
// earlier.
void TestPlanLinks::seriesReadAgainKeepsItsLinks()
{
    QFETCH(bool, sync);
    LinkRun& r = *m_run;
    TDM& dm = r.t.dm;
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                           "BEGIN:VEVENT\r\nUID:practice@example.org\r\nDTSTART:20240304T180000Z\r\n"
                           "DTEND:20240304T190000Z\r\nSUMMARY:Practice\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                           "EXDATE:20240305T180000Z\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:practice@example.org\r\nRECURRENCE-ID:20240306T180000Z\r\n"
                           "DTSTART:20240306T170000Z\r\nDTEND:20240306T180000Z\r\nSUMMARY:Practice, earlier\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto read = [&dm, sync](const QByteArray& text) {
        QString error;
        if (sync) {
            QString uid;
            return ICalResources(dm).apply(text, &uid, &error);
        }
        return ICalImport(dm).readData(text, {}, &error) == ICalOutcome::Done;
    };
    QVERIFY(read(ics));
    // The series and its moved evening are set aside for a task; the left-out evening is no time at all.
    const qint64 task = r.addTask("practise", "1", QDate(2024, 3, 4), QDate(2024, 3, 8));
    DataSet rows;
    // Type 1 is the series row and type 4 the moved occurrence. The left-out day is excluded, so
    // exactly two rows get linked.
    QVERIFY(dm.OpenQueryInto(rows, QStringLiteral("SELECT TaskID FROM TTask WHERE EventType IN (1, 4)")));
    QCOMPARE(rows.recordCount(), 2);
    PlanLinks links(dm);
    for (int row = 0; row < rows.recordCount(); ++row)
        QVERIFY(links.linkItem(rows.value(row, 0).toLongLong(), task));

    // The line end is part of the search text, so the moved evening's title, which goes on after
    // "Practice", is not touched. The copy keeps ics as it was for the last step.
    QVERIFY(read(QByteArray(ics).replace("SUMMARY:Practice\r\n", "SUMMARY:Piano practice\r\n")));
    QCOMPARE(r.fileValue("SELECT count(*) FROM TTask WHERE EventType = 1 AND TaskTitle = 'Piano practice'"), 1);
    const QString linked = QStringLiteral("SELECT count(*) FROM TTask i JOIN ItemTask l ON l.ItemID = i.TaskID "
                                          "WHERE l.TaskID = %1 AND i.EventType = %2");
    QCOMPARE(r.fileValue(linked.arg(task).arg(1)), 1);
    QCOMPARE(r.fileValue(linked.arg(task).arg(4)), 1);
    QCOMPARE(r.fileValue("SELECT count(*) FROM ItemTask"), 2);

    // A version without the moved evening takes its link with it, and only that.
    QByteArray plain = ics;
    // The cut falls just before the second event and also removes the closing calendar line, which
    // is added again when the text is read.
    plain.truncate(plain.indexOf("BEGIN:VEVENT\r\nUID:practice@example.org\r\nRECURRENCE-ID"));
    QVERIFY(read(plain + "END:VCALENDAR\r\n"));
    QCOMPARE(r.fileValue(linked.arg(task).arg(1)), 1);
    QCOMPARE(r.fileValue("SELECT count(*) FROM ItemTask"), 1);
}

// Supplies main(). The moc output is included below it because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_MAIN(TestPlanLinks)
#include "tst_planlinks.moc"
