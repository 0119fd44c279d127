/*
 * Tests SchedulerView as a widget: shown days, geometry, painting, mouse, keys, menus, the
 * go-to-date dialog, tooltips and accessibility. init() gives each test and data row a new view
 * with a ListSource and a clock fixed at Now, so today's real date plays no part. A test fills the
 * source, shows a view, turns moments and ids into pixels with cellRect() and itemRect(), sends
 * events there and reads the outcome from signals or getters. Items must be set before the view is
 * shown, since changing the list notifies nobody. The view only asks for changes by signal; the
 * list here stays as it is after a drag or an edit.
 */
#include "widgets/accessibility/AccessibleFactories.h"
#include "widgets/scheduler/SchedulerGoToDateDialog.h"
#include "widgets/scheduler/SchedulerView.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <ctime>

namespace {

/// Items kept in a list, as a store would give them.
class ListSource final : public SchedulerSource
{
public:
    QList<SchedulerItem> itemsBetween(const QDateTime& from, const QDateTime& to) const override
    {
        QList<SchedulerItem> result;
        for (const SchedulerItem& item : items) {
            // An end that does not lie after the start is taken as the start, so backwards items
            // and those without an end still have a place in time.
            const QDateTime end = item.end > item.start ? item.end : item.start;
            // The range includes from and excludes to. The second test on the start is for items
            // without length: one at exactly from has no end after it, yet belongs to the range.
            // An item that started earlier and ends exactly at from does not.
            if (item.start < to && (end > from || item.start >= from))
                result.append(item);
        }
        return result;
    }
    // Filled directly by the tests.
    QList<SchedulerItem> items;
};

const QDate Monday(2026, 12, 14);
// Wednesday 16 December 2026. "Today" in the tests is this day.
const QDateTime Now(Monday.addDays(2), QTime(11, 20));

// Both times fall on the same day, and their order is not checked; oddItemsAreDrawn() uses that to
// build an item that ends before it starts.
SchedulerItem timed(const QString& id, QDate day, QTime start, QTime end, const QString& subject = {})
{
    SchedulerItem item;
    item.id = id;
    item.subject = subject.isEmpty() ? QStringLiteral("Item ") + id : subject;
    item.start = QDateTime(day, start);
    item.end = QDateTime(day, end);
    return item;
}

// The end is the exclusive midnight after the last day: two days from Tuesday end on Thursday
// 00:00.
SchedulerItem allDay(const QString& id, QDate first, int days)
{
    SchedulerItem item;
    item.id = id;
    item.subject = QStringLiteral("All day ") + id;
    item.start = first.startOfDay();
    item.end = first.addDays(days).startOfDay();
    item.allDay = true;
    return item;
}

/// The action reached by a path of menu texts such as "S&how Time As/&Busy".
QAction* findAction(QMenu* menu, const QString& path)
{
    // Texts are compared whole, with their ampersands, so a changed shortcut letter makes a path
    // fail.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (QAction* action : menu->actions()) {
        if (action->text() != parts.first())
            continue;
        if (parts.size() == 1)
            return action;
        // The first action with the text decides. A path that goes on where there is no submenu
        // gives null, as an unknown text does.
        return action->menu() ? findAction(action->menu(), parts.mid(1).join(QLatin1Char('/'))) : nullptr;
    }
    return nullptr;
}

// Top level only; a submenu appears by its own text, not by its entries.
QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

class TestSchedulerView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The accessible interface of the view is queried in
    // timeGridItems() and accessibleItems(), and the factories must be installed by then.
    void initTestCase() { installAccessibleFactories(); }
    void init();
    void cleanup();
    void shownDays_data();
    void shownDays();
    void goToDate_data();
    void goToDate();
    void showDayRange_data();
    void showDayRange();
    void workHoursShaded();
    void overlappingItemsSideBySide();
    void bandAndMonthPlacement();
    void dragItem_data();
    void dragItem();
    void dragInMonthMovesByDays();
    void selectByMouseAndKeyboard();
    void keyboardBetweenItems();
    void subjectInPlace();
    void itemMenuCommands_data();
    void itemMenuCommands();
    void timeMenuCommands();
    void goToDateDialog();
    void goToDateDialogNewViews_data();
    void goToDateDialogNewViews();
    void timeGridPlacement();
    void timeGridSelectionAndKeys();
    void timeGridItems();
    void timeGridZoomAndScroll();
    void monthMoreItemsOpensDay();
    void yearPlacement();
    void yearSelectionAndKeys();
    void yearItemsAndMenus();
    void accessibleItems();
    void oddItemsAreDrawn();
    void daylightSavingDays();

private:
    void showView(SchedulerViewKind kind, QDate day);

    // Both objects belong to the test and are deleted in cleanup().
    ListSource* m_source = nullptr;
    SchedulerView* m_view = nullptr;
    // The view reads this through the lambda set in init(), so it holds "now" for the whole test.
    QDateTime m_now;
};

void TestSchedulerView::init()
{
    m_source = new ListSource;
    m_view = new SchedulerView;
    m_now = Now;
    m_view->setClock([this] { return m_now; });
    // First day and work days are set outright, so the results do not hang on the machine's
    // regional settings.
    m_view->setFirstDayOfWeek(Qt::Monday);
    m_view->setWorkDays({1, 2, 3, 4, 5});
    m_view->setSource(m_source);
    // The size is part of the tests: the month and year tests expect that eight items on one day
    // do not all fit at 900 by 700.
    m_view->resize(900, 700);
    m_view->show();
    // Rectangles are read and events sent only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestSchedulerView::cleanup()
{
    // The view goes first, because it was given a plain pointer to the source.
    delete m_view;
    delete m_source;
    m_view = nullptr;
    m_source = nullptr;
}

// Scrolling to 7:00 after the switch gives the hour cells of a day or week the same known position
// in each test. Tests of views without that scrolling call m_view->showView() directly.
void TestSchedulerView::showView(SchedulerViewKind kind, QDate day)
{
    m_view->showView(kind, day);
    m_view->scrollToTime(QTime(7, 0));
}

void TestSchedulerView::shownDays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<int>>("workDays");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("count");
    const QDate wed = Monday.addDays(2);
    QTest::newRow("day") << int(SchedulerViewKind::Day) << wed << QList<int>{1, 2, 3, 4, 5} << wed << wed << 1;
    QTest::newRow("work week Mon-Fri") << int(SchedulerViewKind::WorkWeek) << wed << QList<int>{1, 2, 3, 4, 5} << Monday
                                       << Monday.addDays(4) << 5;
    // Of the week of the 14th only Tuesday 15, Thursday 17 and Saturday 19 are shown: a work week
    // can have gaps and can reach into the weekend.
    QTest::newRow("work week Tue Thu Sat") << int(SchedulerViewKind::WorkWeek) << wed << QList<int>{2, 4, 6}
                                           << Monday.addDays(1) << Monday.addDays(5) << 3;
    // The 23rd is asked for, but with no work days the view falls back to today, the 16th of the
    // fixed clock.
    QTest::newRow("work week none set: today")
        << int(SchedulerViewKind::WorkWeek) << Monday.addDays(9) << QList<int>{} << Now.date() << Now.date() << 1;
    QTest::newRow("week") << int(SchedulerViewKind::Week) << wed << QList<int>{1, 2, 3, 4, 5} << Monday
                          << Monday.addDays(6) << 7;
    // December 2026: Tuesday 1st to Thursday 31st, in Monday weeks.
    QTest::newRow("month") << int(SchedulerViewKind::Month) << wed << QList<int>{1, 2, 3, 4, 5} << QDate(2026, 11, 30)
                           << QDate(2027, 1, 3) << 35;
    // Monday plus six is Sunday the 20th. In weeks from Monday it still belongs to the week of the
    // 14th, so that week's work days are shown.
    QTest::newRow("time grid Mon-Fri") << int(SchedulerViewKind::TimeGrid) << Monday.addDays(6)
                                       << QList<int>{1, 2, 3, 4, 5} << Monday << Monday.addDays(4) << 5;
    // Three columns spread over seven days; Sunday, number 7, comes last because the week starts
    // on Monday.
    QTest::newRow("time grid Mon Wed Sun")
        << int(SchedulerViewKind::TimeGrid) << wed << QList<int>{1, 3, 7} << Monday << Monday.addDays(6) << 3;
    QTest::newRow("year") << int(SchedulerViewKind::Year) << wed << QList<int>{1, 2, 3, 4, 5} << QDate(2026, 1, 1)
                          << QDate(2026, 12, 31) << 365;
    // The work days play no part in the year view: the set is empty, and still all 366 days are
    // shown.
    QTest::newRow("leap year") << int(SchedulerViewKind::Year) << QDate(2028, 2, 29) << QList<int>{}
                               << QDate(2028, 1, 1) << QDate(2028, 12, 31) << 366;
}

