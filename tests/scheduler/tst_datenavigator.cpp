/*
 * Drives a month calendar widget by mouse, wheel, keyboard and accessibility interface, and checks
 * which days it shows, selects, draws and announces. A new navigator is set up before each test
 * with a fixed today, weeks starting on Monday and today selected, so expected dates can be
 * written as literals. Tests find a day's cell with dayRect() and click its centre. SignalLog
 * turns the signals into strings, so one list comparison checks their content, order and number.
 */
#include "widgets/accessibility/AccessibleFactories.h"
#include "widgets/datenavigator/DateNavigator.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Fixed, so the literal dates hold whenever the tests run. With weeks starting on Monday, the grid
// of its month runs from 30 November 2026 to 10 January 2027.
const QDate Today(2026, 12, 14); // a Monday

/// Records the navigator's signals in the order they came.
struct SignalLog
{
    // Entries read like "clicked 2026-12-22" or "selection 2026-12-03 2026-12-08". Only signals
    // sent after construction are recorded, so a test creates the log once its starting state is
    // set.
    explicit SignalLog(DateNavigator* navigator)
    {
        QObject::connect(navigator, &DateNavigator::clicked, navigator,
                         [this](QDate day) { events.append(QStringLiteral("clicked ") + day.toString(Qt::ISODate)); });
        QObject::connect(navigator, &DateNavigator::selectionChanged, navigator, [this](QDate first, QDate last) {
            events.append(QStringLiteral("selection ") + first.toString(Qt::ISODate) + QLatin1Char(' ') +
                          last.toString(Qt::ISODate));
        });
    }
    // Tests clear this between steps to compare just the events of the next one.
    QStringList events;
};

// Must produce the same text as the selectionChanged handler in SignalLog, since the tests compare
// the two strings directly.
QString selectionText(QDate first, QDate last)
{
    return QStringLiteral("selection ") + first.toString(Qt::ISODate) + QLatin1Char(' ') + last.toString(Qt::ISODate);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no test sees
// the selection or the month left by another. A function ending in _data supplies the rows for the
// test of the same name.
class TestDateNavigator final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installAccessibleFactories(); }
    void init();
    void cleanup();
    void monthsStackedByHeight_data();
    void monthsStackedByHeight();
    void gridFollowsFirstDayOfWeek_data();
    void gridFollowsFirstDayOfWeek();
    void clickSelectsDay();
    void greyDaysAreClickable();
    void shiftClickAndDragSelectRange();
    void keyboard_data();
    void keyboard();
    void setSelectionBringsIntoViewSilently_data();
    void setSelectionBringsIntoViewSilently();
    void monthButtonsAndWheel();
    void boldDaysCachedForVisibleRange();
    void drawing();
    void accessibleDays();

private:
    // Has no parent: init() creates it and cleanup() deletes it.
    DateNavigator* m_nav = nullptr;
};

void TestDateNavigator::init()
{
    m_nav = new DateNavigator;
    m_nav->setFirstDayOfWeek(Qt::Monday);
    m_nav->setToday(Today);
    m_nav->setSelection(Today, Today);
    // At its size hint the navigator shows a single month of 42 days, which accessibleDays()
    // relies on.
    m_nav->resize(m_nav->sizeHint());
    m_nav->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_nav));
}

void TestDateNavigator::cleanup()
{
    delete m_nav;
    m_nav = nullptr;
}

// "blocks" is the number of month heights to make room for, "extra" the pixels added on top, and
// "months" the number expected in view. The 60 spare pixels of the second row must not be enough
// for another month.
void TestDateNavigator::monthsStackedByHeight_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("months");
    QTest::newRow("one month") << 1 << 0 << 1;
    QTest::newRow("too low for a second") << 1 << 60 << 1;
    QTest::newRow("three months") << 3 << 10 << 3;
}

