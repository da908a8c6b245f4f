#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace halvane {

class Clock;

// Counts failed sign-ins per client address and per e-mail address over a sliding window. Above an e-mail address's
// limit its attempts are refused without checking the password, until enough failures have left the window. Every
// local client shares one address, so the address's limit only tightens each account's own: while the address is
// over it, an account with a few failures of its own (a typo or two) is still checked, and other clients' failures
// never count against it.
class SignInLimiter {
public:
    struct Limits {
        int windowSeconds = 300;
        int perEmail = 10;    // 0: no limit
        int perAddress = 100; // 0: no limit
        // An account's own limit while its address is over the address's limit; 0: the address's limit refuses
        // nothing.
        int perEmailWhileAddressOver = 3;
    };

    SignInLimiter(Limits limits, const Clock &clock);

    // Whole seconds until an attempt for this pair may be checked; 0 when it may be checked now.
    qint64 retryAfter(const QString &address, const QString &email);
    // The e-mail address's failed sign-ins within the window.
    int recentFailures(const QString &email);
    void recordFailure(const QString &address, const QString &email);

private:
    using Failures = std::deque<qint64>; // times in milliseconds, oldest first

    qint64 nowMs() const;
    // Drops what has left the window; every so often also forgets keys whose failures have all left it.
    Failures *current(QHash<QString, Failures> &table, const QString &key);
    qint64 waitFor(QHash<QString, Failures> &table, const QString &key, int limit);
    void sweep();

    Limits m_limits;
    const Clock &m_clock;
    QHash<QString, Failures> m_byEmail;
    QHash<QString, Failures> m_byAddress;
    int m_sinceSweep = 0;
};

} // namespace halvane
