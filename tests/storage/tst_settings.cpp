/*
 * Exercises the settings code from raw INI text up to typed values: IniFile parsing and writing,
 * the list of data folders in ProgramSettings, the UserSettings snapshot, and colour text. A test
 * typically writes a file by hand, lets the class under test read or change it, then checks both
 * the returned values and the bytes left on disk. Qt Test runs init() and cleanup() around each
 * data row, so rows do not share folders or recorded messages. Two tests make files or folders
 * inaccessible and must restore access at the right moment; they skip where the machine does not
 * allow it.
 */
#include "TestSupport.h"

#include "core/storage/ColorNames.h"
#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <filesystem>
#include <sys/stat.h>

namespace {
// What a settings path holds, to show that nothing was written there: kind, size, time and bytes.
QByteArray fingerprint(const QString& path)
{
    namespace fs = std::filesystem;
    // The error_code overloads keep std::filesystem from throwing, so a path that does not exist
    // still gives a print that can be compared.
    std::error_code error;
    const fs::path native(QFile::encodeName(path).toStdString());
    // symlink_status looks at the link itself. Following it would make a link to nowhere look the
    // same as no file at all.
    const fs::file_status status = fs::symlink_status(native, error);
    QByteArray print = QByteArray::number(static_cast<int>(status.type()));
    // Only a regular file is opened. Opening a named pipe for reading could block until a writer
    // came along.
    if (status.type() == fs::file_type::regular) {
        print += ' ' + QByteArray::number(static_cast<qulonglong>(fs::file_size(native, error)));
        print += ' ' + QByteArray::number(
                           static_cast<qlonglong>(fs::last_write_time(native, error).time_since_epoch().count()));
        // When the file has no read permission the open fails and the print ends after the time.
        // Two prints of one file therefore match only if its readability is the same both times.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            print += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return print;
}

// Puts a settings file at path that cannot be read whole; false when this machine cannot make that kind.
bool makeUnreadable(const QString& kind, const QString& path)
{
    // MainCloseMinApp=1 is the opposite of the default, so a reader that used the readable part of
    // a damaged file would show up as a true value in the snapshot.
    const QByteArray settings = "[FOLDER]\nFOLDER NUM=1\n[MAIN]\nMainCloseMinApp=1\n";
    if (kind == QLatin1String("zero byte inside")) {
        // The length is given because the text starts with a zero byte; a QByteArray built from
        // the bare literal would end there and add nothing.
        TestFolders::writeFile(path, settings + QByteArray("\0[CAL]\nCalStartTime=9:00\n", 24));
    } else if (kind == QLatin1String("larger than the limit")) {
        // MaxFileSize bytes of padding come on top of the 47 bytes of settings, so the file passes
        // the limit by 47 whatever the limit is.
        TestFolders::writeFile(path, settings + QByteArray(IniFile::MaxFileSize, ';'));
    } else if (kind == QLatin1String("a folder in its place")) {
        return QDir().mkpath(path);
    } else if (kind == QLatin1String("a named pipe")) {
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    } else if (kind == QLatin1String("a link to nowhere")) {
        // QFile::link takes the target first and the link name second. The target, path plus
        // ".gone", is not created here.
        return QFile::link(path + QStringLiteral(".gone"), path);
    } else if (kind == QLatin1String("no read permission")) {
        TestFolders::writeFile(path, settings);
        // Only the owner's write bit stays, so the file could still be written blindly. That makes
        // it a case where the refusal to write has to come from the failed read.
        QFile::setPermissions(path, QFile::WriteOwner);
        QFile probe(path);
        return !probe.open(QIODevice::ReadOnly); // the superuser reads it anyway
    }
    // A kind that matches no branch also ends here, with nothing created, so the names in
    // unreadableFilesAreNeverWritten_data must match the ones above letter for letter.
    return true;
}

// Makes a folder that no file can be created in; false when this machine does not allow it.
bool makeReadOnlyFolder(const QString& folder)
{
    // Read and execute stay, so files already in the folder can still be listed and opened; only
    // creating, renaming and deleting entries is stopped.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const QString probe = folder + QStringLiteral("/probe");
    // Tests by really creating a file, since permission bits say nothing about what the superuser
    // can do. The probe is removed at once so that it does not turn up in the folder.
    auto writable = [&] {
        QFile file(probe);
        const bool created = file.open(QIODevice::WriteOnly);
        file.remove();
        return created;
    };
    if (!writable())
        return true;
    // The superuser ignores permissions; an immutable folder stops it too.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder});
    // The exit code of chattr is not looked at: it may be absent, or the file system may not
    // support the flag. The second probe decides.
    return !writable();
}

// Undoes both steps of makeReadOnlyFolder. The immutable flag goes first, because permissions
// cannot be changed while it is set; where it was never set, the failed chattr does no harm.
void makeWritableAgain(const QString& folder)
{
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot named like a test with _data added supplies that test's rows, and the test runs once for
// each row.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void iniMissingVersusEmpty();
    void iniOddFiles_data();
    void iniOddFiles();
    void iniWriteKeepsOtherLinesAndReplacesWhole();
    void iniNumbers_data();
    void iniNumbers();

    void unreadableFilesAreNeverWritten_data();
    void unreadableFilesAreNeverWritten();
    void readOnlyProgramFolderKeepsFolderForTheRun();

    void folderRegistration();
    void folderListSkipsMissing();
    void hugeFolderCounts_data();
    void hugeFolderCounts();

    void snapshotDefaultsForEmptyFile();
    void snapshotStartValuesBeforeLoad();
    void templateIdRules();
    void checkStatesAndPlanKinds();
    void emptyDataFolderIsReported();
    void readAndWriteOneKey();
    void colours_data();
    void colours();

private:
    // Goes through m_folders, so it is valid only between init() and cleanup().
    QString userFile() const { return ProgramSettings::userSettingsPath(m_folders->dataFolder()); }
    std::unique_ptr<TestFolders> m_folders;
    // Shared by the tests and handed to each UserSettings, which reports problems to it. It
    // outlives those local objects; init() empties its messages so that exact comparisons of the
    // list hold.
    RecordingPrompter m_prompter;
};

// Runs before each data row as well as each plain test, so a row cannot see files written by the
// one before.
void TestSettings::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_prompter.messages.clear();
}

// Qt Test calls this after a failed or skipped test too, so the folders object is released on
// those paths as well.
void TestSettings::cleanup()
{
    m_folders.reset();
}

void TestSettings::iniMissingVersusEmpty()
{
    const QString path = m_folders->dataFolder() + QStringLiteral("/a.ini");
    TestFolders::writeFile(path, "[Sec]\nEmpty=\nText=  padded value  \n");
    const IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("Sec"), QStringLiteral("Missing"), QStringLiteral("def")),
             QStringLiteral("def"));
    // QCOMPARE treats a null and an empty QString as equal. What matters is that "def" does not
    // come back; hasKey() below then confirms that the key is present.
    QCOMPARE(ini.readString(QStringLiteral("Sec"), QStringLiteral("Empty"), QStringLiteral("def")), QString());
    QVERIFY(ini.hasKey(QStringLiteral("Sec"), QStringLiteral("Empty")));
    // Section and key are found whatever their case, and the blanks around the value are dropped
    // while the one inside stays.
    QCOMPARE(ini.readString(QStringLiteral("sec"), QStringLiteral("TEXT"), QString()), QStringLiteral("padded value"));
    // A file that does not exist behaves like one without the key: the caller's default comes
    // back.
    QCOMPARE(IniFile(path + QStringLiteral(".none"))
                 .readString(QStringLiteral("Sec"), QStringLiteral("Text"), QStringLiteral("def")),
             QStringLiteral("def"));
}

