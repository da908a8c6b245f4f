#include "platform/linux/keychain_secret_store.h"
#include "support/log_capture.h"
#include "support/mapped_libraries.h"
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

using namespace halvane;

namespace {
std::optional<QByteArray> readBack(KeychainSecretStore &store, const QString &key) {
    bool done = false;
    std::optional<QByteArray> value;
    store.read(key, [&](std::optional<QByteArray> v) {
        value = std::move(v);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return value;
}

bool anyFileContains(const QString &root, const QByteArray &needle) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}
} // namespace

// Works with or without a Secret Service on the test machine: either the service holds the value or this run's
// memory does; never a file of ours.
TEST(KeychainSecretStore, WriteReadRemoveWithoutEverWritingAFile) {
    test::LogCapture log;
    const QString service = QStringLiteral("HalvaneTest-%1").arg(QCoreApplication::applicationPid());
    const QByteArray secret = "refresh-token-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    {
        KeychainSecretStore store(service);
        bool written = false;
        store.write(QStringLiteral("session"), secret, [&] { written = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        EXPECT_EQ(readBack(store, QStringLiteral("session")), secret);
        EXPECT_FALSE(readBack(store, QStringLiteral("other")));

        bool removed = false;
        store.remove(QStringLiteral("session"), [&] { removed = true; });
        EXPECT_FALSE(readBack(store, QStringLiteral("session"))); // gone at once, even while the job runs
        ASSERT_TRUE(QTest::qWaitFor([&] { return removed; }, 10000));
    }
    EXPECT_FALSE(log.anyContains(QString::fromLatin1(secret)));
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation}) {
        const QString root = QStandardPaths::writableLocation(location);
        if (root.startsWith(QDir::tempPath())) {
            EXPECT_FALSE(anyFileContains(root, secret)) << root.toStdString();
        }
    }
}

