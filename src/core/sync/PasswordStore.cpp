#include "core/sync/PasswordStore.h"

#include <QEventLoop>
#include <QHash>
#include <QMutex>

#include <functional>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Daycairn CalDAV");

QMutex runLock;
QHash<QString, QString>& runPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

/// Runs a job and waits for it. The job deletes itself once finished, as the keychain library expects; call
/// only on the window's thread (or the command line's main thread), where the library's executor lives.
void wait(QKeychain::Job* job, const std::function<void(QKeychain::Job&)>& done)
{
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        done(*finished);
        loop.quit();
    });
    job->setAutoDelete(true);
    job->start();
    loop.exec();
}
} // namespace

std::optional<QString> PasswordStore::read(const QString& key)
{
    {
        QMutexLocker lock(&runLock);
        const auto kept = runPasswords().constFind(key);
        if (kept != runPasswords().cend())
            return *kept;
    }
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    // Never fall back to a plain file: without a secret store the password is asked for.
    job->setInsecureFallback(false);
    std::optional<QString> result;
    wait(job, [&](QKeychain::Job& finished) {
        if (finished.error() == QKeychain::NoError)
            result = static_cast<QKeychain::ReadPasswordJob&>(finished).textData();
    });
    return result;
}

bool PasswordStore::write(const QString& key, const QString& password, QString* error)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(password);
    bool ok = false;
    wait(job, [&](QKeychain::Job& finished) {
        ok = finished.error() == QKeychain::NoError;
        if (!ok && error)
            *error = finished.errorString();
    });
    return ok;
}

void PasswordStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    job->setInsecureFallback(false);
    wait(job, [](QKeychain::Job&) {});
}

void PasswordStore::keepForRun(const QString& key, const QString& password)
{
    QMutexLocker lock(&runLock);
    runPasswords().insert(key, password);
}
