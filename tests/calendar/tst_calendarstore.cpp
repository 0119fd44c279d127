/*
 * Checks CalendarStore against a database file opened through TDM. Before each test, init builds a
 * temporary data folder, an open database and a store on top of it. Tests put rows straight into
 * TTask with addRow, so the store knows them only after reload; they then act through the store
 * and compare the rows left in the file, the items the store shows and, in some tests, a second
 * store loaded afresh from the same file. Dates centre on Monday 4 March 2024, so that occurrence
 * numbers can be worked out by hand.
 */
#include "core/calendar/CalendarStore.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Fields = QVariantMap;

// The rows tell their kinds apart by EventType: 0 is a single item, 1 a pattern that carries the
// rule, 3 an exception that hides one occurrence and 4 a changed occurrence shown in place of one.
// Kinds 3 and 4 point to their pattern through ParentTaskID and to the occurrence number through
// RepeatIndex.
class TestCalendarStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup by name around each test function and around each data row of
    // it, so no rows carry over from one case to the next.
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row the slot adds.
    void onlyCalendarRowsAppear_data();
    void onlyCalendarRowsAppear();
    void readsFieldsOfARow();
    void postWritesFieldsAndKeepsTaskFields();
    void postAppendsWhenRowIdNamesNoRow();
    void postRoundTrip();
    void expansionWithExceptionsAndChangedOccurrences_data();
    void expansionWithExceptionsAndChangedOccurrences();
    void occurrenceFoundByShownId();
    void updateShownOnOccurrenceAddsChangedOccurrence();
    void updateShownOnStoredRowUpdatesIt();
    void removeShown_data();
    void removeShown();
    void postWithNewPatternIdCarriesChildren();
    void removeOfPatternRemovesChildren();
    void deleteExceptionsKeepsPattern();
    void writesAreAllOrNothing_data();
    void costlySeriesFillsInStepByStep();
    void writesAreAllOrNothing();
    void badInput_data();
    void badInput();
    void writesKeepStoreInStepWithFile_data();
    void writesKeepStoreInStepWithFile();
    void reminderItemsAreRowsWithReminderBit();
    void busyDays();
    void closedDatabase();

private:
    QString addRow(Fields fields);
    Fields fileRow(const QString& id);
    int countRows(const QString& where, const QVariantList& params = {});
    QList<SchedulerItem> shown(const QDateTime& from, const QDateTime& to);
    QString weeklyPattern();

    // The order of these members matters: the store is built on the TDM and the TDM has its file
    // open in the folder. Members are destroyed in reverse order, so the store goes first and the
    // folder last.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<CalendarStore> m_store;
};

namespace {
// Without a time the result is midnight, which the tests use for window borders and for all-day
// dates.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Gives the text form that the date columns hold: at(2024, 3, 4, 9) becomes "2024-03-04 09:00:00".
// With this layout, sorting as text is also sorting by time.
QString text(const QDateTime& when)
{
    return DateText::fromDateTime(when);
}

// A label value the store hands back unchanged, unlike 12345 in badInput_data, which is shown as
// NoColor. Rows take it widened to qint64.
const quint32 kBusinessLabel = 14982788;

// Sorted, so that two lists can be compared without depending on the order in which the store
// returns its items.
QStringList idsOf(const QList<SchedulerItem>& items)
{
    QStringList ids;
    for (const SchedulerItem& item : items)
        ids.append(item.id);
    ids.sort();
    return ids;
}

// The pointer leads into the list passed in, so it is valid only as long as that list lives.
// Returns null when no item has the id.
const SchedulerItem* findShown(const QList<SchedulerItem>& items, const QString& id)
{
    for (const SchedulerItem& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}
} // namespace

// Each step needs the one before it: the folder must exist before the database in it is opened,
// and the store takes the open TDM by reference. A failed check here makes Qt Test skip the test
// itself.
void TestCalendarStore::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(m_folders->dataFolder() + "/dcrndb.sp"), TDM::OpenResult::Opened);
    m_store = std::make_unique<CalendarStore>(*m_dm);
}

// Tears down in the opposite order to init, so the store never outlives the TDM it refers to and
// the database object is gone before its folder is.
void TestCalendarStore::cleanup()
{
    m_store.reset();
    m_dm.reset();
    m_folders.reset();
}

/// Adds a TTask row: a timed single calendar item on 4 March 2024, 9:00 to 10:00, with the given fields over it.
QString TestCalendarStore::addRow(Fields fields)
{
    // These defaults make a row the calendar shows as it is, so a test names only the columns it
    // is about. A test that moves only TaskStartDate keeps the default end of 4 March 10:00.
    Fields row{{"TaskAutoID", TDM::NewGuid()},
               {"TaskTitle", "Item"},
               {"CalDisplay", "Y"},
               {"TaskStartDate", text(at(2024, 3, 4, 9))},
               {"TaskEndDate", text(at(2024, 3, 4, 10))},
               {"EventType", 0},
               {"LabelColor", qint64(SchedulerLabels::NoColor)},
               {"TaskOption", CalendarOption::Enabled},
               {"TimeUsedState", 2},
               {"RemindPar", "15"}};
    // The insert replaces a default that has the same key, so a QVariant() from the test overrides
    // it and writes NULL instead of leaving the default in place.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        row.insert(it.key(), it.value());
    // keys() and values() of a map follow the same key order, so names and values line up. A
    // failed insert only prints a warning; the test notices it later through its own checks.
    if (!m_dm->insertRows("TTask", row.keys(), {row.values()}))
        qWarning() << m_dm->lastError();
    // Read from the merged row, so the caller gets the id that was written, whether generated here
    // or given in the fields.
    return row.value("TaskAutoID").toString();
}

// Reads past the store, directly from the file. The result is empty when the query fails or when
// the id does not match exactly one row, so isEmpty() serves as the check that a row is gone.
Fields TestCalendarStore::fileRow(const QString& id)
{
    DataSet set;
    Fields row;
    if (m_dm->OpenQueryInto(set, "SELECT * FROM TTask WHERE TaskAutoID = ?", {id}) && set.recordCount() == 1) {
        for (int col = 0; col < set.fieldNames().size(); ++col)
            row.insert(set.fieldNames()[col], set.value(0, col));
    }
    return row;
}

// The condition is pasted into the SQL as it stands, while values go through the placeholders. A
// failed query gives -1, which no test expects, so it cannot pass for a count of zero.
int TestCalendarStore::countRows(const QString& where, const QVariantList& params)
{
    DataSet set;
    if (!m_dm->OpenQueryInto(set, "SELECT COUNT(*) FROM TTask WHERE " + where, params))
        return -1;
    return set.value(0, 0).toInt();
}

// The end of the window is exclusive: an item that starts exactly at `to` is not returned, as the
// data rows with such windows check.
QList<SchedulerItem> TestCalendarStore::shown(const QDateTime& from, const QDateTime& to)
{
    return m_store->itemsBetween(from, to);
}

/// Mondays and Wednesdays from 4 March 2024, 9:00 to 10:00.
QString TestCalendarStore::weeklyPattern()
{
    // The days come from the defaults in addRow. Occurrences are numbered from 0 along the rule: 0
    // is 4 March, 1 is 6 March, 2 is 11 March, 3 is 13 March and 5 is 20 March. The other tests
    // rely on these numbers.
    return addRow({{"TaskTitle", "Series"}, {"EventType", 1}, {"RepeatStr", "FREQ=WEEKLY;BYDAY=MO,WE"}});
}

