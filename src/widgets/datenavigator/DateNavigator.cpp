/*
 * Draws a column of month calendars and lets the user pick a day or a range by mouse or keyboard.
 * The view follows from the first month, the number of blocks that fit the height and the measured
 * cell sizes; painting, hit testing and the accessible child numbers all use this one geometry.
 * The selection is a fixed end and a moving end, in either order. User input emits signals, while
 * the setters change the state silently. Bold days come from a callback and are cached for the
 * range in view.
 */
#include "widgets/datenavigator/DateNavigator.h"
#include "core/language/ShownDates.h"

#include "widgets/palette/PaletteColors.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {
/// Every month block has six week rows, so that the blocks keep their height from month to month.
constexpr int WeekRows = 6;
// Six rows are enough for any month: a 31-day month that starts in the last column uses 6 + 31 =
// 37 of the 42 cells.
constexpr int DaysPerBlock = WeekRows * 7;
constexpr int Margin = 4;
constexpr int BlockGap = 6;

QDate monthStart(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate weekStartOf(QDate day, Qt::DayOfWeek firstDayOfWeek)
{
    // Adding 7 keeps the remainder from going negative. For a Wednesday (3) in weeks that start on
    // Sunday (7), (3 - 7 + 7) % 7 = 3, so it goes back three days.
    return day.addDays(-((day.dayOfWeek() - int(firstDayOfWeek) + 7) % 7));
}
} // namespace

struct DateNavigator::Private
{
    explicit Private(DateNavigator* owner) : q(owner) {}

    DateNavigator* q;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    QDate today;
    // The end of the selection that stays put while Shift or a drag extends it. The cursor is the
    // other end and may lie before it, so read the range through selFirst and selLast.
    QDate anchor;
    QDate cursor;
    // The marked range includes both ends. The two dates are either both valid or both null;
    // setMarkedDays sees to that.
    QDate markFirst;
    QDate markLast;
    // Must be the first day of a month: blockMonth, monthInView and shownInBlock compare it
    // directly with other dates.
    QDate firstMonth;
    int monthCount = 1;

    std::function<QSet<QDate>(QDate, QDate)> provider;
    QSet<QDate> bold;
    // The range for which the cached set was fetched. Scrolling, a resize or another first day of
    // the week changes the range in view and so makes the cache stale without any explicit reset.
    QDate boldFirst;
    QDate boldLast;
    bool boldValid = false;

    bool dragging = false;
    // The selection as announced at the press. The release compares with it to tell a drag from a
    // plain click.
    QDate pressFirst;
    QDate pressLast;

    QToolButton* prevButton = nullptr;
    // The accessible name last set by the control itself, kept so that retranslate can tell it
    // from one given by the owner.
    QString ownName;
    QToolButton* nextButton = nullptr;

    QDate selFirst() const { return std::min(anchor, cursor); }
    QDate selLast() const { return std::max(anchor, cursor); }

    /// Cell sizes follow the font and the day names of the locale; measured again when either changes.
    int cachedCellWidth = 0;
    int cachedCellHeight = 0;
    int cachedTitleHeight = 0;

    // The geometry functions below read only these cached sizes, so this must run before
    // updateMonthCount and placeButtons. It needs prevButton to exist, because the title row must
    // be tall enough for it.
    void measure()
    {
        const QFontMetrics fm = q->fontMetrics();
        int width = fm.horizontalAdvance(QStringLiteral("00"));
        for (int d = 1; d <= 7; ++d)
            width = std::max(width, fm.horizontalAdvance(q->locale().dayName(d, QLocale::ShortFormat)));
        cachedCellWidth = width + 8;
        cachedCellHeight = fm.height() + 6;
        cachedTitleHeight = std::max(cachedCellHeight + 2, prevButton->sizeHint().height() + 2);
    }
    int cellWidth() const { return cachedCellWidth; }
    int cellHeight() const { return cachedCellHeight; }
    int titleHeight() const { return cachedTitleHeight; }
    // Title, day names, one pixel for the line, six week rows and the gap. With a cell height of
    // 20 and a title of 24 this is 24 + 20 + 1 + 120 + 6 = 171.
    int blockHeight() const { return titleHeight() + cellHeight() + 1 + WeekRows * cellHeight() + BlockGap; }
    int gridLeft() const { return std::max(Margin, (q->width() - 7 * cellWidth()) / 2); }
    int blockTop(int block) const { return Margin + block * blockHeight(); }
    int weeksTop(int block) const { return blockTop(block) + titleHeight() + cellHeight() + 1; }

