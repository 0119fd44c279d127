/*
 * Prints a small fixed calendar to PDF and reads the file back with the pdftotext tool, so page
 * counts, subjects and margins are checked on real output. init() builds a new database with the
 * same seven items for each run, and the data rows refer to those items by date. Some tests print
 * through the menu commands, some call the printer class directly, and others only compare the
 * request that the commands or the dialog build.
 */
#include "TestContext.h"
#include "calendar/CalendarPrintCommands.h"
#include "calendar/CalendarPrintDialog.h"
#include "core/calendar/CalendarPrinter.h"
#include "core/calendar/CalendarStore.h"
#include "widgets/scheduler/SchedulerLayout.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>

namespace {
/// The text of a PDF file as pdftotext reads it, pages separated by form feeds.
QString pdfText(const QString& path)
{
    // The "-" sends the text to standard output. A tool that cannot start, runs over 30 seconds or
    // ends with an error gives an empty string, which counts as zero pages and holds no subject.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString& text)
{
    // pdftotext ends every page with a form feed, the last one too, so nothing has to be added to
    // the count.
    return int(text.count(QLatin1Char('\f')));
}

CalendarItem item(const QString& subject, const QString& location, QDateTime start, QDateTime finish,
                  bool allDay = false)
{
    CalendarItem made;
    made.subject = subject;
    made.location = location;
    made.start = std::move(start);
    made.finish = std::move(finish);
    made.setAllDay(allDay);
    return made;
}

QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}
} // namespace

// QtTest calls init() before and cleanup() after every data row as well as every plain test
// function, so what one row prints or changes does not reach the next.
class TestCalendarPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pagesAndSubjects_data();
    void pagesAndSubjects();
    void longRangeIsBounded();
    void taskListPages();
    void dialogRequest_data();
    void dialogRequest();
    void menuHoldsCommands();
    void printStartsFromTheView_data();
    void printStartsFromTheView();
    void monthPagesKeepAMargin();

private:
    QString printed(const CalendarPrintRequest& request);

    std::unique_ptr<TestContext> m_t;
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TestCalendarPrint::initTestCase()
{
    // A failure here keeps QtTest from running the test functions, so a missing tool is reported
    // once and not as many empty texts.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the printed pages");
}

void TestCalendarPrint::init()
{
    m_t = std::make_unique<TestContext>();
    QVERIFY(m_t->folders.makeDataFolder());
    m_t->settings.setDataFolder(m_t->folders.dataFolder());
    m_t->settings.LoadUserSettings();
    QCOMPARE(m_t->dm.OpenDatabase(m_t->folders.dataFolder() + QStringLiteral("/dcrndb.sp")), TDM::OpenResult::Opened);
    m_t->dm.ExecSql(QStringLiteral("DELETE FROM TTask"));
    m_store = std::make_unique<CalendarStore>(m_t->dm);
    QVERIFY(m_store->reload());
    // A week from Monday 4 March 2024 with overlapping, all-day, weekend and late items, and one in April.
    const QList<CalendarItem> items{
        item(QStringLiteral("Budget review"), QStringLiteral("Room 4"), at(3, 4, 9), at(3, 4, 10, 30)),
        item(QStringLiteral("Design sync"), QString(), at(3, 4, 9, 30), at(3, 4, 10)),
        item(QStringLiteral("Dentist"), QStringLiteral("Main Street"), at(3, 6, 14), at(3, 6, 15)),
        item(QStringLiteral("Late call"), QString(), at(3, 6, 22, 30), at(3, 6, 23, 30)),
        item(QStringLiteral("Company holiday"), QString(), at(3, 8, 0), at(3, 9, 0), true),
        item(QStringLiteral("Team dinner"), QStringLiteral("Harbour"), at(3, 9, 19), at(3, 9, 21)),
        item(QStringLiteral("Planning"), QString(), at(4, 2, 10), at(4, 2, 11)),
    };
    // The all-day item finishes at midnight, at the very start of 9 March, so it fills Friday the
    // 8th and no part of Saturday.
    for (const CalendarItem& one : items)
        QVERIFY(m_store->post(QString(), one));
    m_window = std::make_unique<QWidget>();
    m_out = std::make_unique<QTemporaryDir>();
}

void TestCalendarPrint::cleanup()
{
    // The reverse of the order in init(): the store was built on the context's database and must
    // not outlive it.
    m_window.reset();
    m_store.reset();
    m_t.reset();
}

