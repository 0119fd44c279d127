/*
 * Drives the event editor, its reminder box and the recurrence dialogs against a task database,
 * then reads the TTask rows back. Each test gets a new TaskRun and a CalendarStore on its
 * connection; items are posted through the store, opened in an editor, changed and saved. A save
 * that changes a stored item gives its row a new TaskAutoID while TaskID stays, so tests ask
 * lastSavedItemId() for the row afterwards. Modal dialogs block their caller, so
 * answerNextDialog() has to be called before the click or call that opens one.
 */
#include "../richedit/ModalAnswer.h"
#include "../richedit/UnreadableBodies.h"
#include "../tasks/TaskTestHelpers.h"

#include "calendar/CalendarEditing.h"
#include "calendar/EventEditorForm.h"
#include "calendar/RecurringChoiceDialog.h"
#include "calendar/ReminderComboBox.h"
#include "core/calendar/CalendarStore.h"
#include "shared/BodyFields.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/scheduler/SchedulerRecurrenceDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

using Editor = TcxSchedulerEventEditorForm;
using Answer = Prompter::Answer;

namespace {
// Day d of March 2024 in local time: at(10, 8, 15) is 2024-03-10 08:15 and at(5) is midnight on
// Tuesday the 5th. Without a time it suits all-day bounds.
QDateTime at(int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(2024, 3, d), QTime(h, min));
}

// Braces and upper-case hex digits are required, so an id in lower case does not match.
const QRegularExpression kGuid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. Qt Test runs init() and
// cleanup() around each row, so rows do not see one another's items.
class TestCalendarEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void newItemSaved_data();
    void newItemSaved();
    void oddSubjectsStored_data();
    void oddSubjectsStored();
    void storedItemUnchangedWritesNothing();
    void bodyChangedGetsNewGuid();
    void closeWithChanges_data();
    void closeWithChanges();
    void startDateMovesEnd_data();
    void startDateMovesEnd();
    void startTimeMovesEnd_data();
    void startTimeMovesEnd();
    void allDaySwitching();
    void allDayStoredToMidnightAfter();
    void reminderTexts_data();
    void reminderTexts();
    void reminderListOpening();
    void reminderSaved();
    void endBeforeStartKeepsWindowOpen();
    void deleteRecurring_data();
    void deleteRecurring();
    void deleteNewItem_data();
    void deleteNewItem();
    void openRecurringItem_data();
    void openRecurringItem();
    void newRecurringItem();
    void changedRuleDropsExceptions_data();
    void changedRuleDropsExceptions();
    void removeRecurrence();
    void captionsAndPlace();
    void recurrenceDialogRoundTrip_data();
    void recurrenceDialogRoundTrip();
    void deleteStoredItem_data();
    void deleteStoredItem();
    void recurrenceOkUnchangedKeepsExceptions();
    void reminderMomentKept_data();
    void reminderMomentKept();
    void failedSaveKeepsWindowOpen();
    void unreadableBodyKept_data();
    void unreadableBodyKept();
    void unreadableTemplateStartsEmpty();
    void timeBoxesReadAsCalendar_data();
    void timeBoxesReadAsCalendar();
    void labelSaved_data();
    void labelSaved();
    void changedOccurrenceKeepsItsRow();

private:
    std::unique_ptr<Editor> editorFor(const CalendarItem& item, bool seriesMode = false);
    CalendarItem timedItem(const QString& subject, const QDateTime& start, const QDateTime& finish) const;
    QString storeItem(const CalendarItem& item, const QString& content = {});
    QString addSeriesWithException(int exceptionIndex);
    qint64 count(const QString& where = QStringLiteral("1=1"), const QVariantList& params = {});
    QVariant field(const QString& name, const QString& id);
    QString bodyOf(const QString& id, const char* field);
    QString templateText(const QString& id);
    void writeCalSettings(const QByteArray& lines);
    static void click(QWidget& editor, const char* button);
    // Finds a control by object name and type. A missing one ends the program with its name in the
    // message, which is clearer than a crash on a null pointer in the caller.
    template <typename W> static W* child(QWidget& editor, const char* name)
    {
        W* widget = editor.findChild<W*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // Declared before m_store, which works on its connection, so that destruction in reverse order
    // drops the store first.
    std::unique_ptr<TaskRun> m_run;
    std::unique_ptr<CalendarStore> m_store;
};

void TestCalendarEditor::init()
{
    m_run = std::make_unique<TaskRun>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs on a
    // half-made database.
    QVERIFY(m_run->ok);
    m_run->t.settings.LoadUserSettings();
    m_store = std::make_unique<CalendarStore>(m_run->t.dm);
    QVERIFY(m_store->reload());
}

void TestCalendarEditor::cleanup()
{
    // The store goes first because it uses the connection owned by m_run.
    m_store.reset();
    m_run.reset();
}

// Opens an editor without blocking, unlike CalendarEditing::openItem(), so the test can work on it
// directly and look at it after it closes. The caller owns the window.
std::unique_ptr<Editor> TestCalendarEditor::editorFor(const CalendarItem& item, bool seriesMode)
{
    auto editor = std::make_unique<Editor>(m_run->t.context, *m_store, item);
    // An empty id marks an item that is not stored yet, and such an item has nothing to delete.
    editor->SetAllowDelete(!item.id.isEmpty());
    editor->setSeriesMode(seriesMode);
    editor->showWindow();
    // Handles the events that showing the window has posted, so that the cursor move below comes
    // after them.
    QCoreApplication::processEvents();
    // A dialog shows its first field selected; the tests add their words after the subject.
    child<QLineEdit>(*editor, "teSubject")->end(false);
    return editor;
}

// Leaves the id empty, which editorFor() reads as a new item. Whatever is not set here keeps the
// defaults of CalendarItem.
CalendarItem TestCalendarEditor::timedItem(const QString& subject, const QDateTime& start,
                                           const QDateTime& finish) const
{
    CalendarItem item;
    item.subject = subject;
    item.start = start;
    item.finish = finish;
    return item;
}

// Stores a copy under a new id and returns that id, or an empty string if the item or its body
// could not be written. The caller's item keeps its own id.
QString TestCalendarEditor::storeItem(const CalendarItem& item, const QString& content)
{
    CalendarItem stored = item;
    stored.id = TDM::NewGuid();
    if (!m_store->post(QString(), stored))
        return {};
    if (!content.isEmpty()) {
        // The widget serves as a converter here: it turns plain text into the stored body format,
        // which SaveBodyToField() then writes in a second step.
        RichBodyEdit body;
        body.setPlainText(content);
        TableRow row(m_run->t.dm, "TTask");
        if (!row.open("TaskAutoID", stored.id) || !SaveBodyToField(body, row, "TaskContent") || !row.post())
            return {};
    }
    return stored.id;
}

// Builds a daily series of five, 4 to 8 March from 09:00 to 09:15, with indexes 0 to 4, and an
// exception that hides one of them. Index 1 is 5 March. That makes two rows in TTask, the number
// callers start counting from. The notes are on the series alone, and its id is what is returned.
QString TestCalendarEditor::addSeriesWithException(int exceptionIndex)
{
    CalendarItem pattern = timedItem("Standup", at(4, 9), at(4, 9, 15));
    pattern.eventType = CalendarEventType::Pattern;
    pattern.rule = "FREQ=DAILY;COUNT=5";
    const QString patternId = storeItem(pattern, "Series notes");
    CalendarItem exception = timedItem("Standup", at(4 + exceptionIndex, 9), at(4 + exceptionIndex, 9, 15));
    exception.eventType = CalendarEventType::Exception;
    exception.parentId = patternId;
    exception.recurrenceIndex = exceptionIndex;
    storeItem(exception);
    return patternId;
}

// The condition is pasted into the SQL text, so values belong in params. Without arguments every
// row of TTask is counted.
qint64 TestCalendarEditor::count(const QString& where, const QVariantList& params)
{
    return m_run->count(QStringLiteral("SELECT count(*) FROM TTask WHERE ") + where, params);
}

// A missing row gives a marker text, which differs from an empty field. Only a comparison as text
// shows it, since toInt() turns the marker into 0.
QVariant TestCalendarEditor::field(const QString& name, const QString& id)
{
    TableRow row(m_run->t.dm, "TTask");
    if (!row.open("TaskAutoID", id) || row.isEmpty())
        return QStringLiteral("<no row>");
    return row.field(name);
}

// The marker stands both for a missing row and for a body that cannot be loaded, so neither can
// pass for an empty body.
QString TestCalendarEditor::bodyOf(const QString& id, const char* name)
{
    TableRow row(m_run->t.dm, "TTask");
    RichBodyEdit body;
    if (!row.open("TaskAutoID", id) || row.isEmpty() || !LoadBodyFromField(body, row, QLatin1String(name)))
        return "<no body>";
    return body.toPlainText();
}

