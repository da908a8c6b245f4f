#include "sign_in_triage.h"

namespace halvane {

SignInTriage::Place SignInTriage::signIn(quint64 connection, const QString &email, int failures) {
    int &inFlight = m_inFlight[email];
    const auto marked = m_marked.constFind(connection);
    const bool suspect = inFlight > 0 || failures >= fewFailures || (marked != m_marked.cend() && *marked != email);
    ++inFlight;
    return {suspect ? PasswordCheckGate::Lane::Suspect : PasswordCheckGate::Lane::Ordinary, failures};
}

void SignInTriage::settle(const QString &email) {
    const auto it = m_inFlight.find(email);
    if (it != m_inFlight.end() && --*it <= 0)
        m_inFlight.erase(it);
}

void SignInTriage::markConnection(quint64 connection, const QString &email) {
    // Ids of connections long gone are forgotten now and then; a mark is a matter of order, not of access.
    if (m_marked.size() >= 4096)
        m_marked.clear();
    // A connection that failed for two accounts stays marked for going through accounts.
    const auto it = m_marked.constFind(connection);
    if (it == m_marked.cend())
        m_marked.insert(connection, email);
    else if (*it != email)
        m_marked.insert(connection, QString());
}

} // namespace halvane
