/*
 * Checks the start-at-login entry and the folder claim against real files, all kept under one
 * temporary home. The environment is pointed at that home before each test function, so entry
 * paths resolve inside it and not in the user's own configuration. The home outlives the single
 * tests, so what one leaves on disk is still there for the next.
 */
#include "core/reminders/ReminderAgentFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

/// The files of the reminder agent: the start-at-login entry and the claim on a data folder.
class TestReminderAgentFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The config folder is only named here, not made, so installing the entry has to create
        // the missing folders itself.
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    }

    // In the last row a quote ends up behind two backslashes, while the path's single backslash
    // grows to two and then to four.
    void execLineIsQuoted_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/daycairn"
                               << "Exec=\"/usr/bin/daycairn\" --reminders";
        QTest::newRow("blanks") << "/opt/My Apps/daycairn"
                                << "Exec=\"/opt/My Apps/daycairn\" --reminders";
        // Each of " ` $ \ is escaped for the command line, and the backslash once more for the file.
        QTest::newRow("specials") << "/opt/a\"b`c$d\\e/daycairn"
                                  << "Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/daycairn\" --reminders";
    }
    void execLineIsQuoted()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        const QStringList lines = ReminderAutostart::entryText(executable).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        // Compares whole lines, so an Exec line with anything extra before or after it fails too.
        QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));
    }

    void entryIsInstalledAndRemoved()
    {
        const QString path = m_home.path() + QStringLiteral("/config/autostart/org.daycairn.Reminders.desktop");
        QCOMPARE(ReminderAutostart::entryPath(), path);
        QString error;
        QVERIFY2(ReminderAutostart::apply(true, QStringLiteral("/usr/bin/daycairn"), &error), qPrintable(error));
        QVERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), ReminderAutostart::entryText(QStringLiteral("/usr/bin/daycairn")));
        file.close();
        QVERIFY(ReminderAutostart::apply(false, {}, &error));
        QVERIFY(!QFile::exists(path));
        // Removing what is not there is no failure; a folder that cannot be made is one.
        QVERIFY(ReminderAutostart::apply(false, {}, &error));
        // This deletes the home itself, hence the mkpath. An empty plain file then takes the name
        // config, so no autostart folder can be made beneath it.
        QDir(m_home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_home.path()));
        QVERIFY(QFile(m_home.path() + QStringLiteral("/config")).open(QIODevice::WriteOnly));
        QVERIFY(!ReminderAutostart::apply(true, QStringLiteral("/usr/bin/daycairn"), &error));
        QVERIFY(error.contains(QLatin1String("could not be made")));
    }

    void claimIsHeldByOneHolder()
    {
        const QString folder = m_home.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!ReminderClaim::isHeld(folder));
        {
            // The inner scope ends the holder's life, which must free the claim for the last
            // check.
            ReminderClaim program(folder);
            QVERIFY(program.hold());
            // Holding again through the same object succeeds, whereas a second object is refused
            // even within one process.
            QVERIFY(program.hold());
            QVERIFY(ReminderClaim::isHeld(folder));
            // The same folder by another spelling is the same claim.
            QVERIFY(ReminderClaim::isHeld(folder + QStringLiteral("/../data/")));
            ReminderClaim second(folder);
            QVERIFY(!second.hold());
            // A claim covers just its own folder, not the parent.
            QVERIFY(!ReminderClaim::isHeld(m_home.path()));
        }
        QVERIFY(!ReminderClaim::isHeld(folder));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestReminderAgentFiles)
#include "tst_reminderagentfiles.moc"