void TestSettings::iniOddFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // The three BOM bytes stand directly before "[S]". If they were not skipped, the header would
    // not be recognised and K would be looked up in vain.
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF[S]\nK=\xE4\xB8\xAD\xE6\x96\x87\n")
                                    << QStringLiteral("中文");
    // A lone E9 byte is not valid UTF-8. It is read as U+FFFD while the rest of the value
    // survives, so one bad byte does not reject the file.
    QTest::newRow("8-bit text") << QByteArray("[S]\nK=caf\xE9\n") << QStringLiteral("caf\uFFFD");
    // The last of several equal keys wins.
    QTest::newRow("duplicate keys") << QByteArray("[S]\nK=first\nK=second\n") << QStringLiteral("second");
    QTest::newRow("very long line") << QByteArray("[S]\nK=") + QByteArray(200000, 'x') + "\n" << QString(200000, u'x');
    QTest::newRow("crlf") << QByteArray("[S]\r\nK=v\r\n") << QStringLiteral("v");
}

void TestSettings::iniOddFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = m_folders->dataFolder() + QStringLiteral("/odd.ini");
    TestFolders::writeFile(path, content);
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("none")), expected);
    // Whatever was read, a write leaves a file that reads back.
    QVERIFY(ini.writeString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("v")));
    // A new IniFile reads the file from disk, so this does not merely repeat what the writing
    // object holds in memory.
    QCOMPARE(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("New"), QString()), QStringLiteral("v"));
}

