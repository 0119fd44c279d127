/*
 * Drives quick add from the shortcut to the database row. withQuickAdd opens the modal window and
 * hands it to a step given by the test, which types a line, checks the reading shown and saves or
 * fails to save. When the window is closed, rows() reads the task table back as text for
 * comparison. Since init empties that table, whatever rows() returns was added by the test itself.
 * Dates are reckoned from the fixed day of the test clock, so the expected values do not move.
 */
#include "TestContext.h"

#include "core/calendar/CalendarStore.h"
#include "mainwindow/FormQuickAdd.h"
#include "mainwindow/Main.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

/// Quick add from the main window: Ctrl+Shift+A, a line typed, what it was read as, and the row Save adds.
namespace {
// Keys for what a keyboard has, and Chinese as an input method hands it over.
void type(QLineEdit* edit, const QString& text)
{
    for (const QChar c : text) {
        // Characters below 0x80 go in as key clicks. Others have no key to press, so each is
        // committed through an input method event of its own, and the edit's text grows step by
        // step as it would under a user's hands.
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}
} // namespace

class TestQuickAdd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedLineIsSavedAsItsRecord_data();
    void typedLineIsSavedAsItsRecord();
    void lineThatCannotBeReadIsNotSaved();
    void failedSaveKeepsTheWindowAndTheFile();

private:
    /// Presses Ctrl+Shift+A in the main window and runs `use` on the quick add window once it is open.
    void withQuickAdd(const std::function<void(TFormQuickAdd&)>& use);
    QStringList rows();

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<TMainForm> m_form;
};

// The order counts: the data folder is set before the database in it is opened, and the form is
// built only when database and settings are ready.
void TestQuickAdd::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    // Clears the rows a newly opened database may hold, so that tests can compare the whole table.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    m_t->settings.LoadUserSettings();
    m_form = std::make_unique<TMainForm>(m_t->context);
    m_form->show();
    // The shortcut is sent to this window, so it has to be on screen before a test presses it.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestQuickAdd::cleanup()
{
    // The form is destroyed before the context and the database it works on.
    m_form.reset();
    m_t.reset();
}

void TestQuickAdd::withQuickAdd(const std::function<void(TFormQuickAdd&)>& use)
{
    bool opened = false;
    // The step is queued before the key is pressed, because the modal window keeps keyClick from
    // returning until it is closed. Its own event loop then runs this timer, with the window
    // already active.
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<TFormQuickAdd*>(QApplication::activeModalWidget());
        opened = window != nullptr;
        if (!window)
            return;
        // A failed QVERIFY inside the step returns only from the step. Control comes back here,
        // and the window is still closed below, which lets keyClick return.
        use(*window);
        // Whatever the step left open is closed, so that the test goes on.
        if (window->isVisible())
            window->reject();
    });
    QTest::keyClick(m_form.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Fails the test if the shortcut opened no quick add window, in which case the step and all
    // its checks would have been passed over.
    QVERIFY(opened);
}

// Returns one string per record, in TaskID order, with the seven fields joined by bars. A field
// without a value becomes an empty piece, so an all-day item with neither place nor repeat ends in
// two bars.
QStringList TestQuickAdd::rows()
{
    m_t->dm.OpenQuery(QStringLiteral("SELECT TaskTitle, CalDisplay, TaskDisplay, TaskStartDate, TaskEndDate, "
                                     "TaskLocation, RepeatStr FROM TTask ORDER BY TaskID"));
    QStringList result;
    DataSet& set = m_t->dm.DMQuery;
    for (int row = 0; row < set.recordCount(); ++row) {
        QStringList values;
        for (int column = 0; column < set.fieldNames().size(); ++column)
            values.append(set.value(row, column).toString());
        result.append(values.join(u'|'));
    }
    return result;
}

