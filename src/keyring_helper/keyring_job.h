#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// One operation on the desktop's Secret Service through QtKeychain, run to its end on the calling thread's event
// loop. Never an insecure fallback and never QSettings: either would put the secret in a file.
class KeyringJob {
public:
    enum class Kind { read, write, remove };
    struct Result {
        int status = 0; // a keyring_helper::Status
        QByteArray secret;
        QString error;
    };

    // The kind named on the command line; nullopt for any other word.
    static std::optional<Kind> kindNamed(const QString &word);
    static Result run(Kind kind, const QString &service, const QString &key, const QByteArray &secret = {});
};

} // namespace halvane