void TestSettings::iniWriteKeepsOtherLinesAndReplacesWhole()
{
    const QString path = m_folders->dataFolder() + QStringLiteral("/w.ini");
    TestFolders::writeFile(path, "; kept comment\n[MAIN]\nOther=keep me\n");
    IniFile ini(path);
    // "main" has to land in the existing [MAIN] section. The value holds a comma, a backslash and
    // a line break: the first two must survive unchanged, while the break becomes a blank, as it
    // would otherwise end the value and start a stray line.
    QVERIFY(ini.writeString(QStringLiteral("main"), QStringLiteral("Added"), QStringLiteral("a, b\\c\nd")));
    QVERIFY(ini.writeInteger(QStringLiteral("NEW"), QStringLiteral("Number"), -3));
    const QByteArray text = TestFolders::readFile(path);
    QVERIFY(text.contains("; kept comment"));
    // Both spellings pass because blanks around the equals sign may change when the file is
    // rewritten; the key and its value may not.
    QVERIFY(text.contains("Other=keep me") || text.contains("Other = keep me"));
    const IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("MAIN"), QStringLiteral("Added"), QString()), QStringLiteral("a, b\\c d"));
    QCOMPARE(again.readInteger(QStringLiteral("NEW"), QStringLiteral("Number"), 0), -3);
    // The save goes through a temporary file renamed over the old one: no leftovers beside it.
    QCOMPARE(QDir(m_folders->dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("w.ini")});
    // A file the program creates is its owner's alone.
    const QString fresh = m_folders->dataFolder() + QStringLiteral("/fresh.ini");
    QVERIFY(IniFile(fresh).writeBool(QStringLiteral("S"), QStringLiteral("K"), true));
    QCOMPARE(QFileInfo(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

// The test reads with the defaults 42 and true. Text that is not a decimal integer gives back both
// defaults, while a number gives itself and counts as true unless it is 0.
void TestSettings::iniNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("one") << "1" << 1 << true;
    QTest::newRow("other integer") << "-7" << -7 << true;
    QTest::newRow("not a number") << "yes" << 42 << true;
    QTest::newRow("empty") << "" << 42 << true;
    // Read as hexadecimal this would give 16, and reading just the leading digit would give 0. The
    // expected 42 rules out both.
    QTest::newRow("hex is not decimal") << "0x10" << 42 << true;
}

void TestSettings::iniNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    const QString path = m_folders->dataFolder() + QStringLiteral("/n.ini");
    TestFolders::writeFile(path, "[S]\nK=" + text.toUtf8() + "\n");
    const IniFile ini(path);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 42), integer);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
}

