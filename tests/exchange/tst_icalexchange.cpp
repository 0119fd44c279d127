/*
 * Checks that calendar items, tasks and plans survive the way to iCalendar text and back, and that
 * text from other programs is read, refused or reported as it should be. init() gives a test its
 * own data folder and database; rows go in directly or through importData(), which writes the text
 * to a file, imports it and keeps the summary in m_summary. Results are read back in two ways:
 * rows() asks the program's own connection, while fileCount() opens a second one and so sees just
 * what was committed. Tests that need a second database open another Folder and compare the two.
 */
#include "core/calendar/CalendarStore.h"
#include "core/exchange/ICalExchange.h"
#include "core/exchange/ICalResources.h"
#include "core/exchange/ICalText.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtTest>

#include <memory>

using Fields = QVariantMap;

namespace {
// Builds the stored form of a local date and time, midnight when no time is given, so that the
// tests compare with the text of a column.
QString at(int y, int m, int d, int h = 0, int min = 0)
{
    return DateText::fromWallClock(QDate(y, m, d), QTime(h, min));
}

// Makes a rich-text body with the marks that iCalendar text must escape (comma, semicolon,
// backslash, line break), HTML entities, a style block and an empty paragraph. A round trip that
// mistreats one of them changes the stored bytes.
QByteArray body(const QString& text)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta name=\"qrichtext\" "
                          "content=\"1\" /><style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style>"
                          "</head><body style=\" font-family:'Sans'; font-size:9pt;\">\n<p style=\" margin-top:0px;\">"
                          "<span style=\" font-weight:700;\">%1</span></p>\n<p style=\"-qt-paragraph-type:empty;\">"
                          "<br /></p>\n<p>second, line; with \\ marks &amp; &lt;tags&gt;</p></body></html>")
        .arg(text)
        .toUtf8();
}

/// The wall-clock text of a moment given in another zone, as the program stores it here.
QString localText(const QDateTime& moment)
{
    // The expected value follows the time zone of the machine that runs the test, so the cases
    // hold wherever they run.
    return DateText::fromDateTime(moment.toLocalTime());
}

QByteArray vevent(const QByteArray& lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:one@example.org\r\n"
           "DTSTAMP:20240101T000000Z\r\n" +
           lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
} // namespace

class TestICalExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTripGivesTheSameRows();
    void producerShapes_data();
    void producerShapes();
    void seriesOfAnotherProducer();
    void reimportUpdatesByUid();
    void hostileInput_data();
    void hostileInput();
    void endlessRuleIsOnlyStored();
    void exportRange_data();
    void exportRange();
    void cancelLeavesNothing();
    void resourcesForSync();
    void foreignTextSurvivesAnEdit_data();
    void foreignTextSurvivesAnEdit();
    void kindClashReplacesNothing();
    void ownValuesOfOthersAreChecked();

private:
    // Members are destroyed in reverse order, so the database object goes before the folder that
    // holds its file. Keep dm below folders.
    struct Folder
    {
        std::unique_ptr<TestFolders> folders;
        std::unique_ptr<TDM> dm;
    };
    static Folder openFolder();
    // Adds one calendar row made of defaults overlaid with the given fields, and returns its
    // TaskAutoID.
    QString addCalendarRow(TDM& dm, const Fields& fields);
    // Reads a whole table as text, in the order of its GUID, so that two databases with the same
    // records give lists that compare directly.
    static QList<Fields> rows(TDM& dm, const QString& table);
    /// Rows counted through a connection of its own, as the file holds them.
    int fileCount(const QString& table);
    QString writeFile(const QByteArray& data);
    // Imports the data into m_a. Pass error where a failure is expected; without it the reason of
    // a run that was not Done is printed as a warning.
    ICalOutcome importData(const QByteArray& data, QString* error = nullptr);

    Folder m_a;
    // Lives as long as the test object, not just one test, so files written by one test are still
    // there in the next.
    QTemporaryDir m_files;
    // Summary of the latest importData() call. added and updated are indexed 0 for calendar items,
    // 1 for tasks and 2 for plans; notKept maps a reason to how often it occurred.
    ICalImportSummary m_summary;
};

TestICalExchange::Folder TestICalExchange::openFolder()
{
    Folder folder;
    folder.folders = std::make_unique<TestFolders>();
    // QVERIFY returns from a void function and cannot be used here, so a failure is a warning;
    // init() then stops the test through isConnected().
    if (!folder.folders->makeDataFolder())
        qWarning("no data folder");
    folder.dm = std::make_unique<TDM>();
    if (folder.dm->OpenDatabase(folder.folders->dataFolder() + "/dcrndb.sp") != TDM::OpenResult::Opened)
        qWarning("database not opened");
    return folder;
}

void TestICalExchange::init()
{
    m_a = openFolder();
    QVERIFY(m_a.dm->isConnected());
}

void TestICalExchange::cleanup()
{
    // Same order as in Folder: the database object first, then its folder.
    m_a.dm.reset();
    m_a.folders.reset();
}

QString TestICalExchange::addCalendarRow(TDM& dm, const Fields& fields)
{
    // The defaults agree with one another: the item runs from 9:00 to 10:00 and RemindTime is
    // 8:45, which is RemindPar = 15 minutes before the start. A test that changes the start or the
    // lead has to set RemindTime itself, as nothing is worked out again here.
    Fields row{{"TaskAutoID", TDM::NewGuid()},
               {"TaskTitle", "Item"},
               {"CalDisplay", "Y"},
               {"TaskStartDate", at(2024, 3, 4, 9)},
               {"TaskEndDate", at(2024, 3, 4, 10)},
               {"EventType", 0},
               {"TaskOption", CalendarOption::Enabled},
               {"TimeUsedState", 2},
               {"RemindPar", 15},
               {"RemindTime", at(2024, 3, 4, 8, 45)}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        row.insert(it.key(), it.value());
    // keys() and values() of a map come in the same order, so columns and values stay paired.
    if (!dm.insertRows("TTask", row.keys(), {row.values()}))
        qWarning() << dm.lastError();
    return row.value("TaskAutoID").toString();
}

QList<Fields> TestICalExchange::rows(TDM& dm, const QString& table)
{
    DataSet set;
    QList<Fields> result;
    // A failed query gives an empty list, so callers check the size or compare with a list known
    // to hold rows.
    if (!dm.OpenQueryInto(
            set,
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, table == "TPlan" ? "PlanAutoID" : "TaskAutoID")))
        return result;
    for (int r = 0; r < set.recordCount(); ++r) {
        Fields row;
        for (int c = 0; c < set.fieldNames().size(); ++c) {
            // TaskID and PlanID are left out, as the comparison is about the fields of a record
            // and its GUID, not these two columns.
            if (set.fieldNames()[c] != "TaskID" && set.fieldNames()[c] != "PlanID")
                row.insert(set.fieldNames()[c], set.value(r, c).toString());
        }
        // The values became text above, so a NULL and an empty string look alike in these lists.
        result.append(row);
    }
    return result;
}