void TestSchedulerView::shownDays()
{
    QFETCH(int, kind);
    QFETCH(QDate, day);
    QFETCH(QList<int>, workDays);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, count);
    m_view->setWorkDays(QSet<int>(workDays.cbegin(), workDays.cend()));
    // Starts from a day that none of the rows shows, so the next call is a real change and must
    // signal exactly once. The spy is created after this call and does not count it.
    m_view->showView(SchedulerViewKind::Day, QDate(2025, 1, 1));
    QSignalSpy shown(m_view, &SchedulerView::shownDaysChanged);
    m_view->showView(SchedulerViewKind(kind), day);
    QCOMPARE(m_view->viewKind(), SchedulerViewKind(kind));
    QCOMPARE(m_view->shownDays().size(), count);
    QCOMPARE(m_view->shownDays().first(), first);
    QCOMPARE(m_view->shownDays().last(), last);
    QCOMPARE(shown.size(), 1);
    // The signal carries the first and the last shown day, not the day that was asked for.
    QCOMPARE(shown.first().at(0).toDate(), first);
    QCOMPARE(shown.first().at(1).toDate(), last);
}

// Each row starts from the view of Monday the 14th and moves to the target without changing the
// kind of view.
void TestSchedulerView::goToDate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("target");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("shown day stays") << int(SchedulerViewKind::Week) << Monday.addDays(3) << Monday << 7;
    // Monday plus ten is Thursday the 24th; the view moves to the whole week of the 21st instead
    // of starting at the target.
    QTest::newRow("week moves whole") << int(SchedulerViewKind::Week) << Monday.addDays(10) << Monday.addDays(7) << 7;
    QTest::newRow("day moves") << int(SchedulerViewKind::Day) << Monday.addDays(30) << Monday.addDays(30) << 1;
    QTest::newRow("month moves to month")
        << int(SchedulerViewKind::Month) << QDate(2027, 3, 3) << QDate(2027, 3, 1) << 35;
    // Here the target itself becomes the first column: Wednesday 23, then the 24th, 25th, 28th and
    // 29th, which is five work days across a weekend.
    QTest::newRow("time grid starts at the date")
        << int(SchedulerViewKind::TimeGrid) << Monday.addDays(9) << Monday.addDays(9) << 5;
    // Monday plus twelve is Saturday the 26th, which has no column, so the grid starts on Monday
    // the 28th.
    QTest::newRow("time grid from a day off starts on the next work day")
        << int(SchedulerViewKind::TimeGrid) << Monday.addDays(12) << Monday.addDays(14) << 5;
    // Friday the 18th is already among the five columns, so nothing moves.
    QTest::newRow("time grid: a shown day stays")
        << int(SchedulerViewKind::TimeGrid) << Monday.addDays(4) << Monday << 5;
    QTest::newRow("year moves to year") << int(SchedulerViewKind::Year) << QDate(2027, 6, 1) << QDate(2027, 1, 1)
                                        << 365;
}

void TestSchedulerView::goToDate()
{
    QFETCH(int, kind);
    QFETCH(QDate, target);
    QFETCH(QDate, first);
    QFETCH(int, count);
    m_view->showView(SchedulerViewKind(kind), Monday);
    m_view->goToDate(target);
    QCOMPARE(m_view->viewKind(), SchedulerViewKind(kind));
    QCOMPARE(m_view->shownDays().first(), first);
    QCOMPARE(m_view->shownDays().size(), count);
}

// The kind follows from the range: up to fourteen days stay a day view with that many columns,
// unless they are exactly one calendar week. The last row goes from 16 December to 2 January, and
// the weeks around it run from the 14th to 3 January, 21 days.
void TestSchedulerView::showDayRange_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("shownFirst");
    QTest::addColumn<int>("count");
    QTest::newRow("one day") << Monday << Monday << int(SchedulerViewKind::Day) << Monday << 1;
    QTest::newRow("three days") << Monday.addDays(2) << Monday.addDays(4) << int(SchedulerViewKind::Day)
                                << Monday.addDays(2) << 3;
    QTest::newRow("calendar week") << Monday << Monday.addDays(6) << int(SchedulerViewKind::Week) << Monday << 7;
    // Seven days again, but from Thursday to Wednesday, so they are shown as seven single days and
    // keep their own start.
    QTest::newRow("seven days across weeks")
        << Monday.addDays(3) << Monday.addDays(9) << int(SchedulerViewKind::Day) << Monday.addDays(3) << 7;
    // The two ends are put in order first.
    QTest::newRow("given backwards") << Monday.addDays(1) << Monday << int(SchedulerViewKind::Day) << Monday << 2;
    // More than fourteen days: whole weeks around them.
    QTest::newRow("eighteen days") << Monday.addDays(2) << Monday.addDays(19) << int(SchedulerViewKind::Month) << Monday
                                   << 21;
}

void TestSchedulerView::showDayRange()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, kind);
    QFETCH(QDate, shownFirst);
    QFETCH(int, count);
    m_view->showDayRange(first, last);
    QCOMPARE(m_view->viewKind(), SchedulerViewKind(kind));
    QCOMPARE(m_view->shownDays().first(), shownFirst);
    QCOMPARE(m_view->shownDays().size(), count);
}

void TestSchedulerView::workHoursShaded()
{
    // The end is exclusive: the cell starting at 16:30 is the last unshaded one, and the cell at
    // 17:00 is already shaded.
    m_view->setWorkTime(QTime(9, 0), QTime(17, 0));
    showView(SchedulerViewKind::Week, Monday);
    // Puts the selection outside the probed work hours; otherwise its colour could cover a cell
    // that is expected to be plain.
    m_view->setSelection(QDateTime(Monday, QTime(18, 0)), QDateTime(Monday, QTime(18, 30)));
    const QImage image = m_view->grab().toImage();
    const QColor base = m_view->palette().color(QPalette::Base);
    // Takes the colour from the middle of a cell, away from its grid lines. Widget coordinates
    // serve as image pixels here, which holds at a device pixel ratio of 1.
    auto colourAt = [&](QDate day, QTime time) {
        return image.pixelColor(m_view->cellRect(QDateTime(day, time)).center());
    };
    QCOMPARE(colourAt(Monday, QTime(9, 0)), base);
    QCOMPARE(colourAt(Monday.addDays(4), QTime(16, 30)), base);
    QVERIFY(colourAt(Monday, QTime(8, 30)) != base);
    QVERIFY(colourAt(Monday, QTime(17, 0)) != base);
    // Saturday is no work day.
    QVERIFY(colourAt(Monday.addDays(5), QTime(10, 0)) != base);
    // The selection is drawn over the grid.
    QVERIFY(colourAt(Monday, QTime(18, 0)) != colourAt(Monday, QTime(19, 0)));
    // Two shaded cells without selection look alike, so the difference found just before comes
    // from the selection alone.
    QCOMPARE(colourAt(Monday, QTime(19, 0)), colourAt(Monday, QTime(8, 0)));
}

void TestSchedulerView::overlappingItemsSideBySide()
{
    // a and c do not meet each other, but both meet b, so the three form one cluster of two
    // columns. d meets nobody and is a cluster of its own.
    m_source->items = {timed("a", Monday, QTime(9, 0), QTime(10, 0)), timed("b", Monday, QTime(9, 30), QTime(11, 0)),
                       timed("c", Monday, QTime(10, 0), QTime(10, 30)), timed("d", Monday, QTime(14, 0), QTime(15, 0))};
    showView(SchedulerViewKind::Day, Monday);
    const QRect a = m_view->itemRect("a");
    const QRect b = m_view->itemRect("b");
    const QRect c = m_view->itemRect("c");
    const QRect d = m_view->itemRect("d");
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty() && !d.isEmpty());
    // a and b share the first cluster's two columns; c takes a's freed column.
    QVERIFY(a.right() < b.left());
    QCOMPARE(c.left(), a.left());
    QVERIFY(c.top() >= a.bottom());
    // The column may not divide evenly by two, hence the small tolerance.
    QVERIFY(qAbs(a.width() - b.width()) <= 2);
    // A lone item has the whole column.
    QVERIFY(d.width() > a.width() + b.width() - 4);
    // Heights follow the times: b is one and a half hours, a one.
    QVERIFY(qAbs(b.height() * 2 - a.height() * 3) <= 4);
    // An item starting on a step begins exactly at that step's cell.
    QCOMPARE(m_view->itemRect("b").top(), m_view->cellRect(QDateTime(Monday, QTime(9, 30))).top());
}

