/*
 * Runs the calendar reminders over a real database file with a clock that the test sets. Tests
 * write rows straight into TTask, move the clock, and then compare what CalendarReminders calls
 * due, what its window lists and what ended up in the row. A reminder's moment comes from the row
 * itself, so dismissing and snoozing are checked in the stored fields and, for some cases, after
 * the file is opened again. The window tests call start() first and then check() after moving the
 * clock, because setting the clock tells nobody.
 */
#include "TestContext.h"

#include "calendar/CalendarReminders.h"
#include "calendar/EventEditorForm.h"
#include "calendar/FormReminders.h"
#include "core/calendar/CalendarStore.h"
#include "core/storage/DateText.h"
#include "mainwindow/Main.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// An invalid moment becomes a null QVariant, which is bound as SQL NULL; a valid one takes the
// text form that the database uses.
QVariant stored(const QDateTime& when)
{
    return when.isValid() ? QVariant(DateText::fromDateTime(when)) : QVariant();
}

// Both bits are set here; the "reminder off" row below keeps Enabled alone, and such an item is
// never due.
constexpr int kReminderOn = CalendarOption::Enabled | CalendarOption::Reminder;

/// One calendar row as the tests write it into TTask.
struct Row
{
    // The defaults give a single item with a 15-minute reminder, switched on, and no stored
    // reminder time. The arguments are positional, so a series has to spell out everything up to
    // its rule.
    Row(QString subject_, QDateTime start_, QVariant remindPar_ = QStringLiteral("15"), QVariant remindTime_ = {},
        int options_ = kReminderOn, int eventType_ = CalendarEventType::Single, QString rule_ = {},
        QString parentId_ = {}, int index_ = -1)
        : subject(std::move(subject_)), start(std::move(start_)), remindPar(std::move(remindPar_)),
          remindTime(std::move(remindTime_)), options(options_), eventType(eventType_), rule(std::move(rule_)),
          parentId(std::move(parentId_)), index(index_)
    {
    }

    QString subject;
    QDateTime start;
    // Minutes before the start, held as text in a QVariant so that a test can also store something
    // that is no number.
    QVariant remindPar;
    // The stored moment of the reminder. Null leaves the moment to be worked out as start minus
    // remindPar.
    QVariant remindTime;
    int options;
    int eventType;
    QString rule;
    QString parentId;
    // Position in the parent series, counted from 0 at the first occurrence; a negative value is
    // stored as NULL.
    int index;
    // Not a constructor argument, so a test sets it afterwards. With anything but "Y", add() puts
    // "Y" in TaskDisplay instead and the row is a task.
    QString calDisplay = QStringLiteral("Y");
};
} // namespace

/// A data folder with its database open, a calendar store and the reminders over it; restart() drops them and
/// opens the same database file anew, as the next run of the program does.
struct ReminderRun
{
    ReminderRun()
    {
        // A constructor cannot return a failure, so the outcome goes into ok, which init()
        // verifies. The && stops before opening a database in a folder that could not be made.
        ok = t.folders.makeDataFolder() && open();
        // Starting from an empty TTask lets tests compare exact lists, whatever rows the new data
        // folder came with. The store was loaded before this delete; add() reloads it.
        ok = ok && t.dm.ExecSql(QStringLiteral("DELETE FROM TTask")) >= 0 && t.dm.lastError().isEmpty();
    }

    // Also serves as the restart in the middle of a test: nothing held in memory survives, so what
    // is due afterwards can come only from the file. On failure store and reminders stay null.
    bool open()
    {
        // The reminders were built over the store and the store over the connection, so they go in
        // that order before the database closes.
        reminders.reset();
        store.reset();
        t.dm.CloseDatabase();
        if (t.dm.OpenDatabase(t.folders.dataFolder() + QStringLiteral("/dcrndb.sp")) != TDM::OpenResult::Opened)
            return false;
        store = std::make_unique<CalendarStore>(t.dm);
        reminders = std::make_unique<CalendarReminders>(t.context, *store);
        return store->reload();
    }

