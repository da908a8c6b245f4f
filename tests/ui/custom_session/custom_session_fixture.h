/*
 * Gives each flow test a CustomSessionFlow over stores that share one in-memory defaults object,
 * so a test can write raw values into defaults and both the grouping store and the saved-session
 * store read them. The host callbacks append to analyzed and bump cancels. The inventory and
 * always-allowed callbacks read the fixture's fields when called, so a test can change apps or
 * alwaysAllowed between calls and watch the next appear() pick the change up.
 */
#pragma once

#include "session/saved_sessions_store.h"
#include "session/website_grouping_store.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "ui/custom_session/custom_session_flow.h"

#include <QList>

#include <memory>

namespace halvane::test {

// The form over in-memory stores and a fixed inventory, with the host's calls recorded.
struct CustomSessionFixture {
    // One recorded start request: the mode, anchor and AI flag as the flow handed them to the
    // host.
    struct Analyzed {
        DiveMode mode;
        QString anchor;
        bool useAI = false;
    };

    // Both stores are constructed from this object, so it must be declared above them: C++
    // initialises members in declaration order.
    InMemoryUserDefaults defaults;
    WebsiteGroupingStore groupings{defaults};
    SavedSessionsStore savedSessions{defaults};
    QList<InstalledApp> apps{
        InstalledApp::make("com.hnc.Discord", "Discord", "communication"),
        InstalledApp::make("org.mozilla.firefox", "Firefox", "browser"),
        InstalledApp::make("org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "productivity"),
        InstalledApp::make("com.tinyspeck.slackmacgap", "Slack", "communication"),
        InstalledApp::make("com.spotify.client", "Spotify", "entertainment"),
        InstalledApp::make("org.gnome.Terminal", "Terminal", "developer"),
    };
    // Counts calls to the inventory callback, which lets tests check that each appear() reads the
    // inventory once.
    int inventoryReads = 0;
    QList<Analyzed> analyzed;
    int cancels = 0;

    // The lambdas capture this, so the fixture must outlive every flow built from it; the initial
    // anchor and duration are passed through unchanged.
    CustomSessionFlow::Host host(const QString &initialAnchor = QString(), qint64 initialDuration = 25) {
        return CustomSessionFlow::Host{
            [this](const DiveMode &mode, const QString &anchor, bool useAI) {
                analyzed.append({mode, anchor, useAI});
            },
            [this] { ++cancels; },
            initialAnchor,
            initialDuration,
        };
    }

    // The apps no dive blocks, as the form asks it.
    QSet<QString> alwaysAllowed;

    // Starts from Dependencies::over with a null first argument and the two stores, then replaces
    // the inventory and always-allowed lookups with ones that read this fixture.
    CustomSessionFlow::Dependencies dependencies() {
        auto deps = CustomSessionFlow::Dependencies::over(nullptr, groupings, savedSessions);
        deps.installedApps = [this] {
            ++inventoryReads;
            return apps;
        };
        // Looks the set up on each call, so a later change to alwaysAllowed is seen without
        // rebuilding the flow.
        deps.isAlwaysAllowed = [this](const QString &id) { return alwaysAllowed.contains(id); };
        return deps;
    }

    // A form as the popover opens it (empty anchor, 25 minutes), already on screen.
    std::unique_ptr<CustomSessionFlow> makeFlow(const QString &initialAnchor = QString(), qint64 initialDuration = 25) {
        auto flow = std::make_unique<CustomSessionFlow>(host(initialAnchor, initialDuration), dependencies());
        flow->appear();
        return flow;
    }
};

} // namespace halvane::test
