#include "app/single_instance.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/start_beside.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QUrl kCallback(QStringLiteral("halvane://auth/callback?code=secret-code&state=s"));
constexpr uid_t kNobody = 65534;

struct Fixture {
    QTemporaryDir folder; // created 0700, this user's
    ManualClock clock;
    ManualScheduler scheduler{clock};
};

bool waitUntil(const std::function<bool()> &condition) {
    return QTest::qWaitFor(condition, 3000);
}

// A socket bound at `path` that takes connections into its queue and never reads them: -1 when it cannot be made.
int bareListener(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SingleInstanceFolder, OnlyAFolderPrivateToThisUserIsUsed) {
    QTemporaryDir base;
    const QString runtime = base.filePath("runtime");
    const QString temp = base.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temp));
    const QString ownFolder = temp + QStringLiteral("/halvane-") + QString::number(::geteuid());
    const auto setMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };

    setMode(runtime, 0700);
    EXPECT_EQ(SingleInstance::privateFolder(runtime, temp), runtime);

    // A runtime folder others can enter is passed over for a folder of our own, made private.
    setMode(runtime, 0755);
    {
        LogCapture log;
        EXPECT_EQ(SingleInstance::privateFolder(runtime, temp), ownFolder);
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_TRUE(SingleInstance::isPrivateFolder(ownFolder, ::geteuid()));
    EXPECT_EQ(SingleInstance::privateFolder(QString(), temp), ownFolder);

    // Our own folder, opened up or replaced by a link, is refused rather than repaired: anything in it may be another
    // user's.
    setMode(ownFolder, 0777);
    {
        LogCapture log;
        EXPECT_EQ(SingleInstance::privateFolder(QString(), temp), std::nullopt);
        EXPECT_TRUE(log.anyContains("not private to this user"));
    }
    ASSERT_TRUE(QDir(ownFolder).removeRecursively());
    ASSERT_TRUE(QFile::link(runtime, ownFolder));
    setMode(runtime, 0700);
    EXPECT_EQ(SingleInstance::privateFolder(QString(), temp), std::nullopt);
    ASSERT_TRUE(QFile::remove(ownFolder));

    // Made first by another user.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(QFile::encodeName(ownFolder).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(ownFolder).constData(), kNobody, kNobody), 0);
        EXPECT_EQ(SingleInstance::privateFolder(QString(), temp), std::nullopt);
        EXPECT_EQ(SingleInstance::privateFolder(ownFolder, temp), std::nullopt);
    }
}

// Each end checks the other's user id: a peer of another user gets nothing and hands nothing over.
TEST(SingleInstancePeer, NothingPassesBetweenDifferentUsers) {
    Fixture f;
    const uid_t stranger = ::geteuid() + 1;
    {
        // The running instance is "another user's" for the new start.
        SingleInstance running(f.scheduler, f.folder.path());
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        SingleInstance::Options options;
        options.peerUid = stranger;
        SingleInstance starting(f.scheduler, f.folder.path(), options);
        LogCapture log;
        EXPECT_EQ(starting.start({kCallback}), SingleInstance::Start::Unavailable);
        EXPECT_TRUE(log.anyContains("is held by another user (" + QString::number(::geteuid()) + ")"));
        QTest::qWait(100);
        EXPECT_EQ(received.count(), 0);
        EXPECT_EQ(running.openConnections(), 0);
    }
    {
        // The new start is "another user's" for the running instance.
        SingleInstance::Options options;
        options.peerUid = stranger;
        SingleInstance running(f.scheduler, f.folder.path(), options);
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        LogCapture log;
        QLocalSocket peer;
        peer.connectToServer(running.socketPath());
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(kCallback.toEncoded() + "\n\n");
        peer.flush();
        EXPECT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(received.count(), 0);
        EXPECT_TRUE(log.anyContains("Refused a single-instance connection from another user"));
    }
}