    // Writes the row by SQL, past the store, so tests can produce rows the editor might never
    // write. The item ends 1800 seconds after its start, so 10:00 gives 10:30. The result is the
    // new TaskAutoID, which for a single item is also the id it is shown under.
    QString add(const Row& row)
    {
        const QString id = TDM::NewGuid();
        t.dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskDisplay, TaskStartDate, "
                                    "TaskEndDate, EventType, TaskOption, RemindPar, RemindTime, RepeatStr, "
                                    "ParentTaskID, RepeatIndex, TimeUsedState, LabelColor) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, 536870912)"),
                     {id, row.subject, row.calDisplay, row.calDisplay == QLatin1String("Y") ? QString() : "Y",
                      stored(row.start), stored(row.start.addSecs(1800)), row.eventType, row.options, row.remindPar,
                      row.remindTime, row.rule.isEmpty() ? QVariant() : QVariant(row.rule),
                      row.parentId.isEmpty() ? QVariant() : QVariant(row.parentId),
                      row.index < 0 ? QVariant() : QVariant(row.index)});
        // The store did not see the insert, so it has to read the table again before the reminders
        // can know the row.
        store->reload();
        return id;
    }

    /// The reminder fields of a row as stored: TaskOption, RemindTime, RemindPar and the subject.
    QVariantList fields(const QString& id)
    {
        // Reads the table and not the store, so a change that was made in memory but not written
        // would show up as a failure.
        t.dm.OpenQuery(QStringLiteral("SELECT TaskOption, RemindTime, RemindPar, TaskTitle FROM TTask WHERE "
                                      "TaskAutoID = ?"),
                       {id});
        // A missing row gives an empty list. value(n) of that is an invalid QVariant, so
        // reminderOn() then says false and remindTime() is empty.
        if (!t.dm.DMQuery.isOpen() || t.dm.DMQuery.recordCount() != 1)
            return {};
        return {t.dm.DMQuery.value(0, 0), t.dm.DMQuery.value(0, 1), t.dm.DMQuery.value(0, 2), t.dm.DMQuery.value(0, 3)};
    }
    bool reminderOn(const QString& id) { return fields(id).value(0).toInt() & CalendarOption::Reminder; }
    QString remindTime(const QString& id) { return fields(id).value(1).toString(); }

    // Keeps the order of dueReminders(), which the tests compare as well as the ids.
    QStringList dueIds() const
    {
        QStringList ids;
        for (const CalendarReminder& reminder : reminders->dueReminders())
            ids.append(reminder.shownId);
        return ids;
    }

    // Changes the time that is read from now on and nothing else. A window already open needs
    // check() to notice.
    void setNow(const QDateTime& now) { t.clock.current = now; }

    // Members are destroyed from the bottom up: reminders, then store, then the context that holds
    // the connection and the folders. Reordering them would leave the reminders over a store that
    // is gone.
    TestContext t;
    std::unique_ptr<CalendarStore> store;
    std::unique_ptr<CalendarReminders> reminders;
    bool ok = false;
};

class TestReminders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test and each data row, so no row sees what
    // another one stored.
    void init();
    void cleanup();
    void reminderMoment_data();
    void reminderMoment();
    void dismissAndSnoozeSurviveRestart();
    void seriesDismissMovesOn_data();
    void seriesDismissMovesOn();
    void seriesShowsLatestOccurrenceDue();
    void fellDueWhileClosedShowsAtStart();
    void windowRaisedOnlyForNewReminders();
    void windowButtons();
    void windowKeyboard();
    void usableOverModalEditor();
    void writeFailureReported_data();
    void writeFailureReported();
    void dueTexts_data();
    void dueTexts();
    void mainWindowStartsReminders();