// Prints through the File menu's commands, on a PDF printer as a user without a printer would.
QString TestCalendarPrint::printed(const CalendarPrintRequest& request)
{
    QMenu menu;
    CalendarPrintCommands commands(m_t->context, *m_store, {}, menu, nullptr, m_window.get());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_out->filePath(QStringLiteral("calendar.pdf"));
    printer.setOutputFileName(path);
    // A failed print gives an empty text and so a page count of 0, which no row expects. The file
    // is read while the printer still exists, so printTo() must have ended its painting before it
    // returns.
    if (!commands.printTo(printer, request))
        return {};
    return pdfText(path);
}

void TestCalendarPrint::pagesAndSubjects_data()
{
    QTest::addColumn<CalendarPrintStyle>("style");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("days") << CalendarPrintStyle::Day << QDate(2024, 3, 4) << QDate(2024, 3, 6) << 3
                          << QStringList{"09:00-10:30 Budget review (Room 4)", "Design sync", "Dentist (Main Street)",
                                         "22:30-23:30 Late call"}
                          << QStringList{"Company holiday", "Team dinner"};
    // The last day lies a week before the first, and the range shrinks to the first day alone: one
    // page, for the 8th.
    QTest::newRow("end before start") << CalendarPrintStyle::Day << QDate(2024, 3, 8) << QDate(2024, 3, 1) << 1
                                      << QStringList{"Company holiday", "All day"} << QStringList{"Dentist"};
    // Tuesday to Thursday is widened to the whole work week, so items of Monday and Friday appear,
    // but not the dinner on Saturday.
    QTest::newRow("work week") << CalendarPrintStyle::WorkWeek << QDate(2024, 3, 5) << QDate(2024, 3, 7) << 1
                               << QStringList{"Budget review", "Dentist", "Company holiday", "Late call"}
                               << QStringList{"Team dinner", "Planning"};
    // Wednesday the 6th to Tuesday the 12th is only seven days but touches two calendar weeks,
    // hence two pages. The review on Monday the 4th shows that the first page begins before the
    // requested day.
    QTest::newRow("two weeks") << CalendarPrintStyle::Week << QDate(2024, 3, 6) << QDate(2024, 3, 12) << 2
                               << QStringList{"Team dinner (Harbour)", "Company holiday", "Budget review"}
                               << QStringList{"Planning"};
    // Whole months are printed: the review of 4 March appears although the range starts on the
    // 15th.
    QTest::newRow("two months") << CalendarPrintStyle::Month << QDate(2024, 3, 15) << QDate(2024, 4, 10) << 2
                                << QStringList{"March 2024", "April 2024", "09:00 Budget review", "10:00 Planning",
                                               "Company holiday"}
                                << QStringList{};
}

void TestCalendarPrint::pagesAndSubjects()
{
    QFETCH(CalendarPrintStyle, style);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, pages);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, left);

    CalendarPrintRequest request;
    request.style = style;
    request.first = first;
    request.last = last;
    const QString text = printed(request);
    QCOMPARE(pageCount(text), pages);
    // simplified() turns line breaks and form feeds into single spaces, so a subject wrapped over
    // two lines is still found. The page marks are lost with it, so the pages have to be counted
    // on the raw text.
    const QString words = text.simplified();
    for (const QString& subject : shown)
        QVERIFY2(words.contains(subject), qPrintable(subject + QStringLiteral(" missing from: ") + words));
    for (const QString& subject : left)
        QVERIFY2(!words.contains(subject), qPrintable(subject));
}

void TestCalendarPrint::longRangeIsBounded()
{
    CalendarPrintRequest request;
    request.style = CalendarPrintStyle::Day;
    request.first = QDate(2024, 1, 1);
    request.last = QDate(2030, 1, 1);
    // The whole range would be 2193 daily pages. Ending on 31 December of the leap year 2024 means
    // 366 pages, so both checks hold only while MaxDays is 366.
    const QList<QDate> days = CalendarPrinter::pageStarts(request);
    QCOMPARE(days.size(), CalendarPrinter::MaxDays);
    QCOMPARE(days.last(), QDate(2024, 12, 31));
    // The limit on days cuts the months too: the first 366 days touch 12 months, the whole range
    // would touch 73.
    request.style = CalendarPrintStyle::Month;
    QCOMPARE(CalendarPrinter::pageStarts(request).size(), 12);
}

