/*
 * Runs the real browser host program between a pretend browser, driven through the QProcess's
 * standard input and output in length-prefixed frames, and an app: either the real
 * BrowserBridgeServer or RawApp, a hand-made Unix socket that trades newline-ended lines. The
 * fixtures point XDG_RUNTIME_DIR at a private temporary folder, so the host looks for the app's
 * socket there. The tests cover waiting for the app, relaying both ways, refusing foreign callers,
 * sessions and sockets, size limits and queue bounds in each direction, and flushing at end of
 * input. Further tests check the native messaging manifests written for each browser found, and
 * host::isJsonObject, which decides which lines from the app may go to the browser.
 */
#include "json_syntax.h"
#include "platform/browser_bridge.h"
#include "platform/linux/browser_bridge_server.h"
#include "platform/linux/native_host_manifests.h"
#include "support/fake_browser_extension.h"
#include "support/log_capture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace halvane {
namespace {

using test::FakeBrowserExtension;

// A frame as the browser writes it: a 4-byte length in this machine's byte order, followed by the
// JSON bytes.
QByteArray frame(const QByteArray &json) {
    const quint32 length = static_cast<quint32>(json.size());
    return QByteArray(reinterpret_cast<const char *>(&length), 4) + json;
}

// The real host program between a pretend browser (its standard input and output) and the real bridge socket.
class BrowserHost : public ::testing::Test {
protected:
    // The runtime folder is made owner-only and handed to the host as XDG_RUNTIME_DIR, so the host
    // looks for socketPath() there. Each test sets its own arguments.
    BrowserHost() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        host.setProcessEnvironment(env);
        host.setProgram(QStringLiteral(HALVANE_BROWSER_HOST));
    }

    // The same path that BrowserBridgeServer and RawApp are given, so the host and the app meet
    // there.
    QString socketPath() const { return runtime.path() + QStringLiteral("/halvane/browser-bridge.socket"); }

    // One more host, as a Chromium-family browser starts it, for tests that go through several.
    void startAnother(QProcess &other) const {
        // Copies the fixture host's environment and program, so the new host finds the same
        // runtime folder. The caller still has to wait for it to start.
        other.setProcessEnvironment(host.processEnvironment());
        other.setProgram(host.program());
        other.setArguments(FakeBrowserExtension::chromiumCaller());
        other.start();
    }

    // The next message the host gives the browser.
    std::optional<QJsonObject> readMessage() {
        // Waits up to five seconds for the 4-byte length and then up to five more for the body. A
        // timeout or short read gives nullopt, and a body that is not a JSON object yields an
        // empty object.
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
    // A Firefox manifest path and the add-on id, as Firefox starts a host, so the bridge counts
    // the connection as Firefox.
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
    // The profile appears only after the answer is read, so waiting for it also shows that the
    // skipped frame did not hold up the next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.profiles(BrowserFamily::firefox).isEmpty(); }, 5000));
    const BrowserBridge::Profile *profile = bridge.profiles(BrowserFamily::firefox).first();
    EXPECT_EQ(profile->windows, (QList<BrowserWindow>{{3, {{8, QStringLiteral("https://docs.test/a")}}}}));

    // A command from the app's side travels back through the host to the browser as a frame, with
    // the tab id intact.
    bridge.navigate(profile->connection, 8, QStringLiteral("https://landing.test/"));
    const std::optional<QJsonObject> navigate = readMessage();
    ASSERT_TRUE(navigate);
    EXPECT_EQ(navigate->value(QStringLiteral("tabId")).toInteger(), 8);

    // Closing standard input is how a browser ends its host. The host must exit with 0, and the
    // bridge must then drop the Firefox connection.
    host.closeWriteChannel();
    ASSERT_TRUE(host.waitForFinished(5000)) << "the browser closed the host's input";
    EXPECT_EQ(host.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridge.isConnected(BrowserFamily::firefox); }, 5000));
}