private:
    // Children are found by object name. Renaming lvItems or a button in the window makes
    // findChild() return null, and the tests then fail on that pointer.
    QTreeWidget* list() const { return m_run->reminders->window()->findChild<QTreeWidget*>("lvItems"); }
    // Sends the click straight to the button, which is enough while no modal window is open;
    // clickInWindow() below covers that case.
    void click(const char* button) const
    {
        QTest::mouseClick(m_run->reminders->window()->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    QStringList listedSubjects() const;

    std::unique_ptr<ReminderRun> m_run;
};

void TestReminders::init()
{
    m_run = std::make_unique<ReminderRun>();
    QVERIFY(m_run->ok);
    // Wednesday 6 March 2024, 9:30, is "now" for tests that do not move the clock; the overdue
    // texts and snooze results below are counted from it.
    m_run->setNow(at(2024, 3, 6, 9, 30));
}

void TestReminders::cleanup()
{
    m_run.reset();
}

QStringList TestReminders::listedSubjects() const
{
    QStringList subjects;
    for (int row = 0; row < list()->topLevelItemCount(); ++row)
        subjects.append(list()->topLevelItem(row)->text(0));
    return subjects;
}

// The item starts on 6 March at 10:00 in each row. An invalid moment as the last column means that
// the item must never become due.
void TestReminders::reminderMoment_data()
{
    QTest::addColumn<QVariant>("remindPar");
    QTest::addColumn<QVariant>("remindTime");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("eventType");
    QTest::addColumn<QString>("calDisplay");
    QTest::addColumn<QDateTime>("moment");

    const QVariant quarter = QStringLiteral("15");
    QTest::newRow("reminder time") << quarter << stored(at(2024, 3, 6, 9, 45)) << kReminderOn
                                   << CalendarEventType::Single << "Y" << at(2024, 3, 6, 9, 45);
    // The stored time wins over the minutes: 15 minutes before 10:00 would be 9:45, yet the
    // reminder waits for 10:20, even though that is after the start.
    QTest::newRow("snoozed past the start") << quarter << stored(at(2024, 3, 6, 10, 20)) << kReminderOn
                                            << CalendarEventType::Single << "Y" << at(2024, 3, 6, 10, 20);
    // A changed occurrence goes by its own stored time, here the morning of the day before.
    QTest::newRow("changed occurrence") << quarter << stored(at(2024, 3, 5, 8)) << kReminderOn
                                        << CalendarEventType::ChangedOccurrence << "Y" << at(2024, 3, 5, 8);
    // With no stored time the minutes decide: 10:00 less 30 minutes is 9:30.
    QTest::newRow("missing reminder time") << QVariant(QStringLiteral("30")) << QVariant() << kReminderOn
                                           << CalendarEventType::Single << "Y" << at(2024, 3, 6, 9, 30);
    // The zero date counts as no time at all, not as a moment long past; 10:00 less 60 minutes is
    // 9:00.
    QTest::newRow("zero date as reminder time") << QVariant(QStringLiteral("60")) << QVariant(DateText::zeroDate())
                                                << kReminderOn << CalendarEventType::Single << "Y" << at(2024, 3, 6, 9);
    // Text that is no date falls back to the minutes as well, giving 9:55.
    QTest::newRow("reminder time not a date")
        << QVariant(QStringLiteral("5")) << QVariant(QStringLiteral("soon")) << kReminderOn << CalendarEventType::Single
        << "Y" << at(2024, 3, 6, 9, 55);
    // Minutes that are no number count as the calendar's default of 15.
    QTest::newRow("minutes not a number") << QVariant(QStringLiteral("abc")) << QVariant() << kReminderOn
                                          << CalendarEventType::Single << "Y" << at(2024, 3, 6, 9, 45);
    QTest::newRow("reminder off") << quarter << stored(at(2024, 3, 6, 9, 45)) << int(CalendarOption::Enabled)
                                  << CalendarEventType::Single << "Y" << QDateTime();
    // An exception marks an occurrence taken out of its series, so its stored time and its
    // reminder flag count for nothing.
    QTest::newRow("exception") << quarter << stored(at(2024, 3, 6, 9, 45)) << kReminderOn
                               << CalendarEventType::Exception << "Y" << QDateTime();
    QTest::newRow("task row") << quarter << stored(at(2024, 3, 6, 9, 45)) << kReminderOn << CalendarEventType::Single
                              << "N" << QDateTime();
}

void TestReminders::reminderMoment()
{
    QFETCH(QVariant, remindPar);
    QFETCH(QVariant, remindTime);
    QFETCH(int, options);
    QFETCH(int, eventType);
    QFETCH(QString, calDisplay);
    QFETCH(QDateTime, moment);

    Row row{"Dentist", at(2024, 3, 6, 10), remindPar, remindTime, options, eventType};
    row.calDisplay = calDisplay;
    if (eventType != CalendarEventType::Single) {
        // The parent series has its reminder off, so the row under test is the only one that could
        // be due. From 1 March, index 5 of a daily series is 6 March.
        row.parentId = m_run->add({"Series", at(2024, 3, 1, 10), QStringLiteral("15"), QVariant(),
                                   int(CalendarOption::Enabled), CalendarEventType::Pattern, "FREQ=DAILY"});
        row.index = 5;
    }
    const QString id = m_run->add(row);

    // A minute before: not due, and the check is planned for that moment.
    m_run->setNow(moment.isValid() ? moment.addSecs(-60) : at(2024, 3, 8));
    // Rows without a moment are asked on 8 March, two days after the start, when any reminder they
    // had would have fallen due.
    QVERIFY(m_run->dueIds().isEmpty());
    // Two invalid QDateTime values compare equal, so this also checks that nothing is planned for
    // the rows that are never due.
    QCOMPARE(m_run->reminders->nextDueMoment(), moment);
    if (!moment.isValid())
        return;
    // The moment itself counts as due, not just the time after it.
    m_run->setNow(moment);
    QCOMPARE(m_run->dueIds(), QStringList{id});
    const CalendarReminder reminder = m_run->reminders->dueReminders().constFirst();
    QCOMPARE(reminder.subject, QStringLiteral("Dentist"));
    QCOMPARE(reminder.start, at(2024, 3, 6, 10));
    QCOMPARE(reminder.rowId, id);
    // A changed occurrence is reported as an item of its own, with its own row id, and not as part
    // of a series.
    QVERIFY(!reminder.series);
}

void TestReminders::dismissAndSnoozeSurviveRestart()
{
    const QString early = m_run->add({"Early", at(2024, 3, 6, 9), "15", stored(at(2024, 3, 6, 8, 45))});
    const QString dentist = m_run->add({"Dentist", at(2024, 3, 6, 9, 40), "15", stored(at(2024, 3, 6, 9, 25))});
    const QString call = m_run->add({"Call", at(2024, 3, 6, 9, 45), "15", stored(at(2024, 3, 6, 9, 30))});
    const QString later = m_run->add({"Later", at(2024, 3, 6, 11), "15", stored(at(2024, 3, 6, 10, 45))});
    // At 9:30 the reminders of 8:45, 9:25 and 9:30 are due, the last one exactly now; the one of
    // 10:45 is not.
    QCOMPARE(m_run->dueIds(), (QStringList{early, dentist, call}));

    const QList<CalendarReminder> due = m_run->reminders->dueReminders();
    QVERIFY(m_run->reminders->dismiss({due.at(0)}));
    // Uses an entry read before the dismissal, so the list must still be usable after another row
    // has changed.
    QVERIFY(m_run->reminders->snooze({due.at(1)}, 10));
    QVERIFY(!m_run->reminderOn(early));
    // A deleted row would also read as "reminder off"; finding the subject shows that dismissing
    // keeps the item.
    QCOMPARE(m_run->fields(early).value(3).toString(), QStringLiteral("Early"));
    QVERIFY(m_run->reminderOn(dentist));
    // A snooze counts from now: 9:30 plus 10 minutes, not from the old reminder of 9:25.
    QCOMPARE(m_run->remindTime(dentist), QStringLiteral("2024-03-06 09:40:00"));
    // The minutes before the start stay at 15, since a snooze moves only the stored time.
    QCOMPARE(m_run->fields(dentist).value(2).toString(), QStringLiteral("15"));
    QCOMPARE(m_run->dueIds(), QStringList{call});

    QVERIFY(m_run->open());
    QCOMPARE(m_run->dueIds(), QStringList{call});
    QCOMPARE(m_run->reminders->nextDueMoment(), at(2024, 3, 6, 9, 40));
    m_run->setNow(at(2024, 3, 6, 9, 40));
    // The order follows the start and not the reminder: Dentist starts at 9:40 and Call at 9:45,
    // although Call's reminder of 9:30 is the earlier one.
    QCOMPARE(m_run->dueIds(), (QStringList{dentist, call}));
    m_run->setNow(at(2024, 3, 6, 10, 45));
    QCOMPARE(m_run->dueIds(), (QStringList{dentist, call, later}));
    QVERIFY(!m_run->reminderOn(early));
}

// exceptions holds the indexes of removed occurrences, and dueId is the suffix added to the series
// id. An empty nextReminder means that the series has no occurrence left.
void TestReminders::seriesDismissMovesOn_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QList<int>>("exceptions");
    QTest::addColumn<QString>("dueId");
    QTest::addColumn<QDateTime>("dueStart");
    QTest::addColumn<QString>("nextReminder");

    // Daily at 10:00 from Monday 4 March, reminder 15 minutes before; now is Wednesday 9:50.
    QTest::newRow("daily") << "FREQ=DAILY" << false << QList<int>{} << ":2" << at(2024, 3, 6, 10)
                           << "2024-03-07 09:45:00";
    // Index 3 is 7 March. With that day removed, dismissing 6 March has to pass over it to 8
    // March.
    QTest::newRow("next occurrence removed")
        << "FREQ=DAILY" << false << QList<int>{3} << ":2" << at(2024, 3, 6, 10) << "2024-03-08 09:45:00";
    // With 6 March removed, the latest occurrence already due at 9:50 is index 1, the day before;
    // the next one is 7 March.
    QTest::newRow("shown occurrence removed")
        << "FREQ=DAILY" << false << QList<int>{2} << ":1" << at(2024, 3, 5, 10) << "2024-03-07 09:45:00";
    // Indexes count occurrences, not days: Monday 4 March is 0, Wednesday 6 March is 1, and the
    // next is Monday 11 March.
    QTest::newRow("weekly") << "FREQ=WEEKLY;BYDAY=MO,WE" << false << QList<int>{} << ":1" << at(2024, 3, 6, 10)
                            << "2024-03-11 09:45:00";
    // COUNT=3 ends the series on 6 March, so dismissing that occurrence has to switch the reminder
    // off.
    QTest::newRow("last occurrence") << "FREQ=DAILY;COUNT=3" << false << QList<int>{} << ":2" << at(2024, 3, 6, 10)
                                     << "";
    // An all-day item starts at midnight, so 15 minutes before 7 March falls on the evening of 6
    // March.
    QTest::newRow("all-day") << "FREQ=DAILY" << true << QList<int>{} << ":2" << at(2024, 3, 6) << "2024-03-06 23:45:00";
}

