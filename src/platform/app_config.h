#pragma once

#include <QString>

namespace halvane {

// Where blocked browser tabs are sent: a value the deployment supplies, read once at start from the configuration
// file that also holds the backend project (BackendConfig reads those keys):
//
//   { "landingPageURL": "https://…", "termsURL": "https://…/terms", "privacyURL": "https://…/privacy",
//     "backendURL": "https://…", "backendAnonKey": "…" }
//
// Every key is optional. A missing file gives the defaults; an unreadable file or a value of the wrong type is
// reported with one log line and the default is used for it.
struct AppConfig {
    // Empty unless the file names a page: blocked tabs then go to the app's own "Stay Focused" page, which the page
    // server answers on loopback.
    QString landingPageURL;
    // The product's terms and privacy pages, which the setup's links open. Empty when not configured; only https
    // addresses are taken.
    QString termsURL;
    QString privacyURL;

    // $XDG_CONFIG_HOME/halvane/config.json (~/.config/halvane/config.json).
    static QString defaultPath();
    static AppConfig load(const QString &path = defaultPath());

    // The longest landing page the browser extension navigates to.
    static constexpr qsizetype kMaxLandingPageURLChars = 8192;

    // An absolute http or https address with a host, free of double quotes and backslashes, since it is written
    // unchanged into browser scripts, and no longer than the extension takes.
    static bool isValidLandingPageURL(const QString &text);
    // An absolute https address with a host and no spaces or control characters.
    static bool isValidPageURL(const QString &text);

    bool operator==(const AppConfig &) const = default;
};

} // namespace halvane
