/*
 * Takes calendar items with the mouse in a real TFrameCalAll and checks what the drag leaves in
 * the TTask table. For each data row init() opens a database, empties the table and builds a
 * CalendarStore on it; cleanup() takes both down. The test inserts one item, reloads the store,
 * shows the frame, presses on a grip, moves by the distance between two cells and releases. It
 * then reads the row back by SQL and compares the item the view shows with it. The insert has to
 * come before reload(), and the window has to be exposed before rectangles are read.
 */
#include "TestContext.h"

#include "calendar/CalFrameAll.h"
#include "core/calendar/CalendarStore.h"
#include "core/storage/DateText.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QTest>

// Moving and resizing items with the mouse in every view, as the user sees it and as the rows store it.
class TestSchedulerEdits final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row, so no row meets an item left by the
    // one before.
    void init();
    void cleanup();
    void dragWritesRow_data();
    void dragWritesRow();

private:
    QString addItem(const QDateTime& start, const QDateTime& end, bool allDay);
    QString field(const QString& id, const char* name);

    // Declared before m_store, which is built on its dm; members die in reverse order, so the
    // store goes first even without cleanup().
    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
};

namespace {
// The test clock's day, a Wednesday.
const QDate Wed(2024, 3, 6);

// With the default time this is midnight, the form in which all-day items give their bounds.
QDateTime at(QDate day, int hour = 0, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}
} // namespace

void TestSchedulerEdits::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    m_t->settings.LoadUserSettings();
    QCOMPARE(m_t->dm.OpenDatabase(ProgramSettings::databasePath(m_t->folders.dataFolder())), TDM::OpenResult::Opened);
    // The view check at the end counts exactly one item, so anything the opened database already
    // holds must go.
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    m_store = std::make_unique<CalendarStore>(m_t->dm);
}

void TestSchedulerEdits::cleanup()
{
    // The store goes before the context whose dm it was given.
    m_store.reset();
    m_t.reset();
}

// Gives an empty id unless exactly one row was inserted. The caller does the QVERIFY, because that
// macro returns without a value and so cannot stand in a function that returns a string.
QString TestSchedulerEdits::addItem(const QDateTime& start, const QDateTime& end, bool allDay)
{
    const QString id = TDM::NewGuid();
    const int added =
        m_t->dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, CalDisplay, TaskStartDate, "
                                       "TaskEndDate, EventType, TaskOption, LabelColor, TimeUsedState) "
                                       "VALUES (?, 'review', 'Y', ?, ?, 0, ?, 536870912, 2)"),
                        {id, DateText::fromDateTime(start), DateText::fromDateTime(end),
                         CalendarOption::Enabled | (allDay ? CalendarOption::AllDay : 0)});
    return added == 1 ? id : QString();
}

QString TestSchedulerEdits::field(const QString& id, const char* name)
{
    // A placeholder can bind a value but not a column name, so the name is put into the SQL text;
    // pass only literal column names here.
    m_t->dm.OpenQuery(QStringLiteral("SELECT %1 FROM TTask WHERE TaskAutoID = ?").arg(QLatin1String(name)), {id});
    return m_t->dm.DMQuery.fieldText(QLatin1String(name));
}

