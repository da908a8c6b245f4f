/*
 * Makes and checks salted PBKDF2-SHA256 password hashes kept as one text of four '$'-separated
 * fields: scheme, iteration count, base64 salt and base64 key. hash draws a fresh 16-byte salt
 * from the system generator and derives a 32-byte key from it; unmatchableHash writes random salt
 * and key bytes in the same format. verify splits a stored text back into its fields, rejects any
 * malformed one, re-derives with the stored salt and count and compares through
 * AccessTokenSigner::constantTimeEquals.
 */
#include "password_hasher.h"

#include "access_token_signer.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace halvane {

namespace {
constexpr int keyLength = 32;
constexpr int saltLength = 16;
const QString scheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              keyLength);
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QString format(int iterations, const QByteArray &salt, const QByteArray &key) {
    return QStringList{scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(QLatin1Char('$'));
}
} // namespace

QString PasswordHasher::hash(const QString &password, int iterations) {
    const QByteArray salt = randomBytes(saltLength);
    return format(iterations, salt, derive(password, salt, iterations));
}

QString PasswordHasher::unmatchableHash(int iterations) {
    // A random key: finding a password for it would take a preimage of PBKDF2.
    return format(iterations, randomBytes(saltLength), randomBytes(keyLength));
}

bool PasswordHasher::verify(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 never contains '$', so a well-formed hash splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // toInt fails on non-numbers and on overflow; zero or negative counts are refused too.
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // A key of any length but 32 bytes could never match a derived one, so it counts as malformed.
    if (salt.isEmpty() || expected.size() != keyLength)
        return false;
    return AccessTokenSigner::constantTimeEquals(derive(password, salt, iterations), expected);
}

} // namespace halvane
