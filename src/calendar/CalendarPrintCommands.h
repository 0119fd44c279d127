#pragma once

#include "core/calendar/CalendarPrinter.h"

#include <QObject>
#include <functional>
#include <memory>

struct AppContext;
class CalendarStore;
class QAction;
class QMenu;
class QPrinter;
class QWidget;
enum class SchedulerViewKind;

/// The File menu's calendar printing: "Print Calendar...", "Calendar Print Preview..." and "Page Setup...". The
/// page set-up is kept for the run and used by both.
class CalendarPrintCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarPrintCommands)

public:
    /// Where the printed days start, which task list rows there are and which view the calendar shows; asked at
    /// each print.
    struct Sources
    {
        std::function<QDate()> currentDate;
        std::function<const QAbstractItemModel*()> taskModel;
        std::function<SchedulerViewKind()> currentView;
    };

    /// Adds the commands to the menu before `before` (at the end when null).
    CalendarPrintCommands(AppContext& context, const CalendarStore& store, Sources sources, QMenu& menu,
                          QAction* before, QWidget* window);
    ~CalendarPrintCommands() override;

    /// Captions the commands in the language in effect.
    void ApplyLanguage();

    QAction* printAction() const { return m_print; }
    QAction* previewAction() const { return m_preview; }
    QAction* pageSetupAction() const { return m_pageSetup; }

    /// The request the print dialog starts from: the style of the view shown (day, work week, week, month) from
    /// the current date (the month from its first day), the work time and days of the settings.
    CalendarPrintRequest startRequest() const;
    /// Prints the request on the printer as it is set up; false, after saying why, when it could not.
    bool printTo(QPrinter& printer, const CalendarPrintRequest& request);
    /// The printer of the run, with the page set-up chosen so far.
    QPrinter& printer();

private:
    void PrintCalendarClick();
    void PreviewCalendarClick();
    void PageSetupClick();

    AppContext& m_context;
    const CalendarStore& m_store;
    Sources m_sources;
    QWidget* m_window;
    QAction* m_print;
    QAction* m_preview;
    QAction* m_pageSetup;
    // Made at the first use: finding the printers takes time the start-up should not spend.
    std::unique_ptr<QPrinter> m_printer;
};
