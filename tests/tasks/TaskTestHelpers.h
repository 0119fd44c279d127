#pragma once

#include "TestContext.h"

#include "core/storage/DateText.h"
#include "core/storage/IniFile.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

/// A logged-in run over temporary folders, with helpers for task rows and the settings file.
struct TaskRun
{
    TaskRun()
    {
        ok = t.folders.makeDataFolder();
        t.settings.setDataFolder(t.folders.dataFolder());
        ok = ok && t.dm.OpenDatabase(t.folders.dataFolder() + QStringLiteral("/dcrndb.sp")) == TDM::OpenResult::Opened;
        // Every task filter starts unticked, as in accounts made before the shipped settings ticked some:
        // each test ticks what it needs.
        const QString path = t.settings.filePath();
        QString text = QString::fromUtf8(TestFolders::readFile(path));
        text.remove(
            QRegularExpression(QStringLiteral("^TaskCheckTree_\\d+=.*\n"), QRegularExpression::MultilineOption));
        TestFolders::writeFile(path, text.toUtf8());
    }

    /// Puts back the settings file as account creation leaves it.
    bool restoreShippedSettings()
    {
        const QString path = t.settings.filePath();
        QFile::remove(path);
        const bool copied = QFile::copy(t.program.templateUserSettingsPath(), path);
        t.settings.LoadUserSettings();
        return copied;
    }

    /// Sets keys of the [TASK] section ("key=value" lines) in the settings file and reloads the snapshot.
    void writeTaskSettings(const QByteArray& lines)
    {
        const QString path = t.settings.filePath();
        QString text = QString::fromUtf8(TestFolders::readFile(path));
        for (const QByteArray& line : lines.split('\n')) {
            if (line.isEmpty())
                continue;
            const QString entry = QString::fromUtf8(line);
            const QString key = entry.section(u'=', 0, 0);
            const QRegularExpression existing(QStringLiteral("^%1=.*$").arg(QRegularExpression::escape(key)),
                                              QRegularExpression::MultilineOption);
            if (text.contains(existing))
                text.replace(existing, entry);
            else
                text.replace(QStringLiteral("[TASK]\n"), QStringLiteral("[TASK]\n") + entry + u'\n');
        }
        TestFolders::writeFile(path, text.toUtf8());
        t.settings.LoadUserSettings();
    }

    QString taskSetting(const QString& key) const
    {
        return IniFile(t.settings.filePath()).readString(QStringLiteral("TASK"), key, QStringLiteral("<missing>"));
    }

    /// Adds a task row; a null date stays null.
    qint64 addTask(const QString& title, const QDate& start, const QDate& end, const QString& pri = "1",
                   const QString& status = "0")
    {
        const auto date = [](const QDate& d) { return d.isValid() ? QVariant(DateText::storedDate(d)) : QVariant(); };
        t.dm.ExecSql(QStringLiteral("INSERT INTO TTask (TaskAutoID, TaskTitle, TaskDisplay, TaskStartDate, "
                                    "TaskEndDate, TaskPRI, TaskStatus, TaskType, AimRelate) "
                                    "VALUES (?, ?, 'Y', ?, ?, ?, ?, '0', '0')"),
                     {TDM::NewGuid(), title, date(start), date(end), pri, status});
        return count(QStringLiteral("SELECT max(TaskID) FROM TTask"));
    }

    qint64 count(const QString& sql, const QVariantList& params = {})
    {
        t.dm.OpenQuery(sql, params);
        if (!t.dm.DMQuery.isOpen() || t.dm.DMQuery.recordCount() == 0)
            return -1;
        return t.dm.DMQuery.value(0, 0).toLongLong();
    }

    /// Every filter checked: all dates, states and priorities.
    static QByteArray allChecked()
    {
        QByteArray lines;
        for (int n = 0; n < 16; ++n)
            lines += "TaskCheckTree_" + QByteArray::number(n) + "=2\n";
        return lines;
    }

    TestContext t;
    bool ok = false;
};