// Only an exact upper-case "Y" in CalDisplay makes a row a calendar row; the empty text, NULL, "y"
// and "N" all leave it out, and a pattern follows the same rule as a single item.
void TestCalendarStore::onlyCalendarRowsAppear_data()
{
    QTest::addColumn<QVariant>("calDisplay");
    QTest::addColumn<int>("eventType");
    QTest::addColumn<bool>("appears");
    QTest::newRow("Y") << QVariant("Y") << 0 << true;
    QTest::newRow("empty") << QVariant("") << 0 << false;
    QTest::newRow("null") << QVariant() << 0 << false;
    QTest::newRow("lower-case y") << QVariant("y") << 0 << false;
    QTest::newRow("N") << QVariant("N") << 0 << false;
    QTest::newRow("pattern, Y") << QVariant("Y") << 1 << true;
    QTest::newRow("pattern, empty") << QVariant("") << 1 << false;
}

// Both rows get the same CalDisplay, so either everything appears or nothing does, and one
// isEmpty() check per window is enough.
void TestCalendarStore::onlyCalendarRowsAppear()
{
    QFETCH(QVariant, calDisplay);
    QFETCH(int, eventType);
    QFETCH(bool, appears);
    // A task row spanning every date, and the row under test.
    addRow({{"CalDisplay", calDisplay},
            {"TaskDisplay", "Y"},
            {"EventType", eventType},
            {"RepeatStr", "FREQ=DAILY"},
            {"TaskStartDate", text(at(1990, 1, 1))},
            {"TaskEndDate", text(at(2100, 1, 1))}});
    // The rule is set even when eventType is 0, which shows that the kind of the row, not the
    // presence of a rule, decides whether it repeats.
    const QString id = addRow({{"CalDisplay", calDisplay}, {"EventType", eventType}, {"RepeatStr", "FREQ=DAILY"}});
    QVERIFY(m_store->reload());
    // A one-day window and a very wide one, so that a row kept out of the calendar does not slip
    // in through either.
    for (const auto& window : {std::pair{at(2024, 3, 4), at(2024, 3, 5)}, std::pair{at(1980, 1, 1), at(2200, 1, 1)}}) {
        const QList<SchedulerItem> items = shown(window.first, window.second);
        QCOMPARE(items.isEmpty(), !appears);
    }
    QCOMPARE(m_store->storedItem(id).has_value(), appears);
    // Occurrence ids resolve only for patterns: a single item has no occurrence 0, even though its
    // row carries a rule.
    QCOMPARE(m_store->itemForShownId(CalendarStore::occurrenceId(id, 0)).has_value(), appears && eventType == 1);
}

// Follows one row through both forms the store offers: the CalendarItem used for editing, and the
// SchedulerItem used for display, where the option bits turn into separate flags.
void TestCalendarStore::readsFieldsOfARow()
{
    const QString id = addRow({{"TaskTitle", "Dentist's"},
                               {"TaskLocation", "High Street 5"},
                               {"TaskStartDate", text(at(2024, 3, 4, 9, 30))},
                               {"TaskEndDate", text(at(2024, 3, 4, 11))},
                               {"LabelColor", qint64(kBusinessLabel)},
                               {"TaskOption", CalendarOption::Enabled | CalendarOption::Reminder},
                               {"TimeUsedState", 3},
                               {"RemindPar", "30"},
                               {"RemindTime", text(at(2024, 3, 4, 9))}});
    QVERIFY(m_store->reload());
    const std::optional<CalendarItem> item = m_store->storedItem(id);
    QVERIFY(item);
    QCOMPARE(item->id, id);
    QCOMPARE(item->subject, "Dentist's");
    QCOMPARE(item->location, "High Street 5");
    QCOMPARE(item->start, at(2024, 3, 4, 9, 30));
    QCOMPARE(item->finish, at(2024, 3, 4, 11));
    QCOMPARE(item->eventType, CalendarEventType::Single);
    QCOMPARE(item->labelColor, kBusinessLabel);
    QCOMPARE(item->options, CalendarOption::Enabled | CalendarOption::Reminder);
    QCOMPARE(item->state, 3);
    QCOMPARE(item->reminderMinutes, 30);
    QCOMPARE(item->reminderDate, at(2024, 3, 4, 9));

    const QList<SchedulerItem> items = shown(at(2024, 3, 4), at(2024, 3, 5));
    QCOMPARE(items.size(), 1);
    const SchedulerItem& s = items.first();
    QCOMPARE(s.id, id);
    QCOMPARE(s.subject, "Dentist's");
    QCOMPARE(s.location, "High Street 5");
    QCOMPARE(s.start, at(2024, 3, 4, 9, 30));
    QCOMPARE(s.end, at(2024, 3, 4, 11));
    QVERIFY(!s.allDay);
    QCOMPARE(s.labelColor, kBusinessLabel);
    QCOMPARE(s.showTimeAs, 3);
    QVERIFY(s.reminder);
    QVERIFY(!s.recurring);
}

// Posts an item with a new id over an existing row. The row takes the new id and the calendar
// columns, while the columns that belong to the task side must come out as they went in.
void TestCalendarStore::postWritesFieldsAndKeepsTaskFields()
{
    const QByteArray body("<html><body>kept</body></html>");
    const QString oldId = addRow({{"TaskDisplay", "Y"},
                                  {"TaskPRI", "2"},
                                  {"TaskStatus", "1"},
                                  {"TaskContent", body},
                                  {"TaskAnalysis", body},
                                  {"ZJ1", body},
                                  {"OperateTime", text(at(2024, 1, 1))}});
    QVERIFY(m_store->reload());
    QSignalSpy spy(m_store.get(), &CalendarStore::changed);

    CalendarItem item;
    item.id = TDM::NewGuid();
    item.subject = "Review";
    item.location = "Room 2";
    item.start = at(2024, 5, 6);
    item.finish = at(2024, 5, 8);
    item.setAllDay(true);
    item.setReminder(true);
    item.labelColor = kBusinessLabel;
    item.state = int(ShowTimeAs::Tentative);
    item.reminderMinutes = 60;
    QVERIFY(m_store->post(oldId, item));
    // One post gives one signal, however many columns it writes.
    QCOMPARE(spy.count(), 1);

    QVERIFY(fileRow(oldId).isEmpty());
    const Fields row = fileRow(item.id);
    QCOMPARE(row.value("TaskTitle").toString(), "Review");
    QCOMPARE(row.value("TaskLocation").toString(), "Room 2");
    QCOMPARE(row.value("CalDisplay").toString(), "Y");
    QCOMPARE(row.value("TaskStartDate").toString(), "2024-05-06 00:00:00");
    QCOMPARE(row.value("TaskEndDate").toString(), "2024-05-08 00:00:00");
    QCOMPARE(row.value("EventType").toInt(), 0);
    QCOMPARE(row.value("LabelColor").toLongLong(), qint64(kBusinessLabel));
    QCOMPARE(row.value("TaskOption").toInt(),
             CalendarOption::Enabled | CalendarOption::AllDay | CalendarOption::Reminder);
    QCOMPARE(row.value("TimeUsedState").toInt(), 1);
    QCOMPARE(row.value("RemindPar").toString(), "60");
    // The item carries no reminder moment of its own, so the store derives it from the start:
    // midnight on 6 May less 60 minutes is 23:00 on 5 May.
    QCOMPARE(row.value("RemindTime").toString(), "2024-05-05 23:00:00");
    QVERIFY(row.value("ParentTaskID").isNull());
    QVERIFY(row.value("RepeatStr").isNull());
    // The task side and the bodies of the row are not the calendar's.
    QCOMPARE(row.value("TaskDisplay").toString(), "Y");
    QCOMPARE(row.value("TaskPRI").toString(), "2");
    QCOMPARE(row.value("TaskStatus").toString(), "1");
    QCOMPARE(row.value("OperateTime").toString(), text(at(2024, 1, 1)));
    QCOMPARE(row.value("TaskContent").toByteArray(), body);
    QCOMPARE(row.value("TaskAnalysis").toByteArray(), body);
    QCOMPARE(row.value("ZJ1").toByteArray(), body);
    // The total is still one, so the post replaced the old row and did not add a second one beside
    // it.
    QCOMPARE(countRows("1=1"), 1);
    // The store follows the file without a reload.
    QVERIFY(!m_store->storedItem(oldId));
    QCOMPARE(m_store->storedItem(item.id)->subject, "Review");
}

