#include "sign_in_limiter.h"

#include "platform/clock.h"

#include <QDateTime>

namespace halvane {

namespace {

constexpr int sweepEvery = 1000;

} // namespace

SignInLimiter::SignInLimiter(Limits limits, const Clock &clock) : m_limits(limits), m_clock(clock) {}

qint64 SignInLimiter::nowMs() const {
    return m_clock.now().toMSecsSinceEpoch();
}

SignInLimiter::Failures *SignInLimiter::current(QHash<QString, Failures> &table, const QString &key) {
    const auto it = table.find(key);
    if (it == table.end())
        return nullptr;
    const qint64 start = nowMs() - qint64(m_limits.windowSeconds) * 1000;
    while (!it->empty() && it->front() <= start)
        it->pop_front();
    if (it->empty()) {
        table.erase(it);
        return nullptr;
    }
    return &*it;
}

qint64 SignInLimiter::waitFor(QHash<QString, Failures> &table, const QString &key, int limit) {
    if (limit <= 0)
        return 0;
    const Failures *failures = current(table, key);
    if (!failures || static_cast<qsizetype>(failures->size()) < limit)
        return 0;
    // Room comes back when the failure that makes the count reach the limit leaves the window.
    const qint64 freedAt =
        (*failures)[failures->size() - static_cast<size_t>(limit)] + qint64(m_limits.windowSeconds) * 1000;
    return std::max<qint64>(1, (freedAt - nowMs() + 999) / 1000);
}

qint64 SignInLimiter::retryAfter(const QString &address, const QString &email) {
    const qint64 emailWait = waitFor(m_byEmail, email, m_limits.perEmail);
    // While the address is over its limit, an account gets fewer guesses of its own, until the address is below its
    // limit again or enough of the account's own failures have left the window.
    const qint64 addressWait = std::min(waitFor(m_byAddress, address, m_limits.perAddress),
                                        waitFor(m_byEmail, email, m_limits.perEmailWhileAddressOver));
    return std::max(emailWait, addressWait);
}

int SignInLimiter::recentFailures(const QString &email) {
    const Failures *failures = current(m_byEmail, email);
    return failures ? static_cast<int>(failures->size()) : 0;
}

void SignInLimiter::recordFailure(const QString &address, const QString &email) {
    const qint64 now = nowMs();
    m_byAddress[address].push_back(now);
    m_byEmail[email].push_back(now);
    if (++m_sinceSweep >= sweepEvery)
        sweep();
}

void SignInLimiter::sweep() {
    m_sinceSweep = 0;
    for (QHash<QString, Failures> *table : {&m_byEmail, &m_byAddress}) {
        const QStringList keys = table->keys();
        for (const QString &key : keys)
            current(*table, key);
    }
}

} // namespace halvane