// The runtime folder is shared by all of a user's logins: Halvane on another desktop of the same user is neither
// handed anything nor takes anything. "Another desktop" here: every peer shows evidence of another display.
TEST(SingleInstancePeer, NothingPassesBetweenLoginSessions) {
    Fixture f;
    DesktopSession::Evidence ours;
    ours.displays = DesktopSession::Displays{QStringLiteral(":130"), {}};
    QList<qint32> judged;
    const DesktopSession elsewhere(ours, [&judged](qint32 pid) {
        judged << pid;
        DesktopSession::Evidence theirs;
        theirs.displays = DesktopSession::Displays{QStringLiteral(":131"), {}};
        return theirs;
    });
    const QString ownPid = QString::number(::getpid());
    {
        // The running instance is on another desktop for the new start.
        SingleInstance running(f.scheduler, f.folder.path());
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        SingleInstance::Options options;
        options.desktop = elsewhere;
        SingleInstance starting(f.scheduler, f.folder.path(), options);
        LogCapture log;
        EXPECT_EQ(starting.start({kCallback}), SingleInstance::Start::Unavailable);
        EXPECT_EQ(log.lines(),
                  QStringList{"⚠️ The single-instance socket " + running.socketPath() +
                              " is held by Halvane in another login session (pid " + ownPid + "); running on its own"});
        EXPECT_EQ(judged, QList<qint32>{static_cast<qint32>(::getpid())}); // the pid the kernel vouched for
        QTest::qWait(100);
        EXPECT_EQ(received.count(), 0);
    }
    {
        // The new start is on another desktop for the running instance: refused, and the start is told why.
        SingleInstance::Options options;
        options.desktop = elsewhere;
        SingleInstance running(f.scheduler, f.folder.path(), options);
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        QSignalSpy quickStart(&running, &SingleInstance::quickStartRequested);
        LogCapture log;
        SingleInstance starting(f.scheduler, f.folder.path());
        EXPECT_EQ(startBeside(starting, {kCallback}, true), SingleInstance::Start::Refused);
        EXPECT_EQ(starting.refusal(),
                  "it runs in another login session of this user and takes no starts from this one");
        QTest::qWait(100);
        EXPECT_EQ(received.count(), 0);
        EXPECT_EQ(quickStart.count(), 0);
        EXPECT_EQ(
            log.lines(),
            QStringList{"⚠️ Refused a single-instance connection from another login session (pid " + ownPid + ")"});
    }
    {
        // No evidence either way (nothing to compare): the same user is trusted, as before.
        SingleInstance::Options options;
        options.desktop = DesktopSession(DesktopSession::Evidence{});
        SingleInstance running(f.scheduler, f.folder.path(), options);
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        SingleInstance starting(f.scheduler, f.folder.path(), options);
        EXPECT_EQ(startBeside(starting, {kCallback}), SingleInstance::Start::Forwarded);
        EXPECT_EQ(received.count(), 1); // acted on once the start was told so
    }
}

// Another user listening on the socket path first (what a shared temp folder allowed) gets refused: the sign-in
// callback never reaches it. Needs root to become that other user.
TEST(SingleInstancePeer, ASocketSquattedByAnotherUserGetsNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Fixture f;
    const QByteArray path = QFile::encodeName(f.folder.path() + QStringLiteral("/halvane.socket"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        // The other user: listens, then counts what it is handed. Only async-signal-safe calls here.
        ::alarm(10);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::listen(listener, 8) != 0)
            ::_exit(1);
        const char ready = 'L';
        (void)!::write(report[1], &ready, 1);
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[512];
        long total = 0;
        for (ssize_t n; connection >= 0 && (n = ::read(connection, buffer, sizeof buffer)) > 0;)
            total += n;
        (void)!::write(report[1], &total, sizeof total);
        ::_exit(0);
    }
    ::close(listener);
    ::close(report[1]); // a squatter that dies early ends the reads below instead of leaving them waiting
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);

    SingleInstance starting(f.scheduler, f.folder.path());
    LogCapture log;
    EXPECT_EQ(starting.start({kCallback}), SingleInstance::Start::Unavailable);
    EXPECT_TRUE(log.anyContains("is held by another user (65534)"));
    long handed = -1;
    EXPECT_EQ(::read(report[0], &handed, sizeof handed), static_cast<ssize_t>(sizeof handed));
    EXPECT_EQ(handed, 0);
    int status = 0;
    ::waitpid(squatter, &status, 0);
    ::close(report[0]);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(path))); // not ours to remove
}