// An id without a row gives an empty text, so the result can be compared directly with the body of
// an item that was started without a template.
QString TestCalendarEditor::templateText(const QString& id)
{
    RichBodyEdit body;
    TableRow row(m_run->t.dm, "TModule");
    if (!row.open("ModuleID", id) || row.isEmpty() || !LoadBodyFromField(body, row, "ModuleContent"))
        return {};
    return body.toPlainText();
}

// Takes key=value lines separated by line breaks. Each replaces the line that already has that
// key, in whatever section it stands; a key the file does not contain is not added. For example,
// CalModuleZJ=0 overwrites the whole CalModuleZJ line.
void TestCalendarEditor::writeCalSettings(const QByteArray& lines)
{
    const QString path = m_run->t.settings.filePath();
    QString text = QString::fromUtf8(TestFolders::readFile(path));
    for (const QByteArray& line : lines.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString entry = QString::fromUtf8(line);
        const QRegularExpression existing(
            QStringLiteral("^%1=.*$").arg(QRegularExpression::escape(entry.section(u'=', 0, 0))),
            QRegularExpression::MultilineOption);
        // The entry is used as a replacement pattern, so a backslash followed by a digit in it
        // would be taken as a capture reference.
        text.replace(existing, entry);
    }
    TestFolders::writeFile(path, text.toUtf8());
    // The settings object has to load the file again to see the edited values.
    m_run->t.settings.LoadUserSettings();
}

// Looks the control up as QAbstractButton, so the same helper serves push buttons, tool buttons
// and check boxes. The click lands in the middle of the widget.
void TestCalendarEditor::click(QWidget& editor, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(editor, button), Qt::LeftButton);
}

void TestCalendarEditor::newItemSaved_data()
{
    QTest::addColumn<QByteArray>("settings");
    // Module ids expected for TaskContent, TaskAnalysis and ZJ1, in that order.
    QTest::addColumn<QStringList>("templates");
    QTest::newRow("shipped templates") << QByteArray() << QStringList{"5", "5", "15"};
    QTest::newRow("no templates") << QByteArray("CalModuleContent=0\nCalModuleAnalysis=0\nCalModuleZJ=0\n")
                                  << QStringList{"0", "0", "0"};
    // Mixes an id without a module, an existing one and 0, so each body must follow its own
    // setting.
    QTest::newRow("template missing") << QByteArray("CalModuleContent=999\nCalModuleAnalysis=15\nCalModuleZJ=0\n")
                                      << QStringList{"999", "15", "0"};
}

void TestCalendarEditor::newItemSaved()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, templates);
    if (!settings.isEmpty())
        writeCalSettings(settings);
    // If this template were empty, items saved with empty bodies would match it and the
    // comparisons at the end would prove nothing.
    QVERIFY(!templateText("5").isEmpty());
    auto editor = editorFor(timedItem({}, at(6, 9), at(6, 10)));
    QCOMPARE(editor->windowTitle(), "Event - Untitled");
    // Filling the bodies from templates must not count as a change made by the user.
    QVERIFY(!editor->isModifiedMark());
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), "Dentist");
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->modalResult(), int(QDialog::Accepted));

    QCOMPARE(count(), 1);
    const QString id = m_store->lastSavedItemId();
    QVERIFY(kGuid.match(id).hasMatch());
    QCOMPARE(field("TaskTitle", id).toString(), "Dentist");
    QCOMPARE(field("CalDisplay", id).toString(), "Y");
    QCOMPARE(field("EventType", id).toInt(), 0);
    // Times are stored as text in this fixed form, whatever the locale.
    QCOMPARE(field("TaskStartDate", id).toString(), "2024-03-06 09:00:00");
    QCOMPARE(field("TaskEndDate", id).toString(), "2024-03-06 10:00:00");
    // 2 is the stored value of Busy, the state a new timed item starts with.
    QCOMPARE(field("TimeUsedState", id).toInt(), 2);
    QCOMPARE(bodyOf(id, "TaskContent"), templateText(templates[0]));
    QCOMPARE(bodyOf(id, "TaskAnalysis"), templateText(templates[1]));
    QCOMPARE(bodyOf(id, "ZJ1"), templateText(templates[2]));
}

void TestCalendarEditor::oddSubjectsStored_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("location");
    QTest::newRow("quotes") << R"(Say "hi" to O'Brien)"
                            << R"(Room "B" 'left')";
    // If the text were pasted into the statement, it would empty the table or match every row. It
    // has to come back as plain text.
    QTest::newRow("sql") << "x'); DELETE FROM TTask; --"
                         << "' OR '1'='1";
    // Both texts have 300 characters, but only the location is cut: the subject must be stored
    // whole.
    QTest::newRow("long") << QString(300, u'S') << QString(300, u'L');
    QTest::newRow("right to left") << QString::fromUtf16(u"פגישה עם דנה مرحبا") << QString::fromUtf16(u"תל אביב");
}

void TestCalendarEditor::oddSubjectsStored()
{
    QFETCH(QString, subject);
    QFETCH(QString, location);
    // A second row that the save must not touch. Its title and the count of 2 at the end show that
    // the typed SQL did nothing.
    const QString otherId = storeItem(timedItem("Other", at(1, 8), at(1, 9)));
    auto editor = editorFor(timedItem({}, at(6, 9), at(6, 10)));
    // Typed text as an input method would deliver it (key clicks carry Latin-1 only).
    child<QLineEdit>(*editor, "teSubject")->insert(subject);
    child<QLineEdit>(*editor, "teLocation")->insert(location);
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(count(), 2);
    QCOMPARE(field("TaskTitle", id).toString(), subject);
    // The location box takes at most 255 characters.
    QCOMPARE(field("TaskLocation", id).toString(), location.left(255));
    QCOMPARE(field("TaskTitle", otherId).toString(), "Other");
}

void TestCalendarEditor::storedItemUnchangedWritesNothing()
{
    const QString id = storeItem(timedItem("Lunch", at(6, 12), at(6, 13)), "Own notes");
    // TaskID is the numeric key that stays with a row; TaskAutoID is replaced when a changed item
    // is saved.
    const qint64 taskId = field("TaskID", id).toLongLong();
    auto editor = editorFor(*m_store->storedItem(id));
    QCOMPARE(child<RichBodyEdit>(*editor, "TaskContent")->toPlainText(), "Own notes");
    QCOMPARE(child<QLineEdit>(*editor, "teSubject")->text(), "Lunch");
    QVERIFY(!editor->isModifiedMark());
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    QVERIFY(!editor->wroteSomething());
    QCOMPARE(count(), 1);
    // The row is still found under its old TaskAutoID, which a save that wrote something would
    // have replaced.
    QCOMPARE(field("TaskID", id).toLongLong(), taskId);
    QCOMPARE(bodyOf(id, "TaskContent"), "Own notes");
}

void TestCalendarEditor::bodyChangedGetsNewGuid()
{
    const QString id = storeItem(timedItem("Lunch", at(6, 12), at(6, 13)), "Own notes");
    const QString otherId = storeItem(timedItem("Other", at(7, 12), at(7, 13)), "Other notes");
    const qint64 taskId = field("TaskID", id).toLongLong();
    auto editor = editorFor(*m_store->storedItem(id));
    auto* content = child<RichBodyEdit>(*editor, "TaskContent");
    // A newly loaded body has its cursor at the start, where the typed words would land in front
    // of the notes.
    content->moveCursor(QTextCursor::End);
    QTest::keyClicks(content, " and more");
    QVERIFY(editor->isModifiedMark());
    click(*editor, "ButtonSaveClose");

    const QString newId = m_store->lastSavedItemId();
    QVERIFY(kGuid.match(newId).hasMatch());
    QVERIFY(newId != id);
    // Still two rows: the save changed the existing row and did not add one beside it.
    QCOMPARE(count(), 2);
    QCOMPARE(field("TaskID", newId).toLongLong(), taskId);
    // Subject and times were not edited and must come through the change of id as they were.
    QCOMPARE(field("TaskTitle", newId).toString(), "Lunch");
    QCOMPARE(field("TaskStartDate", newId).toString(), "2024-03-06 12:00:00");
    QCOMPARE(bodyOf(newId, "TaskContent"), "Own notes and more");
    QCOMPARE(bodyOf(otherId, "TaskContent"), "Other notes");
    QCOMPARE(count("TaskAutoID = ?", {id}), 0);
}

// Covers the three answers to the question on closing: save, drop the changes, or go on editing.
void TestCalendarEditor::closeWithChanges_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("title");
    QTest::newRow("yes saves") << Answer::Yes << false << "Lunch with Ann";
    QTest::newRow("no drops") << Answer::No << false << "Lunch";
    QTest::newRow("cancel keeps editing") << Answer::Cancel << true << "Lunch";
}

