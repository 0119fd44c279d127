#pragma once

#include "core/calendar/SchedulerItem.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTime>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;
class QRectF;

/// The page styles of calendar printing.
enum class CalendarPrintStyle
{
    Day,
    WorkWeek,
    Week,
    Month,
    TaskList
};

/// What to print: the style and the days; a day page per day, a week page per week touched, a month page per
/// month touched.
struct CalendarPrintRequest
{
    CalendarPrintStyle style = CalendarPrintStyle::Week;
    QDate first;
    QDate last;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    /// Days of the work week, Monday 1 to Sunday 7.
    QSet<int> workDays{1, 2, 3, 4, 5};
    /// Hours the time grids always show; items outside them widen the grid.
    QTime dayStart{8, 0};
    QTime dayEnd{18, 0};
};

/// The language texts the printed pages use.
struct CalendarPrintTexts
{
    QString allDay = QStringLiteral("All day");
    /// "%1" stands for the number of items left out.
    QString more = QStringLiteral("+%1 more");
    QString noTasks = QStringLiteral("No tasks in these days.");
};

/// Paints calendar items and the task list as printed pages, black on white, with a small month navigator
/// in each page's header. Items come from a scheduler source, tasks from the task list's model.
class CalendarPrinter final
{
public:
    /// The longest range printed at once, in days; a longer one ends there.
    static constexpr int MaxDays = 366;

    CalendarPrinter(const SchedulerSource& source, const CalendarPrintTexts& texts, const QLocale& locale = {});

    /// The task list rows: dates are read as "yyyy-MM-dd" texts from the two date columns; a row with no date
    /// is printed in every range. The title column gets the most room.
    void setTaskModel(const QAbstractItemModel* model, int titleColumn, int startColumn, int endColumn);

    /// The days of the request that are printed: the range bounded to MaxDays, whole weeks or months.
    static QList<QDate> pageStarts(const CalendarPrintRequest& request);
    /// Paints every page on the device; the number of pages, or -1 when the device cannot be painted on.
    int print(QPagedPaintDevice& device, const CalendarPrintRequest& request) const;

private:
    struct Page;
    void paintHeader(QPainter& p, const Page& page, const QString& title, const QString& subtitle) const;
    void paintNavigator(QPainter& p, const QRectF& area, const Page& page, QDate month) const;
    void paintTimeGrid(QPainter& p, const Page& page, const QList<QDate>& days) const;
    void paintMonth(QPainter& p, const Page& page, QDate month) const;
    /// Paints the task rows from `from` on that fit; the index of the first row left for the next page.
    int paintTasks(QPainter& p, const Page& page, const QList<int>& rows, int from) const;
    QList<int> taskRows(QDate first, QDate last) const;
    QString itemText(const SchedulerItem& item, bool withTime) const;
    QString monthText(const SchedulerItem& item, QDate day) const;

    const SchedulerSource& m_source;
    CalendarPrintTexts m_texts;
    QLocale m_locale;
    const QAbstractItemModel* m_taskModel = nullptr;
    int m_taskTitle = -1;
    int m_taskStart = -1;
    int m_taskEnd = -1;
};
