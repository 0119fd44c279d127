/*
 * Saves, loads and removes tasks, plans, templates and the account password through the core's
 * stores, and checks the outcome both by loading again and by looking into the database file.
 * init() makes a new data folder and database for each run. A second SQLite connection reads what
 * was really stored and also plays another program that changes rows behind the store's back. The
 * results are expected to tell a missing row from a refused write.
 */
#include "TestSupport.h"

#include "core/account/Account.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/plans/PlanStore.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/tasks/TaskStore.h"
#include "core/templates/TemplateStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {
/// The database file on a connection of its own, to see what was really written.
class FileView final
{
public:
    explicit FileView(const QString& path)
    {
        // The connection name is global to the process, so only one FileView may exist at a time.
        // The local handle is gone when the constructor ends; a handle kept as a member would
        // still be in use when the destructor removes the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file-view"));
        db.setDatabaseName(path);
        db.open();
    }
    ~FileView() { QSqlDatabase::removeDatabase(QStringLiteral("file-view")); }

    QVariant value(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("file-view")));
        q.prepare(sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        // A failed query, an empty result and a stored NULL all come back as a null QVariant.
        // Tests that care about NULL therefore ask for "IS NULL" in the SQL and get a real 1 or 0.
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    bool exec(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("file-view")));
        q.prepare(sql);
        for (const QVariant& v : params)
            q.addBindValue(v);
        return q.exec();
    }
};

const QDate kToday(2026, 3, 29);
} // namespace

/// The record stores of the core, without a window: what a save writes, what it keeps, and what a
/// failed or late write reports.
class TestRecordStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void taskRoundTripKeepsWhatItDoesNotName();
    void taskPlanChangesLeaveOtherLinks();
    void removeTellsGoneFromFailed();
    void planRoundTripKeepsUnknownState();
    void templateWritesAndLists();
    void passwordCheck_data();
    void passwordCheck();

private:
    qint64 addPlan(int kind, const QString& title);

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TDM> m_dm;
    QString m_path;
};

void TestRecordStores::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_folders->makeDataFolder());
    m_path = ProgramSettings::databasePath(m_folders->dataFolder());
    m_dm = std::make_unique<TDM>();
    QCOMPARE(m_dm->OpenDatabase(m_path), TDM::OpenResult::Opened);
}

void TestRecordStores::cleanup()
{
    // The database is closed before its folder goes, since an open file can keep the folder from
    // being deleted on some platforms.
    m_dm.reset();
    m_folders.reset();
}

qint64 TestRecordStores::addPlan(int kind, const QString& title)
{
    Plan plan;
    plan.kind = kind;
    plan.planDate = kToday;
    // A seven-day period around the fixed day: 26 March to 1 April 2026.
    plan.first = kToday.addDays(-3);
    plan.last = kToday.addDays(3);
    plan.title = title;
    plan.status = QStringLiteral("0");
    PlanStore store(*m_dm);
    // save() puts the new row's id into the plan it is given. Callers test for an id above 0, so
    // -1 stands for a failed save.
    if (!store.save(plan, kToday))
        return -1;
    return plan.id;
}

