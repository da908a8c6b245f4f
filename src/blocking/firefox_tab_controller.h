#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps every window of every Firefox-family profile away from blocked sites, and the family's front window within
// the dive's tab limit, while a dive runs.
class FirefoxTabController final : public BrowserTabController {
    Q_OBJECT
public:
    FirefoxTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent = nullptr);

    void activate(int tabLimit, const QStringList &blockedDomains);

protected:
    void check() override;
};

} // namespace halvane
