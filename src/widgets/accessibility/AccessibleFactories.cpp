#include "widgets/accessibility/AccessibleFactories.h"

#include "widgets/datenavigator/DateNavigatorAccessible.h"
#include "widgets/scheduler/SchedulerAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
// A window made straight from a plain widget would be announced as a "filler" and not read out: it is a frame
// named by its title, as a main window is. Only classes derived directly from QWidget qualify, so that no
// control of Qt's own that happens to be shown as a window loses its interface.
QAccessibleInterface* plainWindow(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QMetaObject* meta = object->metaObject();
    if (className != QLatin1String(meta->className()))
        return nullptr;
    if (meta != &QWidget::staticMetaObject && meta->superClass() != &QWidget::staticMetaObject)
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->windowType() != Qt::Window)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}
} // namespace

void installAccessibleFactories()
{
    static const bool installed = [] {
        // Qt asks the factory installed last first: the controls' own interfaces go before the plain window's.
        QAccessible::installFactory(&plainWindow);
        QAccessible::installFactory(&SchedulerAccessible::create);
        QAccessible::installFactory(&DateNavigatorAccessible::create);
        return true;
    }();
    Q_UNUSED(installed)
}
