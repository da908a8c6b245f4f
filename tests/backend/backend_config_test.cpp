/*
 * Checks how BackendConfig turns a file or JSON bytes into a backend address and key. load reads a
 * path, fromJson parses bytes, and isConfigured says whether the result may be used. Every
 * unusable input yields an unconfigured value rather than an error. LogCapture pins down which of
 * these failures write a log line.
 */
#include "backend/backend_config.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace halvane;

// A missing file is the ordinary unconfigured case, so it must stay silent; the path names a file
// that was never created inside an empty temporary folder.
TEST(BackendConfig, MissingFileMeansNoBackendWithoutALogLine) {
    test::LogCapture log;
    QTemporaryDir dir;
    const BackendConfig config = BackendConfig::load(dir.filePath(QStringLiteral("config.json")));
    EXPECT_FALSE(config.isConfigured());
    EXPECT_TRUE(log.lines().isEmpty());
}

// The same careful reader as the application's own configuration: a FIFO or a device neither blocks nor is read.
TEST(BackendConfig, AFifoOrADeviceIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    // mkfifo returns 0 on success; without this assertion a failed setup would leave the loop
    // testing a missing file, which logs nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.json"));
    // A symlink to /dev/zero stands for a device: reading it to the end would never finish, so the
    // refusal must come before any read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString &path : {fifo, zero}) {
        test::LogCapture log;
        EXPECT_FALSE(BackendConfig::load(path).isConfigured());
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("⚠️ Cannot read backend configuration %1: it is not a "
                                                          "regular file; running without a backend")
                                               .arg(path)});
    }
}

TEST(BackendConfig, ReadsUrlAndKeyFromTheFile) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("config.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"backendURL": "https://project.example.co/", "backendAnonKey": "key-123"})");
    file.close();
    const BackendConfig config = BackendConfig::load(file.fileName());
    ASSERT_TRUE(config.isConfigured());
    // The trailing slash written in the file is gone after loading, so the stored URL ends at the
    // host.
    EXPECT_EQ(config.backendURL.toString(), QStringLiteral("https://project.example.co"));
    EXPECT_EQ(config.backendAnonKey, QStringLiteral("key-123"));
}

TEST(BackendConfig, UnusableContentsFallBackToNoBackendWithOneLogLine) {
    struct Case {
        const char *json;
        bool logs;
    };
    // Malformed, wrongly typed or unsafe URLs log exactly one line; an empty URL or an empty
    // object count as not configured and stay quiet, like a missing file.
    const Case cases[] = {
        {"not json", true},
        {"[1, 2]", true},
        {R"({"backendURL": 42})", true},
        {R"({"backendURL": "ftp://example.org"})", true},
        {R"({"backendURL": "http://backend.example.org"})", true}, // tokens in clear over the network
        {R"({"backendURL": "https://user:pw@example.org"})", true},
        {R"({"backendURL": ""})", false},
        {R"({})", false},
    };
    for (const Case &c : cases) {
        test::LogCapture log;
        const BackendConfig config = BackendConfig::fromJson(c.json, QStringLiteral("config.json"));
        EXPECT_FALSE(config.isConfigured()) << c.json;
        EXPECT_EQ(log.lines().size(), c.logs ? 1 : 0) << c.json;
    }
}

TEST(BackendConfig, PlainHttpIsAcceptedOnlyForThisMachine) {
    // Loopback reached three ways, by IPv4 address, by name and by IPv6 literal, each with a port.
    for (const char *url : {"http://127.0.0.1:54321", "http://localhost:8000", "http://[::1]:9000"}) {
        const QByteArray json = QByteArray(R"({"backendURL": ")") + url + R"(", "backendAnonKey": "k"})";
        EXPECT_TRUE(BackendConfig::fromJson(json, QStringLiteral("config.json")).isConfigured()) << url;
    }
}
