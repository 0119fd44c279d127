/*
 * Hashes passwords with libsodium and checks them against either of two stored forms. verify()
 * tells a hash from a plain value by its prefix and reports when a right password should be stored
 * anew.
 */
#include "session/PasswordHash.h"

#include <sodium.h>

#include <array>
#include <cstring>

namespace {
bool ensureSodium()
{
    // The static runs sodium_init() once; it returns 1 if already initialised and a negative
    // number on failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}
} // namespace

namespace PasswordHash {
QString hash(const QString& password)
{
    if (!ensureSodium())
        return {};
    const QByteArray utf8 = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // Each call draws a new salt, so equal passwords give different strings.
    if (crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out.data());
}

Check verify(const QString& stored, const QString& password)
{
    // An empty stored value is wrong even for an empty password.
    if (!isHash(stored))
        return !stored.isEmpty() && stored == password ? Check::CorrectNeedsRehash : Check::Wrong;
    if (!ensureSodium())
        return Check::Wrong;
    const QByteArray hashText = stored.toLatin1();
    // An equal length is refused too, because the buffer needs one byte for the terminating zero.
    if (hashText.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return Check::Wrong;
    // libsodium reads up to crypto_pwhash_STRBYTES: give it a zero-padded buffer of that size.
    std::array<char, crypto_pwhash_STRBYTES> buffer{};
    std::memcpy(buffer.data(), hashText.constData(), static_cast<size_t>(hashText.size()));
    const QByteArray utf8 = password.toUtf8();
    if (crypto_pwhash_str_verify(buffer.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) != 0)
        return Check::Wrong;
    return crypto_pwhash_str_needs_rehash(buffer.data(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0
               ? Check::Correct
               : Check::CorrectNeedsRehash;
}
} // namespace PasswordHash