// An empty row id and an id that matches nothing both lead to a new row; neither counts as a
// failure.
void TestCalendarStore::postAppendsWhenRowIdNamesNoRow()
{
    QVERIFY(m_store->reload());
    CalendarItem item;
    item.subject = "New";
    item.start = at(2024, 3, 4, 9);
    item.finish = at(2024, 3, 4, 9, 30);
    QVERIFY(m_store->post(QString(), item));
    item.id = TDM::NewGuid();
    QVERIFY(m_store->post("{NO-SUCH-ROW}", item));
    QCOMPARE(countRows("CalDisplay = 'Y'"), 2);
    QCOMPARE(shown(at(2024, 3, 4), at(2024, 3, 5)).size(), 2);
    // A row posted without an id gets a fresh GUID.
    DataSet set;
    QVERIFY(m_dm->OpenQueryInto(set, "SELECT TaskAutoID FROM TTask WHERE TaskAutoID <> ?", {item.id}));
    QCOMPARE(set.recordCount(), 1);
    // A GUID in braces is 38 characters long: 32 digits, 4 hyphens and 2 braces.
    QCOMPARE(set.value(0, 0).toString().size(), 38);
}

// Writes values that are easy to spoil on the way, such as quotes, a non-ASCII letter, a leap day
// and a span over midnight, and reads them back through another store.
void TestCalendarStore::postRoundTrip()
{
    QVERIFY(m_store->reload());
    CalendarItem item;
    item.id = TDM::NewGuid();
    item.subject = "It's \"quoted\"";
    item.location = "Über";
    item.start = at(2024, 2, 29, 23, 15);
    item.finish = at(2024, 3, 1, 0, 45);
    item.eventType = CalendarEventType::Pattern;
    item.rule = "FREQ=MONTHLY;BYMONTHDAY=29";
    item.options = CalendarOption::Enabled | CalendarOption::Reminder;
    item.labelColor = 7661308;
    item.state = 0;
    item.reminderMinutes = 5;
    // Deliberately not start minus minutes, which would be 23:15 less 5, or 23:10. If the store
    // recalculated the moment, the comparison below would fail.
    item.reminderDate = at(2024, 2, 29, 23, 12);
    QVERIFY(m_store->post(QString(), item));

    // A second store has nothing in memory from the post, so what it returns can come only from
    // the file.
    CalendarStore fresh(*m_dm);
    QVERIFY(fresh.reload());
    const std::optional<CalendarItem> read = fresh.storedItem(item.id);
    QVERIFY(read);
    QCOMPARE(read->subject, item.subject);
    QCOMPARE(read->location, item.location);
    QCOMPARE(read->start, item.start);
    QCOMPARE(read->finish, item.finish);
    QCOMPARE(read->eventType, item.eventType);
    QCOMPARE(read->rule, item.rule);
    QCOMPARE(read->options, item.options);
    QCOMPARE(read->labelColor, item.labelColor);
    QCOMPARE(read->state, item.state);
    QCOMPARE(read->reminderMinutes, item.reminderMinutes);
    // A snoozed reminder keeps its moment while the start stays.
    QCOMPARE(read->reminderDate, item.reminderDate);
    // A row that stands for no single occurrence has index -1, which keeps it apart from
    // occurrence 0.
    QCOMPARE(read->recurrenceIndex, -1);
    QVERIFY(read->parentId.isEmpty());
}

// The windows are laid over one series in which occurrence 1 is removed and occurrence 2 is moved
// to 14:00 on its own day.
void TestCalendarStore::expansionWithExceptionsAndChangedOccurrences_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("expected"); // "index start" for occurrences, "changed start" for the row

    // Of the series, number 0 falls on the 4th, number 1 on the 6th is removed, number 2 on the
    // 11th appears as the changed row and number 3 on the 13th is normal. Number 4 starts at 9:00
    // on the 18th, after the window has closed at midnight.
    QTest::newRow("two weeks") << at(2024, 3, 4) << at(2024, 3, 18)
                               << QStringList{"0 2024-03-04 09:00:00", "changed 2024-03-11 14:00:00",
                                              "3 2024-03-13 09:00:00"};
    // 6 January 2025 is 308 days, or 44 weeks, after the start. With two occurrences a week its
    // number is 88, so the removed and the changed occurrence still count in the numbering.
    QTest::newRow("far week") << at(2025, 1, 6) << at(2025, 1, 13)
                              << QStringList{"88 2025-01-06 09:00:00", "89 2025-01-08 09:00:00"};
    // An item belongs to a window it merely overlaps: 9:30 to 9:45 lies wholly inside the
    // occurrence from 9:00 to 10:00.
    QTest::newRow("window inside an occurrence")
        << at(2024, 3, 13, 9, 30) << at(2024, 3, 13, 9, 45) << QStringList{"3 2024-03-13 09:00:00"};
    // Closes at 9:00, the very moment occurrence 3 starts, and the end of a window is exclusive.
    QTest::newRow("window ending at its start") << at(2024, 3, 13) << at(2024, 3, 13, 9) << QStringList{};
    QTest::newRow("before the series") << at(2024, 2, 1) << at(2024, 3, 4) << QStringList{};
}

void TestCalendarStore::expansionWithExceptionsAndChangedOccurrences()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, expected);
    const QString pattern = weeklyPattern();
    addRow(
        {{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}, {"TaskStartDate", text(at(2024, 3, 6, 9))}});
    const QString changed = addRow({{"EventType", 4},
                                    {"ParentTaskID", pattern},
                                    {"RepeatIndex", 2},
                                    {"TaskStartDate", text(at(2024, 3, 11, 14))},
                                    {"TaskEndDate", text(at(2024, 3, 11, 15))}});
    QVERIFY(m_store->reload());
    QStringList got;
    for (const SchedulerItem& item : shown(from, to)) {
        // Holds for the changed row as well: with its pattern present it still counts as part of a
        // series.
        QVERIFY(item.recurring);
        QCOMPARE(item.start.secsTo(item.end), 3600);
        if (item.id == changed) {
            got.append("changed " + text(item.start));
        } else {
            QVERIFY(item.id.startsWith(pattern));
            // An occurrence id is the pattern id, one separator character and the number, so
            // skipping size() + 1 characters leaves the number. Building the id again from that
            // number checks that both directions agree.
            got.append(item.id.mid(pattern.size() + 1) + " " + text(item.start));
            QCOMPARE(item.id, CalendarStore::occurrenceId(pattern, got.last().section(' ', 0, 0).toInt()));
            QCOMPARE(item.subject, "Series");
        }
    }
    // Both lists are sorted as text, so only their contents matter and not the order in which the
    // store returns items.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    QVERIFY(m_store->hasExceptions(pattern));
}

