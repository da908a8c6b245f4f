#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps every tab of every window of the Firefox-family browsers away from blocked sites while a dive runs.
class FirefoxTabController final : public BrowserTabController {
    Q_OBJECT
public:
    FirefoxTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent = nullptr);

    void activate(const QStringList &blockedDomains);

protected:
    void check() override;

private:
    void redirectTab(const BrowserTabs::Tab &tab, const QString &host);
};

} // namespace halvane
