/*
 * Exposes the days of a date navigator to screen readers as child items that have no widgets
 * behind them. The navigator's interface numbers its children with the visible days first and the
 * ordinary child widgets after them, and makes a day's interface when it is first asked for. Each
 * day holds only its date and a guarded pointer to the navigator, so its text, rectangle and state
 * are worked out from the navigator at every query.
 */
#include "widgets/datenavigator/DateNavigatorAccessible.h"

#include "widgets/datenavigator/DateNavigator.h"

DateNavigatorAccessible::DateNavigatorAccessible(DateNavigator* navigator)
    : QAccessibleWidget(navigator, QAccessible::List)
{
}

DateNavigatorAccessible::~DateNavigatorAccessible()
{
    // The day interfaces were registered with QAccessible, so they are deleted through its
    // registry by id; a plain delete would leave the registry pointing at freed objects.
    for (QAccessibleInterface* day : std::as_const(m_days))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(day));
}

QAccessibleInterface* DateNavigatorAccessible::create(const QString& className, QObject* object)
{
    if (className == QLatin1String("DateNavigator") && object && object->isWidgetType())
        return new DateNavigatorAccessible(static_cast<DateNavigator*>(object));
    return nullptr;
}

DateNavigator* DateNavigatorAccessible::navigator() const
{
    return static_cast<DateNavigator*>(widget());
}

int DateNavigatorAccessible::dayCount() const
{
    // Both ends count: a view from the 1st to the 30th gives daysTo 29, plus 1, so 30 days.
    return int(navigator()->firstVisibleDay().daysTo(navigator()->lastVisibleDay()) + 1);
}

QAccessibleInterface* DateNavigatorAccessible::dayInterface(QDate day) const
{
    // A reference into the hash: a new date gets a null slot, which is filled in place below.
    // Nothing may insert into m_days while the reference is in use.
    QAccessibleInterface*& iface = m_days[day];
    if (!iface) {
        iface = new DateNavigatorDayAccessible(navigator(), day);
        QAccessible::registerAccessibleInterface(iface);
    }
    return iface;
}

int DateNavigatorAccessible::childCount() const
{
    return dayCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface* DateNavigatorAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    // Indexes below dayCount() are days, the rest are widgets. With 42 days in view, index 41 is
    // the last day and index 42 is the base class's child 0. indexOfChild() must mirror this
    // split.
    if (index < dayCount())
        return dayInterface(navigator()->firstVisibleDay().addDays(index));
    return QAccessibleWidget::child(index - dayCount());
}

int DateNavigatorAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    // Day items are recognised by having the list item role but no object; the cast below relies
    // on that and on the parent check.
    if (child->role() == QAccessible::ListItem && !child->object()) {
        if (child->parent() != this)
            return -1;
        const QDate day = static_cast<const DateNavigatorDayAccessible*>(child)->day();
        // A day kept from an earlier view can lie before or after the visible range, and then has
        // no index.
        const qint64 index = navigator()->firstVisibleDay().daysTo(day);
        return index >= 0 && index < dayCount() ? int(index) : -1;
    }
    const int index = QAccessibleWidget::indexOfChild(child);
    return index < 0 ? -1 : index + dayCount();
}

QAccessibleInterface* DateNavigatorAccessible::childAt(int x, int y) const
{
    const QPoint pos = navigator()->mapFromGlobal(QPoint(x, y));
    const QDate day = navigator()->dayAt(pos);
    if (day.isValid())
        return dayInterface(day);
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* DateNavigatorAccessible::focusChild() const
{
    const QDate day = navigator()->focusDay();
    // Focus is reported only for a day in view, since the day interface would otherwise be
    // invalid.
    if (!navigator()->hasFocus() || day < navigator()->firstVisibleDay() || day > navigator()->lastVisibleDay())
        return nullptr;
    return dayInterface(day);
}

DateNavigatorDayAccessible::DateNavigatorDayAccessible(DateNavigator* navigator, QDate day)
    : m_navigator(navigator), m_day(day)
{
}

bool DateNavigatorDayAccessible::isValid() const
{
    // Depends on the months in view: a cached day turns invalid when paged away and valid again
    // when its month returns.
    return m_navigator && m_day >= m_navigator->firstVisibleDay() && m_day <= m_navigator->lastVisibleDay();
}

QWindow* DateNavigatorDayAccessible::window() const
{
    return m_navigator ? m_navigator->window()->windowHandle() : nullptr;
}

QAccessibleInterface* DateNavigatorDayAccessible::parent() const
{
    return m_navigator ? QAccessible::queryAccessibleInterface(m_navigator.data()) : nullptr;
}

QString DateNavigatorDayAccessible::text(QAccessible::Text t) const
{
    if (!m_navigator)
        return {};
    switch (t) {
    case QAccessible::Name:
        return m_navigator->locale().toString(m_day, QLocale::LongFormat);
    case QAccessible::Description:
        return m_navigator->boldDays().contains(m_day) ? QStringLiteral("Has items") : QString();
    default:
        return {};
    }
}

QRect DateNavigatorDayAccessible::rect() const
{
    if (!m_navigator)
        return {};
    const QRect r = m_navigator->dayRect(m_day);
    // An empty rectangle is returned as it is, because mapping its corner would give a day out of
    // view a real screen position.
    return r.isEmpty() ? QRect() : QRect(m_navigator->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State DateNavigatorDayAccessible::state() const
{
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selected = m_day >= m_navigator->selectionFirst() && m_day <= m_navigator->selectionLast();
    s.focused = m_day == m_navigator->focusDay() && m_navigator->hasFocus();
    s.invisible = m_navigator->dayRect(m_day).isEmpty();
    s.offscreen = s.invisible;
    return s;
}
