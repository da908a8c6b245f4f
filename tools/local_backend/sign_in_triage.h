#pragma once

#include "password_check_gate.h"

#include <QHash>
#include <QString>

namespace halvane {

// Decides where a password check waits in the gate. A person signs in to one account at a time, and a typo or two is
// their own, also when retried on the same connection. More attempts on an account at once, attempts on an account
// with more failures, and attempts on a connection that failed or was refused for another account (a client going
// through accounts) are suspect. The rest are ranked by their failures, and sign-ups after every owner with a typo.
class SignInTriage {
public:
    struct Place {
        PasswordCheckGate::Lane lane = PasswordCheckGate::Lane::Ordinary;
        int rank = 0;
    };

    // Failures of an account's own within the sign-in window that still count as typos rather than guessing.
    static constexpr int fewFailures = 3;
    // Ordinary ranks below this are never refused for the gate's load.
    static constexpr int keptBelowRank = fewFailures;

    // Where a sign-in for `email`, with its recent failures, waits; it counts as in flight until `settle`.
    Place signIn(quint64 connection, const QString &email, int failures);
    void settle(const QString &email);
    // A failed or refused sign-in for `email` on the connection.
    void markConnection(quint64 connection, const QString &email);
    static Place signUp() { return {PasswordCheckGate::Lane::Ordinary, fewFailures}; }

private:
    QHash<QString, int> m_inFlight; // per e-mail address
    // Connections with a failed or refused sign-in, with its e-mail address (empty: more than one).
    QHash<quint64, QString> m_marked;
};

} // namespace halvane
