// The plan editor driven through its controls; effects checked in the database file.
#include "PlanTestData.h"

#include "../richedit/UnreadableBodies.h"

#include "plans/PlanFormMod.h"
#include "plans/PlanFrameList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {
// Beginning shared by the store failure messages; the tests append the place code, such as
// ":PlanModAll 011", and compare the whole text.
const QString kSaveErr = QStringLiteral("Error(Pls Close the Application and retry)");
const QString kAskDelete = QStringLiteral("Are you sure you want to delete this item?");
// Built from kAskDelete, so it has to stay below it: constants in one source file are initialised
// from top to bottom.
const QString kAskDeleteQ1 = kAskDelete + QStringLiteral(" \"Q1\"");
} // namespace

// Each test stores its plans through PlanRun, opens an editor on them, works the controls by
// object name and then reads the row back from the database. Qt Test runs a slot ending in _data
// first and repeats the slot of the same name for each of its rows, with init() and cleanup()
// around every repetition, so no row sees another's plans, messages or settings.
class TestPlanEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void newPlanOfEachKind_data();
    void newPlanOfEachKind();
    void openedPlanMovedToAnotherMonth();
    void secondSaveUpdatesTheSameRow();
    void everyEditAsksBeforeClosing_data();
    void everyEditAsksBeforeClosing();
    void closeAnswerYesSaves();
    void blankTitleIsRefused();
    void deletePaths_data();
    void deletePaths();
    void storeFailureKeepsTheWindow();
    void oddRowsOpenAndSave_data();
    void oddRowsOpenAndSave();
    void unreadableBodyKeptUntilWritten_data();
    void unreadableBodyKeptUntilWritten();

private:
    // Gives a shown, unmodified editor for a stored plan, or null when loadPlan() refuses the id.
    std::unique_ptr<TPlanAllForm> openPlan(qint64 id);
    // Searches all descendants, so a control is found whatever page or panel holds it. The result
    // is null when the name or the type does not match, and most tests dereference it at once, so
    // renaming a control breaks them here.
    template <typename T> T* control(TPlanAllForm& editor, const char* name)
    {
        return editor.findChild<T*>(QLatin1String(name));
    }
    // Holds the database, prompter and settings the editors work on through t.context. The editors
    // are locals of the tests, so they are destroyed before cleanup() drops this.
    std::unique_ptr<PlanRun> m_run;
};

void TestPlanEditor::init()
{
    m_run = std::make_unique<PlanRun>();
    // When this fails, Qt Test skips the test function instead of running it on a half-made
    // database.
    QVERIFY(m_run->ok);
}

void TestPlanEditor::cleanup()
{
    // Released here because the assignment in init() would build the new run first and destroy the
    // old one only afterwards, leaving two alive for a moment.
    m_run.reset();
}

std::unique_ptr<TPlanAllForm> TestPlanEditor::openPlan(qint64 id)
{
    // The unique_ptr also covers the early return: an editor whose plan could not be loaded is
    // deleted at once.
    auto editor = std::make_unique<TPlanAllForm>(m_run->t.context);
    if (!editor->loadPlan(QString::number(id)))
        return nullptr;
    // The flag travels as text. Clearing it after the load means that whatever isModified()
    // reports later comes from the test's own edits.
    editor->SetPlanModified(QStringLiteral("False"));
    editor->show();
    // A dialog shows its first field selected; the tests add their words after the title.
    editor->findChild<QLineEdit*>(QStringLiteral("PlanTitle"))->end(false);
    return editor;
}