TEST(SingleInstancePeer, ASocketPathHoldingSomethingElseIsLeftAlone) {
    Fixture f;
    SingleInstance probe(f.scheduler, f.folder.path());
    QFile file(probe.socketPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LogCapture log;
    EXPECT_EQ(probe.start({kCallback}), SingleInstance::Start::Unavailable);
    EXPECT_TRUE(log.anyContains("is not a socket of this user"));
    EXPECT_TRUE(QFile::exists(probe.socketPath()));
}

constexpr int kStarts = 6;

// Runs kStarts processes that start at the same moment in the folder that privateFolder picks from `tempDir` and
// `homeDir`, and returns what each one did, sorted.
QStringList startTogether(const QString &tempDir, const QString &homeDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HALVANE_SINGLE_INSTANCE_TEMP", tempDir);
    env.insert("HALVANE_SINGLE_INSTANCE_HOME", homeDir);
    env.insert("HALVANE_SINGLE_INSTANCE_AT", QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 1500));
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(env);
        starts.back()->start(QCoreApplication::applicationFilePath(),
                             {"--gtest_filter=SingleInstanceStart.ConcurrentStartsLeaveExactlyOneInstance"});
    }
    QStringList results;
    for (auto &start : starts) {
        if (!start->waitForFinished(60000))
            results << "hung";
        const QString output = QString::fromUtf8(start->readAllStandardOutput());
        if (output.contains("first received"))
            results << output.mid(output.indexOf("first received")).trimmed();
        else if (output.contains("forwarded"))
            results << "forwarded";
        else
            results << output;
    }
    results.sort();
    return results;
}

QStringList oneInstance() {
    QStringList expected(kStarts - 1, QStringLiteral("forwarded"));
    expected.prepend(QStringLiteral("first received %1").arg(kStarts - 1));
    return expected;
}

// Several starts at the same moment: exactly one becomes the instance and every other hands over to it.
TEST(SingleInstanceStart, ConcurrentStartsLeaveExactlyOneInstance) {
    const QByteArray childTemp = qgetenv("HALVANE_SINGLE_INSTANCE_TEMP");
    if (!childTemp.isEmpty()) {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        const std::optional<QString> folder = SingleInstance::privateFolder(
            QString(), QString::fromUtf8(childTemp), qEnvironmentVariable("HALVANE_SINGLE_INSTANCE_HOME"));
        if (!folder) {
            std::printf("no folder\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        SingleInstance instance(scheduler, *folder);
        int received = 0;
        QObject::connect(&instance, &SingleInstance::urlsReceived, [&received] { ++received; });
        // Everyone starts at the same agreed moment.
        const qint64 at = qgetenv("HALVANE_SINGLE_INSTANCE_AT").toLongLong();
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, at - QDateTime::currentMSecsSinceEpoch())));
        // A generous limit: on a busy machine the lock's holder may wait a while for its turn to run.
        const SingleInstance::Start result = instance.start({kCallback}, 30000);
        if (result == SingleInstance::Start::First) {
            const bool all = QTest::qWaitFor([&] { return received == kStarts - 1; }, 60000);
            Q_UNUSED(all); // the count printed tells
            std::printf("first received %d\n", received);
        } else {
            std::printf(result == SingleInstance::Start::Forwarded ? "forwarded\n" : "unavailable\n");
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    QTemporaryDir temp, home;
    EXPECT_EQ(startTogether(temp.path(), home.path()), oneInstance());
}

// Without XDG_RUNTIME_DIR, another user who made our folder in the shared temp folder first no longer makes every
// start run alone: the starts meet in a private folder at home.
TEST(SingleInstanceStart, ASquattedTempFolderStillLeavesOneInstance) {
    QTemporaryDir temp, home;
    const QString squatted = temp.filePath(QStringLiteral("halvane-") + QString::number(::geteuid()));
    ASSERT_EQ(::mkdir(QFile::encodeName(squatted).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(squatted).constData(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), kNobody, kNobody), 0);
    }

    EXPECT_EQ(startTogether(temp.path(), home.path()), oneInstance());
    const QString atHome = home.filePath(".cache/halvane-instance");
    EXPECT_TRUE(SingleInstance::isPrivateFolder(atHome, ::geteuid()));
    // The cache base folder it made on the way is the user's alone too.
    EXPECT_TRUE(SingleInstance::isPrivateFolder(home.filePath(".cache"), ::geteuid()));
    EXPECT_TRUE(QFileInfo(atHome + "/halvane.lock").exists());
    EXPECT_TRUE(QDir(squatted).isEmpty()); // nothing of ours went into it

    LogCapture log;
    EXPECT_EQ(SingleInstance::privateFolder(QString(), temp.path(), home.path()), atHome);
    EXPECT_EQ(log.lines(), QStringList{"⚠️ Single-instance folder " + squatted +
                                       " is not private to this user (another owner, open to others, or a link); the "
                                       "socket goes to " +
                                       atHome});
    // A home that is not ours is no way out.
    if (::geteuid() == 0) {
        QTemporaryDir foreignHome;
        ASSERT_EQ(::chown(QFile::encodeName(foreignHome.path()).constData(), kNobody, kNobody), 0);
        EXPECT_EQ(SingleInstance::privateFolder(QString(), temp.path(), foreignHome.path()), std::nullopt);
    }
}