void TestReminders::seriesDismissMovesOn()
{
    QFETCH(QString, rule);
    QFETCH(bool, allDay);
    QFETCH(QList<int>, exceptions);
    QFETCH(QString, dueId);
    QFETCH(QDateTime, dueStart);
    QFETCH(QString, nextReminder);

    const QDateTime first = allDay ? at(2024, 3, 4) : at(2024, 3, 4, 10);
    const int options = kReminderOn | (allDay ? int(CalendarOption::AllDay) : 0);
    // The reminder of the first occurrence was never dismissed.
    const QString series =
        m_run->add({"Stand-up", first, "15", stored(first.addSecs(-900)), options, CalendarEventType::Pattern, rule});
    // Adding the index as days gives the right date only for a daily rule, which both rows with
    // exceptions have.
    for (int index : exceptions)
        m_run->add({"Stand-up", first.addDays(index), "15", QVariant(), int(CalendarOption::Enabled),
                    CalendarEventType::Exception, QString(), series, index});
    m_run->setNow(at(2024, 3, 6, 9, 50));

    const QList<CalendarReminder> due = m_run->reminders->dueReminders();
    // Monday's and Tuesday's reminders were never dismissed either, yet a series gives one entry
    // and not one for each day missed.
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.constFirst().shownId, series + dueId);
    QCOMPARE(due.constFirst().start, dueStart);
    QCOMPARE(due.constFirst().subject, QStringLiteral("Stand-up"));
    QVERIFY(due.constFirst().series);
    // The id must lead back to an item in the store, or the window could not ask for it to be
    // opened.
    QVERIFY(m_run->store->itemForShownId(due.constFirst().shownId).has_value());

    QVERIFY(m_run->reminders->dismiss(due));
    // The flag belongs to the whole series, so it may go off only when no later occurrence
    // remains.
    QCOMPARE(m_run->reminderOn(series), !nextReminder.isEmpty());
    if (!nextReminder.isEmpty())
        QCOMPARE(m_run->remindTime(series), nextReminder);

    QVERIFY(m_run->open());
    // Still 9:50 after the restart: the dismissed occurrence must not return from the file.
    QVERIFY(m_run->dueIds().isEmpty());
    if (nextReminder.isEmpty())
        return;
    const QDateTime next = DateText::toDateTime(nextReminder);
    QCOMPARE(m_run->reminders->nextDueMoment(), next);
    m_run->setNow(next);
    QCOMPARE(m_run->reminders->dueReminders().size(), 1);
    // The reminder is 900 seconds before the start, so 9:45 belongs to the occurrence at 10:00,
    // and 23:45 to the all-day one at midnight.
    QCOMPARE(m_run->reminders->dueReminders().constFirst().start, next.addSecs(900));
}

