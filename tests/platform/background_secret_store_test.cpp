#include "platform/background_secret_store.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace halvane;

namespace {

// A store that answers from its own thread's event loop, as the desktop's does, and notes where it was made, used and
// destroyed.
class ThreadNotingStore final : public QObject, public SecretStore {
public:
    struct Notes {
        std::atomic<QThread *> madeOn{nullptr};
        std::atomic<QThread *> destroyedOn{nullptr};
        std::atomic<int> callsOffItsThread{0};
        std::atomic<int> calls{0};
    };
    ThreadNotingStore(Notes &notes, bool keeps) : m_notes(notes), m_keeps(keeps) {
        m_notes.madeOn = QThread::currentThread();
    }
    ~ThreadNotingStore() override { m_notes.destroyedOn = QThread::currentThread(); }

    void read(const QString &key, ReadDone done) override {
        note();
        const std::optional<QByteArray> value =
            m_values.contains(key) ? std::optional(m_values.value(key)) : std::nullopt;
        QMetaObject::invokeMethod(
            this, [done = std::move(done), value] { done(value); }, Qt::QueuedConnection);
    }
    void write(const QString &key, const QByteArray &secret, Done done) override {
        note();
        m_values.insert(key, secret);
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    }
    void remove(const QString &key, Done done) override {
        note();
        m_values.remove(key);
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    }
    bool keepsAcrossRuns() const override { return m_keeps; }

private:
    void note() {
        ++m_notes.calls;
        if (QThread::currentThread() != m_notes.madeOn.load())
            ++m_notes.callsOffItsThread;
    }
    Notes &m_notes;
    bool m_keeps;
    QHash<QString, QByteArray> m_values;
};

} // namespace

// Calls made one after another without waiting reach the store in that order, on its own thread, and their
// completions come back on the caller's thread in the same order; what the store says about keeping secrets is
// passed on.
TEST(BackgroundSecretStore, TheStoreWorksOnItsOwnThreadAndAnswersOnTheCallersInOrder) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "a store that keeps secrets" : "a store for this run only");
        ThreadNotingStore::Notes notes;
        QThread *storeThread = nullptr;
        {
            BackgroundSecretStore store([&notes, keeps] { return std::make_unique<ThreadNotingStore>(notes, keeps); });
            storeThread = const_cast<QThread *>(store.storeThread());
            QStringList said;
            QList<QThread *> answeredOn;
            const auto answered = [&](const QString &what) {
                said << what;
                answeredOn << QThread::currentThread();
            };
            store.write(QStringLiteral("session"), "token", [&] { answered(QStringLiteral("written")); });
            store.read(QStringLiteral("session"), [&](std::optional<QByteArray> value) {
                answered(QStringLiteral("read ") + QString::fromLatin1(value.value_or("nothing")));
            });
            store.remove(QStringLiteral("session"), [&] { answered(QStringLiteral("removed")); });
            store.read(QStringLiteral("session"), [&](std::optional<QByteArray> value) {
                answered(QStringLiteral("read ") + QString::fromLatin1(value.value_or("nothing")));
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 4; }, 5000));
            EXPECT_EQ(said, (QStringList{QStringLiteral("written"), QStringLiteral("read token"),
                                         QStringLiteral("removed"), QStringLiteral("read nothing")}));
            EXPECT_EQ(answeredOn, QList<QThread *>(4, QThread::currentThread()));
            EXPECT_EQ(notes.madeOn.load(), storeThread);
            EXPECT_NE(storeThread, QThread::currentThread());
            EXPECT_EQ(notes.calls.load(), 4);
            EXPECT_EQ(notes.callsOffItsThread.load(), 0);
            EXPECT_EQ(store.keepsAcrossRuns(), keeps);
        }
        EXPECT_EQ(notes.destroyedOn.load(), storeThread);
    }
}

// Gone before the store answered: the answer never comes, and nothing runs on what is gone.
TEST(BackgroundSecretStore, AnOwnerGoneBeforeTheAnswerGetsNoCompletion) {
    ThreadNotingStore::Notes notes;
    bool completed = false;
    {
        BackgroundSecretStore store([&notes] { return std::make_unique<ThreadNotingStore>(notes, true); });
        store.read(QStringLiteral("session"), [&](std::optional<QByteArray>) { completed = true; });
    }
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(completed);
    EXPECT_NE(notes.destroyedOn.load(), nullptr);
}