void TestCalendarEditor::closeWithChanges()
{
    QFETCH(Answer, answer);
    QFETCH(bool, open);
    QFETCH(QString, title);
    const QString id = storeItem(timedItem("Lunch", at(6, 12), at(6, 13)));
    auto editor = editorFor(*m_store->storedItem(id));
    auto* subject = child<QLineEdit>(*editor, "teSubject");
    subject->end(false);
    QTest::keyClicks(subject, " with Ann");
    // The question is asked inside close(), so the answer must be set before it.
    m_run->t.prompter.setNextAnswer(answer);
    editor->close();
    QCOMPARE(m_run->t.prompter.messages, QStringList{"Do you want to save changes?"});
    QCOMPARE(editor->isVisible(), open);
    QCOMPARE(count(), 1);
    QCOMPARE(m_run->t.dm.isConnected(), true);
    // Reads the title without an id, because after Yes the row has a new one. There is just one
    // row to find.
    m_run->t.dm.OpenQuery("SELECT TaskTitle FROM TTask");
    QCOMPARE(m_run->t.dm.DMQuery.value(0, 0).toString(), title);
    if (open) {
        // Escape is the close box too; the question comes again.
        m_run->t.prompter.setNextAnswer(Answer::No);
        // The cancelled window still holds the typed words, so a second attempt to close has to
        // ask again.
        QTest::keyClick(subject, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->modalResult(), int(QDialog::Rejected));
    }
}

// The end date moves by as many days as the start date, in either direction, while both times of
// day stay.
void TestCalendarEditor::startDateMovesEnd_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("finish");
    QTest::addColumn<QDate>("newStart");
    QTest::addColumn<QDate>("shownEnd");
    QTest::addColumn<QString>("storedEnd");
    // The start moves two days, from the 10th to the 12th, so the end goes from the 11th to the
    // 13th and keeps 10:00.
    QTest::newRow("timed over a night") << false << at(10, 9) << at(11, 10) << QDate(2024, 3, 12) << QDate(2024, 3, 13)
                                        << "2024-03-13 10:00:00";
    QTest::newRow("timed within a day") << false << at(10, 9) << at(10, 10) << QDate(2024, 3, 12) << QDate(2024, 3, 12)
                                        << "2024-03-12 10:00:00";
    // An all-day item ends at midnight after its last day: a finish at the 8th shows as the 7th.
    // Moving the start by 15 days to the 20th shows the 22nd and stores midnight of the 23rd.
    QTest::newRow("all-day three days") << true << at(5) << at(8) << QDate(2024, 3, 20) << QDate(2024, 3, 22)
                                        << "2024-03-23 00:00:00";
    // Eleven days back, across the end of February in a leap year: 10 March becomes 28 February
    // and 11 March becomes 29 February.
    QTest::newRow("backwards") << false << at(10, 9) << at(11, 10) << QDate(2024, 2, 28) << QDate(2024, 2, 29)
                               << "2024-02-29 10:00:00";
    QTest::newRow("timed past midnight") << false << at(10, 23) << at(11, 1) << QDate(2024, 3, 12) << QDate(2024, 3, 13)
                                         << "2024-03-13 01:00:00";
}

void TestCalendarEditor::startDateMovesEnd()
{
    QFETCH(bool, allDay);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, finish);
    QFETCH(QDate, newStart);
    QFETCH(QDate, shownEnd);
    QFETCH(QString, storedEnd);
    CalendarItem item = timedItem("Trip", start, finish);
    item.setAllDay(allDay);
    const QString id = storeItem(item);
    auto editor = editorFor(*m_store->storedItem(id));
    child<QDateEdit>(*editor, "deStart")->setDate(newStart);
    QCOMPARE(child<QDateEdit>(*editor, "deEnd")->date(), shownEnd);
    QVERIFY(editor->isModifiedMark());
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    const QString newId = m_store->lastSavedItemId();
    // The time part is taken from the original start: 09:00 or 23:00 for the timed rows, midnight
    // for the all-day one.
    QCOMPARE(field("TaskStartDate", newId).toString(), DateText::fromDateTime(QDateTime(newStart, start.time())));
    QCOMPARE(field("TaskEndDate", newId).toString(), storedEnd);
}

// Changing the start time keeps the length of the event, so the end time moves along and, where
// needed, the end date too.
void TestCalendarEditor::startTimeMovesEnd_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("finish");
    QTest::addColumn<QTime>("typedEnd");
    QTest::addColumn<QTime>("newStart");
    QTest::addColumn<QDateTime>("shownEnd");
    // A default QTime is invalid, which tells the test to leave the end box alone.
    const QTime untouched;
    // One hour long, so a start at 11:30 gives an end at 12:30.
    QTest::newRow("later the same day") << at(10, 9) << at(10, 10) << untouched << QTime(11, 30) << at(10, 12, 30);
    QTest::newRow("earlier") << at(10, 9) << at(10, 10, 15) << untouched << QTime(7, 0) << at(10, 8, 15);
    // Ninety minutes from 23:00 run past midnight, so the end becomes 00:30 on the 11th and the
    // date box has to move as well.
    QTest::newRow("into the next day") << at(10, 22) << at(10, 23, 30) << untouched << QTime(23, 0) << at(11, 0, 30);
    QTest::newRow("over two days") << at(10, 9) << at(12, 9) << untouched << QTime(10, 0) << at(12, 10);
    // Typing 11:00 as the end first makes the event two hours long. The start at 13:00 must then
    // give 15:00, counted from the boxes and not from the stored item.
    QTest::newRow("length typed first") << at(10, 9) << at(10, 10) << QTime(11, 0) << QTime(13, 0) << at(10, 15);
}

void TestCalendarEditor::startTimeMovesEnd()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, finish);
    QFETCH(QTime, typedEnd);
    QFETCH(QTime, newStart);
    QFETCH(QDateTime, shownEnd);
    const QString id = storeItem(timedItem("Meeting", start, finish));
    auto editor = editorFor(*m_store->storedItem(id));
    auto* startBox = child<QTimeEdit>(*editor, "teStart");
    auto* endBox = child<QTimeEdit>(*editor, "teEnd");
    if (typedEnd.isValid())
        endBox->setTime(typedEnd);
    startBox->setTime(newStart);
    // Date and time boxes are joined before comparing, so a right time on the wrong day fails too.
    QCOMPARE(QDateTime(child<QDateEdit>(*editor, "deEnd")->date(), endBox->time()), shownEnd);
    QVERIFY(editor->isModifiedMark());
    // The save that used to fail on an end left behind now goes through.
    click(*editor, "ButtonSaveClose");
    QCOMPARE(m_run->t.prompter.messages, QStringList());
    QVERIFY(!editor->isVisible());
    const QString newId = m_store->lastSavedItemId();
    QCOMPARE(field("TaskStartDate", newId).toString(), DateText::fromDateTime(QDateTime(start.date(), newStart)));
    QCOMPARE(field("TaskEndDate", newId).toString(), DateText::fromDateTime(shownEnd));
}

void TestCalendarEditor::allDaySwitching()
{
    auto editor = editorFor(timedItem("Workshop", at(6, 9), at(6, 10)));
    auto* allDay = child<QCheckBox>(*editor, "cbAllDayEvent");
    auto* teStart = child<QTimeEdit>(*editor, "teStart");
    auto* teEnd = child<QTimeEdit>(*editor, "teEnd");
    auto* showTimeAs = child<QComboBox>(*editor, "icbShowTimeAs");
    QCOMPARE(showTimeAs->currentText(), "Busy");
    QVERIFY(teStart->isVisible());

    // Clicks four pixels from the left edge, on the box itself, because the middle of a wide check
    // box can lie outside the area that reacts to clicks.
    QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(4, allDay->height() / 2));
    QVERIFY(allDay->isChecked());
    QVERIFY(!teStart->isVisible() && !teEnd->isVisible());
    QCOMPARE(teStart->time(), QTime(0, 0));
    // An all-day event is shown as free time unless the user has picked a state, so Busy changes
    // to Free here and back again below.
    QCOMPARE(showTimeAs->currentText(), "Free");
    QVERIFY(editor->isModifiedMark());

    QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(4, allDay->height() / 2));
    QVERIFY(teStart->isVisible() && teEnd->isVisible());
    // Clearing all day does not bring back 09:00 to 10:00. The hidden boxes were set to midnight,
    // and the item gets the half hour from 08:00.
    QCOMPARE(teStart->time(), QTime(8, 0));
    QCOMPARE(teEnd->time(), QTime(8, 30));
    QCOMPARE(showTimeAs->currentText(), "Busy");

    // A state the user chose stays when all day changes.
    showTimeAs->setCurrentIndex(1);
    QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(4, allDay->height() / 2));
    QCOMPARE(showTimeAs->currentText(), "Tentative");
    click(*editor, "ButtonSaveClose");
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(field("TimeUsedState", id).toInt(), 1);
    // Tests the single bit, since TaskOption holds other flags as well.
    QCOMPARE(field("TaskOption", id).toInt() & CalendarOption::AllDay, CalendarOption::AllDay);
    QCOMPARE(field("TaskStartDate", id).toString(), "2024-03-06 00:00:00");
    // One day, the 6th, is stored as ending at midnight of the 7th.
    QCOMPARE(field("TaskEndDate", id).toString(), "2024-03-07 00:00:00");
}