// Looks items up by the id a view holds. A computed occurrence has no row behind it, so its own id
// is empty and it is identified by the parent id and the number instead.
void TestCalendarStore::occurrenceFoundByShownId()
{
    const QString pattern = weeklyPattern();
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    QVERIFY(m_store->reload());
    const std::optional<CalendarItem> occurrence = m_store->itemForShownId(CalendarStore::occurrenceId(pattern, 5));
    QVERIFY(occurrence);
    QVERIFY(occurrence->id.isEmpty());
    QCOMPARE(occurrence->eventType, CalendarEventType::Occurrence);
    QCOMPARE(occurrence->parentId, pattern);
    QCOMPARE(occurrence->recurrenceIndex, 5);
    QCOMPARE(occurrence->start, at(2024, 3, 20, 9));
    QCOMPARE(occurrence->finish, at(2024, 3, 20, 10));
    QCOMPARE(occurrence->subject, "Series");
    // An occurrence removed by an exception, a malformed id and an unknown pattern give nothing.
    QVERIFY(!m_store->itemForShownId(CalendarStore::occurrenceId(pattern, 1)));
    QVERIFY(!m_store->itemForShownId(pattern + ":x"));
    QVERIFY(!m_store->itemForShownId(CalendarStore::occurrenceId("{UNKNOWN}", 0)));
    QVERIFY(!m_store->itemForShownId(CalendarStore::occurrenceId(pattern, -1)));
    QCOMPARE(m_store->itemForShownId(pattern)->eventType, CalendarEventType::Pattern);
}

// Moving a single occurrence must leave the series alone: the store adds a row of kind 4 that
// names the pattern and the number, and from then on shows that row in place of the computed
// occurrence.
void TestCalendarStore::updateShownOnOccurrenceAddsChangedOccurrence()
{
    const QString pattern = addRow({{"TaskTitle", "Series"},
                                    {"EventType", 1},
                                    {"RepeatStr", "FREQ=WEEKLY;BYDAY=MO,WE"},
                                    {"TaskOption", CalendarOption::Enabled | CalendarOption::Reminder},
                                    {"RemindPar", "10"},
                                    {"TaskContent", QByteArray("pattern body")}});
    QVERIFY(m_store->reload());
    const QString shownId = CalendarStore::occurrenceId(pattern, 2);
    // Starts from the item the store gives for the occurrence, so the fields the test leaves
    // alone, such as the reminder settings, come from the pattern.
    CalendarItem moved = *m_store->itemForShownId(shownId);
    moved.start = at(2024, 3, 12, 14);
    moved.finish = at(2024, 3, 12, 15, 30);
    moved.subject = "Moved";
    QSignalSpy spy(m_store.get(), &CalendarStore::changed);
    QVERIFY(m_store->updateShown(shownId, moved));
    QCOMPARE(spy.count(), 1);

    DataSet set;
    QVERIFY(m_dm->OpenQueryInto(set,
                                "SELECT TaskAutoID, ParentTaskID, RepeatIndex, TaskStartDate, TaskEndDate, TaskTitle, "
                                "RemindTime, CalDisplay, RepeatStr FROM TTask WHERE EventType = 4"));
    QCOMPARE(set.recordCount(), 1);
    const QString changedId = set.fieldText("TaskAutoID");
    QCOMPARE(changedId.size(), 38);
    QVERIFY(changedId != pattern);
    QCOMPARE(set.fieldText("ParentTaskID"), pattern);
    QCOMPARE(set.fieldByName("RepeatIndex").toInt(), 2);
    QCOMPARE(set.fieldText("TaskStartDate"), "2024-03-12 14:00:00");
    QCOMPARE(set.fieldText("TaskEndDate"), "2024-03-12 15:30:00");
    QCOMPARE(set.fieldText("TaskTitle"), "Moved");
    // The reminder follows the new start: 14:00 less the 10 minutes taken over from the pattern.
    QCOMPARE(set.fieldText("RemindTime"), "2024-03-12 13:50:00");
    QCOMPARE(set.fieldText("CalDisplay"), "Y");
    // The rule stays with the pattern; a changed occurrence that carried one could be taken for a
    // series of its own.
    QVERIFY(set.fieldByName("RepeatStr").isNull());
    // The pattern row is untouched, its body included; the changed occurrence carries the series' bodies.
    QCOMPARE(fileRow(pattern).value("TaskStartDate").toString(), "2024-03-04 09:00:00");
    QCOMPARE(fileRow(pattern).value("TaskContent").toByteArray(), QByteArray("pattern body"));
    QCOMPARE(fileRow(changedId).value("TaskContent").toByteArray(), QByteArray("pattern body"));

    // The old place on Monday the 11th is empty, the changed row is on the 12th and occurrence 3
    // is on the 13th.
    QStringList expected{changedId, CalendarStore::occurrenceId(pattern, 3)};
    expected.sort();
    QCOMPARE(idsOf(shown(at(2024, 3, 11), at(2024, 3, 14))), expected);
    // Once occurrence 2 has a row of its own, the computed id for it leads nowhere; the item is
    // reached by its row id.
    QVERIFY(!m_store->itemForShownId(shownId));
}

// A shown id that is the id of a row updates that row in place. The start is moved here, so the
// stored reminder moment must move too.
void TestCalendarStore::updateShownOnStoredRowUpdatesIt()
{
    const QString id = addRow({{"TaskOption", CalendarOption::Enabled | CalendarOption::Reminder},
                               {"RemindPar", "15"},
                               {"RemindTime", text(at(2024, 3, 4, 8, 45))},
                               {"TaskStatus", "3"}});
    QVERIFY(m_store->reload());
    CalendarItem item = *m_store->itemForShownId(id);
    item.start = at(2024, 3, 5, 11);
    item.finish = at(2024, 3, 5, 12);
    item.labelColor = kBusinessLabel;
    item.state = int(ShowTimeAs::Free);
    QVERIFY(m_store->updateShown(id, item));
    const Fields row = fileRow(id);
    QCOMPARE(row.value("TaskStartDate").toString(), "2024-03-05 11:00:00");
    QCOMPARE(row.value("TaskEndDate").toString(), "2024-03-05 12:00:00");
    // The old moment of 8:45 belonged to the old start. After the move it is recalculated as 11:00
    // less 15 minutes, in contrast to postRoundTrip, where the start is kept and so is the moment.
    QCOMPARE(row.value("RemindTime").toString(), "2024-03-05 10:45:00");
    QCOMPARE(row.value("LabelColor").toLongLong(), qint64(kBusinessLabel));
    QCOMPARE(row.value("TimeUsedState").toInt(), 0);
    QCOMPARE(row.value("TaskStatus").toString(), "3");
    QCOMPARE(countRows("1=1"), 1);
    QVERIFY(shown(at(2024, 3, 4), at(2024, 3, 5)).isEmpty());
    QCOMPARE(idsOf(shown(at(2024, 3, 5), at(2024, 3, 6))), QStringList{id});
    // An id that matches neither a row nor an occurrence makes the update fail, where post would
    // append.
    QVERIFY(!m_store->updateShown("{UNKNOWN}", item));
}