int TestICalExchange::fileCount(const QString& table)
{
    // Stays -1 when the file cannot be opened or the query fails, so a failure cannot be taken for
    // an empty table.
    int count = -1;
    {
        // The inner block ends the life of the query and the connection object before
        // removeDatabase(), which Qt requires to be called with neither still in use. A separate
        // connection does not see rows of an uncommitted transaction, so an import that failed to
        // roll back cannot hide here.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "filecheck");
        db.setDatabaseName(m_a.folders->dataFolder() + "/dcrndb.sp");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM " + table) && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("filecheck");
    return count;
}

QString TestICalExchange::writeFile(const QByteArray& data)
{
    // One fixed name, so each call replaces the file of the call before.
    const QString path = m_files.filePath("in.ics");
    TestFolders::writeFile(path, data);
    return path;
}

ICalOutcome TestICalExchange::importData(const QByteArray& data, QString* error)
{
    ICalImport import(*m_a.dm);
    QString reason;
    const ICalOutcome outcome = import.read(writeFile(data), {}, &reason);
    m_summary = import.summary();
    if (error)
        *error = reason;
    else if (outcome != ICalOutcome::Done)
        qWarning() << reason;
    return outcome;
}

void TestICalExchange::roundTripGivesTheSameRows()
{
    TDM& dm = *m_a.dm;
    // The reminder is odd on purpose of the check: RemindPar says 30 minutes, which would be 8:30,
    // but RemindTime is 8:50. A reader that works one out from the other would fail the comparison
    // below.
    addCalendarRow(dm, {{"TaskTitle", "Dentist"},
                        {"TaskLocation", "Main St. 4"},
                        {"LabelColor", 14982788},
                        {"TimeUsedState", 3},
                        {"TaskOption", CalendarOption::Enabled | CalendarOption::Reminder},
                        {"RemindPar", 30},
                        {"RemindTime", at(2024, 3, 4, 8, 50)},
                        {"TaskContent", body("Bring card")},
                        {"TaskAnalysis", body("analysis")},
                        {"ZJ1", body("summary 总结")}});
    // An empty lead with the zero date has to come back as it is, not as the 15 minutes an event
    // without an alarm gets on import.
    addCalendarRow(dm, {{"TaskTitle", "No lead"}, {"RemindPar", ""}, {"RemindTime", DateText::zeroDate()}});
    // The end of an all-day item is the midnight after its last day, so 10 to 13 March covers
    // three days.
    addCalendarRow(dm, {{"TaskTitle", "Holiday"},
                        {"TaskStartDate", at(2024, 3, 10)},
                        {"TaskEndDate", at(2024, 3, 13)},
                        {"TaskOption", CalendarOption::Enabled | CalendarOption::AllDay},
                        {"TimeUsedState", 0}});
    const QString pattern = addCalendarRow(dm, {{"TaskTitle", "Standup"},
                                                {"EventType", 1},
                                                {"RepeatStr", "FREQ=WEEKLY;BYDAY=MO,WE"},
                                                {"TaskStartDate", at(2024, 3, 4, 9, 30)},
                                                {"TaskEndDate", at(2024, 3, 4, 9, 45)},
                                                {"TaskOption", CalendarOption::Enabled | CalendarOption::Reminder},
                                                {"RemindPar", 5},
                                                {"RemindTime", at(2024, 3, 4, 9, 25)}});
    addCalendarRow(dm, {{"TaskTitle", "Weekly all day"},
                        {"EventType", 1},
                        {"RepeatStr", "FREQ=WEEKLY;COUNT=5"},
                        {"TaskStartDate", at(2024, 3, 5)},
                        {"TaskEndDate", at(2024, 3, 6)},
                        {"TaskOption", CalendarOption::Enabled | CalendarOption::AllDay}});
    {
        CalendarStore store(dm);
        QVERIFY(store.reload());
        // Occurrence numbers start at 0. From Monday 4 March with MO,WE, number 1 is Wednesday 6
        // March, left out here, and number 3 is Wednesday 13 March, moved from 9:30 to 10:30
        // below. They account for the EXDATE and the RECURRENCE-ID looked for in the text.
        QVERIFY(store.removeShown(CalendarStore::occurrenceId(pattern, 1)));
        std::optional<CalendarItem> moved = store.itemForShownId(CalendarStore::occurrenceId(pattern, 3));
        QVERIFY(moved);
        moved->subject = "Standup, moved";
        moved->start = moved->start.addSecs(3600);
        moved->finish = moved->finish.addSecs(3600);
        QVERIFY(store.updateShown(CalendarStore::occurrenceId(pattern, 3), *moved));
    }
    // The values stand in the order of the column list in the insert below. The three tasks differ
    // in which fields are unset: both dates, then the end date alone, with bodies only in the
    // first.
    const QList<QVariantList> tasks{
        {TDM::NewGuid(), "Write report", "Y", at(2024, 3, 1), at(2024, 3, 8), "2", "1", "3", "0", "", "", "",
         DateText::zeroDate(), at(2024, 3, 2), body("report body"), body("analysis"), QVariant()},
        {TDM::NewGuid(), "Tax return", "Y", QVariant(), QVariant(), "0", "4", "1", "2", "", "", "",
         DateText::zeroDate(), at(2024, 2, 2), QVariant(), QVariant(), QVariant()},
        {TDM::NewGuid(), "Done thing", "Y", at(2024, 1, 1), QVariant(), "1", "2", QVariant(), QVariant(), "", "", "",
         DateText::zeroDate(), at(2024, 1, 5), QVariant(), QVariant(), QVariant()}};
    for (QVariantList task : tasks) {
        // Positions 14 and 15 are TaskContent and TaskAnalysis. The check leaves an unset body
        // unset; converting it would put an empty byte array in place of the missing value.
        for (int i : {14, 15})
            if (task[i].isValid())
                task[i] = task[i].toByteArray();
        QVERIFY(dm.insertRows("TTask",
                              {"TaskAutoID", "TaskTitle", "TaskDisplay", "TaskStartDate", "TaskEndDate", "TaskPRI",
                               "TaskStatus", "TaskType", "AimRelate", "Remind", "RemindDesk", "RemindPar", "RemindTime",
                               "OperateTime", "TaskContent", "TaskAnalysis", "ZJ1"},
                              {task}));
    }
    // One plan has its dates and three bodies, the other has neither, so that missing values are
    // tried as well.
    QVERIFY(dm.insertRows("TPlan",
                          {"PlanAutoID", "ModuleID", "PlanTime", "PlanStatus", "PlanStartDate", "PlanEndDate",
                           "PlanTitle", "CreateTime", "OperateTime", "PlanContent", "PlanContent2", "ZJ1"},
                          {{TDM::NewGuid(), 4, at(2024, 3, 15), "1", at(2024, 3, 1), at(2024, 3, 31), "March plan",
                            at(2024, 3, 1), at(2024, 3, 2), body("plan"), body("plan 2"), body("plan 3")},
                           {TDM::NewGuid(), 1, QVariant(), "3", QVariant(), QVariant(), "Life plan", at(2020, 1, 1),
                            at(2021, 1, 1), QVariant(), QVariant(), QVariant()}}));

    const QString path = m_files.filePath("all.ics");
    ICalExport exporter(dm);
    QString error;
    QCOMPARE(exporter.write(path, {}, {}, &error), ICalOutcome::Done);
    // Five calendar items, three tasks and two plans. The left-out and the moved occurrence belong
    // to their series and are not counted.
    QCOMPARE(exporter.written(), 10);
    const QByteArray text = TestFolders::readFile(path);
    QVERIFY(text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,WE"));
    QVERIFY(text.contains("EXDATE"));
    QVERIFY(text.contains("RECURRENCE-ID"));
    QVERIFY(text.contains("BEGIN:VALARM"));
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20240310"));
    QVERIFY(text.contains("X-ALT-DESC;FMTTYPE=text/html:"));
    // The plain text is taken from the HTML body: entities are decoded, the paragraph break and
    // the empty paragraph give two line breaks, and then comma, semicolon and backslash are
    // escaped.
    QVERIFY(text.contains("DESCRIPTION:Bring card\\n\\nsecond\\, line\\; with \\\\ marks & <tags>"));
    QVERIFY(text.contains("BEGIN:VJOURNAL"));
    QVERIFY(text.contains("STATUS:COMPLETED"));
    // Our own properties are TEXT: `,` and `;` escaped, so that other parsers take the whole value.
    static const QRegularExpression kBare(QStringLiteral("(?<!\\\\)(\\\\\\\\)*[,;]"));
    // Long lines are folded with a line break and a space. They are joined first, so that an
    // escape cut in two by a fold is not taken for a bare mark.
    const QString unfolded = QString::fromUtf8(text).replace(QStringLiteral("\r\n "), QString());
    for (const QString& line : unfolded.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("X-DAYCAIRN-")) || line.startsWith(QLatin1String("X-ALT-DESC"))) {
            // The value begins after the first colon, so the semicolon before a parameter such as
            // FMTTYPE is not tested.
            const QString value = line.mid(line.indexOf(u':') + 1);
            QVERIFY2(!kBare.match(value).hasMatch(), qPrintable(line.left(120)));
        }
    }
    QVERIFY(unfolded.contains("white-space: pre-wrap\\; }"));

    // An empty second database knows none of the UIDs, so the records must be counted as added,
    // not updated.
    Folder b = openFolder();
    ICalImport import(*b.dm);
    QCOMPARE(import.read(path, {}, &error), ICalOutcome::Done);
    QCOMPARE(import.summary().added[0], 5);
    QCOMPARE(import.summary().added[1], 3);
    QCOMPARE(import.summary().added[2], 2);
    QVERIFY2(import.summary().notKept.isEmpty(), qPrintable(import.summary().notKept.keys().join(", ")));

    // Every row comes back field by field; exception rows are made again, so only their own ids differ.
    const auto withoutExceptionIds = [](QList<Fields> list) {
        // Rows with EventType 3 lose their id here; the others, the moved occurrence included,
        // still have to match on it.
        for (Fields& row : list) {
            if (row.value("EventType") == "3")
                row.remove("TaskAutoID");
        }
        // The SQL order depended on the ids just removed, so the rows are sorted again. Without an
        // id the first key is empty and RepeatIndex decides.
        std::sort(list.begin(), list.end(), [](const Fields& x, const Fields& y) {
            const auto key = [](const Fields& row) {
                return std::pair(row.value("TaskAutoID").toString(), row.value("RepeatIndex").toString());
            };
            return key(x) < key(y);
        });
        return list;
    };
    const QList<Fields> before = withoutExceptionIds(rows(dm, "TTask"));
    const QList<Fields> after = withoutExceptionIds(rows(*b.dm, "TTask"));
    QCOMPARE(after.size(), before.size());
    // Walks the fields by name, so a failure names the field, the record and both values instead
    // of just saying that two lists differ.
    for (qsizetype i = 0; i < before.size(); ++i) {
        for (auto it = before[i].cbegin(); it != before[i].cend(); ++it)
            QVERIFY2(after[i].value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1 of %2: %3 became %4")
                                    .arg(it.key(), before[i]["TaskTitle"].toString(), it.value().toString(),
                                         after[i].value(it.key()).toString())));
    }
    QCOMPARE(rows(*b.dm, "TPlan"), rows(dm, "TPlan"));

    // And the export of the copy is the same text.
    const QString again = m_files.filePath("again.ics");
    QCOMPARE(ICalExport(*b.dm).write(again, {}, {}, &error), ICalOutcome::Done);
    // Lengths are compared and not bytes, because DTSTAMP holds the time of writing, which differs
    // between the two files but has a fixed width.
    QCOMPARE(TestFolders::readFile(again).size(), text.size());
}