void TestCalendarEditor::allDayStoredToMidnightAfter()
{
    // Midnight of the 8th is the end of the 7th, so the item covers three days: the 5th, 6th and
    // 7th.
    CalendarItem item = timedItem("Holiday", at(5), at(8));
    item.setAllDay(true);
    item.state = int(ShowTimeAs::Free);
    auto editor = editorFor(item);
    QCOMPARE(child<QDateEdit>(*editor, "deStart")->date(), QDate(2024, 3, 5));
    // The box shows the last day covered, one day before the stored end. The save has to add that
    // day again, or the item would shrink by a day each time.
    QCOMPARE(child<QDateEdit>(*editor, "deEnd")->date(), QDate(2024, 3, 7));
    click(*editor, "ButtonSaveClose");
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(field("TaskStartDate", id).toString(), "2024-03-05 00:00:00");
    QCOMPARE(field("TaskEndDate", id).toString(), "2024-03-08 00:00:00");
    QCOMPARE(field("TimeUsedState", id).toInt(), 0);

    // Checking all day on a timed item shown from the 5th to the 7th stores the same span.
    auto timed = editorFor(timedItem("Fair", at(5, 9), at(7, 17)));
    auto* allDay = child<QCheckBox>(*timed, "cbAllDayEvent");
    QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(4, allDay->height() / 2));
    click(*timed, "ButtonSaveClose");
    const QString fairId = m_store->lastSavedItemId();
    QCOMPARE(field("TaskStartDate", fairId).toString(), "2024-03-05 00:00:00");
    QCOMPARE(field("TaskEndDate", fairId).toString(), "2024-03-08 00:00:00");
}

void TestCalendarEditor::reminderTexts_data()
{
    // Typed text, the default locale while it is typed, and the text shown after Return.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown"); // empty: refused
    // A bare number counts as minutes: 90 is shown in the larger unit as 1.5 hours.
    QTest::newRow("90") << "90"
                        << "C"
                        << "1.5 hours";
    QTest::newRow("1.5h") << "1.5h"
                          << "C"
                          << "1.5 hours";
    QTest::newRow("2 days") << "2 days"
                            << "C"
                            << "2 days";
    // The sign is dropped, so the reminder still comes five minutes before the start.
    QTest::newRow("-5") << "-5"
                        << "C"
                        << "5 minutes";
    // The comma is read as the decimal sign of the locale and is used again when the text is
    // rewritten.
    QTest::newRow("2,5 h comma locale") << "2,5 h"
                                        << "de_DE"
                                        << "2,5 hours";
    QTest::newRow("abc") << "abc"
                         << "C"
                         << "";
    // The number can be read, but a week has 10080 minutes, so this is about 1e13 minutes. It is
    // refused like text that is no number.
    QTest::newRow("1e9 weeks") << "1e9 weeks"
                               << "C"
                               << "";
}

void TestCalendarEditor::reminderTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    const QLocale before;
    // Set before the editor is built, so that its boxes are created and read under this locale.
    QLocale::setDefault(QLocale(locale));
    auto editor = editorFor(timedItem("Call", at(6, 9), at(6, 10)));
    click(*editor, "cbReminder");
    auto* box = child<ReminderComboBox>(*editor, "cbReminderMinutesBeforeStart");
    QVERIFY(box->isEnabled());
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // The default locale belongs to the whole program, so it is put back before the results are
    // compared; a failed comparison leaves the function at once.
    QLocale::setDefault(before);
    // Return confirms the text in the box and must not press a default button that closes the
    // window.
    QVERIFY(editor->isVisible());
    if (shown.isEmpty()) {
        QCOMPARE(m_run->t.prompter.messages, QStringList{"You must enter a valid number."});
        // The refused text stays in the box for the user to correct.
        QCOMPARE(box->currentText(), typed);
    } else {
        QVERIFY(m_run->t.prompter.messages.isEmpty());
        QCOMPARE(box->currentText(), shown);
        // After the text is rewritten the cursor stands at its end: for 1.5 hours that is position
        // 9.
        QCOMPARE(box->lineEdit()->cursorPosition(), shown.size());
    }
}

// Opening the list has to take over the typed text first and then point at a suitable entry.
void TestCalendarEditor::reminderListOpening()
{
    auto editor = editorFor(timedItem("Call", at(6, 9), at(6, 10)));
    click(*editor, "cbReminder");
    auto* box = child<ReminderComboBox>(*editor, "cbReminderMinutesBeforeStart");
    QCOMPARE(box->count(), 25);
    QCOMPARE(box->currentText(), "15 minutes");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "25");
    box->showPopup();
    // The typed 25 is completed on opening, without Return being pressed.
    QCOMPARE(box->currentText(), "25 minutes");
    // The list has no entry for 25 minutes, so the view stands on 30 minutes while the text keeps
    // the typed value.
    QCOMPARE(box->view()->currentIndex().data().toString(), "30 minutes");
    box->hidePopup();
}

void TestCalendarEditor::reminderSaved()
{
    auto editor = editorFor(timedItem("Call", at(6, 9), at(6, 10)));
    click(*editor, "cbReminder");
    auto* box = child<ReminderComboBox>(*editor, "cbReminderMinutesBeforeStart");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "90");
    // Return was not pressed, so the save has to take over the text still being typed.
    click(*editor, "ButtonSaveClose");
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(field("RemindPar", id).toInt(), 90);
    QCOMPARE(field("TaskOption", id).toInt() & CalendarOption::Reminder, CalendarOption::Reminder);
    // 90 minutes before 09:00 is 07:30.
    QCOMPARE(field("RemindTime", id).toString(), "2024-03-06 07:30:00");

    // An invalid text leaves the minutes as they were.
    auto again = editorFor(*m_store->storedItem(id));
    auto* box2 = child<ReminderComboBox>(*again, "cbReminderMinutesBeforeStart");
    QCOMPARE(box2->currentText(), "1.5 hours");
    box2->lineEdit()->selectAll();
    QTest::keyClicks(box2->lineEdit(), "soon");
    click(*again, "ButtonSaveClose");
    // The unreadable word must neither clear the lead time nor replace it by the default of 15.
    QCOMPARE(field("RemindPar", m_store->lastSavedItemId()).toInt(), 90);
}

void TestCalendarEditor::endBeforeStartKeepsWindowOpen()
{
    auto editor = editorFor(timedItem("Backwards", at(10, 9), at(10, 10)));
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), "x");
    // Moving the end date does not pull the start along, so the end now lies at 10:00 on the 9th,
    // before the start at 09:00 on the 10th.
    child<QDateEdit>(*editor, "deEnd")->setDate(QDate(2024, 3, 9));
    click(*editor, "ButtonSaveClose");
    QCOMPARE(m_run->t.prompter.messages, QStringList{"The end date you entered occurs before the start date."});
    QVERIFY(editor->isVisible());
    // The check comes before anything is written.
    QCOMPARE(count(), 0);

    // The same moment for start and end is accepted.
    child<QDateEdit>(*editor, "deEnd")->setDate(QDate(2024, 3, 10));
    // The event now has no length at all, which is the limit that must still pass.
    child<QTimeEdit>(*editor, "teEnd")->setTime(QTime(9, 0));
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    QCOMPARE(count(), 1);
}

void TestCalendarEditor::deleteRecurring_data()
{
    QTest::addColumn<bool>("series");
    QTest::newRow("this occurrence") << false;
    QTest::newRow("the series") << true;
}

void TestCalendarEditor::deleteRecurring()
{
    QFETCH(bool, series);
    const QString patternId = addSeriesWithException(1);
    // Index 2 is 6 March. It has no row of its own: the store works it out from the series. Index
    // 1 would not do, as its exception hides it.
    const std::optional<CalendarItem> occurrence = m_store->itemForShownId(CalendarStore::occurrenceId(patternId, 2));
    QVERIFY(occurrence);
    auto editor = editorFor(*occurrence);
    QString message;
    // The click on delete further down blocks until its dialog is closed, so the answer has to be
    // waiting before it.
    answerNextDialog<RecurringChoiceDialog>([&](RecurringChoiceDialog& dialog) {
        message = dialog.message();
        QCOMPARE(dialog.windowTitle(), "Confirm Delete");
        (series ? dialog.seriesButton() : dialog.occurrenceButton())->click();
        closeDialog(dialog, true);
    });
    click(*editor, "ButtonDel");
    QCOMPARE(message, "\"Standup\" is a recurring event. Do you want to delete only this occurrence or the series?");
    QVERIFY(!editor->isVisible());
    if (series) {
        // The exception goes together with its series, so no row without a parent is left.
        QCOMPARE(count(), 0);
    } else {
        // The series, the exception at index 1 from the start, and the new one at index 2.
        QCOMPARE(count(), 3);
        QCOMPARE(count("EventType = 3 AND ParentTaskID = ? AND RepeatIndex = 2", {patternId}), 1);
        // Deleting one occurrence leaves the series row with its id, so the exceptions still point
        // at it.
        QCOMPARE(count("EventType = 1 AND TaskAutoID = ?", {patternId}), 1);
        // The occurrence at index 2 is no longer shown, while its neighbour at index 3 still is.
        QVERIFY(!m_store->itemForShownId(CalendarStore::occurrenceId(patternId, 2)));
        QVERIFY(m_store->itemForShownId(CalendarStore::occurrenceId(patternId, 3)));
    }
}

