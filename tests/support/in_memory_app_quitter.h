#pragma once

#include "platform/app_quitter.h"

#include <QList>
#include <QString>

namespace halvane::test {

// Answers each way of quitting as the test sets it, and keeps every request in order.
class InMemoryAppQuitter final : public AppQuitter {
public:
    enum class Way { politely, byId, byName };
    struct Request {
        Way way;
        QString target;
        bool operator==(const Request &) const = default;
    };

    Outcome quitPolitely(const QString &appId) override { return record(Way::politely, appId, politely); }
    Outcome quitById(const QString &appId) override { return record(Way::byId, appId, byId); }
    Outcome quitByName(const QString &name) override { return record(Way::byName, name, byName); }

    Outcome politely = Outcome::sent;
    Outcome byId = Outcome::sent;
    Outcome byName = Outcome::sent;
    QList<Request> requests;

private:
    // All three quit calls go through here, so `requests` keeps duplicates and failed attempts
    // alike.
    Outcome record(Way way, const QString &target, Outcome outcome) {
        requests.append({way, target});
        return outcome;
    }
};

} // namespace halvane::test
