#pragma once

#include <QString>

/// Stored passwords: salted Argon2id hash strings. A value stored before hashing was introduced is the
/// plain password; it is accepted once by exact match and then replaced by its hash.
namespace PasswordHash {
enum class Check
{
    Wrong,
    Correct,
    CorrectNeedsRehash, ///< right password, but stored in the clear or with weaker parameters than today's
};

/// The hash string of a password; empty if hashing failed (out of memory).
QString hash(const QString& password);
/// Checks a password against its stored form.
Check verify(const QString& stored, const QString& password);
} // namespace PasswordHash