void TestCalendarEditor::deleteNewItem_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("open");
    // The Yes in this row is never used, since an untouched new item is dropped without a
    // question.
    QTest::newRow("nothing typed") << "" << Answer::Yes << false;
    QTest::newRow("typed, yes") << "Draft" << Answer::Yes << false;
    QTest::newRow("typed, no") << "Draft" << Answer::No << true;
}

void TestCalendarEditor::deleteNewItem()
{
    QFETCH(QString, typed);
    QFETCH(Answer, answer);
    QFETCH(bool, open);
    auto editor = editorFor(timedItem({}, at(6, 9), at(6, 10)));
    // The delete command is off for an item that is not stored, but ButtonDel still works and
    // throws the draft away.
    QVERIFY(!child<QPushButton>(*editor, "btnDelete")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), typed);
    m_run->t.prompter.setNextAnswer(answer);
    click(*editor, "ButtonDel");
    // A question is asked exactly when something was typed.
    QCOMPARE(m_run->t.prompter.messages.isEmpty(), typed.isEmpty());
    if (!typed.isEmpty())
        QCOMPARE(m_run->t.prompter.deleteQuestions,
                 QStringList{"This item has been changed. Are you sure you want to delete it? \"Draft\""});
    QCOMPARE(editor->isVisible(), open);
    QCOMPARE(count(), 0);
    QVERIFY(!editor->wroteSomething());
}

void TestCalendarEditor::openRecurringItem_data()
{
    QTest::addColumn<int>("choice"); // 0 cancel, 1 occurrence, 2 series
    QTest::newRow("cancel opens nothing") << 0;
    QTest::newRow("this occurrence") << 1;
    QTest::newRow("the series") << 2;
}

void TestCalendarEditor::openRecurringItem()
{
    QFETCH(int, choice);
    const QString patternId = addSeriesWithException(1);
    QString message;
    bool editorShown = false;
    answerNextDialog<RecurringChoiceDialog>([&](RecurringChoiceDialog& dialog) {
        message = dialog.message();
        // Only the series needs a click: this occurrence is already chosen when the dialog opens,
        // so choice 1 just accepts it.
        if (choice == 2)
            dialog.seriesButton()->click();
        closeDialog(dialog, choice != 0);
    });
    // openItem() below runs both dialogs before it returns, so this second answer is queued
    // beforehand too. After a cancel no editor comes, so none is queued.
    if (choice != 0)
        answerNextDialog<Editor>([&](Editor& editor) {
            editorShown = true;
            QCOMPARE(editor.seriesMode(), choice == 2);
            // For a series the recurrence summary takes the place of the start and end boxes; for
            // an occurrence it is the other way round.
            QCOMPARE(child<QWidget>(editor, "pnlRecurrenceInfo")->isVisible(), choice == 2);
            QCOMPARE(child<QWidget>(editor, "pnlTime")->isVisible(), choice == 1);
            // An occurrence without a row of its own shows the body of its series, so the notes
            // appear for both choices.
            QCOMPARE(child<RichBodyEdit>(editor, "TaskContent")->toPlainText(), "Series notes");
            auto* subject = child<QLineEdit>(editor, "teSubject");
            subject->end(false);
            QTest::keyClicks(subject, " moved");
            click(editor, "ButtonSaveClose");
        });
    // The return value tells whether something was written, which is false when the choice is
    // cancelled.
    const bool written = CalendarEditing::openItem(m_run->t.context, *m_store,
                                                   CalendarStore::occurrenceId(patternId, 3), false, nullptr);
    QCOMPARE(message, "\"Standup\" is a recurring event. Do you want to open only this occurrence or the series?");
    QCOMPARE(editorShown, choice != 0);
    QCOMPARE(written, choice != 0);
    const QString newId = m_store->lastSavedItemId();
    switch (choice) {
    case 0:
        QCOMPARE(count(), 2);
        break;
    case 1:
        // A changed occurrence of its own beside the series, which keeps its id.
        QCOMPARE(count(), 3);
        QCOMPARE(field("EventType", newId).toInt(), CalendarEventType::ChangedOccurrence);
        QCOMPARE(field("ParentTaskID", newId).toString(), patternId);
        QCOMPARE(field("RepeatIndex", newId).toInt(), 3);
        QCOMPARE(field("TaskTitle", newId).toString(), "Standup moved");
        // Index 3 counts from 4 March, so the changed occurrence falls on 7 March.
        QCOMPARE(field("TaskStartDate", newId).toString(), "2024-03-07 09:00:00");
        QCOMPARE(field("TaskTitle", patternId).toString(), "Standup");
        break;
    case 2:
        // The series takes a new id and its exception follows it.
        QCOMPARE(count(), 2);
        QCOMPARE(field("EventType", newId).toInt(), CalendarEventType::Pattern);
        QCOMPARE(field("TaskTitle", newId).toString(), "Standup moved");
        QCOMPARE(field("RepeatStr", newId).toString(), "FREQ=DAILY;COUNT=5");
        // Occurrence 3 was opened, but editing the series must keep its first day and not move it
        // to the 7th.
        QCOMPARE(field("TaskStartDate", newId).toString(), "2024-03-04 09:00:00");
        // Exceptions find their series through ParentTaskID, so that field has to follow the new
        // id or the hidden occurrence would come back.
        QCOMPARE(count("EventType = 3 AND ParentTaskID = ?", {newId}), 1);
        QCOMPARE(bodyOf(newId, "TaskContent"), "Series notes");
        break;
    }
}

void TestCalendarEditor::newRecurringItem()
{
    bool recurrenceShown = false;
    bool editorAnswered = false;
    answerNextDialog<SchedulerRecurrenceDialog>([&](SchedulerRecurrenceDialog& dialog) {
        recurrenceShown = true;
        child<QRadioButton>(dialog, "rbMonthly")->click();
        child<QRadioButton>(dialog, "rbWeekDayOfMonth")->click();
        // The lists start at 0, so index 1 is the second week here and Tuesday in the next list.
        child<QComboBox>(dialog, "cbWeekNumber")->setCurrentIndex(1);
        child<QComboBox>(dialog, "cbWeekDay")->setCurrentIndex(1);
        child<QSpinBox>(dialog, "seInterval")->setValue(2);
        child<QRadioButton>(dialog, "rbEndAfter")->click();
        child<QSpinBox>(dialog, "seCount")->setValue(10);
        closeDialog(dialog, true);
        // Queued from inside the first answer because the editor opens only after the recurrence
        // dialog has been accepted.
        answerNextDialog<Editor>([&](Editor& editor) {
            editorAnswered = true;
            QVERIFY(child<QWidget>(editor, "pnlRecurrenceInfo")->isVisible());
            QVERIFY(!child<QWidget>(editor, "pnlTime")->isVisible());
            // The summary depends on the language of the run. It starts on 12 March because that
            // day is itself the second Tuesday of the month.
            QCOMPARE(
                child<QLabel>(editor, "lbRecurrencePattern")->text(),
                m_run->t.language.code() == "chs"
                    ? QString::fromUtf16(u"每 2 个月的第二个星期二，自 2024-03-12 起，共 10 次，时间 09:00 至 10:00")
                    : QString("Occurs the second Tuesday of every 2 months effective 2024-03-12 for 10 "
                              "occurrences from 09:00 to 10:00"));
            QTest::keyClicks(child<QLineEdit>(editor, "teSubject"), "Review");
            click(editor, "ButtonSaveClose");
        });
    });
    const bool written =
        CalendarEditing::newItem(m_run->t.context, *m_store, at(12, 9), at(12, 10), false, true, nullptr);
    QVERIFY(recurrenceShown);
    QVERIFY(editorAnswered);
    QVERIFY(written);
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(count(), 1);
    QCOMPARE(field("EventType", id).toInt(), CalendarEventType::Pattern);
    // The choices made in the dialog appear as rule parts: interval 2, second Tuesday as 2TU, and
    // the count of 10.
    QCOMPARE(field("RepeatStr", id).toString(), "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10");
    QVERIFY(m_store->itemForShownId(CalendarStore::occurrenceId(id, 1)));
    // Index 0 is 12 March and the interval is two months, so index 1 is the second Tuesday of May,
    // the 14th.
    QCOMPARE(m_store->itemForShownId(CalendarStore::occurrenceId(id, 1))->start,
             QDateTime(QDate(2024, 5, 14), QTime(9, 0)));
}

