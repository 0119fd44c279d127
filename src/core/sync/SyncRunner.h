#pragma once

#include "core/sync/CalDavClient.h"
#include "core/sync/SyncEngine.h"
#include "core/sync/SyncSettings.h"

#include <atomic>

class TDM;
struct ServerAccount;

/// One sync from the settings of an account, the same for the window and the command line.
namespace SyncRunner {
/// The server account of the settings with the password for this run.
ServerAccount account(const SyncSettings& settings, const QString& password);
/// Syncs the data module's folder with the collections of the settings.
SyncResult run(TDM& dm, const SyncSettings& settings, const QString& password, const std::atomic<bool>* stop,
               const SyncEngine::Progress& progress = {});
/// Chooses collections where the settings name none: the first calendar that takes events, the first that
/// takes tasks, each made (MKCALENDAR) when the server has none. False with the client's error.
bool chooseCollections(CalDavClient& client, SyncSettings& settings, const QString& eventsName,
                       const QString& tasksName);
} // namespace SyncRunner
