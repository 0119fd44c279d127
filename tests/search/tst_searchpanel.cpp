/*
 * Drives the search panel with simulated keys over a real database and checks the result tree, the
 * status label and the editors it opens. init() stores one calendar item, one task and one plan
 * that share the word Budget, so a query's groups show which records it reached. Typing starts a
 * delayed search: tests that expect results wait for them with QTRY_COMPARE, others call
 * runSearch() to search at once. Editors are answered by a callback that has to be set before the
 * key that opens them.
 */
#include "TestContext.h"

#include "../richedit/ModalAnswer.h"
#include "calendar/EventEditorForm.h"
#include "core/calendar/CalendarStore.h"
#include "plans/PlanFormMod.h"
#include "search/SearchPanel.h"
#include "tasks/TaskFormMod.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

class TestSearchPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void resultsAsYouTypeGroupedByModule();
    void lastWordIsAPrefix_data();
    void lastWordIsAPrefix();
    void equalTitlesInDateOrder();
    void queriesNeverShowEngineErrors_data();
    void queriesNeverShowEngineErrors();
    void enterOpensRecordInItsEditor_data();
    void enterOpensRecordInItsEditor();
    void resultsFollowEdits();
    void escapeClears();

private:
    qint64 addTask(const QString& title, bool calendar, const QString& start = QStringLiteral("2024-03-06"));
    void typeQuery(const QString& words);
    QStringList groupTexts() const;
    // Declared in the order of dependence: the panel uses the store and the context, so it has to
    // be destroyed first, as cleanup() also does.
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<SearchPanel> m_panel;
};

void TestSearchPanel::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    m_t->settings.LoadUserSettings();
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
    QVERIFY(addTask(QStringLiteral("Budget review"), false) > 0);
    QVERIFY(addTask(QStringLiteral("Budget meeting"), true) > 0);
    // The title mixes both scripts, so the plan is found by budget like the other two and by 年度 or
    // 计划 alone.
    TableRow plan(m_t->dm, QStringLiteral("TPlan"));
    plan.setField(QStringLiteral("PlanTitle"), QStringLiteral("Budget plan 年度计划"));
    plan.setField(QStringLiteral("ModuleID"), 2);
    plan.setField(QStringLiteral("PlanTime"), QStringLiteral("2024-01-01 00:00:00"));
    plan.setField(QStringLiteral("PlanStartDate"), QStringLiteral("2024-01-01 00:00:00"));
    QVERIFY(plan.post());
    m_store = std::make_unique<CalendarStore>(m_t->dm);
    m_panel = std::make_unique<SearchPanel>(m_t->context, *m_store);
    m_panel->show();
}

void TestSearchPanel::cleanup()
{
    m_panel.reset();
    m_store.reset();
    m_t.reset();
}

// Takes the start as a date without a time and makes a one-hour entry of it: 2024-05-01 runs from
// 09:00 to 10:00 that day. Returns -1 when the post failed.
qint64 TestSearchPanel::addTask(const QString& title, bool calendar, const QString& start)
{
    TableRow row(m_t->dm, QStringLiteral("TTask"));
    row.setField(QStringLiteral("TaskTitle"), title);
    row.setField(QStringLiteral("TaskAutoID"), TDM::NewGuid());
    row.setField(calendar ? QStringLiteral("CalDisplay") : QStringLiteral("TaskDisplay"), QStringLiteral("Y"));
    row.setField(QStringLiteral("EventType"), 0);
    row.setField(QStringLiteral("TaskStartDate"), start + QStringLiteral(" 09:00:00"));
    row.setField(QStringLiteral("TaskEndDate"), start + QStringLiteral(" 10:00:00"));
    row.setField(QStringLiteral("TaskOption"), 2);
    return row.post() ? row.rowId() : -1;
}

void TestSearchPanel::typeQuery(const QString& words)
{
    // Each query replaces the one before, so a test can call this several times.
    m_panel->field()->clear();
    // Key clicks carry Latin-1 only; Chinese arrives as an input method would put it, in one go.
    bool latin = std::all_of(words.cbegin(), words.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (latin)
        QTest::keyClicks(m_panel->field(), words);
    else
        m_panel->field()->insert(words);
}

// The headings in the order shown, each with its number of hits, such as "Tasks (1)".
QStringList TestSearchPanel::groupTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_panel->results()->topLevelItemCount(); ++i)
        texts.append(m_panel->results()->topLevelItem(i)->text(0));
    return texts;
}