void TestCalendarEditor::changedRuleDropsExceptions_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("ok") << Answer::Yes;
    QTest::newRow("not ok") << Answer::No;
}

// Exceptions are bound to positions in the old rule, so changing the rule discards them, and the
// user is asked first.
void TestCalendarEditor::changedRuleDropsExceptions()
{
    QFETCH(Answer, answer);
    const QString patternId = addSeriesWithException(1);
    auto editor = editorFor(*m_store->storedItem(patternId), true);
    m_run->t.prompter.setNextAnswer(answer);
    bool stayedOpen = false;
    answerNextDialog<SchedulerRecurrenceDialog>([&](SchedulerRecurrenceDialog& dialog) {
        child<QSpinBox>(dialog, "seCount")->setValue(7);
        closeDialog(dialog, true);
        // After No the dialog stays open. It then has to be closed here, or the click that opened
        // it would never return.
        stayedOpen = dialog.isVisible();
        if (stayedOpen)
            closeDialog(dialog, false);
    });
    click(*editor, "RzToolButton1");
    QCOMPARE(m_run->t.prompter.messages,
             QStringList{"Any exceptions associated with this recurring event will be lost. Is this OK?"});
    QCOMPARE(stayedOpen, answer == Answer::No);
    QCOMPARE(editor->isModifiedMark(), answer == Answer::Yes);
    // After No nothing has changed, so this save writes nothing and the series is still found
    // under its old id below.
    click(*editor, "ButtonSaveClose");
    if (answer == Answer::Yes) {
        const QString id = m_store->lastSavedItemId();
        // The exception is gone and the series row is left with the new rule.
        QCOMPARE(count(), 1);
        QCOMPARE(field("RepeatStr", id).toString(), "FREQ=DAILY;COUNT=7");
    } else {
        QCOMPARE(count(), 2);
        QCOMPARE(field("RepeatStr", patternId).toString(), "FREQ=DAILY;COUNT=5");
    }
}

void TestCalendarEditor::removeRecurrence()
{
    const QString patternId = addSeriesWithException(1);
    auto editor = editorFor(*m_store->storedItem(patternId), true);
    // The remove button closes the dialog by itself, so closeDialog() is not needed.
    answerNextDialog<SchedulerRecurrenceDialog>([&](SchedulerRecurrenceDialog& dialog) { click(dialog, "btnRemove"); });
    click(*editor, "btnRecurrence");
    QVERIFY(child<QWidget>(*editor, "pnlTime")->isVisible());
    QVERIFY(!child<QWidget>(*editor, "pnlRecurrenceInfo")->isVisible());
    QVERIFY(editor->isModifiedMark());
    click(*editor, "ButtonSaveClose");
    const QString id = m_store->lastSavedItemId();
    // Without a rule the exception has no meaning, so its row goes when the item is saved.
    QCOMPARE(count(), 1);
    QCOMPARE(field("EventType", id).toInt(), CalendarEventType::Single);
    QCOMPARE(field("RepeatStr", id).toString(), "");
    // The single event that remains takes the time of the first occurrence, 4 March from 09:00 to
    // 09:15.
    QCOMPARE(field("TaskStartDate", id).toString(), "2024-03-04 09:00:00");
    QCOMPARE(field("TaskEndDate", id).toString(), "2024-03-04 09:15:00");
}

void TestCalendarEditor::captionsAndPlace()
{
    const QString id = storeItem(timedItem("Lunch", at(6, 12), at(6, 13)));
    QSize firstSize;
    // openItem() blocks while the editor is open, so the checks run in this callback; firstSize is
    // filled there and compared after the second opening.
    answerNextDialog<Editor>([&](Editor& editor) {
        QCOMPARE(editor.windowTitle(), "Event - Lunch");
        QCOMPARE(child<QLabel>(editor, "lbSubject")->text(), "&Subject:");
        QCOMPARE(child<QCheckBox>(editor, "cbAllDayEvent")->text(), "&All day event");
        QCOMPARE(child<QPushButton>(editor, "ButtonSaveClose")->text(),
                 m_run->t.language.text("Lang_Public_SaveClose"));
        QVERIFY(child<QPushButton>(editor, "btnDelete")->isEnabled());
        QVERIFY(!child<QWidget>(editor, "pnlInformation")->isVisible());
        QVERIFY(!child<QWidget>(editor, "pnlResource")->isVisible());
        QCOMPARE(child<QComboBox>(editor, "icbLabel")->count(), 11);
        QCOMPARE(child<QComboBox>(editor, "icbShowTimeAs")->itemText(3), "Out of office");
        // Closing the window has to store this size, since the second editor is a new window that
        // can learn it only from there.
        editor.resize(700, 600);
        firstSize = editor.size();
        click(editor, "ButtonClose");
    });
    // False because the window was closed without a change. Resizing it does not count as one.
    QVERIFY(!CalendarEditing::openItem(m_run->t.context, *m_store, id, false, nullptr));
    QSize secondSize;
    answerNextDialog<Editor>([&](Editor& editor) {
        secondSize = editor.size();
        click(editor, "ButtonClose");
    });
    CalendarEditing::openItem(m_run->t.context, *m_store, id, false, nullptr);
    QCOMPARE(secondSize, firstSize);
    QCOMPARE(count(), 1);
}

void TestCalendarEditor::recurrenceDialogRoundTrip_data()
{
    // The rule handed to the dialog, whether the item is all day, the rule after OK, and whether
    // that counts as a change.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<bool>("changed");
    QTest::newRow("daily") << "FREQ=DAILY;INTERVAL=2" << false << "FREQ=DAILY;INTERVAL=2" << false;
    QTest::newRow("weekly") << "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=8" << false << "FREQ=WEEKLY;BYDAY=TU,TH;COUNT=8" << false;
    // The rule names no weekday, so the dialog fills in that of the start, Tuesday 5 March. Both
    // rules give the same days, so this is not a change.
    QTest::newRow("weekly, day from start") << "FREQ=WEEKLY" << true << "FREQ=WEEKLY;BYDAY=TU" << false;
    QTest::newRow("monthly nth") << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10" << false
                                 << "FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;COUNT=10" << false;
    // The minus sign counts from the end of the month: the last Friday.
    QTest::newRow("monthly last") << "FREQ=MONTHLY;BYDAY=-1FR" << true << "FREQ=MONTHLY;BYDAY=-1FR" << false;
    // The end moment must come back to the second, although the dialog works with a date.
    QTest::newRow("monthly day") << "FREQ=MONTHLY;BYMONTHDAY=5;UNTIL=20241231T235959" << false
                                 << "FREQ=MONTHLY;BYMONTHDAY=5;UNTIL=20241231T235959" << false;
    QTest::newRow("yearly") << "FREQ=YEARLY;BYMONTHDAY=5;BYMONTH=3" << true << "FREQ=YEARLY;BYMONTHDAY=5;BYMONTH=3"
                            << false;
    QTest::newRow("yearly nth") << "FREQ=YEARLY;BYDAY=1TU;BYMONTH=3" << false << "FREQ=YEARLY;BYDAY=1TU;BYMONTH=3"
                                << false;
    // The dialog offers nothing hourly, so it starts from its weekly default. Accepting that does
    // change the rule and must be reported.
    QTest::newRow("unreadable becomes weekly") << "FREQ=HOURLY" << false << "FREQ=WEEKLY;BYDAY=TU" << true;
    QTest::newRow("none becomes weekly") << "" << false << "FREQ=WEEKLY;BYDAY=TU" << true;
}

void TestCalendarEditor::recurrenceDialogRoundTrip()
{
    QFETCH(QString, rule);
    QFETCH(bool, allDay);
    QFETCH(QString, accepted);
    QFETCH(bool, changed);
    // All day runs from midnight to the next midnight; the timed case lasts 90 minutes, so a
    // length that was rounded or reset would show.
    const QDateTime start = allDay ? at(5) : at(5, 9);
    const QDateTime finish = allDay ? at(6) : at(5, 10, 30);
    SchedulerRecurrenceDialog dialog;
    dialog.setRecurrence(rule, start, finish, allDay);
    QCOMPARE(child<QCheckBox>(dialog, "cbAllDay")->isChecked(), allDay);
    // Called without exec(), so the dialog checks its fields and builds the result without ever
    // being shown.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.rule(), accepted);
    // A false report of a change would cost the series its exceptions, as
    // changedRuleDropsExceptions() shows.
    QCOMPARE(dialog.changed(), changed);
    QCOMPARE(dialog.start(), start);
    QCOMPARE(dialog.finish(), finish);
    QCOMPARE(dialog.allDay(), allDay);
}