void TestICalExchange::producerShapes_data()
{
    QTest::addColumn<QByteArray>("ics");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("options");
    // RemindPar expected in the row. It is 15 in the cases without an alarm, where the Reminder
    // option stays off.
    QTest::addColumn<int>("lead");
    // Expected reasons of the summary, joined by a vertical bar; empty means that nothing was
    // dropped.
    QTest::addColumn<QString>("notKept");

    const int on = CalendarOption::Enabled;
    const int reminder = CalendarOption::Reminder;
    // Defines a zone under a name that is no system zone, with 67 yearly blocks from 1970 to 2036
    // that keep the offset at +05:00. The reader has to take the offset from these blocks: 10:00
    // becomes 5:00 UTC and 11:30 becomes 6:30 UTC.
    QByteArray longZone = "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\n";
    for (int year = 1970; year < 2037; ++year) {
        longZone += "BEGIN:STANDARD\r\nDTSTART:" + QByteArray::number(year) +
                    "0101T000000\r\nTZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nTZNAME:OT\r\nEND:STANDARD\r\n";
    }
    longZone += "END:VTIMEZONE\r\n";
    QTest::newRow("zone of its own, long VTIMEZONE")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + longZone +
                      "BEGIN:VEVENT\r\nUID:z1\r\nDTSTART;TZID=Office Time:20240304T100000\r\n"
                      "DTEND;TZID=Office Time:20240304T113000\r\nSUMMARY:Zone\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << localText(QDateTime(QDate(2024, 3, 4), QTime(5, 0), QTimeZone::utc()))
        << localText(QDateTime(QDate(2024, 3, 4), QTime(6, 30), QTimeZone::utc())) << on << 15 << QString();
    // The end comes from DURATION: 9:00 plus two hours is 11:00 in New York. With no VTIMEZONE in
    // the file, the name alone has to lead to the system's zone.
    QTest::newRow("system zone named without VTIMEZONE")
        << vevent("DTSTART;TZID=America/New_York:20240715T090000\r\nDURATION:PT2H\r\nSUMMARY:NY\r\n")
        << localText(QDateTime(QDate(2024, 7, 15), QTime(9, 0), QTimeZone("America/New_York")))
        << localText(QDateTime(QDate(2024, 7, 15), QTime(11, 0), QTimeZone("America/New_York"))) << on << 15
        << QString();
    // The zone is found from the last parts of the name, Asia/Tokyo. An event with neither DTEND
    // nor DURATION ends when it starts.
    QTest::newRow("zone with a maker's prefix")
        << vevent("DTSTART;TZID=/freeassociation.sourceforge.net/Asia/Tokyo:20240715T090000\r\nSUMMARY:T\r\n")
        << localText(QDateTime(QDate(2024, 7, 15), QTime(9, 0), QTimeZone("Asia/Tokyo")))
        << localText(QDateTime(QDate(2024, 7, 15), QTime(9, 0), QTimeZone("Asia/Tokyo"))) << on << 15 << QString();
    QTest::newRow("UTC") << vevent("DTSTART:20240304T120000Z\r\nDTEND:20240304T130000Z\r\n")
                         << localText(QDateTime(QDate(2024, 3, 4), QTime(12, 0), QTimeZone::utc()))
                         << localText(QDateTime(QDate(2024, 3, 4), QTime(13, 0), QTimeZone::utc())) << on << 15
                         << QString();
    // A time without Z or TZID belongs to no zone and is stored as the same wall-clock time.
    QTest::newRow("floating") << vevent("DTSTART:20240304T120000\r\nDTEND:20240304T124500\r\n") << at(2024, 3, 4, 12)
                              << at(2024, 3, 4, 12, 45) << on << 15 << QString();
    // A date without an end lasts one day, so the stored end is the next midnight.
    QTest::newRow("date, no end") << vevent("DTSTART;VALUE=DATE:20240304\r\n") << at(2024, 3, 4) << at(2024, 3, 5)
                                  << (on | CalendarOption::AllDay) << 15 << QString();
    // Has no VCALENDAR around it and uses bare LF. A fold takes away the line break and one space
    // or tab: "ti" and "tle" become "title", "R" and "oom" become "Room".
    QTest::newRow("bare VEVENT, folded lines")
        << QByteArray("BEGIN:VEVENT\nUID:bare\nDTSTART:20240304T120000\nSUMMARY:A long ti\n tle folded\nLOCATION:R\n"
                      "\toom 1\nEND:VEVENT\n")
        << at(2024, 3, 4, 12) << at(2024, 3, 4, 12) << on << 15 << QString();
    // The fold falls between the second and third byte of one UTF-8 character, so lines have to be
    // joined as bytes before they are decoded.
    QTest::newRow("folded inside a character")
        << vevent("DTSTART:20240304T120000\r\nSUMMARY:\xE6\x80\r\n \xBB\xE7\xBB\x93\r\n") << at(2024, 3, 4, 12)
        << at(2024, 3, 4, 12) << on << 15 << QString();
    // The row has space for one alarm. The first one that shows or sounds gives the lead of 30
    // minutes, the AUDIO one is reported as past the first, and the EMAIL one as neither showing
    // nor sounding.
    QTest::newRow("several alarms, others' X- properties")
        << vevent("DTSTART:20240304T120000\r\nX-MOZ-GENERATION:3\r\nATTENDEE:mailto:a@example.org\r\n"
                  "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
                  "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
                  "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT2H\r\nEND:VALARM\r\n")
        << at(2024, 3, 4, 12) << at(2024, 3, 4, 12) << (on | reminder) << 30
        << QString("VEVENT: VALARM past the first|VEVENT: X-MOZ-GENERATION|VEVENT: ATTENDEE|VEVENT: VALARM that "
                   "neither shows nor sounds");
}