void TestSearchPanel::resultsAsYouTypeGroupedByModule()
{
    typeQuery(QStringLiteral("budg*"));
    // Nothing runs while the user types; the results come a moment after the last key.
    QCOMPARE(m_panel->results()->topLevelItemCount(), 0);
    QTRY_COMPARE(groupTexts(), (QStringList{"Calendar items (1)", "Tasks (1)", "Plans (1)"}));
    // The group check above has to come first: it makes sure that this group and its one child
    // exist.
    QTreeWidgetItem* item = m_panel->results()->topLevelItem(0)->child(0);
    auto* label = qobject_cast<QLabel*>(m_panel->results()->itemWidget(item, 0));
    QVERIFY(label);
    QVERIFY(label->text().contains(QLatin1String("2024-03-06")));
    QVERIFY(label->text().contains(QLatin1String("<b>Budget</b> meeting")));

    typeQuery(QStringLiteral("计划"));
    // The results of the first query may still be shown at this point, so the check waits until
    // the new ones replace them.
    QTRY_COMPARE(groupTexts(), QStringList{"Plans (1)"});
    QCOMPARE(m_panel->hits().value(0).title, QStringLiteral("Budget plan 年度计划"));
    QVERIFY(!m_panel->results()->accessibleName().isEmpty());
    QVERIFY(!m_panel->field()->accessibleName().isEmpty());
}

void TestSearchPanel::lastWordIsAPrefix_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("groups");
    // No title has the word "budg", so these hits come from the prefix alone. The star is implied
    // for the last word while it is still being typed: "rev" reaches review at the end, but not in
    // front of another word or once a space or a quote has closed it.
    QTest::newRow("a word begun") << "budg" << QStringList{"Calendar items (1)", "Tasks (1)", "Plans (1)"};
    QTest::newRow("the last of two") << "budget rev" << QStringList{"Tasks (1)"};
    QTest::newRow("only the last") << "rev budget" << QStringList{};
    QTest::newRow("ended by a space") << "budget rev " << QStringList{};
    QTest::newRow("ended by a quote") << "\"budget rev\"" << QStringList{};
}

void TestSearchPanel::lastWordIsAPrefix()
{
    QFETCH(QString, query);
    QFETCH(QStringList, groups);
    typeQuery(query);
    // Searches at once instead of waiting: the list is still empty before the delayed search, so a
    // waiting check for no groups would pass without any search having run.
    m_panel->runSearch();
    QCOMPARE(groupTexts(), groups);
}

void TestSearchPanel::equalTitlesInDateOrder()
{
    // Added as May, March, April, so neither the order of insertion nor its reverse gives the
    // expected dates.
    for (const char* day : {"2024-05-01", "2024-03-01", "2024-04-01"})
        QVERIFY(addTask(QStringLiteral("Dentist"), false, QLatin1String(day)) > 0);
    typeQuery(QStringLiteral("dent"));
    QTRY_COMPARE(groupTexts(), QStringList{"Tasks (3)"});
    QStringList dates;
    for (const SearchHit& hit : m_panel->hits())
        dates.append(hit.date.toString(Qt::ISODate));
    QCOMPARE(dates, (QStringList{"2024-03-01", "2024-04-01", "2024-05-01"}));

    // A selected result shows its label only, in the selection's colours: the row paints no text of its own.
    QTest::keyClick(m_panel->field(), Qt::Key_Down);
    QTreeWidgetItem* item = m_panel->results()->currentItem();
    QVERIFY(item && item->isSelected());
    QVERIFY(item->text(0).isEmpty());
    // With no text in the item itself, a screen reader gets the title through this role.
    QVERIFY(item->data(0, Qt::AccessibleTextRole).toString().startsWith(QLatin1String("Dentist")));
    auto* label = qobject_cast<QLabel*>(m_panel->results()->itemWidget(item, 0));
    QCOMPARE(label->foregroundRole(), QPalette::HighlightedText);
    // Moving on to the second result has to give the first label its normal colour back; the
    // pointer still refers to that first label.
    QTest::keyClick(m_panel->results(), Qt::Key_Down);
    QCOMPARE(label->foregroundRole(), QPalette::WindowText);
}

void TestSearchPanel::queriesNeverShowEngineErrors_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("groups");
    QTest::newRow("unbalanced quote") << "\"budget review" << 1;
    // AND and OR count as words here, and no record has them, so there is no hit; the same goes
    // for TaskTitle in the next row.
    QTest::newRow("operators") << "budget AND (review OR" << 0;
    QTest::newRow("column and caret") << "TaskTitle:^budget" << 0;
    QTest::newRow("only signs") << "*\"-:" << 0;
}