// The counts are the rows left in the file per kind after removing one target, and the last column
// is what remains visible from 4 to 10 March.
void TestCalendarStore::removeShown_data()
{
    QTest::addColumn<QString>("target"); // occurrence, changed, exception-less single, pattern
    QTest::addColumn<int>("patternRows");
    QTest::addColumn<int>("exceptionRows");
    QTest::addColumn<int>("changedRows");
    QTest::addColumn<int>("singleRows");
    QTest::addColumn<int>("shownInFirstWeek");

    // Start: a pattern with one changed occurrence (number 1) and a single item; the first week shows
    // occurrence 0, the changed occurrence and the single item.
    QTest::newRow("occurrence") << "occurrence" << 1 << 1 << 1 << 1 << 2;
    // The changed row turns into an exception, 1 to 0 in one column and 0 to 1 in the other.
    // Deleting the row alone would bring the computed occurrence 1 back on 6 March.
    QTest::newRow("changed occurrence") << "changed" << 1 << 1 << 0 << 1 << 2;
    QTest::newRow("single item") << "single" << 1 << 0 << 1 << 0 << 2;
    // Takes its changed occurrence along, so only the single item is left to show.
    QTest::newRow("pattern") << "pattern" << 0 << 0 << 0 << 1 << 1;
}

void TestCalendarStore::removeShown()
{
    QFETCH(QString, target);
    QFETCH(int, patternRows);
    QFETCH(int, exceptionRows);
    QFETCH(int, changedRows);
    QFETCH(int, singleRows);
    QFETCH(int, shownInFirstWeek);
    const QString pattern = weeklyPattern();
    const QString changed = addRow({{"EventType", 4},
                                    {"ParentTaskID", pattern},
                                    {"RepeatIndex", 1},
                                    {"TaskStartDate", text(at(2024, 3, 7, 9))},
                                    {"TaskEndDate", text(at(2024, 3, 7, 10))}});
    // Only the start is moved, so the default end on 4 March lies before it; such an item is shown
    // with no length at its start, which still falls within the week.
    const QString single = addRow({{"TaskStartDate", text(at(2024, 3, 5, 9))}});
    QVERIFY(m_store->reload());
    QCOMPARE(shown(at(2024, 3, 4), at(2024, 3, 11)).size(), 3);

    const QString shownId = target == "occurrence" ? CalendarStore::occurrenceId(pattern, 0)
                            : target == "changed"  ? changed
                            : target == "single"   ? single
                                                   : pattern;
    QVERIFY(m_store->removeShown(shownId));
    QCOMPARE(countRows("EventType = 1"), patternRows);
    QCOMPARE(countRows("EventType = 3"), exceptionRows);
    QCOMPARE(countRows("EventType = 4"), changedRows);
    QCOMPARE(countRows("EventType = 0"), singleRows);
    if (target == "occurrence") {
        // The exception has to be a full calendar row with its own id. Without "Y" in CalDisplay
        // the next reload would pass over it and occurrence 0 would return.
        QCOMPARE(countRows("EventType = 3 AND ParentTaskID = ? AND RepeatIndex = 0 AND CalDisplay = 'Y' AND "
                           "length(TaskAutoID) = 38",
                           {pattern}),
                 1);
    }
    const QList<SchedulerItem> items = shown(at(2024, 3, 4), at(2024, 3, 11));
    QCOMPARE(items.size(), shownInFirstWeek);
    QVERIFY(!findShown(items, shownId));
    // Compares the store that made the change with one that reads the file anew, so a change made
    // only in memory or only in the file is noticed.
    CalendarStore fresh(*m_dm);
    QVERIFY(fresh.reload());
    QCOMPARE(idsOf(fresh.itemsBetween(at(2024, 3, 4), at(2024, 3, 11))), idsOf(items));
}

// Giving a pattern a new id would cut off its exceptions and changed occurrences, which refer to
// it by id, so the same post must move their ParentTaskID along.
void TestCalendarStore::postWithNewPatternIdCarriesChildren()
{
    const QString pattern = weeklyPattern();
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    const QString changed = addRow({{"EventType", 4},
                                    {"ParentTaskID", pattern},
                                    {"RepeatIndex", 2},
                                    {"TaskStartDate", text(at(2024, 3, 12, 9))},
                                    {"TaskEndDate", text(at(2024, 3, 12, 10))}});
    // Belongs to a different series and shows that only the children of the posted pattern are
    // rewritten.
    const QString other = addRow({{"EventType", 4},
                                  {"ParentTaskID", "{OTHER}"},
                                  {"RepeatIndex", 1},
                                  {"TaskStartDate", text(at(2023, 1, 1, 9))},
                                  {"TaskEndDate", text(at(2023, 1, 1, 10))}});
    QVERIFY(m_store->reload());

    CalendarItem item = *m_store->storedItem(pattern);
    item.id = TDM::NewGuid();
    item.subject = "Renamed";
    QVERIFY(m_store->post(pattern, item));
    QCOMPARE(countRows("TaskAutoID = ?", {pattern}), 0);
    QCOMPARE(countRows("ParentTaskID = ?", {pattern}), 0);
    QCOMPARE(countRows("ParentTaskID = ? AND EventType IN (3, 4)", {item.id}), 2);
    QCOMPARE(fileRow(other).value("ParentTaskID").toString(), "{OTHER}");
    QVERIFY(m_store->hasExceptions(item.id));
    QVERIFY(!m_store->hasExceptions(pattern));

    const QList<SchedulerItem> items = shown(at(2024, 3, 4), at(2024, 3, 11));
    // Occurrence 0 is the only one left in this week: number 1 on the 6th is still removed, which
    // proves that the exception followed the new id.
    QCOMPARE(idsOf(items), (QStringList{CalendarStore::occurrenceId(item.id, 0)}));
    QCOMPARE(idsOf(shown(at(2024, 3, 11), at(2024, 3, 13))), (QStringList{changed}));
    // The temporary list lives until the end of the full expression, so the pointer from findShown
    // may be used here but not kept. The check above has already made sure that the item is in it.
    QVERIFY(findShown(shown(at(2024, 3, 11), at(2024, 3, 13)), changed)->recurring);
}

void TestCalendarStore::removeOfPatternRemovesChildren()
{
    const QString pattern = weeklyPattern();
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    addRow({{"EventType", 4}, {"ParentTaskID", pattern}, {"RepeatIndex", 2}});
    const QString single = addRow({});
    // Points to the pattern as its parent but is not a calendar row, so it must survive the
    // removal of the series.
    const QString task = addRow({{"CalDisplay", ""}, {"TaskDisplay", "Y"}, {"ParentTaskID", pattern}});
    QVERIFY(m_store->reload());
    QVERIFY(m_store->remove(pattern));
    // AND binds more tightly than OR, so this counts the pattern itself in any state but children
    // only if they are calendar rows; the task row above is therefore not counted.
    QCOMPARE(countRows("TaskAutoID = ? OR ParentTaskID = ? AND CalDisplay = 'Y'", {pattern, pattern}), 0);
    QCOMPARE(countRows("1=1"), 2);
    QVERIFY(!fileRow(single).isEmpty());
    QVERIFY(!fileRow(task).isEmpty());
    QCOMPARE(idsOf(shown(at(2024, 1, 1), at(2025, 1, 1))), QStringList{single});
    // Nothing is left under this id, and removing nothing is reported as a failure.
    QVERIFY(!m_store->remove(pattern));
    // A task row is never deleted by the calendar.
    QVERIFY(!m_store->remove(task));
    QVERIFY(!fileRow(task).isEmpty());
}

