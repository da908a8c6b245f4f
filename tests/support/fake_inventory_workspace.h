#pragma once

#include "platform/workspace.h"

#include <QHash>

namespace halvane::test {

// A workspace whose running applications a test sets; it ends nothing and reports no launches.
class FakeInventoryWorkspace final : public Workspace {
    Q_OBJECT
public:
    QList<RunningApp> apps;
    std::optional<QString> ownAppId = QStringLiteral("com.halvane.focus");

    const QList<RunningApp> runningApplications() override { return apps; }
    bool isTerminated(const RunningApp &) override { return false; }
    bool terminate(const RunningApp &) override { return false; }
    bool forceTerminate(const RunningApp &) override { return false; }
    qint32 currentProcessId() const override { return 4242; }
    std::optional<QString> mainAppId() const override { return ownAppId; }
    // Desktop entry ids (without ".desktop") that stand for another identifier, as the alias table maps them.
    QHash<QString, QString> desktopAliases;
    QString appIdForDesktopEntry(const QString &desktopFileId) const override {
        const QString id = Workspace::appIdForDesktopEntry(desktopFileId);
        return desktopAliases.value(id, id);
    }
    void beginWatchingLaunches() override {}
    void endWatchingLaunches() override {}

    void addRunning(const QString &appId, const QString &name, ActivationPolicy policy = ActivationPolicy::regular) {
        RunningApp app;
        app.pid = 1000 + static_cast<qint32>(apps.size());
        app.appId = appId;
        app.localizedName = name;
        app.activationPolicy = policy;
        apps.append(app);
    }
};

} // namespace halvane::test