void TestSchedulerView::bandAndMonthPlacement()
{
    // The long bar covers Monday to Wednesday and meets the one-day bar on Tuesday, so the two
    // cannot share a row.
    m_source->items = {allDay("long", Monday, 3), allDay("one", Monday.addDays(1), 1),
                       timed("t", Monday, QTime(9, 0), QTime(10, 0))};
    showView(SchedulerViewKind::Week, Monday);
    const QRect longBar = m_view->itemRect("long");
    const QRect one = m_view->itemRect("one");
    // Serves only as the width of one day column; a bar wider than two of them must reach into its
    // third day.
    const QRect grid = m_view->cellRect(QDateTime(Monday, QTime(0, 0)));
    // All-day items lie in the band above the time grid; the shorter one below the longer one it meets.
    QVERIFY(longBar.bottom() < m_view->itemRect("t").top());
    QVERIFY(one.top() > longBar.top());
    QVERIFY(longBar.width() > 2 * grid.width());

    m_view->showView(SchedulerViewKind::Month, Monday);
    const QRect monthLong = m_view->itemRect("long");
    const QRect monthT = m_view->itemRect("t");
    QVERIFY(!monthLong.isEmpty());
    QVERIFY(!monthT.isEmpty());
    // Longest first: the three-day bar takes the top row on Monday, the timed item the row below it.
    QVERIFY(monthLong.bottom() < monthT.top());
    // In the month view a timed item stays inside the cell of its day.
    QVERIFY(m_view->cellRect(Monday.startOfDay()).contains(monthT));
}

// The item x lies on Monday from 9:00 to 10:00 in each row. The columns give the grip, the
// pointer's way in days and half-hour slots, and the times that must be reported.
void TestSchedulerView::dragItem_data()
{
    QTest::addColumn<QString>("grip"); // move, top, bottom
    QTest::addColumn<int>("dayDelta");
    QTest::addColumn<double>("slots");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Tells which signal must come: itemMoved when true, itemResized when false.
    QTest::addColumn<bool>("moved");
    const QDate d = Monday;
    QTest::newRow("move down two slots") << "move" << 0 << 2.0 << QDateTime(d, QTime(10, 0))
                                         << QDateTime(d, QTime(11, 0)) << true;
    // 1.4 slots are 42 minutes. 9:42 is nearer to 9:30 than to 10:00, so the item moves by one
    // step.
    QTest::newRow("move snaps to nearest step")
        << "move" << 0 << 1.4 << QDateTime(d, QTime(9, 30)) << QDateTime(d, QTime(10, 30)) << true;
    // Crossing columns and rows in one drag changes the day and the time together: Tuesday, one
    // slot earlier.
    QTest::newRow("move to next day, up one") << "move" << 1 << -1.0 << QDateTime(d.addDays(1), QTime(8, 30))
                                              << QDateTime(d.addDays(1), QTime(9, 30)) << true;
    QTest::newRow("stretch end") << "bottom" << 0 << 3.0 << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(11, 30))
                                 << false;
    // Four slots up would put the end at 8:00, before the start. It stops one step after the
    // start, at 9:30.
    QTest::newRow("end never before start plus a step")
        << "bottom" << 0 << -4.0 << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(9, 30)) << false;
    QTest::newRow("earlier start") << "top" << 0 << -2.0 << QDateTime(d, QTime(8, 0)) << QDateTime(d, QTime(10, 0))
                                   << false;
}

void TestSchedulerView::dragItem()
{
    QFETCH(QString, grip);
    QFETCH(int, dayDelta);
    // The name slots compiles only with Qt's keyword macros turned off; with them on, the word is
    // a macro that expands to nothing.
    QFETCH(double, slots);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, moved);
    m_source->items = {timed("x", Monday, QTime(9, 0), QTime(10, 0))};
    showView(SchedulerViewKind::Week, Monday);
    QSignalSpy movedSpy(m_view, &SchedulerView::itemMoved);
    QSignalSpy resizedSpy(m_view, &SchedulerView::itemResized);

    const QRect r = m_view->itemRect("x");
    // The edge grips are taken one pixel inside the item, so that the press still falls on it.
    const QPoint from = grip == "top"      ? QPoint(r.center().x(), r.top() + 1)
                        : grip == "bottom" ? QPoint(r.center().x(), r.bottom() - 1)
                                           : r.center();
    const QRect slot = m_view->cellRect(QDateTime(Monday, QTime(9, 0)));
    // Measured from left edge to left edge, so that borders or gaps between the columns are
    // counted too.
    const int columnWidth = m_view->cellRect(QDateTime(Monday.addDays(1), QTime(9, 0))).left() - slot.left();
    // The way is relative to the press point, so the same sum works for the middle and for both
    // edges. int() cuts off the fraction of a pixel.
    const QPoint to = from + QPoint(dayDelta * columnWidth, int(slots * slot.height()));
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view, from + (to - from) / 2);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);

    QSignalSpy& spy = moved ? movedSpy : resizedSpy;
    QCOMPARE(spy.size(), 1);
    // The other signal must stay silent: a resize is not also reported as a move.
    QCOMPARE((moved ? resizedSpy : movedSpy).size(), 0);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("x"));
    QCOMPARE(spy.first().at(1).toDateTime(), start);
    QCOMPARE(spy.first().at(2).toDateTime(), end);
}

void TestSchedulerView::dragInMonthMovesByDays()
{
    // 9:15 and 9:45 lie off the half-hour step, so any rounding to steps would show in the result.
    SchedulerItem item = timed("m", Monday, QTime(9, 15), QTime(9, 45));
    m_source->items = {item};
    m_view->showView(SchedulerViewKind::Month, Monday);
    QSignalSpy moved(m_view, &SchedulerView::itemMoved);
    const QPoint from = m_view->itemRect("m").center();
    // Nine days on is Wednesday of the next week: one row down and two columns right.
    const QPoint to = m_view->cellRect(Monday.addDays(9).startOfDay()).center();
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    QCOMPARE(moved.size(), 1);
    // The time of day is kept.
    QCOMPARE(moved.first().at(1).toDateTime(), QDateTime(Monday.addDays(9), QTime(9, 15)));
    QCOMPARE(moved.first().at(2).toDateTime(), QDateTime(Monday.addDays(9), QTime(9, 45)));

    // A click without moving changes nothing.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, from);
    // The source was not changed by the drag, so the item still lies at its old place and this
    // click hits it.
    QCOMPARE(moved.size(), 1);
}

void TestSchedulerView::selectByMouseAndKeyboard()
{
    showView(SchedulerViewKind::WorkWeek, Monday);
    QSignalSpy selection(m_view, &SchedulerView::selectionChanged);
    // The drag starts and ends in cell centres. Cells are half an hour high, so these are the
    // 10:00 and the 11:00 cell of Tuesday.
    const QPoint from = m_view->cellRect(QDateTime(Monday.addDays(1), QTime(10, 0))).center();
    const QPoint to = m_view->cellRect(QDateTime(Monday.addDays(1), QTime(11, 0))).center();
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    QVERIFY(!selection.isEmpty());
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(1), QTime(10, 0)));
    // The cell under the release counts in full: the 11:00 cell ends at 11:30.
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday.addDays(1), QTime(11, 30)));

    // Shift+Down grows from the anchor; a plain arrow moves a single step; Right goes to the next shown day.
    QTest::keyClick(m_view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday.addDays(1), QTime(12, 0)));
    QTest::keyClick(m_view, Qt::Key_Down);
    // The plain arrow goes on from the moving end, not from the anchor: the last step was 11:30 to
    // 12:00, so the next one starts at 12:00. The selection shrinks back to one step.
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(1), QTime(12, 0)));
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday.addDays(1), QTime(12, 30)));
    QTest::keyClick(m_view, Qt::Key_Right);
    // Right keeps the time and changes only the day.
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(2), QTime(12, 0)));

    // Enter on empty time asks for a new item in the selection.
    QSignalSpy created(m_view, &SchedulerView::newRequested);
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().at(0).toDateTime(), QDateTime(Monday.addDays(2), QTime(12, 0)));
    QCOMPARE(created.first().at(1).toDateTime(), QDateTime(Monday.addDays(2), QTime(12, 30)));
    // The arguments are start, end, all-day and, as timeMenuCommands() shows, recurring.
    QCOMPARE(created.first().at(2).toBool(), false);

    // In the month view arrows move by days and weeks.
    m_view->showView(SchedulerViewKind::Month, Monday);
    // The third argument marks whole days. The selection is Monday alone, since its end is
    // Tuesday's midnight.
    m_view->setSelection(Monday.startOfDay(), Monday.addDays(1).startOfDay(), true);
    QTest::keyClick(m_view, Qt::Key_Down);
    // One row down is seven days, and the selection stays a whole-day one.
    QCOMPARE(m_view->selectionStart(), Monday.addDays(7).startOfDay());
    QVERIFY(m_view->isSelectionAllDay());
}

