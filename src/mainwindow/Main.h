#pragma once

#include <QDate>
#include <QMainWindow>
#include <QTimer>
#include <memory>

struct AppContext;
class TFraPlanList;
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

    // Task side: the task list in the Tasks page, its filter tree and its task date.
    /// Makes the task list frame once and places it in the Tasks page.
    void CreateTaskList();
    /// Fills TaskCheckTree from the task filter list and the saved check states.
    void BuildTaskCheckTree();
    /// Saves the check states, sets the list's flags and re-opens the task list with them.
    void ApplyTaskFilter();
    /// New task on the task date (the New Task buttons of the Tasks and Calendar toolbars).
    void TaskFra1N2NewTaskClick();
    /// A day was chosen in CalTask: it becomes the task date.
    void CalTaskSelectionChanged();
    TFrameTaskList* taskList() const { return m_taskList; }
    const QDate& taskDate() const { return m_taskDate; }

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
    void showCalendarModule();
    void showTaskModule();
    void showPlanModule();
    void refreshTaskModule();
    void refreshPlanModule();

    void FormShow();
    void ApplyLanguage();
    void NavPaneChanged(int index);
    void CloseAppClick();
    void HomepageClick();
    void ContactusClick();
    void AboutClick();
    void N7Click();

    AppContext& m_context;
    std::unique_ptr<Ui::TMainForm> m_ui;
    bool m_shown = false;
    TFraPlanList* m_planList = nullptr;
    TFrameTaskList* m_taskList = nullptr;
    QDate m_taskDate;
    // A click on a group head changes several check states at once; the filter runs once after them.
    QTimer m_taskFilterTimer;
};
