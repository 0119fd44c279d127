#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TMainForm;

/// The program's entry in the desktop's tray, where there is one: today's agenda and the next reminders in its
/// menu, New Item, New Task, Quick Add and Show/Hide. While the main window waits for the password the menu
/// shows no titles.
class MainTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainTray)

public:
    /// Most agenda entries and reminders listed.
    static constexpr int MostEntries = 8;

    explicit MainTray(TMainForm& form);
    ~MainTray() override;

    /// The desktop shows a tray: the window may close into it.
    static bool isAvailable();
    /// The menu, filled afresh each time it opens (refresh()).
    QMenu* menu() const { return m_menu; }
    /// Fills the menu from the calendar as it is now.
    void refresh();

private:
    void trayActivated(int reason);
    void addItemEntry(const QString& text, const QString& shownId);

    TMainForm& m_form;
    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
};