void TestReminders::seriesShowsLatestOccurrenceDue()
{
    const QString series = m_run->add({"Walk", at(2024, 3, 4, 10), "60", stored(at(2024, 3, 4, 9)), kReminderOn,
                                       CalendarEventType::Pattern, "FREQ=DAILY"});
    // The changed occurrence of Wednesday keeps its own reminder, off here.
    m_run->add({"Walk later", at(2024, 3, 6, 11), "60", QVariant(), int(CalendarOption::Enabled),
                CalendarEventType::ChangedOccurrence, QString(), series, 2});
    m_run->setNow(at(2024, 3, 7, 9, 30));
    // On Thursday 7 March the reminder for 10:00 fell due at 9:00. That is index 3, counted from
    // Monday.
    QCOMPARE(m_run->dueIds(), QStringList{CalendarStore::occurrenceId(series, 3)});

    // Snoozed, the series comes back for the same occurrence.
    QVERIFY(m_run->reminders->snooze(m_run->reminders->dueReminders(), 5));
    // The series has one stored time for all its occurrences. 9:35 is nobody's regular reminder,
    // yet it must still lead back to index 3 and not on to Friday.
    QCOMPARE(m_run->remindTime(series), QStringLiteral("2024-03-07 09:35:00"));
    QVERIFY(m_run->dueIds().isEmpty());
    m_run->setNow(at(2024, 3, 7, 9, 35));
    QCOMPARE(m_run->dueIds(), QStringList{CalendarStore::occurrenceId(series, 3)});

    // A broken rule shows nothing and does not stop the other reminders.
    m_run->add({"Broken", at(2024, 3, 4, 10), "15", stored(at(2024, 3, 4, 9, 45)), kReminderOn,
                CalendarEventType::Pattern, "FREQ=SOMETIMES"});
    // The broken series has a stored time far in the past, so it would be listed here if its rule
    // were not needed to find an occurrence.
    QCOMPARE(m_run->dueIds(), QStringList{CalendarStore::occurrenceId(series, 3)});
}

void TestReminders::fellDueWhileClosedShowsAtStart()
{
    m_run->add({"Yesterday", at(2024, 3, 5, 14), "15", stored(at(2024, 3, 5, 13, 45))});
    m_run->add({"Tomorrow", at(2024, 3, 7, 14), "15", stored(at(2024, 3, 7, 13, 45))});
    TFormReminders* window = m_run->reminders->window();
    QVERIFY(window->isHidden());

    m_run->reminders->start();
    QVERIFY(window->isVisible());
    QCOMPARE(listedSubjects(), QStringList{"Yesterday"});
    QCOMPARE(list()->topLevelItem(0)->text(1), QStringLiteral("2024-03-05 14:00"));
    // From 14:00 the day before to 9:30 is 19 and a half hours, shown in whole hours.
    QCOMPARE(list()->topLevelItem(0)->text(2), QStringLiteral("19 hours overdue"));
    QCOMPARE(window->windowTitle(), QStringLiteral("1 Reminder"));
    QCOMPARE(window->findChild<QLabel*>("lbSubject")->text(), QStringLiteral("Yesterday"));
    QCOMPARE(window->findChild<QLabel*>("lbStart")->text(), QStringLiteral("Start time: 2024-03-05 14:00"));

    m_run->setNow(at(2024, 3, 7, 13, 45));
    // Called by hand because the clock is moved by the test, not by time passing.
    m_run->reminders->check();
    QCOMPARE(listedSubjects(), (QStringList{"Yesterday", "Tomorrow"}));
    QCOMPARE(list()->topLevelItem(1)->text(2), QStringLiteral("Due in 15 minutes"));
    QCOMPARE(window->windowTitle(), QStringLiteral("2 Reminders"));
}