void TestDateNavigator::monthsStackedByHeight()
{
    QFETCH(int, blocks);
    QFETCH(int, extra);
    QFETCH(int, months);
    const int oneMonth = m_nav->minimumSizeHint().height();
    // Each further month needs the height of one month without the outer margin.
    const int perMonth = oneMonth - 4;
    // With three blocks and 10 extra pixels this gives oneMonth + 2 * (oneMonth - 4) + 10, so the
    // outer margin is counted once only.
    m_nav->resize(m_nav->width(), oneMonth + (blocks - 1) * perMonth + extra);
    QCOMPARE(m_nav->visibleMonthCount(), months);
    QCOMPARE(m_nav->firstVisibleMonth(), QDate(2026, 12, 1));
    // The grid starts on the Monday before 1 December 2026 and every month has six week rows.
    QCOMPARE(m_nav->firstVisibleDay(), QDate(2026, 11, 30));
    const QDate lastMonth = QDate(2026, 12, 1).addMonths(months - 1);
    // dayOfWeek() is 1 for Monday, so this steps back to the Monday on or before the first. One
    // month: Tuesday 1 December gives 30 November, and 41 days later is 10 January 2027. Three
    // months: 1 February 2027 is itself a Monday, so the grid starts there and ends on 14 March.
    const QDate lastGridStart = lastMonth.addDays(-(lastMonth.dayOfWeek() - 1));
    QCOMPARE(m_nav->lastVisibleDay(), lastGridStart.addDays(41));
    // Each day in view is drawn exactly once, in a distinct cell.
    QSet<QPoint> cells;
    int count = 0;
    for (QDate d = m_nav->firstVisibleDay(); d <= m_nav->lastVisibleDay(); d = d.addDays(1)) {
        const QRect r = m_nav->dayRect(d);
        QVERIFY2(!r.isEmpty(), qPrintable(d.toString(Qt::ISODate)));
        // dayRect() and dayAt() must be inverses: the centre of a day's cell leads back to that
        // day.
        QCOMPARE(m_nav->dayAt(r.center()), d);
        cells.insert(r.topLeft());
        ++count;
    }
    // The set drops duplicates, so two days sharing a cell would make it smaller than the count.
    QCOMPARE(cells.size(), count);
    // Every point that hits a day lies in that day's cell: no day is drawn a second time elsewhere.
    for (int y = 0; y < m_nav->height(); y += 2) {
        for (int x = 0; x < m_nav->width(); x += 3) {
            // The date is invalid where the point hits no day, such as in a margin, and such
            // points are skipped.
            const QDate hit = m_nav->dayAt(QPoint(x, y));
            if (hit.isValid() && !m_nav->dayRect(hit).contains(QPoint(x, y)))
                QFAIL(qPrintable(hit.toString(Qt::ISODate)));
        }
    }
    // Days just outside the range in view have no cell, and dayRect() reports that as an empty
    // rectangle.
    QVERIFY(m_nav->dayRect(m_nav->lastVisibleDay().addDays(1)).isEmpty());
    QVERIFY(m_nav->dayRect(m_nav->firstVisibleDay().addDays(-1)).isEmpty());
}

void TestDateNavigator::gridFollowsFirstDayOfWeek_data()
{
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("firstVisible");
    QTest::newRow("Monday") << int(Qt::Monday) << QDate(2026, 11, 30);
    QTest::newRow("Sunday") << int(Qt::Sunday) << QDate(2026, 11, 29);
    // 1 December 2026 is a Tuesday, so no November days come before it in this grid.
    QTest::newRow("Tuesday: 1st opens the grid") << int(Qt::Tuesday) << QDate(2026, 12, 1);
}

void TestDateNavigator::gridFollowsFirstDayOfWeek()
{
    QFETCH(int, firstDay);
    QFETCH(QDate, firstVisible);
    m_nav->setFirstDayOfWeek(Qt::DayOfWeek(firstDay));
    QCOMPARE(m_nav->firstDayOfWeek(), Qt::DayOfWeek(firstDay));
    QCOMPARE(m_nav->firstVisibleDay(), firstVisible);
    // The first day of the week is the left column: the whole first row shares one top, left to right.
    const QRect first = m_nav->dayRect(firstVisible);
    for (int i = 1; i < 7; ++i) {
        const QRect r = m_nav->dayRect(firstVisible.addDays(i));
        QCOMPARE(r.top(), first.top());
        QVERIFY(r.left() > m_nav->dayRect(firstVisible.addDays(i - 1)).left());
    }
    // The eighth day wraps to the second row, which pins the row length at seven.
    QVERIFY(m_nav->dayRect(firstVisible.addDays(7)).top() > first.top());
}

