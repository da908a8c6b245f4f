#pragma once

#include <QString>

namespace halvane {

// Asks another application to quit, each way the blocker tries in turn, and says what became of the request. Main
// thread only; nothing waits for the application to go.
class AppQuitter {
public:
    // The request went out; no such application runs; or it may not be asked (a protected process, or the request
    // could not be delivered).
    enum class Outcome { sent, notRunning, refused };

    virtual ~AppQuitter() = default;

    // The desktop session's polite quit request to the application with this id.
    virtual Outcome quitPolitely(const QString &appId) = 0;
    // The application's own quit, reached by its id or by its display name.
    virtual Outcome quitById(const QString &appId) = 0;
    virtual Outcome quitByName(const QString &name) = 0;

    // "sent", "not running" or "refused", as the log prints an outcome.
    static QString describe(Outcome outcome);
};

} // namespace halvane