void TestReminders::windowRaisedOnlyForNewReminders()
{
    m_run->add({"Due", at(2024, 3, 6, 9, 40), "15", stored(at(2024, 3, 6, 9, 25))});
    m_run->reminders->start();
    TFormReminders* window = m_run->reminders->window();
    QVERIFY(window->isVisible());
    window->close();

    // The same reminder again does not bring the closed window back.
    m_run->reminders->check();
    QVERIFY(window->isHidden());

    // A reminder written by another window while running shows at once.
    CalendarItem item;
    // Starts five minutes from now, so a reminder set five or more minutes ahead is due as soon as
    // it is stored.
    item.subject = QStringLiteral("Added");
    item.start = at(2024, 3, 6, 9, 35);
    item.finish = at(2024, 3, 6, 10);
    item.setReminder(true);
    QVERIFY(m_run->store->post(QString(), item));
    // The reminders answer a change in the store, possibly after post() has returned, so the event
    // loop has to run while the test waits.
    QTRY_VERIFY(window->isVisible());
    // The window returns with the whole due list, including the reminder it was closed on.
    QCOMPARE(listedSubjects(), (QStringList{"Added", "Due"}));

    // Nothing left: the window closes itself.
    QVERIFY(m_run->reminders->dismiss(m_run->reminders->dueReminders()));
    QTRY_VERIFY(window->isHidden());
}

void TestReminders::windowButtons()
{
    const QString first = m_run->add({"First", at(2024, 3, 6, 9), "15", stored(at(2024, 3, 6, 8, 45))});
    const QString second = m_run->add({"Second", at(2024, 3, 6, 9, 40), "15", stored(at(2024, 3, 6, 9, 25))});
    // Thirty minutes before today's 10:00 is exactly now, so the occurrence of 6 March is the one
    // listed.
    const QString series = m_run->add({"Series", at(2024, 3, 4, 10), "30", stored(at(2024, 3, 4, 9, 30)), kReminderOn,
                                       CalendarEventType::Pattern, "FREQ=DAILY"});
    const QString third = m_run->add({"Third", at(2024, 3, 6, 11), "90", stored(at(2024, 3, 6, 9, 30))});
    QSignalSpy opened(m_run->reminders.get(), &CalendarReminders::openItemRequested);
    m_run->reminders->start();
    TFormReminders* window = m_run->reminders->window();
    QVERIFY(window->isVisible());
    QCOMPARE(listedSubjects(), (QStringList{"First", "Second", "Series", "Third"}));

    auto* snoozeTime = window->findChild<QComboBox*>("cbSnoozeTime");
    QCOMPARE(snoozeTime->currentText(), QStringLiteral("5 minutes"));
    QCOMPARE(snoozeTime->count(), 23);
    QCOMPARE(snoozeTime->itemText(snoozeTime->count() - 1), QStringLiteral("1 week"));

    // Open: the current item, by the id the calendar shows it under.
    list()->setCurrentItem(list()->topLevelItem(2));
    click("btnOpen");
    QCOMPARE(opened.size(), 1);
    // Index 2 is 6 March: the window asks for the occurrence on show, not for the row of the
    // series.
    QCOMPARE(opened.constFirst().constFirst().toString(), CalendarStore::occurrenceId(series, 2));
    // Opening an item does not count as dismissing it.
    QCOMPARE(listedSubjects().size(), 4);

    // Snooze the second for an hour.
    list()->setCurrentItem(list()->topLevelItem(1));
    snoozeTime->setCurrentIndex(snoozeTime->findText(QStringLiteral("1 hour")));
    click("btnSnooze");
    // One hour from now, not from the start at 9:40.
    QCOMPARE(m_run->remindTime(second), QStringLiteral("2024-03-06 10:30:00"));
    QVERIFY(m_run->reminderOn(second));
    QCOMPARE(listedSubjects(), (QStringList{"First", "Series", "Third"}));

    // Dismiss two chosen together.
    list()->clearSelection();
    list()->topLevelItem(0)->setSelected(true);
    // Second has left the list, so row 2 is now Third.
    list()->topLevelItem(2)->setSelected(true);
    click("btnDismiss");
    QVERIFY(!m_run->reminderOn(first));
    QVERIFY(!m_run->reminderOn(third));
    QCOMPARE(listedSubjects(), QStringList{"Series"});
    // The details move on to the row that is left once the chosen ones are gone.
    QCOMPARE(window->findChild<QLabel*>("lbSubject")->text(), QStringLiteral("Series"));

    // Nothing chosen: Dismiss and Snooze wait for a choice.
    list()->clearSelection();
    QVERIFY(!window->findChild<QPushButton*>("btnDismiss")->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>("btnSnooze")->isEnabled());

    click("btnDismissAll");
    // Dismiss All works without a selection, and the series moves to 7 March, 30 minutes before
    // 10:00.
    QCOMPARE(m_run->remindTime(series), QStringLiteral("2024-03-07 09:30:00"));
    QVERIFY(m_run->reminderOn(series));
    QVERIFY(window->isHidden());
    QVERIFY(m_run->t.prompter.messages.isEmpty());
}