void TestDateNavigator::clickSelectsDay()
{
    SignalLog log(m_nav);
    const QDate day(2026, 12, 22);
    QTest::mouseClick(m_nav, Qt::LeftButton, {}, m_nav->dayRect(day).center());
    // The click is announced before the selection it causes, and the comparison is sensitive to
    // that order.
    QCOMPARE(log.events, QStringList({QStringLiteral("clicked 2026-12-22"), selectionText(day, day)}));
    QCOMPARE(m_nav->selectionFirst(), day);
    QCOMPARE(m_nav->selectionLast(), day);
    QCOMPARE(m_nav->focusDay(), day);

    // Outside the days: nothing happens.
    log.events.clear();
    // This is the bottom pixel row, one pixel from the left edge, in the margin around the days.
    QTest::mouseClick(m_nav, Qt::LeftButton, {}, QPoint(1, m_nav->height() - 1));
    QVERIFY(log.events.isEmpty());
    QCOMPARE(m_nav->selectionFirst(), day);
}

void TestDateNavigator::greyDaysAreClickable()
{
    SignalLog log(m_nav);
    // 30 November shows grey before December, 1 January after it.
    for (const QDate day : {QDate(2026, 11, 30), QDate(2027, 1, 1)}) {
        log.events.clear();
        QTest::mouseClick(m_nav, Qt::LeftButton, {}, m_nav->dayRect(day).center());
        QCOMPARE(log.events.size(), 2);
        QCOMPARE(log.events.last(), selectionText(day, day));
        QCOMPARE(m_nav->selectionFirst(), day);
    }
}

void TestDateNavigator::shiftClickAndDragSelectRange()
{
    SignalLog log(m_nav);
    const QDate from(2026, 12, 8);
    const QDate to(2026, 12, 3);
    QTest::mouseClick(m_nav, Qt::LeftButton, {}, m_nav->dayRect(from).center());
    log.events.clear();
    QTest::mouseClick(m_nav, Qt::LeftButton, Qt::ShiftModifier, m_nav->dayRect(to).center());
    // The plain click on the 8th sets the anchor. Shift-clicking the 3rd reports the 3rd as
    // clicked, while the selection comes out in date order, from the 3rd to the 8th.
    QCOMPARE(log.events, QStringList({QStringLiteral("clicked 2026-12-03"), selectionText(to, from)}));
    QCOMPARE(m_nav->selectionFirst(), to);
    QCOMPARE(m_nav->selectionLast(), from);

    // A drag announces the day pressed, then the range once at the release.
    log.events.clear();
    const QDate start(2026, 12, 15);
    const QDate end(2026, 12, 24);
    QTest::mousePress(m_nav, Qt::LeftButton, {}, m_nav->dayRect(start).center());
    QTest::mouseMove(m_nav, m_nav->dayRect(start.addDays(3)).center());
    QTest::mouseMove(m_nav, m_nav->dayRect(end).center());
    // The selection already follows the pointer while the button is down. The stop on 18 December
    // must leave no event of its own, as the list compared after the release shows.
    QCOMPARE(m_nav->selectionLast(), end);
    QTest::mouseRelease(m_nav, Qt::LeftButton, {}, m_nav->dayRect(end).center());
    QCOMPARE(log.events, QStringList({QStringLiteral("clicked 2026-12-15"), selectionText(start, start),
                                      selectionText(start, end)}));
    QCOMPARE(m_nav->selectionFirst(), start);
    QCOMPARE(m_nav->selectionLast(), end);
}