TEST(SingleInstanceFolder, OnlyTheOwnerMayEnterAPrivateFolder) {
    const struct {
        mode_t mode;
        bool isPrivate;
    } cases[] = {
        {0700, true},  {01700, true}, {0500, true},  {0750, false}, {0770, false}, {0710, false},
        {0740, false}, {0720, false}, {0705, false}, {0701, false}, {0755, false}, {0777, false},
    };
    QTemporaryDir base;
    const QString folder = base.filePath("f");
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        EXPECT_EQ(SingleInstance::isPrivateFolder(folder, ::geteuid()), c.isPrivate) << std::oct << c.mode;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_FALSE(SingleInstance::isPrivateFolder(folder, ::geteuid() + 1));
}

// A message may arrive in pieces: it is taken once, whole, when its closing empty line arrives.
TEST(SingleInstanceMessages, AMessageInTwoPiecesIsTakenOnceWhole) {
    Fixture f;
    SingleInstance running(f.scheduler, f.folder.path());
    ASSERT_EQ(running.start({}), SingleInstance::Start::First);
    QSignalSpy received(&running, &SingleInstance::urlsReceived);
    const QUrl second(QStringLiteral("halvane://auth/callback?code=other&state=t"));
    const QByteArray message = kCallback.toEncoded() + "\n" + second.toEncoded() + "\n\n";
    // Cut inside a URL, and between the last URL's line end and the closing empty line.
    for (const qsizetype cut : {qsizetype(10), message.size() - 1}) {
        SCOPED_TRACE(cut);
        received.clear();
        QLocalSocket peer;
        peer.connectToServer(running.socketPath());
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(message.left(cut));
        peer.flush();
        ASSERT_TRUE(waitUntil([&] { return running.openConnections() == 1; }));
        QTest::qWait(50);
        EXPECT_EQ(received.count(), 0);
        peer.write(message.mid(cut));
        peer.flush();
        ASSERT_TRUE(received.wait(3000));
        EXPECT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        QTest::qWait(50);
        ASSERT_EQ(received.count(), 1);
        EXPECT_EQ(received.at(0).at(0).value<QList<QUrl>>(), (QList<QUrl>{kCallback, second}));
        EXPECT_EQ(running.openConnections(), 0);
    }
}