void TestSettings::unreadableFilesAreNeverWritten_data()
{
    QTest::addColumn<QString>("kind");
    // The row name doubles as the kind passed to makeUnreadable, which compares it as exact text.
    for (const char* kind : {"zero byte inside", "larger than the limit", "a folder in its place", "a named pipe",
                             "a link to nowhere", "no read permission"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestSettings::unreadableFilesAreNeverWritten()
{
    QFETCH(QString, kind);
    const ProgramSettings program(m_folders->programFolder());
    const QString folder = m_folders->dataFolder();
    // Both settings files get the same defect, so one row covers the user settings and the program
    // settings.
    if (!makeUnreadable(kind, userFile()) || !makeUnreadable(kind, program.settingsFilePath()))
        QSKIP("this machine cannot make such a file unreadable");
    const QByteArray userBefore = fingerprint(userFile());
    const QByteArray programBefore = fingerprint(program.settingsFilePath());

    QElapsedTimer clock;
    clock.start();
    IniFile ini(userFile());
    QVERIFY(!ini.readError().isEmpty());
    // The file says 1 and this asks for 0, so a write that slipped through would change the bytes
    // compared at the end.
    QVERIFY(!ini.writeString(QStringLiteral("MAIN"), QStringLiteral("MainCloseMinApp"), QStringLiteral("0")));
    QVERIFY2(ini.lastError().contains(QLatin1String("could not be read")), qPrintable(ini.lastError()));

    // The snapshot takes the defaults and says why; single-key writes are refused.
    UserSettings settings(m_prompter);
    settings.setDataFolder(folder);
    settings.LoadUserSettings();
    QVERIFY(!settings.readError().isEmpty());
    QVERIFY(!settings.snapshot().mainCloseMinApp);
    QVERIFY(!settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("DefaultDisplay"), QStringLiteral("3")));

    // The program settings: nothing listed from it, and a registration is kept for this run only.
    QVERIFY(!program.listDataFolders().readError.isEmpty());
    QString error;
    // The false result means "not stored", not "not usable": the folder is still listed and
    // selected for as long as the program runs.
    QVERIFY(!program.registerDataFolder(folder, &error));
    QVERIFY2(error.contains(QLatin1String("could not be read")), qPrintable(error));
    QVERIFY(program.isKeptForThisRunOnly(folder));
    QCOMPARE(program.listDataFolders().folders, QStringList{folder});
    QCOMPARE(program.listDataFolders().selected, folder);
    QVERIFY(clock.elapsed() < 5000); // a pipe is never opened, so nothing waits on it

    // These comparisons must come before the permissions are given back. Once a file is readable
    // again its fingerprint gains a hash, and it would differ from the earlier one although
    // nothing was written.
    QCOMPARE(fingerprint(userFile()), userBefore);
    QCOMPARE(fingerprint(program.settingsFilePath()), programBefore);
    QFile::setPermissions(userFile(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(program.settingsFilePath(), QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettings::readOnlyProgramFolderKeepsFolderForTheRun()
{
    const ProgramSettings program(m_folders->programFolder());
    const QString first = m_folders->dataFolder();
    const QString second = m_folders->dataFolder() + QStringLiteral("/second");
    QVERIFY(QDir().mkpath(second));
    // Stored while the folder is still writable, so that the list later has one entry from the
    // file and one that exists only for this run.
    QVERIFY(program.registerDataFolder(first));
    const QByteArray before = TestFolders::readFile(program.settingsFilePath());
    if (!makeReadOnlyFolder(m_folders->programFolder())) {
        // A failed attempt may still have changed the permissions. They are restored before QSKIP,
        // which leaves the function at once.
        makeWritableAgain(m_folders->programFolder());
        QSKIP("this machine cannot make a folder read-only");
    }

    QString error;
    // All results are collected before anything is checked. A failing QVERIFY returns immediately
    // and would leave the program folder read-only, perhaps even immutable.
    const bool saved = program.registerDataFolder(second, &error);
    const ProgramSettings::FolderList list = program.listDataFolders();
    const bool kept = program.isKeptForThisRunOnly(second);
    makeWritableAgain(m_folders->programFolder());

    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QVERIFY(kept);
    // The folder kept for this run follows the stored ones, and being the latest registered it is
    // also the selected one.
    QCOMPARE(list.folders, QStringList({first, second}));
    QCOMPARE(list.selected, second);
    QCOMPARE(TestFolders::readFile(program.settingsFilePath()), before);

    // Once the folder can be written again, the next registration stores it for good.
    QVERIFY(program.registerDataFolder(second));
    QVERIFY(!program.isKeptForThisRunOnly(second));
    // A second ProgramSettings object lists both folders as well, in the order they were
    // registered.
    QCOMPARE(ProgramSettings(m_folders->programFolder()).listDataFolders().folders, QStringList({first, second}));
}

void TestSettings::folderRegistration()
{
    const ProgramSettings program(m_folders->programFolder());
    QVERIFY(!QFile::exists(program.settingsFilePath()));
    QVERIFY(program.listDataFolders().folders.isEmpty());
    QCOMPARE(program.languageCode(), QStringLiteral("eng"));

    const QString first = m_folders->dataFolder();
    const QString second = m_folders->dataFolder() + QStringLiteral("/Second");
    // Differs from the folder above only in the case of one letter. On a case-sensitive file
    // system these are two folders, and both must be listed.
    const QString secondOtherCase = m_folders->dataFolder() + QStringLiteral("/second");
    QDir().mkpath(second);
    QDir().mkpath(secondOtherCase);

    QVERIFY(program.registerDataFolder(first));
    const IniFile ini1(program.settingsFilePath());
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("FOLDER NUM"), QString()), QStringLiteral("1"));
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("FOLDER1"), QString()), first);
    // DEAULTFOLDER is the key as it is stored in the file and holds the last registered folder.
    // Changing its spelling would lose the selection in existing files.
    QCOMPARE(ini1.readString(QStringLiteral("FOLDER"), QStringLiteral("DEAULTFOLDER"), QString()), first);

    QVERIFY(program.registerDataFolder(second));
    QVERIFY(program.registerDataFolder(first)); // listed already: only the last folder changes
    QVERIFY(program.registerDataFolder(secondOtherCase));
    const IniFile ini2(program.settingsFilePath());
    // Four registrations give a count of 3, because the repeated one added no entry.
    QCOMPARE(ini2.readInteger(QStringLiteral("FOLDER"), QStringLiteral("FOLDER NUM"), 0), 3);
    QVERIFY(TestFolders::readFile(program.settingsFilePath()).contains("FOLDER NUM"));

    const ProgramSettings::FolderList list = program.listDataFolders();
    QCOMPARE(list.folders, QStringList({first, second, secondOtherCase}));
    QCOMPARE(list.selected, secondOtherCase);
}

void TestSettings::folderListSkipsMissing()
{
    const ProgramSettings program(m_folders->programFolder());
    const QString folder = m_folders->dataFolder();
    // The count of 5 is more than the keys present. FOLDER1 names a folder that does not exist,
    // FOLDER2 is blank, 4 and 5 are absent, and only FOLDER3 can be listed.
    TestFolders::writeFile(program.settingsFilePath(), QStringLiteral("[FOLDER]\nFOLDER NUM=5\nFOLDER1=%1/gone\n"
                                                                      "FOLDER2=\nFOLDER3=%1\nDEAULTFOLDER=%1/gone\n")
                                                           .arg(folder)
                                                           .toUtf8());
    const ProgramSettings::FolderList list = program.listDataFolders();
    QCOMPARE(list.folders, QStringList{folder});
    // The stored selection points to the missing folder. It is reported as no selection rather
    // than replaced by a folder that does exist.
    QVERIFY(list.selected.isEmpty());
    // The missing folder stays in the file.
    QVERIFY(TestFolders::readFile(program.settingsFilePath()).contains("/gone"));
}

// The rows fix how a new entry gets its number: one above the highest FOLDERn in use, whatever the
// stored count says. The count is then corrected to the highest number, which can bring entries
// back that a bad count had hidden.
void TestSettings::hugeFolderCounts_data()
{
    // %1 and %2 are the folders A and B; the file names A, then B is registered.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("listedBefore");
    QTest::addColumn<QString>("keyOfB");
    QTest::addColumn<QString>("countAfter");
    QTest::addColumn<QStringList>("listedAfter");

    const QStringList a{QStringLiteral("%1")};
    const QStringList ab{QStringLiteral("%1"), QStringLiteral("%2")};
    // A loop from 1 to the count would take two billion steps. Only FOLDER1 exists, so B becomes
    // FOLDER2 and the count drops to 2.
    QTest::newRow("count of two billion") << "FOLDER NUM=2147483647\nFOLDER1=%1\n"
                                          << a << "FOLDER2"
                                          << "2" << ab;
    // A count below zero lists nothing, yet FOLDER1 is still in the file. B must not overwrite it,
    // and with the count set to 2 both folders are listed.
    QTest::newRow("negative count") << "FOLDER NUM=-5\nFOLDER1=%1\n"
                                    << QStringList() << "FOLDER2"
                                    << "2" << ab;
    // The count does not fit a 32-bit integer and is treated as no count, with the same outcome as
    // the negative one.
    QTest::newRow("count beyond an integer") << "FOLDER NUM=99999999999\nFOLDER1=%1\n"
                                             << QStringList() << "FOLDER2"
                                             << "2" << ab;
    // One above 2147483647 would overflow, so B takes the free number 1 instead. The list follows
    // the numbers, which puts B before A.
    QTest::newRow("entry at the top number")
        << "FOLDER NUM=2147483647\nFOLDER2147483647=%1\n"
        << a << "FOLDER1"
        << "2147483647" << QStringList({QStringLiteral("%2"), QStringLiteral("%1")});
    // FOLDER01 and FOLDER+2 would convert to 1 and 2 but are not keys the program writes, so they
    // are ignored. B is therefore not listed yet, and it gets 4, one above FOLDER3, rather than
    // the unused 1.
    QTest::newRow("keys in other forms") << "FOLDER NUM=3\nFOLDER01=%2\nFOLDER+2=%2\nFOLDER3=%1\n"
                                         << a << "FOLDER4"
                                         << "4" << ab;
}

void TestSettings::hugeFolderCounts()
{
    QFETCH(QString, file);
    QFETCH(QStringList, listedBefore);
    QFETCH(QString, keyOfB);
    QFETCH(QString, countAfter);
    QFETCH(QStringList, listedAfter);
    const QString a = m_folders->dataFolder() + QStringLiteral("/A");
    const QString b = m_folders->dataFolder() + QStringLiteral("/B");
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    // Turns the placeholders of a row into the real paths, which exist only once init() has made
    // the folders. The list is taken by value, so the row's own data stays as it was.
    auto named = [&](QStringList list) {
        for (QString& entry : list)
            entry = entry == QLatin1String("%1") ? a : b;
        return list;
    };
    const ProgramSettings program(m_folders->programFolder());
    TestFolders::writeFile(program.settingsFilePath(), ("[FOLDER]\n" + file.arg(a, b)).toUtf8());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(program.listDataFolders().folders, named(listedBefore));
    QVERIFY(program.registerDataFolder(b));
    QCOMPARE(program.listDataFolders().folders, named(listedAfter));
    // The limit covers listing, registering and listing again, and catches any of them that walks
    // up to the stored count.
    QVERIFY(clock.elapsed() < 2000);

    // No entry was written over, and the count names the entries there are.
    const IniFile ini(program.settingsFilePath());
    QCOMPARE(ini.readString(QStringLiteral("FOLDER"), keyOfB, QString()), b);
    QCOMPARE(ini.readString(QStringLiteral("FOLDER"), QStringLiteral("FOLDER NUM"), QString()), countAfter);
    QCOMPARE(ini.readString(QStringLiteral("FOLDER"), QStringLiteral("DEAULTFOLDER"), QString()), b);
    // Exactly one occurrence of A's path shows that its entry was neither overwritten nor written
    // a second time under another number.
    QCOMPARE(TestFolders::readFile(program.settingsFilePath()).count(a.toUtf8()), 1);
}

void TestSettings::snapshotDefaultsForEmptyFile()
{
    TestFolders::writeFile(userFile(), "");
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    settings.LoadUserSettings();
    const SettingsSnapshot& s = settings.snapshot();
    QVERIFY(s.mainDefaultModual.isEmpty());
    QVERIFY(!s.mainCloseMinApp && !s.mainReMaxPasswordNeed);
    // Index 1 is Monday and 6 is Saturday, as checkStatesAndPlanKinds shows with the keys, so the
    // default is Monday to Friday.
    QCOMPARE(s.calWorkDays, (std::array<bool, 7>{false, true, true, true, true, true, false}));
    QCOMPARE(s.calStartTime, QStringLiteral("8:00"));
    QCOMPARE(s.calEndTime, QStringLiteral("18:00"));
    for (const PlanKindSettings& kind : s.planKinds)
        QVERIFY(kind.inUse());
    // The two trees have different defaults, 1 for tasks and 2 for plans, so their loading code
    // cannot share one fallback value.
    for (int state : s.taskCheckTree)
        QCOMPARE(state, 1);
    for (int state : s.planCheckTree)
        QCOMPARE(state, 2);
    for (int level : s.taskListGroups)
        QCOMPARE(level, -1);
    QCOMPARE(colorToText(s.taskColors[0]), QStringLiteral("clMaroon"));
    QCOMPARE(colorToText(s.taskColors[1]), QStringLiteral("clAppWorkSpace"));
    QCOMPARE(colorToText(s.taskColors[6]), QStringLiteral("clInfoText"));
    // Missing template id keys mean "no template".
    QCOMPARE(s.calModules[0], QStringLiteral("0"));
    QCOMPARE(s.taskModules[2], QStringLiteral("0"));
    QVERIFY(m_prompter.messages.isEmpty());
}

void TestSettings::snapshotStartValuesBeforeLoad()
{
    const UserSettings settings(m_prompter);
    const SettingsSnapshot& s = settings.snapshot();
    // Before the first load the ids are not "0" as they are for missing keys afterwards. These
    // start values matter later: a key that is present but blank leaves them in place.
    QCOMPARE(s.calModules, (std::array<QString, 3>{"5", "5", "15"}));
    QCOMPARE(s.taskModules, (std::array<QString, 3>{"5", "5", "8"}));
    for (const PlanKindSettings& kind : s.planKinds)
        QCOMPARE(kind.modules, (std::array<QString, 3>{"0", "0", "0"}));
}

void TestSettings::templateIdRules()
{
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    // Covers the three cases a template id can be in: key present without a value, key absent, and
    // key with text, which is not checked for being a number.
    TestFolders::writeFile(userFile(), "[CAL]\nCalModuleContent=\n[TASK]\nTaskModuleZJ=abc\n"
                                       "[PLAN]\nPlan_WeekModualContent2ModuleUsed=7\n");
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("5"));    // empty: the start value stays
    QCOMPARE(settings.snapshot().calModules[1], QStringLiteral("0"));    // missing: no template
    QCOMPARE(settings.snapshot().taskModules[2], QStringLiteral("abc")); // kept as text; users check it
    QCOMPARE(settings.snapshot().planKinds[4].modules[1], QStringLiteral("7"));

    // Within one run an emptied id keeps the last id read.
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("CalModuleContent"), QStringLiteral("12")));
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("12"));
    // The result is 12 and not the start value 5, because this UserSettings object has already
    // read 12. A new object would begin at 5 again.
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("CalModuleContent"), QString()));
    settings.LoadUserSettings();
    QCOMPARE(settings.snapshot().calModules[0], QStringLiteral("12"));
}

