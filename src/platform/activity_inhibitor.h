#pragma once

#include <QString>

namespace halvane {

// Keeps the desktop session from going idle (screen saver, idle sleep) while a dive runs.
class ActivityInhibitor {
public:
    virtual ~ActivityInhibitor() = default;

    // Asks the system to stay awake until end(); `reason` is shown to the user by some desktops. A second begin()
    // while active does nothing. Never fails: a system that cannot be asked is reported in the log and left alone.
    virtual void begin(const QString &reason) = 0;
    // Releases what begin() obtained. Harmless when not active.
    virtual void end() = 0;
    virtual bool isActive() const = 0;
};

} // namespace halvane
