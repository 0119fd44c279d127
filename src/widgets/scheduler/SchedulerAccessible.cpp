/*
 * Presents the scheduler view to assistive technology as a list with one child per shown item. The
 * list side turns indexes, screen points and the current item into child interfaces, which child()
 * creates on demand and keeps in m_items. An item interface stores just the view and an id and
 * searches the shown items again for each query, so it follows changes of order and reports itself
 * invalid once its item is no longer shown.
 */
#include "widgets/scheduler/SchedulerAccessible.h"

#include "widgets/scheduler/SchedulerView.h"

SchedulerAccessible::SchedulerAccessible(SchedulerView* view) : QAccessibleWidget(view, QAccessible::List) {}

SchedulerAccessible::~SchedulerAccessible()
{
    // The items were registered with QAccessible, so they are deleted through it by their unique
    // id; a plain delete would leave its cache pointing at freed objects.
    for (QAccessibleInterface* item : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
}

QAccessibleInterface* SchedulerAccessible::create(const QString& className, QObject* object)
{
    if (className == QLatin1String("SchedulerView") && object && object->isWidgetType())
        return new SchedulerAccessible(static_cast<SchedulerView*>(object));
    return nullptr;
}

SchedulerView* SchedulerAccessible::view() const
{
    return static_cast<SchedulerView*>(widget());
}

int SchedulerAccessible::childCount() const
{
    return int(view()->shownItems().size());
}

QAccessibleInterface* SchedulerAccessible::child(int index) const
{
    const auto& items = view()->shownItems();
    if (index < 0 || index >= items.size())
        return nullptr;
    const QString& id = items.at(index).id;
    // Keyed by id rather than index, so an item that moves from place 2 to place 5 keeps its
    // interface. A missing id is inserted as null and filled in below; the reference holds because
    // nothing else is inserted in between.
    QAccessibleInterface*& item = m_items[id];
    if (!item) {
        item = new SchedulerItemAccessible(view(), id);
        QAccessible::registerAccessibleInterface(item);
    }
    return item;
}

int SchedulerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // The role and parent checks come before the cast: a list item that belongs to another widget
    // has another parent and gives -1.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    const QString id = static_cast<const SchedulerItemAccessible*>(child)->itemId();
    const auto& items = view()->shownItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == id)
            return i;
    }
    return -1;
}

QAccessibleInterface* SchedulerAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, while itemRect is in those of the view. An item with
    // an empty rectangle contains no point and is passed over.
    const QPoint pos = view()->mapFromGlobal(QPoint(x, y));
    const auto& items = view()->shownItems();
    for (int i = 0; i < items.size(); ++i) {
        if (view()->itemRect(items.at(i).id).contains(pos))
            return child(i);
    }
    return nullptr;
}

// Reports the view's current item whether or not the view has the keyboard focus; null when that
// item is not among the shown ones.
QAccessibleInterface* SchedulerAccessible::focusChild() const
{
    const auto& items = view()->shownItems();
    const QString current = view()->currentItemId();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == current)
            return child(i);
    }
    return nullptr;
}

SchedulerItemAccessible::SchedulerItemAccessible(SchedulerView* view, const QString& id) : m_view(view), m_id(id) {}

// The result is -1 when the view is destroyed or the item is not shown. Callers that get 0 or more
// may therefore use m_view without a check of their own.
int SchedulerItemAccessible::index() const
{
    if (!m_view)
        return -1;
    const auto& items = m_view->shownItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == m_id)
            return i;
    }
    return -1;
}

bool SchedulerItemAccessible::isValid() const
{
    return index() >= 0;
}

QWindow* SchedulerItemAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* SchedulerItemAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString SchedulerItemAccessible::text(QAccessible::Text t) const
{
    const int i = index();
    if (i < 0)
        return {};
    const SchedulerItem& item = m_view->shownItems().at(i);
    switch (t) {
    case QAccessible::Name:
        return item.subject + QStringLiteral(", ") + SchedulerView::timeText(item);
    case QAccessible::Description: {
        QStringList parts;
        if (!item.location.isEmpty())
            parts.append(item.location);
        parts.append(showTimeAsCaption(item.showTimeAs));
        const int label = SchedulerLabels::indexOf(item.labelColor);
        // Index 0 is left out like a colour that is not found. An item in Room 4 with label 0 that
        // recurs reads as Room 4, the show-time caption, Recurring.
        if (label > 0)
            parts.append(QString::fromLatin1(SchedulerLabels::all().at(label).caption));
        if (item.recurring)
            parts.append(QStringLiteral("Recurring"));
        if (item.reminder)
            parts.append(QStringLiteral("Reminder"));
        return parts.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

QRect SchedulerItemAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect r = m_view->itemRect(m_id);
    return r.isEmpty() ? QRect() : QRect(m_view->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State SchedulerItemAccessible::state() const
{
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    // Returns before m_view is used, since an invalid item may have lost its view.
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    const bool current = m_view->currentItemId() == m_id;
    s.focused = current && m_view->hasFocus();
    // The current item stays selected while the focus is elsewhere; focused also needs the view to
    // have the keyboard focus.
    s.selected = current;
    s.invisible = m_view->itemRect(m_id).isEmpty();
    s.offscreen = s.invisible;
    return s;
}