void TestCalendarStore::deleteExceptionsKeepsPattern()
{
    const QString pattern = weeklyPattern();
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    // Moved to 2 April, a Tuesday, on which the rule itself puts nothing. An item on that day
    // could come only from this row.
    addRow({{"EventType", 4}, {"ParentTaskID", pattern}, {"RepeatIndex", 2}, {"TaskStartDate", text(at(2024, 4, 2))}});
    QVERIFY(m_store->reload());
    QVERIFY(m_store->hasExceptions(pattern));
    QVERIFY(m_store->deleteExceptions(pattern));
    QCOMPARE(countRows("1=1"), 1);
    QVERIFY(!m_store->hasExceptions(pattern));
    // Occurrences 0 and 1 are both back: with the exception gone, the rule alone decides again.
    QCOMPARE(shown(at(2024, 3, 4), at(2024, 3, 11)).size(), 2);
    QVERIFY(shown(at(2024, 4, 2), at(2024, 4, 3)).isEmpty());
}

void TestCalendarStore::writesAreAllOrNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("write");
    // Each trigger lets the first statements of the write pass and fails a later one.
    QTest::newRow("series delete, pattern refused") << "BEFORE DELETE ON TTask WHEN old.EventType = 1"
                                                    << "remove";
    // Lets the pattern row take its new id and refuses only the rows that refer to it, so the
    // write breaks off halfway through.
    QTest::newRow("series under a new id, children refused")
        << "BEFORE UPDATE OF ParentTaskID ON TTask WHEN old.EventType <> 1"
        << "post new id";
    // The moved occurrence gets its row first and the bodies are written by an update after that,
    // which is the statement refused here.
    QTest::newRow("moved occurrence, bodies refused") << "BEFORE UPDATE OF TaskContent ON TTask"
                                                      << "move occurrence";
}

// Makes a write of several statements fail partway and checks that neither the file nor the shown
// items keep any part of it.
void TestCalendarStore::writesAreAllOrNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, write);
    const QString pattern = addRow({{"TaskTitle", "Series"},
                                    {"EventType", 1},
                                    {"RepeatStr", "FREQ=WEEKLY;BYDAY=MO,WE"},
                                    {"TaskContent", QByteArray("pattern body")}});
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    addRow({{"EventType", 4}, {"ParentTaskID", pattern}, {"RepeatIndex", 2}, {"TaskStartDate", text(at(2024, 4, 2))}});
    QVERIFY(m_store->reload());
    const QList<SchedulerItem> before = shown(at(2024, 3, 1), at(2024, 5, 1));
    DataSet rows;
    // A fixed order is needed because the rows are compared one by one, by position, with a second
    // query further down.
    QVERIFY(m_dm->OpenQueryInto(rows, "SELECT * FROM TTask ORDER BY TaskID"));
    const int rowCount = rows.recordCount();
    // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger; earlier statements
    // of the transaction stand until they are rolled back. The comparison below therefore depends
    // on the store rolling back the whole write.
    m_dm->ExecSql("CREATE TRIGGER refuse " + trigger + " BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    QVERIFY2(m_dm->lastError().isEmpty(), qPrintable(m_dm->lastError()));

    // Starts as true, so the check for failure can pass only if one of the writes ran and reported
    // false.
    bool ok = true;
    if (write == "remove") {
        ok = m_store->remove(pattern);
    } else if (write == "post new id") {
        CalendarItem item = *m_store->storedItem(pattern);
        item.id = TDM::NewGuid();
        item.subject = "Renamed";
        ok = m_store->post(pattern, item);
    } else {
        // Occurrence 3 is the first after number 0 that is neither removed nor changed, so it can
        // still be looked up as a computed one.
        const QString shownId = CalendarStore::occurrenceId(pattern, 3);
        CalendarItem moved = *m_store->itemForShownId(shownId);
        moved.start = moved.start.addSecs(3600);
        moved.finish = moved.finish.addSecs(3600);
        ok = m_store->updateShown(shownId, moved);
    }
    QVERIFY(!ok);
    // The text raised by the trigger must reach the caller, which shows that this refusal, and not
    // some earlier check, stopped the write.
    QVERIFY2(m_store->lastError().contains("disk is full"), qPrintable(m_store->lastError()));

    // The file holds what it held before, and the calendar shows it.
    DataSet after;
    QVERIFY(m_dm->OpenQueryInto(after, "SELECT * FROM TTask ORDER BY TaskID"));
    QCOMPARE(after.recordCount(), rowCount);
    for (int row = 0; row < rowCount; ++row) {
        for (int col = 0; col < rows.fieldNames().size(); ++col)
            QCOMPARE(after.value(row, col), rows.value(row, col));
    }
    QCOMPARE(idsOf(shown(at(2024, 3, 1), at(2024, 5, 1))), idsOf(before));
}

// Between February 2024 and February 2027 lie 1096 days, or 26304 hourly steps, of which few
// match. The store returns what it has so far and carries on later, so a single call does not
// block its caller until the end.
void TestCalendarStore::costlySeriesFillsInStepByStep()
{
    // Every February day at 9:00, counted hour by hour: one call gets through only part of the years.
    addRow({{"EventType", 1},
            {"TaskStartDate", text(at(2024, 2, 1, 9))},
            {"TaskEndDate", text(at(2024, 2, 1, 10))},
            {"RepeatStr", "FREQ=HOURLY;BYMONTH=2;BYHOUR=9;BYMINUTE=0"}});
    QVERIFY(m_store->reload());
    const QDateTime from = at(2027, 2, 1);
    const QDateTime to = at(2027, 3, 1);
    // February 2027 has 28 days and so 28 occurrences in the end; the first call has to return
    // fewer, or the test would not exercise the stepwise path. This call also sets the counting
    // going.
    QVERIFY(shown(from, to).size() < 28);
    // The store asks again through `changed`, as a view would, until the days asked for are counted.
    qsizetype seen = 0;
    // The counting goes on from the event loop, which QTRY_COMPARE keeps running while it waits.
    // Each signal leads to a new query, and that is what keeps the store working towards these
    // days.
    const auto asking = connect(m_store.get(), &CalendarStore::changed, this, [&] { seen = shown(from, to).size(); });
    QTRY_COMPARE(seen, 28);
    // The lambda holds references to local variables, so it must not be called once this function
    // has returned.
    disconnect(asking);
}

