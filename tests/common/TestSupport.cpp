/*
 * Sets up temporary program and data folders for tests and reads and writes files in them. The
 * constructor fills the program folder from the built program, and makeDataFolder relies on that
 * copy, because it takes its templates from there. writeFirstLayout is independent of both folders
 * and builds a database straight from the schema file.
 */
#include "TestSupport.h"

#include "core/account/Account.h"
#include "core/storage/ProgramSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source).prepend(QLatin1Char('/'));
        // QFile::copy does not create missing folders, so the target's parent is made first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}
} // namespace

TestFolders::TestFolders()
{
    QDir().mkpath(m_root.filePath(QStringLiteral("program")));
    QDir().mkpath(dataFolder());
    for (const char* sub : {"Data", "Language"})
        copyTree(QStringLiteral(DAYCAIRN_PROGRAM_DIR "/") + QLatin1String(sub), programFolder() + QLatin1String(sub));
}

QString TestFolders::programFolder() const
{
    return m_root.filePath(QStringLiteral("program")) + QLatin1Char('/');
}

QString TestFolders::dataFolder() const
{
    return m_root.filePath(QStringLiteral("data"));
}

bool TestFolders::makeDataFolder() const
{
    return Account::copyTemplates(ProgramSettings(programFolder()), dataFolder()).failedCopy == 0;
}

void TestFolders::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

bool TestFolders::writeFirstLayout(const QString& path)
{
    const QString schema = QString::fromUtf8(readFile(QStringLiteral(DAYCAIRN_SCHEMA_FILE)));
    bool ok = !schema.isEmpty();
    {
        // The inner scope destroys the database handle and query before removeDatabase, which
        // needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first-layout"));
        db.setDatabaseName(path);
        ok = ok && db.open();
        QSqlQuery q(db);
        // The SQLite driver runs one statement per exec, hence the split; a semicolon inside a
        // literal or comment would also split.
        for (const QString& statement : schema.split(QLatin1Char(';'))) {
            QString sql;
            for (const QString& line : statement.split(QLatin1Char('\n'))) {
                // Without its comment lines, a piece holding nothing else counts as empty and is
                // skipped.
                if (!line.trimmed().startsWith(QLatin1String("--")))
                    sql += line + QLatin1Char('\n');
            }
            if (ok && !sql.trimmed().isEmpty())
                ok = q.exec(sql);
        }
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = 1"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first-layout"));
    return ok;
}

QByteArray TestFolders::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