// A crash leaves the socket file behind with nobody listening: the next start takes the path over.
TEST(SingleInstanceStart, AStaleSocketLeftByACrashIsTakenOver) {
    Fixture f;
    SingleInstance first(f.scheduler, f.folder.path());
    const QByteArray path = QFile::encodeName(first.socketPath());
    const int crashed = bareListener(first.socketPath());
    ASSERT_GE(crashed, 0);
    ::close(crashed); // the file stays, nobody answers
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    ASSERT_TRUE(S_ISSOCK(st.st_mode));

    LogCapture log;
    EXPECT_EQ(first.start({}, 500), SingleInstance::Start::First);
    EXPECT_TRUE(log.lines().isEmpty());
    QSignalSpy received(&first, &SingleInstance::urlsReceived);
    SingleInstance next(f.scheduler, f.folder.path());
    EXPECT_EQ(startBeside(next, {kCallback}), SingleInstance::Start::Forwarded);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{kCallback});
}

// A running instance that never answers, or lets the start go without a word, has not taken it: the start ends,
// failed, and says which.
TEST(SingleInstanceStart, AHandOverLeftUnansweredIsNotTaken) {
    Fixture f;
    SingleInstance starting(f.scheduler, f.folder.path());
    {
        // Stuck: it holds the socket, and reads nothing.
        const int stuck = bareListener(starting.socketPath());
        ASSERT_GE(stuck, 0);
        EXPECT_EQ(startBeside(starting, {kCallback}, true, 300), SingleInstance::Start::Refused);
        EXPECT_EQ(starting.refusal(), "it did not answer within 0.3 s");
        ::close(stuck);
    }
    {
        // Going away: it takes the connection and drops it.
        QLocalServer::removeServer(starting.socketPath());
        QLocalServer leaving;
        ASSERT_TRUE(leaving.listen(starting.socketPath()));
        QObject::connect(&leaving, &QLocalServer::newConnection, [&] {
            while (QLocalSocket *socket = leaving.nextPendingConnection())
                socket->abort();
        });
        EXPECT_EQ(startBeside(starting, {kCallback}), SingleInstance::Start::Refused);
        EXPECT_EQ(starting.refusal(), "it closed the connection without an answer");
    }
}

// A start whose hand-over is over the running instance's 16 KiB is told it is too long, whatever its size; one
// exactly at the limit is taken.
TEST(SingleInstanceStart, AHandOverOverSixteenKibibytesIsToldItIsTooLong) {
    const QByteArray head = "halvane://auth/callback?code=";
    // The message is each URL on a line, then an empty line.
    const auto callbackOfMessageSize = [&](qsizetype bytes) {
        return QUrl::fromEncoded(head + QByteArray(bytes - 2 - head.size(), 'a'));
    };
    const struct {
        qsizetype messageBytes;
        SingleInstance::Start expected;
    } cases[] = {
        {SingleInstance::maxMessageBytes, SingleInstance::Start::Forwarded},
        {SingleInstance::maxMessageBytes + 1, SingleInstance::Start::Refused},
        {1024 * 1024, SingleInstance::Start::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.messageBytes);
        Fixture f;
        SingleInstance running(f.scheduler, f.folder.path());
        ASSERT_EQ(running.start({}), SingleInstance::Start::First);
        QSignalSpy received(&running, &SingleInstance::urlsReceived);
        const QUrl url = callbackOfMessageSize(c.messageBytes);
        ASSERT_EQ(url.toEncoded().size() + 2, c.messageBytes);
        SingleInstance starting(f.scheduler, f.folder.path());
        EXPECT_EQ(startBeside(starting, {url}), c.expected);
        if (c.expected == SingleInstance::Start::Refused) {
            EXPECT_EQ(starting.refusal(), "what this start hands over is too long");
            EXPECT_EQ(received.count(), 0);
        } else {
            ASSERT_EQ(received.count(), 1);
            EXPECT_EQ(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{url});
        }
    }
}