void TestReminders::windowKeyboard()
{
    const QString first = m_run->add({"First", at(2024, 3, 6, 9), "15", stored(at(2024, 3, 6, 8, 45))});
    const QString second = m_run->add({"Second", at(2024, 3, 6, 9, 40), "15", stored(at(2024, 3, 6, 9, 25))});
    QSignalSpy opened(m_run->reminders.get(), &CalendarReminders::openItemRequested);
    m_run->reminders->start();
    TFormReminders* window = m_run->reminders->window();
    list()->setFocus();

    // The first row is current when the window opens, so one step down reaches Second.
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.constFirst().constFirst().toString(), second);

    QTest::keyClick(list(), Qt::Key_Delete);
    QVERIFY(!m_run->reminderOn(second));
    QCOMPARE(listedSubjects(), QStringList{"First"});

    // Snooze with the time chosen from the keyboard.
    auto* snoozeTime = window->findChild<QComboBox*>("cbSnoozeTime");
    snoozeTime->setFocus();
    QTest::keyClick(snoozeTime, Qt::Key_Down);
    QCOMPARE(snoozeTime->currentText(), QStringLiteral("10 minutes"));
    // Space presses the button. The row left over after Delete must be chosen by itself, or the
    // button would be disabled.
    QTest::keyClick(window->findChild<QPushButton*>("btnSnooze"), Qt::Key_Space);
    QCOMPARE(m_run->remindTime(first), QStringLiteral("2024-03-06 09:40:00"));
    QVERIFY(window->isHidden());

    m_run->setNow(at(2024, 3, 6, 9, 40));
    m_run->reminders->check();
    QVERIFY(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(window->isHidden());
    // Escape puts the window away without answering the reminder, so it stays on in the row.
    QVERIFY(m_run->reminderOn(first));
}

namespace {
// A click as the window system delivers it, so that a window a modal one blocks does not get it.
void clickInWindow(QWidget* control)
{
    // The QWindow form of mouseClick needs a position inside the window. windowHandle() is null
    // until the window has been created on screen, so callers wait until it is exposed.
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, control->rect().center()));
}
} // namespace

void TestReminders::usableOverModalEditor()
{
    const QString first = m_run->add({"First", at(2024, 3, 6, 9), "15", stored(at(2024, 3, 6, 8, 45))});
    const QString later = m_run->add({"Later", at(2024, 3, 6, 10), "15", stored(at(2024, 3, 6, 9, 45))});
    m_run->reminders->start();
    TFormReminders* window = m_run->reminders->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CalendarItem item;
    item.subject = QStringLiteral("Being edited");
    item.start = at(2024, 3, 6, 14);
    item.finish = at(2024, 3, 6, 15);
    TcxSchedulerEventEditorForm editor(m_run->t.context, *m_run->store, item);
    bool checked = false;
    // A zero timer set before exec() fires inside the editor's own event loop, which is the only
    // time the editor is modal.
    QTimer::singleShot(0, &editor, [&] {
        // A failing QCOMPARE or QVERIFY returns from the function around it. The inner lambda
        // takes that return, so editor.done() still runs and exec() cannot hang.
        [&] {
            QCOMPARE(QApplication::activeModalWidget(), &editor);
            // Shown before the editor opened: snoozed while it is open.
            clickInWindow(window->findChild<QPushButton*>("btnSnooze"));
            // The preset snooze of 5 minutes, counted from 9:30.
            QCOMPARE(m_run->remindTime(first), QStringLiteral("2024-03-06 09:35:00"));
            QVERIFY(window->isHidden());
            // Falling due while the editor is open: dismissed while it is open.
            m_run->setNow(at(2024, 3, 6, 9, 50));
            m_run->reminders->check();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // By 9:50 both the snoozed reminder of 9:35 and the one of 9:45 have fallen due.
            QCOMPARE(listedSubjects(), (QStringList{"First", "Later"}));
            clickInWindow(window->findChild<QPushButton*>("btnDismissAll"));
            QVERIFY(!m_run->reminderOn(first));
            QVERIFY(!m_run->reminderOn(later));
            QVERIFY(editor.isVisible());
            checked = true;
        }();
        editor.done(QDialog::Rejected);
    });
    editor.exec();
    // Stays false if the timer never ran or a check inside it failed.
    QVERIFY(checked);
    QVERIFY(m_run->t.prompter.messages.isEmpty());
}

