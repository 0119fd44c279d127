#include "TestSupport.h"

#include "session/Account.h"
#include "storage/ProgramSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source).prepend(QLatin1Char('/'));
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

QByteArray TestFolders::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