void TestICalExchange::producerShapes()
{
    QFETCH(QByteArray, ics);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, options);
    QFETCH(int, lead);
    QFETCH(QString, notKept);

    QCOMPARE(importData(ics), ICalOutcome::Done);
    const QList<Fields> list = rows(*m_a.dm, "TTask");
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]["TaskStartDate"].toString(), start);
    QCOMPARE(list[0]["TaskEndDate"].toString(), end);
    QCOMPARE(list[0]["TaskOption"].toInt(), options);
    QCOMPARE(list[0]["RemindPar"].toInt(), lead);
    QCOMPARE(list[0]["CalDisplay"].toString(), "Y");
    // Title and place are no columns of the table, so these cases are picked by name. The text
    // must equal the one in newRow(), or the check is skipped without notice.
    if (QTest::currentDataTag() == QByteArray("bare VEVENT, folded lines")) {
        QCOMPARE(list[0]["TaskTitle"].toString(), "A long title folded");
        QCOMPARE(list[0]["TaskLocation"].toString(), "Room 1");
    }
    if (QTest::currentDataTag() == QByteArray("folded inside a character"))
        QCOMPARE(list[0]["TaskTitle"].toString(), QString::fromUtf8("\xE6\x80\xBB\xE7\xBB\x93"));
    const QStringList expected = notKept.isEmpty() ? QStringList() : notKept.split('|');
    QStringList got = m_summary.notKept.keys();
    // Compared as sets: the order of the reasons does not matter, and how often each occurred is
    // not tested here.
    QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(expected.begin(), expected.end()));
}

void TestICalExchange::seriesOfAnotherProducer()
{
    // Weekly on Monday 10:00 UTC, the second one left out, the third moved and renamed, one extra date.
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                           "BEGIN:VEVENT\r\nUID:series@example.org\r\nDTSTART:20240304T100000Z\r\n"
                           "DTEND:20240304T110000Z\r\nSUMMARY:Weekly\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
                           "EXDATE:20240311T100000Z\r\nRDATE:20240401T100000Z\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:series@example.org\r\nRECURRENCE-ID:20240318T100000Z\r\n"
                           "DTSTART:20240318T140000Z\r\nDTEND:20240318T150000Z\r\nSUMMARY:Weekly, later\r\n"
                           "END:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:series@example.org\r\nRECURRENCE-ID:20240319T100000Z\r\n"
                           "DTSTART:20240319T140000Z\r\nSUMMARY:No such occurrence\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QCOMPARE(importData(ics), ICalOutcome::Done);
    DataSet set;
    QVERIFY(m_a.dm->OpenQueryInto(set, "SELECT EventType, RepeatIndex, TaskTitle, TaskStartDate, ParentTaskID, "
                                       "TaskAutoID, RepeatStr FROM TTask ORDER BY EventType"));
    QCOMPARE(set.recordCount(), 3);
    QCOMPARE(set.value(0, 0).toInt(), CalendarEventType::Pattern);
    QCOMPARE(set.value(0, 6).toString(), "FREQ=WEEKLY;COUNT=6");
    const QString patternId = set.value(0, 5).toString();
    QCOMPARE(set.value(1, 0).toInt(), CalendarEventType::Exception);
    // RepeatIndex counts from 0, so the second Monday, 11 March, is 1 and the moved third one, 18
    // March, is 2.
    QCOMPARE(set.value(1, 1).toInt(), 1);
    QCOMPARE(set.value(1, 4).toString(), patternId);
    QCOMPARE(set.value(2, 0).toInt(), CalendarEventType::ChangedOccurrence);
    QCOMPARE(set.value(2, 1).toInt(), 2);
    QCOMPARE(set.value(2, 2).toString(), "Weekly, later");
    QCOMPARE(set.value(2, 3).toString(), localText(QDateTime(QDate(2024, 3, 18), QTime(14, 0), QTimeZone::utc())));
    // The extra date is left out once, under the name of its property, which reads alike in every language.
    int rdates = 0;
    // Adds up every reason that mentions RDATE, so the same date reported under a second wording
    // would give 2 and fail.
    for (auto it = m_summary.notKept.cbegin(); it != m_summary.notKept.cend(); ++it)
        rdates += it.key().contains(QLatin1String("RDATE")) ? it.value() : 0;
    QCOMPARE(rdates, 1);
    QCOMPARE(m_summary.notKept.value("VEVENT: RDATE"), 1);
    QCOMPARE(m_summary.notKept.value("VEVENT: RECURRENCE-ID that is no occurrence of its series"), 1);

    // The calendar shows it as a series with the occurrence left out and the moved one in its place.
    CalendarStore store(*m_a.dm);
    QVERIFY(store.reload());
    const QList<SchedulerItem> items =
        store.itemsBetween(QDate(2024, 3, 1).startOfDay(), QDate(2024, 4, 30).startOfDay());
    // COUNT=6 runs weekly from 4 March to 8 April. Without 11 March five remain, with the moved
    // one among them, and the extra date adds none.
    QCOMPARE(items.size(), 5);
}

