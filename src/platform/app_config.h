#pragma once

#include <QString>

namespace halvane {

// Values the deployment supplies rather than the user: where blocked browser tabs are sent and which backend
// project to talk to. Read once at start from one JSON file:
//
//   { "landingPageURL": "https://…", "backendURL": "https://…", "backendKey": "…" }
//
// Every key is optional. A missing file gives the defaults; an unreadable file or a value of the wrong type is
// reported with one log line and the default is used for it.
struct AppConfig {
    // Neutral, always-reachable page that no dive blocks by accident; a deployment points this at its own page.
    static constexpr const char *kDefaultLandingPageURL = "https://example.com/";

    QString landingPageURL = QString::fromLatin1(kDefaultLandingPageURL);
    QString backendURL;
    QString backendKey;

    // $XDG_CONFIG_HOME/halvane/config.json (~/.config/halvane/config.json).
    static QString defaultPath();
    static AppConfig load(const QString &path = defaultPath());

    // An absolute http or https address with a host, free of double quotes and backslashes, since it is written
    // unchanged into browser scripts.
    static bool isValidLandingPageURL(const QString &text);

    bool operator==(const AppConfig &) const = default;
};

} // namespace halvane
