#pragma once

#include <QObject>
#include <QString>

namespace halvane {

// The software-update service behind the "Check for Updates…" command.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    using QObject::QObject;
    virtual bool canCheckForUpdates() const = 0;
    // A user-initiated check with the service's own interface.
    virtual void checkForUpdates() = 0;
    // Where updates come from, for the command's tooltip; empty when the command speaks for itself.
    virtual QString source() const { return {}; }

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};

// Installed from a distribution package, the app is updated with the rest of the system: it never checks itself.
class PackageManagerUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    QString source() const override {
        return QStringLiteral("Updates to Halvane come from your system's package manager.");
    }
};

} // namespace halvane
