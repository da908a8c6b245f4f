// A normal sign-in to the local backend while 60 connections flood it with wrong passwords, each keeping 8 grants
// pipelined and sending the next as soon as an answer comes, whatever the answer. The real program runs with its
// real password hashing (PBKDF2, 200,000 rounds). Two floods, each against a freshly started backend:
//   one account: every connection, from 127.0.0.1 like the user, guesses the password of one other account;
//   60 accounts: each connection has its own loopback address and its own account, so neither the address nor the
//                account limit stops it for a while and the password gate alone keeps the sign-in fair.
// Prints the sign-in's p50/p95/worst over 40 sign-ins per flood (target: p95 under 1 s) and what the flood got,
// after the same sign-ins with no flood, which show what the machine's own load adds.
// Then two floods as any local process or web page can make them: 24 and 200 senders, each request on a new
// connection, wrong passwords for a new unknown e-mail address each time or for one of 8 existing accounts, through
// the password grant and the provider page's form in turn. The user's correct sign-in is timed on a new connection
// of its own, first as is and then after one typo of the user's own (goal: p95 under 2 s, none refused), after the
// same sign-ins before the flood starts.
// Last a mixed flood: 24 senders, each request on a new connection, half for made-up addresses and half wrong
// passwords for 40 real accounts, which at its start have as few failures as the user's own. The user types one typo
// 0.3 s into it (it must be checked: 400, not refused) and then signs in every 2 s, 15 times (goal: p95 under 2 s,
// none refused), after 15 sign-ins before the flood starts.
// Exits 1 when a sign-in failed, the typo was refused or a row is over its goal (the rows with no flood too: a
// machine too busy to meet them measures nothing); 2 on an argument it does not know.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <latch>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kFloodConnections = 60;
constexpr int kPipelined = 8;
constexpr int kSignIns = 40;
constexpr int kWarmUpMs = 5000;
constexpr int kExistingAccounts = 8;
constexpr int kNewConnectionSignIns = 40;
constexpr int kMixedSenders = 24;
constexpr int kMixedAccounts = 40;
constexpr int kMixedSignIns = 15;
constexpr int kMixedIntervalMs = 2000;
constexpr int kMixedTypoAtMs = 300;
const QByteArray kAnonKey = "bench-anon-key";

QByteArray grant(const QString &email, const QString &password) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    return "POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnonKey +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// Takes whole answers off the front of `buffer`; returns their status codes.
std::vector<int> takeAnswers(QByteArray &buffer) {
    std::vector<int> statuses;
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return statuses;
        const QByteArray head = buffer.left(end);
        const int status = head.mid(9, 3).toInt();
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return statuses;
        buffer.remove(0, end + 4 + length);
        statuses.push_back(status);
    }
}

struct FloodCounts {
    int wrong = 0;   // checked and refused: 400
    int limited = 0; // refused unchecked: 429
    int other = 0;
};

// One hostile connection: keeps `kPipelined` wrong guesses in flight, reconnecting when it is closed.
class FloodConnection : public QObject {
public:
    FloodConnection(quint16 port, QHostAddress source, const QString &email, FloodCounts &counts)
        : m_port(port), m_source(std::move(source)), m_request(grant(email, "wrong-guess")), m_counts(counts) {
        connect(&m_socket, &QTcpSocket::connected, this, [this] {
            QByteArray batch;
            for (int i = 0; i < kPipelined; ++i)
                batch += m_request;
            m_socket.write(batch);
        });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_socket.readAll();
            for (int status : takeAnswers(m_buffer)) {
                (status == 400 ? m_counts.wrong : status == 429 ? m_counts.limited : m_counts.other)++;
                if (m_running)
                    m_socket.write(m_request);
            }
        });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            if (m_running)
                QTimer::singleShot(0, this, [this] { open(); });
        });
        open();
    }
    void stop() {
        m_running = false;
        m_socket.abort();
    }

private:
    void open() {
        m_buffer.clear();
        m_socket.abort();
        m_socket.bind(m_source, 0);
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
    }

    QTcpSocket m_socket;
    quint16 m_port;
    QHostAddress m_source;
    QByteArray m_request;
    QByteArray m_buffer;
    FloodCounts &m_counts;
    bool m_running = true;
};

