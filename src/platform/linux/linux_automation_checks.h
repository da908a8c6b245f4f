#pragma once

#include "platform/automation_checks.h"

namespace halvane {

// On Linux the app may signal its own user's processes without asking anyone, and a browser family is there to steer
// once a profile of it connected through the bridge.
class LinuxAutomationChecks final : public AutomationChecks {
public:
    explicit LinuxAutomationChecks(BrowserBridge &bridge) : m_bridge(bridge) {}

    bool isQuittingPermitted() override { return true; }
    bool isBrowserConnected(BrowserFamily family) override { return m_bridge.isConnected(family); }

private:
    BrowserBridge &m_bridge;
};

} // namespace halvane
