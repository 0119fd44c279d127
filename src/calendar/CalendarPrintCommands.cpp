/*
 * Offers calendar printing, its preview and the page set-up as menu actions sharing one QPrinter.
 * Print and preview build a starting request from the shown view, the current date and the
 * settings, let the user adjust it in a dialog and pass the result to printTo. That method hands
 * the drawing to a CalendarPrinter over the store and reports a failure. Since the printer is
 * shared, settings chosen in one command carry over to the next.
 */
#include "calendar/CalendarPrintCommands.h"

#include "calendar/CalFrameAll.h"
#include "calendar/CalendarPrintDialog.h"
#include "core/calendar/CalendarStore.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/UserSettings.h"
#include "shared/AppContext.h"
#include "tasks/TaskListModel.h"
#include "widgets/scheduler/SchedulerLayout.h"

#include <QAction>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

// The window owns this object, which in turn owns the three actions, so the commands go when the
// window does.
CalendarPrintCommands::CalendarPrintCommands(AppContext& context, const CalendarStore& store, Sources sources,
                                             QMenu& menu, QAction* before, QWidget* window)
    : QObject(window), m_context(context), m_store(store), m_sources(std::move(sources)), m_window(window),
      m_print(new QAction(this)), m_preview(new QAction(this)), m_pageSetup(new QAction(this))
{
    // Needs the actions, which the initialiser list has already made.
    ApplyLanguage();
    m_print->setObjectName(QStringLiteral("PrintCalendar"));
    m_preview->setObjectName(QStringLiteral("PrintCalendarPreview"));
    m_pageSetup->setObjectName(QStringLiteral("PrintPageSetup"));
    menu.insertActions(before, {m_print, m_preview, m_pageSetup});
    connect(m_print, &QAction::triggered, this, &CalendarPrintCommands::PrintCalendarClick);
    connect(m_preview, &QAction::triggered, this, &CalendarPrintCommands::PreviewCalendarClick);
    connect(m_pageSetup, &QAction::triggered, this, &CalendarPrintCommands::PageSetupClick);
}

CalendarPrintCommands::~CalendarPrintCommands() = default;

void CalendarPrintCommands::ApplyLanguage()
{
    const LanguageStrings& language = m_context.language;
    m_print->setText(language.text(QStringLiteral("Lang_Print_MnuCalendar")));
    m_preview->setText(language.text(QStringLiteral("Lang_Print_MnuPreview")));
    m_pageSetup->setText(language.text(QStringLiteral("Lang_Print_MnuPageSetup")));
}

QPrinter& CalendarPrintCommands::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

CalendarPrintRequest CalendarPrintCommands::startRequest() const
{
    CalendarPrintRequest request;
    // A source may be left unset, and calling an empty std::function throws, so each is tested
    // first. Without a valid date from the calendar, the system's current date is used.
    const QDate today = m_sources.currentDate ? m_sources.currentDate() : QDate();
    request.first = today.isValid() ? today : QDate::currentDate();
    // Seven days including the first: 10 March gives 16 March. The day and month styles replace
    // this end below; the others keep it.
    request.last = request.first.addDays(6);
    switch (m_sources.currentView ? m_sources.currentView() : SchedulerViewKind::Week) {
    case SchedulerViewKind::Day:
        request.style = CalendarPrintStyle::Day;
        request.last = request.first;
        break;
    case SchedulerViewKind::WorkWeek:
        request.style = CalendarPrintStyle::WorkWeek;
        break;
    case SchedulerViewKind::Month:
    case SchedulerViewKind::Year:
        request.style = CalendarPrintStyle::Month;
        // Widens the range to the whole month around the date. For 15 February 2024 the first day
        // is 1 February, and one month later less a day is 29 February. A year view also prints
        // just this one month.
        request.first = QDate(request.first.year(), request.first.month(), 1);
        request.last = request.first.addMonths(1).addDays(-1);
        break;
    case SchedulerViewKind::Week:
    case SchedulerViewKind::TimeGrid:
        request.style = CalendarPrintStyle::Week;
        break;
    }
    const SettingsSnapshot& settings = m_context.settings.snapshot();
    // The settings hold Sunday first; the request counts Monday as 1 and Sunday as 7.
    request.workDays.clear();
    for (int i = 0; i < int(settings.calWorkDays.size()); ++i) {
        if (settings.calWorkDays[size_t(i)])
            request.workDays.insert(i == 0 ? Qt::Sunday : i);
    }
    const QTime start = TFrameCalAll::parseWorkTime(settings.calStartTime);
    const QTime end = TFrameCalAll::parseWorkTime(settings.calEndTime);
    // The two times are taken together or not at all. If either is invalid, or the start is not
    // before the end, as with 18:00 to 8:00, the request keeps its own default hours.
    if (start.isValid() && end.isValid() && start < end) {
        request.dayStart = start;
        request.dayEnd = end;
    }
    return request;
}

// The target is a parameter because the preview passes the printer it wants painted, while the
// print command passes the shared one.
bool CalendarPrintCommands::printTo(QPrinter& target, const CalendarPrintRequest& request)
{
    CalendarPrintTexts texts;
    texts.allDay = m_context.language.text(QStringLiteral("Lang_Print_AllDay"));
    texts.more = m_context.language.text(QStringLiteral("Lang_Print_More"));
    texts.noTasks = m_context.language.text(QStringLiteral("Lang_Print_NoTasks"));
    CalendarPrinter printer(m_store, texts);
    // Only the task list style needs the rows, so the model is asked for at this moment and not
    // held by this class.
    if (request.style == CalendarPrintStyle::TaskList && m_sources.taskModel)
        printer.setTaskModel(m_sources.taskModel(), TaskListModel::ColTitle, TaskListModel::ColStartDate,
                             TaskListModel::ColEndDate);
    // A negative result means failure; zero counts as success.
    if (printer.print(target, request) >= 0)
        return true;
    m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Print_Failed")));
    return false;
}

void CalendarPrintCommands::PrintCalendarClick()
{
    // Cancelling here ends the command before printer() is called, so no printer is made for it.
    const auto request = CalendarPrintDialog::choose(m_context.language, startRequest(), m_window);
    if (!request)
        return;
    // The dialog works on the shared printer, so accepted choices are in effect when printTo draws
    // right after it.
    QPrintDialog dialog(&printer(), m_window);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer(), *request);
}

void CalendarPrintCommands::PreviewCalendarClick()
{
    const auto request = CalendarPrintDialog::choose(m_context.language, startRequest(), m_window);
    if (!request)
        return;
    QPrintPreviewDialog preview(&printer(), m_window);
    // The preview asks for painting again whenever it has to be redrawn, for instance after a
    // change of page layout, so the same request may be drawn several times. Capturing it by
    // reference works because exec() blocks until the preview closes, and the preview is destroyed
    // before the request.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, &request](QPrinter* target) { printTo(*target, *request); });
    preview.exec();
}

void CalendarPrintCommands::PageSetupClick()
{
    // An accepted dialog stores its choices in the shared printer, so the result needs no
    // handling.
    QPageSetupDialog dialog(&printer(), m_window);
    dialog.exec();
}
