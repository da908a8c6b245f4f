/*
 * Tests how BrowserBridgeServer guards and serves its local socket for browser hosts. The fixture
 * gives each test a temporary runtime folder set to 0700, with the server's own folder and socket
 * path beneath it, plus a BrowserBridge and a LogCapture whose lines are compared with the
 * server's warnings. listen() is refused when the folder grants group or others any access, is a
 * symlink, or has another owner. A peer of another user is dropped after connecting. Over-long
 * lines are discarded without losing the line that follows. A second server leaves a live socket
 * alone but takes over one that nobody answers on.
 */
#include "platform/browser_bridge.h"
#include "platform/linux/browser_bridge_server.h"
#include "support/fake_browser_extension.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvane {
namespace {

using ::testing::ElementsAre;

constexpr uid_t kNobody = 65534;

// The first line a Chromium-family host sends, naming the fake extension's caller, ended by a
// newline because the bridge reads whole lines.
QByteArray helloLine() {
    return "{\"type\":\"hello\",\"caller\":[\"" + test::FakeBrowserExtension::chromiumCaller().first().toUtf8() +
           "\"]}\n";
}

// The bridge's socket in a private runtime folder of its own.
class BridgeSocket : public ::testing::Test {
protected:
    // The runtime folder is made private, so the tests vary only the server's own folder beneath
    // it.
    BridgeSocket() { ::chmod(QFile::encodeName(runtime.path()).constData(), 0700); }

    QString folder() const { return runtime.path() + QStringLiteral("/halvane"); }
    QString socketPath() const { return folder() + QStringLiteral("/browser-bridge.socket"); }
    // The exact warning that listen() logs when it refuses the folder; the tests require it to be
    // the only log line.
    QString notPrivate() const {
        return QStringLiteral(
                   "⚠️ Browser bridge: the folder %1 is not private to this user; browsers cannot connect")
            .arg(folder());
    }

    test::LogCapture log;
    QTemporaryDir runtime;
    BrowserBridge bridge;
};

TEST_F(BridgeSocket, ListeningIsRefusedWhereAnyoneElseCouldReachTheSocket) {
    ASSERT_TRUE(QDir().mkdir(folder()));
    // Every mode here grants group or others some access, even execute alone. Each must be
    // refused, log just the one warning and create no socket file; std::oct prints the failing
    // mode in octal.
    for (const mode_t mode : {0750, 0705, 0770, 0701, 0710, 0711, 0755, 0777}) {
        log.clear();
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), mode), 0);
        BrowserBridgeServer server(bridge, socketPath());
        EXPECT_FALSE(server.listen()) << std::oct << mode;
        EXPECT_THAT(log.lines(), ElementsAre(notPrivate())) << std::oct << mode;
        EXPECT_FALSE(QFileInfo::exists(socketPath())) << std::oct << mode;
    }

    // A link to a private folder is not the folder itself.
    QTemporaryDir elsewhere;
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder()));
    log.clear();
    {
        // Refused with the same warning as a world-open folder.
        BrowserBridgeServer server(bridge, socketPath());
        EXPECT_FALSE(server.listen());
        EXPECT_THAT(log.lines(), ElementsAre(notPrivate()));
    }

    // Made fresh, the folder is private and the socket listens.
    ASSERT_TRUE(QFile::remove(folder()));
    // With the folder gone, listen() creates it itself. Masking with 07777 shows the new folder
    // has exactly 0700, with no setuid, setgid or sticky bit.
    BrowserBridgeServer server(bridge, socketPath());
    ASSERT_TRUE(server.listen());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Only root can hand a folder to another user. Its mode stays 0700, so ownership alone decides the
// refusal.
TEST_F(BridgeSocket, AFolderOfAnotherOwnerIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    ASSERT_TRUE(QDir().mkdir(folder()));
    ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
    BrowserBridgeServer server(bridge, socketPath());
    EXPECT_FALSE(server.listen());
    EXPECT_THAT(log.lines(), ElementsAre(notPrivate()));
}

