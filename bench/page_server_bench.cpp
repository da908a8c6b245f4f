// Load on the local page server: 10,000 requests from 16 concurrent clients, once alone, once while 200 idle
// connections stay open (under the cap: none of them may be dropped) and once while 300 are opened (beyond the cap:
// the longest idle make way, and no request waits for them). Prints p50/p99 latency and requests per second; exits
// non-zero when a request was refused, failed or stalled, or when an idle connection under the cap was dropped.
#include "blocking/blocked_page_server.h"
#include "platform/log.h"
#include "platform/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace halvane;

namespace {

// CPU time of the calling thread (the server's), so the figure holds on a busy machine too.
double threadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr int kRequests = 10000;
constexpr int kClients = 16;
constexpr int kIdle = 200;
constexpr int kIdleBeyondCap = 300;

int connectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{2, 0}; // a reply slower than this counts as stalled
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request; its latency in microseconds, or -1 when refused, cut short or stalled.
long oneRequest(quint16 port) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    static const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bench\r\n\r\n";
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request - 1)) {
        ::close(fd);
        return -1;
    }
    std::string response;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            response.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        break;
    }
    ::close(fd);
    const auto end = std::chrono::steady_clock::now();
    const size_t head = response.find("\r\n\r\n");
    const size_t lengthAt = response.find("Content-Length: ");
    if (response.rfind("HTTP/1.1 200 OK\r\n", 0) != 0 || head == std::string::npos || lengthAt == std::string::npos ||
        std::stoul(response.substr(lengthAt + 16)) != response.size() - head - 4)
        return -1;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
}

bool run(const char *title, BlockedPageServer &server, int idleCount) {
    const quint16 port = server.port();
    // Opened from another thread: the server shares this one and must keep accepting meanwhile.
    std::vector<int> idle;
    QEventLoop openLoop;
    std::thread opener([&]() {
        for (int i = 0; i < idleCount; ++i)
            idle.push_back(connectTo(port));
        QMetaObject::invokeMethod(&openLoop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    openLoop.exec();
    opener.join();
    QElapsedTimer wait;
    wait.start();
    const int cap = BlockedPageServer::Options{}.maxConnections;
    const bool beyondCap = idleCount > cap;
    while (server.openConnections() < std::min(idleCount, cap) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int idleAccepted = server.openConnections();

    std::vector<std::vector<long>> latencies(kClients);
    std::atomic<int> failures{0};
    std::atomic<int> running{kClients};
    QEventLoop loop;
    std::vector<std::thread> clients;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuSeconds();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c]() {
            for (int i = c; i < kRequests; i += kClients) {
                const long us = oneRequest(port);
                if (us < 0)
                    ++failures;
                else
                    latencies[c].push_back(us);
            }
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    // The server runs on this thread's event loop, waiting for events like the application's.
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double serverCpu = threadCpuSeconds() - cpuStart;
    for (std::thread &t : clients)
        t.join();

    // Still open: a peek finds no data and no end of stream.
    int idleOpen = 0;
    for (const int fd : idle) {
        char byte;
        if (fd >= 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            ++idleOpen;
        if (fd >= 0)
            ::close(fd);
    }

    std::vector<long> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))] / 1000.0;
    };
    std::printf("%s\n", title);
    std::printf("  requests %zu ok, %d refused/failed/stalled, %d clients\n", all.size(), failures.load(), kClients);
    std::printf("  latency p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", at(0.50), at(0.99),
                all.empty() ? 0.0 : all.back() / 1000.0);
    std::printf("  throughput %.0f req/s (%.2f s); server thread CPU %.1f us per request\n", all.size() / seconds,
                seconds, serverCpu * 1e6 / kRequests);
    if (idleCount > 0)
        std::printf("  idle connections: %d opened, %d held by the server (cap %d), %d still open after the run\n",
                    idleCount, idleAccepted, cap, idleOpen);
    // Beyond the cap the idle ones make way for the requests; under it none may be dropped.
    const bool idleOk = beyondCap ? idleAccepted == cap : idleOpen == idleCount && idleAccepted >= idleCount;
    const bool ok = failures == 0 && at(0.99) < 5.0 && idleOk;
    std::printf("  %s\n", ok ? "targets met (p99 < 5 ms, nothing refused or stalled)" : "TARGETS MISSED");
    std::fflush(stdout);

    // Let the server see the closes before the next run.
    wait.restart();
    while (server.openConnections() > 0 && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    QtScheduler scheduler;
    BlockedPageServer server(scheduler);
    server.start();
    if (!server.isRunning()) {
        std::fprintf(stderr, "page server did not start\n");
        return 2;
    }
    const bool alone = run("page server: 10,000 requests, 16 clients", server, 0);
    const bool withIdle =
        run("page server: 10,000 requests, 16 clients, 200 idle connections held open", server, kIdle);
    const bool beyondCap = run("page server: 10,000 requests, 16 clients, 300 idle connections opened (beyond the cap)",
                               server, kIdleBeyondCap);
    return alone && withIdle && beyondCap ? 0 : 1;
}
