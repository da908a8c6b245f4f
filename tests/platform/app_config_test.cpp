#include "platform/app_config.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvane {
namespace {

class AppConfigFile : public ::testing::Test {
protected:
    AppConfig loadWith(const QByteArray &contents) {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        return AppConfig::load(path());
    }
    QString path() const { return dir.filePath(QStringLiteral("config.json")); }

    QTemporaryDir dir;
    test::LogCapture log;
};

TEST_F(AppConfigFile, MissingFileGivesTheDocumentedDefaultsQuietly) {
    const AppConfig config = AppConfig::load(path());
    EXPECT_EQ(config.landingPageURL, QStringLiteral("https://example.com/"));
    EXPECT_TRUE(config.backendURL.isEmpty());
    EXPECT_TRUE(config.backendKey.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(AppConfigFile, ReadsEveryValue) {
    const AppConfig config = loadWith(R"({"landingPageURL": "https://focus.test/landing?src=halvane",
                                          "backendURL": "http://127.0.0.1:54321", "backendKey": "anon-key"})");
    EXPECT_EQ(config.landingPageURL, QStringLiteral("https://focus.test/landing?src=halvane"));
    EXPECT_EQ(config.backendURL, QStringLiteral("http://127.0.0.1:54321"));
    EXPECT_EQ(config.backendKey, QStringLiteral("anon-key"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(AppConfigFile, RefusesALandingPageThatIsNotAPlainWebAddress) {
    for (const char *bad : {"focus.test/landing", "/relative", "ftp://focus.test/", "javascript:alert(1)",
                            "https://focus.test/\\\" & do shell script \\\"rm\\\"", "https://focus.test/a\\\\b",
                            "https:///nohost", "https://focus.test/a b", ""}) {
        log.clear();
        const AppConfig config = loadWith(QByteArray(R"({"landingPageURL": ")") + bad + "\", \"backendKey\": \"k\"}");
        EXPECT_EQ(config.landingPageURL, QStringLiteral("https://example.com/")) << bad;
        EXPECT_EQ(config.backendKey, QStringLiteral("k"));
        ASSERT_EQ(log.lines().size(), 1) << bad;
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("⚠️ Configuration ")));
        EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("landingPageURL")));
        EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("\"k\"")));
    }
}

TEST_F(AppConfigFile, UnreadableContentFallsBackWithOneLogLine) {
    EXPECT_EQ(loadWith("{not json"), AppConfig{});
    EXPECT_EQ(
        log.lines(),
        QStringList{QStringLiteral("⚠️ Configuration %1 is not a JSON object; using the defaults").arg(path())});
    log.clear();
    const AppConfig config = loadWith(R"({"landingPageURL": 7, "backendURL": ["x"], "backendKey": null})");
    EXPECT_EQ(config, AppConfig{});
    EXPECT_EQ(log.lines().size(), 2);
}

} // namespace
} // namespace halvane