void TestPlanEditor::newPlanOfEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("end");
    QTest::addColumn<QList<int>>("templates"); // template of the main, capability and summary body; 0 none

    // A null QVariant of string type: toString() gives an empty text and isNull() is true, which
    // is what a NULL column is compared with below.
    const QVariant none(QMetaType(QMetaType::QString));
    QTest::newRow("life") << 1 << QDate(2024, 3, 6)
                          << QByteArray("Plan_LifeModuleContentModuleUsed=6\nPlan_LifeModuleContent2ModuleUsed=4\n"
                                        "Plan_LifeModuleZJModuleUsed=7\n")
                          << "Life Plan" << none << none << QList<int>{6, 4, 7};
    // The life plan's template id 3 is there as a decoy: a year plan must take 6 from its own key.
    // It names no capability template, so that body is expected to stay empty.
    QTest::newRow("year") << 2 << QDate(2024, 3, 6)
                          << QByteArray("Plan_YearModuleContentModuleUsed=6\nPlan_YearModuleZJModuleUsed=7\n"
                                        "Plan_LifeModuleContentModuleUsed=3\n")
                          << "Year Plan: 2024" << QVariant("2024-01-01 00:00:00") << QVariant("2024-12-31 00:00:00")
                          << QList<int>{6, 0, 7};
    // Text, a negative number and an id with no template behind it must each leave the body empty,
    // not stop the editor. 15 February lies in the first quarter, hence 1 January to 31 March.
    QTest::newRow("quarter, ids that name no template")
        << 3 << QDate(2024, 2, 15)
        << QByteArray("Plan_QuaterModuleContentModuleUsed=abc\nPlan_QuaterModuleContent2ModuleUsed=-1\n"
                      "Plan_QuaterModuleZJModuleUsed=999\n")
        << "Quarter Plan: 2024-01-01 \u2013 2024-03-31" << QVariant("2024-01-01 00:00:00")
        << QVariant("2024-03-31 00:00:00") << QList<int>{0, 0, 0};
    // 2024 is a leap year, so the month ends on the 29th. With no settings written, the main and
    // capability bodies start empty.
    QTest::newRow("month of leap February")
        << 4 << QDate(2024, 2, 10) << QByteArray() << "Month Plan: 2024-02" << QVariant("2024-02-01 00:00:00")
        << QVariant("2024-02-29 00:00:00") << QList<int>{0, 0, 7}; // the summary template of a new account
    // Weeks run from Monday to Sunday: 31 March 2024 is a Sunday and therefore closes the week
    // that began on 25 March, rather than opening the next one. The week and day keys are spelled
    // "Modual", unlike the "Module" of the longer periods, and have to be written that way to take
    // effect.
    QTest::newRow("week of a Sunday") << 5 << QDate(2024, 3, 31)
                                      << QByteArray(
                                             "Plan_WeekModualContentModuleUsed=3\nPlan_WeekModualContent2ModuleUsed=4\n"
                                             "Plan_WeekModualZJModuleUsed=7\n")
                                      << "Week Plan: 2024-03-25 \u2013 2024-03-31" << QVariant("2024-03-25 00:00:00")
                                      << QVariant("2024-03-31 00:00:00") << QList<int>{3, 4, 7};
    // A day plan starts and ends on the same stored date.
    QTest::newRow("day") << 6 << QDate(2024, 3, 6) << QByteArray("Plan_DayModualContentModuleUsed=3\n")
                         << "Day Plan: 2024-03-06" << QVariant("2024-03-06 00:00:00") << QVariant("2024-03-06 00:00:00")
                         << QList<int>{3, 0, 7};
}