void TestSettings::checkStatesAndPlanKinds()
{
    // Mixes valid, odd and invalid values in one file. The key spellings vary between "Modual" and
    // "Module" and must stay as they are, since a key spelled otherwise counts as missing and
    // gives the default.
    TestFolders::writeFile(userFile(), "[TASK]\nTaskCheckTree_3=2\nCon_TaskListGroup_Status=0\n"
                                       "Con_TaskListGroup_Type=x\n"
                                       "[PLAN]\nPlan_WeekModualWork=1\nPlan_DayModualWork=2 \nPlan_YearModuleWork=02\n"
                                       "PlanCheckTree_13=1\n[MAIN]\nMainDefaultModual=NavPagePlan\n"
                                       "MainCloseMinApp=5\n[CAL]\nCalCheckBoxSat=1\nCalCheckBoxMon=no\n");
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    settings.LoadUserSettings();
    const SettingsSnapshot& s = settings.snapshot();
    // Changing one numbered key must affect its own index alone: 3 becomes 2 and the other fifteen
    // keep the default 1.
    for (int n = 0; n < 16; ++n)
        QCOMPARE(s.taskCheckTree[static_cast<size_t>(n)], n == 3 ? 2 : 1);
    QCOMPARE(s.planCheckTree[13], 1);
    QCOMPARE(s.planCheckTree[12], 2);
    QCOMPARE(s.taskListGroups[5], 0);
    // "x" is not a number and gives the default -1, while the 0 in the line above is a real value
    // and must not be mistaken for a missing one.
    QCOMPARE(s.taskListGroups[4], -1);
    QVERIFY(!s.planKinds[4].inUse());
    QVERIFY(s.planKinds[5].inUse());  // blanks around a value are not part of it
    QVERIFY(!s.planKinds[1].inUse()); // only the exact text "2" counts
    QCOMPARE(s.mainDefaultModual, QStringLiteral("NavPagePlan"));
    // The stored 5 counts as true, as any integer other than 0 does.
    QVERIFY(s.mainCloseMinApp);
    QVERIFY(s.calWorkDays[6]);
    QVERIFY(s.calWorkDays[1]); // not a number: the default
}

