#pragma once

#include "backend/installed_app.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

class AlwaysAllowedAppsStorage;
class AppLauncher;
class AuthManager;
class AutomationChecks;
class BrowserExtensionStatus;
class PermissionsManager;
class QuickStartShortcut;
class Scheduler;
class UserDefaults;
class Workspace;

// Everything the first-run setup screens use, handed in once by the application shell (shared()) or built by a test
// or the gallery over fakes. The main window creates the setup screen without arguments; it reads these.
struct SetupServices {
    PermissionsManager &permissions;
    AuthManager &auth;
    // Where browsers are steered without the extension's guide: what step 2 checks.
    AutomationChecks &automation;
    Workspace &workspace;
    AppLauncher &launcher;
    Scheduler &scheduler;
    UserDefaults &defaults;
    AlwaysAllowedAppsStorage &alwaysAllowed;
    // The inventory's two calls, synchronous, each sorted by name.
    std::function<QList<InstalledApp>()> detectLoginItemApps;
    std::function<QList<InstalledApp>()> installedApps;
    // The terms and privacy pages (https only; empty when not configured) and how a page is opened.
    QString termsURL;
    QString privacyURL;
    std::function<bool(const QUrl &)> openUrl;
    // A Wayland session, where the setup says what differs there.
    bool waylandSession = false;
    // Where browsers are reached through our extension, its state per family: the browser step follows it.
    BrowserExtensionStatus *browserExtension = nullptr;
    // Shows one of the application's own documents (its text, as DocumentView reads it) where no page is configured.
    std::function<void(const QString &text)> showDocument;
    // What the hotkey reaches, for the setup's shortcut row; absent: no row.
    QuickStartShortcut *quickStartShortcut = nullptr;

    static SetupServices *shared() { return s_shared; }
    static void setShared(SetupServices *services) { s_shared = services; }

private:
    static inline SetupServices *s_shared = nullptr;
};

} // namespace halvane
