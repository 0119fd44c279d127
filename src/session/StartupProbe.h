#pragma once

class QWidget;

/// For the start-up benchmark: with DAYCAIRN_STARTUP_PROBE set, the first time the window has been painted the
/// program prints "shown <milliseconds since the epoch>" and ends. Without the variable it does nothing.
namespace StartupProbe {
void watch(QWidget& window);
} // namespace StartupProbe
