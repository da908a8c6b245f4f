#include "json_syntax.h"
#include "platform/browser_bridge.h"
#include "platform/linux/browser_bridge_server.h"
#include "platform/linux/native_host_manifests.h"
#include "support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

namespace halvane {
namespace {

QByteArray frame(const QByteArray &json) {
    const quint32 length = static_cast<quint32>(json.size());
    return QByteArray(reinterpret_cast<const char *>(&length), 4) + json;
}

// The real host program between a pretend browser (its standard input and output) and the real bridge socket.
class BrowserHost : public ::testing::Test {
protected:
    BrowserHost() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        host.setProcessEnvironment(env);
        host.setProgram(QStringLiteral(HALVANE_BROWSER_HOST));
    }

    QString socketPath() const { return runtime.path() + QStringLiteral("/halvane/browser-bridge.socket"); }

    // The next message the host gives the browser.
    std::optional<QJsonObject> readMessage() {
        quint32 length = 0;
        if (!QTest::qWaitFor([&] { return host.bytesAvailable() >= 4; }, 5000) ||
            host.read(reinterpret_cast<char *>(&length), 4) != 4)
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return host.bytesAvailable() >= length; }, 5000))
            return std::nullopt;
        return QJsonDocument::fromJson(host.read(length)).object();
    }

    test::LogCapture log;
    QTemporaryDir runtime;
    BrowserBridge bridge;
    QProcess host;
};

TEST_F(BrowserHost, WaitsForTheAppThenRelaysBothWaysAndEndsWithItsInput) {
    host.setArguments({QStringLiteral("/home/u/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json"),
                       QLatin1String(BrowserBridge::kFirefoxAddonId)});
    host.start();
    ASSERT_TRUE(host.waitForStarted());
    // The app starts after the browser: the host keeps trying.
    QTest::qWait(300);
    BrowserBridgeServer server(bridge, socketPath());
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isConnected(BrowserFamily::firefox); }, 5000));

    // The app's first request is the whole state.
    const std::optional<QJsonObject> request = readMessage();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->value(QStringLiteral("cmd")).toString(), QStringLiteral("state"));

    // An over-long message is skipped whole; a pretty-printed answer still arrives as one line.
    host.write(frame(QByteArray(BrowserBridge::kMaxLineBytes + 10, ' ')));
    const QByteArray answer =
        QJsonDocument(QJsonObject{{QStringLiteral("id"), request->value(QStringLiteral("id"))},
                                  {QStringLiteral("ok"), true},
                                  {QStringLiteral("state"),
                                   QJsonDocument::fromJson(R"({"front":3,"windows":[{"id":3,"focused":true,
             "tabs":[{"id":8,"url":"https://docs.test/a"}]}]})")
                                       .object()}})
            .toJson(QJsonDocument::Indented);
    host.write(frame(answer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.profiles(BrowserFamily::firefox).isEmpty(); }, 5000));
    const BrowserBridge::Profile *profile = bridge.profiles(BrowserFamily::firefox).first();
    EXPECT_EQ(profile->windows, (QList<BrowserWindow>{{3, {{8, QStringLiteral("https://docs.test/a")}}}}));

    bridge.navigate(profile->connection, 8, QStringLiteral("https://landing.test/"));
    const std::optional<QJsonObject> navigate = readMessage();
    ASSERT_TRUE(navigate);
    EXPECT_EQ(navigate->value(QStringLiteral("tabId")).toInteger(), 8);

    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(5000)) << "the browser closed the host's input";
    EXPECT_EQ(host.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.isConnected(BrowserFamily::firefox); }, 5000));
}

TEST_F(BrowserHost, AConnectionFromAnotherCallerIsRefused) {
    BrowserBridgeServer server(bridge, socketPath());
    ASSERT_TRUE(server.listen());
    host.setArguments({QStringLiteral("chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/")});
    host.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.contains(
                QStringLiteral("⚠️ Browser bridge: refused a connection that is not from the Halvane extension"));
        },
        5000));
    EXPECT_EQ(bridge.connectionCount(), 0);
    host.closeWriteChannel();
    EXPECT_TRUE(host.waitForFinished(5000));
}