// The provider page's form, as a web page can post it without a key.
QByteArray formPost(const QString &email, const QString &password) {
    const QByteArray body = "provider=google&redirect_to=halvane%3A%2F%2Fauth%2Fcallback&code_challenge=" +
                            QByteArray(43, 'c') + "&code_challenge_method=s256&email=" +
                            QUrl::toPercentEncoding(email) + "&password=" + QUrl::toPercentEncoding(password);
    return "POST /auth/v1/authorize HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nOrigin: "
           "https://page.example\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Counted on the flood's thread, read on the main one.
struct NewConnectionCounts {
    std::atomic<int> wrong = 0;   // checked and refused: 400 or 401
    std::atomic<int> limited = 0; // 429
    std::atomic<int> dropped = 0; // closed or refused without an answer
    std::atomic<int> other = 0;
};

// One hostile sender: one wrong password per new connection, the next connection as soon as the answer is in.
class NewConnectionSender : public QObject {
public:
    // Which address the sender's n-th guess is for.
    using Target = std::function<QString(int index, int n)>;

    NewConnectionSender(quint16 port, int index, Target target, NewConnectionCounts &counts)
        : m_port(port), m_index(index), m_target(std::move(target)), m_counts(counts) {
        next();
    }
    void stop() {
        m_running = false;
        if (m_socket)
            m_socket->abort();
    }

private:
    void next() {
        if (!m_running)
            return;
        if (m_socket)
            m_socket->deleteLater();
        m_socket = new QTcpSocket(this);
        m_buffer.clear();
        const int n = m_sent++;
        const QString email = m_target(m_index, n);
        const QByteArray request =
            (m_index + n) % 2 == 0 ? formPost(email, "wrong-guess")
                                   : grant(email, "wrong-guess").replace("\r\n\r\n", "\r\nConnection: close\r\n\r\n");
        QTcpSocket *socket = m_socket;
        connect(socket, &QTcpSocket::connected, this, [socket, request] { socket->write(request); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_buffer += socket->readAll();
            const std::vector<int> statuses = takeAnswers(m_buffer);
            if (statuses.empty())
                return;
            const int status = statuses.front();
            (status == 400 || status == 401 ? m_counts.wrong : status == 429 ? m_counts.limited : m_counts.other)++;
            m_answered = true;
            socket->abort();
            QTimer::singleShot(0, this, [this] { next(); });
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { lost(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { lost(socket); });
        m_answered = false;
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }
    void lost(QTcpSocket *socket) {
        if (socket != m_socket || m_answered || !m_running)
            return;
        m_answered = true;
        ++m_counts.dropped;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    quint16 m_port;
    int m_index;
    Target m_target;
    NewConnectionCounts &m_counts;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    int m_sent = 0;
    bool m_answered = false;
    bool m_running = true;
};

QString madeUpAddress(int index, int n) {
    return QStringLiteral("flood-%1-%2@example.org").arg(index).arg(n);
}

// Starts the senders on a thread of their own, so that their sockets do not hold up the timed sign-ins' own; they
// stop when the returned flood is ended.
class NewConnectionFlood {
public:
    NewConnectionFlood(quint16 port, int senders, NewConnectionSender::Target target, NewConnectionCounts &counts) {
        std::latch started(1);
        m_thread.reset(QThread::create([&, port, senders, target] {
            QEventLoop loop;
            std::vector<std::unique_ptr<NewConnectionSender>> flood;
            for (int i = 0; i < senders; ++i)
                flood.push_back(std::make_unique<NewConnectionSender>(port, i, target, counts));
            m_loop = &loop;
            started.count_down();
            loop.exec();
            for (auto &sender : flood)
                sender->stop();
        }));
        m_thread->start();
        started.wait();
    }
    ~NewConnectionFlood() {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }

private:
    std::unique_ptr<QThread> m_thread;
    QEventLoop *m_loop = nullptr;
};

// One sign-in on a connection of its own, as the app makes it; milliseconds, or -status when refused.
double timedSignIn(quint16 port, const QString &email, const QString &password) {
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    QByteArray buffer;
    int status = 0;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(grant(email, password)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        buffer += socket.readAll();
        const std::vector<int> statuses = takeAnswers(buffer);
        if (!statuses.empty()) {
            status = statuses.front();
            loop.quit();
        }
    });
    // Refused or closed before the answer: counted as lost (-1) at once.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    return status == 200 ? ms : -std::max(status, 1);
}

struct Backend {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    bool start(const QString &program) {
        process.start(program, {"--port", "0", "--data-dir", dir.path(), "--anon-key", QString::fromLatin1(kAnonKey)});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(20000))
            return false;
        const QRegularExpressionMatch match = QRegularExpression("listening on http://127\\.0\\.0\\.1:(\\d+)")
                                                  .match(QString::fromUtf8(process.readLine()));
        port = match.hasMatch() ? match.captured(1).toUShort() : 0;
        return port != 0;
    }
    ~Backend() {
        process.terminate();
        process.waitForFinished(10000);
    }
};

bool signUp(quint16 port, const QString &email, const QString &password) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return false;
    const QByteArray body =
        QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    socket.write("POST /auth/v1/signup HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kAnonKey +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n\r\n" + body);
    QByteArray buffer;
    while (socket.waitForReadyRead(20000)) {
        buffer += socket.readAll();
        const std::vector<int> statuses = takeAnswers(buffer);
        if (!statuses.empty())
            return statuses.front() == 200;
    }
    return false;
}

enum class Flood { None, OneAccount, ManyAccounts };

bool runFlood(const QString &program, const char *name, Flood kind) {
    const bool manyAccounts = kind == Flood::ManyAccounts;
    Backend backend;
    if (!backend.start(program) || !signUp(backend.port, "ann@example.org", "ann's password")) {
        std::printf("%s: the backend did not start\n", name);
        return false;
    }
    FloodCounts counts;
    std::vector<std::unique_ptr<FloodConnection>> flood;
    for (int i = 0; kind != Flood::None && i < kFloodConnections; ++i) {
        const QHostAddress source = manyAccounts ? QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2))
                                                 : QHostAddress(QHostAddress::LocalHost);
        const QString email =
            manyAccounts ? QStringLiteral("victim%1@example.org").arg(i) : QStringLiteral("eve@example.org");
        flood.push_back(std::make_unique<FloodConnection>(backend.port, source, email, counts));
    }
    QEventLoop warmUp;
    QTimer::singleShot(kind == Flood::None ? 0 : kWarmUpMs, &warmUp, &QEventLoop::quit);
    warmUp.exec();

    QElapsedTimer floodTime;
    floodTime.start();
    const FloodCounts before = counts;
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < kSignIns; ++i) {
        const double result = timedSignIn(backend.port, "ann@example.org", "ann's password");
        if (result < 0) {
            ++failed;
            std::printf("%s: sign-in %d answered %d\n", name, i + 1, int(-result));
        } else {
            ms.push_back(result);
            if (qEnvironmentVariableIsSet("FLOOD_BENCH_EACH"))
                std::printf("  %s %d: %.0f ms\n", name, i + 1, result);
        }
    }
    const double seconds = floodTime.nsecsElapsed() / 1e9;
    for (auto &connection : flood)
        connection->stop();
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    const bool ok = at(0.95) < 1000 && failed == 0;
    std::printf("%-12s sign-in p50 %6.0f ms  p95 %6.0f ms  worst %6.0f ms  (%d of %d failed)  %s\n", name, at(0.5),
                at(0.95), ms.empty() ? 0.0 : ms.back(), failed, kSignIns, ok ? "ok" : "OVER");
    if (kind != Flood::None)
        std::printf("%-12s flood meanwhile: %.0f checked wrong/s, %.0f refused unchecked (429)/s, %d other answers\n",
                    "", (counts.wrong - before.wrong) / seconds, (counts.limited - before.limited) / seconds,
                    counts.other);
    return ok;
}