    QDate blockMonth(int block) const { return firstMonth.addMonths(block); }
    QDate blockGridStart(int block) const { return weekStartOf(blockMonth(block), firstDayOfWeek); }

    /// Grey days of the neighbouring months appear only before the top month and after the bottom one, so
    /// that every day in view is drawn once.
    bool shownInBlock(int block, QDate day) const
    {
        const QDate month = blockMonth(block);
        if (day.year() == month.year() && day.month() == month.month())
            return true;
        // With January above February, 1 February also falls in the last rows of January's grid;
        // it is left out there and drawn in its own block. With a single block both conditions
        // apply.
        return (block == 0 && day < month) || (block == monthCount - 1 && day > month);
    }

    QRect rectInBlock(int block, int index) const
    {
        return QRect(gridLeft() + (index % 7) * cellWidth(), weeksTop(block) + (index / 7) * cellHeight(), cellWidth(),
                     cellHeight());
    }

    QRect dayRect(QDate day) const
    {
        if (!day.isValid())
            return {};
        for (int block = 0; block < monthCount; ++block) {
            // A day near a month's end can lie in the grids of two blocks, so being within the 42
            // cells is not enough; shownInBlock picks the block that draws it.
            const qint64 index = blockGridStart(block).daysTo(day);
            if (index >= 0 && index < DaysPerBlock && shownInBlock(block, day))
                return rectInBlock(block, int(index));
        }
        return {};
    }

    QDate dayAt(const QPoint& pos) const
    {
        if (pos.y() < Margin || pos.x() < gridLeft() || pos.x() >= gridLeft() + 7 * cellWidth())
            return {};
        const int block = (pos.y() - Margin) / blockHeight();
        if (block >= monthCount)
            return {};
        // Measured from the first week row, so the title and day names give a negative value and
        // the gap below the weeks a value past the last row; neither names a day.
        const int y = pos.y() - weeksTop(block);
        if (y < 0 || y >= WeekRows * cellHeight())
            return {};
        // The reverse of rectInBlock. With cells of 20 by 20, a point 65 right of the grid and 45
        // below its top is row 2, column 3: index 2 * 7 + 3 = 17.
        const int index = (y / cellHeight()) * 7 + (pos.x() - gridLeft()) / cellWidth();
        const QDate day = blockGridStart(block).addDays(index);
        return shownInBlock(block, day) ? day : QDate();
    }

    QDate firstVisibleDay() const { return blockGridStart(0); }
    QDate lastVisibleDay() const { return blockGridStart(monthCount - 1).addDays(DaysPerBlock - 1); }

    bool monthInView(QDate day) const
    {
        const QDate month = monthStart(day);
        return month >= firstMonth && month <= firstMonth.addMonths(monthCount - 1);
    }

    /// Scrolls as little as needed for the month of the day to be in view.
    void bringIntoView(QDate day)
    {
        if (!day.isValid() || monthInView(day))
            return;
        const QDate month = monthStart(day);
        // A month above the view becomes the top block, one below it the bottom block. With
        // January to March shown, a day in May gives May - 2 months, so the view becomes March to
        // May.
        firstMonth = month < firstMonth ? month : month.addMonths(1 - monthCount);
    }

    // Counts whole blocks, and at least one even when the height is too small. A height of 400
    // with blocks of 171 gives 396 / 171 = 2.
    void updateMonthCount() { monthCount = std::max(1, (q->height() - Margin) / blockHeight()); }

    void placeButtons()
    {
        const int size = titleHeight() - 2;
        const int top = blockTop(0) + 1;
        prevButton->setGeometry(gridLeft(), top, size, size);
        nextButton->setGeometry(gridLeft() + 7 * cellWidth() - size, top, size, size);
    }

    const QSet<QDate>& boldDays()
    {
        const QDate first = firstVisibleDay();
        const QDate last = lastVisibleDay();
        // The provider is asked again when the visible range has changed or refreshBoldDays
        // dropped the cache; repeated paints of the same view reuse the set.
        if (!boldValid || boldFirst != first || boldLast != last) {
            bold = provider ? provider(first, last) : QSet<QDate>();
            boldFirst = first;
            boldLast = last;
            boldValid = true;
        }
        return bold;
    }