void TestSearchPanel::queriesNeverShowEngineErrors()
{
    QFETCH(QString, query);
    QFETCH(int, groups);
    auto* status = m_panel->findChild<QLabel*>(QStringLiteral("SearchStatus"));
    typeQuery(query);
    m_panel->runSearch();
    QCOMPARE(m_panel->results()->topLevelItemCount(), groups);
    const QString nothing = m_t->language.text(QStringLiteral("Lang_Search_NoResults"));
    // The status may be hidden only when there are results; when it is shown it must carry the
    // translated "no results" text, so an error message from the engine would fail here.
    QVERIFY2(status->isHidden() ? groups > 0 : status->text() == nothing, qPrintable(status->text()));
    QVERIFY(m_t->prompter.messages.isEmpty());
}

void TestSearchPanel::enterOpensRecordInItsEditor_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::newRow("calendar item") << "meeting"
                                   << "Budget meeting";
    QTest::newRow("task") << "review"
                          << "Budget review";
    QTest::newRow("plan") << "年度"
                          << "Budget plan 年度计划";
}

void TestSearchPanel::enterOpensRecordInItsEditor()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    typeQuery(query);
    QTRY_COMPARE(m_panel->results()->topLevelItemCount(), 1);
    // Down moves from the field to the first result; Enter there opens it.
    QTest::keyClick(m_panel->field(), Qt::Key_Down);
    QCOMPARE(m_panel->results()->currentItem(), m_panel->results()->topLevelItem(0)->child(0));
    QStringList shown;
    // Set before Return is pressed, because the callback has to be waiting when the editor opens.
    // It notes what the editor shows and then rejects it, so the test can go on.
    answerNextDialog<QDialog>([&](QDialog& editor) {
        for (QLineEdit* edit : editor.findChildren<QLineEdit*>())
            shown.append(edit->text());
        // Added after the field texts, so that shown.last() below is the class name.
        shown.append(QString::fromLatin1(editor.metaObject()->className()));
        editor.reject();
    });
    QTest::keyClick(m_panel->results(), Qt::Key_Return);
    QVERIFY(shown.contains(title));
    const QString editorClass = QTest::currentDataTag() == QLatin1String("calendar item")
                                    ? QStringLiteral("TcxSchedulerEventEditorForm")
                                : QTest::currentDataTag() == QLatin1String("task") ? QStringLiteral("TTaskFormModify")
                                                                                   : QStringLiteral("TPlanAllForm");
    QCOMPARE(shown.last(), editorClass);
}

void TestSearchPanel::resultsFollowEdits()
{
    QSignalSpy edited(m_panel.get(), &SearchPanel::recordEdited);
    typeQuery(QStringLiteral("review"));
    QTRY_COMPARE(groupTexts(), QStringList{"Tasks (1)"});
    // The title is changed in the database while the editor is open, and the editor is then
    // rejected. The panel still has to report one edit and search again, so the new title appears.
    answerNextDialog<TTaskFormModify>([this](TTaskFormModify& editor) {
        m_t->dm.ExecSql(QStringLiteral("UPDATE TTask SET TaskTitle = 'Budget review, done' WHERE TaskTitle = "
                                       "'Budget review'"));
        editor.reject();
    });
    // Return in the field opens the result without moving to the list first.
    QTest::keyClick(m_panel->field(), Qt::Key_Return);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(m_panel->hits().value(0).title, QStringLiteral("Budget review, done"));

    // A record deleted elsewhere leaves the results when the calendar reports a change.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask WHERE TaskTitle = 'Budget review, done'"));
    // The delete went straight to the database, so the store's signal is sent by hand. The check
    // that follows doesn't wait: the panel has to refresh within the signal.
    Q_EMIT m_store->changed();
    QVERIFY(m_panel->results()->topLevelItemCount() == 0);
}

void TestSearchPanel::escapeClears()
{
    typeQuery(QStringLiteral("budget"));
    // Three groups, one for each record from init().
    QTRY_COMPARE(m_panel->results()->topLevelItemCount(), 3);
    QTest::keyClick(m_panel->field(), Qt::Key_Escape);
    QVERIFY(m_panel->field()->text().isEmpty());
    // Checked without waiting, so Escape has to empty the list itself and not leave that to the
    // delayed search.
    QCOMPARE(m_panel->results()->topLevelItemCount(), 0);
}

// The panel is made of widgets, so these tests need the full QApplication that this macro creates.
QTEST_MAIN(TestSearchPanel)
#include "tst_searchpanel.moc"