TEST_F(BrowserHost, AConnectionFromAnotherCallerIsRefused) {
    BrowserBridgeServer server(bridge, socketPath());
    ASSERT_TRUE(server.listen());
    // A caller naming another extension than the fake one. The bridge logs the refusal and keeps
    // no connection, and the host ends once its input closes.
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
    // The server's own session is described by display :130 alone. The host's DISPLAY is what gets
    // compared: :131 is another session, and :130.0, the same display with a screen number, is
    // accepted.
    DesktopSession::Evidence ours;
    ours.displays = DesktopSession::Displays{QStringLiteral(":130"), {}}; // the display decides, whatever else
    server.setDesktopSession(DesktopSession(ours));
    ASSERT_TRUE(server.listen());
    const auto startOn = [&](const QString &display) {
        QProcessEnvironment env = host.processEnvironment();
        // WAYLAND_DISPLAY is removed, so only DISPLAY describes the host's session.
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
    // The logged pid is the host's own, so the server knows which process is on the other end of
    // the socket.
    const QString refused =
        QStringLiteral("⚠️ Browser bridge: refused a connection from another login session (pid %1)")
            .arg(host.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(refused); }, 5000)) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(bridge.connectionCount(), 0);
    // The refused host is killed and reaped, and the same QProcess is started again on the other
    // display.
    host.kill();
    host.waitForFinished(3000);

    // Started by a browser on ours.
    ASSERT_TRUE(startOn(QStringLiteral(":130.0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isConnected(BrowserFamily::firefox); }, 5000));
    host.closeWriteChannel();
    EXPECT_TRUE(host.waitForFinished(5000));
}

// A pretend app on the host's socket that reads and writes raw lines, and reads only when the test says so.
class RawApp {
public:
    // Closes whichever descriptors were opened; -1 marks one that never was.
    ~RawApp() {
        for (const int fd : {m_peer, m_listener})
            if (fd >= 0)
                ::close(fd);
    }

    // Binds and listens on path with a backlog of 4, and chmod 0777 lets any user connect, as the
    // test that runs the host as another user needs. Any failing step gives false and leaves the
    // descriptor to the destructor. bind fails if the path already exists.
    bool listen(const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()) + 1);
        return m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
               ::chmod(name.constData(), 0777) == 0 && ::listen(m_listener, 4) == 0;
    }
    // Waits up to ms for a pending connection, then accepts it into m_peer. A timeout gives false,
    // which the tests use to show the host did not connect.
    bool accept(int ms) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_peer >= 0;
    }
    // Every whole line that arrives within `ms`, stopping early once there are `count`.
    QList<QByteArray> lines(int count, int ms) {
        QElapsedTimer timer;
        timer.start();
        QList<QByteArray> out;
        for (;;) {
            qsizetype end;
            // Buffered lines are taken first. A partial line, or any line beyond count, stays in
            // m_buffer for the next call.
            while (out.size() < count && (end = m_buffer.indexOf('\n')) >= 0) {
                out << m_buffer.left(end);
                m_buffer.remove(0, end + 1);
            }
            // The time left is recomputed on each turn. Once it runs out, the lines gathered so
            // far are returned, possibly fewer than count.
            const int left = ms - static_cast<int>(timer.elapsed());
            if (out.size() >= count || left <= 0)
                return out;
            pollfd p{m_peer, POLLIN, 0};
            // A poll timeout or error loops back, and the next turn returns if no time is left.
            if (::poll(&p, 1, left) <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::recv(m_peer, chunk, sizeof chunk, 0);
            // End of stream or an error ends the wait at once with the lines gathered so far.
            if (n <= 0)
                return out;
            m_buffer.append(chunk, n);
        }
    }
    // Only the peer is closed; the listener stays open, and the host sees its app end go away.
    void closePeer() {
        ::close(m_peer);
        m_peer = -1;
    }
    // Sends all of bytes, looping over partial sends. MSG_NOSIGNAL makes a closed peer give false
    // instead of raising SIGPIPE.
    bool send(const QByteArray &bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n =
                ::send(m_peer, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    QByteArray m_buffer;
};

// A JSON object of exactly `size` bytes.
QByteArray objectOfSize(qsizetype size, char fill = 'x') {
    // The wrapper {"pad":""} is 10 bytes, so size must be at least 10; objectOfSize(20) holds 10
    // fill bytes.
    return "{\"pad\":\"" + QByteArray(size - 10, fill) + "\"}";
}

// The real host between a pretend browser and a pretend app, both driven byte by byte.
class HostRelay : public BrowserHost {
protected:
    // Chromium-style arguments, so the host's hello names a Chromium caller.
    HostRelay() { host.setArguments(FakeBrowserExtension::chromiumCaller()); }

    // Prepares the private folder, listens with RawApp, starts the host, and waits for its
    // connection and its first line, the hello. Returns true only if all of these happen.
    bool startConnected() {
        if (!BrowserBridgeServer::preparePrivateFolder(runtime.path() + QStringLiteral("/halvane")) ||
            !app.listen(socketPath()))
            return false;
        host.start();
        return host.waitForStarted() && app.accept(5000) && app.lines(1, 5000).size() == 1;
    }
    // Writes to the host's input and waits until the pipe has taken everything, or until a
    // five-second wait fails.
    void toHost(const QByteArray &bytes) {
        host.write(bytes);
        while (host.bytesToWrite() > 0 && host.waitForBytesWritten(5000)) {
        }
    }
    // The next message the host gives the browser, as it came.
    std::optional<QByteArray> readFrame(int ms = 5000) {
        quint32 length = 0;
        if (!QTest::qWaitFor([&] { return host.bytesAvailable() >= 4; }, ms) ||
            host.read(reinterpret_cast<char *>(&length), 4) != 4)
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return host.bytesAvailable() >= length; }, ms))
            return std::nullopt;
        return host.read(length);
    }
    // Standard error is read piece by piece, so m_errors keeps everything seen so far, and counts
    // taken across several calls see all of it.
    QString errors() {
        m_errors += host.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }
    // Closing the input lets the host end by itself; one still running after five seconds is
    // killed.
    void TearDown() override {
        host.closeWriteChannel();
        if (!host.waitForFinished(5000))
            host.kill();
    }

    RawApp app;