struct Latency {
    std::vector<double> ms;
    int failed = 0;
};

Latency timedSignIns(quint16 port, int count, const char *name) {
    Latency result;
    for (int i = 0; i < count; ++i) {
        const double ms = timedSignIn(port, "ann@example.org", "ann's password");
        if (ms < 0) {
            ++result.failed;
            std::printf("  %s: sign-in %d answered %d\n", name, i + 1, int(-ms));
        } else {
            result.ms.push_back(ms);
            if (qEnvironmentVariableIsSet("FLOOD_BENCH_EACH"))
                std::printf("  %s %d: %.0f ms\n", name, i + 1, ms);
        }
    }
    return result;
}

bool printLatency(const char *name, Latency latency, int count) {
    std::sort(latency.ms.begin(), latency.ms.end());
    const auto at = [&](double q) {
        return latency.ms.empty() ? 0.0 : latency.ms[std::min(latency.ms.size() - 1, size_t(q * latency.ms.size()))];
    };
    const bool ok = latency.failed == 0 && at(0.95) < 2000;
    std::printf("  %-18s median %6.0f ms  p95 %6.0f ms  worst %6.0f ms  (%d of %d refused or lost)  goal p95 < 2000 "
                "ms: %s\n",
                name, at(0.5), at(0.95), latency.ms.empty() ? 0.0 : latency.ms.back(), latency.failed, count,
                ok ? "ok" : "OVER");
    return ok;
}