void TestCalendarPrint::taskListPages()
{
    QStandardItemModel tasks(0, 3);
    tasks.setHorizontalHeaderLabels(
        {QStringLiteral("Task Title"), QStringLiteral("Start Date"), QStringLiteral("Finish Date")});
    const auto addTask = [&tasks](const QString& title, const QString& start, const QString& finish) {
        tasks.appendRow({new QStandardItem(title), new QStandardItem(start), new QStandardItem(finish)});
    };
    // The day stays between 1 and 9, as the literal 0 before it needs: i = 8 gives 2024-03-09 and
    // i = 9 gives 2024-03-01.
    for (int i = 1; i <= 150; ++i)
        addTask(QStringLiteral("Task number %1").arg(i), QStringLiteral("2024-03-0%1").arg(1 + i % 9),
                QStringLiteral("2024-03-20"));
    // Of these three only the undated task is printed. A start in February without a finish does
    // not count as still running in March.
    addTask(QStringLiteral("Outside"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02"));
    addTask(QStringLiteral("Undated"), QString(), QString());
    addTask(QStringLiteral("Started before"), QStringLiteral("2024-02-01"), QString());

    CalendarPrinter printer(*m_store, CalendarPrintTexts{});
    printer.setTaskModel(&tasks, 0, 1, 2);
    CalendarPrintRequest request;
    request.style = CalendarPrintStyle::TaskList;
    request.first = QDate(2024, 3, 1);
    request.last = QDate(2024, 3, 31);
    const QString path = m_out->filePath(QStringLiteral("tasks.pdf"));
    QPdfWriter pdf(path);
    const int pages = printer.print(pdf, request);
    QVERIFY(pages >= 2);
    const QString text = pdfText(path);
    QCOMPARE(pageCount(text), pages);
    // The number must be followed by a line break or a space, otherwise "Task number 1" would be
    // found inside "Task number 10".
    for (int i = 1; i <= 150; ++i)
        QVERIFY2(text.contains(QStringLiteral("Task number %1\n").arg(i)) ||
                     text.contains(QStringLiteral("Task number %1 ").arg(i)),
                 qPrintable(QString::number(i)));
    QVERIFY(text.contains(QStringLiteral("Undated")));
    QVERIFY(!text.contains(QStringLiteral("Outside")));
    QVERIFY(!text.contains(QStringLiteral("Started before")));

    // Nothing in the range: one page that says so.
    request.first = request.last = QDate(2023, 1, 1);
    // The numbered tasks are rows 0 to 149, followed by Outside 150, Undated 151 and Started
    // before 152. Of 153 rows, 153 - 2 = 151 is Undated, which has no date to keep it off the
    // list.
    tasks.removeRows(tasks.rowCount() - 2, 1);
    QPdfWriter empty(m_out->filePath(QStringLiteral("empty.pdf")));
    QCOMPARE(printer.print(empty, request), 1);
    QVERIFY(pdfText(m_out->filePath(QStringLiteral("empty.pdf"))).contains(QStringLiteral("No tasks in these days.")));
}

void TestCalendarPrint::dialogRequest_data()
{
    // The style is an int because it is also the index set in the combo box, so the entries there
    // must follow the order of the enum.
    QTest::addColumn<int>("style");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("hint");

    QTest::newRow("week") << int(CalendarPrintStyle::Week) << QDate(2024, 3, 4) << QDate(2024, 3, 10)
                          << QDate(2024, 3, 10) << false;
    QTest::newRow("end before start") << int(CalendarPrintStyle::Day) << QDate(2024, 3, 4) << QDate(2024, 3, 1)
                                      << QDate(2024, 3, 4) << true;
    // Cut to 366 days from the start, both ends counted, and the hint tells the user so.
    QTest::newRow("over a year") << int(CalendarPrintStyle::Month) << QDate(2024, 1, 1) << QDate(2026, 6, 1)
                                 << QDate(2024, 12, 31) << true;
}

void TestCalendarPrint::dialogRequest()
{
    QFETCH(int, style);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, last);
    QFETCH(bool, hint);

    CalendarPrintRequest start;
    start.first = QDate(2024, 3, 6);
    CalendarPrintDialog dialog(m_t->language, start);
    // findChild() returns null for an unknown object name, so renaming one of these widgets in the
    // dialog crashes the test instead of failing it.
    dialog.findChild<QComboBox*>(QStringLiteral("PrintStyleCombo"))->setCurrentIndex(style);
    dialog.findChild<QDateEdit*>(QStringLiteral("PrintFromEdit"))->setDate(from);
    dialog.findChild<QDateEdit*>(QStringLiteral("PrintToEdit"))->setDate(to);
    const CalendarPrintRequest chosen = dialog.request();
    QCOMPARE(int(chosen.style), style);
    QCOMPARE(chosen.first, from);
    QCOMPARE(chosen.last, last);
    // The dialog is never shown, so isVisible() would be false whatever the label's state;
    // isHidden() tells whether the label itself was hidden.
    QCOMPARE(!dialog.findChild<QLabel*>(QStringLiteral("PrintRangeHint"))->isHidden(), hint);
}

void TestCalendarPrint::menuHoldsCommands()
{
    QMenu menu;
    QAction* exit = menu.addAction(QStringLiteral("Exit"));
    // The commands are inserted before the Exit action passed here. With only the date callback
    // set, startRequest() has no view to follow.
    CalendarPrintCommands commands(m_t->context, *m_store, {[] { return QDate(2024, 3, 6); }, {}, {}}, menu, exit,
                                   m_window.get());
    const QList<QAction*> actions = menu.actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Print Calendar..."));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Calendar Print Preview..."));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Page Setup..."));
    QCOMPARE(actions.at(3), exit);
    // The dialog starts on the current date's week, in the work time of the settings.
    const CalendarPrintRequest start = commands.startRequest();
    // Seven days counted from the given Wednesday, 6 + 6 = 12, and not Monday to Sunday.
    QCOMPARE(start.first, QDate(2024, 3, 6));
    QCOMPARE(start.last, QDate(2024, 3, 12));
    QCOMPARE(start.workDays, (QSet<int>{1, 2, 3, 4, 5}));
    QCOMPARE(start.dayStart, QTime(8, 0));
}

