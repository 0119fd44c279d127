/*
 * Reads, writes and deletes passwords in the system's secret store, turning each asynchronous
 * keychain job into a blocking call.
 */
#include "sync/PasswordStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Daycairn CalDAV");

// Runs a nested event loop until the job reports its end, so timers and clicks are still handled
// meanwhile. Auto-delete must be off because the callers keep the job on their stack and read its
// result afterwards.
void wait(QKeychain::Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}
} // namespace

std::optional<QString> PasswordStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    // Never fall back to a plain file: without a secret store the password is asked for.
    job.setInsecureFallback(false);
    wait(job);
    // A missing entry and a failing store look the same to the caller.
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool PasswordStore::write(const QString& key, const QString& password, QString* error)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setInsecureFallback(false);
    job.setTextData(password);
    wait(job);
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

void PasswordStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    job.setInsecureFallback(false);
    // The outcome is not reported, so deleting an absent entry passes silently.
    wait(job);
}
