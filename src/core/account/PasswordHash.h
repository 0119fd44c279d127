#pragma once

#include <QString>
#include <optional>

/// Stored passwords: salted Argon2id hash strings. A value stored before hashing was introduced is the
/// plain password; it is accepted once by exact match and then replaced by its hash.
namespace PasswordHash {
enum class Check
{
    Wrong,
    Correct,
    CorrectNeedsRehash, ///< right password, but stored in the clear or with weaker parameters than today's
    TooCostly,          ///< a hash that asks for more memory or work than this program ever uses: not checked
    Damaged,            ///< marked as a hash but not a hash string this program can read: not checked
};

/// The costs a stored Argon2 hash string names.
struct Cost
{
    quint64 memoryKiB = 0;
    quint64 passes = 0;
    quint64 lanes = 0;
};

/// The hash string of a password; empty if hashing failed (out of memory).
QString hash(const QString& password);
/// Reads the costs of an "$argon2id$" or "$argon2i$" hash string; nullopt when it is not one.
std::optional<Cost> cost(const QString& stored);
/// True when checking a hash of this cost takes no more memory and work than hashing a password here does.
bool isAffordable(const Cost& cost);
/// Checks a password against its stored form.
Check verify(const QString& stored, const QString& password);
} // namespace PasswordHash
