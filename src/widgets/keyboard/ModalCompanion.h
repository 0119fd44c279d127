#pragma once

class QWidget;

/// Windows that stay usable while a modal window runs (help, reminders).
namespace ModalCompanion {
/// Makes window belong to the active modal window, which then no longer blocks it. Run when the window
/// is told it is blocked (QEvent::WindowBlocked); nothing when no modal window runs.
void follow(QWidget& window);
} // namespace ModalCompanion
