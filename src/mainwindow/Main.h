#pragma once

#include <QDate>
#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <memory>

enum class SchedulerViewKind;

struct AppContext;
class CalendarPrintCommands;
class CalendarReminders;
class CalendarStore;
class DesktopNotifications;
class MainTray;
class ReminderClaim;
class DataBackupCommands;
class ExchangeCommands;
class PlanReviewCommands;
class QAction;
class QMenu;
class DateNavigator;
class QLineEdit;
class SearchPanel;
class SyncController;
class SyncPasswordAsker;
class TFraPlanList;
class TFrameCalAll;
class TFrameTaskList;

namespace Ui {
class TMainForm;
}

/// The frame the user works in after logging in: menu, module toolbars, navigation pane with the
/// Calendar, Tasks and Plan pages and their content panels.
class TMainForm final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(AppContext& context, QWidget* parent = nullptr);
    ~TMainForm() override;

    /// Makes the toolbar of a page ("NavPageCal", "NavPageTask", "NavPagePlan") the visible one.
    void ShowModuleToolbar(const QString& pageName);
    /// Makes a page the active page; an unknown name changes nothing.
    void SelectModulePage(const QString& pageName);
    /// The name of the active page.
    QString activePageName() const;

    // Calendar side: the calendar frame in the Calendar page, the navigator CalCal and the current calendar date.
    /// The calendar items of the run; lives as long as the window.
    CalendarStore& calendarStore() const { return *m_calendarStore; }
    /// The calendar frame; made at the first show.
    TFrameCalAll* calendarFrame() const { return m_calFrame; }
    const QDateTime& calendarDate() const { return m_calDate; }
    /// Brings the calendar to today in the start view; makes the calendar frame at the first show.
    void SetUpCalendar();
    /// Shows the calendar view of a view code (1 day, 4 time grid, 5 work week, 7 week, 31 month, 32 year).
    void ApplyCalendarView(int code);
    /// Shows the current calendar date in the header.
    void ShowCalendarDate();
    /// The current calendar date becomes the first day selected in CalCal.
    void CalCalClick();
    /// The days selected in CalCal or shown by the calendar changed: header and view buttons follow.
    void CalCalSelectionChanged(QDate first, QDate last);
    void RzToolButtonCalTodayClick();
    /// New calendar item in the time selected in the calendar (both toolbars).
    void RzToolButtonCalNewCalClick();
    /// A date text arrived in CalDateTransEdit: it becomes the calendar date and the task date.
    void CalDateTransEditChange(const QString& text);

    // Task side: the task list in the Tasks page, its filter tree and its task date.
    /// Makes the task list frame once and places it in the Tasks page.
    void CreateTaskList();
    /// Fills TaskCheckTree from the task filter list and the saved check states.
    void BuildTaskCheckTree();
    /// Saves the check states, sets the list's flags and re-opens the task list with them.
    void ApplyTaskFilter();
    /// New task on the task date (the New Task buttons of the Tasks and Calendar toolbars).
    void TaskFra1N2NewTaskClick();
    /// Opens quick add and shows what it added.
    void QuickAddClick();
    /// A day was chosen in CalTask: it becomes the task date.
    void CalTaskSelectionChanged();
    TFrameTaskList* taskList() const { return m_taskList; }
    const QDate& taskDate() const { return m_taskDate; }

    /// The menu of the toolbar strip: the module toolbars follow the page, so it offers only what may be toggled.
    QMenu* createPopupMenu() override;