void TestRecordStores::taskRoundTripKeepsWhatItDoesNotName()
{
    Task task;
    task.title = QStringLiteral("Dentist 牙医");
    task.start = QDateTime(kToday, QTime(9, 30));
    task.end = QDateTime(kToday.addDays(2), QTime(18, 0));
    task.priority = QStringLiteral("2");
    task.status = QStringLiteral("0");
    task.aimRelate = QString(); // none: stored as NULL, not as ""
    task.type = QStringLiteral("1");
    task.content = QByteArrayLiteral("<html><body><p>content</p></body></html>");
    // The length is given because the data begins with a zero byte; without it QByteArray would
    // stop there and the test would store nothing.
    task.analysis = QByteArray("\x00\x01raw", 5); // bytes that are no body go back as they were
    task.summary = QByteArray();
    TaskStore store(*m_dm);
    QVERIFY2(store.save(task, kToday), qPrintable(store.lastError()));
    QVERIFY(task.id > 0);

    FileView file(m_path);
    QCOMPARE(file.value(QStringLiteral("SELECT TaskDisplay FROM TTask WHERE TaskID = ?"), {task.id}).toString(),
             QStringLiteral("Y"));
    QVERIFY(file.value(QStringLiteral("SELECT AimRelate IS NULL FROM TTask WHERE TaskID = ?"), {task.id}).toBool());
    // Another program's column stays through the next save.
    QVERIFY(file.exec(QStringLiteral("UPDATE TTask SET TaskLocation = 'Room 2' WHERE TaskID = ?"), {task.id}));

    std::optional<Task> loaded = store.load(task.id);
    QVERIFY(loaded);
    QCOMPARE(loaded->title, task.title);
    // The task list keeps days: the time of day is not stored.
    QCOMPARE(loaded->start, kToday.startOfDay());
    QCOMPARE(loaded->end, kToday.addDays(2).startOfDay());
    QCOMPARE(loaded->priority, task.priority);
    QVERIFY(loaded->aimRelate.isNull());
    QCOMPARE(loaded->content, task.content);
    QCOMPARE(loaded->analysis, task.analysis);

    loaded->title = QStringLiteral("Dentist, moved");
    const qint64 id = loaded->id;
    // The loaded task carries its id, so this must update the row. The same id, a count of 1 and
    // the untouched TaskLocation below show that it was neither inserted anew nor replaced as a
    // whole.
    QVERIFY(store.save(*loaded, kToday.addDays(1)));
    QCOMPARE(loaded->id, id);
    QCOMPARE(file.value(QStringLiteral("SELECT count(*) FROM TTask")).toInt(), 1);
    QCOMPARE(file.value(QStringLiteral("SELECT TaskLocation FROM TTask WHERE TaskID = ?"), {id}).toString(),
             QStringLiteral("Room 2"));
    QCOMPARE(store.listedTitle(id), std::optional<QString>(QStringLiteral("Dentist, moved")));
    // An id without a row gives an empty optional, and that is not an error: lastError() stays
    // empty.
    QVERIFY(!store.listedTitle(id + 1000));
    QVERIFY(store.lastError().isEmpty());
}

void TestRecordStores::taskPlanChangesLeaveOtherLinks()
{
    const qint64 a = addPlan(PlanKind::Week, QStringLiteral("A"));
    const qint64 b = addPlan(PlanKind::Week, QStringLiteral("B"));
    const qint64 gone = addPlan(PlanKind::Week, QStringLiteral("deleted meanwhile"));
    QVERIFY(a > 0 && b > 0 && gone > 0);
    Task task;
    task.title = QStringLiteral("Write report");
    TaskStore store(*m_dm);
    QVERIFY(store.save(task, kToday));
    // Another program links the task to A while the editor is open; the editor links B and the deleted plan.
    QVERIFY(PlanLinks(*m_dm).link(a, task.id));
    QCOMPARE(PlanStore(*m_dm).remove(gone), PlanStore::Removed::Yes);
    // The last argument holds the plans to link and the plans to unlink, not the full set of
    // links. A is in neither list and keeps its link, while the plan that no longer exists is
    // dropped without failing the save.
    QVERIFY2(store.save(task, kToday, {{b, gone}, {}}), qPrintable(store.lastError()));
    QList<qint64> plans;
    for (const LinkedPlan& plan : PlanLinks(*m_dm).plansOfTask(task.id))
        plans.append(plan.planId);
    // Sorted because the test does not rely on the order in which the links are listed; a was
    // saved before b and is expected to have the lower id.
    std::sort(plans.begin(), plans.end());
    QCOMPARE(plans, (QList<qint64>{a, b}));
    // Unlinking B leaves only A, so one title is listed for the task and one plan still counts as
    // having tasks.
    QVERIFY(store.save(task, kToday, {{}, {b}}));
    QCOMPARE(PlanLinks(*m_dm).plansOfTask(task.id).size(), 1);
    QCOMPARE(store.planTitlesByTask().value(task.id), QStringLiteral("A"));
    QCOMPARE(store.plansWithTasks().size(), 1);
}