void TestCalendarPrint::printStartsFromTheView_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("style");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    const QDate day(2024, 3, 6);
    // The week-like views give seven days from the current date, the month and year views the
    // whole month around it. Time grid prints as Week and year as Month.
    QTest::newRow("day") << int(SchedulerViewKind::Day) << int(CalendarPrintStyle::Day) << day << day;
    QTest::newRow("work week") << int(SchedulerViewKind::WorkWeek) << int(CalendarPrintStyle::WorkWeek) << day
                               << day.addDays(6);
    QTest::newRow("week") << int(SchedulerViewKind::Week) << int(CalendarPrintStyle::Week) << day << day.addDays(6);
    QTest::newRow("time grid") << int(SchedulerViewKind::TimeGrid) << int(CalendarPrintStyle::Week) << day
                               << day.addDays(6);
    QTest::newRow("month") << int(SchedulerViewKind::Month) << int(CalendarPrintStyle::Month) << QDate(2024, 3, 1)
                           << QDate(2024, 3, 31);
    QTest::newRow("year") << int(SchedulerViewKind::Year) << int(CalendarPrintStyle::Month) << QDate(2024, 3, 1)
                          << QDate(2024, 3, 31);
}

void TestCalendarPrint::printStartsFromTheView()
{
    QFETCH(int, view);
    QMenu menu;
    CalendarPrintCommands commands(m_t->context, *m_store,
                                   {[] { return QDate(2024, 3, 6); }, {}, [view] { return SchedulerViewKind(view); }},
                                   menu, nullptr, m_window.get());
    const CalendarPrintRequest start = commands.startRequest();
    QTEST(int(start.style), "style");
    QTEST(start.first, "first");
    QTEST(start.last, "last");
    // The dialog opens on that style, its whole title shown.
    CalendarPrintDialog dialog(m_t->language, start, m_window.get());
    QTEST(dialog.findChild<QComboBox*>(QStringLiteral("PrintStyleCombo"))->currentIndex(), "style");
    QVERIFY(dialog.minimumWidth() > dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
}

void TestCalendarPrint::monthPagesKeepAMargin()
{
    // A printer set up with the narrow margins of many desktop printers still gets a margin of paper.
    QMenu menu;
    CalendarPrintCommands commands(m_t->context, *m_store, {}, menu, nullptr, m_window.get());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_out->filePath(QStringLiteral("month.pdf"));
    printer.setOutputFileName(path);
    // 3.5 mm is about 9.9 points, below the 10 mm asked for further down, so the test passes only
    // if printing keeps the words further in.
    printer.setPageMargins(QMarginsF(3.5, 3.5, 3.5, 3.5), QPageLayout::Millimeter);
    CalendarPrintRequest request;
    request.style = CalendarPrintStyle::Month;
    request.first = QDate(2024, 3, 1);
    request.last = QDate(2024, 3, 31);
    QVERIFY(commands.printTo(printer, request));
    QProcess process;
    // With -bbox the tool writes the page size and the box of each word in points, which the two
    // patterns below pick out.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral(R"re(<page width="([\d.]+)")re"));
    static const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re"));
    const qreal width = page.match(boxes).captured(1).toDouble();
    QVERIFY(width > 0);
    // About 28.35 points. Only the left and right edges are compared with it; the pattern skips
    // over yMin.
    const qreal margin = 10 / 25.4 * 72; // points
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const QRegularExpressionMatch found = it.next();
        QVERIFY2(found.captured(1).toDouble() >= margin && found.captured(2).toDouble() <= width - margin,
                 qPrintable(found.captured(0)));
    }
    // A page without words would otherwise pass, as the loop would have nothing to compare.
    QVERIFY(words > 0);
}

// Menus and dialogs need an application object with widget support, which this macro creates.
QTEST_MAIN(TestCalendarPrint)
#include "tst_calendarprint.moc"
