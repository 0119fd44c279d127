#include "core/account/PasswordHash.h"

#include <QList>

#include <sodium.h>

#include <array>
#include <cstring>

namespace {
// What hash() itself spends; a stored hash may ask for no more.
constexpr quint64 kOwnPasses = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr quint64 kOwnMemoryKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;

bool ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

// A decimal field of the parameter part: digits only, no sign, at most nine of them.
std::optional<quint64> decimal(QStringView text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + static_cast<quint64>(c.unicode() - u'0');
    }
    return value;
}

bool isBase64(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool ok =
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('/');
        if (!ok)
            return false;
    }
    return true;
}

// "name=value" with the expected name.
std::optional<quint64> field(QStringView part, QLatin1String name)
{
    if (!part.startsWith(name) || part.size() <= name.size() || part[name.size()] != QLatin1Char('='))
        return std::nullopt;
    return decimal(part.mid(name.size() + 1));
}
} // namespace

namespace PasswordHash {
QString hash(const QString& password)
{
    if (!ensureSodium())
        return {};
    const QByteArray utf8 = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out.data());
}

std::optional<Cost> cost(const QString& stored)
{
    // $argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>; the version part may be left out.
    const QList<QStringView> parts = QStringView(stored).split(QLatin1Char('$'));
    if (parts.size() != 5 && parts.size() != 6)
        return std::nullopt;
    if (!parts[0].isEmpty() || (parts[1] != QLatin1String("argon2id") && parts[1] != QLatin1String("argon2i")))
        return std::nullopt;
    qsizetype next = 2;
    if (parts.size() == 6) {
        if (!field(parts[next], QLatin1String("v")))
            return std::nullopt;
        ++next;
    }
    const QList<QStringView> costs = parts[next].split(QLatin1Char(','));
    if (costs.size() != 3)
        return std::nullopt;
    const auto memory = field(costs[0], QLatin1String("m"));
    const auto passes = field(costs[1], QLatin1String("t"));
    const auto lanes = field(costs[2], QLatin1String("p"));
    if (!memory || !passes || !lanes || *passes == 0 || *lanes == 0 || !isBase64(parts[next + 1]) ||
        !isBase64(parts[next + 2]))
        return std::nullopt;
    return Cost{*memory, *passes, *lanes};
}

bool isAffordable(const Cost& cost)
{
    // Memory as much as ours at most, and work (passes over that memory) as much as ours at most: an older
    // Argon2i hash with more passes over less memory costs no more than ours.
    return cost.memoryKiB <= kOwnMemoryKiB && cost.passes * cost.memoryKiB <= kOwnPasses * kOwnMemoryKiB;
}

Check verify(const QString& stored, const QString& password)
{
    if (!isHash(stored))
        return !stored.isEmpty() && stored == password ? Check::CorrectNeedsRehash : Check::Wrong;
    const std::optional<Cost> costs = cost(stored);
    if (!costs)
        return Check::Damaged;
    if (!isAffordable(*costs))
        return Check::TooCostly;
    if (!ensureSodium())
        return Check::Wrong;
    const QByteArray hashText = stored.toLatin1();
    if (hashText.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return Check::Damaged;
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
