/*
 * Builds one QuickStartFlow for tests on top of fakes: a dive engine fixture, a fake accessibility
 * check and a fake global hotkey behind a real GlobalHotKeyManager, always-allowed and
 * saved-session stores over the engine fixture's defaults, and an optional BackendFixture for the
 * account. make() wires each Services callback to a field of this fixture through a lambda that
 * captures this, so a test can change installed or essentialAppIds after construction and the flow
 * sees the new list on its next read. open() also runs handleAppear. dive is declared before
 * hotKeys, alwaysAllowed and savedStore because their initialisers read its members.
 */
#pragma once

#include "backend/backend_fixture.h"
#include "hotkey/global_hot_key_manager.h"
#include "session/always_allowed_apps.h"
#include "session/always_allowed_apps_storage.h"
#include "session/saved_sessions_store.h"
#include "support/dive_engine_fixture.h"
#include "support/fake_accessibility.h"
#include "support/fake_global_hotkey.h"
#include "support/log_capture.h"
#include "ui/quick_start/quick_start_flow.h"

#include <QJsonArray>

#include <memory>

namespace halvane::test {

// Wraps InstalledApp::make for plain literals: the id and category go through QLatin1String, while
// the display name goes through fromUtf8.
inline InstalledApp app(const char *id, const char *name, const char *category) {
    return InstalledApp::make(QLatin1String(id), QString::fromUtf8(name), QLatin1String(category));
}

// What the inventory reports, deliberately out of name order.
inline QList<InstalledApp> installedApps() {
    // Tests that check analysis results expect exactly this inventory order, minus the allowed
    // apps, so reordering these entries changes their expectations.
    return {
        app("com.tinyspeck.slackmacgap", "Slack", "communication"),
        app("com.microsoft.VSCode", "Visual Studio Code", "coding"),
        app("com.spotify.client", "Spotify", "entertainment"),
        app("org.gnome.Nautilus", "Files", "system"),
        app("org.gnome.Settings", "Settings", "system"),
        app("org.gnome.TextEditor", "Text Editor", "writing"),
        app("com.hnc.Discord", "Discord", "communication"),
        app("org.mozilla.firefox", "Firefox", "browser"),
        app("org.example.notes", "notes", "productivity"),
    };
}

// Builds the body a scripted server returns for one task analysis. suggestedDuration is always 25,
// which lets tests check that the flow keeps the menu's duration instead. With no groups given,
// the blockedWebsiteGroups key is left out rather than sent as an empty array.
inline QJsonObject analysisJson(const QStringList &allowed, const QStringList &domains, const QStringList &groups = {},
                                const QString &reasoning = QStringLiteral("Writing needs the editor and quiet")) {
    QJsonObject result{{QStringLiteral("allowedApps"), QJsonArray::fromStringList(allowed)},
                       {QStringLiteral("blockedDomains"), QJsonArray::fromStringList(domains)},
                       {QStringLiteral("suggestedDuration"), 25},
                       {QStringLiteral("reasoning"), reasoning}};
    // An empty groups list omits the key entirely, so the parser's handling of an absent field is
    // what gets exercised.
    if (!groups.isEmpty())
        result.insert(QStringLiteral("blockedWebsiteGroups"), QJsonArray::fromStringList(groups));
    return result;
}

// One quick start panel's flow over the dive engine on fakes, the real hotkey settings and always-allowed store over
// in-memory defaults, and (optionally) a signed-in account on a scripted HTTP peer.
struct QuickStartFixture {
    struct Options {
        // Picks BackendFixture::withStoredSession(3600) over default options, so the account
        // already holds a session when the flow starts.
        bool signedIn = false; // an account with a stored session on the scripted server
        // When false, backend stays null and make() hands the flow a null auth.
        bool withAccount = true;
    };

    QuickStartFixture() : QuickStartFixture(Options{}) {}
    // Only the backend depends on options; every other member is built by its default member
    // initialiser.
    explicit QuickStartFixture(Options options) {
        if (options.withAccount)
            backend = std::make_unique<BackendFixture>(options.signedIn ? BackendFixture::withStoredSession(3600)
                                                                        : BackendFixture::Options{});
        log = std::make_unique<LogCapture>();
    }

    // Each call replaces any earlier flow. The dismiss callback only increments dismissed, which
    // tests read to tell whether the panel asked to close.
    QuickStartFlow &make() {
        QuickStartFlow::Services services;
        services.hotKeys = &hotKeys;
        // The rule is built over dive.defaults, the same store alwaysAllowed saves into, so a
        // later saveAllowedApps reaches the flow.
        services.isAlwaysAllowed = AlwaysAllowedApps::rule(dive.defaults);
        services.essentialAppIds = [this] { return essentialAppIds; };
        services.installedApps = [this] { return installed; };
        services.loadSavedSessions = [this] { return savedStore.load(); };
        // Without a backend the flow is given a null auth.
        services.auth = backend ? backend->auth.get() : nullptr;
        services.ownAppId = QStringLiteral("halvane");
        flow = std::make_unique<QuickStartFlow>(*dive.engine, services, [this] { ++dismissed; });
        return *flow;
    }
    // Both makes the flow and runs handleAppear, which reads the hotkey settings, the installed
    // apps and the saved sessions; most tests start here.
    QuickStartFlow &open() {
        make().handleAppear();
        return *flow;
    }

    // Empty until some path starts a dive on the engine.
    const std::optional<SessionState> &session() const { return dive.engine->currentSession(); }
    bool waitForAnalysis() {
        // Polls for up to 8000 ms and returns false on timeout; it must be called after make(),
        // since it reads flow.
        return QTest::qWaitFor([this] { return !flow->isAnalyzing(); }, 8000);
    }

    std::unique_ptr<BackendFixture> backend;
    DiveEngineFixture dive;
    FakeAccessibility accessibility;
    FakeGlobalHotkey keys;
    // Reads and writes its settings in the same defaults store as the engine, with the fixture's
    // scheduler.
    GlobalHotKeyManager hotKeys{dive.defaults, accessibility, keys, dive.scheduler};
    AlwaysAllowedAppsStorage alwaysAllowed{dive.defaults};
    // The desktop's file manager and settings, as its desktop entries name them.
    QStringList essentialAppIds{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Settings")};
    SavedSessionsStore savedStore{dive.defaults};
    QList<InstalledApp> installed = installedApps();
    int dismissed = 0;
    // Constructed in the constructor body after backend, while flow stays empty until make().
    std::unique_ptr<LogCapture> log; // made last, so it sees every line
    std::unique_ptr<QuickStartFlow> flow;
};

} // namespace halvane::test