private:
    QByteArray m_errors;
};

TEST_F(HostRelay, ABrowserMessageOverTheLimitIsSkippedWholeAndTheNextIsRelayed) {
    ASSERT_TRUE(startConnected());
    const qsizetype max = BrowserBridge::kMaxLineBytes;
    // Frames of max bytes, max+1, a small one, 3*max and another small one. Only the frame at the
    // limit and the two small ones may reach the app.
    const QByteArray atLimit = objectOfSize(max, 'a');
    // The skipped message ends inside the piece that carries the next one.
    toHost(frame(atLimit) + frame(objectOfSize(max + 1, 'b')) + frame("{\"n\":3}") + frame(objectOfSize(3 * max, 'c')) +
           frame("{\"n\":5}"));
    // In order: anything let through would come before the last.
    EXPECT_EQ(app.lines(3, 10000), (QList<QByteArray>{atLimit, "{\"n\":3}", "{\"n\":5}"}));
    // Two frames went over the limit, yet the warning appears once.
    EXPECT_EQ(errors().count(QStringLiteral("dropped a browser message over the size limit")), 1);
}

TEST_F(HostRelay, OnlyOneJsonObjectWithinTheLimitGoesFromTheAppToTheBrowser) {
    ASSERT_TRUE(startConnected());
    const qsizetype max = BrowserBridge::kMaxLineBytes;
    const QByteArray atLimit = objectOfSize(max, 'a');
    // Only whole JSON objects up to kMaxLineBytes may pass. The array, the string, the two objects
    // on one line, and both over-long lines (one 60000 bytes past the limit) are all held back.
    const QByteArray lines = "[1,2]\n\"text\"\n{\"a\":1} {\"b\":2}\n{\"n\":4}\n" + atLimit + '\n' +
                             objectOfSize(max + 1, 'b') + '\n' + objectOfSize(max + 60000, 'c') + "\n{\"n\":8}\n";
    // The browser reads while the app writes: the host blocks on a full pipe.
    std::atomic<bool> written = false;
    // Sending from a thread matters because the host stops reading the socket while its output to
    // the browser is full; a send on this thread would block the very reads that drain it.
    std::thread writer([&] {
        app.send(lines);
        written = true;
    });
    // In order: anything let through would come before the last.
    QList<QByteArray> frames;
    // Reads the first three frames, stopping if one fails to arrive in ten seconds.
    while (frames.size() < 3)
        if (const std::optional<QByteArray> f = readFrame(10000))
            frames << *f;
        else
            break;
    // Whatever else comes is read too, so the writer can finish.
    while (!written && QTest::qWaitFor([&] { return host.bytesAvailable() > 0 || written; }, 10000))
        host.readAll();
    writer.join();
    EXPECT_EQ(frames, (QList<QByteArray>{"{\"n\":4}", atLimit, "{\"n\":8}"}));
    // Three lines were not objects, yet they produce one warning; likewise, the two over-long
    // lines produce one warning.
    EXPECT_EQ(errors().count(QStringLiteral("skipped a line from Halvane that is not a JSON object")), 1);
    EXPECT_EQ(errors().count(QStringLiteral("dropped a line from Halvane over the size limit")), 1);
}

