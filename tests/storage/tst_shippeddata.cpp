/*
 * Checks the template database and the settings defaults under Qt Test. One TDM connection is
 * opened before the first test and shared by the database tests, which only read from it. They run
 * their queries through the same DMQuery, so a result has to be read before the next OpenQuery
 * replaces it. The last test leaves the connection alone and loads UserSettings from a data folder
 * made by the shared TestFolders.
 */
#include "TestSupport.h"

#include "core/common/BodyFormat.h"
#include "core/storage/FDataModule.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"

#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

// The template database and settings file that every new account starts from.
class TestShippedData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void emptyAccountAndRecordTables();
    void templatesPerLanguageAndKind();
    void defaultTemplateIdsNameEnglishTemplates();
    void templateBodiesLoadWithTables();
    void usePlacesFitTheKind();
    void settingsTemplateGivesTheStartValues();

private:
    std::unique_ptr<TestFolders> m_folders;
    TDM m_dm;
};

void TestShippedData::initTestCase()
{
    m_folders = std::make_unique<TestFolders>();
    // When this comparison fails, Qt Test runs none of the test functions, so they can rely on an
    // open database.
    QCOMPARE(m_dm.OpenDatabase(ProgramSettings(m_folders->programFolder()).templateDatabasePath()),
             TDM::OpenResult::Opened);
}

void TestShippedData::cleanupTestCase()
{
    // The connection is closed before the object that supplied its path is destroyed.
    m_dm.CloseDatabase();
    m_folders.reset();
}

void TestShippedData::emptyAccountAndRecordTables()
{
    for (const char* table : {"UserInfo", "TTask", "TPlan"}) {
        // SQL cannot bind a table name as a parameter, so it is pasted in from the fixed list
        // above. COUNT(*) returns a row even for an empty table, so the 0 is read from a real
        // record.
        m_dm.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
        QCOMPARE(m_dm.DMQuery.fieldByName(QStringLiteral("n")).toInt(), 0);
    }
    m_dm.OpenQuery(QStringLiteral("PRAGMA user_version"));
    // SQLite keeps this integer in the database file itself. Raising TDM::SchemaVersion without
    // updating the template file fails here.
    QCOMPARE(m_dm.DMQuery.fieldByName(QStringLiteral("user_version")).toInt(), TDM::SchemaVersion);
}

void TestShippedData::templatesPerLanguageAndKind()
{
    for (const char* language : {"eng", "chs"}) {
        for (const char* kind : {"1", "2"}) {
            m_dm.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM TModule WHERE TLanguage=? AND TypeID=?"),
                           {QLatin1String(language), QLatin1String(kind)});
            // Two languages times two kinds gives four pairs, so at least 4 * 3 = 12 rows, the
            // lower bound templateBodiesLoadWithTables uses.
            QVERIFY2(m_dm.DMQuery.fieldByName(QStringLiteral("n")).toInt() >= 3, language);
        }
    }
}

void TestShippedData::defaultTemplateIdsNameEnglishTemplates()
{
    // The snapshot's start values name these rows.
    const struct
    {
        int id;
        const char* kind;
    } defaults[] = {{5, "1"}, {8, "2"}, {15, "2"}};
    for (const auto& d : defaults) {
        m_dm.OpenQuery(QStringLiteral("SELECT TypeID, TLanguage FROM TModule WHERE ModuleID=%1").arg(d.id));
        // Checked first so that the fields below come from an existing row.
        QCOMPARE(m_dm.DMQuery.recordCount(), 1);
        QCOMPARE(m_dm.DMQuery.fieldText(QStringLiteral("TypeID")), QLatin1String(d.kind));
        QCOMPARE(m_dm.DMQuery.fieldText(QStringLiteral("TLanguage")), QStringLiteral("eng"));
    }
}

void TestShippedData::templateBodiesLoadWithTables()
{
    m_dm.OpenQuery(QStringLiteral("SELECT ModuleID, ModuleContent FROM TModule"));
    QVERIFY(m_dm.DMQuery.recordCount() >= 12);
    for (m_dm.DMQuery.first(); !m_dm.DMQuery.eof(); m_dm.DMQuery.next()) {
        const QString id = m_dm.DMQuery.fieldText(QStringLiteral("ModuleID"));
        QTextDocument document;
        QString error;
        QVERIFY2(BodyFormat::fromBytes(document, m_dm.DMQuery.fieldBytes(QStringLiteral("ModuleContent")), &error),
                 qPrintable(id + error));
        QVERIFY2(!document.isEmpty(), qPrintable(id));
        bool hasTable = false;
        // Table cells hold ordinary text blocks, so walking the blocks in order reaches a table
        // wherever it stands. currentTable() is null outside a table, and the walk ends at the
        // first block inside one.
        for (QTextBlock block = document.begin(); block.isValid() && !hasTable; block = block.next())
            hasTable = QTextCursor(block).currentTable() != nullptr;
        QVERIFY2(hasTable, qPrintable(id));
        QVERIFY2(document.toPlainText().contains(QStringLiteral("☐")), qPrintable(id));
    }
}

void TestShippedData::usePlacesFitTheKind()
{
    const QStringList kind1{"Cal_Content",   "Cal_Analysis", "Task_Content",
                            "Task_Analysis", "Plan_Content", "Plan_Content2"};
    const QStringList kind2{"Cal_ZJ", "Task_ZJ", "Plan_ZJ"};
    m_dm.OpenQuery(QStringLiteral("SELECT ModuleID, TypeID, UsePlace FROM TModule"));
    for (m_dm.DMQuery.first(); !m_dm.DMQuery.eof(); m_dm.DMQuery.next()) {
        const QString usePlace = m_dm.DMQuery.fieldText(QStringLiteral("UsePlace"));
        const QString id = m_dm.DMQuery.fieldText(QStringLiteral("ModuleID"));
        // The list carries a leading comma: ",Cal_ZJ,Task_ZJ" becomes "Cal_ZJ" and "Task_ZJ" after
        // mid(1) and split. A lone or trailing comma yields an empty code, which neither list
        // allows. All six kind 1 codes with their commas take 79 characters, within the limit.
        QVERIFY2(usePlace.startsWith(QLatin1Char(',')) && usePlace.size() <= 111, qPrintable(id));
        // Any TypeID other than "1" is held to the second list.
        const QStringList allowed =
            m_dm.DMQuery.fieldText(QStringLiteral("TypeID")) == QLatin1String("1") ? kind1 : kind2;
        for (const QString& code : usePlace.mid(1).split(QLatin1Char(',')))
            QVERIFY2(allowed.contains(code), qPrintable(id + QLatin1Char(' ') + code));
    }
}

void TestShippedData::settingsTemplateGivesTheStartValues()
{
    RecordingPrompter prompter;
    QVERIFY(m_folders->makeDataFolder());
    UserSettings settings(prompter);
    settings.setDataFolder(m_folders->dataFolder());
    settings.LoadUserSettings();
    // This object never loads anything, so its snapshot holds the values built into the code. The
    // settings loaded above must agree with them on both module lists.
    const UserSettings fresh(prompter);
    QCOMPARE(settings.snapshot().calModules, fresh.snapshot().calModules);
    QCOMPARE(settings.snapshot().taskModules, fresh.snapshot().taskModules);
    QCOMPARE(settings.snapshot().mainDefaultModual, QStringLiteral("NavPageCal"));
}

QTEST_MAIN(TestShippedData)
#include "tst_shippeddata.moc"
