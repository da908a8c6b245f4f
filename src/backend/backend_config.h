#pragma once

#include <QString>
#include <QUrl>

namespace halvane {

// Where the backend lives: the project URL and its anonymous key, read from
// $XDG_CONFIG_HOME/halvane/config.json ({"backendURL": ..., "backendAnonKey": ...}). An empty URL means no backend:
// the account stays signed out and nothing leaves the machine.
struct BackendConfig {
    QUrl backendURL;
    QString backendAnonKey;

    bool isConfigured() const { return backendURL.isValid() && !backendURL.isEmpty(); }
    // The stand-in server on this machine rather than a hosted project.
    bool isLocal() const;

    static QString defaultPath();
    // A missing file gives the empty configuration silently; an unreadable one, or a URL that would send tokens in
    // clear to another machine, gives it with one log line.
    static BackendConfig load(const QString &path = defaultPath());
    static BackendConfig fromJson(const QByteArray &bytes, const QString &origin);
};

} // namespace halvane
