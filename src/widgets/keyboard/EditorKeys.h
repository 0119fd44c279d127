#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QKeyEvent;
class QWidget;

/// The keys an editor window shares with every other: Ctrl+S saves, Ctrl+W and Escape close through the
/// window's own closing steps (which ask about changes), F1 opens the window's help and Enter presses the
/// focused button. They win over the commands of the window's menus, and the control with the focus carries a
/// ring in the highlight colour.
class EditorKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorKeys)

public:
    struct Commands
    {
        std::function<void()> save;
        std::function<void()> help;
    };

    /// Installs the keys on window; closing runs window.reject(), which editors route through their questions.
    static EditorKeys* install(QDialog& window, Commands commands);

    EditorKeys(QDialog& window, Commands commands);

    /// The control that carries the focus ring, nullptr when none of this window has the focus.
    QWidget* ringed() const { return m_ringed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Key
    {
        None,
        Save,
        Close,
        Help,
        Press
    };
    Key keyOf(const QKeyEvent& event) const;
    void focusChanged(QWidget* now);
    void paintRing(QWidget& control);

    QDialog& m_window;
    Commands m_commands;
    QPointer<QWidget> m_ringed;
};
