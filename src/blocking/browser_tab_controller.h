#pragma once

#include "blocking/blocked_host_matcher.h"
#include "blocking/page_state_sources.h"
#include "platform/scheduler.h"
#include "platform/script_runner.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace halvane {

class BlockedPageServer;
class Workspace;

// What Chrome's and Safari's controllers share: activation state, the blocked-domain rule, the poll timer, and the
// bookkeeping of a redirect (the sites list, the engine's callback and the page server's state).
class BrowserTabController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QStringList blockedSites READ blockedSites NOTIFY blockedSitesChanged)
public:
    struct Dependencies {
        ScriptRunner &scripts;
        Workspace &workspace;
        Scheduler &scheduler;
        BlockedPageServer &pageServer;
        PageStateSources sources;
        // Validated at start (AppConfig); written unchanged into the redirect scripts.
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

    // Told the host of every redirect, repeats included, so each attempt counts toward drift and statistics.
    std::function<void(const QString &host)> onSiteBlocked;

    void deactivate();
    // The browser told of a change (a tab's URL, tabs opened or closed): one check at once, as a poll would do it.
    // The poll stays as the safety net. Nothing happens while inactive.
    void checkNow();

Q_SIGNALS:
    void isActiveChanged(bool isActive);
    void blockedSitesChanged(const QStringList &blockedSites);

protected:
    BrowserTabController(Dependencies dependencies, QString bundleIdentifier, QObject *parent);

    // Takes the domains and empties the sites list; false (and nothing changes) while already active.
    bool beginActivation(const QStringList &blockedDomains);
    // The first check right away when the browser runs, then one every poll period.
    void startPolling();
    bool isBrowserRunning();

    // Each URL of a script's list result that falls under a blocked domain, with its 1-based position, in order.
    // Anything but a list made only of texts yields nothing.
    void forEachBlockedTab(const ScriptValue &urls,
                           const std::function<void(int position, const QString &url, const QString &host)> &visit);
    // Reports the host and writes the page server's state, before the tab itself is redirected.
    void recordRedirect(const QString &host);

    virtual void poll() = 0;
    virtual void didDeactivate() {}

    ScriptRunner &scripts() { return m_deps.scripts; }
    const QString &landingPageURL() const { return m_deps.landingPageURL; }

private:
    Dependencies m_deps;
    QString m_bundleIdentifier;
    BlockedHostMatcher m_matcher;
    bool m_isActive = false;
    QStringList m_blockedSites;
    QString m_currentAnchor = QStringLiteral("Focus");
    Scheduler::TaskId m_pollingTimer = 0;
};

} // namespace halvane