bool runNewConnectionFlood(const QString &program, int senders) {
    Backend backend;
    bool ready = backend.start(program) && signUp(backend.port, "ann@example.org", "ann's password");
    for (int i = 0; ready && i < kExistingAccounts; ++i)
        ready = signUp(backend.port, QStringLiteral("member%1@example.org").arg(i), "their password");
    if (!ready) {
        std::printf("%d senders: the backend did not start\n", senders);
        return false;
    }
    std::printf("%d senders, a new connection per wrong password, grant and form in turn:\n", senders);
    // The machine's own pace first: the same sign-ins before the flood starts.
    const bool paceOk =
        printLatency("no flood yet", timedSignIns(backend.port, kNewConnectionSignIns, "no flood"), kNewConnectionSignIns);
    NewConnectionCounts counts;
    // Every fourth guess is for an existing account, the rest for an address never used before.
    auto flood = std::make_unique<NewConnectionFlood>(
        backend.port, senders,
        [](int index, int n) {
            return n % 4 == 3 ? QStringLiteral("member%1@example.org").arg((index + n) % kExistingAccounts)
                              : madeUpAddress(index, n);
        },
        counts);
    QEventLoop warmUp;
    QTimer::singleShot(kWarmUpMs, &warmUp, &QEventLoop::quit);
    warmUp.exec();

    QElapsedTimer floodTime;
    floodTime.start();
    const int wrongBefore = counts.wrong, limitedBefore = counts.limited, droppedBefore = counts.dropped;
    bool ok = printLatency("correct sign-in", timedSignIns(backend.port, kNewConnectionSignIns, "correct"),
                           kNewConnectionSignIns) &&
              paceOk;
    // One typo of the user's own, then the right password again.
    const double typo = timedSignIn(backend.port, "ann@example.org", "ann's pasword");
    if (typo != -400)
        std::printf("  the typo was answered %d (400 expected)\n", typo < 0 ? int(-typo) : 200);
    ok = printLatency("after one typo", timedSignIns(backend.port, kNewConnectionSignIns, "after typo"),
                      kNewConnectionSignIns) &&
         ok;
    const double seconds = floodTime.nsecsElapsed() / 1e9;
    flood.reset();
    std::printf("  flood meanwhile: %.0f wrong/s, %.0f refused (429)/s, %.0f dropped or refused at connect/s, %d "
                "other answers\n",
                (counts.wrong - wrongBefore) / seconds, (counts.limited - limitedBefore) / seconds,
                (counts.dropped - droppedBefore) / seconds, counts.other.load());
    return ok;
}