void TestICalExchange::reimportUpdatesByUid()
{
    // mid(15) cuts the 15 characters of BEGIN:VCALENDAR, so the event joins the calendar already
    // open. The line break behind them stays as an empty line, which the reader must accept.
    const QByteArray first = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:task-1\r\nSUMMARY:Buy milk\r\nPRIORITY:1\r\n"
                             "STATUS:IN-PROCESS\r\nDUE;VALUE=DATE:20240310\r\nEND:VTODO\r\n" +
                             vevent("DTSTART:20240304T120000\r\nSUMMARY:Lunch\r\n").mid(15);
    QCOMPARE(importData(first), ICalOutcome::Done);
    QCOMPARE(m_summary.added[0], 1);
    QCOMPARE(m_summary.added[1], 1);
    QList<Fields> list = rows(*m_a.dm, "TTask");
    const auto task =
        std::find_if(list.begin(), list.end(), [](const Fields& r) { return r["TaskTitle"] == "Buy milk"; });
    QVERIFY(task != list.end());
    // PRIORITY:1 is stored as TaskPRI 2 and IN-PROCESS as TaskStatus 1; the DUE date goes into
    // TaskEndDate as midnight of that day.
    QCOMPARE((*task)["TaskPRI"].toString(), "2");
    QCOMPARE((*task)["TaskStatus"].toString(), "1");
    QCOMPARE((*task)["TaskEndDate"].toString(), at(2024, 3, 10));
    QCOMPARE((*task)["TaskDisplay"].toString(), "Y");

    // The task is saved in the editor meanwhile: its row gets a new TaskAutoID, the UID stays with it.
    QVERIFY(m_a.dm->ExecSql("UPDATE TTask SET TaskAutoID = ? WHERE TaskTitle = 'Buy milk'", {TDM::NewGuid()}) == 1);
    QByteArray second = first;
    second.replace("Buy milk", "Buy oat milk").replace("STATUS:IN-PROCESS", "STATUS:COMPLETED");
    QCOMPARE(importData(second), ICalOutcome::Done);
    // The event is the same in both files and still counts as updated, because a known UID is
    // enough for that.
    QCOMPARE(m_summary.updated[0], 1);
    QCOMPARE(m_summary.updated[1], 1);
    QCOMPARE(m_summary.added[0] + m_summary.added[1], 0);
    list = rows(*m_a.dm, "TTask");
    QCOMPARE(list.size(), 2);
    QVERIFY(std::any_of(list.begin(), list.end(),
                        [](const Fields& r) { return r["TaskTitle"] == "Buy oat milk" && r["TaskStatus"] == "2"; }));
}

void TestICalExchange::hostileInput_data()
{
    QTest::addColumn<QByteArray>("ics");
    // The beginning of the expected error; hostileInput() leaves out what may follow it.
    QTest::addColumn<QString>("message");

    // The two END lines take 12 and 15 bytes, so cutting 30 also takes the last three bytes of
    // DTSTART. The error to name is the missing end, not the damaged date.
    QTest::newRow("cut short") << vevent("DTSTART:20240304T120000\r\n").chopped(30)
                               << "the file ends inside VEVENT, which begins at line 4: it is cut short";
    QTest::newRow("broken line") << vevent("DTSTART:20240304T120000\r\nthis is no property\r\n")
                                 << "line 8 is not a content line (NAME:value): \"this is no property\"";
    QTest::newRow("END that does not pair")
        << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240304T120000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
        << "line 4: END:VTODO does not close VEVENT, which begins at line 2";
    // The length 12 is given because the text holds zero bytes, at which the plain constructor
    // would stop. The literal is split because B is a hex digit and would otherwise be read as
    // part of the escape before it.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "B\0E\0G\0I\0N\0",
                                          12)
                            << "the file is UTF-16 text; only UTF-8 iCalendar files can be read";
    // A lone byte E9 followed by a line break is no valid UTF-8 sequence.
    QTest::newRow("Latin-1 text") << vevent("DTSTART:20240304T120000\r\nSUMMARY:Caf\xE9\r\n")
                                  << "line 8 is not UTF-8 text";
    QTest::newRow("unreadable start") << vevent("SUMMARY:x\r\nDTSTART:yesterday\r\n")
                                      << "line 8: DTSTART of the VEVENT that begins at line 4 cannot be read";
    QTest::newRow("unreadable rule") << vevent("DTSTART:20240304T120000\r\nRRULE:FREQ=SOMETIMES\r\n")
                                     << "line 8: RRULE of the VEVENT that begins at line 4 cannot be read";
    QTest::newRow("no start") << vevent("SUMMARY:x\r\n") << "line 4: the VEVENT has no DTSTART";
    QTest::newRow("property outside") << QByteArray("SUMMARY:x\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n")
                                      << "line 1: SUMMARY stands outside any component";
    QByteArray deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 9; ++i)
        deep += "BEGIN:X-NEST\r\n";
    QTest::newRow("nesting") << deep << "line 9: components nest deeper than 8";
    QByteArray many = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < ICalText::maxComponents; ++i)
        many += "BEGIN:X-A\r\nEND:X-A\r\n";
    QTest::newRow("a million components")
        << many
        << QStringLiteral("line %1: the file holds more than 250000 components").arg(2 * ICalText::maxComponents);
    QTest::newRow("empty") << QByteArray() << "the file holds no calendar data (no BEGIN line)";
    QTest::newRow("nameless component") << QByteArray("BEGIN:\r\nEND:\r\n") << "line 1: \"BEGIN:\" names no component";
}

void TestICalExchange::hostileInput()
{
    QFETCH(QByteArray, ics);
    QFETCH(QString, message);
    // This row is there before the import. Ending with exactly one row shows that nothing was
    // added and that nothing already stored was lost.
    addCalendarRow(*m_a.dm, {});
    // A good component before the bad one must not stay either; it moves the lines named by four.
    if (ics.startsWith("BEGIN:VCALENDAR\r\nVERSION")) {
        // Goes in front of the event so that the reader meets a storable to-do before the bad
        // part. Just the texts made by vevent() begin with a VERSION line and get it.
        ics.insert(ics.indexOf("BEGIN:VEVENT"), "BEGIN:VTODO\r\nUID:good\r\nSUMMARY:Good\r\nEND:VTODO\r\n");
        static const QRegularExpression kLine("line (\\d+)");
        QString moved;
        qsizetype last = 0;
        for (const QRegularExpressionMatch& m : kLine.globalMatch(message)) {
            moved +=
                message.mid(last, m.capturedStart() - last) + QStringLiteral("line %1").arg(m.captured(1).toInt() + 4);
            last = m.capturedEnd();
        }
        message = moved + message.mid(last);
    }
    QString error;
    QCOMPARE(importData(ics, &error), ICalOutcome::Failed);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(fileCount("TTask"), 1);
    // The UID of the good to-do must be gone as well; a leftover would tie a later import to a row
    // that does not exist.
    QCOMPARE(fileCount("ICalUid"), 0);
}

void TestICalExchange::endlessRuleIsOnlyStored()
{
    QElapsedTimer timer;
    timer.start();
    // A rule no day can satisfy, and one that goes on every second: stored, looked at only within bounds.
    QCOMPARE(importData(vevent("DTSTART:20240304T120000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n"
                               "EXDATE:20240304T120005\r\nEXDATE:99991231T235959\r\n")),
             ICalOutcome::Done);
    // Just the series itself is stored. The two EXDATE lines match no occurrence, so they make no
    // rows and are counted in the summary below.
    QCOMPARE(fileCount("TTask"), 1);
    QCOMPARE(m_summary.notKept.value("VEVENT: RRULE the calendar cannot show (kept as written)"), 1);
    QCOMPARE(m_summary.notKept.value("VEVENT: EXDATE that is no occurrence of its series"), 2);
    QByteArray endless = vevent("DTSTART:20240304T120000\r\nRRULE:FREQ=SECONDLY\r\n");
    // Puts 3000 dates at the end of the year 9999 into a rule that repeats each second, so a
    // search that steps from occurrence to occurrence would take far too long. 10 + i % 50 gives
    // seconds from 10 to 59, which keeps two digits.
    for (int i = 0; i < 3000; ++i)
        endless.insert(endless.indexOf("END:VEVENT"),
                       "EXDATE:99991231T2359" + QByteArray::number(10 + i % 50) + "\r\n");
    QCOMPARE(importData(endless), ICalOutcome::Done);
    // Still one row: vevent() uses the same UID again, so the second import updates the first
    // one's record.
    QCOMPARE(fileCount("TTask"), 1);
    // A generous bound for both imports together. It is there to catch a search without limits,
    // not to measure speed.
    QVERIFY(timer.elapsed() < 20000);
}

