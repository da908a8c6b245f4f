#pragma once

#include <QString>
#include <QtGlobal>

namespace halvane {

// Trust to act on other applications and their windows. Main thread only.
class Accessibility {
public:
    // What asking an application to close its windows came to.
    enum class CloseOutcome {
        asked,        // its windows were asked to close
        noDisplay,    // no connection to the display
        noWindowList, // no window manager that lists and closes windows
        noWindow,     // it shows no window to close
        failed,
    };
    static QString describe(CloseOutcome outcome) {
        switch (outcome) {
        case CloseOutcome::asked:
            return QStringLiteral("asked");
        case CloseOutcome::noDisplay:
            return QStringLiteral("no display");
        case CloseOutcome::noWindowList:
            return QStringLiteral("no window manager to ask");
        case CloseOutcome::noWindow:
            return QStringLiteral("no window of its own");
        case CloseOutcome::failed:
            break;
        }
        return QStringLiteral("failed");
    }

    virtual ~Accessibility() = default;

    // Whether this process may act on other applications, without asking.
    virtual bool isProcessTrusted() = 0;
    // The same, letting the system ask the user where it can.
    virtual bool isProcessTrustedWithPrompt() = 0;
    // Asks the application with this process id to terminate through its user interface.
    virtual CloseOutcome terminateApplication(qint32 pid) = 0;
    // Opens the system's settings page where trust is granted; false when the system has none.
    virtual bool openTrustSettings() = 0;
    // Whether there is such a page to open (buttons that would open it show only then).
    virtual bool hasTrustSettings() const { return true; }
};

} // namespace halvane