TEST_F(HostRelay, WhileTheAppDoesNotReadTheQueueIsBoundedAndTheDropIsLoggedOnce) {
    ASSERT_TRUE(startConnected());
    constexpr int sent = 20;
    QByteArray frames;
    // Twenty frames, each a million-byte object with its own fill letter, so each relayed line
    // shows which frame it was.
    for (int i = 0; i < sent; ++i)
        frames += frame(objectOfSize(1000 * 1000, static_cast<char>('a' + i)));
    toHost(frames);
    // The app reads nothing until the host has noticed that it is not reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors().contains(QStringLiteral("Halvane is not reading")); }, 10000));

    // Eight of them fill the host's 8 MiB (the socket holds less than one more); the rest were dropped, so what
    // comes next follows them at once.
    const QList<QByteArray> relayed = app.lines(8, 5000);
    ASSERT_EQ(relayed.size(), 8);
    for (int i = 0; i < relayed.size(); ++i)
        EXPECT_EQ(relayed[i], objectOfSize(1000 * 1000, static_cast<char>('a' + i))) << i;
    // A frame sent after the drop arrives next, which shows the twelve dropped frames are gone
    // rather than still queued.
    toHost(frame("{\"n\":1}"));
    EXPECT_EQ(app.lines(1, 5000), QList<QByteArray>{"{\"n\":1}"});
    // Twelve frames were dropped, yet the warning appears once.
    EXPECT_EQ(errors().count(QStringLiteral("Halvane is not reading; dropped browser messages")), 1);
}

// A browser writes its last messages and closes the host's input at once: they still reach the app. The race
// between the host's last read and its next write to the app is lost only now and then, hence several rounds.
TEST_F(BrowserHost, MessagesWrittenJustBeforeTheInputClosesAllReachTheApp) {
    // The folder is prepared once. Each round unlinks the previous round's socket file, because
    // bind fails on an existing path.
    ASSERT_TRUE(BrowserBridgeServer::preparePrivateFolder(runtime.path() + QStringLiteral("/halvane")));
    const QList<QByteArray> messages = {"{\"n\":1}", "{\"n\":2}", objectOfSize(70000, 'a'), "{\"n\":4}"};
    QByteArray frames;
    for (const QByteArray &m : messages)
        frames += frame(m);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        ::unlink(QFile::encodeName(socketPath()).constData());
        RawApp app;
        ASSERT_TRUE(app.listen(socketPath()));
        QProcess relay;
        startAnother(relay);
        ASSERT_TRUE(relay.waitForStarted());
        // All frames go into the pipe and the input is closed before the test even accepts the
        // connection. The host must still connect and deliver everything it has read.
        relay.write(frames);
        while (relay.bytesToWrite() > 0 && relay.waitForBytesWritten(5000)) {
        }
        relay.closeWriteChannel();
        ASSERT_TRUE(app.accept(5000));
        // The hello, then every message; the host ends once its input is closed and the queue is written.
        const QList<QByteArray> lines = app.lines(1 + static_cast<int>(messages.size()), 10000);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.first().startsWith(R"({"type":"hello")"));
        // Every message arrives in order, right after the hello.
        EXPECT_EQ(lines.mid(1), messages);
        ASSERT_TRUE(relay.waitForFinished(10000));
        // The host exits with 0 once its input is closed and the queue is written.
        EXPECT_EQ(relay.exitCode(), 0);
    }
}

