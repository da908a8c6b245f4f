#pragma once

#include <QObject>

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

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};

// No update feed is configured for this build: a check can never start.
class NoFeedUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

} // namespace halvane