void TestSchedulerView::keyboardBetweenItems()
{
    // Given out of order on purpose: the keys have to follow the time, a, b, c, and not the order
    // of the list.
    m_source->items = {timed("b", Monday, QTime(11, 0), QTime(12, 0)), timed("a", Monday, QTime(9, 0), QTime(10, 0)),
                       timed("c", Monday.addDays(1), QTime(8, 0), QTime(9, 0))};
    showView(SchedulerViewKind::Week, Monday);
    m_view->setFocus();
    QSignalSpy opened(m_view, &SchedulerView::openRequested);
    QSignalSpy deleted(m_view, &SchedulerView::deleteRequested);

    // Ctrl with an arrow reaches the items from the time cells; the arrows go on between them.
    QTest::keyClick(m_view, Qt::Key_Down, Qt::ControlModifier);
    // No item was current before, so the first one in time is taken.
    QCOMPARE(m_view->currentItemId(), QStringLiteral("a"));
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(m_view->currentItemId(), QStringLiteral("b"));
    QTest::keyClick(m_view, Qt::Key_Right);
    // Between items the arrows know no direction on screen: Down and Right both go to the next
    // item in time, even onto another day, and Up and Left both go back.
    QCOMPARE(m_view->currentItemId(), QStringLiteral("c"));
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(m_view->currentItemId(), QStringLiteral("b"));
    QTest::keyClick(m_view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(m_view->currentItemId(), QStringLiteral("a"));

    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("a"));
    // The flag tells whether the whole series is to be opened; itemMenuCommands() expects true for
    // "Edit Series".
    QCOMPARE(opened.first().at(1).toBool(), false);
    QTest::keyClick(m_view, Qt::Key_Delete);
    // The view only asks for the deletion. The item is still in the source and stays current,
    // which is why Escape is needed next.
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().at(0).toString(), QStringLiteral("a"));

    // Escape leaves the items; Delete then concerns nothing.
    QTest::keyClick(m_view, Qt::Key_Escape);
    QVERIFY(m_view->currentItemId().isEmpty());
    QTest::keyClick(m_view, Qt::Key_Delete);
    // Still one request: Delete without a current item asks for nothing.
    QCOMPARE(deleted.size(), 1);
}

void TestSchedulerView::subjectInPlace()
{
    m_source->items = {timed("a", Monday, QTime(9, 0), QTime(10, 0), QStringLiteral("Old"))};
    showView(SchedulerViewKind::Day, Monday);
    QSignalSpy edited(m_view, &SchedulerView::subjectEdited);
    // F2 works on the current item, so one has to be set first.
    m_view->setCurrentItem("a");
    QTest::keyClick(m_view, Qt::Key_F2);
    // Null while no subject is being edited, which the test uses to see whether the editor is
    // open.
    QLineEdit* editor = m_view->subjectEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Old"));
    // The old text is selected so that typing replaces it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Dentist"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().at(1).toString(), QStringLiteral("Dentist"));
    // Return both reports the new text and closes the editor.
    QVERIFY(!m_view->subjectEditor());

    // Escape drops the edit.
    QTest::keyClick(m_view, Qt::Key_F2);
    // The item stayed current after the first edit, so F2 opens an editor again without a new
    // selection.
    QVERIFY(m_view->subjectEditor());
    QTest::keyClicks(m_view->subjectEditor(), QStringLiteral("x"));
    QTest::keyClick(m_view->subjectEditor(), Qt::Key_Escape);
    QVERIFY(!m_view->subjectEditor());
    // The letter typed before Escape must not be reported, so the count stays at one.
    QCOMPARE(edited.size(), 1);
}

void TestSchedulerView::itemMenuCommands_data()
{
    QTest::addColumn<bool>("recurring");
    QTest::addColumn<QString>("path");
    // The key under which itemMenuCommands() finds the spy that must have fired.
    QTest::addColumn<QString>("signal");
    // What the signal's second argument must be; an invalid QVariant means that it is not checked.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("open") << false << "&Open"
                          << "open" << QVariant(false);
    QTest::newRow("edit series") << true << "Edit Se&ries"
                                 << "open" << QVariant(true);
    // The value is the entry's position in the submenu counted from 0 at Free, so Tentative is 1
    // and Out of Office in the next row is 3.
    QTest::newRow("tentative") << false << "S&how Time As/&Tentative"
                               << "showAs" << QVariant(1);
    QTest::newRow("out of office") << false << "S&how Time As/&Out of Office"
                                   << "showAs" << QVariant(3);
    QTest::newRow("label personal") << false << "&Label/Personal"
                                    << "label" << QVariant(6610596u);
    // Choosing None still sends a value, 0x20000000, which stands for an item without a label.
    QTest::newRow("label none") << false << "&Label/None"
                                << "label" << QVariant(0x20000000u);
    QTest::newRow("delete") << false << "&Delete"
                            << "delete" << QVariant();
}

void TestSchedulerView::itemMenuCommands()
{
    QFETCH(bool, recurring);
    QFETCH(QString, path);
    QFETCH(QString, signal);
    QFETCH(QVariant, value);
    SchedulerItem item = timed("a", Monday, QTime(9, 0), QTime(10, 0));
    item.recurring = recurring;
    // The value of the label "Important", whose entry must therefore be checked in the menu.
    item.labelColor = 8689404;
    m_source->items = {item};
    showView(SchedulerViewKind::Day, Monday);
    QSignalSpy opened(m_view, &SchedulerView::openRequested);
    QSignalSpy showAs(m_view, &SchedulerView::showTimeAsRequested);
    QSignalSpy label(m_view, &SchedulerView::labelRequested);
    QSignalSpy deleted(m_view, &SchedulerView::deleteRequested);

    // The menu is built but not opened, so no event loop blocks the test and the actions can be
    // triggered by hand.
    const auto menu = m_view->createContextMenu(m_view->itemRect("a").center());
    // Only a recurring item offers the series, right after Open.
    QCOMPARE(actionTexts(menu.get()), recurring
                                          ? QStringList({"&Open", "Edit Se&ries", "S&how Time As", "&Label", "&Delete"})
                                          : QStringList({"&Open", "S&how Time As", "&Label", "&Delete"}));
    QCOMPARE(actionTexts(findAction(menu.get(), "S&how Time As")->menu()),
             QStringList({"&Free", "&Tentative", "&Busy", "&Out of Office"}));
    // One entry for each of the scheduler's labels, None included.
    QCOMPARE(actionTexts(findAction(menu.get(), "&Label")->menu()).size(), 11);
    // The item's own state is checked.
    QVERIFY(findAction(menu.get(), "S&how Time As/&Busy")->isChecked());
    QVERIFY(findAction(menu.get(), "&Label/Important")->isChecked());

    // The path leads through the submenus; a misspelt one gives null and stops the test here.
    QAction* action = findAction(menu.get(), path);
    QVERIFY(action);
    action->trigger();
    const QHash<QString, QSignalSpy*> spies{
        {"open", &opened}, {"showAs", &showAs}, {"label", &label}, {"delete", &deleted}};
    // Walks through all four spies, so a command that also fires a second signal fails as well.
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->size(), it.key() == signal ? 1 : 0);
    const QList<QVariant> args = spies.value(signal)->first();
    QCOMPARE(args.at(0).toString(), QStringLiteral("a"));
    // Compared as text, so that it does not matter whether a number arrives as signed, unsigned or
    // an enum's integer.
    if (value.isValid())
        QCOMPARE(args.at(1).toString(), value.toString());
}