    void notifyAccessibility()
    {
        if (!QAccessible::isActive())
            return;
        // The reorder goes first: after scrolling, the same child number stands for another day,
        // and the events that follow refer to the new numbering.
        QAccessibleEvent reorder(q, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
        // Children are numbered in days from the first visible day: in a view that starts on 30
        // June, 2 July is child 2. A cursor scrolled out of view has no number, so no selection or
        // focus event is sent.
        const int index = int(firstVisibleDay().daysTo(cursor));
        if (index >= 0 && cursor <= lastVisibleDay()) {
            QAccessibleEvent selection(q, QAccessible::Selection);
            selection.setChild(index);
            QAccessible::updateAccessibility(&selection);
            if (q->hasFocus()) {
                QAccessibleEvent focus(q, QAccessible::Focus);
                focus.setChild(index);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }

    /// Moves the keyboard day; Shift keeps the other end of the selection, otherwise one day is selected.
    void moveCursor(QDate day, bool extend)
    {
        if (!day.isValid())
            return;
        cursor = day;
        if (!extend)
            anchor = day;
        // The view must move before the accessibility events go out, because their child number is
        // counted from the first visible day.
        bringIntoView(cursor);
        placeButtons();
        q->update();
        notifyAccessibility();
        Q_EMIT q->selectionChanged(selFirst(), selLast());
    }
};

DateNavigator::DateNavigator(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to erase the background first, so paintEvent has to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->firstDayOfWeek = locale().firstDayOfWeek();
    d->today = QDate::currentDate();
    d->anchor = d->today;
    d->cursor = d->today;
    d->firstMonth = monthStart(d->today);

    d->prevButton = new QToolButton(this);
    d->prevButton->setObjectName(QStringLiteral("btnPrevMonth"));
    d->prevButton->setArrowType(Qt::LeftArrow);
    d->prevButton->setAutoRaise(true);
    // Clicking a month button must not take the keyboard focus away from the calendar, whose arrow
    // keys move the day.
    d->prevButton->setFocusPolicy(Qt::NoFocus);
    d->nextButton = new QToolButton(this);
    d->nextButton->setObjectName(QStringLiteral("btnNextMonth"));
    d->nextButton->setArrowType(Qt::RightArrow);
    d->nextButton->setAutoRaise(true);
    d->nextButton->setFocusPolicy(Qt::NoFocus);
    // Names both buttons, so it has to come after they are created.
    retranslate();
    connect(d->prevButton, &QToolButton::clicked, this, [this] { setFirstVisibleMonth(d->firstMonth.addMonths(-1)); });
    connect(d->nextButton, &QToolButton::clicked, this, [this] { setFirstVisibleMonth(d->firstMonth.addMonths(1)); });
    d->measure();
    d->updateMonthCount();
    d->placeButtons();
}

DateNavigator::~DateNavigator() = default;

void DateNavigator::setFirstDayOfWeek(Qt::DayOfWeek day)
{
    if (day < Qt::Monday || day > Qt::Sunday || day == d->firstDayOfWeek)
        return;
    // The grid start may shift, and with it the visible range; boldDays notices this at the next
    // paint and asks the provider again.
    d->firstDayOfWeek = day;
    update();
    d->notifyAccessibility();
}

Qt::DayOfWeek DateNavigator::firstDayOfWeek() const
{
    return d->firstDayOfWeek;
}

void DateNavigator::setToday(QDate today)
{
    if (!today.isValid() || today == d->today)
        return;
    d->today = today;
    update();
}

void DateNavigator::setSelection(QDate first, QDate last)
{
    if (!first.isValid())
        return;
    if (!last.isValid())
        last = first;
    if (last < first)
        std::swap(first, last);
    // The later day becomes the cursor, so a following Shift+arrow moves the end of the range. No
    // signal is emitted, unlike in moveCursor.
    d->anchor = first;
    d->cursor = last;
    // Brings the first day into view; the end of a long range may stay below the last block.
    d->bringIntoView(first);
    update();
    d->notifyAccessibility();
}

QDate DateNavigator::selectionFirst() const
{
    return d->selFirst();
}

QDate DateNavigator::selectionLast() const
{
    return d->selLast();
}

void DateNavigator::setMarkedDays(QDate first, QDate last)
{
    if (first.isValid() && last.isValid() && last < first)
        std::swap(first, last);
    // One invalid date clears the whole mark. Ordering and clearing come before the comparison, so
    // a reversed copy of the current range counts as unchanged.
    if (!first.isValid() || !last.isValid())
        first = last = QDate();
    if (first == d->markFirst && last == d->markLast)
        return;
    d->markFirst = first;
    d->markLast = last;
    update();
}

void DateNavigator::setBoldDaysProvider(std::function<QSet<QDate>(QDate first, QDate last)> provider)
{
    d->provider = std::move(provider);
    refreshBoldDays();
}

void DateNavigator::refreshBoldDays()
{
    // The provider is not called here but when the days are next needed, so several refreshes in a
    // row cost one query.
    d->boldValid = false;
    update();
}

QDate DateNavigator::firstVisibleDay() const
{
    return d->firstVisibleDay();
}

QDate DateNavigator::lastVisibleDay() const
{
    return d->lastVisibleDay();
}

QDate DateNavigator::firstVisibleMonth() const
{
    return d->firstMonth;
}

int DateNavigator::visibleMonthCount() const
{
    return d->monthCount;
}

void DateNavigator::setFirstVisibleMonth(QDate day)
{
    if (!day.isValid() || monthStart(day) == d->firstMonth)
        return;
    // Scrolls the view alone: the selection and the cursor stay, even when they are no longer
    // visible.
    d->firstMonth = monthStart(day);
    update();
    d->notifyAccessibility();
}

QDate DateNavigator::focusDay() const
{
    return d->cursor;
}

QSet<QDate> DateNavigator::boldDays() const
{
    return d->boldDays();
}

QRect DateNavigator::dayRect(QDate day) const
{
    return d->dayRect(day);
}

QDate DateNavigator::dayAt(const QPoint& pos) const
{
    return d->dayAt(pos);
}

void DateNavigator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const QFont normalFont = font();
    QFont boldFont = normalFont;
    boldFont.setBold(true);
    const QSet<QDate>& bold = d->boldDays();
    const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
    QColor tint = pal.color(QPalette::Highlight);
    tint.setAlpha(50);
    const QColor todayFrame = PaletteColors::accent(pal.color(QPalette::Highlight).darker(140), pal);
    const int cellW = d->cellWidth();
    const int cellH = d->cellHeight();
    const int left = d->gridLeft();

    for (int block = 0; block < d->monthCount; ++block) {
        const QDate month = d->blockMonth(block);
        const int top = d->blockTop(block);
        p.setFont(boldFont);
        p.setPen(pal.color(QPalette::Text));
        const QRect title(left, top, 7 * cellW, d->titleHeight());
        p.drawText(title, Qt::AlignCenter, ShownDates::monthYear(locale(), month));

        p.setFont(normalFont);
        const int headerTop = top + d->titleHeight();
        for (int col = 0; col < 7; ++col) {
            // Turns a column into Qt's day number, 1 to 7. With Sunday (7) first, column 0 gives 6
            // % 7 + 1 = 7 and column 1 gives 7 % 7 + 1 = 1, Monday.
            const int dow = (int(d->firstDayOfWeek) - 1 + col) % 7 + 1;
            p.drawText(QRect(left + col * cellW, headerTop, cellW, cellH), Qt::AlignCenter,
                       locale().dayName(dow, QLocale::ShortFormat));
        }
        p.setPen(pal.color(QPalette::Mid));
        // This line takes the one extra pixel that weeksTop and blockHeight allow for.
        p.drawLine(left, headerTop + cellH, left + 7 * cellW - 1, headerTop + cellH);

        const QDate gridStart = d->blockGridStart(block);
        for (int index = 0; index < DaysPerBlock; ++index) {
            const QDate day = gridStart.addDays(index);
            if (!d->shownInBlock(block, day))
                continue;
            const QRect cell = d->rectInBlock(block, index);
            const bool selected = day >= d->selFirst() && day <= d->selLast();
            // The month number alone is enough, as a grid of 42 days cannot reach the same month
            // of another year.
            const bool inMonth = day.month() == month.month();
            if (selected)
                p.fillRect(cell, pal.color(QPalette::Highlight));
            else if (d->markFirst.isValid() && day >= d->markFirst && day <= d->markLast)
                p.fillRect(cell, tint);
            // Drawn after the fills, so today's frame shows on selected and marked days too. The
            // rectangle is made one pixel smaller because a one-pixel pen would otherwise draw the
            // right and bottom edges in the neighbouring cells.
            if (day == d->today) {
                p.setPen(QPen(todayFrame, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            p.setFont(bold.contains(day) ? boldFont : normalFont);
            p.setPen(selected ? pal.color(QPalette::HighlightedText) : inMonth ? pal.color(QPalette::Text) : grey);
            p.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        }
    }

    if (hasFocus()) {
        const QRect cell = d->dayRect(d->cursor);
        // Empty when the view was scrolled away from the cursor; no focus frame is drawn then.
        if (!cell.isEmpty()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = cell.adjusted(1, 1, -1, -1);
            option.backgroundColor = pal.color(QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
        }
    }
}

void DateNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int before = d->monthCount;
    d->updateMonthCount();
    d->placeButtons();
    if (before != d->monthCount)
        d->notifyAccessibility();
}

void DateNavigator::retranslate()
{
    // A name the owner gave stays; the control's own follows the language.
    const QString ownName = tr("Date navigator");
    // Must compare with the old ownName before it is replaced below. At the first call the name is
    // empty, so the control's own is set.
    if (accessibleName().isEmpty() || accessibleName() == d->ownName)
        setAccessibleName(ownName);
    d->ownName = ownName;
    d->prevButton->setAccessibleName(tr("Previous month"));
    d->prevButton->setToolTip(d->prevButton->accessibleName());
    d->nextButton->setAccessibleName(tr("Next month"));
    d->nextButton->setToolTip(d->nextButton->accessibleName());
}

void DateNavigator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::StyleChange) {
        // The order matters: the number of blocks depends on the measured sizes, and the buttons
        // take their size from the title height.
        d->measure();
        d->updateMonthCount();
        d->placeButtons();
        updateGeometry();
        update();
    }
}

void DateNavigator::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void DateNavigator::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void DateNavigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QDate day = d->dayAt(event->position().toPoint());
    if (!day.isValid())
        return;
    d->cursor = day;
    if (!(event->modifiers() & Qt::ShiftModifier))
        d->anchor = day;
    d->dragging = true;
    // Taken after the anchor and cursor are set, so a release without movement finds no difference
    // and does not announce the same range twice.
    d->pressFirst = d->selFirst();
    d->pressLast = d->selLast();
    update();
    d->notifyAccessibility();
    Q_EMIT clicked(day);
    Q_EMIT selectionChanged(d->selFirst(), d->selLast());
}

void DateNavigator::mouseMoveEvent(QMouseEvent* event)
{
    if (!d->dragging)
        return;
    const QDate day = d->dayAt(event->position().toPoint());
    // Outside the days the range keeps its last end. The signal waits for the release, so
    // listeners do not get every step of a drag.
    if (!day.isValid() || day == d->cursor)
        return;
    d->cursor = day;
    update();
}

void DateNavigator::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->dragging)
        return;
    d->dragging = false;
    // A drag announces its range once, when the button is let go.
    if (d->selFirst() != d->pressFirst || d->selLast() != d->pressLast) {
        d->notifyAccessibility();
        Q_EMIT selectionChanged(d->selFirst(), d->selLast());
    }
}

