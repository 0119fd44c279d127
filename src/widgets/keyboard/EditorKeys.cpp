#include "widgets/keyboard/EditorKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>

EditorKeys* EditorKeys::install(QDialog& window, Commands commands)
{
    return new EditorKeys(window, std::move(commands));
}

EditorKeys::EditorKeys(QDialog& window, Commands commands)
    : QObject(&window), m_window(window), m_commands(std::move(commands))
{
    window.installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

EditorKeys::Key EditorKeys::keyOf(const QKeyEvent& event) const
{
    const QKeyCombination combination = event.keyCombination();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    const int key = combination.key();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_S)
        return Key::Save;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_W)
        return Key::Close;
    if (modifiers == Qt::NoModifier && key == Qt::Key_F1)
        return Key::Help;
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
        qobject_cast<QAbstractButton*>(m_window.focusWidget()))
        return Key::Press;
    return Key::None;
}

bool EditorKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ringed && event->type() == QEvent::Paint) {
        // The control paints itself first; the ring goes over its edge.
        auto* control = static_cast<QWidget*>(watched);
        static_cast<QObject*>(control)->event(event);
        paintRing(*control);
        return true;
    }
    // Taken at the focused control as well: a control that uses every key it gets (a drop-down finds its items
    // by the letter typed) would otherwise keep them from the window.
    if (watched != &m_window && watched != m_ringed)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed before the menus' shortcuts (the body's own Save as a file also sits on Ctrl+S), so that the key
        // comes back as a key press.
        if (keyOf(*static_cast<QKeyEvent*>(event)) != Key::None) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        switch (keyOf(*static_cast<QKeyEvent*>(event))) {
        case Key::Save:
            if (m_commands.save)
                m_commands.save();
            return true;
        case Key::Close:
            m_window.reject();
            return true;
        case Key::Help:
            if (m_commands.help)
                m_commands.help();
            return true;
        case Key::Press:
            static_cast<QAbstractButton*>(m_window.focusWidget())->click();
            return true;
        case Key::None:
            break;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void EditorKeys::focusChanged(QWidget* now)
{
    QWidget* next = now && now != &m_window && now->window() == &m_window ? now : nullptr;
    if (next == m_ringed)
        return;
    if (m_ringed) {
        m_ringed->removeEventFilter(this);
        m_ringed->update();
    }
    m_ringed = next;
    if (m_ringed) {
        m_ringed->installEventFilter(this);
        m_ringed->update();
    }
}

void EditorKeys::paintRing(QWidget& control)
{
    QPainter painter(&control);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(control.palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(control.rect()).adjusted(1, 1, -1, -1));
}