void TestSchedulerView::timeMenuCommands()
{
    showView(SchedulerViewKind::Week, Monday);
    QSignalSpy created(m_view, &SchedulerView::newRequested);
    const QPoint pos = m_view->cellRect(QDateTime(Monday.addDays(3), QTime(15, 0))).center();
    // A position on empty time gives the time menu, not the item menu, and building it already
    // moves the selection there.
    auto menu = m_view->createContextMenu(pos);
    QCOMPARE(actionTexts(menu.get()), QStringList({"&New Event", "New All Day &Event", "New &Recurring Event",
                                                   "Go to This &Day", "T&oday", "Go &to Date..."}));
    // The menu selected the slot under the mouse.
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(3), QTime(15, 0)));

    findAction(menu.get(), "&New Event")->trigger();
    findAction(menu.get(), "New All Day &Event")->trigger();
    findAction(menu.get(), "New &Recurring Event")->trigger();
    QCOMPARE(created.size(), 3);
    QCOMPARE(created.at(0).at(0).toDateTime(), QDateTime(Monday.addDays(3), QTime(15, 0)));
    QCOMPARE(created.at(0).at(1).toDateTime(), QDateTime(Monday.addDays(3), QTime(15, 30)));
    QCOMPARE(created.at(0).at(2).toBool(), false);
    // The all-day command widens the selected half hour to its whole day, from Thursday 00:00 to
    // Friday 00:00.
    QCOMPARE(created.at(1).at(0).toDateTime(), Monday.addDays(3).startOfDay());
    QCOMPARE(created.at(1).at(1).toDateTime(), Monday.addDays(4).startOfDay());
    QCOMPARE(created.at(1).at(2).toBool(), true);
    // The fourth argument is the recurring flag, set only by the third command.
    QCOMPARE(created.at(2).at(3).toBool(), true);

    findAction(menu.get(), "Go to This &Day")->trigger();
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Day);
    QCOMPARE(m_view->shownDays(), QList<QDate>{Monday.addDays(3)});

    // The view has changed since, so a new menu is made; Thursday is now the only column.
    menu = m_view->createContextMenu(m_view->cellRect(QDateTime(Monday.addDays(3), QTime(9, 0))).center());
    findAction(menu.get(), "T&oday")->trigger();
    // Today is taken from the clock given to the view, not from the system.
    QCOMPARE(m_view->shownDays(), QList<QDate>{m_now.date()});
}

void TestSchedulerView::goToDateDialog()
{
    showView(SchedulerViewKind::Day, Monday);
    bool answered = false;
    // trigger() below does not return until the dialog is closed, so the answer has to be queued
    // beforehand. The zero timer fires as soon as the dialog's own event loop runs.
    QTimer::singleShot(0, this, [&answered] {
        auto* dialog = qobject_cast<SchedulerGoToDateDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QDateEdit*>("DateEdit")->setDate(QDate(2027, 3, 3));
        // Index 3 is "Month View" in the order that goToDateDialogNewViews() checks.
        dialog->findChild<QComboBox*>("ViewCombo")->setCurrentIndex(3);
        answered = true;
        dialog->accept();
    });
    const auto menu = m_view->createContextMenu(m_view->cellRect(QDateTime(Monday, QTime(9, 0))).center());
    findAction(menu.get(), "Go &to Date...")->trigger();
    // Shows that the lambda really found the dialog; without it the checks below would not say why
    // they failed.
    QVERIFY(answered);
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Month);
    QCOMPARE(m_view->shownDays().first(), QDate(2027, 3, 1));
    // The month starts at its first week, but the selection goes to the date that was typed.
    QCOMPARE(m_view->selectionStart(), QDate(2027, 3, 3).startOfDay());
}

void TestSchedulerView::goToDateDialogNewViews_data()
{
    // The row is an index into the dialog's list of views.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("count");
    // 3 March 2027 is a Wednesday.
    QTest::newRow("time grid") << 4 << int(SchedulerViewKind::TimeGrid) << QDate(2027, 3, 1) << 5;
    QTest::newRow("year") << 5 << int(SchedulerViewKind::Year) << QDate(2027, 1, 1) << 365;
}

void TestSchedulerView::goToDateDialogNewViews()
{
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(QDate, first);
    QFETCH(int, count);
    showView(SchedulerViewKind::Day, Monday);
    // Filled inside the lambda and compared after the dialog has closed, because a failed QCOMPARE
    // in the lambda would only leave the lambda, before it accepts the dialog.
    QStringList offered;
    QTimer::singleShot(0, this, [&offered, row] {
        auto* dialog = qobject_cast<SchedulerGoToDateDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* combo = dialog->findChild<QComboBox*>("ViewCombo");
        for (int i = 0; i < combo->count(); ++i)
            offered.append(combo->itemText(i));
        dialog->findChild<QDateEdit*>("DateEdit")->setDate(QDate(2027, 3, 3));
        combo->setCurrentIndex(row);
        dialog->accept();
    });
    const auto menu = m_view->createContextMenu(m_view->cellRect(QDateTime(Monday, QTime(9, 0))).center());
    findAction(menu.get(), "Go &to Date...")->trigger();
    QCOMPARE(offered,
             QStringList({"Day View", "Work Week View", "Week View", "Month View", "Time Grid View", "Year View"}));
    QCOMPARE(m_view->viewKind(), SchedulerViewKind(kind));
    // Changing to the time grid shows the work week around the date, here from Monday the 1st.
    // That differs from goToDate() within the time grid, where the date itself becomes the first
    // column.
    QCOMPARE(m_view->shownDays().first(), first);
    QCOMPARE(m_view->shownDays().size(), count);
    QVERIFY(m_view->shownDays().contains(m_view->selectionStart().date()));
    QCOMPARE(m_view->selectionStart().date(), QDate(2027, 3, 3));
}

void TestSchedulerView::timeGridPlacement()
{
    const QDate tue = Monday.addDays(1);
    const QDate wed = Monday.addDays(2);
    // One item for each rule: a, b and c overlap, d lies on the next day, "early" starts before
    // the work hours, f lasts all day and "sat" falls on a day that is not shown.
    m_source->items = {timed("a", Monday, QTime(9, 0), QTime(10, 0)),
                       timed("b", Monday, QTime(9, 30), QTime(11, 0)),
                       timed("c", Monday, QTime(10, 0), QTime(10, 30)),
                       timed("d", tue, QTime(14, 0), QTime(15, 0)),
                       timed("early", wed, QTime(6, 30), QTime(7, 0)),
                       allDay("f", Monday.addDays(3), 1),
                       timed("sat", Monday.addDays(5), QTime(10, 0), QTime(11, 0))};
    m_view->showView(SchedulerViewKind::TimeGrid, wed);
    QCOMPARE(m_view->shownDays().size(), 5);
    // The work hours 8 to 18, widened to the early item's hour.
    QCOMPARE(m_view->timelineFirstHour(), 6);
    // The end stays at 18, because no shown item runs later.
    QCOMPARE(m_view->timelineLastHour(), 18);

    const QRect a = m_view->itemRect("a");
    const QRect b = m_view->itemRect("b");
    const QRect c = m_view->itemRect("c");
    const QRect d = m_view->itemRect("d");
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty() && !d.isEmpty());
    // Hours run across: a starts where 9:00 is, b half an hour later; lengths follow the times.
    QCOMPARE(a.left(), m_view->cellRect(QDateTime(Monday, QTime(9, 0))).left());
    QVERIFY(b.left() > a.left());
    // a lasts an hour and c half an hour, so a is twice as wide; b with its hour and a half is
    // three halves of a.
    QVERIFY(qAbs(a.width() - 2 * c.width()) <= 3);
    QVERIFY(qAbs(2 * b.width() - 3 * a.width()) <= 3);
    // Overlapping items stack in rows; c fits after a in a's row.
    QVERIFY(b.top() > a.bottom());
    // Only start and length go across; the row is what tells overlapping items apart.
    QCOMPARE(c.top(), a.top());
    QVERIFY(c.left() > a.right());
    // Days lie side by side: Tuesday's item right of Monday's.
    QVERIFY(d.left() > b.right());
    QCOMPARE(d.left(), m_view->cellRect(QDateTime(tue, QTime(14, 0))).left());
    // An all-day item covers its day's hours; items of days not shown are not drawn.
    const QRect f = m_view->itemRect("f");
    const int thuFrom = m_view->cellRect(QDateTime(Monday.addDays(3), QTime(6, 0))).left();
    // Each day shows 6:00 to 18:00, so its last half-hour cell starts at 17:30.
    const int thuTo = m_view->cellRect(QDateTime(Monday.addDays(3), QTime(17, 30))).right();
    QVERIFY(qAbs(f.left() - thuFrom) <= 2);
    QVERIFY(qAbs(f.right() - thuTo) <= 2);
    // An empty rectangle means that the item is not drawn.
    QVERIFY(m_view->itemRect("sat").isEmpty());
    // Makes the view paint itself once with all these items.
    QVERIFY(!m_view->grab().isNull());

    // The day view comes back scrolled to the hours it showed before.
    showView(SchedulerViewKind::Day, Monday);
    // Taken before the switch, for comparison after the way through the time grid and back; no
    // scrolling call comes in between.
    const int sevenTop = m_view->cellRect(QDateTime(Monday, QTime(7, 0))).top();
    m_view->showView(SchedulerViewKind::TimeGrid, Monday);
    m_view->showView(SchedulerViewKind::Day, Monday);
    QCOMPARE(m_view->cellRect(QDateTime(Monday, QTime(7, 0))).top(), sevenTop);
}

