/*
 * Secrets for tests, kept in a QHash that read, write and remove look up or change at once, while
 * their completions are queued on the event loop: a test sees a callback only after the loop runs.
 * `set` fills the map with no callback, and `persistent` decides keepsAcrossRuns.
 */
#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QObject>

namespace halvane::test {

// Secrets in a map; completions run from the event loop, as the real store's do.
class InMemorySecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    // The value is taken now, so a write after this call still leaves `done` with the old value; a
    // missing key gives nullopt.
    void read(const QString &key, ReadDone done) override {
        const std::optional<QByteArray> value =
            m_values.contains(key) ? std::optional<QByteArray>(m_values.value(key)) : std::nullopt;
        QMetaObject::invokeMethod(
            this, [done = std::move(done), value] { done(value); }, Qt::QueuedConnection);
    }
    void write(const QString &key, const QByteArray &secret, Done done = {}) override {
        m_values.insert(key, secret);
        later(std::move(done));
    }
    void remove(const QString &key, Done done = {}) override {
        m_values.remove(key);
        later(std::move(done));
    }

    bool keepsAcrossRuns() const override { return persistent; }

    const QHash<QString, QByteArray> &values() const { return m_values; }
    // False plays a desktop without a keyring.
    bool persistent = true;
    void set(const QString &key, const QByteArray &value) { m_values.insert(key, value); }

private:
    void later(Done done) {
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    }
    QHash<QString, QByteArray> m_values;
};

} // namespace halvane::test