// "start" is the single day selected at first, "first" and "last" are the selection expected after
// the keys, and "firstMonth" is the month expected at the top of the view.
void TestDateNavigator::keyboard_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("firstMonth");
    const QDate dec1(2026, 12, 1);
    QTest::newRow("right") << Today << QList<int>{Qt::Key_Right} << false << Today.addDays(1) << Today.addDays(1)
                           << dec1;
    QTest::newRow("left twice") << Today << QList<int>{Qt::Key_Left, Qt::Key_Left} << false << Today.addDays(-2)
                                << Today.addDays(-2) << dec1;
    QTest::newRow("down") << Today << QList<int>{Qt::Key_Down} << false << Today.addDays(7) << Today.addDays(7) << dec1;
    // 26 November lies before 30 November, where December's grid begins, so the view has to move
    // to November.
    QTest::newRow("up across the month") << QDate(2026, 12, 3) << QList<int>{Qt::Key_Up} << false << QDate(2026, 11, 26)
                                         << QDate(2026, 11, 26) << QDate(2026, 11, 1);
    QTest::newRow("shift right widens") << Today << QList<int>{Qt::Key_Right, Qt::Key_Right} << true << Today
                                        << Today.addDays(2) << dec1;
    // The anchor stays on the 14th while the moving end goes back a week, so the selection becomes
    // 7 to 14 December, still in date order.
    QTest::newRow("shift up widens backwards")
        << Today << QList<int>{Qt::Key_Up} << true << Today.addDays(-7) << Today << dec1;
    // Paging keeps the day of the month: the 31st stays the 31st, as January has one too.
    QTest::newRow("page down") << QDate(2026, 12, 31) << QList<int>{Qt::Key_PageDown} << false << QDate(2027, 1, 31)
                               << QDate(2027, 1, 31) << QDate(2027, 1, 1);
    QTest::newRow("page up") << Today << QList<int>{Qt::Key_PageUp} << false << QDate(2026, 11, 14)
                             << QDate(2026, 11, 14) << QDate(2026, 11, 1);
    // Home and End go to the first and last day of the month, not of the week.
    QTest::newRow("home") << Today << QList<int>{Qt::Key_Home} << false << dec1 << dec1 << dec1;
    QTest::newRow("shift end") << Today << QList<int>{Qt::Key_End} << true << Today << QDate(2026, 12, 31) << dec1;
}

void TestDateNavigator::keyboard()
{
    QFETCH(QDate, start);
    QFETCH(QList<int>, keys);
    QFETCH(bool, shift);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, firstMonth);
    // A single-day selection also sets the day the keys start from and the anchor that Shift
    // extends from.
    m_nav->setSelection(start, start);
    SignalLog log(m_nav);
    for (int key : keys)
        QTest::keyClick(m_nav, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(m_nav->selectionFirst(), first);
    QCOMPARE(m_nav->selectionLast(), last);
    QCOMPARE(m_nav->firstVisibleMonth(), firstMonth);
    // Every key press announces the new selection; the keyboard never "clicks".
    QCOMPARE(log.events.size(), keys.size());
    QCOMPARE(log.events.last(), selectionText(first, last));
}

void TestDateNavigator::setSelectionBringsIntoViewSilently_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("selFirst");
    QTest::addColumn<QDate>("selLast");
    QTest::addColumn<QDate>("firstMonth");
    QTest::newRow("same month") << QDate(2026, 12, 2) << QDate(2026, 12, 2) << QDate(2026, 12, 2) << QDate(2026, 12, 2)
                                << QDate(2026, 12, 1);
    QTest::newRow("later month") << QDate(2027, 3, 5) << QDate(2027, 3, 9) << QDate(2027, 3, 5) << QDate(2027, 3, 9)
                                 << QDate(2027, 3, 1);
    // The ends arrive in the wrong order, 9 then 2 June, and must be stored as 2 to 9 June.
    QTest::newRow("reversed, earlier") << QDate(2026, 6, 9) << QDate(2026, 6, 2) << QDate(2026, 6, 2)
                                       << QDate(2026, 6, 9) << QDate(2026, 6, 1);
    // 30 November is drawn grey before December, but its own month is not in view.
    QTest::newRow("grey day's month comes into view")
        << QDate(2026, 11, 30) << QDate(2026, 11, 30) << QDate(2026, 11, 30) << QDate(2026, 11, 30)
        << QDate(2026, 11, 1);
}

