#pragma once

#include "core/sync/SyncTypes.h"

#include <QString>

class LanguageStrings;

/// What a sync or a connection test did, in the user's words from the language file.
namespace SyncMessages {
/// One line on a failure; server is the address shown.
QString error(const LanguageStrings& language, const SyncError& error, const QString& server);
/// One line on a finished sync, with the time it ended ("hh:mm").
QString done(const LanguageStrings& language, const SyncResult& result, const QString& time);
} // namespace SyncMessages
