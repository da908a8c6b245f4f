/*
 * Runs one QtKeychain read, write or delete job synchronously, spinning a local event loop until
 * the job finishes. The job's error is then mapped to a keyring_helper status, with the secret on
 * a successful read. The job is owned and deleted here.
 */
#include "keyring_job.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace halvane {

KeyringJob::Result KeyringJob::run(keyring_helper::Operation operation, const QString &service, const QString &key,
                                   const QByteArray &secret) {
    using keyring_helper::Operation;
    QKeychain::Job *job = nullptr;
    QKeychain::ReadPasswordJob *read = nullptr;
    switch (operation) {
    case Operation::read:
        job = read = new QKeychain::ReadPasswordJob(service);
        break;
    case Operation::write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setBinaryData(secret);
        job = write;
        break;
    }
    case Operation::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    // Auto-delete is off so the job outlives finished and its error and data can still be read; it
    // is deleted at the end.
    job->setAutoDelete(false);
    job->setKey(key);
    QEventLoop loop;
    // The connection is made before start() so the loop quits on the finish signal.
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();

    // Only a successful read fills the secret; a write or remove leaves it empty.
    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = keyring_helper::done;
        if (read)
            result.secret = read->binaryData();
        break;
    case QKeychain::EntryNotFound:
        // Deleting what is not there is what a remove wants.
        result.status = operation == Operation::remove ? keyring_helper::done : keyring_helper::notFound;
        break;
    // Any other error is reported as unavailable, with QtKeychain's text passed on in error.
    default:
        result.status = keyring_helper::unavailable;
        result.error = job->errorString();
        break;
    }
    delete job;
    return result;
}

} // namespace halvane
