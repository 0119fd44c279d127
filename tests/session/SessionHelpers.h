#pragma once

#include "TestContext.h"

#include "core/storage/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <filesystem>
#include <functional>

namespace SessionTest {

struct Account
{
    QString name;
    QString pwd;
};

/// The UserInfo rows of a data folder's database, read through a connection of the test's own.
inline QList<Account> accounts(const QString& folder)
{
    QList<Account> rows;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(ProgramSettings::databasePath(folder));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT UserName, PWD FROM UserInfo ORDER BY rowid"))) {
                while (q.next())
                    rows.append({q.value(0).toString(), q.value(1).toString()});
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

/// Makes folder an account as an older version would have: template copies and one UserInfo row.
inline bool makeAccount(const TestContext& t, const QString& folder, const QString& name, const QString& storedPwd)
{
    QDir().mkpath(folder);
    if (!QFile::copy(t.program.templateDatabasePath(), ProgramSettings::databasePath(folder)) ||
        !QFile::copy(t.program.templateUserSettingsPath(), ProgramSettings::userSettingsPath(folder)))
        return false;
    QFile::setPermissions(ProgramSettings::databasePath(folder), QFile::ReadOwner | QFile::WriteOwner);
    const QString connection = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(ProgramSettings::databasePath(folder));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO UserInfo (UserName, PWD) VALUES (?, ?)"));
            q.addBindValue(name);
            q.addBindValue(storedPwd);
            ok = q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

/// Runs one statement on a database file through a connection of the test's own.
inline bool runSql(const QString& path, const QString& sql)
{
    const QString connection = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

inline QString iniValue(const TestContext& t, const QString& section, const QString& key)
{
    return IniFile(t.program.settingsFilePath()).readString(section, key, QStringLiteral("<missing>"));
}

inline bool isOwnerOnly(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::perms perms = fs::status(fs::path(QFile::encodeName(path).toStdString()), error).permissions();
    return !error && (perms & fs::perms::all) == (fs::perms::owner_read | fs::perms::owner_write);
}

/// Runs action on the first modal window of type Window once it is open (a modal window runs its own
/// event loop, so the test must be ready before the window opens). The flag tells whether it came.
template <class Window> std::shared_ptr<bool> whenModal(std::function<void(Window*)> action)
{
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, seen] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window)
            return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        action(window);
    });
    timer->start();
    return seen;
}

/// Stops every pending whenModal watcher, so that one test's watcher cannot act in the next test.
inline void stopWatchers()
{
    for (QTimer* timer : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace SessionTest
