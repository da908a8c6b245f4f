#include "platform/linux/keychain_secret_store.h"

#include "platform/log.h"

#include <QPointer>

#include <qt6keychain/keychain.h>

namespace halvane {

KeychainSecretStore::KeychainSecretStore(QString service, QObject *parent)
    : QObject(parent), m_service(std::move(service)) {}

void KeychainSecretStore::markUnavailable(const QString &reason) {
    if (!m_available)
        return;
    m_available = false;
    Log::line(QStringLiteral("⚠️ No secret service (%1): the session is kept in memory for this run").arg(reason));
}

void KeychainSecretStore::read(const QString &key, ReadDone done) {
    const auto known = m_memory.constFind(key);
    if (known != m_memory.cend() || !m_available) {
        const std::optional<QByteArray> value = known != m_memory.cend() ? *known : std::nullopt;
        QMetaObject::invokeMethod(
            this, [done = std::move(done), value] { done(value); }, Qt::QueuedConnection);
        return;
    }
    // Never an insecure fallback and never settings: either would put the secret in a file.
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setAutoDelete(true);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, key, done = std::move(done)](QKeychain::Job *finished) {
        auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // A write or remove made while the read ran is newer than what the service answered.
        const auto known = m_memory.constFind(key);
        if (known != m_memory.cend()) {
            done(*known);
            return;
        }
        switch (readJob->error()) {
        case QKeychain::NoError:
            done(readJob->binaryData());
            return;
        case QKeychain::EntryNotFound:
            done(std::nullopt);
            return;
        default:
            markUnavailable(readJob->errorString());
            done(std::nullopt);
            return;
        }
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QByteArray &secret, Done done) {
    change(key, secret, std::move(done));
}

void KeychainSecretStore::remove(const QString &key, Done done) {
    change(key, std::nullopt, std::move(done));
}

void KeychainSecretStore::change(const QString &key, const std::optional<QByteArray> &secret, Done done) {
    m_memory.insert(key, secret);
    if (!m_available) {
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    QKeychain::Job *job = nullptr;
    if (secret) {
        auto *write = new QKeychain::WritePasswordJob(m_service, this);
        write->setBinaryData(*secret);
        job = write;
    } else {
        job = new QKeychain::DeletePasswordJob(m_service, this);
    }
    job->setAutoDelete(true);
    job->setKey(key);
    // The service runs its jobs one after another, so a remove after a write is never overtaken by it.
    connect(job, &QKeychain::Job::finished, this, [this, done = std::move(done)](QKeychain::Job *finished) {
        // Deleting what is not there is what a remove wants.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            markUnavailable(finished->errorString());
        if (done)
            done();
    });
    job->start();
}

} // namespace halvane