// What is queued at the end is written only as long as the app takes it: an app that is gone, or one that reads
// nothing, does not keep the host running.
TEST_F(BrowserHost, AtTheEndTheHostDoesNotWaitForAnAppThatTakesNothing) {
    ASSERT_TRUE(BrowserBridgeServer::preparePrivateFolder(runtime.path() + QStringLiteral("/halvane")));
    // More than the socket holds, so some of it waits in the host.
    QByteArray frames;
    for (int i = 0; i < 6; ++i)
        frames += frame(objectOfSize(1000 * 1000, static_cast<char>('a' + i)));
    // Two rounds. In one, the app closes its end, so the host's writes fail. In the other, the app
    // stays connected but reads nothing. Either way the host must exit with 0 within a minute.
    for (const bool appCloses : {true, false}) {
        SCOPED_TRACE(appCloses ? "the app closed its end" : "the app reads nothing");
        ::unlink(QFile::encodeName(socketPath()).constData());
        RawApp app;
        ASSERT_TRUE(app.listen(socketPath()));
        QProcess relay;
        startAnother(relay);
        ASSERT_TRUE(relay.waitForStarted());
        ASSERT_TRUE(app.accept(5000));
        // The hello is read first, so the accepted connection is known to be the host's before any
        // frames are sent.
        ASSERT_EQ(app.lines(1, 5000).size(), 1);
        relay.write(frames);
        while (relay.bytesToWrite() > 0 && relay.waitForBytesWritten(5000)) {
        }
        if (appCloses)
            app.closePeer();
        relay.closeWriteChannel();
        ASSERT_TRUE(relay.waitForFinished(60000));
        EXPECT_EQ(relay.exitCode(), 0);
    }
}

TEST_F(HostRelay, TheHostWaitsWhileTheRuntimeFolderIsNotPrivate) {
    const QString folder = runtime.path() + QStringLiteral("/halvane");
    ASSERT_TRUE(BrowserBridgeServer::preparePrivateFolder(folder));
    ASSERT_TRUE(app.listen(socketPath()));
    // Open to the group only: still not private.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
    host.start();
    ASSERT_TRUE(host.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return errors().contains(
                QStringLiteral("waiting for Halvane (its runtime folder is missing or not private)"));
        },
        5000));
    EXPECT_FALSE(app.accept(1500)) << "it must not reach a socket others could have put there";

    // Once the folder is private, the host's next attempt connects and sends its hello, so it
    // keeps checking rather than giving up.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_TRUE(app.accept(5000));
    const QList<QByteArray> hello = app.lines(1, 5000);
    ASSERT_EQ(hello.size(), 1);
    EXPECT_TRUE(hello.first().startsWith(R"({"type":"hello")"));
}

TEST_F(HostRelay, AnAppSocketOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the host as another user";
    // The host runs as nobody in nobody's runtime folder; the socket there is root's.
    constexpr uid_t nobody = 65534;
    const QString folder = runtime.path() + QStringLiteral("/halvane");
    // The host runs as nobody, so the runtime folder and the halvane folder inside it are handed
    // to nobody at mode 0700.
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString &path : {runtime.path(), folder}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
    }
    ASSERT_TRUE(app.listen(socketPath()));
    // Runs in the child after fork and before exec. It drops supplementary groups, then sets the
    // gid, then the uid; the uid comes last because afterwards the gid could no longer be changed.
    // Exit code 97 marks a failed switch.
    host.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(97);
    });
    host.start();
    ASSERT_TRUE(host.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return errors().contains(QStringLiteral("refused a socket that belongs to another user")); }, 5000))
        << errors().toStdString();
    ASSERT_TRUE(app.accept(1000)) << "it connected, then looked at who listens";
    EXPECT_EQ(app.lines(1, 1500), QList<QByteArray>{}) << "and told it nothing";
    // The refused socket does not end the host.
    EXPECT_EQ(host.state(), QProcess::Running);
}

TEST(NativeHostManifests, AreWrittenForTheBrowsersFoundAndPinnedToOurIds) {
    QTemporaryDir home;
    // The folders, in order: home, the config folder, the folders searched for browser programs,
    // and a root under which system paths are looked up.
    NativeHostManifests::UserFolders folders{home.path(), home.path() + QStringLiteral("/.config"), {}, home.path() + QStringLiteral("/system")};
    // Only Chromium's config folder and .mozilla exist, so only those two browsers are found, and
    // they are returned in that order.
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
    // The Chromium manifest lists one extension origin under allowed_origins; the Firefox one
    // lists the add-on id under allowed_extensions.
    EXPECT_EQ(c.value(QStringLiteral("allowed_origins")).toArray().first().toString(),
              QStringLiteral("chrome-extension://almhbnlkeakpdkahdgdebfjkhbdmmhlk/"));
    QFile firefox(home.path() + QStringLiteral("/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json"));
    ASSERT_TRUE(firefox.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(firefox.readAll()).object().value(QStringLiteral("allowed_extensions")),
              QJsonArray{QStringLiteral("tabs@halvane.app")});
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config/google-chrome"))) << "not found, not made";
}

