#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps every window of every Chromium-family profile away from blocked sites, and the family's front window within
// the dive's tab limit, while a dive runs.
class ChromiumTabController final : public BrowserTabController {
    Q_OBJECT
public:
    ChromiumTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent = nullptr);

    void activate(int tabLimit, const QStringList &blockedDomains);

protected:
    void check() override;
    void didDeactivate() override;
};

} // namespace halvane