void TestSettings::emptyDataFolderIsReported()
{
    // setDataFolder() is left out on purpose. Loading then reports one message and leaves usable
    // values in the snapshot, and a write is refused.
    UserSettings settings(m_prompter);
    settings.LoadUserSettings();
    QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("user folder initial error!")});
    QVERIFY(!settings.WriteUserSetting(QStringLiteral("MAIN"), QStringLiteral("X"), QStringLiteral("1")));
    QCOMPARE(settings.snapshot().calStartTime, QStringLiteral("8:00"));
}

void TestSettings::readAndWriteOneKey()
{
    UserSettings settings(m_prompter);
    settings.setDataFolder(m_folders->dataFolder());
    QCOMPARE(settings.ReadUserSetting(QStringLiteral("CAL"), QStringLiteral("DefaultDisplay"), QStringLiteral("1")),
             QStringLiteral("1"));
    QVERIFY(settings.WriteUserSetting(QStringLiteral("CAL"), QStringLiteral("DefaultDisplay"), QStringLiteral("3")));
    QVERIFY(QFile::exists(userFile()));
    // The value just written is found without a LoadUserSettings() call, and under names in
    // another case.
    QCOMPARE(settings.ReadUserSetting(QStringLiteral("cal"), QStringLiteral("defaultdisplay"), QStringLiteral("1")),
             QStringLiteral("3"));
}

