#include "keyring_job.h"

#include "platform/linux/keyring_helper.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace halvane {

std::optional<KeyringJob::Kind> KeyringJob::kindNamed(const QString &word) {
    if (word == QLatin1String("read"))
        return Kind::read;
    if (word == QLatin1String("write"))
        return Kind::write;
    if (word == QLatin1String("remove"))
        return Kind::remove;
    return std::nullopt;
}

KeyringJob::Result KeyringJob::run(Kind kind, const QString &service, const QString &key, const QByteArray &secret) {
    QKeychain::Job *job = nullptr;
    QKeychain::ReadPasswordJob *read = nullptr;
    switch (kind) {
    case Kind::read:
        job = read = new QKeychain::ReadPasswordJob(service);
        break;
    case Kind::write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setBinaryData(secret);
        job = write;
        break;
    }
    case Kind::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setAutoDelete(false);
    job->setKey(key);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();

    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = keyring_helper::done;
        if (read)
            result.secret = read->binaryData();
        break;
    case QKeychain::EntryNotFound:
        // Deleting what is not there is what a remove wants.
        result.status = kind == Kind::remove ? keyring_helper::done : keyring_helper::notFound;
        break;
    default:
        result.status = keyring_helper::unavailable;
        result.error = job->errorString();
        break;
    }
    delete job;
    return result;
}

} // namespace halvane