void TestICalExchange::exportRange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The SUMMARY lines in the order of the file: calendar items, then tasks, then plans.
    QTest::addColumn<QStringList>("titles");
    // An invalid QDate leaves that side of the range open.
    QTest::newRow("all") << QDate() << QDate() << QStringList{"Early", "March", "Series", "Task", "Plan"};
    // The series starts on 29 February, and its second occurrence on 29 March brings it into this
    // range.
    QTest::newRow("March") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringList{"March", "Series", "Task", "Plan"};
    // COUNT=3 makes 29 April the last occurrence, so the series counts although its first date
    // lies before the range.
    QTest::newRow("from April") << QDate(2024, 4, 1) << QDate() << QStringList{"Series"};
    // The range ends on 28 February, one day before the series begins, so it stays out.
    QTest::newRow("until February") << QDate() << QDate(2024, 2, 28) << QStringList{"Early"};
}

void TestICalExchange::exportRange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, titles);
    TDM& dm = *m_a.dm;
    addCalendarRow(
        dm, {{"TaskTitle", "Early"}, {"TaskStartDate", at(2024, 1, 10, 9)}, {"TaskEndDate", at(2024, 1, 10, 10)}});
    // OperateTime lies far in the past, so a DTSTAMP taken from the row instead of the clock would
    // fail the check below.
    addCalendarRow(dm, {{"TaskTitle", "March"}, {"OperateTime", at(2000, 1, 1)}});
    addCalendarRow(dm, {{"TaskTitle", "Series"},
                        {"EventType", 1},
                        {"RepeatStr", "FREQ=MONTHLY;COUNT=3"},
                        {"TaskStartDate", at(2024, 2, 29, 9)},
                        {"TaskEndDate", at(2024, 2, 29, 10)}});
    // Has no end date, so its start on 20 March alone decides whether it is in the range.
    QVERIFY(dm.insertRows("TTask", {"TaskAutoID", "TaskTitle", "TaskDisplay", "TaskStartDate", "TaskEndDate"},
                          {{TDM::NewGuid(), "Task", "Y", at(2024, 3, 20), QVariant()}}));
    QVERIFY(dm.insertRows("TPlan", {"PlanAutoID", "ModuleID", "PlanTime", "PlanTitle", "PlanStartDate", "PlanEndDate"},
                          {{TDM::NewGuid(), 5, at(2024, 3, 13), "Plan", at(2024, 3, 11), at(2024, 3, 17)}}));
    const QString path = m_files.filePath("range.ics");
    QString error;
    ICalExport exporter(dm);
    // DTSTAMP holds whole seconds: a file written at 12:00:00.7 says 12:00:00, which is before the
    // moment taken here. One second of leeway on both sides allows for that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QCOMPARE(exporter.write(path, {ICalResources::Calendar | ICalResources::Tasks | ICalResources::Plans, from, to}, {},
                            &error),
             ICalOutcome::Done);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const QByteArray text = TestFolders::readFile(path);
    QStringList got;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("SUMMARY:"))
            got.append(QString::fromUtf8(line.mid(8)).trimmed());
        // Every component says when the file was written.
        if (line.startsWith("DTSTAMP:")) {
            // The quoted Z is matched as a plain letter, so the result is a local time at first.
            // setTimeZone() then keeps the digits and declares them UTC, which is what they are.
            QDateTime stamp = QDateTime::fromString(QString::fromLatin1(line.mid(8).trimmed()),
                                                    QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            stamp.setTimeZone(QTimeZone::utc());
            QVERIFY2(stamp >= before && stamp <= after, line.constData());
        }
    }
    QCOMPARE(got, titles);
    QCOMPARE(exporter.written(), titles.size());

    // The same file is written again with tasks alone, so events left from the first export would
    // show up here.
    QCOMPARE(exporter.write(path, {ICalResources::Tasks, from, to}, {}, &error), ICalOutcome::Done);
    QCOMPARE(TestFolders::readFile(path).count("BEGIN:VEVENT"), 0);
}

void TestICalExchange::cancelLeavesNothing()
{
    QByteArray ics = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 1000; ++i)
        ics += QStringLiteral("BEGIN:VTODO\r\nUID:t%1\r\nSUMMARY:T%1\r\nEND:VTODO\r\n").arg(i).toLatin1();
    ics += "END:VCALENDAR\r\n";
    ICalImport import(*m_a.dm);
    QString error;
    qint64 seen = 0;
    // Returning false from the progress callback asks for a stop. It comes at three quarters of
    // the total, so the import has to undo work already begun and not merely refuse to start.
    const auto cancelLate = [&seen](qint64 done, qint64 total) {
        seen = total;
        return done < total * 3 / 4;
    };
    QCOMPARE(import.readData(ics, cancelLate, &error), ICalOutcome::Cancelled);
    // Shows that the callback was called with a real total; otherwise the empty table below would
    // prove little.
    QVERIFY(seen > 0);
    QCOMPARE(fileCount("TTask"), 0);

    // The same import object runs again after the cancelled read, so it must not carry anything
    // over from it. Its 1000 tasks then feed the export below.
    QCOMPARE(import.readData(ics, {}, &error), ICalOutcome::Done);
    const QString path = m_files.filePath("out.ics");
    // Old content at the target shows whether a cancelled export touches an existing file: it has
    // to stay as it was.
    TestFolders::writeFile(path, "old");
    ICalExport exporter(*m_a.dm);
    QCOMPARE(exporter.write(
                 path, {}, [](qint64 done, qint64) { return done < 400; }, &error),
             ICalOutcome::Cancelled);
    QCOMPARE(TestFolders::readFile(path), QByteArray("old"));
}

