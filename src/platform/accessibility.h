#pragma once

#include <QtGlobal>

namespace halvane {

// Trust to act on other applications and their windows. Main thread only.
class Accessibility {
public:
    // Result of `terminateApplication` when it could act.
    static constexpr qint32 success = 0;
    // The usual failure codes of the accessibility interface.
    static constexpr qint32 errorFailure = -25200;
    static constexpr qint32 errorInvalidElement = -25202;
    static constexpr qint32 errorCannotComplete = -25204;
    static constexpr qint32 errorAPIDisabled = -25211;

    virtual ~Accessibility() = default;

    // Whether this process may act on other applications, without asking.
    virtual bool isProcessTrusted() = 0;
    // The same, letting the system ask the user where it can.
    virtual bool isProcessTrustedWithPrompt() = 0;
    // Asks the application with this process id to terminate through its user interface; `success` or an error
    // code.
    virtual qint32 terminateApplication(qint32 pid) = 0;
    // Opens the system's settings page where trust is granted; false when the system has none.
    virtual bool openTrustSettings() = 0;
    // Whether there is such a page to open (buttons that would open it show only then).
    virtual bool hasTrustSettings() const { return true; }
};

} // namespace halvane