TEST(SingleInstanceConnections, IdleAndSlowConnectionsAreDroppedAndCapped) {
    Fixture f;
    SingleInstance::Options options;
    options.maxConnections = 2;
    options.connectionTimeoutSeconds = 5;
    SingleInstance running(f.scheduler, f.folder.path(), options);
    ASSERT_EQ(running.start({}), SingleInstance::Start::First);
    QSignalSpy received(&running, &SingleInstance::urlsReceived);
    LogCapture log;

    QLocalSocket oldest, silent, slow;
    for (QLocalSocket *socket : {&oldest, &silent}) {
        socket->connectToServer(running.socketPath());
        ASSERT_TRUE(socket->waitForConnected(2000));
    }
    ASSERT_TRUE(waitUntil([&] { return running.openConnections() == 2; }));
    EXPECT_TRUE(log.lines().isEmpty());
    // At the cap the oldest makes room for the newest.
    slow.connectToServer(running.socketPath());
    ASSERT_TRUE(slow.waitForConnected(2000));
    EXPECT_TRUE(waitUntil([&] { return oldest.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(running.openConnections(), 2);
    EXPECT_EQ(silent.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(log.lines(),
              QStringList{"⚠️ Single-instance socket at its limit of 2 connections; the oldest is dropped"});

    // A byte now and then does not keep a connection past its time.
    for (int second = 0; second < 4; ++second) {
        slow.write("h");
        slow.flush();
        QTest::qWait(20);
        f.scheduler.advance(1);
        EXPECT_EQ(running.openConnections(), 2) << second;
    }
    f.scheduler.advance(1);
    EXPECT_EQ(running.openConnections(), 0);
    EXPECT_TRUE(waitUntil([&] {
        return silent.state() == QLocalSocket::UnconnectedState && slow.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(received.count(), 0);

    // The socket still serves a real start.
    SingleInstance starting(f.scheduler, f.folder.path());
    EXPECT_EQ(startBeside(starting, {kCallback}), SingleInstance::Start::Forwarded);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{kCallback});
}

// Any process of the user can write to the socket: what it sends is acted on, and logged, only within a budget.
TEST(SingleInstanceMessages, OutsideMessagesPastTheBudgetAreIgnoredWithOneLineEach) {
    Fixture f;
    SingleInstance::Options options;
    options.messagesPerWindow = 3;
    options.messageWindowSeconds = 10;
    SingleInstance running(f.scheduler, f.folder.path(), options);
    ASSERT_EQ(running.start({}), SingleInstance::Start::First);
    QSignalSpy received(&running, &SingleInstance::urlsReceived);
    LogCapture log;
    const auto send = [&](const QByteArray &message) {
        QLocalSocket peer;
        peer.connectToServer(running.socketPath());
        if (!peer.waitForConnected(2000))
            return false;
        peer.write(message);
        peer.flush();
        return waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; });
    };
    const QByteArray oversized(SingleInstance::maxMessageBytes + 10, 'x');

    ASSERT_TRUE(send(oversized)); // a refusal spends too
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(send(kCallback.toEncoded() + "\n\n")) << i;
    ASSERT_TRUE(send(oversized));
    // A real start past the budget is told so, and ends rather than pass for taken.
    SingleInstance starting(f.scheduler, f.folder.path());
    EXPECT_EQ(startBeside(starting, {kCallback}), SingleInstance::Start::Refused);
    EXPECT_EQ(starting.refusal(), "it was sent too many starts in a short time; try again in a few seconds");
    EXPECT_EQ(received.count(), 2);
    EXPECT_EQ(log.lines(),
              (QStringList{"⚠️ Ignored an oversized message on the single-instance socket",
                           "⚠️ Too many messages on the single-instance socket; ignoring more for 10 s"}));

    // The window ends with the count; the next message is taken again.
    log.clear();
    f.scheduler.advance(10);
    EXPECT_EQ(log.lines(), QStringList{"⚠️ Ignored 6 messages on the single-instance socket"});
    ASSERT_TRUE(send("\n"));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 3; }));
    EXPECT_EQ(received.at(2).at(0).value<QList<QUrl>>(), QList<QUrl>());
    f.scheduler.advance(10);
    EXPECT_EQ(log.lines(), QStringList{"⚠️ Ignored 6 messages on the single-instance socket"}); // nothing more
}

} // namespace