void TestSchedulerView::timeGridSelectionAndKeys()
{
    m_view->setWorkDays({1, 3, 5});
    m_view->showView(SchedulerViewKind::TimeGrid, Monday);
    QCOMPARE(m_view->shownDays(), QList<QDate>({Monday, Monday.addDays(2), Monday.addDays(4)}));
    m_view->setFocus();
    QTest::mouseClick(m_view, Qt::LeftButton, {}, m_view->cellRect(QDateTime(Monday, QTime(10, 0))).center());
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday, QTime(10, 0)));
    // A click selects one step of half an hour.
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday, QTime(10, 30)));
    QVERIFY(!m_view->isSelectionAllDay());

    // Left and right step through the time, Shift widens, up and down go to the shown day before or after.
    QTest::keyClick(m_view, Qt::Key_Right);
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday, QTime(10, 30)));
    QTest::keyClick(m_view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday, QTime(10, 30)));
    // Shift keeps the start at 10:30 and moves the end one step on.
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday, QTime(11, 30)));
    QTest::keyClick(m_view, Qt::Key_Down);
    // Down goes from the moving end, the step at 11:00, to the next shown day. Tuesday is no work
    // day here, so that is Wednesday. The selection becomes a single step again.
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(2), QTime(11, 0)));
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday.addDays(2), QTime(11, 30)));
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday, QTime(11, 0)));

    // Not past the hours shown.
    m_view->setSelection(QDateTime(Monday, QTime(17, 30)), QDateTime(Monday, QTime(18, 0)));
    // 17:30 to 18:00 is the last step shown. Right must leave it there and neither scroll on nor
    // jump to the next day.
    QTest::keyClick(m_view, Qt::Key_Right);
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday, QTime(17, 30)));

    // A drag selects the steps it crosses; the selection is drawn under the pointer.
    const QPoint from = m_view->cellRect(QDateTime(Monday.addDays(4), QTime(13, 0))).center();
    const QPoint to = m_view->cellRect(QDateTime(Monday.addDays(4), QTime(14, 30))).center();
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    QCOMPARE(m_view->selectionStart(), QDateTime(Monday.addDays(4), QTime(13, 0)));
    // As in the day views, the cell under the release, 14:30 to 15:00, is included.
    QCOMPARE(m_view->selectionEnd(), QDateTime(Monday.addDays(4), QTime(15, 0)));
    const QImage image = m_view->grab().toImage();
    // Both probes lie at the same height near the cell's lower edge, one inside the selected hours
    // and one outside, so only the selection can make them differ.
    const QPoint below(from.x(), m_view->cellRect(QDateTime(Monday.addDays(4), QTime(13, 0))).bottom() - 3);
    const QPoint outside(m_view->cellRect(QDateTime(Monday.addDays(4), QTime(16, 0))).center().x(), below.y());
    QVERIFY(image.pixelColor(below) != image.pixelColor(outside));

    QSignalSpy created(m_view, &SchedulerView::newRequested);
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().at(0).toDateTime(), QDateTime(Monday.addDays(4), QTime(13, 0)));

    // The work days decide the days shown.
    m_view->setWorkDays({2, 4});
    // The columns change at once, without another call of showView().
    QCOMPARE(m_view->shownDays(), QList<QDate>({Monday.addDays(1), Monday.addDays(3)}));
}

void TestSchedulerView::timeGridItems()
{
    SchedulerItem trip = allDay("t", Monday.addDays(1), 2);
    trip.subject = QStringLiteral("Trip");
    m_source->items = {timed("b", Monday, QTime(11, 0), QTime(12, 0)),
                       timed("a", Monday, QTime(9, 0), QTime(10, 0), QStringLiteral("Dentist")), trip};
    m_view->showView(SchedulerViewKind::TimeGrid, Monday);
    m_view->setFocus();
    QSignalSpy opened(m_view, &SchedulerView::openRequested);
    QSignalSpy deleted(m_view, &SchedulerView::deleteRequested);

    QTest::mouseClick(m_view, Qt::LeftButton, {}, m_view->itemRect("b").center());
    QCOMPARE(m_view->currentItemId(), QStringLiteral("b"));
    QTest::keyClick(m_view, Qt::Key_Left);
    // Left goes back in time from b at 11:00 to a at 9:00, although b comes first in the list.
    QCOMPARE(m_view->currentItemId(), QStringLiteral("a"));
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("a"));
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().at(0).toString(), QStringLiteral("a"));
    // A double click opens an item just as Return does.
    QTest::mouseDClick(m_view, Qt::LeftButton, {}, m_view->itemRect("t").center());
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().at(0).toString(), QStringLiteral("t"));

    // Dragging a bar along the hours moves the item by whole steps.
    QSignalSpy moved(m_view, &SchedulerView::itemMoved);
    const QRect b = m_view->itemRect("b");
    // The width of an hour is measured, since it follows from the view's width and the number of
    // days.
    const int hour = m_view->cellRect(QDateTime(Monday, QTime(12, 0))).left() -
                     m_view->cellRect(QDateTime(Monday, QTime(11, 0))).left();
    QTest::mousePress(m_view, Qt::LeftButton, {}, b.center());
    QTest::mouseMove(m_view, b.center() + QPoint(hour / 2, 0));
    QTest::mouseMove(m_view, b.center() + QPoint(hour, 0));
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, b.center() + QPoint(hour, 0));
    // Two moves and a release make one signal: nothing is reported while the drag goes on.
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().at(1).toDateTime(), QDateTime(Monday, QTime(12, 0)));
    // Start and end move by the same hour, so the length is kept.
    QCOMPARE(moved.first().at(2).toDateTime(), QDateTime(Monday, QTime(13, 0)));

    // A bar tells its subject and time in a tooltip.
    const QPoint over = m_view->itemRect("a").center();
    // The event is sent directly, so the test need not hover and wait for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, over, m_view->mapToGlobal(over));
    QApplication::sendEvent(m_view, &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("Dentist\n2026-12-14 09:00 - 10:00"));
    QToolTip::hideText();

    // The item menu and the accessible items are those of the other views.
    const auto menu = m_view->createContextMenu(m_view->itemRect("t").center());
    QCOMPARE(actionTexts(menu.get()), QStringList({"&Open", "S&how Time As", "&Label", "&Delete"}));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_view);
    QCOMPARE(iface->childCount(), 3);
    // The children are ordered by time: a is the first child although it is the second item in the
    // list.
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Dentist, 2026-12-14 09:00 - 10:00"));
    const QRect r = iface->child(2)->rect();
    // Only the sizes are compared, because the accessible rectangle is in screen coordinates and
    // itemRect() in those of the widget.
    QCOMPARE(r.size(), m_view->itemRect("t").size());
    // t is the item the menu above was made for.
    QVERIFY(iface->child(2)->state().selected);
}

void TestSchedulerView::timeGridZoomAndScroll()
{
    m_source->items = {timed("a", Monday.addDays(2), QTime(9, 0), QTime(10, 0))};
    m_view->showView(SchedulerViewKind::TimeGrid, Monday);
    // The view offers no getter for this bar, so it is looked up by its orientation among the
    // children.
    QScrollBar* across = nullptr;
    for (QScrollBar* bar : m_view->findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Horizontal)
            across = bar;
    }
    QVERIFY(across);
    QVERIFY(across->isVisible());
    // Without zoom the days just fill the width, so there is nothing to scroll.
    QCOMPARE(across->maximum(), 0);
    const QRect before = m_view->itemRect("a");

    // Ctrl+wheel over the item stretches the hours around it; the item stays under the pointer.
    const QPoint over = before.center();
    // Builds the event by hand, since the modifiers decide what the wheel does. A delta of 120 is
    // one notch, and a positive one turns away from the user.
    auto wheel = [this](const QPoint& pos, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(pos, m_view->mapToGlobal(pos), {}, QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view, &event);
    };
    wheel(over, 3 * 120, Qt::ControlModifier);
    QVERIFY(m_view->timelineZoom() > 1.9);
    const QRect zoomed = m_view->itemRect("a");
    // Checked in whole numbers: 19/10 stands for the factor 1.9 above.
    QVERIFY(zoomed.width() > before.width() * 19 / 10);
    // Zooming keeps the moment under the pointer in place, so the pointer must still be between
    // the item's edges.
    QVERIFY(zoomed.left() <= over.x() && zoomed.right() >= over.x());
    QVERIFY(across->maximum() > 0);
    // Moments still map to the place they are drawn.
    QCOMPARE(m_view->cellRect(QDateTime(Monday.addDays(2), QTime(9, 0))).left(), zoomed.left());

    // Shift+wheel scrolls across; the bar follows.
    const int scrolled = across->value();
    wheel(over, -120, Qt::ShiftModifier);
    // Turning the wheel towards the user moves on to later hours.
    QVERIFY(across->value() > scrolled);
    // What the bar gains, the item loses in its position, pixel by pixel.
    QCOMPARE(m_view->itemRect("a").left(), zoomed.left() - (across->value() - scrolled));
    // Zooming out ends at the width that fits the days, where nothing scrolls.
    wheel(over, -20 * 120, Qt::ControlModifier);
    // Twenty notches are far more than the three zoomed in, so this checks the lower limit. The
    // limit is reached exactly, and the item gets its old rectangle back.
    QCOMPARE(m_view->timelineZoom(), 1.0);
    QCOMPARE(across->maximum(), 0);
    QCOMPARE(m_view->itemRect("a"), before);
    // Other views have no scrolling across.
    m_view->showView(SchedulerViewKind::Week, Monday);
    QVERIFY(!across->isVisible());
}

