#pragma once

#include "platform/secret_store.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace halvane {

// Runs another secret store on a thread of its own. A desktop's secret service answers a read in several round trips,
// each of which needs its thread's event loop to go on: on the main thread the answer waits for every window built
// meanwhile; here it comes while they are built. Calls reach the store in the order made; completions run on the
// thread that owns this object, in the order the store finished them. The store is made, used and destroyed on the
// store's thread.
class BackgroundSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SecretStore>()>;

    explicit BackgroundSecretStore(Factory make, QObject *parent = nullptr);
    // Waits for the store's thread to end, which drops whatever the store had not answered yet.
    ~BackgroundSecretStore() override;

    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QByteArray &secret, Done done = {}) override;
    void remove(const QString &key, Done done = {}) override;
    // As the store said when it last finished something.
    bool keepsAcrossRuns() const override { return m_keepsAcrossRuns; }

    // The thread the store lives on (for tests).
    const QThread *storeThread() const { return &m_thread; }

private:
    // Runs `call` with the store on its thread; `done` back here once the store has finished.
    void onStoreThread(std::function<void(SecretStore &store, std::function<void()> finished)> call,
                       std::function<void()> done);

    QThread m_thread;
    // Lives on m_thread: the store's calls are made in its context.
    QObject *m_context = nullptr;
    std::unique_ptr<SecretStore> m_store;
    std::atomic<bool> m_keepsAcrossRuns{true};
};

} // namespace halvane
