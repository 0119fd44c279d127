/*
 * Turns the outcome of a sync into one line of text for the user, a failure by its kind and a
 * finished run by its counts. The wording is looked up by key, and values from the outcome fill
 * its numbered places. No state is kept between calls.
 */
#include "core/sync/SyncMessages.h"

#include "core/language/Language.h"

QString SyncMessages::error(const LanguageStrings& language, const SyncError& error, const QString& server)
{
    auto text = [&language](const char* key) { return language.text(QLatin1String(key)); };
    using K = SyncError::Kind;
    // Without a default label a compiler can warn when a new kind has no case here.
    switch (error.kind) {
    case K::None:
        return QString();
    case K::Unreachable:
        // The two-argument form fills both places in one pass, so a "%2" inside the server address
        // is not taken for the place of the detail.
        return text("Lang_Sync_ErrUnreachable").arg(server, error.detail);
    case K::Untrusted:
        return text("Lang_Sync_ErrUntrusted").arg(error.certificateText);
    case K::PlainHttpRefused:
        return text("Lang_Sync_ErrPlainHttp").arg(server);
    case K::WrongPassword:
        return text("Lang_Sync_ErrWrongPassword");
    case K::Forbidden:
        return text("Lang_Sync_ErrForbidden").arg(error.detail);
    case K::NotFound:
        return text("Lang_Sync_ErrNotFound").arg(error.detail);
    case K::NotCalDav:
        return text("Lang_Sync_ErrNotCalDav").arg(error.detail);
    case K::ServerError:
        return text("Lang_Sync_ErrServer").arg(error.detail);
    case K::BadAnswer:
        return text("Lang_Sync_ErrBadAnswer").arg(error.detail);
    case K::LocalFailure:
        return text("Lang_Sync_ErrLocal").arg(error.detail);
    case K::NoPassword:
        return text("Lang_Sync_ErrNoPassword");
    case K::NotConfigured:
        return text("Lang_Sync_ErrNotConfigured");
    case K::Cancelled:
        return text("Lang_Sync_ErrCancelled");
    }
    return QString();
}

QString SyncMessages::done(const LanguageStrings& language, const SyncResult& result, const QString& time)
{
    // Deletions on both sides show as one number: 2 here and 1 on the server give 3.
    QString line = language.text(QStringLiteral("Lang_Sync_Done"))
                       .arg(time)
                       .arg(result.uploaded)
                       .arg(result.downloaded)
                       .arg(result.deletedHere + result.deletedThere);
    if (!result.conflicts.isEmpty())
        line += QStringLiteral(". ") +
                language.text(QStringLiteral("Lang_Sync_Conflicts")).arg(result.conflicts.join(QStringLiteral(", ")));
    return line;
}
