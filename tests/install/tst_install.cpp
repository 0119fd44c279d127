/*
 * Installs the built program with CMake into a temporary prefix and checks the result: which files
 * are there, how ProgramSettings finds them, where settings are written, and whether the program
 * runs from a tree it cannot write to. initTestCase fills the prefix that most tests share, so
 * they must leave it as they found it; listing() before and after proves that for two of them.
 * Tests that need a program folder they may damage make their own with TestFolders. Writability is
 * either forced through a check function, which works for root too, or set with real permissions.
 */
#include "TestSupport.h"

#include "core/storage/ProgramSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// The base name of the desktop entry, the metadata file and the icons, so the expected paths of
// all three change with it.
const QString kAppId = QStringLiteral("org.daycairn.Daycairn");

// Every file under folder with its size and time, to tell whether anything was written there.
QStringList listing(const QString& folder)
{
    QStringList files;
    // Folders and hidden entries are listed too, so an added empty folder or a dot file also
    // changes the result.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.append(QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator promises no order, and two listings can be compared only when sorted.
    files.sort();
    return files;
}

void setWritable(const QString& folder, bool writable)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The folder itself comes first in the list, since its own write permission decides whether
    // files can be created directly in it.
    QStringList paths{folder};
    while (it.hasNext())
        paths.append(it.next());
    for (const QString& path : paths) {
        QFile::Permissions permissions = QFile::permissions(path);
        // Taking write access away clears all four bits, while giving it back sets only the
        // owner's. A file with mode 0664 becomes 0444 and then 0644, so the round trip does not
        // restore group access.
        const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        QFile::setPermissions(path,
                              writable ? permissions | QFile::WriteOwner | QFile::WriteUser : permissions & ~write);
    }
}

// Passed to ProgramSettings::locate in place of a real test of the disk, so the outcome does not
// depend on the user running the tests.
bool nothingIsWritable(const QString&)
{
    return false;
}

bool settingsFileIsNotWritable(const QString& path)
{
    // Refuses only paths that end in .INI in capitals: the folder itself counts as writable,
    // Daycairn.INI inside it does not.
    return !path.endsWith(QLatin1String(".INI"));
}
} // namespace

// Qt Test calls initTestCase before the other slots and cleanupTestCase after them; the tests
// between share the installed tree.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void filesWhereTheyBelong_data();
    void filesWhereTheyBelong();
    void iconSizes_data();
    void iconSizes();
    void installedProgramFindsItsFiles();
    void buildFolderKeepsSettingsBeside();
    void notWritableProgramFolder_data();
    void notWritableProgramFolder();
    void failedSettingsWriteIsReported();
    void installedProgramStartsFromReadOnlyPrefix();
    void validators_data();
    void validators();

private:
    // Owns the temporary folder and deletes it on destruction, which needs the tree below to be
    // writable again.
    QTemporaryDir m_root;
    QString m_prefix;
};

// Runs cmake --install on the build folder, with up to two minutes to finish. If it fails, Qt Test
// skips the remaining tests, so none of them runs on half a tree.
void TestInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_prefix = m_root.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        QStringLiteral(DAYCAIRN_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(DAYCAIRN_BUILD_DIR), QStringLiteral("--prefix"), m_prefix});
    QVERIFY(install.waitForFinished(120000));
    // The exit code means something only after a normal exit, so that is tested first. On failure
    // the merged output of the installer becomes the message.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TestInstall::cleanupTestCase()
{
    // Needed when a check in the read-only test returned before its last line; folders without
    // write access would keep m_root from deleting their contents.
    setWritable(m_prefix, true);
}

void TestInstall::filesWhereTheyBelong_data()
{
    QTest::addColumn<QString>("path");
    QStringList paths = {"bin/daycairn",
                         "share/daycairn/Data/DCRN.sp",
                         "share/daycairn/Data/DCRN.INI",
                         "share/daycairn/Data/Daycairn.INI",
                         "share/daycairn/Language/eng/lgg.ini",
                         "share/daycairn/Language/eng/Daycairn.qch",
                         "share/daycairn/Language/chs/lgg.ini",
                         "share/daycairn/Language/chs/Daycairn.qch",
                         "share/applications/" + kAppId + ".desktop",
                         "share/metainfo/" + kAppId + ".metainfo.xml",
                         "share/icons/hicolor/scalable/apps/" + kAppId + ".svg"};
#ifdef DAYCAIRN_INSTALLS_CLI
    // The command line program is expected only in builds that define the macro; other builds are
    // not checked for it.
    paths.append(QStringLiteral("bin/daycairn-cli"));
#endif
    for (const QString& path : paths)
        QTest::newRow(qPrintable(path)) << path;
}