void DateNavigator::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const QDate day = d->cursor;
    switch (event->key()) {
    case Qt::Key_Left:
        d->moveCursor(day.addDays(-1), extend);
        break;
    case Qt::Key_Right:
        d->moveCursor(day.addDays(1), extend);
        break;
    case Qt::Key_Up:
        d->moveCursor(day.addDays(-7), extend);
        break;
    case Qt::Key_Down:
        d->moveCursor(day.addDays(7), extend);
        break;
    case Qt::Key_PageUp:
        // addMonths shortens the day where needed: from 31 March it goes to the last day of
        // February.
        d->moveCursor(day.addMonths(-1), extend);
        break;
    case Qt::Key_PageDown:
        d->moveCursor(day.addMonths(1), extend);
        break;
    case Qt::Key_Home:
        d->moveCursor(monthStart(day), extend);
        break;
    case Qt::Key_End:
        // The first of the next month minus one day gives the month's end for any length: 10
        // February leads to 1 March and back to 28 or 29 February.
        d->moveCursor(monthStart(day).addMonths(1).addDays(-1), extend);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DateNavigator::wheelEvent(QWheelEvent* event)
{
    // One notch of a usual wheel is 120. Turning it up by two notches gives 240 / 120 = 2 and
    // shows two months earlier, hence the minus sign below; a smaller delta gives 0 and is left to
    // the parent.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    setFirstVisibleMonth(d->firstMonth.addMonths(-steps));
    event->accept();
}

QSize DateNavigator::sizeHint() const
{
    return minimumSizeHint();
}

QSize DateNavigator::minimumSizeHint() const
{
    // Room for exactly one block. updateMonthCount takes off the same margin, so this height gives
    // 1.
    return QSize(7 * d->cellWidth() + 2 * Margin, d->blockHeight() + Margin);
}
