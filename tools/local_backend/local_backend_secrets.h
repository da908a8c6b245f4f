#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// The server's signing secret and anonymous key, generated on first start into a key file of the data directory
// that only the owner can read. Nothing of it is built in.
struct LocalBackendSecrets {
    QByteArray jwtSecret;
    QString anonKey;

    static QString keyFileName() { return QStringLiteral("local-backend-keys.json"); }
    // Reads the key file of `dataDir`, creating it when absent. A file that exists but cannot be read is left as it
    // is and reported through `error`: replacing it would silently sign out every user.
    static std::optional<LocalBackendSecrets> loadOrCreate(const QString &dataDir, QString *error);
};

} // namespace halvane
