#pragma once

#include "blocking/blocked_host_matcher.h"
#include "blocking/page_state_sources.h"
#include "platform/browser_tabs.h"
#include "platform/scheduler.h"

#include <QHash>
#include <QObject>
#include <QPair>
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
    Q_PROPERTY(int currentTabCount READ currentTabCount NOTIFY currentTabCountChanged)
public:
    struct Dependencies {
        Scheduler &scheduler;
        BlockedPageServer &pageServer;
        PageStateSources sources;
        // Validated at start (AppConfig); where blocked tabs are sent, unchanged. Empty: the page server's own
        // page.
        QString landingPageURL;
    };

    static constexpr double kPollSeconds = 3.0;

    ~BrowserTabController() override;

    bool isActive() const { return m_isActive; }
    // Distinct hosts redirected since the last activation, in the order of their first redirect.
    QStringList blockedSites() const { return m_blockedSites; }
    const QSet<QString> &blockedDomains() const { return m_matcher.blockedDomains(); }

    // The tab count of the family's front window as last read.
    int currentTabCount() const { return m_currentTabCount; }
    int tabLimit() const { return m_tabLimit; }
    // Where blocked tabs go in this dive: the configured page, else the page server's own.
    const QString &landingPageURL() const { return m_landingPageURL; }

    QString currentAnchor() const { return m_currentAnchor; }
    void setCurrentAnchor(const QString &anchor) { m_currentAnchor = anchor; }

    // Told the host of each blocked visit (one navigation of one tab), however often the browser reports it; a host
    // is listed in `blockedSites` once.
    std::function<void(const QString &host)> onSiteBlocked;

    void deactivate();
    // The browser told of a change (a tab's address, tabs opened or closed, focus, a profile come or gone): one
    // check at once, from what it just told, without pulling its whole state. The poll stays as the safety net.
    // Nothing happens while inactive.
    void checkNow();

Q_SIGNALS:
    void isActiveChanged(bool isActive);
    void blockedSitesChanged(const QStringList &blockedSites);
    void currentTabCountChanged(int currentTabCount);

protected:
    BrowserTabController(BrowserTabs &tabs, Dependencies dependencies, QObject *parent);

    // Takes the limit and the domains, empties the sites list and hands the domains to the browsers' own rules;
    // false (and nothing changes) while already active.
    bool beginActivation(int tabLimit, const QStringList &blockedDomains);
    // The first check right away when the browser runs, then one every poll period; each first asks for the whole
    // state, even while it is still unknown.
    void startPolling();

    // The site to report when the tab's address falls under a blocked domain, in the letters its entry was typed
    // in; none otherwise.
    std::optional<QString> blockedHost(const QString &url) const;
    // Reports the host and writes the page server's state, before the tab itself is redirected.
    void recordRedirect(const QString &host);

    enum class Visit { fresh, counted, retry };
    // Whether this look at a blocked tab is a new visit (count it, steer it), one already counted, or one counted
    // whose steering seems lost (steer it again, count nothing).
    Visit takeVisit(const BrowserTabs::Tab &tab);
    // Holds the front window of the family to the limit: the tabs opened last go, in the order they were opened.
    void checkTabLimit();
    // Every blocked tab of every window and profile: a new visit is logged through `logBlocked`, counted and, unless
    // the browser is already doing it, sent to the landing page.
    void steerBlockedTabs(const std::function<void(int position, const QString &host)> &logBlocked);

    // One look at the known tabs; nothing while they are unknown.
    virtual void check() = 0;
    virtual void didDeactivate() {}

    BrowserTabs &tabs() { return m_tabs; }

private:
    void poll();
    QString ownPageURL() const;

    BrowserTabs &m_tabs;
    Dependencies m_deps;
    BlockedHostMatcher m_matcher;
    bool m_isActive = false;
    QStringList m_blockedSites;
    QString m_currentAnchor = QStringLiteral("Focus");
    Scheduler::TaskId m_pollingTimer = 0;
    int m_tabLimit = 10;
    int m_currentTabCount = 0;
    QString m_landingPageURL;
    // The last visit counted in each tab, and the poll it was steered in.
    struct Steered {
        qint64 visit = 0;
        quint64 poll = 0;
    };
    QHash<QPair<int, qint64>, Steered> m_steered;
    quint64 m_polls = 0;
};

} // namespace halvane
