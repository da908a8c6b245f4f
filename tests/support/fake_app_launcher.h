#pragma once

#include "platform/app_launcher.h"

#include <QHash>
#include <QList>

namespace halvane::test {

// Installed applications a test names; opening one is recorded and answered when the test says so.
class FakeAppLauncher final : public AppLauncher {
public:
    std::optional<AppLocation> locate(const QString &appId) override {
        located.append(appId);
        const auto it = installed.constFind(appId);
        return it == installed.cend() ? std::nullopt : std::optional(*it);
    }
    void open(const AppLocation &location, Completion done) override {
        opened.append(location.appId);
        pending.append(std::move(done));
    }
    void install(const QString &appId, const QString &icon = {}) {
        installed.insert(appId, AppLocation{appId,
                                                       QStringLiteral("/usr/share/applications/") + appId +
                                                           QStringLiteral(".desktop"),
                                                       icon});
    }
    // Answers the oldest open request: none for success or an error's description.
    void finishOpening(std::optional<QString> error = std::nullopt) {
        if (pending.isEmpty())
            return;
        Completion done = pending.takeFirst();
        done(std::move(error));
    }

    QHash<QString, AppLocation> installed;
    QStringList located;
    QStringList opened;
    QList<Completion> pending;
};

} // namespace halvane::test