// Each row lays odd values over the defaults of addRow and states what the calendar makes of them.
// The common line is that a usable start is enough to be shown, and other unusable values fall
// back to a plain one.
void TestCalendarStore::badInput_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("expected"); // "start end labelColor allDay recurring" per shown item

    const QString noColor = QString::number(SchedulerLabels::NoColor);
    // Builds the same line that badInput builds from a shown item. An empty label stands for
    // NoColor, and the two flags are printed as 0 or 1.
    const auto expect = [&](const QDateTime& start, const QDateTime& end, const QString& label = QString(),
                            bool allDay = false, bool recurring = false) {
        return QStringLiteral("%1 | %2 | %3 | %4 | %5")
            .arg(text(start), text(end), label.isEmpty() ? noColor : label)
            .arg(allDay)
            .arg(recurring);
    };
    const QDateTime day = at(2024, 3, 4);
    const QDateTime nextDay = at(2024, 3, 5);

    // The window runs to 1 April, so a rule read as repeating would give more than one item. Just
    // the start itself is shown, and it is not marked as recurring.
    QTest::newRow("rule that is no rule")
        << Fields{{"EventType", 1}, {"RepeatStr", "every other Tuesday"}} << day << at(2024, 4, 1)
        << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    // The length is passed explicitly because the third byte is zero, and without it the byte
    // array would end there.
    QTest::newRow("rule of bytes") << Fields{{"EventType", 1}, {"RepeatStr", QByteArray("\xff\xfe\x00\x01", 4)}} << day
                                   << nextDay << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    QTest::newRow("pattern without rule") << Fields{{"EventType", 1}, {"RepeatStr", QVariant()}} << day << nextDay
                                          << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    // More than forty years of daily occurrences lie before the window, and the one inside it must
    // still be found.
    QTest::newRow("rule without end, far window")
        << Fields{{"EventType", 1},
                  {"RepeatStr", "FREQ=DAILY"},
                  {"TaskStartDate", text(at(1990, 1, 1, 7))},
                  {"TaskEndDate", text(at(1990, 1, 1, 8))}}
        << at(2030, 6, 1) << at(2030, 6, 2)
        << QStringList{expect(at(2030, 6, 1, 7), at(2030, 6, 1, 8), {}, false, true)};
    // More than a billion seconds lie between 1990 and the window. The rule does match seconds on
    // 4 March, so the empty list is what one call returns for a series it cannot count that far.
    QTest::newRow("every second, counted rule") << Fields{{"EventType", 1},
                                                          {"RepeatStr", "FREQ=SECONDLY;BYMINUTE=0"},
                                                          {"TaskStartDate", text(at(1990, 1, 1))},
                                                          {"TaskEndDate", text(at(1990, 1, 1))}}
                                                << day << nextDay << QStringList{};
    // An end before the start is pulled up to the start, 9:00 to 9:00, and the item stays visible
    // with no length.
    QTest::newRow("ends before it starts") << Fields{{"TaskEndDate", text(at(2024, 3, 4, 8))}} << day << nextDay
                                           << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 9))};
    QTest::newRow("zero length") << Fields{{"TaskEndDate", text(at(2024, 3, 4, 9))}} << day << nextDay
                                 << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 9))};
    // The same item as above, but the window closes at 9:00 sharp, so the exclusive end also
    // applies to an item with no length.
    QTest::newRow("zero length at window end")
        << Fields{{"TaskEndDate", text(at(2024, 3, 4, 9))}} << day << at(2024, 3, 4, 9) << QStringList{};
    // An all-day item covers at least one day: with an end on 1 March it is shown from the 4th to
    // midnight on the 5th.
    QTest::newRow("all-day ending before it starts")
        << Fields{{"TaskOption", 3}, {"TaskStartDate", text(day)}, {"TaskEndDate", text(at(2024, 3, 1))}} << day
        << nextDay << QStringList{expect(day, nextDay, {}, true)};
    // Times are widened to whole days: the default start of 9:00 on the 4th goes back to midnight,
    // and 10:00 on the 5th goes on to midnight on the 6th.
    QTest::newRow("all-day with times") << Fields{{"TaskOption", 3}, {"TaskEndDate", text(at(2024, 3, 5, 10))}} << day
                                        << at(2024, 3, 10) << QStringList{expect(day, at(2024, 3, 6), {}, true)};
    QTest::newRow("label that is no label") << Fields{{"LabelColor", 12345}} << day << nextDay
                                            << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    QTest::newRow("negative label") << Fields{{"LabelColor", -1}} << day << nextDay
                                    << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    // The extra bits are ignored and the all-day bit among them still counts.
    QTest::newRow("option with unknown bits") << Fields{{"TaskOption", 0x7ff8 | CalendarOption::AllDay},
                                                        {"TaskStartDate", text(day)},
                                                        {"TaskEndDate", text(nextDay)}}
                                              << day << nextDay << QStringList{expect(day, nextDay, {}, true)};
    // With its pattern gone the row is shown like a single item and is not marked as recurring,
    // while an exception in the same position shows nothing.
    QTest::newRow("changed occurrence of no pattern")
        << Fields{{"EventType", 4}, {"ParentTaskID", "{GONE}"}, {"RepeatIndex", 3}} << day << nextDay
        << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    QTest::newRow("exception of no pattern")
        << Fields{{"EventType", 3}, {"ParentTaskID", "{GONE}"}, {"RepeatIndex", 3}} << day << nextDay << QStringList{};
    QTest::newRow("unknown kind") << Fields{{"EventType", 9}} << day << nextDay
                                  << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
    // Without a start there is no place to show the item, so even a window of two centuries stays
    // empty; the same goes for a start that cannot be read.
    QTest::newRow("no start") << Fields{{"TaskStartDate", QVariant()}} << at(1899, 1, 1) << at(2100, 1, 1)
                              << QStringList{};
    QTest::newRow("start that is no date")
        << Fields{{"TaskStartDate", "soon"}} << at(1899, 1, 1) << at(2100, 1, 1) << QStringList{};
    // With only the start left, the item has no length and no label, and its NULL id is why
    // badInput skips items with an empty id.
    QTest::newRow("null fields") << Fields{{"TaskAutoID", QVariant()},    {"TaskTitle", QVariant()},
                                           {"TaskEndDate", QVariant()},   {"EventType", QVariant()},
                                           {"LabelColor", QVariant()},    {"TaskOption", QVariant()},
                                           {"TimeUsedState", QVariant()}, {"RemindPar", QVariant()}}
                                 << day << nextDay << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 9))};
    QTest::newRow("state out of range") << Fields{{"TimeUsedState", 17}} << day << nextDay
                                        << QStringList{expect(at(2024, 3, 4, 9), at(2024, 3, 4, 10))};
}

// Runs each odd row through the whole path: loading, showing, looking up by the shown id and
// writing back.
void TestCalendarStore::badInput()
{
    QFETCH(Fields, fields);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, expected);
    addRow(fields);
    QVERIFY(m_store->reload());
    QStringList got;
    for (const SchedulerItem& item : shown(from, to)) {
        got.append(QStringLiteral("%1 | %2 | %3 | %4 | %5")
                       .arg(text(item.start), text(item.end), QString::number(item.labelColor))
                       .arg(item.allDay)
                       .arg(item.recurring));
        // A state of 17 must not reach a view, so every shown item has to be within the four
        // values from 0 to 3.
        QVERIFY(item.showTimeAs >= 0 && item.showTimeAs <= 3);
    }
    // No case expects more than one item, so the order needs no sorting here.
    QCOMPARE(got, expected);
    // Every shown item can be looked up and written back.
    for (const SchedulerItem& item : shown(from, to)) {
        if (item.id.isEmpty())
            continue;
        const std::optional<CalendarItem> found = m_store->itemForShownId(item.id);
        QVERIFY(found);
        // The loop goes over its own list returned by shown(), so the write does not disturb it.
        // For a computed occurrence this takes the path that adds a changed row.
        QVERIFY(m_store->updateShown(item.id, *found));
    }
}

void TestCalendarStore::writesKeepStoreInStepWithFile_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("post new id") << "post new id";
    QTest::newRow("post same id") << "post same id";
    QTest::newRow("move occurrence") << "move occurrence";
    QTest::newRow("move changed occurrence") << "move changed occurrence";
    QTest::newRow("remove occurrence") << "remove occurrence";
    QTest::newRow("remove changed occurrence") << "remove changed occurrence";
    QTest::newRow("remove pattern") << "remove pattern";
    QTest::newRow("delete exceptions") << "delete exceptions";
}

