#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

Q_SIGNALS:
    // The browsers told of a change: a tab's address, tabs opened or closed, focus, a profile come or gone.
    void changed();
};

} // namespace halvane