void TestSchedulerEdits::dragWritesRow_data()
{
    QTest::addColumn<SchedulerViewKind>("view");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    // Where the item is taken: "middle" moves it, the other grips resize it.
    QTest::addColumn<QString>("grip");
    // The pointer moves as far as from the cell of `from` to the cell of `to`.
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    // Both texts are compared with the columns character for character, seconds included.
    QTest::addColumn<QString>("storedStart");
    QTest::addColumn<QString>("storedEnd");

    const QDate thu = Wed.addDays(1);
    const QDate fri = Wed.addDays(2);
    const QDate mon = Wed.addDays(-2);
    QTest::newRow("day, move") << SchedulerViewKind::Day << at(Wed, 9) << at(Wed, 10) << false << "middle" << at(Wed, 9)
                               << at(Wed, 11) << "2024-03-06 11:00:00"
                               << "2024-03-06 12:00:00";
    // Two columns right and one hour down at once: day and time both change, the one-hour length
    // stays.
    QTest::newRow("work week, move to Friday") << SchedulerViewKind::WorkWeek << at(Wed, 9) << at(Wed, 10) << false
                                               << "middle" << at(Wed, 9) << at(fri, 10) << "2024-03-08 10:00:00"
                                               << "2024-03-08 11:00:00";
    // The distance from 10:00 to 11:30 is added to the old end, not to the start.
    QTest::newRow("week, stretch the end") << SchedulerViewKind::Week << at(Wed, 9) << at(Wed, 10) << false << "bottom"
                                           << at(Wed, 10) << at(Wed, 11, 30) << "2024-03-06 09:00:00"
                                           << "2024-03-06 11:30:00";
    // All-day ends are exclusive midnights. The edge moves two days, so Thursday 00:00 becomes
    // Saturday 00:00 and the item covers Wednesday to Friday.
    QTest::newRow("week, all-day right edge") << SchedulerViewKind::Week << at(Wed) << at(thu) << true << "right"
                                              << at(Wed) << at(fri) << "2024-03-06 00:00:00"
                                              << "2024-03-09 00:00:00";
    QTest::newRow("work week, all-day left edge") << SchedulerViewKind::WorkWeek << at(Wed) << at(fri) << true << "left"
                                                  << at(Wed) << at(mon) << "2024-03-04 00:00:00"
                                                  << "2024-03-08 00:00:00";
    // The start would land on Saturday, past the end on Thursday 00:00. It stops one day before
    // the end, which is where it already was, so the row stays as inserted.
    QTest::newRow("week, left edge past the end keeps one day")
        << SchedulerViewKind::Week << at(Wed) << at(thu) << true << "left" << at(Wed) << at(Wed.addDays(3))
        << "2024-03-06 00:00:00"
        << "2024-03-07 00:00:00";
    QTest::newRow("week, all-day move") << SchedulerViewKind::Week << at(Wed) << at(thu) << true << "middle" << at(Wed)
                                        << at(fri) << "2024-03-08 00:00:00"
                                        << "2024-03-09 00:00:00";
    // The edge moves by whole days: Wednesday 16:00 plus two days is Friday 16:00.
    QTest::newRow("week, multi-day right edge keeps the time")
        << SchedulerViewKind::Week << at(Wed.addDays(-1), 14) << at(Wed, 16) << false << "right" << at(Wed) << at(fri)
        << "2024-03-05 14:00:00"
        << "2024-03-08 16:00:00";
    QTest::newRow("month, all-day right edge into the next week")
        << SchedulerViewKind::Month << at(Wed) << at(thu) << true << "right" << at(Wed) << at(Wed.addDays(6))
        << "2024-03-06 00:00:00"
        << "2024-03-13 00:00:00";
    QTest::newRow("month, multi-day left edge keeps the time")
        << SchedulerViewKind::Month << at(Wed, 14) << at(fri, 10) << false << "left" << at(Wed) << at(mon)
        << "2024-03-04 14:00:00"
        << "2024-03-08 10:00:00";
    // Fourteen days is two rows down in the same column.
    QTest::newRow("month, all-day move") << SchedulerViewKind::Month << at(Wed) << at(thu) << true << "middle"
                                         << at(Wed) << at(Wed.addDays(14)) << "2024-03-20 00:00:00"
                                         << "2024-03-21 00:00:00";
    // Hours run across in this view, so a timed item is stretched by its left and right edges
    // instead of top and bottom.
    QTest::newRow("time grid, right edge") << SchedulerViewKind::TimeGrid << at(Wed, 9) << at(Wed, 10) << false
                                           << "right" << at(Wed, 10) << at(Wed, 12) << "2024-03-06 09:00:00"
                                           << "2024-03-06 12:00:00";
    QTest::newRow("time grid, left edge") << SchedulerViewKind::TimeGrid << at(Wed, 10) << at(Wed, 11) << false
                                          << "left" << at(Wed, 10) << at(Wed, 9) << "2024-03-06 09:00:00"
                                          << "2024-03-06 11:00:00";
    QTest::newRow("time grid, move to the next day")
        << SchedulerViewKind::TimeGrid << at(Wed, 9) << at(Wed, 10) << false << "middle" << at(Wed, 9) << at(thu, 9)
        << "2024-03-07 09:00:00"
        << "2024-03-07 10:00:00";
    QTest::newRow("year, all-day right edge") << SchedulerViewKind::Year << at(Wed) << at(thu) << true << "right"
                                              << at(Wed) << at(Wed.addDays(3)) << "2024-03-06 00:00:00"
                                              << "2024-03-10 00:00:00";
    // 6 March to 10 April is 35 days, and the exclusive end moves by the same 35, from 7 March to
    // 11 April.
    QTest::newRow("year, move to another month") << SchedulerViewKind::Year << at(Wed) << at(thu) << true << "middle"
                                                 << at(Wed) << at(QDate(2024, 4, 10)) << "2024-04-10 00:00:00"
                                                 << "2024-04-11 00:00:00";
}