// Makes the same change visible in two ways, through the store that wrote it and through one
// loaded anew, and demands equal results. A write that updates the file and the memory differently
// fails here.
void TestCalendarStore::writesKeepStoreInStepWithFile()
{
    QFETCH(QString, write);
    const QString pattern = weeklyPattern();
    addRow({{"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    const QString changed = addRow({{"EventType", 4},
                                    {"ParentTaskID", pattern},
                                    {"RepeatIndex", 2},
                                    {"TaskStartDate", text(at(2024, 3, 12, 9))},
                                    {"TaskEndDate", text(at(2024, 3, 12, 10))}});
    addRow({{"TaskStartDate", text(at(2024, 3, 5, 9))}});
    QVERIFY(m_store->reload());

    // All three items are taken before any write, because some of the writes make their ids stop
    // resolving.
    CalendarItem pat = *m_store->storedItem(pattern);
    CalendarItem occurrence = *m_store->itemForShownId(CalendarStore::occurrenceId(pattern, 3));
    // Only the start moves, so the occurrence shrinks to 9:30 to 10:00, and the comparison covers
    // a changed length as well as a changed time.
    occurrence.start = occurrence.start.addSecs(1800);
    CalendarItem change = *m_store->storedItem(changed);
    change.start = at(2024, 3, 14, 9);
    change.finish = at(2024, 3, 14, 11);
    if (write == "post new id") {
        pat.id = TDM::NewGuid();
        // The new rule gives Tuesdays from 5 March, while the exception and the changed row keep
        // their numbers 1 and 2 and now apply to the new series.
        pat.rule = "FREQ=WEEKLY;BYDAY=TU";
        pat.start = at(2024, 3, 5, 9);
        QVERIFY(m_store->post(pattern, pat));
    } else if (write == "post same id") {
        pat.subject = "Same";
        QVERIFY(m_store->post(pattern, pat));
    } else if (write == "move occurrence") {
        QVERIFY(m_store->updateShown(CalendarStore::occurrenceId(pattern, 3), occurrence));
    } else if (write == "move changed occurrence") {
        QVERIFY(m_store->updateShown(changed, change));
    } else if (write == "remove occurrence") {
        QVERIFY(m_store->removeShown(CalendarStore::occurrenceId(pattern, 3)));
    } else if (write == "remove changed occurrence") {
        QVERIFY(m_store->removeShown(changed));
    } else if (write == "remove pattern") {
        // Removing occurrence 0 first writes a further exception, so the removal of the pattern
        // also has to take along a row that this store added itself.
        QVERIFY(m_store->removeShown(CalendarStore::occurrenceId(pattern, 0)));
        QVERIFY(m_store->remove(pattern));
    } else {
        QVERIFY(m_store->deleteExceptions(pattern));
    }

    CalendarStore fresh(*m_dm);
    QVERIFY(fresh.reload());
    const auto describe = [](const QList<SchedulerItem>& items) {
        QStringList lines;
        for (const SchedulerItem& item : items)
            lines.append(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(item.id, text(item.start), text(item.end), item.subject, item.recurring ? "r" : "-"));
        lines.sort();
        return lines;
    };
    QCOMPARE(describe(m_store->itemsBetween(at(2024, 3, 1), at(2024, 4, 1))),
             describe(fresh.itemsBetween(at(2024, 3, 1), at(2024, 4, 1))));
    // In the case with a new id, pat.id differs from the old pattern id and both are checked: the
    // old one must have let go of its children and the new one must have taken them over.
    for (const QString& id : {pattern, changed, pat.id})
        QCOMPARE(m_store->hasExceptions(id), fresh.hasExceptions(id));
}

// Three rows qualify: the single item, the pattern as one row and not per occurrence, and the
// changed occurrence. An exception stays out even with the reminder bit, as do a row without the
// bit and a row that is not the calendar's.
void TestCalendarStore::reminderItemsAreRowsWithReminderBit()
{
    const int on = CalendarOption::Enabled | CalendarOption::Reminder;
    const QString single = addRow({{"TaskOption", on}});
    const QString pattern = addRow({{"TaskOption", on}, {"EventType", 1}, {"RepeatStr", "FREQ=DAILY"}});
    const QString changed =
        addRow({{"TaskOption", on}, {"EventType", 4}, {"ParentTaskID", pattern}, {"RepeatIndex", 1}});
    addRow({{"TaskOption", on}, {"EventType", 3}, {"ParentTaskID", pattern}, {"RepeatIndex", 2}});
    addRow({{"TaskOption", CalendarOption::Enabled}});
    addRow({{"TaskOption", on}, {"CalDisplay", ""}});
    QVERIFY(m_store->reload());
    QStringList ids;
    for (const CalendarItem& item : m_store->reminderItems())
        ids.append(item.id);
    ids.sort();
    QStringList expected{single, pattern, changed};
    expected.sort();
    QCOMPARE(ids, expected);
}

// Each row covers one way in which an item marks days: running over midnight, spanning whole days,
// repeating, and reaching beyond the range.
void TestCalendarStore::busyDays()
{
    addRow({{"TaskStartDate", text(at(2024, 3, 4, 22))}, {"TaskEndDate", text(at(2024, 3, 5, 1))}});
    // The end of an all-day item is exclusive, so this one marks the 10th and the 11th but not the
    // 12th.
    addRow({{"TaskOption", 3}, {"TaskStartDate", text(at(2024, 3, 10))}, {"TaskEndDate", text(at(2024, 3, 12))}});
    // Starts in January, so its only mark in the range is the computed occurrence on 20 March.
    addRow({{"EventType", 1},
            {"RepeatStr", "FREQ=MONTHLY"},
            {"TaskStartDate", text(at(2024, 1, 20, 9))},
            {"TaskEndDate", text(at(2024, 1, 20, 10))}});
    // Runs until 2 April, but days after the last one asked for are cut off and only the 31st is
    // marked. That day is in the result, so both ends of the range are inclusive.
    addRow({{"TaskStartDate", text(at(2024, 3, 31, 9))}, {"TaskEndDate", text(at(2024, 4, 2, 9))}});
    QVERIFY(m_store->reload());
    const QSet<QDate> days = m_store->busyDays(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(days, (QSet<QDate>{QDate(2024, 3, 4), QDate(2024, 3, 5), QDate(2024, 3, 10), QDate(2024, 3, 11),
                                QDate(2024, 3, 20), QDate(2024, 3, 31)}));
}

// Loads one item first, so that the empty calendar at the end is the effect of closing and not of
// an empty file.
void TestCalendarStore::closedDatabase()
{
    addRow({});
    QVERIFY(m_store->reload());
    QVERIFY(m_store->isOpen());
    m_dm->CloseDatabase();
    QSignalSpy spy(m_store.get(), &CalendarStore::changed);
    QVERIFY(!m_store->reload());
    // The failed reload still signals once, so a view asks again and drops the items it was
    // showing.
    QCOMPARE(spy.count(), 1);
    QVERIFY(!m_store->isOpen());
    QVERIFY(shown(at(2024, 1, 1), at(2025, 1, 1)).isEmpty());
    CalendarItem item;
    item.start = at(2024, 3, 4, 9);
    // The item itself is acceptable, so the refusal comes from the closed database.
    QVERIFY(!m_store->post(QString(), item));
}

// Supplies main with an application object, whose event loop the stepwise test needs. The
// generated moc file is included below because a class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestCalendarStore)
#include "tst_calendarstore.moc"
