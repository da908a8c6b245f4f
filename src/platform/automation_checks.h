#pragma once

#include "platform/browser_bridge.h"

namespace halvane {

// What the setup asks before it counts browser blocking as ready, where browsers are steered without the extension
// guide: may this process ask other applications to quit, and is a browser of a family there to steer. Main thread
// only.
class AutomationChecks {
public:
    virtual ~AutomationChecks() = default;
    virtual bool isQuittingPermitted() = 0;
    virtual bool isBrowserConnected(BrowserFamily family) = 0;
};

} // namespace halvane