namespace {

// A stand-in for the keyring helper: keeps values in files beside itself, notes each call (and any call that
// overlaps another) in `calls`. `extra` runs first and may end it another way.
class FakeHelper {
public:
    explicit FakeHelper(const QByteArray &extra = {}) {
        path = dir.filePath("halvane-keyring");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "echo \"$1 $3\" >> \"$dir/calls\"\n"
                     "[ -e \"$dir/busy\" ] && echo overlap >> \"$dir/calls\"\n"
                     "touch \"$dir/busy\"; sleep 0.05; rm \"$dir/busy\"\n" +
                     extra +
                     "case $1 in\n"
                     "write) cat > \"$dir/value-$3\" ;;\n"
                     "read) [ -e \"$dir/value-$3\" ] || exit 3; cat \"$dir/value-$3\" ;;\n"
                     "remove) rm -f \"$dir/value-$3\" ;;\n"
                     "esac\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList calls() const {
        QFile file(dir.filePath("calls"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

    QTemporaryDir dir;
    QString path;
};

void waitFor(const std::function<void(SecretStore::Done)> &operation) {
    bool done = false;
    operation([&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

// The app asks for the stored session before it builds its windows: the helper starts as the read is asked, not at
// the event loop's next turn, so it runs while the caller is busy, and the answer is there once the caller is back.
TEST(KeychainSecretStore, AReadStartsTheHelperAtOnceAndItRunsWhileTheCallerIsBusy) {
    FakeHelper helper;
    QFile stored(helper.dir.filePath("value-session"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("kept");
    stored.close();
    KeychainSecretStore store("Halvane", helper.path);
    std::optional<QByteArray> answer;
    bool answered = false;
    store.read("session", [&](std::optional<QByteArray> value) {
        answer = std::move(value);
        answered = true;
    });
    // Busy as while windows are built: no event loop turns.
    const QDeadlineTimer deadline(10000);
    while (helper.calls().isEmpty() && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(helper.calls(), QStringList{"read session"});
    EXPECT_FALSE(answered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    EXPECT_EQ(answer, QByteArray("kept"));
}

// Asked one after another without waiting, the helper runs once per operation, never two at a time, in the order
// asked: the last of them holds.
TEST(KeychainSecretStore, OperationsRunOneAtATimeInTheOrderAsked) {
    FakeHelper helper;
    test::LogCapture log;
    {
        KeychainSecretStore store("Halvane", helper.path);
        store.write("session", "first");
        store.remove("session");
        store.write("session", "second");
        store.write("other", "kept");
        waitFor([&](SecretStore::Done done) { store.remove("other", done); });
        EXPECT_TRUE(store.keepsAcrossRuns());
    }
    EXPECT_EQ(helper.calls(),
              (QStringList{"write session", "remove session", "write session", "write other", "remove other"}));
    KeychainSecretStore nextRun("Halvane", helper.path);
    EXPECT_EQ(readBack(nextRun, "session"), QByteArray("second"));
    EXPECT_EQ(readBack(nextRun, "other"), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

// However the helper fails, one line says why, this run keeps what it is given in memory, and the helper is not
// asked again.
TEST(KeychainSecretStore, WithoutAWorkingHelperTheSessionIsKeptInMemoryForTheRun) {
    struct Case {
        const char *name;
        QByteArray extra;
        bool noHelper;
        QString reason;
    };
    const Case cases[] = {
        {"no helper", {}, true, "the keyring helper halvane-keyring is missing"},
        {"no service", "echo 'The name org.freedesktop.secrets was not provided' >&2; exit 4\n", false,
         "The name org.freedesktop.secrets was not provided"},
        {"crash", "kill -SEGV $$\n", false, "the keyring helper crashed"},
        {"unknown status", "exit 9\n", false, "the keyring helper ended with status 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper helper(c.extra);
        test::LogCapture log;
        KeychainSecretStore store("Halvane", c.noHelper ? QString() : helper.path);
        EXPECT_EQ(readBack(store, "session"), std::nullopt);
        EXPECT_FALSE(store.keepsAcrossRuns());
        waitFor([&](SecretStore::Done done) { store.write("session", "token", done); });
        EXPECT_EQ(readBack(store, "session"), QByteArray("token"));
        waitFor([&](SecretStore::Done done) { store.remove("session", done); });
        EXPECT_EQ(readBack(store, "session"), std::nullopt);
        EXPECT_EQ(log.lines(), QStringList{"⚠️ No secret service (" + c.reason +
                                           "): the session is kept in memory for this run"});
        EXPECT_EQ(helper.calls().size(), c.noHelper ? 0 : 1);
    }
}

// What a read answers after a write or remove made while it ran: this run's change.
TEST(KeychainSecretStore, AChangeMadeWhileAReadRunsWinsOverWhatTheServiceHeld) {
    FakeHelper helper;
    {
        KeychainSecretStore earlier("Halvane", helper.path);
        waitFor([&](SecretStore::Done done) { earlier.write("session", "stored", done); });
    }
    KeychainSecretStore store("Halvane", helper.path);
    std::optional<QByteArray> answered;
    bool done = false;
    store.read("session", [&](std::optional<QByteArray> value) {
        answered = value;
        done = true;
    });
    store.write("session", "newer");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(answered, QByteArray("newer"));
}

// The real helper on a private bus with a throwaway keyring (gnome-keyring), as on a desktop.
class KeychainSecretStoreWithAKeyring : public testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (daemon.isEmpty())
            GTEST_SKIP() << "gnome-keyring-daemon is not installed (package gnome-keyring)";
        if (!bus.skipReason.empty())
            GTEST_SKIP() << bus.skipReason;
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_saved = {{"DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS")},
                   {"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")},
                   {"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")}};
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        keyring.start(daemon, {"--foreground", "--unlock", "--components=secrets"});
        ASSERT_TRUE(keyring.waitForStarted(5000));
        keyring.write("throwaway");
        keyring.closeWriteChannel();
        QDBusConnection connection = bus.connect();
        if (!QTest::qWaitFor([&] { return connection.interface()->isServiceRegistered("org.freedesktop.secrets"); },
                             10000))
            GTEST_SKIP() << "gnome-keyring-daemon did not offer the Secret Service";
    }
    void TearDown() override {
        keyring.kill();
        keyring.waitForFinished(5000);
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            it->second.isNull() ? qunsetenv(it->first) : qputenv(it->first, it->second);
    }

    test::PrivateBus bus;
    QTemporaryDir home, runtime;
    QProcess keyring;

private:
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

TEST_F(KeychainSecretStoreWithAKeyring, TheSessionOutlivesTheRunAndTheKeyringLibrariesStayOutOfTheApp) {
    const QByteArray secret("{\"refresh\":\"r\\u00e9\"}\n\0binary", 28);
    test::LogCapture log;
    {
        KeychainSecretStore store("HalvaneTest");
        waitFor([&](SecretStore::Done done) { store.write("session", secret, done); });
        EXPECT_TRUE(store.keepsAcrossRuns());
    }
    {
        KeychainSecretStore nextRun("HalvaneTest");
        EXPECT_EQ(readBack(nextRun, "session"), secret);
        EXPECT_EQ(readBack(nextRun, "other"), std::nullopt);
        waitFor([&](SecretStore::Done done) { nextRun.remove("session", done); });
    }
    KeychainSecretStore afterSignOut("HalvaneTest");
    EXPECT_EQ(readBack(afterSignOut, "session"), std::nullopt);
    EXPECT_TRUE(afterSignOut.keepsAcrossRuns());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(test::isMapped("libsecret"));
}

// A session an earlier version kept (QtKeychain in the app itself) is still the user's.
TEST_F(KeychainSecretStoreWithAKeyring, ASessionKeptByAnEarlierVersionIsRead) {
    auto *job = new QKeychain::WritePasswordJob("HalvaneTest");
    job->setKey("session");
    job->setBinaryData("from-before");
    bool written = false;
    QObject::connect(job, &QKeychain::Job::finished, [&] { written = true; });
    job->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    ASSERT_EQ(job->error(), QKeychain::NoError) << job->errorString().toStdString();

    KeychainSecretStore store("HalvaneTest");
    EXPECT_EQ(readBack(store, "session"), QByteArray("from-before"));
}

} // namespace