void TestSchedulerEdits::dragWritesRow()
{
    QFETCH(SchedulerViewKind, view);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, grip);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, storedStart);
    QFETCH(QString, storedEnd);

    const QString id = addItem(start, end, allDay);
    QVERIFY(!id.isEmpty());
    // The store has to read the new row before the frame is built on it.
    QVERIFY(m_store->reload());
    TFrameCalAll frame(m_t->context, *m_store);
    frame.resize(900, 700);
    frame.show();
    // The rectangles below are read from a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    SchedulerView* scheduler = frame.scheduler();
    scheduler->showView(view, Wed);
    scheduler->scrollToTime(QTime(7, 0));

    const QRect r = scheduler->itemRect(id);
    QVERIFY(!r.isEmpty());
    // One pixel inside the edge, so that the press hits the item's grip and not the cell beside
    // it.
    const QPoint press = grip == "left"     ? QPoint(r.left() + 1, r.center().y())
                         : grip == "right"  ? QPoint(r.right() - 1, r.center().y())
                         : grip == "top"    ? QPoint(r.center().x(), r.top() + 1)
                         : grip == "bottom" ? QPoint(r.center().x(), r.bottom() - 1)
                                            : r.center();
    const QRect target = scheduler->cellRect(to);
    QVERIFY(!target.isEmpty());
    // The pointer travels by the offset between the two cells, not to the target cell itself, so
    // it does not matter where inside the item it was pressed.
    const QPoint release = press + target.topLeft() - scheduler->cellRect(from).topLeft();

    // The pointer over a grip tells which way it stretches.
    QTest::mouseMove(scheduler, press);
    const Qt::CursorShape shape = grip == "middle"                    ? Qt::ArrowCursor
                                  : grip == "top" || grip == "bottom" ? Qt::SizeVerCursor
                                                                      : Qt::SizeHorCursor;
    QCOMPARE(scheduler->cursor().shape(), shape);

    QTest::mousePress(scheduler, Qt::LeftButton, {}, press);
    QTest::mouseMove(scheduler, press + (release - press) / 2);
    // The last move ends on the release point, so the preview read next is that of the final
    // position.
    QTest::mouseMove(scheduler, release);
    // While dragging, the item is drawn where it would land.
    const QList<QRect> preview = scheduler->dragPreviewRects();
    QVERIFY(!preview.isEmpty());
    // False only for the row whose left edge is held back by the one-day minimum; there the
    // preview may equal the old rectangle.
    const bool changes = storedStart != DateText::fromDateTime(start) || storedEnd != DateText::fromDateTime(end);
    if (changes) {
        // Day and week views keep the band's row or the grid's time; compare across only.
        const bool across = view != SchedulerViewKind::Month && view != SchedulerViewKind::Year;
        // Two pixels of slack for borders and rounding.
        const QRect reach = target.adjusted(-2, -2, 2, 2);
        QVERIFY2(std::any_of(preview.cbegin(), preview.cend(),
                             [&](const QRect& piece) {
                                 return across ? piece.left() <= reach.right() && piece.right() >= reach.left()
                                               : piece.intersects(reach);
                             }),
                 "the preview reaches the target");
    }
    // An item that changes must not still be previewed at its old place.
    QVERIFY(!preview.contains(r) || !changes);
    QTest::mouseRelease(scheduler, Qt::LeftButton, {}, release);
    QVERIFY(scheduler->dragPreviewRects().isEmpty());

    // Read from the table, past the store, so a change kept only in memory would fail here.
    QCOMPARE(field(id, "TaskStartDate"), storedStart);
    QCOMPARE(field(id, "TaskEndDate"), storedEnd);
    // Only the all-day bit is compared: a drag must neither set nor clear it.
    QCOMPARE(field(id, "TaskOption").toInt() & CalendarOption::AllDay, allDay ? CalendarOption::AllDay : 0);
    QVERIFY(m_t->prompter.messages.isEmpty());
    // The calendar shows what was stored.
    QCOMPARE(scheduler->shownItems().size(), 1);
    QCOMPARE(scheduler->shownItems().first().start, DateText::toDateTime(storedStart));
}

// Widgets need a QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSchedulerEdits)
#include "tst_scheduleredits.moc"