TEST_F(BridgeSocket, APeerOfAnotherUserIsRefusedEvenWhenItReachesTheSocket) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    BrowserBridgeServer server(bridge, socketPath());
    ASSERT_TRUE(server.listen());
    // The folder's privacy is the first guard; opened up here, the peer's own user id is the second.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);

    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray hello = helloLine();
    // The child becomes another user and connects as a plain client. Its exit code reports how far
    // it got, because gtest assertions cannot report from a forked child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here: the test process has threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is copied with its terminating NUL into the fixed-size sun_path.
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()) + 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        // The app may close the connection before the hello is written: the write then fails with a broken pipe
        // (no signal), which is the refusal too.
        const ssize_t sent = ::send(fd, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL);
        // A short send other than a broken pipe or a reset means the hello did not go out, so the
        // child exits 4.
        if (sent != hello.size() && !(sent < 0 && (errno == EPIPE || errno == ECONNRESET)))
            ::_exit(4);
        char byte = 0;
        // The app closes the connection: end of file, or a reset since our hello went unread.
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 5);
    }
    int status = -1;
    // waitpid is polled without blocking inside qWaitFor, so Qt's event loop keeps running and the
    // server can accept and close the connection. After a minute the child is killed and reaped.
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the connection was left open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << " (exit 4: the hello could not be sent; 5: the app answered it)";
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Browser bridge: refused a connection from another user")))
        << log.lines().join(u'\n').toStdString();
    // The refused peer must leave no connection in the bridge, and no Chromium connection either.
    EXPECT_FALSE(bridge.isConnected(BrowserFamily::chromium));
    EXPECT_EQ(bridge.connectionCount(), 0);
}

TEST_F(BridgeSocket, AfterAnOverLongLineTheRestOfItIsDroppedAndTheNextLineArrivesWhole) {
    // A plain QLocalServer on the prepared folder, with the accepted socket wrapped in
    // LocalBrowserLink, so only the link's line splitting is under test.
    ASSERT_TRUE(BrowserBridgeServer::preparePrivateFolder(folder()));
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath()));
    QLocalSocket client;
    client.connectToServer(socketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    LocalBrowserLink link(server.nextPendingConnection());
    QList<QByteArray> lines;
    QObject::connect(&link, &BrowserLink::lineReceived, [&](const QByteArray &line) { lines << line; });

    // atLimit is exactly kMaxLineBytes and passes. justOver (one byte more) and farOver (more than
    // three times the limit) are dropped, along with everything up to their newlines.
    const qsizetype max = BrowserBridge::kMaxLineBytes;
    const QByteArray atLimit(max, 'a');
    const QByteArray justOver(max + 1, 'b');
    const QByteArray farOver(3 * max + 17, 'c');
    client.write(atLimit + '\n' + justOver + '\n' + "{\"n\":3}\n" + farOver + '\n' + "{\"n\":5}\n");
    // A long line that is still coming when the next arrives in the same piece.
    client.write(QByteArray(2 * max, 'd'));
    // The d line totals 2*max+100 bytes and ends inside the same write that carries {"n":7}, which
    // must still arrive whole.
    client.write(QByteArray(100, 'd') + "\n{\"n\":7}\n");
    // Megabytes through the socket: seconds on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() >= 4; }, 120000)) << lines.size();
    // The short extra wait gives any line wrongly let through time to show up before the
    // comparison.
    QTest::qWait(50);
    EXPECT_EQ(lines, (QList<QByteArray>{atLimit, "{\"n\":3}", "{\"n\":5}", "{\"n\":7}"}));
    // Three lines went over the limit, yet the warning appears once.
    EXPECT_EQ(log.lines().count(QStringLiteral("⚠️ Browser bridge: a message over the size limit was dropped")), 1);
}

TEST_F(BridgeSocket, ASecondServerLeavesALiveSocketAloneAndTakesOverOneLeftBehind) {
    // Held in a unique_ptr so it can be destroyed midway, which releases its socket.
    auto first = std::make_unique<BrowserBridgeServer>(bridge, socketPath());
    ASSERT_TRUE(first->listen());
    BrowserBridge otherBridge;
    {
        BrowserBridgeServer second(otherBridge, socketPath());
        // The second server fails without disturbing the first's socket: a browser still reaches
        // the first bridge and never otherBridge.
        EXPECT_FALSE(second.listen());
        EXPECT_TRUE(
            log.contains(QStringLiteral("⚠️ Browser bridge: another Halvane already listens for browsers")));
    }
    // The first still has its socket, and a browser reaches it.
    QLocalSocket client;
    client.connectToServer(socketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(helloLine());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.isConnected(BrowserFamily::chromium); }, 5000));
    EXPECT_FALSE(otherBridge.isConnected(BrowserFamily::chromium));
    client.abort();
    first.reset();

    // A socket file nobody answers on (a crashed run's) is taken over.
    const QByteArray path = QFile::encodeName(socketPath());
    // Binding a socket and closing it without listening leaves a socket file on which connections
    // are refused. listen() must treat it as left behind and listen there itself.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()) + 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    BrowserBridgeServer second(otherBridge, socketPath());
    ASSERT_TRUE(second.listen());
    QLocalSocket again;
    again.connectToServer(socketPath());
    ASSERT_TRUE(again.waitForConnected(2000));
    again.write(helloLine());
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherBridge.isConnected(BrowserFamily::chromium); }, 5000));
}

} // namespace
} // namespace halvane
