#pragma once

#include <QByteArray>
#include <QString>

namespace halvane {

// Salted PBKDF2-SHA256 password hashes in one self-describing text ("pbkdf2-sha256$<iterations>$<salt>$<hash>").
// Both calls are slow on purpose and thread-safe: run them off the server's thread.
class PasswordHasher {
public:
    static constexpr int defaultIterations = 200000;

    static QString hash(const QString &password, int iterations = defaultIterations);
    // A well-formed hash that no password matches, which costs as much to check as a real one.
    static QString unmatchableHash(int iterations = defaultIterations);
    // False for a wrong password and for any stored text that is not a hash of this form.
    static bool verify(const QString &password, const QString &stored);
};

} // namespace halvane
