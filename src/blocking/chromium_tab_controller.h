#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps the front window of the Chromium-family browsers away from blocked sites and within the dive's tab limit
// while a dive runs.
class ChromiumTabController final : public BrowserTabController {
    Q_OBJECT
    Q_PROPERTY(int currentTabCount READ currentTabCount NOTIFY currentTabCountChanged)
public:
    ChromiumTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent = nullptr);

    void activate(int tabLimit, const QStringList &blockedDomains);

    int currentTabCount() const { return m_currentTabCount; }
    int tabLimit() const { return m_tabLimit; }

Q_SIGNALS:
    void currentTabCountChanged(int currentTabCount);

protected:
    void check() override;
    void didDeactivate() override;

private:
    void checkTabLimit();
    void closeExcessTabs(const QList<BrowserTabs::Tab> &frontTabs, qint64 excess);
    void checkBlockedTabs();
    void redirectTab(int position, const BrowserTabs::Tab &tab, const QString &host);

    int m_currentTabCount = 0;
    int m_tabLimit = 10;
};

} // namespace halvane
