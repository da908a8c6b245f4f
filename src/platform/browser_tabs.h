#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// The tabs of one browser family (every profile of it the app reaches), as the browsers last told them, and the two
// things done to them: close, and send to another address. Main thread only.
class BrowserTabs : public QObject {
    Q_OBJECT
public:
    // One tab for good: the profile it lives in and the browser's own id for it.
    struct TabId {
        int profile = 0;
        qint64 tab = 0;
        bool operator==(const TabId &) const = default;
    };
    struct Tab {
        TabId id;
        QString url;
        // The navigation that brought the tab to `url`, as the browser numbers them (0: not told). Every report of
        // one visit carries the same number, so a visit is counted and steered once.
        qint64 visit = 0;
        // The browser itself is already taking this visit to the landing page, before any of it loaded.
        bool steered = false;
        bool operator==(const Tab &) const = default;
    };
    struct Window {
        qint64 id = 0;
        // In tab order.
        QList<Tab> tabs;
        bool operator==(const Window &) const = default;
    };

    using QObject::QObject;

    // Whether a browser of the family is there: one of its profiles is connected, or one of its programs runs.
    virtual bool isRunning() = 0;
    // Whether one of its profiles is connected.
    virtual bool isConnected() const = 0;
    // Whether its tabs are known: a profile is connected and has told them. Unknown is not "no tabs".
    virtual bool knowsTabs() = 0;
    // Every window of every profile, the profile focused last first.
    virtual QList<Window> windows() const = 0;
    // The window the browser reports as front, of the profile focused last; none without any window.
    virtual std::optional<Window> frontWindow() const = 0;

    // Asks the browsers for their whole state again: the poll's safety net behind the change events.
    virtual void refresh() = 0;
    // What is known takes these at once, so a look right after sees their effect. A tab gone meanwhile is passed
    // over.
    virtual void close(const QList<TabId> &tabs) = 0;
    virtual void navigate(const TabId &tab, const QString &url) = 0;
    // Has the browsers themselves send a tab's own requests for these domains (and their subdomains) to the landing
    // page before they are made, in every window and profile; no domains ends it. Profiles that connect later get
    // the same.
    virtual void setSteering(const QStringList &domains, const QString &landingURL) {
        Q_UNUSED(domains);
        Q_UNUSED(landingURL);
    }

Q_SIGNALS:
    // The browsers told of a change: a tab's address, tabs opened or closed, focus, a profile come or gone.
    void changed();
};

} // namespace halvane