void TestSettings::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // An invalid QColor marks a row whose painted colour is not compared.
    QTest::addColumn<QColor>("painted");
    QTest::newRow("name") << "clRed"
                          << "clRed" << QColor(255, 0, 0);
    QTest::newRow("name any case") << "CLMAROON"
                                   << "clMaroon" << QColor(128, 0, 0);
    // The digits run blue, green, red: 33 is blue, 66 green and 99 red, the reverse of the order
    // QColor takes.
    QTest::newRow("hex BGR") << "$00336699"
                             << "$00336699" << QColor(0x99, 0x66, 0x33);
    // A number equal to a named colour is written back as the name. $000000FF has FF in the red
    // byte, and the decimal 255 of the next row is the same value.
    QTest::newRow("hex of named") << "$000000FF"
                                  << "clRed" << QColor(255, 0, 0);
    QTest::newRow("decimal") << "255"
                             << "clRed" << QColor(255, 0, 0);
    // Unknown text gives the fallback that the test passes in, clBlue, and not an error.
    QTest::newRow("unknown") << "reddish"
                             << "clBlue" << QColor(0, 0, 255);
    // A system colour has no fixed RGB value to compare with, so the row asks only that the name
    // is kept and that some valid colour comes out.
    QTest::newRow("system") << "clInfoText"
                            << "clInfoText" << QColor();
}

void TestSettings::colours()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(QColor, painted);
    // The inner call turns "clBlue" into the fallback value for the outer one; its own fallback of
    // 0 would matter only if that name were not known.
    const ColorValue value = colorFromText(text, colorFromText(QStringLiteral("clBlue"), 0));
    QCOMPARE(colorToText(value), written);
    QVERIFY(toQColor(value).isValid());
    if (painted.isValid())
        QCOMPARE(toQColor(value), painted);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