void TestInstall::filesWhereTheyBelong()
{
    QFETCH(QString, path);
    const QFileInfo info(m_prefix + QLatin1Char('/') + path);
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    QVERIFY(info.size() > 0);
    if (path.startsWith(QLatin1String("bin/")))
        QVERIFY(info.isExecutable());
    // The program folder of an installed program holds no shipped files: they are all under share/daycairn.
    QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/Data")));
    QVERIFY(!QFileInfo::exists(m_prefix + QStringLiteral("/bin/Language")));
}

void TestInstall::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestInstall::iconSizes()
{
    QFETCH(int, size);
    // The marker %2 occurs twice and one arg() fills both, so size 16 gives hicolor/16x16/apps.
    const QImage image(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix).arg(size).arg(kAppId));
    // An image that could not be loaded has size 0 by 0, so a missing file already fails here.
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // The middle must be fully opaque and the corner fully transparent, which catches an icon
    // drawn on a filled square or left blank.
    QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void TestInstall::installedProgramFindsItsFiles()
{
    QTemporaryDir config;
    const QStringList before = listing(m_prefix);
    // Given only the bin folder, locate has to find share/daycairn next to it; the configuration
    // folder is a temporary one, so the user's own settings are not involved.
    ProgramSettings program = ProgramSettings::locate(m_prefix + QStringLiteral("/bin"), config.path() + "/daycairn");

    QCOMPARE(program.programFolder(), m_prefix + QStringLiteral("/share/daycairn/"));
    QVERIFY(QFileInfo(program.templateDatabasePath()).isFile());
    QVERIFY(QFileInfo(program.templateUserSettingsPath()).isFile());
    QVERIFY(QFileInfo(program.languageFilePath(QStringLiteral("chs"))).isFile());
    QVERIFY(QFileInfo(program.helpFilePath(QStringLiteral("eng"))).isFile());

    // Even when root could write into the installed tree, the settings go to the configuration folder.
    QVERIFY(program.keepsSettingsApart());
    QCOMPARE(program.settingsFilePath(), config.path() + QStringLiteral("/daycairn/Daycairn.INI"));
    QCOMPARE(TestFolders::readFile(program.settingsFilePath()), TestFolders::readFile(program.defaultSettingsPath()));
    QCOMPARE(program.languageCode(), QStringLiteral("eng"));
    QVERIFY(program.registerDataFolder(config.path()));
    // A second, fresh object reads the selection back, which proves that it reached the disk and
    // was not merely remembered by the first.
    QCOMPARE(ProgramSettings::locate(m_prefix + QStringLiteral("/bin"), config.path() + "/daycairn")
                 .listDataFolders()
                 .selected,
             config.path());
    QCOMPARE(listing(m_prefix), before);
}

// The opposite case: the files lie beside the executable and the folder is writable, so settings
// stay there and the configuration folder must remain empty.
void TestInstall::buildFolderKeepsSettingsBeside()
{
    TestFolders folders;
    QTemporaryDir config;
    const ProgramSettings program = ProgramSettings::locate(folders.programFolder(), config.path());
    QVERIFY(!program.keepsSettingsApart());
    QCOMPARE(program.programFolder(), folders.programFolder());
    QCOMPARE(program.settingsFilePath(), folders.programFolder() + QStringLiteral("Daycairn.INI"));
    QVERIFY(program.registerDataFolder(folders.dataFolder()));
    QVERIFY(QFileInfo::exists(program.settingsFilePath()));
    QVERIFY(QDir(config.path()).isEmpty());
}

void TestInstall::notWritableProgramFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("folder not writable") << "folder";
    QTest::newRow("settings file not writable") << "file";
    QTest::newRow("folder made read-only") << "chmod";
}