void TestQuickAdd::typedLineIsSavedAsItsRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("row");
    // The test clock's day is Wednesday 6 March 2024.
    QTest::newRow("calendar item") << QStringLiteral("Lunch with Ann tomorrow 12:30 at Bistro")
                                   << QStringLiteral("What: Calendar item\nTitle: Lunch with Ann\n"
                                                     "When: Thu 2024-03-07 12:30 - 13:30\nWhere: Bistro")
                                   << QStringLiteral(
                                          "Lunch with Ann|Y||2024-03-07 12:30:00|2024-03-07 13:30:00|Bistro|");
    // The first Monday after Wednesday 6 March is the 11th, which becomes the start of the series.
    // No end was typed, so 09:00 gets one hour and ends at 10:00.
    QTest::newRow("series in Chinese") << QStringLiteral("每周一上午9点 例会")
                                       << QStringLiteral("What: Calendar item\nTitle: 例会\n"
                                                         "When: Mon 2024-03-11 09:00 - 10:00\n"
                                                         "Repeats: every week on Monday")
                                       << QStringLiteral("例会|Y||2024-03-11 09:00:00|2024-03-11 10:00:00||"
                                                         "FREQ=WEEKLY;BYDAY=MO");
    // An all-day item ends at midnight of the following day: 8 March is stored as 8 March 00:00 to
    // 9 March 00:00, though the window shows one day only.
    QTest::newRow("all-day") << QStringLiteral("Holiday on 8 March")
                             << QStringLiteral("What: Calendar item\nTitle: Holiday\nWhen: Fri 2024-03-08, all day")
                             << QStringLiteral("Holiday|Y||2024-03-08 00:00:00|2024-03-09 00:00:00||");
    // Seen from Wednesday the 6th, "next Friday" is the 15th and not the 8th. A task has the Y in
    // the third field instead of the second, and its start and end are the same midnight.
    QTest::newRow("task") << QStringLiteral("todo renew passport by next Friday")
                          << QStringLiteral("What: Task\nTitle: renew passport\nDate: Fri 2024-03-15")
                          << QStringLiteral("renew passport||Y|2024-03-15 00:00:00|2024-03-15 00:00:00||");
}

void TestQuickAdd::typedLineIsSavedAsItsRecord()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, row);
    withQuickAdd([&](TFormQuickAdd& window) {
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("edQuickText"));
        type(edit, text);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbUnderstood"))->text(), shown);
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("btnSave"))->isEnabled());
        // Return in the edit must save and close just as the button does.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!window.isVisible());
    });
    QCOMPARE(rows(), QStringList{row});
    QVERIFY(m_t->prompter.messages.isEmpty());
    // A calendar item is in the calendar at once.
    if (row.contains(QLatin1String("|Y||"))) {
        // The bars around Y match only rows with CalDisplay set and TaskDisplay empty, so the task
        // row skips this. The store is asked without any reload by the test, so saving itself must
        // have brought it up to date.
        const QList<SchedulerItem> shown =
            m_form->calendarStore().itemsBetween(QDate(2024, 3, 1).startOfDay(), QDate(2024, 3, 31).startOfDay());
        QVERIFY(!shown.isEmpty());
    }
}

void TestQuickAdd::lineThatCannotBeReadIsNotSaved()
{
    withQuickAdd([&](TFormQuickAdd& window) {
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("edQuickText"));
        auto* save = window.findChild<QPushButton*>(QStringLiteral("btnSave"));
        QVERIFY(!save->isEnabled());
        // April has 30 days, so the date cannot be read. The window must name the words it failed
        // on and not save the rest as a title.
        QTest::keyClicks(edit, QStringLiteral("Dentist on 31 April at 9am"));
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lbUnderstood"))
                    ->text()
                    .endsWith(QLatin1String("Not understood: on 31 April")));
        QVERIFY(!save->isEnabled());
        // The disabled button alone is not enough: Return must not get round it.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(window.isVisible());
        // Mended, the same line saves.
        edit->setText(QStringLiteral("Dentist on 30 April at 9am"));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    });
    // Exactly one row shows that the earlier Return stored nothing.
    QCOMPARE(rows(), QStringList{QStringLiteral("Dentist|Y||2024-04-30 09:00:00|2024-04-30 10:00:00||")});
}

void TestQuickAdd::failedSaveKeepsTheWindowAndTheFile()
{
    // The trigger makes SQLite refuse each insert into TTask with the given text. Being TEMP, it
    // belongs to this connection and is not written to the database file. The result is checked
    // because without the trigger the save would succeed.
    QVERIFY(m_t->dm.ExecSql(QStringLiteral("CREATE TEMP TRIGGER RefuseTasks BEFORE INSERT ON TTask "
                                           "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")) >= 0);
    withQuickAdd([&](TFormQuickAdd& window) {
        QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("edQuickText")),
                         QStringLiteral("Call Bob at 5pm"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
        // The window stays open after the failure, so the typed line is not lost. withQuickAdd
        // closes it afterwards.
        QVERIFY(window.isVisible());
    });
    QCOMPARE(m_t->prompter.messages.size(), 1);
    // The message must carry both the program's own wording and the reason given by the database.
    QVERIFY2(m_t->prompter.messages.first().contains(QLatin1String("The record was not added: ")) &&
                 m_t->prompter.messages.first().contains(QLatin1String("the disk is full")),
             qPrintable(m_t->prompter.messages.first()));
    QVERIFY(rows().isEmpty());
}

QTEST_MAIN(TestQuickAdd)
#include "tst_quickadd.moc"