void TestCalendarEditor::deleteStoredItem_data()
{
    QTest::addColumn<bool>("series");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("question");
    // A series has its own wording, so the user can see that more than one day will go.
    const QString item = "Are you sure you want to delete this item? \"Lunch\"";
    const QString series = "Are you sure you want to delete every occurrence of this series? \"Lunch\"";
    QTest::newRow("item, yes") << false << Answer::Yes << item;
    QTest::newRow("item, no") << false << Answer::No << item;
    QTest::newRow("series, yes") << true << Answer::Yes << series;
    QTest::newRow("series, no") << true << Answer::No << series;
}

void TestCalendarEditor::deleteStoredItem()
{
    QFETCH(bool, series);
    QFETCH(Answer, answer);
    QFETCH(QString, question);
    CalendarItem lunch = timedItem("Lunch", at(6, 12), at(6, 13));
    if (series) {
        lunch.eventType = CalendarEventType::Pattern;
        lunch.rule = "FREQ=DAILY;COUNT=5";
    }
    const QString id = storeItem(lunch, "Own notes");
    if (series) {
        CalendarItem exception = timedItem("Lunch", at(7, 12), at(7, 13));
        exception.eventType = CalendarEventType::Exception;
        exception.parentId = id;
        exception.recurrenceIndex = 1;
        storeItem(exception);
    }
    const QString otherId = storeItem(timedItem("Other", at(6, 14), at(6, 15)));
    // Two rows for a single item and three for a series, counting the other event that must
    // survive.
    const qint64 before = count();
    auto editor = editorFor(*m_store->storedItem(id), series);
    QVERIFY(child<QPushButton>(*editor, "btnDelete")->isEnabled());
    m_run->t.prompter.setNextAnswer(answer);
    click(*editor, "ButtonDel");
    // One question, naming the item, with No as its default.
    QCOMPARE(m_run->t.prompter.deleteQuestions, QStringList{question});
    // The second list holds all messages, so comparing it as well shows that no further question
    // or notice came along.
    QCOMPARE(m_run->t.prompter.messages, QStringList{question});
    if (answer == Answer::No) {
        QVERIFY(editor->isVisible());
        QCOMPARE(count(), before);
        return;
    }
    QVERIFY(!editor->isVisible());
    // Deleting closes the window with a result of its own, which callers can tell from Accepted
    // and Rejected.
    QCOMPARE(editor->modalResult(), int(TcxSchedulerCustomEditorForm::Abort));
    // Only the other event is left; for a series the exception has to be gone too.
    QCOMPARE(count(), 1);
    QCOMPARE(count("TaskAutoID = ?", {otherId}), 1);
}

void TestCalendarEditor::recurrenceOkUnchangedKeepsExceptions()
{
    const QString patternId = addSeriesWithException(1);
    auto editor = editorFor(*m_store->storedItem(patternId), true);
    // Accepts the recurrence dialog exactly as it opened.
    answerNextDialog<SchedulerRecurrenceDialog>([](SchedulerRecurrenceDialog& dialog) { closeDialog(dialog, true); });
    click(*editor, "RzToolButton1");
    // The question about lost exceptions must not come when the rule is the same as before.
    QVERIFY(m_run->t.prompter.messages.isEmpty());
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), " renamed");
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    const QString id = m_store->lastSavedItemId();
    QCOMPARE(field("TaskTitle", id).toString(), "Standup renamed");
    QCOMPARE(field("RepeatStr", id).toString(), "FREQ=DAILY;COUNT=5");
    // The exception still hides its occurrence, under the series' new id.
    QCOMPARE(count("EventType = 3 AND ParentTaskID = ? AND RepeatIndex = 1", {id}), 1);
    QVERIFY(!m_store->itemForShownId(CalendarStore::occurrenceId(id, 1)));
}

// A snoozed reminder has a moment of its own. It survives edits that do not touch the start or the
// lead time, and is worked out again when one of them changes.
void TestCalendarEditor::reminderMomentKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("remindTime");
    QTest::newRow("subject only keeps a snoozed reminder") << "subject"
                                                           << "2024-03-06 09:05:00";
    QTest::newRow("body only keeps it") << "body"
                                        << "2024-03-06 09:05:00";
    // The start moves to 10:00, and the lead of 15 minutes gives 09:45.
    QTest::newRow("start moved") << "start"
                                 << "2024-03-06 09:45:00";
    // The start stays at 09:00, and the new lead of 30 minutes gives 08:30.
    QTest::newRow("lead changed") << "lead"
                                  << "2024-03-06 08:30:00";
}

void TestCalendarEditor::reminderMomentKept()
{
    QFETCH(QString, change);
    QFETCH(QString, remindTime);
    CalendarItem call = timedItem("Call", at(6, 9), at(6, 10));
    call.setReminder(true);
    call.reminderMinutes = 15;
    // Later than the start, as after a snooze. Working it out from the lead time would give 08:45,
    // so a reset moment cannot be mistaken for a kept one.
    call.reminderDate = at(6, 9, 5);
    const QString id = storeItem(call);
    QCOMPARE(field("RemindTime", id).toString(), "2024-03-06 09:05:00");
    auto editor = editorFor(*m_store->storedItem(id));
    if (change == "subject") {
        QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), " back");
    } else if (change == "body") {
        QTest::keyClicks(child<RichBodyEdit>(*editor, "TaskContent"), "notes");
    } else if (change == "start") {
        child<QTimeEdit>(*editor, "teStart")->setTime(QTime(10, 0));
        child<QTimeEdit>(*editor, "teEnd")->setTime(QTime(11, 0));
    } else {
        auto* box = child<ReminderComboBox>(*editor, "cbReminderMinutesBeforeStart");
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), "30");
    }
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    QCOMPARE(field("RemindTime", m_store->lastSavedItemId()).toString(), remindTime);
}

// A save takes several writes. If one fails, all must be undone in the database while the window
// keeps what the user entered.
void TestCalendarEditor::failedSaveKeepsWindowOpen()
{
    const QString patternId = addSeriesWithException(1);
    auto editor = editorFor(*m_store->storedItem(patternId), true);
    m_run->t.prompter.setNextAnswer(Answer::Yes);
    answerNextDialog<SchedulerRecurrenceDialog>([&](SchedulerRecurrenceDialog& dialog) {
        child<QSpinBox>(dialog, "seCount")->setValue(7);
        closeDialog(dialog, true);
    });
    click(*editor, "RzToolButton1");
    child<QLineEdit>(*editor, "teSubject")->end(false);
    // The trigger below fires only when the title changes, so the subject has to be edited for the
    // save to fail.
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), " moved");
    // Drops the question about lost exceptions, so that only the error of the save is counted
    // below.
    m_run->t.prompter.messages.clear();
    // The series' exceptions are deleted before the pattern row is written.
    m_run->t.dm.ExecSql("CREATE TRIGGER refuse BEFORE UPDATE OF TaskTitle ON TTask WHEN new.TaskTitle <> old.TaskTitle "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // Shows that the trigger was created; without it the save would go through and the test would
    // check nothing.
    QVERIFY(m_run->t.dm.lastError().isEmpty());
    click(*editor, "ButtonSaveClose");
    QVERIFY(editor->isVisible());
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    QVERIFY2(m_run->t.prompter.messages.first().contains("disk is full"),
             qPrintable(m_run->t.prompter.messages.first()));
    // The exception deleted earlier in the same save is back, which needs one transaction around
    // all the steps.
    QCOMPARE(count(), 2);
    QCOMPARE(field("RepeatStr", patternId).toString(), "FREQ=DAILY;COUNT=5");
    QCOMPARE(field("TaskTitle", patternId).toString(), "Standup");
    QCOMPARE(count("EventType = 3 AND ParentTaskID = ?", {patternId}), 1);
    // The store must still know the item under its old id, as the new one never reached the
    // database.
    QVERIFY(m_store->storedItem(patternId));
    QCOMPARE(child<QLineEdit>(*editor, "teSubject")->text(), "Standup moved");

    // Once the cause is gone the same window saves what was typed.
    m_run->t.dm.ExecSql("DROP TRIGGER refuse");
    click(*editor, "ButtonSaveClose");
    QVERIFY(!editor->isVisible());
    const QString id = m_store->lastSavedItemId();
    // The second attempt carries out everything the first one had to undo: the exception is gone
    // and the rule has its new count.
    QCOMPARE(count(), 1);
    QCOMPARE(field("TaskTitle", id).toString(), "Standup moved");
    QCOMPARE(field("RepeatStr", id).toString(), "FREQ=DAILY;COUNT=7");
    QCOMPARE(bodyOf(id, "TaskContent"), "Series notes");
}

void TestCalendarEditor::timeBoxesReadAsCalendar_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("24-hour clock") << "de_DE"
                                   << "14:30";
    // The calendar shows 14:30 whatever the locale's clock: the editor reads alike.
    QTest::newRow("12-hour clock") << "en_US"
                                   << "14:30";
}

