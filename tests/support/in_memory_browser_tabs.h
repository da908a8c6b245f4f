#pragma once

#include "platform/browser_tabs.h"

#include <QStringList>

namespace halvane::test {

// One browser family as a test sets it up: whether it runs, whether its tabs are known, its windows (profile 1) and
// which one is in front. Commands change the windows as a browser would and are kept, in order, as readable lines.
class InMemoryBrowserTabs final : public BrowserTabs {
    Q_OBJECT
public:
    using BrowserTabs::BrowserTabs;

    bool isRunning() override { return running; }
    bool isConnected() const override { return running && known; }
    bool knowsTabs() override { return known; }
    QList<Window> windows() const override { return m_windows; }
    std::optional<Window> frontWindow() const override {
        for (const Window &window : m_windows)
            if (window.id == front)
                return window;
        return m_windows.isEmpty() ? std::nullopt : std::optional<Window>(m_windows.first());
    }
    void refresh() override { commands << QStringLiteral("refresh"); }
    void close(const QList<TabId> &tabs) override {
        QStringList ids;
        for (const TabId &tab : tabs)
            ids << QString::number(tab.tab);
        commands << QStringLiteral("close ") + ids.join(QLatin1Char(','));
        for (Window &window : m_windows)
            window.tabs.removeIf([&](const Tab &tab) { return tabs.contains(tab.id); });
        // A window without tabs closes.
        m_windows.removeIf([](const Window &window) { return window.tabs.isEmpty(); });
    }
    void navigate(const TabId &tab, const QString &url) override {
        commands << QStringLiteral("navigate %1").arg(tab.tab);
        for (Window &window : m_windows)
            for (Tab &t : window.tabs)
                if (t.id == tab)
                    t.url = url;
    }

    void setSteering(const QStringList &domains, const QString &landingURL) override {
        commands << QStringLiteral("steer %1 %2").arg(domains.join(QLatin1Char(',')), landingURL);
    }

    // A visit of a tab, numbered as a browser that numbers them does; `steered` when its own rules take it away.
    void visit(qint64 tabId, const QString &url, qint64 visit, bool steered = false) {
        for (Window &window : m_windows)
            for (Tab &tab : window.tabs)
                if (tab.id.tab == tabId)
                    tab = Tab{tab.id, url, visit, steered};
        Q_EMIT changed();
    }

    // Windows of these URLs, the first in front: window n has the id n, its tabs the ids n*100+1, n*100+2, ...
    void setWindows(const QList<QStringList> &urls) {
        m_windows.clear();
        for (qsizetype w = 0; w < urls.size(); ++w) {
            Window window{w + 1, {}};
            for (qsizetype t = 0; t < urls[w].size(); ++t)
                window.tabs.append(Tab{TabId{1, (w + 1) * 100 + t + 1}, urls[w][t]});
            m_windows.append(window);
        }
        front = m_windows.isEmpty() ? -1 : 1;
    }
    // Windows exactly as given (ids, visits and all), the first in front.
    void replaceWindows(const QList<Window> &windows) {
        m_windows = windows;
        front = m_windows.isEmpty() ? -1 : m_windows.first().id;
    }
    QList<QStringList> urls() const {
        QList<QStringList> result;
        for (const Window &window : m_windows) {
            QStringList list;
            for (const Tab &tab : window.tabs)
                list << tab.url;
            result << list;
        }
        return result;
    }
    // A tab's address changes, as the user or a page makes it; the browser tells of it.
    void setUrl(qint64 tabId, const QString &url, bool tell = true) {
        for (Window &window : m_windows)
            for (Tab &tab : window.tabs)
                if (tab.id.tab == tabId)
                    tab.url = url;
        if (tell)
            Q_EMIT changed();
    }
    void tellChanged() { Q_EMIT changed(); }

    bool running = false;
    bool known = true;
    qint64 front = -1;
    QStringList commands;

private:
    QList<Window> m_windows;
};

} // namespace halvane::test
