#pragma once

#include "blocking/blocked_host_matcher.h"
#include "blocking/page_state_sources.h"
#include "platform/browser_tabs.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace halvane {

class BlockedPageServer;

// What both browser families' controllers share: activation state, the blocked-domain rule, the poll timer and the
// family's change events, and the bookkeeping of a redirect (the sites list, the engine's callback and the page
// server's state).
class BrowserTabController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QStringList blockedSites READ blockedSites NOTIFY blockedSitesChanged)
public:
    struct Dependencies {
        Scheduler &scheduler;
        BlockedPageServer &pageServer;
        PageStateSources sources;
        // Validated at start (AppConfig); where blocked tabs are sent, unchanged.
        QString landingPageURL;
    };

    static constexpr double kPollSeconds = 3.0;

    ~BrowserTabController() override;

    bool isActive() const { return m_isActive; }
    // Distinct hosts redirected since the last activation, in the order of their first redirect.
    QStringList blockedSites() const { return m_blockedSites; }
    const QSet<QString> &blockedDomains() const { return m_matcher.blockedDomains(); }

    QString currentAnchor() const { return m_currentAnchor; }
    void setCurrentAnchor(const QString &anchor) { m_currentAnchor = anchor; }

    // Told the host of each newly blocked site: a host already in `blockedSites` is neither listed nor told again
    // until the next activation (its tabs are still sent away).
    std::function<void(const QString &host)> onSiteBlocked;

    void deactivate();
    // The browser told of a change (a tab's address, tabs opened or closed, focus, a profile come or gone): one
    // check at once, from what it just told, without pulling its whole state. The poll stays as the safety net.
    // Nothing happens while inactive.
    void checkNow();

Q_SIGNALS:
    void isActiveChanged(bool isActive);
    void blockedSitesChanged(const QStringList &blockedSites);

protected:
    BrowserTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent);

    // Takes the domains and empties the sites list; false (and nothing changes) while already active.
    bool beginActivation(const QStringList &blockedDomains);
    // The first check right away when the browser runs, then one every poll period; each first asks for the whole
    // state, even while it is still unknown.
    void startPolling();

    // The host to report when the tab's address falls under a blocked domain; none otherwise.
    std::optional<QString> blockedHost(const QString &url) const;
    // Reports the host and writes the page server's state, before the tab itself is redirected.
    void recordRedirect(const QString &host);

    // One look at the known tabs; nothing while they are unknown.
    virtual void check() = 0;
    virtual void didDeactivate() {}

    BrowserTabs &tabs() { return m_tabs; }
    const QString &landingPageURL() const { return m_deps.landingPageURL; }

private:
    void poll();

    BrowserTabs &m_tabs;
    Dependencies m_deps;
    BlockedHostMatcher m_matcher;
    bool m_isActive = false;
    QStringList m_blockedSites;
    QString m_currentAnchor = QStringLiteral("Focus");
    Scheduler::TaskId m_pollingTimer = 0;
};

} // namespace halvane
