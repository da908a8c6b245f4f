#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps Google Chrome's front window away from blocked sites and within the dive's tab limit while a dive runs.
class ChromeController final : public BrowserTabController {
    Q_OBJECT
    Q_PROPERTY(int currentTabCount READ currentTabCount NOTIFY currentTabCountChanged)
public:
    static constexpr const char *kBundleIdentifier = "com.google.Chrome";

    explicit ChromeController(Dependencies dependencies, QObject *parent = nullptr);

    void activate(int tabLimit, const QStringList &blockedDomains);

    int currentTabCount() const { return m_currentTabCount; }
    int tabLimit() const { return m_tabLimit; }

    // The scripts, exactly as sent.
    static QString tabCountScript();
    static QString tabURLsScript();
    static QString closeExcessTabsScript(qint64 excess, int limit);
    static QString redirectTabScript(int position, const QString &landingPageURL);

Q_SIGNALS:
    void currentTabCountChanged(int currentTabCount);

protected:
    void poll() override;
    void didDeactivate() override;

private:
    void checkTabLimit();
    void closeExcessTabs(qint64 excess);
    void checkBlockedTabs();
    void redirectTab(int position, const QString &host);
    ScriptValue runAppleScript(const QString &source);

    int m_currentTabCount = 0;
    int m_tabLimit = 10;
};

} // namespace halvane
