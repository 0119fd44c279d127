#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// Why talking to the server or syncing failed, in terms the messages to the user are made from.
struct SyncError
{
    enum class Kind
    {
        None,
        Unreachable,      ///< no answer at all: offline, host unknown, refused, timed out, gone midway
        Untrusted,        ///< certificate not trusted by the system and not accepted by the user
        PlainHttpRefused, ///< http:// to another machine without the user's consent
        WrongPassword,    ///< 401
        Forbidden,        ///< 403
        NotFound,         ///< 404 on the address or collection
        NotCalDav,        ///< the address answers, but no CalDAV calendar home was found there
        ServerError,      ///< any other failed status
        BadAnswer,        ///< malformed XML or iCalendar, or an answer past a bound
        LocalFailure,     ///< the data folder could not be read or written
        NoPassword,       ///< no password for the server was given
        NotConfigured,    ///< no server or no collection chosen
        Cancelled
    };
    Kind kind = Kind::None;
    int status = 0;          ///< HTTP status for ServerError and the like
    QString detail;          ///< what exactly: the line of a bad answer, the database's error
    QByteArray certificate;  ///< SHA-256 (hex) of an untrusted certificate
    QString certificateText; ///< its subject and issuer

    bool failed() const { return kind != Kind::None; }
};

/// What one sync did.
struct SyncResult
{
    SyncError error;
    int uploaded = 0;
    int downloaded = 0;
    int deletedHere = 0;
    int deletedThere = 0;
    /// Server resources of kinds their collection is not used for: left as they are.
    int leftAlone = 0;
    /// Local versions kept as copies because the record changed on both sides: their titles or UIDs.
    QStringList conflicts;
    /// Server resources that could not be read, each with the reason; nothing of them was stored.
    QStringList rejected;

    bool ok() const { return !error.failed(); }
};
