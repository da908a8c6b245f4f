#include "platform/app_config.h"
#include "platform/config_file_reader.h"
#include "support/log_capture.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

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
    static void loadWithBytes(const QString &path, const QByteArray &contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    QTemporaryDir dir;
    test::LogCapture log;
};

TEST_F(AppConfigFile, NoLandingPageNamedMeansTheAppsOwnPageQuietly) {
    // Empty: the tab controllers send blocked tabs to the page server's own page.
    EXPECT_EQ(AppConfig::load(path()).landingPageURL, QString());
    EXPECT_EQ(loadWith(R"({"landingPageURL": "", "backendAnonKey": "k"})").landingPageURL, QString());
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
                            "https:///nohost", "https://focus.test/a b"}) {
        log.clear();
        const AppConfig config =
            loadWith(QByteArray(R"({"landingPageURL": ")") + bad + "\", \"backendAnonKey\": \"k\"}");
        EXPECT_EQ(config.landingPageURL, QString()) << bad;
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

TEST_F(AppConfigFile, ARefusedAddressIsLoggedOnOneLineWithoutItsPassword) {
    loadWith(
        R"({"landingPageURL": "https://user:hunter2@focus.test/\n⚠️ Forged line", "termsURL": "http://a:b@x.test/"})");
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[0],
              QStringLiteral("⚠️ Configuration %1: landingPageURL \"https://focus.test/\\n⚠️ Forged "
                             "line\" refused (needs an absolute http or https address without quotes "
                             "or backslashes); using the app's own page")
                  .arg(path()));
    EXPECT_EQ(
        log.lines()[1],
        QStringLiteral("⚠️ Configuration %1: termsURL \"http://x.test/\" refused (needs an absolute https address)")
            .arg(path()));
}

// Only a small regular file is read; anything else is refused at once with one line and the defaults.
TEST_F(AppConfigFile, OnlyASmallRegularFileIsReadAndNothingBlocks) {
    const QByteArray good = R"({"landingPageURL": "https://focus.test/"})";
    const QString target = dir.filePath("real.json");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(good);
    }
    QByteArray atLimit = good;
    atLimit.append(ConfigFileReader::maxBytes - good.size(), ' ');

    const struct {
        const char *what;
        std::function<void(const QString &)> make;
        const char *problem; // empty: read
    } cases[] = {
        {"a link to a regular file", [&](const QString &p) { ASSERT_TRUE(QFile::link(target, p)); }, ""},
        {"exactly the limit", [&](const QString &p) { loadWithBytes(p, atLimit); }, ""},
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "it is not a regular file"},
        {"a link to /dev/zero", [](const QString &p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
         "it is not a regular file"},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkdir(p)); }, "it is a folder"},
        {"one byte over the limit", [&](const QString &p) { loadWithBytes(p, atLimit + ' '); },
         "it is larger than 262144 bytes"},
        {"a huge file",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(300LL * 1024 * 1024)); // sparse: no disk used
         },
         "it is larger than 262144 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        QDir(path()).removeRecursively();
        c.make(path());
        log.clear();
        const AppConfig config = AppConfig::load(path());
        if (*c.problem == 0) {
            EXPECT_EQ(config.landingPageURL, "https://focus.test/");
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_EQ(config, AppConfig{});
            EXPECT_EQ(log.lines(), QStringList{QStringLiteral("⚠️ Configuration %1 cannot be read (%2); using the "
                                                              "defaults")
                                                   .arg(path(), QLatin1String(c.problem))});
        }
    }
}

// A file can be longer than its size said when it was opened (it grows, or the kernel makes it up as /proc does):
// what is read past the limit refuses it, never a cut-short copy.
TEST(ConfigFileReader, AFileLongerThanTheLimitWhileBeingReadIsRefusedNotCutShort) {
    const QString grows = QStringLiteral("/proc/self/status"); // a regular file whose size reads as 0
    const ConfigFileReader::Result whole = ConfigFileReader::read(grows, 1024 * 1024);
    ASSERT_EQ(whole.status, ConfigFileReader::Result::Status::read);
    ASSERT_GT(whole.bytes.size(), 64);
    EXPECT_TRUE(whole.bytes.startsWith("Name:"));
    EXPECT_TRUE(whole.bytes.contains("\nPid:"));

    const ConfigFileReader::Result capped = ConfigFileReader::read(grows, 64);
    EXPECT_EQ(capped.status, ConfigFileReader::Result::Status::refused);
    EXPECT_EQ(capped.problem, QStringLiteral("it is larger than 64 bytes"));
    EXPECT_TRUE(capped.bytes.isEmpty());
}

TEST_F(AppConfigFile, ALandingPageLongerThanTheExtensionTakesIsRefusedWithALine) {
    const QString prefix = QStringLiteral("https://focus.test/landing?");
    const QString longest = prefix + QString(AppConfig::kMaxLandingPageURLChars - prefix.size(), QLatin1Char('a'));
    EXPECT_EQ(loadWith(R"({"landingPageURL": ")" + longest.toUtf8() + "\"}").landingPageURL, longest);
    EXPECT_TRUE(log.lines().isEmpty());

    const AppConfig config = loadWith(R"({"landingPageURL": ")" + longest.toUtf8() + "a\"}");
    EXPECT_EQ(config.landingPageURL, QString());
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("⚠️ Configuration %1: landingPageURL refused (longer than 8192 "
                                         "characters, which the browser extension does not open); "
                                         "using the app's own page")
                              .arg(path())});
    EXPECT_FALSE(AppConfig::isValidLandingPageURL(longest + QLatin1Char('a')));
}

} // namespace
} // namespace halvane
