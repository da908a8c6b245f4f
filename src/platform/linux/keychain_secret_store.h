#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QObject>

namespace halvane {

// Secrets in the desktop's Secret Service (through QtKeychain). Where no service answers, the values stay in this
// object's memory for the run; they are never written to a file.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    explicit KeychainSecretStore(QString service, QObject *parent = nullptr);

    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QByteArray &secret, Done done = {}) override;
    void remove(const QString &key, Done done = {}) override;

    bool serviceAvailable() const { return m_available; }
    bool keepsAcrossRuns() const override { return m_available; }

private:
    void change(const QString &key, const std::optional<QByteArray> &secret, Done done);
    void markUnavailable(const QString &reason);

    QString m_service;
    bool m_available = true;
    // What this run wrote or removed (nullopt: removed); it wins over the service, whose jobs may still be running.
    QHash<QString, std::optional<QByteArray>> m_memory;
};

} // namespace halvane