// The first row fails before anything is written; the second fails halfway through, after one
// reminder could already have been updated.
void TestReminders::writeFailureReported_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("database closed") << true;
    QTest::newRow("second row refused") << false;
}

void TestReminders::writeFailureReported()
{
    QFETCH(bool, closed);
    const QString first = m_run->add({"Lost", at(2024, 3, 6, 9, 40), "15", stored(at(2024, 3, 6, 9, 25))});
    const QString second = m_run->add({"Second", at(2024, 3, 6, 9, 45), "15", stored(at(2024, 3, 6, 9, 30))});
    const QList<CalendarReminder> due = m_run->reminders->dueReminders();
    QCOMPARE(due.size(), 2);
    if (closed) {
        m_run->t.dm.CloseDatabase();
    } else {
        // RAISE(ABORT) undoes the refused statement but not earlier ones in the same transaction,
        // so First stays as it was only if the whole change is rolled back.
        m_run->t.dm.ExecSql("CREATE TRIGGER refuse BEFORE UPDATE ON TTask WHEN old.TaskTitle = 'Second' "
                            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
        QVERIFY(m_run->t.dm.lastError().isEmpty());
    }
    QVERIFY(!m_run->reminders->snooze(due, 5));
    // One message for the whole change, not one for each reminder.
    QCOMPARE(m_run->t.prompter.messages.size(), 1);
    QVERIFY(m_run->t.prompter.messages.first().startsWith(
        "Error(Pls Close the Application and retry)\nThe reminders were not changed: "));
    // The rows are read back through this connection, so it has to be open again first.
    if (closed)
        QVERIFY(m_run->t.dm.OpenDatabase(m_run->t.folders.dataFolder() + "/dcrndb.sp") == TDM::OpenResult::Opened);
    else
        QVERIFY(m_run->t.prompter.messages.first().contains("disk is full"));
    // Snoozing both is one change: neither moved.
    QCOMPARE(m_run->remindTime(first), QStringLiteral("2024-03-06 09:25:00"));
    QCOMPARE(m_run->remindTime(second), QStringLiteral("2024-03-06 09:30:00"));
}

// Seconds from now to the start; negative means that the start has passed.
void TestReminders::dueTexts_data()
{
    QTest::addColumn<int>("startInSeconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("now") << 30 << "Now";
    QTest::newRow("just passed") << -59 << "Now";
    QTest::newRow("one minute") << 60 << "Due in 1 minute";
    QTest::newRow("a quarter") << 15 * 60 + 20 << "Due in 15 minutes";
    // 899 seconds reads as 15 minutes and not 14, so a check that runs a second late shows the
    // same text. 920 seconds gives 15 as well.
    QTest::newRow("a quarter, checked a moment late") << 15 * 60 - 1 << "Due in 15 minutes";
    QTest::newRow("an hour") << 60 * 60 << "Due in 1 hour";
    // Hours are cut, not rounded: 179 minutes is one short of three hours and still reads as 2.
    QTest::newRow("hours, rounded down") << 179 * 60 << "Due in 2 hours";
    QTest::newRow("a day") << 24 * 3600 << "Due in 1 day";
    QTest::newRow("two weeks") << 14 * 86400 << "Due in 2 weeks";
    QTest::newRow("overdue minutes") << -5 * 60 << "5 minutes overdue";
    QTest::newRow("overdue, a moment short") << -5 * 60 + 1 << "5 minutes overdue";
    QTest::newRow("overdue an hour") << -90 * 60 << "1 hour overdue";
    QTest::newRow("overdue days") << -3 * 86400 << "3 days overdue";
}

void TestReminders::dueTexts()
{
    QFETCH(int, startInSeconds);
    QFETCH(QString, text);
    const QDateTime now = at(2024, 3, 6, 9, 30);
    QCOMPARE(TFormReminders::dueText(now.addSecs(startInSeconds), now), text);
}

void TestReminders::mainWindowStartsReminders()
{
    m_run->add({"Before login", at(2024, 3, 6, 8), "15", stored(at(2024, 3, 6, 7, 45))});
    // Points the main window at the folder that already holds the row, as if it had been used
    // before.
    m_run->t.settings.setDataFolder(m_run->t.folders.dataFolder());
    TMainForm form(m_run->t.context);
    form.show();
    // The main window has reminders of its own; this is its window, not the one of m_run, which is
    // never started here.
    auto* window = form.findChild<TFormReminders*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->findChild<QTreeWidget*>("lvItems")->topLevelItem(0)->text(0), QStringLiteral("Before login"));

    // While the main window waits for the password, no reminder shows; they come back with the window.
    form.hide();
    QVERIFY(window->isHidden());
    form.show();
    QVERIFY(window->isVisible());
}

// The tests use widgets, so this main creates a QApplication. The moc file is included because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