// Half the senders guess made-up addresses, half wrong passwords for real accounts: at the flood's start those
// accounts have as few failures as the user's own, and the user types a typo right then.
bool runMixedFlood(const QString &program) {
    Backend backend;
    bool ready = backend.start(program) && signUp(backend.port, "ann@example.org", "ann's password");
    for (int i = 0; ready && i < kMixedAccounts; ++i)
        ready = signUp(backend.port, QStringLiteral("real%1@example.org").arg(i), "their password");
    if (!ready) {
        std::printf("mixed flood: the backend did not start\n");
        return false;
    }
    std::printf("%d senders, a new connection per wrong password, half for made-up addresses and half for %d real "
                "accounts; a typo as it starts, then a sign-in every %d s:\n",
                kMixedSenders, kMixedAccounts, kMixedIntervalMs / 1000);
    // The machine's own pace first: the same number of sign-ins before the flood starts.
    const bool paceOk = printLatency("no flood yet", timedSignIns(backend.port, kMixedSignIns, "no flood"), kMixedSignIns);
    NewConnectionCounts counts;
    QElapsedTimer floodTime;
    floodTime.start();
    // Together the real accounts' senders go through the accounts in turn, so each starts with no failures.
    auto flood = std::make_unique<NewConnectionFlood>(
        backend.port, kMixedSenders,
        [](int index, int n) {
            return index % 2 == 0 ? madeUpAddress(index, n)
                                  : QStringLiteral("real%1@example.org")
                                        .arg((index / 2 + n * (kMixedSenders / 2)) % kMixedAccounts);
        },
        counts);
    const auto waitUntil = [&](qint64 ms) {
        QEventLoop wait;
        QTimer::singleShot(std::max<qint64>(0, ms - floodTime.elapsed()), &wait, &QEventLoop::quit);
        wait.exec();
    };
    // The flood's first guesses are in the gate by now.
    waitUntil(kMixedTypoAtMs);
    const double typo = timedSignIn(backend.port, "ann@example.org", "ann's pasword");
    const bool typoChecked = typo == -400;
    std::printf("  %-18s answered %d  (400 expected): %s\n", "the typo", typo < 0 ? int(-typo) : 200,
                typoChecked ? "ok" : "REFUSED");
    Latency latency;
    for (int i = 0; i < kMixedSignIns; ++i) {
        waitUntil(kMixedTypoAtMs + qint64(i + 1) * kMixedIntervalMs);
        const double ms = timedSignIn(backend.port, "ann@example.org", "ann's password");
        if (ms < 0) {
            ++latency.failed;
            std::printf("  mixed: sign-in %d answered %d\n", i + 1, int(-ms));
        } else {
            latency.ms.push_back(ms);
            if (qEnvironmentVariableIsSet("FLOOD_BENCH_EACH"))
                std::printf("  mixed %d: %.0f ms\n", i + 1, ms);
        }
    }
    const bool ok = printLatency("mixed flood", latency, kMixedSignIns) && typoChecked && paceOk;
    const double seconds = floodTime.nsecsElapsed() / 1e9;
    flood.reset();
    std::printf("  flood meanwhile: %.0f wrong/s, %.0f refused (429)/s, %.0f dropped or refused at connect/s, %d "
                "other answers\n",
                counts.wrong / seconds, counts.limited / seconds, counts.dropped / seconds, counts.other.load());
    return ok;
}

constexpr const char *kUsage =
    "usage: halvane_local_backend_flood_bench [--new-connections | --mixed]\n"
    "  A normal sign-in's latency against the local backend while it is flooded with wrong passwords.\n"
    "  (no option)        every flood: 60 pipelined connections (one account, then 60), then 24 and 200 senders on\n"
    "                     new connections, then the mixed flood; each after the same sign-ins with no flood\n"
    "  --new-connections  only the floods of new connections (24 and 200 senders) and the mixed flood\n"
    "  --mixed            only the mixed flood: made-up addresses and 40 real accounts, a typo as it starts\n"
    "  --help             this text\n"
    "  FLOOD_BENCH_PROGRAM=PATH measures another build of the backend; FLOOD_BENCH_EACH=1 prints every sign-in.\n"
    "  Exits 1 when a sign-in failed, the typo was refused or a row is over its goal, 2 on an unknown argument.\n";

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList known{QStringLiteral("--new-connections"), QStringLiteral("--mixed")};
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            std::printf("%s", kUsage);
            return 0;
        }
        if (!known.contains(argument)) {
            std::fprintf(stderr, "unknown argument: %s\n%s", qPrintable(argument), kUsage);
            return 2;
        }
    }
    bool ok = true;
    // FLOOD_BENCH_PROGRAM: another build of the backend, to compare.
    const QString program = qEnvironmentVariableIsSet("FLOOD_BENCH_PROGRAM")
                                ? qEnvironmentVariable("FLOOD_BENCH_PROGRAM")
                                : QStringLiteral(LOCAL_BACKEND_PROGRAM);
    // --new-connections: only the floods of new connections.
    if (app.arguments().contains(QStringLiteral("--new-connections"))) {
        for (int senders : {24, 200})
            ok = runNewConnectionFlood(program, senders) && ok;
        ok = runMixedFlood(program) && ok;
        return ok ? 0 : 1;
    }
    // --mixed: only the flood of made-up addresses and real accounts.
    if (app.arguments().contains(QStringLiteral("--mixed")))
        return runMixedFlood(program) ? 0 : 1;
    std::printf("Normal sign-in while %d connections flood wrong passwords (%d pipelined each), %d sign-ins:\n",
                kFloodConnections, kPipelined, kSignIns);
    // The machine's own pace first: the same sign-ins with no flood.
    ok = runFlood(program, "no flood", Flood::None);
    ok = runFlood(program, "one account", Flood::OneAccount) && ok;
    ok = runFlood(program, "60 accounts", Flood::ManyAccounts) && ok;
    for (int senders : {24, 200})
        ok = runNewConnectionFlood(program, senders) && ok;
    ok = runMixedFlood(program) && ok;
    return ok ? 0 : 1;
}
