/*
 * Builds the objects one sync needs from the settings, runs them once and drops them, and can fill
 * in collection paths that the settings lack. Chosen paths go into the caller's settings object
 * only; storing them is left to the caller.
 */
#include "core/sync/SyncRunner.h"

#include "core/sync/DavHttp.h"

ServerAccount SyncRunner::account(const SyncSettings& settings, const QString& password)
{
    QUrl server = QUrl::fromUserInput(settings.server);
    return ServerAccount{server,
                         settings.user,
                         password,
                         settings.pinnedCertificate,
                         settings.plainHttpAccepted,
                         settings.timeoutSeconds};
}

SyncResult SyncRunner::run(TDM& dm, const SyncSettings& settings, const QString& password,
                           const std::atomic<bool>* stop, const SyncEngine::Progress& progress)
{
    // Each object works through the one before it, so the declaration order matters: they are
    // destroyed in reverse, the engine first.
    DavHttp http(account(settings, password), stop);
    CalDavClient client(http);
    SyncEngine engine(dm, client);
    engine.setProgress(progress);
    return engine.run({settings.eventsPath, settings.tasksPath});
}

bool SyncRunner::chooseCollections(CalDavClient& client, SyncSettings& settings, const QString& eventsName,
                                   const QString& tasksName)
{
    if (!settings.eventsPath.isEmpty() && !settings.tasksPath.isEmpty())
        return true;
    CalDavClient::Discovery found;
    if (!client.discover(&found))
        return false;
    auto pick = [&](QString& path, const QString& component, const QString& name) {
        if (!path.isEmpty())
            return true;
        for (const DavCollection& c : std::as_const(found.collections)) {
            if (c.holds(component)) {
                path = c.path;
                return true;
            }
        }
        return client.makeCalendar(found.homeSet, name, component, &path);
    };
    // When the tasks step fails, an events path just chosen stays in the settings although the
    // result is false.
    return pick(settings.eventsPath, QStringLiteral("VEVENT"), eventsName) &&
           pick(settings.tasksPath, QStringLiteral("VTODO"), tasksName);
}