void TestCalendarEditor::timeBoxesReadAsCalendar()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    auto editor = editorFor(timedItem("Call", at(6, 14, 30), at(6, 15)));
    // The boxes keep the format they got when they were built, so the default locale can be put
    // back before the check.
    QLocale::setDefault(before);
    QCOMPARE(child<QTimeEdit>(*editor, "teStart")->text(), shown);
}

void TestCalendarEditor::labelSaved_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("chosen"); // -1: label left alone
    QTest::addColumn<quint32>("saved");
    // Index 0 is the entry for no label, so this row goes from no colour to the colour of entry 2.
    QTest::newRow("none to business") << SchedulerLabels::NoColor << 0 << 2 << quint32(14982788);
    QTest::newRow("phone call kept") << quint32(7661308) << 10 << -1 << quint32(7661308);
    // No entry has this colour, so the list shows nothing selected. The save must not take that
    // for no label and overwrite the stored value.
    QTest::newRow("unknown colour shows none, kept") << quint32(255) << -1 << -1 << quint32(255);
    // Picking entry 0 is a real choice, so here the unknown colour is replaced.
    QTest::newRow("unknown colour to none") << quint32(255) << -1 << 0 << SchedulerLabels::NoColor;
}

void TestCalendarEditor::labelSaved()
{
    QFETCH(quint32, stored);
    QFETCH(int, shownIndex);
    QFETCH(int, chosen);
    QFETCH(quint32, saved);
    CalendarItem item = timedItem("Call", at(6, 9), at(6, 10));
    item.labelColor = stored;
    const QString id = storeItem(item);
    auto editor = editorFor(*m_store->storedItem(id));
    auto* label = child<QComboBox>(*editor, "icbLabel");
    QCOMPARE(label->currentIndex(), shownIndex);
    if (chosen >= 0)
        label->setCurrentIndex(chosen);
    // Changes the subject so that the item is written even in the rows where the label is left
    // alone.
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), "!");
    click(*editor, "ButtonSaveClose");
    QCOMPARE(field("LabelColor", m_store->lastSavedItemId()).toUInt(), saved);
}

void TestCalendarEditor::changedOccurrenceKeepsItsRow()
{
    const QString patternId = addSeriesWithException(1);
    // Index 2 normally falls on 6 March at 09:00; this row moves it to 11:00. With the series and
    // its exception that makes three rows.
    CalendarItem changed = timedItem("Standup late", at(6, 11), at(6, 11, 15));
    changed.eventType = CalendarEventType::ChangedOccurrence;
    changed.parentId = patternId;
    changed.recurrenceIndex = 2;
    const QString changedId = storeItem(changed);
    QCOMPARE(count(), 3);
    // Accepts the preset choice, this occurrence, so the editor opens on the changed row and not
    // on the series.
    answerNextDialog<RecurringChoiceDialog>([](RecurringChoiceDialog& dialog) { closeDialog(dialog, true); });
    answerNextDialog<Editor>([&](Editor& editor) {
        QCOMPARE(child<QLineEdit>(editor, "teSubject")->text(), "Standup late");
        child<QTimeEdit>(editor, "teStart")->setTime(QTime(12, 0));
        child<QTimeEdit>(editor, "teEnd")->setTime(QTime(12, 15));
        click(editor, "ButtonSaveClose");
    });
    QVERIFY(CalendarEditing::openItem(m_run->t.context, *m_store, changedId, false, nullptr));
    const QString newId = m_store->lastSavedItemId();
    QCOMPARE(count(), 3);
    // The old id is gone while the count is still three: the row itself was changed, and no second
    // one was added for the same index.
    QCOMPARE(count("TaskAutoID = ?", {changedId}), 0);
    QCOMPARE(field("EventType", newId).toInt(), CalendarEventType::ChangedOccurrence);
    QCOMPARE(field("ParentTaskID", newId).toString(), patternId);
    QCOMPARE(field("RepeatIndex", newId).toInt(), 2);
    QCOMPARE(field("TaskStartDate", newId).toString(), "2024-03-06 12:00:00");
}

void TestCalendarEditor::unreadableBodyKept_data()
{
    // The shared helper adds the columns as well, and they must include stored and editBody, which
    // the test fetches.
    UnreadableBodies::addEditorRows();
}

// A body the editor cannot read must survive a save byte for byte unless the user writes a new one
// in its place.
void TestCalendarEditor::unreadableBodyKept()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, editBody);
    const QString db = m_run->t.dm.databasePath();
    CalendarItem lunch = timedItem("Lunch", at(6, 12), at(6, 13));
    const QString singleId = storeItem(lunch);
    lunch.eventType = CalendarEventType::Pattern;
    lunch.rule = "FREQ=DAILY;COUNT=3";
    const QString patternId = storeItem(lunch);
    // The bytes go straight into the database, because the editor's own save would write a
    // readable body.
    for (const QString& id : {singleId, patternId})
        QVERIFY(UnreadableBodies::storeBlob(db, "TTask", "TaskAnalysis", "TaskID", field("TaskID", id).toLongLong(),
                                            stored));
    // The rows were changed behind the store's back, so it has to read them again.
    QVERIFY(m_store->reload());

    // A stored item saved again, and an occurrence that becomes a changed occurrence with its series' bodies.
    const QList<CalendarItem> opened{*m_store->storedItem(singleId),
                                     *m_store->itemForShownId(CalendarStore::occurrenceId(patternId, 1))};
    for (const CalendarItem& item : opened) {
        // Each of the two editors must give its own single warning, so the messages of the one
        // before are removed.
        m_run->t.prompter.messages.clear();
        auto editor = editorFor(item);
        const QString analysisCaption = m_run->t.language.text("Lang_Cal_Analysis");
        QCOMPARE(m_run->t.prompter.messages.size(), 1);
        // The warning names the field by its caption, so the user knows which of the bodies is
        // meant.
        QVERIFY2(m_run->t.prompter.messages[0].contains(u'"' + analysisCaption + u'"'),
                 qPrintable(m_run->t.prompter.messages[0]));
        auto* analysis = child<RichBodyEdit>(*editor, "TaskAnalysis");
        if (editBody)
            QTest::keyClicks(analysis, "Fresh analysis");
        QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), " moved");
        click(*editor, "ButtonSaveClose");
        QVERIFY(!editor->isVisible());
        // The raw field is looked up by TaskID, which is taken from the row just saved: the single
        // item keeps its number, while the occurrence has gained a new row.
        const qint64 taskId = field("TaskID", m_store->lastSavedItemId()).toLongLong();
        const auto after = UnreadableBodies::rawField(db, "TTask", "TaskAnalysis", "TaskID", taskId);
        if (editBody) {
            BodyDocument written;
            // Once the user has typed, the field holds a normal body with only the new text.
            QVERIFY(BodyFormat::fromBytes(written, after.bytes));
            QCOMPARE(written.toPlainText(), "Fresh analysis");
        } else {
            // Compared as raw bytes, since a body that cannot be read has no text to compare.
            QCOMPARE(after.bytes, stored);
        }
    }
    // The series keeps its body as it was.
    QCOMPARE(UnreadableBodies::rawField(db, "TTask", "TaskAnalysis", "TaskID", field("TaskID", patternId).toLongLong())
                 .bytes,
             stored);
}

void TestCalendarEditor::unreadableTemplateStartsEmpty()
{
    const QByteArray rtf = UnreadableBodies::kinds().value(1).bytes;
    // Module 5 is the template that new items use for TaskContent under the shipped settings, so
    // the editor below meets the unreadable bytes.
    QVERIFY(UnreadableBodies::storeBlob(m_run->t.dm.databasePath(), "TModule", "ModuleContent", "ModuleID", 5, rtf));
    auto editor = editorFor(timedItem({}, at(6, 9), at(6, 10)));
    auto* content = child<RichBodyEdit>(*editor, "TaskContent");
    // Unlike a stored item's body, a template's bytes are not kept for the save. The field counts
    // as an ordinary empty body.
    QVERIFY(!content->holdsUnreadableBody());
    QCOMPARE(content->toPlainText(), QString());
    QTest::keyClicks(child<QLineEdit>(*editor, "teSubject"), "Dentist");
    click(*editor, "ButtonSaveClose");
    const qint64 taskId = field("TaskID", m_store->lastSavedItemId()).toLongLong();
    const auto stored =
        UnreadableBodies::rawField(m_run->t.dm.databasePath(), "TTask", "TaskContent", "TaskID", taskId);
    // The template's bytes must not be copied into the new task, where they would become an
    // unreadable body of its own.
    QVERIFY(stored.bytes != rtf);
    BodyDocument written;
    QVERIFY(BodyFormat::fromBytes(written, stored.bytes));
}

QTEST_MAIN(TestCalendarEditor)
#include "tst_calendareditor.moc"