void TestSchedulerView::monthMoreItemsOpensDay()
{
    const QDate day = Monday.addDays(2);
    // Eight half-hour items on one day, from 9:00 to 16:30, are more than a month cell of this
    // window can hold.
    for (int i = 0; i < 8; ++i)
        m_source->items.append(timed(QString::number(i), day, QTime(9 + i, 0), QTime(9 + i, 30)));
    // A neighbour with a single item, which must not get the mark for more items.
    m_source->items.append(timed("other", day.addDays(1), QTime(9, 0), QTime(10, 0)));
    m_view->showView(SchedulerViewKind::Month, day);
    const QRect more = m_view->moreItemsRect(day);
    QVERIFY(!more.isEmpty());
    QVERIFY(m_view->cellRect(day.startOfDay()).contains(more));
    QVERIFY(m_view->moreItemsRect(day.addDays(1)).isEmpty());
    // Items that do not fit have an empty rectangle. How many depends on the height of the rows,
    // so only "at least one" is required.
    int hidden = 0;
    for (int i = 0; i < 8; ++i)
        hidden += m_view->itemRect(QString::number(i)).isEmpty() ? 1 : 0;
    QVERIFY(hidden > 0);

    QSignalSpy shown(m_view, &SchedulerView::shownDaysChanged);
    QTest::mouseMove(m_view, more.center());
    // The pointer shape tells that the mark can be clicked.
    QCOMPARE(m_view->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(m_view, Qt::LeftButton, {}, more.center());
    // The day view of that day, with the day selected.
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Day);
    QCOMPARE(m_view->shownDays(), QList<QDate>{day});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(m_view->selectionStart(), day.startOfDay());
    QVERIFY(m_view->isSelectionAllDay());
    // "other" lies on the next day and is gone; the items that were hidden are all back.
    QCOMPARE(m_view->shownItems().size(), 8);
    // The items lie between 9:00 and 16:30; starting at 8:00 brings all of them into the window.
    m_view->scrollToTime(QTime(8, 0));
    for (int i = 0; i < 8; ++i)
        QVERIFY2(!m_view->itemRect(QString::number(i)).isEmpty(), qPrintable(QString::number(i)));
}

void TestSchedulerView::yearPlacement()
{
    // 30 March to 2 April crosses into April: one bar in each month's row.
    m_source->items = {allDay("trip", QDate(2026, 3, 30), 4),
                       timed("x", QDate(2026, 3, 31), QTime(9, 0), QTime(10, 0))};
    // Eight items on 7 July, one hour each from 8:00 on, to overfill a single year cell.
    for (int i = 0; i < 8; ++i)
        m_source->items.append(
            timed(QStringLiteral("busy%1").arg(i), QDate(2026, 7, 7), QTime(8 + i, 0), QTime(9 + i, 0)));
    m_view->showView(SchedulerViewKind::Year, Monday);
    // For an item drawn in several pieces this is the first one, here the part in March.
    const QRect trip = m_view->itemRect("trip");
    const QRect march30 = m_view->cellRect(QDate(2026, 3, 30).startOfDay());
    const QRect march31 = m_view->cellRect(QDate(2026, 3, 31).startOfDay());
    const QRect april1 = m_view->cellRect(QDate(2026, 4, 1).startOfDay());
    // Months are rows, days are columns.
    QCOMPARE(march30.top(), march31.top());
    QVERIFY(april1.top() > march30.bottom());
    // 1 April stands in the first day columns, 30 March near the end of its row.
    QVERIFY(april1.left() < march30.left());
    // The first piece covers 30 and 31 March; the longer item first, the timed one below it.
    QVERIFY(march30.contains(trip.topLeft()));
    QVERIFY(march31.contains(trip.topRight()));
    const QRect x = m_view->itemRect("x");
    QVERIFY(march31.contains(x));
    // The timed item is drawn in the row under the bar, not over it.
    QVERIFY(x.top() > trip.bottom());
    // Days that a month lacks are no cells.
    QVERIFY(m_view->cellRect(QDateTime(QDate(2026, 2, 28), QTime(12, 0))).isValid());
    // A crowded day shows what fits; the rest stay in the list, marked on the day.
    int drawn = 0;
    for (int i = 0; i < 8; ++i)
        drawn += m_view->itemRect(QStringLiteral("busy%1").arg(i)).isEmpty() ? 0 : 1;
    // The number that fits depends on the height of a month's row, so only its limits are checked.
    QVERIFY(drawn >= 1);
    QVERIFY(drawn < 8);
    // trip, x and the eight busy items: the list holds those without room as well.
    QCOMPARE(m_view->shownItems().size(), 10);

    // Today (16 December) is framed.
    const QImage image = m_view->grab().toImage();
    const QRect today = m_view->cellRect(Now);
    // One pixel in from the corner lies on the frame; the same spot of the next day, checked after
    // it, must not have that colour.
    QCOMPARE(image.pixelColor(today.topLeft() + QPoint(1, 1)), m_view->palette().color(QPalette::Highlight));
    QVERIFY(image.pixelColor(m_view->cellRect(Now.addDays(1)).topLeft() + QPoint(1, 1)) !=
            m_view->palette().color(QPalette::Highlight));
}

void TestSchedulerView::yearSelectionAndKeys()
{
    m_view->showView(SchedulerViewKind::Year, Monday);
    m_view->setFocus();
    QTest::mouseClick(m_view, Qt::LeftButton, {}, m_view->cellRect(QDate(2026, 5, 7).startOfDay()).center());
    QCOMPARE(m_view->selectionStart(), QDate(2026, 5, 7).startOfDay());
    // In the year a click selects a whole day, with the next midnight as its end.
    QCOMPARE(m_view->selectionEnd(), QDate(2026, 5, 8).startOfDay());
    QVERIFY(m_view->isSelectionAllDay());
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::ShiftModifier,
                      m_view->cellRect(QDate(2026, 5, 9).startOfDay()).center());
    // The range runs from the first click to the 9th inclusive, so it ends at midnight of the
    // 10th.
    QCOMPARE(m_view->selectionEnd(), QDate(2026, 5, 10).startOfDay());

    // One key press and the day that must be selected after it.
    struct Step
    {
        Qt::Key key;
        QDate day;
    };
    // Left and right by days, up and down by months; leaving the year shows the next one.
    m_view->setSelection(QDate(2026, 1, 31).startOfDay(), QDate(2026, 2, 1).startOfDay(), true);
    // Each step starts from the day before it. Down from 31 January stops at 28 February, the
    // month's last day. Up from 1 March gives 1 February: the day number comes from the current
    // day, not from the 31st where it began. The last Up leaves January for December of the year
    // before.
    const QList<Step> steps{{Qt::Key_Down, QDate(2026, 2, 28)},
                            {Qt::Key_Right, QDate(2026, 3, 1)},
                            {Qt::Key_Up, QDate(2026, 2, 1)},
                            {Qt::Key_Left, QDate(2026, 1, 31)},
                            {Qt::Key_Up, QDate(2025, 12, 31)}};
    for (const Step& step : steps) {
        QTest::keyClick(m_view, step.key);
        QCOMPARE(m_view->selectionStart(), step.day.startOfDay());
        QCOMPARE(m_view->selectionEnd(), step.day.addDays(1).startOfDay());
    }
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Year);
    // The selection left 2026, so the view has followed it to 2025.
    QCOMPARE(m_view->shownDays().first(), QDate(2025, 1, 1));

    // A double click on a day opens it in the day view.
    QSignalSpy shown(m_view, &SchedulerView::shownDaysChanged);
    QTest::mouseDClick(m_view, Qt::LeftButton, {}, m_view->cellRect(QDate(2025, 8, 3).startOfDay()).center());
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Day);
    QCOMPARE(m_view->shownDays(), QList<QDate>({QDate(2025, 8, 3)}));
    // The two clicks of a double click must not switch the view twice.
    QCOMPARE(shown.size(), 1);
}