void TestICalExchange::resourcesForSync()
{
    TDM& dm = *m_a.dm;
    const QString pattern =
        addCalendarRow(dm, {{"TaskTitle", "Series"}, {"EventType", 1}, {"RepeatStr", "FREQ=DAILY"}});
    // A left-out occurrence is a row of its own in the table but no resource of its own: the three
    // rows give two entries, and this one appears as EXDATE in the text of its series.
    addCalendarRow(dm, {{"TaskTitle", "Gone"}, {"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 2}});
    QVERIFY(dm.insertRows("TTask", {"TaskAutoID", "TaskTitle", "TaskDisplay"}, {{TDM::NewGuid(), "Task", "Y"}}));

    ICalResources resources(dm);
    const QList<ICalResources::Ref> refs = resources.list(ICalResources::Calendar | ICalResources::Tasks);
    QCOMPARE(refs.size(), 2);
    QCOMPARE(refs[0].kind, ICalResources::Calendar);
    QCOMPARE(refs[1].kind, ICalResources::Tasks);
    QCOMPARE(resources.list(ICalResources::Tasks).size(), 1);
    // UIDs stay when an editor saves a row under a new TaskAutoID.
    QVERIFY(dm.ExecSql("UPDATE TTask SET TaskAutoID = ? WHERE TaskTitle = 'Task'", {TDM::NewGuid()}) == 1);
    QCOMPARE(resources.list(ICalResources::Tasks)[0].uid, refs[1].uid);

    const std::optional<QByteArray> series = resources.resource(refs[0].uid);
    QVERIFY(series);
    QVERIFY(series->startsWith("BEGIN:VCALENDAR"));
    QCOMPARE(series->count("BEGIN:VEVENT"), 1);
    QVERIFY(series->contains("EXDATE"));
    QCOMPARE(resources.resource(refs[0].uid), series);
    // The list form has to give the same text and order as asking for the UIDs one by one.
    const QList<ICalResources::Text> texts = resources.resources(ICalResources::Calendar | ICalResources::Tasks);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].uid, refs[0].uid);
    QCOMPARE(texts[0].ics, *series);
    QCOMPARE(texts[1].ics, *resources.resource(refs[1].uid));
    QVERIFY(!resources.resource("no-such-uid"));

    // A copy is a record of its own, with the series' rows.
    QString error;
    const QString copy = resources.copy(refs[0].uid, &error);
    QVERIFY2(!copy.isEmpty(), qPrintable(error));
    QVERIFY(copy != refs[0].uid);
    // Three rows were there, and the copy adds two: the series and its left-out occurrence.
    QCOMPARE(fileCount("TTask"), 5);
    // The copy has another UID, so the lengths are compared and not the texts.
    QCOMPARE(resources.resource(copy)->size(), series->size());

    // apply() inside the caller's transaction: its rollback takes the change back.
    QByteArray changed = *series;
    changed.replace("SUMMARY:Series", "SUMMARY:Renamed");
    {
        // The transaction object ends with the block and is never committed, so its destructor
        // rolls back. apply() must therefore not commit on its own when the caller has a
        // transaction open.
        TDM::Transaction work(dm);
        QString uid;
        QVERIFY2(resources.apply(changed, &uid, &error), qPrintable(error));
        QCOMPARE(uid, refs[0].uid);
    }
    QVERIFY(!resources.resource(refs[0].uid)->contains("Renamed"));
    QString uid;
    // Without a transaction of the caller the same call has to store its change itself.
    QVERIFY(resources.apply(changed, &uid, &error));
    QVERIFY(resources.resource(refs[0].uid)->contains("SUMMARY:Renamed"));
    // Applying a known UID replaces the record with its rows, so the count stays at five.
    QCOMPARE(fileCount("TTask"), 5);
    QVERIFY(!resources.apply("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", &uid, &error));
    QCOMPARE(error, "the resource holds no event, to-do or journal");

    QVERIFY(resources.remove(refs[0].uid, &error));
    // Removing the series takes its left-out occurrence with it: five rows become three, the
    // copy's two and the task.
    QCOMPARE(fileCount("TTask"), 3);
    // A second removal finds nothing and has to say so instead of reporting success.
    QVERIFY(!resources.remove(refs[0].uid, &error));
    QCOMPARE(error, QStringLiteral("no record has the UID %1").arg(refs[0].uid));
}

void TestICalExchange::foreignTextSurvivesAnEdit_data()
{
    QTest::addColumn<QByteArray>("ics");
    // An SQL statement that stands for the user's edit. It needs no WHERE, as the imported record
    // is the one row in the table.
    QTest::addColumn<QString>("edit");
    // Complete lines, after unfolding, that must still be in the text after the edit; gone lists
    // lines that must not be.
    QTest::addColumn<QByteArrayList>("kept");
    QTest::addColumn<QByteArrayList>("gone");

    const QByteArray meeting =
        "DTSTART:20261221T140000Z\r\nDTEND:20261221T150000Z\r\nSUMMARY:Budget review\r\n"
        "ORGANIZER;CN=Ann:mailto:ann@example.org\r\nATTENDEE;CN=Bo;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\n"
        "CATEGORIES:Work,Finance\r\nURL:https://example.org/agenda\r\nCLASS:PRIVATE\r\nSTATUS:CONFIRMED\r\n"
        "X-OTHER-APP:teal\\, dark\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:EMAIL\r\nSUMMARY:x\r\nDESCRIPTION:Mail\r\nATTENDEE:mailto:ann@example.org\r\n"
        "TRIGGER:-P1D\r\nEND:VALARM\r\n";
    // Things the row has no place for, such as organizer, categories and the mail alarm, together
    // with a start that is still written in UTC as it came.
    const QByteArrayList meetingKept{"ORGANIZER;CN=Ann:mailto:ann@example.org",
                                     "ATTENDEE;CN=Bo;PARTSTAT=ACCEPTED:mailto:bo@example.org",
                                     "CATEGORIES:Work,Finance",
                                     "URL:https://example.org/agenda",
                                     "CLASS:PRIVATE",
                                     "STATUS:CONFIRMED",
                                     "X-OTHER-APP:teal\\, dark",
                                     "DTSTART:20261221T140000Z",
                                     "ACTION:EMAIL",
                                     "TRIGGER:-P1D"};
    QTest::newRow("attendees, categories, alarms")
        << vevent(meeting) << "UPDATE TTask SET TaskTitle = 'Renamed'"
        << (meetingKept + QByteArrayList{"SUMMARY:Renamed"}) << QByteArrayList{"SUMMARY:Budget review"};
    // The event starts at 14:00 UTC, so 13:30 is the reminder time that fits a lead of 30 minutes.
    // Lead and time are changed together to keep the row consistent.
    const QString earlier = localText(QDateTime(QDate(2026, 12, 21), QTime(13, 30), QTimeZone::utc()));
    QTest::newRow("reminder changed")
        << vevent(meeting) << QStringLiteral("UPDATE TTask SET RemindPar = 30, RemindTime = '%1'").arg(earlier)
        << (meetingKept + QByteArrayList{"TRIGGER:-PT30M"}) << QByteArrayList{"TRIGGER:-PT15M"};

    const QByteArray cancelledTask =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:one@example.org\r\n"
        "DTSTAMP:20261201T080000Z\r\nSUMMARY:Book the hall\r\nDUE:20261222T170000\r\n"
        "STATUS:CANCELLED\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nRELATED-TO;RELTYPE=PARENT:p-1\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    // The edit touches the title alone, so the foreign status must stay CANCELLED and not be
    // written anew from the row.
    QTest::newRow("cancelled to-do renamed")
        << cancelledTask << "UPDATE TTask SET TaskTitle = 'Book the big hall'"
        << QByteArrayList{"STATUS:CANCELLED", "RRULE:FREQ=WEEKLY;BYDAY=MO", "RELATED-TO;RELTYPE=PARENT:p-1",
                          "SUMMARY:Book the big hall"}
        << QByteArrayList{"STATUS:NEEDS-ACTION"};
    // Here the status itself is edited, so the new value takes the place of the foreign one while
    // the rest stays.
    QTest::newRow("cancelled to-do completed")
        << cancelledTask << "UPDATE TTask SET TaskStatus = '2'"
        << QByteArrayList{"STATUS:COMPLETED", "RRULE:FREQ=WEEKLY;BYDAY=MO", "SUMMARY:Book the hall"}
        << QByteArrayList{"STATUS:CANCELLED"};

    // The rules switch to summer time on the second Sunday in March, 8 March 2026, which is after
    // the first occurrence of the series below. Its local time stays 9:00 while its UTC time moves
    // from 14:00 to 13:00, hence the UNTIL at 13:00 UTC on Monday 1 June.
    const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
                            "TZOFFSETTO:-0400\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                            "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                            "DTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
                            "END:VTIMEZONE\r\n";
    QByteArray series = vevent("DTSTART;TZID=America/New_York:20260302T090000\r\n"
                               "DTEND;TZID=America/New_York:20260302T093000\r\n"
                               "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20260601T130000Z\r\nSUMMARY:Stand-up\r\n");
    // The zone belongs beside the event inside VCALENDAR, so it is put in front of BEGIN:VEVENT.
    series.insert(series.indexOf("BEGIN:VEVENT"), zone);
    QTest::newRow("series of another zone renamed")
        << series << "UPDATE TTask SET TaskTitle = 'Daily stand-up'"
        << QByteArrayList{"DTSTART;TZID=America/New_York:20260302T090000",
                          "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20260601T130000Z", "TZID:America/New_York"}
        << QByteArrayList{};
    const QTimeZone newYork("America/New_York");
    // Moves the series one hour later, given in New York time and stored as local text. The export
    // has to turn it back into the zone of the event: DTSTART 10:00 and DTEND 10:30 with the same
    // TZID. The reminder moves along and stays 15 minutes before the start.
    const QString start = localText(QDateTime(QDate(2026, 3, 2), QTime(10, 0), newYork));
    const QString end = localText(QDateTime(QDate(2026, 3, 2), QTime(10, 30), newYork));
    const QString remind = localText(QDateTime(QDate(2026, 3, 2), QTime(9, 45), newYork));
    QTest::newRow("series of another zone moved")
        << series
        << QStringLiteral("UPDATE TTask SET TaskStartDate = '%1', TaskEndDate = '%2', RemindTime = '%3'")
               .arg(start, end, remind)
        << QByteArrayList{"DTSTART;TZID=America/New_York:20260302T100000",
                          "DTEND;TZID=America/New_York:20260302T103000",
                          "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20260601T130000Z"}
        << QByteArrayList{"DTSTART;TZID=America/New_York:20260302T090000"};
}

void TestICalExchange::foreignTextSurvivesAnEdit()
{
    QFETCH(QByteArray, ics);
    QFETCH(QString, edit);
    QFETCH(QByteArrayList, kept);
    QFETCH(QByteArrayList, gone);
    ICalResources resources(*m_a.dm);
    QString uid;
    QString error;
    QVERIFY2(resources.apply(ics, &uid, &error), qPrintable(error));
    // Unchanged, the record goes out as it came in, to the byte.
    QCOMPARE(*resources.resource(uid), ics);
    // Exactly one changed row is expected; another number would mean that the text was stored as
    // more than one record or as none.
    QVERIFY(m_a.dm->ExecSql(edit) == 1);
    const QByteArray out = resources.resource(uid).value_or(QByteArray());
    // Long lines may be folded in the output, so they are joined before whole lines are searched
    // for.
    const QByteArray unfolded = QByteArray(out).replace("\r\n ", "");
    // The line breaks on both sides make this a match of the whole line, so a longer line that
    // merely contains the text does not count.
    for (const QByteArray& line : kept)
        QVERIFY2(unfolded.contains("\r\n" + line + "\r\n"), qPrintable(line + " is missing from\n" + out));
    for (const QByteArray& line : gone)
        QVERIFY2(!unfolded.contains("\r\n" + line + "\r\n"), qPrintable(line + " stayed in\n" + out));
    // A changed reminder has to alter the alarm that is there; adding a second one or dropping the
    // mail alarm would change the count.
    QCOMPARE(out.count("BEGIN:VALARM"), ics.count("BEGIN:VALARM"));

    // Read again elsewhere, the text gives the rows it was written from.
    Folder b = openFolder();
    ICalResources other(*b.dm);
    QVERIFY2(other.apply(out, &uid, &error), qPrintable(error));
    // The keys are compared between two databases, which shows that the edited text carries the
    // same content and not merely that it can be read.
    QCOMPARE(other.contentKey(uid), resources.contentKey(uid));
}

void TestICalExchange::kindClashReplacesNothing()
{
    QCOMPARE(importData(vevent("DTSTART:20240304T120000\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20240305T120000\r\n"
                               "SUMMARY:Series\r\n")),
             ICalOutcome::Done);
    // The series and the row for the occurrence left out on 5 March.
    QCOMPARE(fileCount("TTask"), 2);
    // The journal uses the UID that vevent() gave the series; the to-do has one of its own. The
    // clash must drop the journal alone and still take the to-do that follows it.
    const QByteArray journal = "BEGIN:VCALENDAR\r\nBEGIN:VJOURNAL\r\nUID:one@example.org\r\nSUMMARY:Note\r\n"
                               "END:VJOURNAL\r\nBEGIN:VTODO\r\nUID:other\r\nSUMMARY:Task\r\nEND:VTODO\r\n"
                               "END:VCALENDAR\r\n";
    QCOMPARE(importData(journal), ICalOutcome::Done);
    QCOMPARE(m_summary.added[2], 0);
    QCOMPARE(m_summary.added[1], 1);
    QCOMPARE(m_summary.notKept.value("VJOURNAL: component whose UID a record of another kind has here"), 1);
    QCOMPARE(fileCount("TTask"), 3);
    QCOMPARE(fileCount("TPlan"), 0);

    // The same over sync: refused with a reason, the series untouched.
    ICalResources resources(*m_a.dm);
    QString uid;
    QString error;
    // Cuts the to-do away and closes the calendar again, so that the resource holds nothing but
    // the clashing journal.
    QVERIFY(!resources.apply(journal.left(journal.indexOf("BEGIN:VTODO")) + "END:VCALENDAR\r\n", &uid, &error));
    QCOMPARE(error,
             "the UID one@example.org belongs to a calendar item here; the plan with the same UID was not taken");
    QCOMPARE(fileCount("TTask"), 3);
}

void TestICalExchange::ownValuesOfOthersAreChecked()
{
    // A to-do that carries the program's own property names with values that do not suit it: an
    // event type and a calendar flag on a task, a date that is none, and numbers outside the range
    // of their fields.
    const QByteArray ics = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:t-1\r\nSUMMARY:Task\r\nX-DAYCAIRN-EVENTTYPE:3\r\n"
                           "X-DAYCAIRN-CALDISPLAY:Y\r\nX-DAYCAIRN-TASKSTARTDATE:garbage\r\nX-DAYCAIRN-TASKSTATUS:9\r\n"
                           "X-DAYCAIRN-TIMEUSEDSTATE:77\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    // Such values do not fail the import, unlike an unreadable DTSTART; the to-do is taken and the
    // values are left out.
    QCOMPARE(importData(ics), ICalOutcome::Done);
    QCOMPARE(m_summary.added[1], 1);
    const QList<Fields> list = rows(*m_a.dm, "TTask");
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0]["TaskDisplay"].toString(), "Y");
    // A to-do must not become visible in the calendar through a property, so the Y from the file
    // is not taken over.
    QVERIFY(list[0]["CalDisplay"].toString() != "Y");
    QVERIFY(list[0]["EventType"].toString().isEmpty());
    QVERIFY(list[0]["TaskStartDate"].toString().isEmpty());
    // The status 9 is refused and the row gets 0, while the other refused fields tested here as
    // text are left empty.
    QCOMPARE(list[0]["TaskStatus"].toString(), "0");
    QVERIFY(list[0]["TimeUsedState"].toString().isEmpty());
    // Each refused value has to be listed under the name of its property, so the user can see what
    // was dropped.
    for (const char* name : {"EVENTTYPE", "CALDISPLAY", "TASKSTARTDATE", "TASKSTATUS", "TIMEUSEDSTATE"})
        QVERIFY2(m_summary.notKept.contains(
                     QStringLiteral("VTODO: X-DAYCAIRN-%1 whose value does not fit its field").arg(name)),
                 name);
}

QTEST_MAIN(TestICalExchange)
#include "tst_icalexchange.moc"
