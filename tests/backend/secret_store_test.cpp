#include "platform/linux/keychain_secret_store.h"
#include "support/log_capture.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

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
