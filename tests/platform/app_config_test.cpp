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
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(AppConfigFile, ReadsTheLandingPageBesideTheBackendKeys) {
    // The backend's keys live in the same file and are read by the backend configuration.
    const AppConfig config = loadWith(R"({"landingPageURL": "https://focus.test/landing?src=halvane",
                                          "backendURL": "http://127.0.0.1:54321", "backendAnonKey": "anon-key"})");
    EXPECT_EQ(config.landingPageURL, QStringLiteral("https://focus.test/landing?src=halvane"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(AppConfigFile, RefusesALandingPageThatIsNotAPlainWebAddress) {
    for (const char *bad : {"focus.test/landing", "/relative", "ftp://focus.test/", "javascript:alert(1)",
                            "https://focus.test/\\\" & do shell script \\\"rm\\\"", "https://focus.test/a\\\\b",
                            "https:///nohost", "https://focus.test/a b", ""}) {
        log.clear();
        const AppConfig config =
            loadWith(QByteArray(R"({"landingPageURL": ")") + bad + "\", \"backendAnonKey\": \"k\"}");
        EXPECT_EQ(config.landingPageURL, QStringLiteral("https://example.com/")) << bad;
        ASSERT_EQ(log.lines().size(), 1) << bad;
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("⚠️ Configuration ")));
        EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("landingPageURL")));
        EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("\"k\"")));
    }
}

TEST_F(AppConfigFile, TakesTermsAndPrivacyPagesOnlyOverHttps) {
    const AppConfig none = AppConfig::load(path());
    EXPECT_EQ(none.termsURL, QString());
    EXPECT_EQ(none.privacyURL, QString());

    const AppConfig good = loadWith(R"({"termsURL": "https://halvane.test/terms",
                                        "privacyURL": "HTTPS://halvane.test/privacy"})");
    EXPECT_EQ(good.termsURL, QStringLiteral("https://halvane.test/terms"));
    EXPECT_EQ(good.privacyURL, QStringLiteral("HTTPS://halvane.test/privacy"));
    EXPECT_TRUE(log.lines().isEmpty());

    for (const char *bad : {"http://halvane.test/terms", "file:///etc/passwd", "javascript:alert(1)", "/terms",
                            "https:///terms", "https://halvane.test/a b", "https://halvane.test/\n\u2028forged"}) {
        log.clear();
        const AppConfig config = loadWith(QByteArray(R"({"termsURL": ")") + bad + "\"}");
        EXPECT_EQ(config.termsURL, QString()) << bad;
        ASSERT_EQ(log.lines().size(), 1) << bad;
        EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("termsURL"))) << bad;
        EXPECT_FALSE(log.lines()[0].contains(QLatin1Char('\n'))) << bad;
        EXPECT_FALSE(log.lines()[0].contains(QChar(0x2028))) << bad;
    }
}

TEST_F(AppConfigFile, UnreadableContentFallsBackWithOneLogLine) {
    EXPECT_EQ(loadWith("{not json"), AppConfig{});
    EXPECT_EQ(
        log.lines(),
        QStringList{QStringLiteral("⚠️ Configuration %1 is not a JSON object; using the defaults").arg(path())});
    log.clear();
    const AppConfig config = loadWith(R"({"landingPageURL": 7})");
    EXPECT_EQ(config, AppConfig{});
    EXPECT_EQ(log.lines().size(), 1);
}

} // namespace
} // namespace halvane
