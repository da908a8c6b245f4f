#pragma once

#include "blocking/browser_extension_status.h"
#include "platform/browser_bridge.h"
#include "support/fake_browser_extension.h"

#include <QSet>

#include <memory>

namespace halvane::test {

// Where the extension stands, set up by a test or the gallery: the bridge with the profiles that connect, the
// browsers "found" for this user, which families the package installed for, and how often the host manifests were
// written.
struct BrowserExtensionWorld {
    explicit BrowserExtensionWorld(UserDefaults &defaults,
                                   QList<BrowserExtensionStatus::Browser> browsers = standardBrowsers())
        : found(std::move(browsers)) {
        BrowserExtensionStatus::Environment env;
        env.browsersFound = [this] { return found; };
        env.installedSystemWide = [this](BrowserFamily family) { return systemWide.contains(family); };
        env.prepareHosts = [this] { ++prepared; };
        env.extensionFolder = QStringLiteral("/usr/share/halvane/browser-extension");
        env.addonFile = QStringLiteral("/usr/share/halvane/tabs@halvane.app.xpi");
        status = std::make_unique<BrowserExtensionStatus>(bridge, defaults, env);
    }

    static QList<BrowserExtensionStatus::Browser> standardBrowsers() {
        return {{QStringLiteral("Chromium"), BrowserFamily::chromium},
                {QStringLiteral("Brave"), BrowserFamily::chromium},
                {QStringLiteral("Firefox"), BrowserFamily::firefox}};
    }

    // A profile of the family connects and tells its state; returned so a test can close it.
    FakeBrowserExtension *connect(BrowserFamily family) {
        auto *profile = new FakeBrowserExtension;
        profile->windows = {{1, {{1, QStringLiteral("https://docs.test/")}}}};
        profile->front = 1;
        bridge.addLink(profile);
        profile->hello(family == BrowserFamily::chromium ? FakeBrowserExtension::chromiumCaller()
                                                         : FakeBrowserExtension::firefoxCaller());
        profile->answer();
        return profile;
    }

    QList<BrowserExtensionStatus::Browser> found;
    QSet<BrowserFamily> systemWide;
    int prepared = 0;
    BrowserBridge bridge;
    std::unique_ptr<BrowserExtensionStatus> status;
};

} // namespace halvane::test