void TestSchedulerView::yearItemsAndMenus()
{
    m_source->items = {timed("a", QDate(2026, 2, 3), QTime(9, 0), QTime(10, 0)),
                       timed("b", QDate(2026, 9, 9), QTime(9, 0), QTime(10, 0))};
    m_view->showView(SchedulerViewKind::Year, Monday);
    m_view->setFocus();
    QSignalSpy opened(m_view, &SchedulerView::openRequested);
    QSignalSpy deleted(m_view, &SchedulerView::deleteRequested);
    QTest::mouseClick(m_view, Qt::LeftButton, {}, m_view->itemRect("a").center());
    QCOMPARE(m_view->currentItemId(), QStringLiteral("a"));
    QTest::keyClick(m_view, Qt::Key_Right);
    // With an item current, Right goes to the next item in time, seven months on, and not to the
    // next day.
    QCOMPARE(m_view->currentItemId(), QStringLiteral("b"));
    // The Enter key of the number pad; the other tests use Return.
    QTest::keyClick(m_view, Qt::Key_Enter);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("b"));
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(deleted.first().at(0).toString(), QStringLiteral("b"));

    // Dragging an item to another day moves it by days.
    QSignalSpy moved(m_view, &SchedulerView::itemMoved);
    // The delete request above left the source alone, so a is still there to be dragged.
    const QPoint to = m_view->cellRect(QDate(2026, 2, 5).startOfDay()).center();
    QTest::mousePress(m_view, Qt::LeftButton, {}, m_view->itemRect("a").center());
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    QCOMPARE(moved.size(), 1);
    // Two days on, with the time of day kept, though the cells show no hours.
    QCOMPARE(moved.first().at(1).toDateTime(), QDateTime(QDate(2026, 2, 5), QTime(9, 0)));

    // The time menu of a day: its commands act on that day.
    const auto menu = m_view->createContextMenu(m_view->cellRect(QDate(2026, 6, 20).startOfDay()).center());
    QCOMPARE(m_view->selectionStart(), QDate(2026, 6, 20).startOfDay());
    QSignalSpy created(m_view, &SchedulerView::newRequested);
    findAction(menu.get(), "&New Event")->trigger();
    QCOMPARE(created.size(), 1);
    // The selection in this view is a whole day, so the new event is asked for from midnight to
    // midnight instead of for half an hour.
    QCOMPARE(created.first().at(0).toDateTime(), QDate(2026, 6, 20).startOfDay());
    QCOMPARE(created.first().at(1).toDateTime(), QDate(2026, 6, 21).startOfDay());
    // The menu still serves after its first command; the day it goes to is the one it was made
    // for.
    findAction(menu.get(), "Go to This &Day")->trigger();
    QCOMPARE(m_view->viewKind(), SchedulerViewKind::Day);
    QCOMPARE(m_view->shownDays().first(), QDate(2026, 6, 20));
}

void TestSchedulerView::accessibleItems()
{
    // Tuesday and Wednesday, with the exclusive end on Thursday 00:00.
    SchedulerItem trip = allDay("t", Monday.addDays(1), 2);
    trip.subject = QStringLiteral("Trip");
    m_source->items = {timed("a", Monday, QTime(9, 0), QTime(10, 30), QStringLiteral("Dentist")), trip};
    showView(SchedulerViewKind::Week, Monday);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_view);
    QVERIFY(iface);
    QCOMPARE(iface->childCount(), 2);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Dentist, 2026-12-14 09:00 - 10:30"));
    // An all-day item is read out without times and with its last day, the 16th, not with the
    // exclusive end on the 17th.
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("Trip, 2026-12-15 - 2026-12-16"));
    QCOMPARE(iface->child(0)->role(), QAccessible::ListItem);
    // indexOfChild() and child() must agree, and the child must name the view as its parent, so
    // that a screen reader can go both ways.
    QCOMPARE(iface->indexOfChild(iface->child(1)), 1);
    QCOMPARE(iface->child(0)->parent(), iface);
    QVERIFY(!iface->child(0)->rect().isEmpty());
    m_view->setCurrentItem("t");
    // Selected in the accessible sense is the view's current item.
    QVERIFY(iface->child(1)->state().selected);
    QVERIFY(!iface->child(0)->state().selected);

    // Items that leave the view leave the list.
    m_view->showView(SchedulerViewKind::Day, Monday);
    // The same interface is asked again: it has to follow the view. Trip starts on Tuesday and so
    // is not part of Monday.
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Dentist, 2026-12-14 09:00 - 10:30"));
}

// Data a store might hold must not stop the drawing: an end before the start, no length, no end,
// no start, an unknown label, a show-as value beyond the four of the menu and a subject far wider
// than its cell.
void TestSchedulerView::oddItemsAreDrawn()
{
    SchedulerItem backwards = timed("back", Monday, QTime(10, 0), QTime(9, 0));
    SchedulerItem empty = timed("zero", Monday, QTime(12, 0), QTime(12, 0));
    SchedulerItem noEnd = timed("noend", Monday, QTime(13, 0), QTime(13, 0));
    noEnd.end = QDateTime();
    SchedulerItem oddLabel = timed("label", Monday, QTime(14, 0), QTime(15, 0));
    oddLabel.labelColor = 12345;
    oddLabel.showTimeAs = 9;
    oddLabel.subject = QString(500, QLatin1Char('w'));
    SchedulerItem noStart = timed("nostart", Monday, QTime(8, 0), QTime(9, 0));
    // This item passes the filter of ListSource, because an invalid start sorts before any valid
    // moment, so it is the view that has to leave it out.
    noStart.start = QDateTime();
    m_source->items = {backwards, empty, noEnd, oddLabel, noStart};
    // "25:00" is no time, so the parsed value is invalid; the work start must then be 8:00.
    m_view->setWorkTime(QTime::fromString("25:00", "H:mm"), QTime(18, 0));
    QCOMPARE(m_view->workStart(), QTime(8, 0));
    for (auto kind : {SchedulerViewKind::Day, SchedulerViewKind::Month}) {
        showView(kind, Monday);
        // Forces a paint with all the odd items in place.
        QVERIFY(!m_view->grab().isNull());
        // Every item with a start is shown and can be picked; the one without is left out.
        for (const char* id : {"back", "zero", "noend", "label"})
            QVERIFY2(!m_view->itemRect(QString::fromLatin1(id)).isEmpty(), id);
        QVERIFY(m_view->itemRect("nostart").isEmpty());
    }
}

void TestSchedulerView::daylightSavingDays()
{
    // Clocks go forward on 29 March 2026 in this zone: the day has 23 hours.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps the zone it has read, so it has to be told of the change.
    tzset();
    const QDate spring(2026, 3, 29);
    m_source->items = {timed("s", spring, QTime(14, 0), QTime(15, 0))};
    showView(SchedulerViewKind::Week, spring);
    // Rows are wall-clock times: the item sits on its 14:00 row.
    const QRect r = m_view->itemRect("s");
    const QRect cell = m_view->cellRect(QDateTime(spring, QTime(14, 0)));
    // The cell of the following hour gives the place where the item must end.
    const QRect cellAfter = m_view->cellRect(QDateTime(spring, QTime(15, 0)));
    // Whole-day steps stay on midnights across the short day.
    m_view->setSelection(spring.addDays(-1).startOfDay(), spring.startOfDay(), true);
    // From Saturday to Sunday the 29th. That day is 23 hours long, so 24 hours added to its
    // midnight would give Monday 01:00 instead of 00:00.
    QTest::keyClick(m_view, Qt::Key_Right);
    const QDateTime selStart = m_view->selectionStart();
    const QDateTime selEnd = m_view->selectionEnd();
    // The zone is put back before the first check. A failed QCOMPARE returns at once, and the
    // tests after it would then run in the wrong zone.
    qputenv("TZ", oldZone);
    if (oldZone.isEmpty())
        qunsetenv("TZ");
    tzset();
    QCOMPARE(r.top(), cell.top());
    // bottom() of a QRect is its last pixel inside, one above the top of the next cell.
    QCOMPARE(r.bottom(), cellAfter.top() - 1);
    QCOMPARE(selStart, spring.startOfDay());
    QCOMPARE(selEnd, spring.addDays(1).startOfDay());
}

QTEST_MAIN(TestSchedulerView)
#include "tst_schedulerview.moc"