// Beside the executable but unable to write there: the settings live in the configuration folder, started from
// the shipped file, and the settings file of the program folder stays as it was.
void TestInstall::notWritableProgramFolder()
{
    QFETCH(QString, how);
    TestFolders folders;
    QTemporaryDir config;
    const QString programFolder = folders.programFolder();
    // The shipped file says chs and the settings file beside the program has no language at all,
    // so reading chs later shows which of the two the new settings were started from.
    TestFolders::writeFile(programFolder + QStringLiteral("Data/Daycairn.INI"), "[LANGUAGE]\nLanguage=chs\n");
    const QByteArray besideBefore = "[FOLDER]\nFOLDER NUM=0\n";
    TestFolders::writeFile(programFolder + QStringLiteral("Daycairn.INI"), besideBefore);

    // Stays null in the chmod row, where the result has to come from the real permissions.
    ProgramSettings::WritableCheck check = nullptr;
    if (how == QLatin1String("folder"))
        check = nothingIsWritable;
    else if (how == QLatin1String("file"))
        check = settingsFileIsNotWritable;
    else if (geteuid() == 0)
        QSKIP("root writes into read-only folders; the other rows cover this");
    else
        setWritable(programFolder, false);
    const ProgramSettings program = ProgramSettings::locate(programFolder, config.path() + "/daycairn", check);
    // Restored at once, so that no failing check below leaves a folder that cannot be deleted. The
    // choice of settings file was made in locate and must hold although the folder is writable
    // again.
    setWritable(programFolder, true);

    QVERIFY(program.keepsSettingsApart());
    QCOMPARE(program.programFolder(), programFolder);
    QCOMPARE(program.settingsFilePath(), config.path() + QStringLiteral("/daycairn/Daycairn.INI"));
    QCOMPARE(program.languageCode(), QStringLiteral("chs"));
    QVERIFY(program.registerDataFolder(folders.dataFolder()));
    QCOMPARE(program.listDataFolders().folders, QStringList{folders.dataFolder()});
    // In the chmod row the folder is writable by now, yet the settings file made earlier in the
    // configuration folder is expected to stay in use.
    const ProgramSettings again = ProgramSettings::locate(programFolder, config.path() + "/daycairn", check);
    QCOMPARE(again.settingsFilePath(), program.settingsFilePath());
    QCOMPARE(again.languageCode(), QStringLiteral("chs"));
    QCOMPARE(again.listDataFolders().selected, folders.dataFolder());
    // Keeps only the two permission bits for other users and expects neither to be set.
    QCOMPARE(QFile::permissions(program.settingsFilePath()) & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(TestFolders::readFile(programFolder + QStringLiteral("Daycairn.INI")), besideBefore);
}

// A configuration folder that cannot be made: the registration says why and the folder serves this run.
void TestInstall::failedSettingsWriteIsReported()
{
    TestFolders folders;
    QTemporaryDir config;
    // An ordinary file stands where a parent folder would be needed, so creating "file/daycairn"
    // fails for any user, root included.
    const QString blocker = config.filePath(QStringLiteral("file"));
    TestFolders::writeFile(blocker, "not a folder");
    const ProgramSettings program =
        ProgramSettings::locate(folders.programFolder(), blocker + QStringLiteral("/daycairn"), nothingIsWritable);

    QString error;
    QVERIFY(!program.registerDataFolder(folders.dataFolder(), &error));
    QVERIFY2(error.contains(blocker), qPrintable(error));
    QVERIFY(program.isKeptForThisRunOnly(folders.dataFolder()));
    QCOMPARE(program.listDataFolders().selected, folders.dataFolder());
    // The failed write must not fall back to the program folder, which was reported as not
    // writable.
    QVERIFY(!QFileInfo::exists(folders.programFolder() + QStringLiteral("Daycairn.INI")));
}

// Starts the real executable from a tree without write access, waits until it has written its
// settings, and checks that it is still running and has changed nothing under the prefix.
void TestInstall::installedProgramStartsFromReadOnlyPrefix()
{
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    setWritable(m_prefix, false);
    const QStringList before = listing(m_prefix);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the program neither reads
    // nor changes the settings of the user running the tests.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(home.path());
    program.start(m_prefix + QStringLiteral("/bin/daycairn"), {});
    QVERIFY(program.waitForStarted());

    const QString settings = config + QStringLiteral("/daycairn/Daycairn.INI");
    // Also ends when the process has stopped, so an early crash is noticed at once and not after
    // the full 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings) || program.state() == QProcess::NotRunning, 20000);
    QTest::qWait(300);
    // Taken before terminate(), since afterwards the process has stopped in either case. The short
    // wait above gives a crash just after the settings were written time to show.
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    // Asks the program to quit and kills it if it has not done so within five seconds, so that no
    // process is left behind.
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(running, program.readAll().constData());
    QCOMPARE(TestFolders::readFile(settings),
             TestFolders::readFile(m_prefix + QStringLiteral("/share/daycairn/Data/Daycairn.INI")));
    QCOMPARE(listing(m_prefix), before);
    setWritable(m_prefix, true);
}

void TestInstall::validators_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                   << "share/applications/" + kAppId + ".desktop";
    QTest::newRow("AppStream metadata") << "appstreamcli" << QStringList{"validate", "--no-net"}
                                        << "share/metainfo/" + kAppId + ".metainfo.xml";
}

// Runs each tool on its installed file and demands a normal exit, code 0 and output free of
// complaints. A tool that is not on the search path skips its row instead of failing it.
void TestInstall::validators()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/deps.sh installs it)")));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The operator appends the file path to this row's own argument list, so the path comes after
    // options such as --no-net.
    check.start(path, arguments << m_prefix + QLatin1Char('/') + file);
    QVERIFY(check.waitForFinished(60000));
    const QByteArray output = check.readAll();
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, output.constData());
    // desktop-file-validate passes files with hints; neither tool may have anything to say.
    QVERIFY2(!output.contains("warning") && !output.contains("error") && !output.contains("hint"), output.constData());
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