TEST(NativeHostManifests, ABrowserFoundByItsProgramGetsOneAndAnOldHostPathIsRewritten) {
    QTemporaryDir home;
    const QString bin = home.path() + QStringLiteral("/bin");
    // This time bin is the one folder searched for browser programs.
    NativeHostManifests::UserFolders folders{home.path(), home.path() + QStringLiteral("/.config"), {bin}, home.path() + QStringLiteral("/system")};
    QDir(home.path()).mkpath(QStringLiteral("bin"));
    const auto program = [&](const QString &name, QFile::Permissions permissions) {
        QFile file(bin + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(permissions);
    };
    // A browser can also be found by an executable in a program folder: brave-browser and
    // firefox-esr count, and vivaldi, lacking the execute bit, does not.
    program(QStringLiteral("brave-browser"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    program(QStringLiteral("firefox-esr"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    program(QStringLiteral("vivaldi"), QFile::ReadOwner | QFile::WriteOwner); // not a program
    // Chromium was used here, and its manifest still names where the host was before.
    const QString chromium =
        home.path() + QStringLiteral("/.config/chromium/NativeMessagingHosts/com.halvane.browser_bridge.json");
    QDir(home.path()).mkpath(QStringLiteral(".config/chromium/NativeMessagingHosts"));
    {
        QFile old(chromium);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // An existing manifest that names the host's old path.
        old.write(
            NativeHostManifests::manifest(BrowserFamily::chromium, QStringLiteral("/opt/old/halvane-browser-host")));
    }

    const QString host = QStringLiteral("/opt/new/halvane-browser-host");
    QStringList names;
    for (const auto &b : NativeHostManifests::writeForUser(folders, host))
        names << b.name;
    // Chromium is found by its folder, Brave by its program, and Firefox by firefox-esr even
    // though no .mozilla folder exists.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chromium"), QStringLiteral("Brave"), QStringLiteral("Firefox")}));
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Each file now equals manifest() for its family and the new host path, so the old path has
    // been rewritten.
    EXPECT_EQ(read(chromium), NativeHostManifests::manifest(BrowserFamily::chromium, host));
    EXPECT_EQ(read(home.path() +
                   QStringLiteral(
                       "/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts/com.halvane.browser_bridge.json")),
              NativeHostManifests::manifest(BrowserFamily::chromium, host));
    EXPECT_EQ(read(home.path() + QStringLiteral("/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json")),
              NativeHostManifests::manifest(BrowserFamily::firefox, host));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.config/vivaldi")));

    // Up to date, a manifest is left as it is.
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(QFile::encodeName(chromium).constData(), &before), 0);
    NativeHostManifests::writeForUser(folders, host);
    ASSERT_EQ(::stat(QFile::encodeName(chromium).constData(), &after), 0);
    // Comparing inode numbers catches a rewrite that replaces the file with a new one even when
    // the contents are equal.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(NativeHostManifests, NoneWhereThePackageServesTheBrowserAndOursNamingAMissingProgramGo) {
    QTemporaryDir home;
    QTemporaryDir root;
    // Here the root for system paths is a separate temporary folder, under which the package's
    // files are made.
    NativeHostManifests::UserFolders folders{home.path(), home.path() + QStringLiteral("/.config"), {}, root.path()};
    const auto write = [](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The package: its host program and its manifest for Chromium (and none for Firefox).
    const QString packaged = QStringLiteral("/usr/lib/halvane/halvane-browser-host");
    write(root.path() + packaged, "#!/bin/sh\n");
    // Owner read and execute, so the packaged host counts as a program.
    QFile::setPermissions(root.path() + packaged, QFile::ReadOwner | QFile::ExeOwner);
    write(root.path() + QStringLiteral("/etc/chromium/native-messaging-hosts/com.halvane.browser_bridge.json"),
          NativeHostManifests::manifest(BrowserFamily::chromium, packaged));
    QDir(home.path()).mkpath(QStringLiteral(".config/chromium"));
    QDir(home.path()).mkpath(QStringLiteral(".mozilla"));
    write(root.path() + QStringLiteral("/etc/opt/chrome/native-messaging-hosts/com.halvane.browser_bridge.json"),
          NativeHostManifests::manifest(BrowserFamily::chromium, packaged));
    // Left from a build since deleted: ours for Google Chrome.
    const QString chrome =
        home.path() + QStringLiteral("/.config/google-chrome/NativeMessagingHosts/com.halvane.browser_bridge.json");
    // Our own manifest for Google Chrome, naming a host program that does not exist.
    write(chrome, NativeHostManifests::manifest(BrowserFamily::chromium, QStringLiteral("/gone/halvane-browser-host")));

    const QString host = home.path() + QStringLiteral("/build/halvane-browser-host");
    QStringList names;
    for (const auto &b : NativeHostManifests::writeForUser(folders, host))
        names << b.name;
    // Only Firefox gets a user manifest: no Chromium file is written and the stale Chrome one is
    // removed.
    EXPECT_EQ(names, QStringList{QStringLiteral("Firefox")}) << "Chromium is served by the package's manifest";
    EXPECT_FALSE(QFileInfo::exists(
        home.path() + QStringLiteral("/.config/chromium/NativeMessagingHosts/com.halvane.browser_bridge.json")));
    EXPECT_FALSE(QFileInfo::exists(chrome)) << "ours, naming a program that is gone";
    // The first browser in browsers() is reported as served system-wide by the manifests under
    // root.
    EXPECT_TRUE(NativeHostManifests::servedSystemWide(NativeHostManifests::browsers().first(), folders));
}

} // namespace
} // namespace halvane

namespace halvane {
namespace {

// host::isJsonObject accepts a line only if, apart from JSON whitespace around it, it is exactly
// one JSON object. A trailing newline counts as whitespace and a vertical tab does not. Numbers
// must follow JSON's grammar exactly, and so must escapes and literals.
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
        // Numbers as JSON writes them, and nothing looser.
        {R"({"a":1.})", false},
        {R"({"a":1.e5})", false},
        {R"({"a":.5})", false},
        {R"({"a":-})", false},
        {R"({"a":+1})", false},
        {R"({"a":1e})", false},
        {R"({"a":1e+})", false},
        {R"({"a":-01})", false},
        {R"({"a":0x10})", false},
        {R"({"a":-0,"b":0.0,"c":1E-2,"d":12.5e+3})", true},
        {R"({"a":nul})", false},
        {R"({"a":true,})", false},
        {R"({"a" 1})", false},
        {R"({"a":[1,]})", false},
        {R"({"a":[1 2]})", false},
        {R"({1:2})", false},
        {"{\"a\":\"\\u12G4\"}", false},
        {"{\"a\":\"\\u12\"}", false},
        {"{\"a\":1}\n", true},
        {"{\"a\":1}\v", false},
    };
    // Each failure prints the line that was misjudged.
    for (const auto &c : cases)
        EXPECT_EQ(host::isJsonObject(c.line), c.passes) << c.line;
}

// `levels` containers, the outer object included.
std::string nested(int levels) {
    // For example, nested(3) is {"a":[[]]}: levels-1 brackets open and close inside the outer
    // object.
    return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(BrowserHostJson, NestingUpToTheDepthLimitPassesAndOneLevelMoreIsRefused) {
    // The default limit admits 64 levels and refuses 65. A second argument sets another limit,
    // here 3.
    EXPECT_TRUE(host::isJsonObject(nested(64)));
    EXPECT_FALSE(host::isJsonObject(nested(65)));
    EXPECT_TRUE(host::isJsonObject(nested(3), 3));
    EXPECT_FALSE(host::isJsonObject(nested(4), 3));
    // Objects count as arrays do.
    EXPECT_TRUE(host::isJsonObject(R"({"a":{"b":{}}})", 3));
    EXPECT_FALSE(host::isJsonObject(R"({"a":{"b":{"c":{}}}})", 3));
    // At 100000 levels the check must refuse rather than follow every bracket.
    EXPECT_FALSE(host::isJsonObject(nested(100000))) << "refused, not followed to the bottom";
}

} // namespace
} // namespace halvane