void TestDateNavigator::setSelectionBringsIntoViewSilently()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, selFirst);
    QFETCH(QDate, selLast);
    QFETCH(QDate, firstMonth);
    // The log is connected before setSelection(), so a signal sent by that call would be caught.
    // Unlike clicks and keys, a selection set from code must stay silent.
    SignalLog log(m_nav);
    m_nav->setSelection(first, last);
    QCOMPARE(m_nav->selectionFirst(), selFirst);
    QCOMPARE(m_nav->selectionLast(), selLast);
    QCOMPARE(m_nav->firstVisibleMonth(), firstMonth);
    QVERIFY(log.events.isEmpty());
}

void TestDateNavigator::monthButtonsAndWheel()
{
    // The buttons are looked up by object name, so renaming them in the widget makes the check
    // below fail.
    auto* prev = m_nav->findChild<QToolButton*>(QStringLiteral("btnPrevMonth"));
    auto* next = m_nav->findChild<QToolButton*>(QStringLiteral("btnNextMonth"));
    QVERIFY(prev && next);
    QVERIFY(prev->isVisible() && next->isVisible());
    SignalLog log(m_nav);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(m_nav->firstVisibleMonth(), QDate(2027, 1, 1));
    QTest::mouseClick(prev, Qt::LeftButton);
    // Two steps back from January 2027 pass December and reach November 2026.
    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(m_nav->firstVisibleMonth(), QDate(2026, 11, 1));
    // Paging months leaves the selection alone.
    QVERIFY(log.events.isEmpty());
    QCOMPARE(m_nav->selectionFirst(), Today);

    const QPoint centre = m_nav->rect().center();
    // An angle delta of -120 is one notch of a usual wheel, turned towards the user. It moves one
    // month later, from November back to December.
    QWheelEvent down(centre, m_nav->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_nav, &down);
    QCOMPARE(m_nav->firstVisibleMonth(), QDate(2026, 12, 1));
}

void TestDateNavigator::boldDaysCachedForVisibleRange()
{
    QList<QPair<QDate, QDate>> asked;
    // Of these days, 3 December and 30 November lie in the range first in view, which ends on 10
    // January, while 20 January lies beyond it.
    const QSet<QDate> items{QDate(2026, 12, 3), QDate(2027, 1, 20), QDate(2026, 11, 30)};
    // The provider notes each range it is asked for, so the size of "asked" counts the queries
    // that the navigator's cache did not answer.
    m_nav->setBoldDaysProvider([&](QDate first, QDate last) {
        asked.append({first, last});
        QSet<QDate> result;
        for (const QDate& d : items) {
            if (d >= first && d <= last)
                result.insert(d);
        }
        return result;
    });
    QCOMPARE(m_nav->boldDays(), QSet<QDate>({QDate(2026, 12, 3), QDate(2026, 11, 30)}));
    m_nav->grab();
    QCOMPARE(m_nav->boldDays().size(), 2);
    // Two calls of boldDays() and one painting have shared a single query, covering exactly the
    // days in view.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first, m_nav->firstVisibleDay());
    QCOMPARE(asked.first().second, m_nav->lastVisibleDay());

    // Selecting inside the months in view asks nothing.
    QTest::mouseClick(m_nav, Qt::LeftButton, {}, m_nav->dayRect(QDate(2026, 12, 10)).center());
    m_nav->grab();
    QCOMPARE(asked.size(), 1);

    // This discards the cached days although the range is unchanged. The refresh and the painting
    // after it must cost one query together, not two.
    m_nav->refreshBoldDays();
    m_nav->grab();
    QCOMPARE(asked.size(), 2);

    // Other months in view: asked for their range.
    QTest::keyClick(m_nav, Qt::Key_PageDown);
    m_nav->grab();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.last().first, QDate(2026, 12, 28));
    QCOMPARE(m_nav->boldDays(), QSet<QDate>({QDate(2027, 1, 20)}));
    QCOMPARE(asked.size(), 3);
}

