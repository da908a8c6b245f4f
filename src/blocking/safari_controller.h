#pragma once

#include "blocking/browser_tab_controller.h"

namespace halvane {

// Keeps every Safari tab away from blocked sites while a dive runs.
class SafariController final : public BrowserTabController {
    Q_OBJECT
public:
    static constexpr const char *kBundleIdentifier = "com.apple.Safari";

    explicit SafariController(Dependencies dependencies, QObject *parent = nullptr);

    void activate(const QStringList &blockedDomains);

    // The scripts, exactly as sent.
    static QString tabURLsScript();
    static QString redirectTabScript(const QString &tabURL, const QString &landingPageURL);

protected:
    void poll() override;

private:
    void checkBlockedTabs();
    void redirectTab(const QString &url, const QString &host);
    ScriptValue runAppleScript(const QString &source);
};

} // namespace halvane
