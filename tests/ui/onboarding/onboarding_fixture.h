#pragma once

#include "backend/backend_fixture.h"
#include "blocking/permissions_manager.h"
#include "session/always_allowed_apps_storage.h"
#include "support/fake_accessibility.h"
#include "support/fake_app_launcher.h"
#include "support/fake_inventory_workspace.h"
#include "support/in_memory_automation_checks.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "ui/onboarding/setup_flow.h"
#include "ui/onboarding/setup_services.h"

#include <memory>

namespace halvane::test {

inline InstalledApp app(const char *bundle, const char *name, const char *category = "productivity") {
    return InstalledApp::make(QString::fromUtf8(bundle), QString::fromUtf8(name), QString::fromUtf8(category));
}

// The setup flow over fakes: a manual clock, in-memory defaults, a permissions tracker over a fake accessibility, an
// account signed in (or not) against a scripted peer, the setup's checks (every browser connected unless the test
// says otherwise) and a launcher the test answers, and an inventory the test fills.
struct OnboardingFixture {
    struct Options {
        bool signedIn = true;
        bool trusted = true;
        bool browserScripting = true;
        bool storedSetupCompleted = false; // "hasCompletedAppSetup" stored by an earlier run
        bool wayland = false;
    };

    OnboardingFixture() : OnboardingFixture(Options{}) {}
    explicit OnboardingFixture(Options options)
        : backend(options.signedIn ? BackendFixture::withStoredSession(3600) : BackendFixture::Options{}) {
        accessibility.trusted = options.trusted;
        if (options.storedSetupCompleted)
            defaults.setValue(PermissionsManager::appSetupCompletedKey, true);
        permissions = std::make_unique<PermissionsManager>(
            accessibility, defaults, scheduler, [] { return static_cast<GlobalHotKeyManager *>(nullptr); },
            options.browserScripting ? PermissionsManager::BrowserScripting::available
                                     : PermissionsManager::BrowserScripting::unavailable);
        alwaysAllowed = std::make_unique<AlwaysAllowedAppsStorage>(defaults);
        services = std::make_unique<SetupServices>(SetupServices{
            *permissions, *backend.auth, automation, workspace, launcher, scheduler, defaults, *alwaysAllowed,
            [this] {
                inventoryCalls << QStringLiteral("detect");
                return detected;
            },
            [this] {
                inventoryCalls << QStringLiteral("installed");
                return installed;
            },
            QStringLiteral("https://halvane.test/terms"), QStringLiteral("https://halvane.test/privacy"),
            [this](const QUrl &url) {
                openedPages << url;
                return true;
            },
            options.wayland, nullptr, [this](const QString &text) { shownDocuments << text; }});
        flow = std::make_unique<SetupFlow>(*services);
        log.clear();
    }

    // Signs the account out through the scripted peer.
    void signOut() {
        backend.server.enqueue(ScriptedHttpServer::Response{204, {}, {}, 0, std::nullopt, false});
        backend.run([this](auto done) { backend.auth->signOut(done); });
    }

    BackendFixture backend;
    LogCapture log; // after the backend's: every line lands here
    ManualClock clock;
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    InMemoryAutomationChecks automation{{BrowserFamily::chromium, BrowserFamily::firefox}};
    FakeInventoryWorkspace workspace;
    FakeAppLauncher launcher;
    QList<InstalledApp> detected;
    QList<InstalledApp> installed;
    QStringList inventoryCalls;
    QList<QUrl> openedPages;
    QStringList shownDocuments;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<AlwaysAllowedAppsStorage> alwaysAllowed;
    std::unique_ptr<SetupServices> services;
    std::unique_ptr<SetupFlow> flow;
};

} // namespace halvane::test
