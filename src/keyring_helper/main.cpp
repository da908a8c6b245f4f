// halvane-keyring: one Secret Service operation for the app, then it ends (see platform/linux/keyring_helper.h).
#include "keyring_job.h"

#include "platform/linux/keyring_helper.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace halvane;

// The program takes exactly three arguments after its name. Any other count, or an unknown
// operation name, leaves no operation and ends with the usage status.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const std::optional<keyring_helper::Operation> operation =
        args.size() == 4 ? keyring_helper::operationNamed(args[1].toStdString()) : std::nullopt;
    if (!operation) {
        std::fprintf(stderr, "usage: %s read|write|remove SERVICE KEY (a secret to write on standard input)\n",
                     keyring_helper::programName);
        return keyring_helper::usage;
    }
    QByteArray secret;
    // Only a write reads standard input, taking everything up to end of input unchanged as the
    // secret.
    if (*operation == keyring_helper::Operation::write) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            std::fprintf(stderr, "standard input cannot be read\n");
            return keyring_helper::usage;
        }
        secret = in.readAll();
    }
    const KeyringJob::Result result = KeyringJob::run(*operation, args[2], args[3], secret);
    // Nothing is printed when the result holds no secret. A short write to standard output returns
    // unavailable instead of the job's own status.
    if (!result.secret.isEmpty()) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(result.secret) != result.secret.size()) {
            std::fprintf(stderr, "standard output cannot be written\n");
            return keyring_helper::unavailable;
        }
    }
    // The error is collapsed to a single line with simplified(), so each run adds at most one line
    // to standard error.
    if (!result.error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(result.error.simplified()));
    return result.status;
}