void TestRecordStores::removeTellsGoneFromFailed()
{
    Task task;
    task.title = QStringLiteral("Once");
    TaskStore tasks(*m_dm);
    QVERIFY(tasks.save(task, kToday));
    QVERIFY(PlanLinks(*m_dm).link(addPlan(PlanKind::Day, QStringLiteral("Day")), task.id));
    QCOMPARE(tasks.remove(task.id), TaskStore::Removed::Yes);
    QCOMPARE(tasks.remove(task.id), TaskStore::Removed::Gone);
    QVERIFY(!tasks.load(task.id));
    QVERIFY(tasks.lastError().isEmpty());
    FileView file(m_path);
    // Removing the task took its plan link along, so no row is left pointing at a task that is
    // gone.
    QCOMPARE(file.value(QStringLiteral("SELECT count(*) FROM PlanTask")).toInt(), 0);

    // A write the database refuses is a failure with its reason, never "gone".
    Task other;
    other.title = QStringLiteral("Kept");
    QVERIFY(tasks.save(other, kToday));
    // The trigger aborts every delete on the table, also those of the store's own connection.
    // remove() must then report Failed with the trigger's text, and the task must still load.
    QVERIFY(file.exec(QStringLiteral("CREATE TRIGGER NoDelete BEFORE DELETE ON TTask BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END")));
    QCOMPARE(tasks.remove(other.id), TaskStore::Removed::Failed);
    QVERIFY(tasks.lastError().contains(QStringLiteral("refused")));
    QVERIFY(tasks.load(other.id));
}

void TestRecordStores::planRoundTripKeepsUnknownState()
{
    FileView file(m_path);
    Plan life;
    life.kind = PlanKind::Life;
    life.planDate = kToday;
    life.title = QStringLiteral("Life");
    life.status = QStringLiteral("1");
    PlanStore store(*m_dm);
    QVERIFY2(store.save(life, kToday), qPrintable(store.lastError()));
    // A life plan has no plan date.
    QVERIFY(file.value(QStringLiteral("SELECT PlanTime IS NULL FROM TPlan WHERE PlanID = ?"), {life.id}).toBool());

    const qint64 week = addPlan(PlanKind::Week, QStringLiteral("Week"));
    // A status set from outside, which the following load and save have to carry through
    // unchanged.
    QVERIFY(file.exec(QStringLiteral("UPDATE TPlan SET PlanStatus = '7' WHERE PlanID = ?"), {week}));
    std::optional<Plan> loaded = store.load(week);
    QVERIFY(loaded);
    QCOMPARE(loaded->status, QStringLiteral("7"));
    QCOMPARE(loaded->first, kToday.addDays(-3));
    // A period the editor does not know leaves the stored one as it is.
    loaded->first = QDate();
    loaded->last = QDate();
    loaded->main = QByteArrayLiteral("<p>main</p>");
    QVERIFY(store.save(*loaded, kToday));
    loaded = store.load(week);
    QCOMPARE(loaded->status, QStringLiteral("7"));
    QCOMPARE(loaded->first, kToday.addDays(-3));
    QCOMPARE(loaded->last, kToday.addDays(3));
    QCOMPARE(loaded->main, QByteArrayLiteral("<p>main</p>"));

    // The life plan holds every other plan; the week plan none.
    const QList<LinkedPlan> nested = store.nestedIn(PlanKind::Life, PlanPeriod{});
    // The life plan itself is not in the list, and the empty period does not narrow it.
    QCOMPARE(nested.size(), 1);
    QCOMPARE(nested.first().planId, week);
    QVERIFY(store.nestedIn(PlanKind::Day, PlanPeriod{}).isEmpty());
}

