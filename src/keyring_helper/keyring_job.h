#pragma once

#include "platform/linux/keyring_helper.h"

#include <QByteArray>
#include <QString>

namespace halvane {

// One operation on the desktop's Secret Service through QtKeychain, run to its end on the calling thread's event
// loop. Never an insecure fallback and never QSettings: either would put the secret in a file.
class KeyringJob {
public:
    struct Result {
        int status = 0; // a keyring_helper::Status
        QByteArray secret;
        QString error;
    };

    static Result run(keyring_helper::Operation operation, const QString &service, const QString &key,
                      const QByteArray &secret = {});
};

} // namespace halvane