void TestPlanEditor::newPlanOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QDate, date);
    QFETCH(QByteArray, settings);
    QFETCH(QString, line);
    QFETCH(QVariant, start);
    QFETCH(QVariant, end);
    QFETCH(QList<int>, templates);
    // Written before the frame and the editor exist, so the template ids are in place whenever
    // either of them reads the settings.
    m_run->writePlanSettings(settings);

    // Declared before the editor, and so destroyed after it.
    TFraPlanList frame(m_run->t.context);
    frame.setPlanDate(date);
    std::unique_ptr<TPlanAllForm> editor = frame.makeNewPlanEditor(kind);
    QSignalSpy refresh(editor.get(), &TPlanAllForm::PlanListRefresh);
    editor->show();
    // Checked before anything is saved: the line must already follow from the kind and the date
    // given to the frame.
    QCOMPARE(control<QLineEdit>(*editor, "PlanTimeDis")->text(), line);
    // isVisible() is true only once the window is shown, so this check depends on the show()
    // above. A life plan has no period and therefore no date to pick.
    QCOMPARE(control<QDateEdit>(*editor, "PlanDatetimePick")->isVisible(), kind != 1);
    QCOMPARE(control<QComboBox>(*editor, "PlanStatus")->currentIndex(), 1);
    QVERIFY(!editor->isModified()); // templates are no edit of the user

    // The blanks around the title are typed on purpose; the stored title below must have lost
    // them.
    QTest::keyClicks(control<QLineEdit>(*editor, "PlanTitle"), QStringLiteral("  Run a marathon "));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSaveClose"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    // Saving and closing with one button emits the signal twice, whereas a delete that closes the
    // window in deletePaths() emits it once.
    QCOMPARE(refresh.size(), 2);
    QCOMPARE(m_run->t.prompter.messages, QStringList());

    QCOMPARE(m_run->rowCount(), 1);
    // The row count was just checked to be 1, so the highest id is the new plan's.
    const qint64 id = m_run->maxId();
    const QVariantMap row = m_run->row(id);
    QCOMPARE(row["ModuleID"].toInt(), kind);
    QCOMPARE(row["PlanTitle"].toString(), QStringLiteral("Run a marathon"));
    QCOMPARE(row["PlanStatus"].toString(), QStringLiteral("1"));
    QCOMPARE(row["PlanStartDate"].toString(), start.toString());
    // toString() is empty for NULL and for an empty text alike, so this second comparison is what
    // proves that a life plan stores NULL.
    QCOMPARE(row["PlanStartDate"].isNull(), start.isNull());
    QCOMPARE(row["PlanEndDate"].toString(), end.toString());
    // PlanTime keeps the picked day, not the start of the period: the February row stores the 10th
    // here and the 1st as its start. A life plan stores NULL.
    QCOMPARE(row["PlanTime"].isNull(), kind == 1);
    if (kind != 1)
        QCOMPARE(row["PlanTime"].toString(), DateText::storedDate(date));
    // The stamps do not follow the plan's date: the week row is dated 31 March and still expects 6
    // March.
    QCOMPARE(row["CreateTime"].toString(), QStringLiteral("2024-03-06 00:00:00"));
    QCOMPARE(row["OperateTime"].toString(), QStringLiteral("2024-03-06 00:00:00"));
    // Only the length can be checked, since the value is new on each save, as
    // openedPlanMovedToAnotherMonth() shows.
    QCOMPARE(row["PlanAutoID"].toString().size(), 38);

    // Same order as the templates column: main, capability, summary. The summary is stored in ZJ1,
    // although its editor is called PlanZJ.
    const std::array<const char*, 3> fields{"PlanContent", "PlanContent2", "ZJ1"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int id_ = templates[static_cast<qsizetype>(i)];
        const QString expected = id_ > 0 ? m_run->bodyText(QStringLiteral("TModule"), QStringLiteral("ModuleID"), id_,
                                                           QStringLiteral("ModuleContent"))
                                         : QString();
        // Guards against an empty pass: were the template's text missing, an empty plan body would
        // equal it and the comparison below would prove nothing.
        if (id_ > 0)
            QVERIFY(expected.size() > 20);
        QCOMPARE(m_run->bodyText(QStringLiteral("TPlan"), QStringLiteral("PlanID"), id, QLatin1String(fields[i])),
                 expected);
    }
}

void TestPlanEditor::openedPlanMovedToAnotherMonth()
{
    // The title is stored with blanks around it, as an older row may be, and must be shown trimmed
    // without the plan counting as edited.
    const qint64 id = m_run->addPlan(4, "2", "2024-03-01 00:00:00", "2024-03-31 00:00:00", QStringLiteral(" March "),
                                     "2024-03-10 00:00:00");
    const QString oldGuid = m_run->row(id)["PlanAutoID"].toString();
    auto editor = openPlan(id);
    QVERIFY(editor);
    QCOMPARE(control<QLineEdit>(*editor, "PlanTitle")->text(), QStringLiteral("March"));
    QCOMPARE(control<QComboBox>(*editor, "PlanStatus")->currentIndex(), 2);
    QCOMPARE(control<QLineEdit>(*editor, "PlanTimeDis")->text(), QStringLiteral("Month Plan: 2024-03"));
    QVERIFY(!editor->isModified());

    // Picking 17 May moves the whole period: start and end become 1 and 31 May, while PlanTime
    // keeps the 17th.
    control<QDateEdit>(*editor, "PlanDatetimePick")->setDate(QDate(2024, 5, 17));
    QCOMPARE(control<QLineEdit>(*editor, "PlanTimeDis")->text(), QStringLiteral("Month Plan: 2024-05"));
    QVERIFY(editor->isModified());
    // Plain save leaves the window open and clears the modified mark; ButtonSaveClose would also
    // close it.
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSave"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->isModified());

    QCOMPARE(m_run->rowCount(), 1);
    const QVariantMap row = m_run->row(id);
    QCOMPARE(row["PlanStartDate"].toString(), QStringLiteral("2024-05-01 00:00:00"));
    QCOMPARE(row["PlanEndDate"].toString(), QStringLiteral("2024-05-31 00:00:00"));
    QCOMPARE(row["PlanTime"].toString(), QStringLiteral("2024-05-17 00:00:00"));
    QCOMPARE(row["PlanStatus"].toString(), QStringLiteral("2"));
    QCOMPARE(row["CreateTime"].toString(), QStringLiteral("2024-03-06 00:00:00"));
    // A save gives the row a new PlanAutoID while PlanID stays, so PlanID is the one to find a
    // plan by.
    QVERIFY(row["PlanAutoID"].toString() != oldGuid);
    QCOMPARE(editor->planId(), QString::number(id));
}