void TestRecordStores::templateWritesAndLists()
{
    TemplateStore store(*m_dm);
    const qint64 id = store.add(QStringLiteral("2"));
    QVERIFY2(id > 0, qPrintable(store.lastError()));
    // The quotes, the semicolon and the dashes would break or cut short a statement if the name
    // were pasted into the SQL text, so it has to come back character for character.
    QCOMPARE(store.rename(id, QStringLiteral("Weekly 'review'; --")), TemplateStore::Written::Yes);
    QCOMPARE(store.setContent(id, QByteArrayLiteral("<p>body</p>")), TemplateStore::Written::Yes);
    QCOMPARE(store.setUsePlace(id, QStringLiteral("Plan_Content,Task_ZJ")), TemplateStore::Written::Yes);
    const std::optional<Template> loaded = store.load(id);
    QVERIFY(loaded);
    QCOMPARE(loaded->name, QStringLiteral("Weekly 'review'; --"));
    QCOMPARE(loaded->content, QByteArrayLiteral("<p>body</p>"));
    QCOMPARE(loaded->language, QStringLiteral("self"));
    QCOMPARE(loaded->usePlace, QStringLiteral("Plan_Content,Task_ZJ"));

    const auto ids = [](const QList<Template>& list) {
        QList<qint64> found;
        for (const Template& t : list)
            found.append(t.id);
        return found;
    };
    // The user's own templates are listed whatever the language; shipped ones only in their own.
    const QList<Template> all = store.list({});
    QVERIFY(ids(all).contains(id));
    QList<qint64> shipped;
    QString language;
    // The first shipped template met sets the language, and from then on only templates of that
    // language are collected. The user's own, marked "self", and those without a language are
    // passed over.
    for (const Template& t : all) {
        if (t.language != QLatin1String("self") && !t.language.isEmpty() &&
            (language.isEmpty() || t.language == language)) {
            shipped.append(t.id);
            language = t.language;
        }
    }
    // Needs a new database that already comes with shipped templates; first() below must not be
    // called on an empty list.
    QVERIFY(!shipped.isEmpty());
    {
        // The argument of list() names languages to leave out, so an empty one gives all
        // templates. listFor() works the other way and takes the language wanted.
        QVERIFY(!ids(store.list({language})).contains(shipped.first()));
        QVERIFY(ids(store.listFor(language)).contains(shipped.first()));
    }
    QVERIFY(ids(store.listFor(QStringLiteral("none"))).contains(id));

    QCOMPARE(store.remove(id), TemplateStore::Written::Yes);
    // Once the row is removed, a second remove and a late rename both answer Gone, the same as
    // when another program had deleted it.
    QCOMPARE(store.remove(id), TemplateStore::Written::Gone);
    QCOMPARE(store.rename(id, QStringLiteral("late")), TemplateStore::Written::Gone);
    QVERIFY(!store.load(id));
}

void TestRecordStores::passwordCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("rehashed");
    const QString hashed = PasswordHash::hash(QStringLiteral("s3cret"));
    QTest::newRow("hash, right") << hashed << QStringLiteral("s3cret") << int(Account::SignIn::Result::Correct)
                                 << false;
    QTest::newRow("hash, wrong") << hashed << QStringLiteral("s3cre") << int(Account::SignIn::Result::Wrong) << false;
    // A password stored in clear text is still accepted, and a correct sign-in replaces it with a
    // hash.
    QTest::newRow("clear, right") << QStringLiteral("old") << QStringLiteral("old")
                                  << int(Account::SignIn::Result::Correct) << true;
    // The value starts like a hash but cannot be read as one. It is reported as Damaged, not
    // compared as clear text, and stays as stored.
    QTest::newRow("damaged") << QStringLiteral("$argon2id$v=19$garbage") << QStringLiteral("x")
                             << int(Account::SignIn::Result::Damaged) << false;
}

void TestRecordStores::passwordCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(bool, rehashed);
    FileView file(m_path);
    // The name is later read without saying which user is meant, so ann has to be the only row.
    QVERIFY(file.exec(QStringLiteral("DELETE FROM UserInfo")));
    QVERIFY(file.exec(QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES ('ann', ?)"), {stored}));
    QVERIFY(Account::exists(*m_dm, QStringLiteral("ann")));
    QVERIFY(!Account::exists(*m_dm, QStringLiteral("bob")));
    QCOMPARE(Account::name(*m_dm), QStringLiteral("ann"));

    const Account::SignIn signIn = Account::checkPassword(*m_dm, QStringLiteral("ann"), typed);
    QCOMPARE(int(signIn.result), result);
    QVERIFY(!signIn.rehashFailed);
    const QString now = file.value(QStringLiteral("SELECT PWD FROM UserInfo")).toString();
    // The stored value may change only in the clear text row. There the new one must be a hash
    // that accepts the same typed password.
    QCOMPARE(now != stored, rehashed);
    if (rehashed)
        QCOMPARE(PasswordHash::verify(now, typed), PasswordHash::Check::Correct);
    // An unknown user gets the same result as a wrong password.
    QCOMPARE(int(Account::checkPassword(*m_dm, QStringLiteral("bob"), typed).result),
             int(Account::SignIn::Result::Wrong));

    // Setting a new password does not ask for the old one, so it works in every row, also after a
    // wrong or damaged one.
    QVERIFY(Account::setPassword(*m_dm, QStringLiteral("new one")));
    QCOMPARE(Account::verifyPassword(*m_dm, QStringLiteral("new one")), PasswordHash::Check::Correct);
}

// The stores need no window, so a plain core application without a display is enough.
QTEST_GUILESS_MAIN(TestRecordStores)
#include "tst_recordstores.moc"