void TestDateNavigator::drawing()
{
    m_nav->setSelection(QDate(2026, 12, 8), QDate(2026, 12, 9));
    m_nav->setMarkedDays(QDate(2026, 12, 21), QDate(2026, 12, 25));
    // Without the focus, a focus mark cannot affect the pixels sampled below.
    m_nav->clearFocus();
    const QImage image = m_nav->grab().toImage();
    const QPalette& pal = m_nav->palette();
    // Samples two pixels inside the cell, clear of a frame along its edge and near enough to the
    // corner to miss the day number. Widget coordinates serve as image pixels, which holds at a
    // device pixel ratio of 1.
    auto corner = [&](QDate day) { return image.pixelColor(m_nav->dayRect(day).topLeft() + QPoint(2, 2)); };
    QCOMPARE(corner(QDate(2026, 12, 8)), pal.color(QPalette::Highlight));
    QCOMPARE(corner(QDate(2026, 12, 9)), pal.color(QPalette::Highlight));
    QCOMPARE(corner(QDate(2026, 12, 10)), pal.color(QPalette::Base));
    // The exact colour of marked days is left open; it only has to differ from both the plain and
    // the selected background. 26 December, the day after the marked range, must be plain again.
    const QColor marked = corner(QDate(2026, 12, 22));
    QVERIFY(marked != pal.color(QPalette::Base));
    QVERIFY(marked != pal.color(QPalette::Highlight));
    QCOMPARE(corner(QDate(2026, 12, 26)), pal.color(QPalette::Base));
    // Today's frame is on the edge of its cell, not on a neighbour's.
    const QColor frame = image.pixelColor(m_nav->dayRect(Today).topLeft());
    QVERIFY(frame != pal.color(QPalette::Base));
    // 15 December, right of today, is sampled one pixel in, where a frame spilling over from
    // today's cell would show.
    QCOMPARE(image.pixelColor(m_nav->dayRect(Today.addDays(1)).topLeft() + QPoint(1, 1)), pal.color(QPalette::Base));
}

void TestDateNavigator::accessibleDays()
{
    m_nav->setSelection(QDate(2026, 12, 8), QDate(2026, 12, 10));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_nav);
    QVERIFY(iface);
    // Both end days count, hence the + 1: 30 November to 10 January is 41 days apart, which makes
    // 42 cells.
    const int days = int(m_nav->firstVisibleDay().daysTo(m_nav->lastVisibleDay()) + 1);
    QCOMPARE(days, 42);
    // Children are ordered with the days first, by date, followed by two more; the loop below
    // looks among those for the "Next month" button.
    QCOMPARE(iface->childCount(), days + 2);
    bool sawButtons = false;
    for (int i = days; i < iface->childCount(); ++i)
        sawButtons = iface->child(i)->text(QAccessible::Name) == QStringLiteral("Next month") || sawButtons;
    QVERIFY(sawButtons);
    for (int i = 0; i < days; ++i) {
        QAccessibleInterface* day = iface->child(i);
        QVERIFY(day);
        const QDate date = m_nav->firstVisibleDay().addDays(i);
        QCOMPARE(day->text(QAccessible::Name), m_nav->locale().toString(date, QLocale::LongFormat));
        QCOMPARE(bool(day->state().selected), date >= QDate(2026, 12, 8) && date <= QDate(2026, 12, 10));
        // Index, parent and position must all lead back to the same interface. The pointers are
        // compared, so a child has to be the same object each time it is asked for.
        QCOMPARE(iface->indexOfChild(day), i);
        QCOMPARE(day->parent(), iface);
        const QRect r = day->rect();
        // rect() and childAt() both use screen coordinates, so the centre can be passed on without
        // mapping.
        QCOMPARE(iface->childAt(r.center().x(), r.center().y()), day);
    }
    // Paging months changes what the children are.
    m_nav->setFirstVisibleMonth(QDate(2027, 4, 1));
    // 1 April 2027 is a Thursday, so its grid opens on Monday 29 March. The same parent interface
    // is asked again, so its children must follow the months in view.
    QCOMPARE(iface->child(0)->text(QAccessible::Name),
             m_nav->locale().toString(QDate(2027, 3, 29), QLocale::LongFormat));
}

QTEST_MAIN(TestDateNavigator)
#include "tst_datenavigator.moc"