Q_SIGNALS:
    /// The program must end (File, Exit; the close box when it does not minimise).
    void CloseFlag();
    /// The window hid itself after minimising; the password must be entered again to show it.
    void NeedReEnterPassword();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Each module's part of the window: its commands, its set-up on show, its refresh on page change.
    void setUpCalendarCommands();
    void setUpTaskCommands();
    void setUpPlanCommands();
    void setUpToolsCommands();
    void setUpPrintCommands();
    /// A view button: shows its view and remembers it as the start view.
    void chooseCalendarView(int code);
    /// The user chose days in CalCal: the calendar shows them.
    void calCalRangeChosen(QDate first, QDate last);
    void cxScheduler1ShownDaysChanged(QDate first, QDate last);
    /// The user moved the calendar's selection (mouse or keys): its day becomes the calendar date.
    void cxScheduler1SelectionChanged(const QDateTime& start);
    /// The view button of a view kind over its days; nullptr when none fits.
    QAction* viewButtonOf(SchedulerViewKind kind, QDate first, QDate last) const;
    void setViewButton(QAction* down);
    /// Keys of the window's commands, window-wide, and F1.
    void setUpShortcuts();
    void showTaskModule();
    void showPlanModule();
    void refreshTaskModule();
    void refreshPlanModule();
    /// Another program wrote to the folder: every list and view reads again.
    void showForeignWrites();

    void FormShow();
    void startReminders();
    /// Opens the item editor on a shown calendar item, or on its series.
    void openCalendarItem(const QString& shownId, bool series);
    void openTask(qint64 taskId);
    void RzToolButtonCalTaskPaneClick(bool shown);

public:
    // The tray's side of the window.
    /// Waits for the password: hidden, and not into the tray.
    bool isLocked() const { return isHidden() && !m_inTray; }
    QDate today() const;
    /// The reminders of the run; null before the first show.
    const CalendarReminders* reminders() const { return m_reminders.get(); }
    /// New Item, New Task and Quick Add, as the tray offers them.
    QList<QAction*> trayCommands() const;
    /// Hides the window into the tray, or shows it again from there; nothing while locked.
    void toggleFromTray();
    /// Shows the window and opens a calendar item (its shown id) in it.
    void openFromTray(const QString& shownId);
    /// Shows the window, unless it is locked, and runs a command.
    void runFromTray(QAction* command);

private:
    void ApplyLanguage();
    /// Another language was put in effect: every text of the window and its frames is set again.
    void languageChanged();
    /// Options were confirmed: work time, plan kinds and the start page take effect at once.
    void optionsConfirmed(const QString& startPageBefore);
    void NavPaneChanged(int index);
    void CloseAppClick();
    void HomepageClick();
    void ContactusClick();
    void AboutClick();
    void N7Click();

    AppContext& m_context;
    std::unique_ptr<Ui::TMainForm> m_ui;
    bool m_shown = false;
    // Hidden into the tray rather than locked.
    bool m_inTray = false;
    MainTray* m_tray = nullptr;
    std::unique_ptr<CalendarStore> m_calendarStore;
    // Declared after the store it reads, so that it goes before it.
    // The reminders notify through it and hold the folder's claim: both go after them.
    std::unique_ptr<ReminderClaim> m_reminderClaim;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<CalendarReminders> m_reminders;
    TFrameCalAll* m_calFrame = nullptr;
    DateNavigator* m_calCal = nullptr;
    QLineEdit* m_calDateTransEdit = nullptr;
    QDateTime m_calDate;
    // Days chosen in CalCal set the buttons by the choice, not by the (whole-week) days the calendar then shows.
    bool m_calRangeChosen = false;
    TFraPlanList* m_planList = nullptr;
    TFrameTaskList* m_taskList = nullptr;
    SearchPanel* m_search = nullptr;
    DataBackupCommands* m_backup = nullptr;
    ExchangeCommands* m_exchange = nullptr;
    CalendarPrintCommands* m_calendarPrint = nullptr;
    PlanReviewCommands* m_review = nullptr;
    std::unique_ptr<SyncPasswordAsker> m_syncAsker;
    SyncController* m_sync = nullptr;
    QDate m_taskDate;
    // A click on a group head changes several check states at once; the filter runs once after them.
    QTimer m_taskFilterTimer;
};