void TestPlanEditor::secondSaveUpdatesTheSameRow()
{
    // The first save inserts the row; the editor must then remember its id, or the second save
    // would insert another and the row count would be 2.
    TFraPlanList frame(m_run->t.context);
    auto editor = frame.makeNewPlanEditor(6);
    editor->show();
    auto* title = control<QLineEdit>(*editor, "PlanTitle");
    QTest::keyClicks(title, QStringLiteral("First"));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSave"), Qt::LeftButton);
    // Typed wherever the cursor was left, so the expected title also requires that the first save
    // neither moves the cursor nor selects the text.
    QTest::keyClicks(title, QStringLiteral(" and second"));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSave"), Qt::LeftButton);
    QCOMPARE(m_run->rowCount(), 1);
    QCOMPARE(m_run->row(m_run->maxId())["PlanTitle"].toString(), QStringLiteral("First and second"));
}

void TestPlanEditor::everyEditAsksBeforeClosing_data()
{
    QTest::addColumn<QString>("edit");
    // The first three words are picked apart in the test; the last three are object names of the
    // body editors and go straight to findChild().
    for (const char* edit : {"title", "state", "date", "PlanContent", "PlanContent2", "PlanZJ"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

void TestPlanEditor::everyEditAsksBeforeClosing()
{
    QFETCH(QString, edit);
    const qint64 id = m_run->addPlan(2, "0", "2024-01-01 00:00:00", "2024-12-31 00:00:00", QStringLiteral("Year"),
                                     "2024-03-10 00:00:00");
    // The whole row is kept, so that a change to any column, time stamps included, would show at
    // the end.
    const QVariantMap before = m_run->row(id);
    auto editor = openPlan(id);
    QVERIFY(editor);
    // Each edit has to differ from what is stored, or no change is reported: state 0 becomes 3 and
    // the date moves from 10 March 2024 to 1 January 2025. The title turns into "Yearly goals".
    if (edit == QLatin1String("title"))
        QTest::keyClicks(control<QLineEdit>(*editor, "PlanTitle"), QStringLiteral("ly goals"));
    else if (edit == QLatin1String("state"))
        control<QComboBox>(*editor, "PlanStatus")->setCurrentIndex(3);
    else if (edit == QLatin1String("date"))
        control<QDateEdit>(*editor, "PlanDatetimePick")->setDate(QDate(2025, 1, 1));
    else
        QTest::keyClicks(editor->findChild<RichBodyEdit*>(edit), QStringLiteral("typed"));
    QVERIFY(editor->isModified());

    // Cancel keeps the window and the edits; the No that follows drops them. The editor must still
    // count as modified after the Cancel, otherwise the second question would not appear.
    m_run->t.prompter.setNextAnswer(Prompter::Answer::Cancel);
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonClose"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    m_run->t.prompter.setNextAnswer(Prompter::Answer::No);
    editor->close(); // the close box asks the same question
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_run->t.prompter.messages, QStringList({"Save Changes?", "Save Changes?"}));
    QCOMPARE(m_run->row(id), before);
}

void TestPlanEditor::closeAnswerYesSaves()
{
    const qint64 id = m_run->addPlan(6, "1", "2024-03-06 00:00:00", "2024-03-06 00:00:00", QStringLiteral("Day"),
                                     "2024-03-06 00:00:00");
    auto editor = openPlan(id);
    // No answer is set for the prompter, so the test relies on its default being Yes; the text
    // would not be stored otherwise.
    QTest::keyClicks(editor->findChild<RichBodyEdit*>(QStringLiteral("PlanZJ")), QStringLiteral("Went well"));
    // Escape must take the same path as the close button, question included, instead of just
    // rejecting the dialog.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(m_run->t.prompter.messages, QStringList{"Save Changes?"});
    QCOMPARE(m_run->bodyText("TPlan", "PlanID", id, "ZJ1"), QStringLiteral("Went well"));

    // Nothing changed: closing asks nothing.
    m_run->t.prompter.messages.clear();
    // The stored plan is loaded afresh; the messages were cleared because the prompter collects
    // them over the whole test.
    auto again = openPlan(id);
    QTest::mouseClick(control<QToolButton>(*again, "ButtonClose"), Qt::LeftButton);
    QVERIFY(!again->isVisible());
    QCOMPARE(m_run->t.prompter.messages, QStringList());
}

// Blanks alone count as no title, because the title is trimmed before it is checked. The refusal
// leaves the window open and stores nothing.
void TestPlanEditor::blankTitleIsRefused()
{
    TFraPlanList frame(m_run->t.context);
    auto editor = frame.makeNewPlanEditor(2);
    editor->show();
    QTest::keyClicks(control<QLineEdit>(*editor, "PlanTitle"), QStringLiteral("   "));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSaveClose"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QCOMPARE(m_run->t.prompter.messages, QStringList{"Please Input Information!"});
    QCOMPARE(m_run->rowCount(), 0);
}

void TestPlanEditor::deletePaths_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("breakStore"); // "", "row gone", "closed"
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<int>("rowsAfter");

    // The answers travel as int in the table and are cast back just before the click.
    const int yes = static_cast<int>(Prompter::Answer::Yes);
    const int no = static_cast<int>(Prompter::Answer::No);
    QTest::newRow("new, untouched: closes without asking")
        << false << false << yes << "" << QStringList() << false << 0;
    // A new plan has no title to quote, so the question is the bare one; an opened plan's question
    // names it, here "Q1". Answering No brings a second message.
    QTest::newRow("new, edited, No") << false << true << no << "" << QStringList{kAskDelete, "Not delete!"} << true
                                     << 0;
    QTest::newRow("new, edited, Yes: nothing to delete")
        << false << true << yes << "" << QStringList{kAskDelete} << false << 0;
    QTest::newRow("opened, No") << true << false << no << "" << QStringList{kAskDeleteQ1, "Not delete!"} << true << 1;
    QTest::newRow("opened, Yes") << true << false << yes << "" << QStringList{kAskDeleteQ1} << false << 0;
    // With the row gone there is nothing left to keep, so the window closes after the error. A
    // store that cannot be reached gets another code, 012, and leaves the window open.
    QTest::newRow("opened, row already gone")
        << true << false << yes << "row gone" << QStringList{kAskDeleteQ1, kSaveErr + ":PlanModAll 011"} << false << 0;
    // The plan is still there: the window stays with what was typed.
    QTest::newRow("opened, store failing")
        << true << false << yes << "closed" << QStringList{kAskDeleteQ1, kSaveErr + ":PlanModAll 012"} << true << 1;
}

void TestPlanEditor::deletePaths()
{
    QFETCH(bool, existing);
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(QString, breakStore);
    QFETCH(QStringList, messages);
    QFETCH(bool, staysOpen);
    QFETCH(int, rowsAfter);

    TFraPlanList frame(m_run->t.context);
    std::unique_ptr<TPlanAllForm> editor;
    if (existing) {
        editor = openPlan(m_run->addPlan(3, "1", "2024-01-01 00:00:00", "2024-03-31 00:00:00", "Q1", "2024-02-01"));
    } else {
        editor = frame.makeNewPlanEditor(3);
        editor->show();
    }
    QVERIFY(editor);
    // A single letter in a body is enough to make a new plan count as edited, and so to bring up
    // the question.
    if (edited)
        QTest::keyClicks(editor->findChild<RichBodyEdit*>(QStringLiteral("PlanContent")), QStringLiteral("x"));
    // Created after the editor is set up, so just the signals caused by the delete button are
    // counted.
    QSignalSpy refresh(editor.get(), &TPlanAllForm::PlanListRefresh);
    // The damage is done once the plan is open; done earlier, the load itself would fail and the
    // delete would not be reached.
    if (breakStore == QLatin1String("row gone"))
        m_run->t.dm.ExecSql(QStringLiteral("DELETE FROM TPlan"));
    // Taken while the database is open, since it is needed to open the same file again after the
    // delete.
    const QString dbPath = m_run->t.dm.databasePath();
    if (breakStore == QLatin1String("closed"))
        m_run->t.dm.CloseDatabase();

    m_run->t.prompter.setNextAnswer(static_cast<Prompter::Answer>(answer));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonDel"), Qt::LeftButton);
    // If there are messages at all, the first is the question and the rest are notices. That is
    // why the next check expects just the first in deleteQuestions: {question, "Not delete!"}
    // gives {question}.
    QCOMPARE(m_run->t.prompter.messages, messages);
    // Every question before a delete has No as its default.
    QCOMPARE(m_run->t.prompter.deleteQuestions, messages.mid(0, messages.isEmpty() ? 0 : 1));
    QCOMPARE(editor->isVisible(), staysOpen);
    // Closing emits the signal even when no row was deleted, as for an untouched new plan.
    QCOMPARE(refresh.size(), staysOpen ? 0 : 1);
    // rowCount() reads the database, so it has to be open again first.
    if (breakStore == QLatin1String("closed"))
        m_run->t.dm.OpenDatabase(dbPath);
    QCOMPARE(m_run->rowCount(), rowsAfter);
}

void TestPlanEditor::storeFailureKeepsTheWindow()
{
    const qint64 id = m_run->addPlan(5, "1", "2024-03-04 00:00:00", "2024-03-10 00:00:00", "Week", "2024-03-06");
    // Opened while the store still works; closing the database afterwards makes the save fail, not
    // the load.
    auto editor = openPlan(id);
    const QString dbPath = m_run->t.dm.databasePath();
    m_run->t.dm.CloseDatabase();
    QTest::keyClicks(control<QLineEdit>(*editor, "PlanTitle"), QStringLiteral(" ten"));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSaveClose"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    // The mark must survive the failure, or the next close would drop the typed title without
    // asking.
    QVERIFY(editor->isModified());
    QCOMPARE(m_run->t.prompter.messages, QStringList{kSaveErr + ":PlanModAll 022"});
    m_run->t.dm.OpenDatabase(dbPath);
    // Read after reopening: the failed save must have left the old title in place.
    QCOMPARE(m_run->row(id)["PlanTitle"].toString(), QStringLiteral("Week"));
}

void TestPlanEditor::oddRowsOpenAndSave_data()
{
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("planTime");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("stateIndex");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("savedState");

    const QVariant null(QMetaType(QMetaType::QString));
    // The title must be stored as plain text. Pasted into a statement, its quote would end the
    // string early; the row count after the save also shows that the table still exists.
    QTest::newRow("quotes and SQL in the title")
        << QVariant(2) << QVariant("0") << QVariant("2024-06-01 00:00:00")
        << "O'Brien's \"plan\"'); DROP TABLE TPlan; --" << 0 << "Year Plan: 2024"
        << "0";
    QTest::newRow("right-to-left title") << QVariant(6) << QVariant("3") << QVariant("2024-06-01 00:00:00")
                                         << QString::fromUtf8("خطة اليوم ‏שלום") << 3
                                         << "Day Plan: 2024-06-01"
                                         << "3";
    // 5000 characters stay below QLineEdit's default limit of 32767, so nothing may be cut off on
    // the way in or out.
    QTest::newRow("very long title") << QVariant(4) << QVariant("1") << QVariant("2024-06-01 00:00:00")
                                     << QString(5000, u'x') << 1 << "Month Plan: 2024-06"
                                     << "1";
    // The box has no entry for 7 and shows index -1. Saving must write back the stored 7, not the
    // -1.
    QTest::newRow("state outside 0 to 3 is kept")
        << QVariant(2) << QVariant("7") << QVariant("2024-06-01 00:00:00") << "Odd state" << -1 << "Year Plan: 2024"
        << "7";
    // Without a plan time the period comes from the test's current day, which lies in March 2024.
    QTest::newRow("no plan time: today") << QVariant(4) << QVariant("1") << null << "No date" << 1
                                         << "Month Plan: 2024-03"
                                         << "1";
    // An unknown kind has no period text, yet the plan still opens and keeps its 9 when saved.
    QTest::newRow("kind outside 1 to 6") << QVariant(9) << QVariant("1") << QVariant("2024-06-01 00:00:00")
                                         << "Odd kind" << 1 << ""
                                         << "1";
}

void TestPlanEditor::oddRowsOpenAndSave()
{
    QFETCH(QVariant, kind);
    QFETCH(QVariant, state);
    QFETCH(QVariant, planTime);
    QFETCH(QString, title);
    QFETCH(int, stateIndex);
    QFETCH(QString, line);
    QFETCH(QString, savedState);

    // Start and end are left NULL, so the period line can come only from the kind and the plan
    // time.
    const qint64 id = m_run->addPlan(kind, state, QVariant(), QVariant(), title, planTime);
    auto editor = openPlan(id);
    QVERIFY(editor);
    QCOMPARE(control<QLineEdit>(*editor, "PlanTitle")->text(), title.trimmed());
    QCOMPARE(control<QComboBox>(*editor, "PlanStatus")->currentIndex(), stateIndex);
    QCOMPARE(control<QLineEdit>(*editor, "PlanTimeDis")->text(), line);
    // Called directly, since the plan is unmodified: what is tested is that a load followed by a
    // save changes nothing but the blanks around the title.
    QVERIFY(editor->SavePlan());
    QCOMPARE(m_run->rowCount(), 1);
    const QVariantMap row = m_run->row(id);
    QCOMPARE(row["PlanTitle"].toString(), title.trimmed());
    QCOMPARE(row["PlanStatus"].toString(), savedState);
    // Compared as QVariants; equality between numeric types converts, so an int 9 matches a wider
    // integer 9 from the database.
    QCOMPARE(row["ModuleID"], kind);
}

void TestPlanEditor::unreadableBodyKeptUntilWritten_data()
{
    // The rows are shared with other body editors; they must supply the columns "stored" and
    // "editBody" fetched below.
    UnreadableBodies::addEditorRows();
}

void TestPlanEditor::unreadableBodyKeptUntilWritten()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, editBody);
    const qint64 id = m_run->addPlan(5, "1", "2024-03-04 00:00:00", "2024-03-10 00:00:00", "Week", "2024-03-06");
    const QString db = m_run->t.dm.databasePath();
    // Puts the raw bytes into the file by its path, because saving through the editor would write
    // a readable body.
    QVERIFY(UnreadableBodies::storeBlob(db, "TPlan", "PlanContent2", "PlanID", id, stored));

    auto editor = openPlan(id);
    QVERIFY(editor);
    // One warning for the one damaged body, and it names the page concerned: PlanContent2 is
    // "Capability". The healthy main body must not be mentioned.
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    QVERIFY2(m_run->t.prompter.messages[0].contains("\"Capability\""), qPrintable(m_run->t.prompter.messages[0]));
    QVERIFY(!m_run->t.prompter.messages[0].contains("\"Main Plan\""));
    auto* body = editor->findChild<RichBodyEdit*>(QStringLiteral("PlanContent2"));
    QCOMPARE(body->toPlainText(), QString());
    // The body's page has to be in front for the click and the keys to reach a visible widget.
    control<QTabWidget>(*editor, "AdvOfficePager1")->setCurrentIndex(1);
    // A click puts the cursor into the body without writing anything, and must not count as an
    // edit that replaces the stored bytes.
    QTest::mouseClick(body->viewport(), Qt::LeftButton);
    if (editBody)
        QTest::keyClicks(body, QStringLiteral("Fresh skills"));
    // The title changes in both cases, so the save has something to write even when the body was
    // left alone.
    QTest::keyClicks(control<QLineEdit>(*editor, "PlanTitle"), QStringLiteral(" two"));
    QTest::mouseClick(control<QToolButton>(*editor, "ButtonSave"), Qt::LeftButton);
    QVERIFY(!editor->isModified());
    QCOMPARE(m_run->row(id)["PlanTitle"].toString(), QStringLiteral("Week two"));

    // Read as raw bytes and type, because going through the body reader would hide whether the
    // unreadable content survived.
    const auto after = UnreadableBodies::rawField(db, "TPlan", "PlanContent2", "PlanID", id);
    QCOMPARE(after.type, QStringLiteral("blob"));
    if (editBody) {
        BodyDocument written;
        QVERIFY(BodyFormat::fromBytes(written, after.bytes));
        QCOMPARE(written.toPlainText(), QStringLiteral("Fresh skills"));
    } else {
        // Byte for byte: saving an untouched body must not replace content that could not be read
        // with the empty text on screen.
        QCOMPARE(after.bytes, stored);
    }
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestPlanEditor)
#include "tst_planeditor.moc"
