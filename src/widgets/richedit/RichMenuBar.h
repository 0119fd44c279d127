#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>

class ActionListRichEdit;
class LanguageStrings;
class QMenu;
class RichBodyEdit;

/// The menu bar of a window with rich-text bodies: one menu per category of the command list, every
/// command of the list in it. The commands are added to the window too, so that their shortcuts fire
/// while the window is active; whatever way a command is chosen, it acts on the body of this window that
/// has or last had the focus.
class RichMenuBar final : public QMenuBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichMenuBar)

public:
    /// Builds the bar for window and puts it at the top of the window's layout.
    static RichMenuBar* install(QWidget& window, ActionListRichEdit& list, const LanguageStrings& language);

    RichMenuBar(QWidget& window, ActionListRichEdit& list, const LanguageStrings& language);

    /// Categories of the list in menu order, and the menu of one.
    static QStringList categoryOrder();
    QMenu* menuFor(const QString& category) const { return m_menus.value(category); }
    /// Commands left out of the menus because another command of the same caption does the same.
    static QStringList aliases();

    /// The command list the menus hold.
    ActionListRichEdit& list() const { return m_list; }

    /// The body the commands act on in this window: the one that has or last had the focus, the first
    /// body before any had it.
    RichBodyEdit* currentBody() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* now);
    void aimList();

    QWidget& m_window;
    ActionListRichEdit& m_list;
    QHash<QString, QMenu*> m_menus;
    QPointer<RichBodyEdit> m_current;
};
