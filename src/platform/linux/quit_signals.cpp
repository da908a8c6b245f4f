#include "platform/linux/quit_signals.h"

#include "platform/log.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace halvane {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> s_writeFd{-1};
struct sigaction s_previous[std::size(kSignals)];

void onSignal(int number) {
    const int saved = errno;
    const int fd = s_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
    int fds[2];
    if (s_writeFd.load() >= 0) {
        Log::line(QStringLiteral("⚠️ Quit signals are already handled elsewhere in this process"));
        return;
    }
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::line(QStringLiteral("⚠️ Quit signals keep their default action: no pipe (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_readFd = fds[0];
    s_writeFd.store(fds[1]);
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);

    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
    m_installed = true;
}

QuitSignals::~QuitSignals() {
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    const int writeFd = s_writeFd.exchange(-1);
    delete m_notifier;
    ::close(writeFd);
    ::close(m_readFd);
}

QString QuitSignals::nameOf(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void QuitSignals::readPending() {
    unsigned char numbers[16];
    const ssize_t n = ::read(m_readFd, numbers, sizeof numbers);
    for (ssize_t i = 0; i < n; ++i)
        Q_EMIT quitRequested(numbers[i]);
}

} // namespace halvane