// XDG_RUNTIME_DIR is shared by all of a user's logins: the host of a browser on another desktop is turned away.
TEST_F(BrowserHost, AHostOfAnotherLoginSessionIsRefused) {
    BrowserBridgeServer server(bridge, socketPath());
    DesktopSession::Evidence ours;
    ours.displays = DesktopSession::Displays{QStringLiteral(":130"), {}}; // the display decides, whatever else
    server.setDesktopSession(DesktopSession(ours));
    ASSERT_TRUE(server.listen());
    const auto startOn = [&](const QString &display) {
        QProcessEnvironment env = host.processEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display);
        host.setProcessEnvironment(env);
        host.setArguments({QStringLiteral("/home/u/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json"),
                           QLatin1String(BrowserBridge::kFirefoxAddonId)});
        host.start();
        return host.waitForStarted();
    };

    // Started by a browser on another display.
    ASSERT_TRUE(startOn(QStringLiteral(":131")));
    const QString refused =
        QStringLiteral("⚠️ Browser bridge: refused a connection from another login session (pid %1)")
            .arg(host.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(refused); }, 5000)) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(bridge.connectionCount(), 0);
    host.kill();
    host.waitForFinished(3000);

    // Started by a browser on ours.
    ASSERT_TRUE(startOn(QStringLiteral(":130.0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isConnected(BrowserFamily::firefox); }, 5000));
    host.closeWriteChannel();
    EXPECT_TRUE(host.waitForFinished(5000));
}

TEST(NativeHostManifests, AreWrittenForTheBrowsersFoundAndPinnedToOurIds) {
    QTemporaryDir home;
    NativeHostManifests::UserFolders folders{home.path(), home.path() + QStringLiteral("/.config"), {}};
    QDir(home.path()).mkpath(QStringLiteral(".config/chromium"));
    QDir(home.path()).mkpath(QStringLiteral(".mozilla"));
    const auto written = NativeHostManifests::writeForUser(folders, QStringLiteral("/opt/h/halvane-browser-host"));
    QStringList names;
    for (const auto &b : written)
        names << b.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chromium"), QStringLiteral("Firefox")}));

    QFile chromium(home.path() +
                   QStringLiteral("/.config/chromium/NativeMessagingHosts/com.halvane.browser_bridge.json"));
    ASSERT_TRUE(chromium.open(QIODevice::ReadOnly));
    const QJsonObject c = QJsonDocument::fromJson(chromium.readAll()).object();
    EXPECT_EQ(c.value(QStringLiteral("path")).toString(), QStringLiteral("/opt/h/halvane-browser-host"));
    EXPECT_EQ(c.value(QStringLiteral("allowed_origins")).toArray().first().toString(),
              QStringLiteral("chrome-extension://almhbnlkeakpdkahdgdebfjkhbdmmhlk/"));
    QFile firefox(home.path() + QStringLiteral("/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json"));
    ASSERT_TRUE(firefox.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(firefox.readAll()).object().value(QStringLiteral("allowed_extensions")),
              QJsonArray{QStringLiteral("tabs@halvane.app")});
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config/google-chrome"))) << "not found, not made";
}

} // namespace
} // namespace halvane

namespace halvane {
namespace {

TEST(BrowserHostJson, OnlyOneWholeJsonObjectGoesToTheBrowser) {
    const struct {
        const char *line;
        bool passes;
    } cases[] = {
        {R"({"id":1,"cmd":"state"})", true},
        {R"( {"a":[1,-2.5e3,true,false,null,{"b":"\u00e9\n"}]} )", true},
        {"{}", true},
        {"[1,2]", false},
        {R"("text")", false},
        {R"({"a":1} {"b":2})", false},
        {R"({"a":1,})", false},
        {R"({"a":01})", false},
        {R"({"a":"unterminated})", false},
        {"{\"a\":\"raw\x01control\"}", false},
        {R"({"a":"\x"})", false},
        {R"({"a":tru})", false},
        {R"({'a':1})", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host::isJsonObject(c.line), c.passes) << c.line;
    // Nesting beyond the limit is refused rather than followed.
    EXPECT_TRUE(host::isJsonObject(std::string(10, '[').insert(0, "{\"a\":") + std::string(10, ']') + "}"));
    EXPECT_FALSE(host::isJsonObject(std::string(100, '[').insert(0, "{\"a\":") + std::string(100, ']') + "}"));
}

} // namespace
} // namespace halvane
