/*
 * Measures start-up time: an event filter waits for the window's first paint, prints the time and
 * ends the program.
 */
#include "session/StartupProbe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace StartupProbe {
namespace {
class PaintWatcher final : public QObject
{
public:
    // The window is the parent and deletes the watcher with itself.
    explicit PaintWatcher(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_seen keeps further paints from queuing a second report.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Reported once the paint this event starts is done.
            QTimer::singleShot(0, this, [] {
                std::printf("shown %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
} // namespace

void watch(QWidget& window)
{
    // Only the variable's presence counts, so an empty value also enables the probe.
    if (qEnvironmentVariableIsSet("DAYCAIRN_STARTUP_PROBE"))
        new PaintWatcher(window);
}
} // namespace StartupProbe
