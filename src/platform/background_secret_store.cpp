/*
 * Forwards SecretStore calls to a store that lives on a dedicated thread and brings completions
 * back to the owner's thread. Each call is queued to m_context on that thread and run against
 * m_store. When the store signals it has finished, a second queued call carries done back to this
 * object. read keeps its answer in a shared slot, so both threads see the same value.
 */
#include "platform/background_secret_store.h"

namespace halvane {

BackgroundSecretStore::BackgroundSecretStore(Factory make, QObject *parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("Secret store"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
    // The store is built on its own thread by the first queued call. Calls made before that runs
    // wait behind it, in order.
    QMetaObject::invokeMethod(
        m_context, [this, make = std::move(make)] { m_store = make(); }, Qt::QueuedConnection);
}

BackgroundSecretStore::~BackgroundSecretStore() {
    // Blocks until the store is destroyed on its own thread, so it never outlives this object. The
    // thread is then stopped, and the finished connection deletes m_context.
    QMetaObject::invokeMethod(
        m_context, [this] { m_store.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BackgroundSecretStore::onStoreThread(std::function<void(SecretStore &, std::function<void()>)> call,
                                          std::function<void()> done) {
    QMetaObject::invokeMethod(
        m_context,
        [this, call = std::move(call), done = std::move(done)]() mutable {
            // With no store (the factory gave none), the call is dropped and done never runs.
            if (!m_store)
                return;
            call(*m_store, [this, done = std::move(done)]() mutable {
                // Refreshed on the store's thread at each completion; it is atomic so
                // keepsAcrossRuns can read it from the owner's thread.
                m_keepsAcrossRuns = m_store->keepsAcrossRuns();
                // Back to the owner's thread. The store finishes nothing once the destructor has dropped it, and
                // what it posted before is dropped with this object.
                QMetaObject::invokeMethod(
                    this,
                    [done = std::move(done)] {
                        if (done)
                            done();
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void BackgroundSecretStore::read(const QString &key, ReadDone done) {
    // Shared so that the answer set on the store's thread is still there when done runs on the
    // owner's thread.
    auto value = std::make_shared<std::optional<QByteArray>>();
    onStoreThread(
        [key, value](SecretStore &store, std::function<void()> finished) {
            store.read(key, [value, finished = std::move(finished)](std::optional<QByteArray> answer) {
                *value = std::move(answer);
                finished();
            });
        },
        [value, done = std::move(done)] { done(*value); });
}

void BackgroundSecretStore::write(const QString &key, const QByteArray &secret, Done done) {
    onStoreThread([key, secret](SecretStore &store,
                                std::function<void()> finished) { store.write(key, secret, std::move(finished)); },
                  std::move(done));
}

void BackgroundSecretStore::remove(const QString &key, Done done) {
    onStoreThread(
        [key](SecretStore &store, std::function<void()> finished) { store.remove(key, std::move(finished)); },
        std::move(done));
}

} // namespace halvane
