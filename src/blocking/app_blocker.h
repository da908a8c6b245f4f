#pragma once

#include "platform/accessibility.h"
#include "platform/app_quitter.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "platform/workspace.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

// Quits distracting applications while a dive runs: looks at every running application at activation, every 2 s
// and at each launch, and quits the ones on the dive's list by escalating means, with timed checks that fall back to
// forced termination.
class AppBlocker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> blockedBundleIDs READ blockedBundleIDs NOTIFY blockedBundleIDsChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QStringList blockedAppNames READ blockedAppNames NOTIFY blockedAppNamesChanged)
public:
    static constexpr double pollInterval = 2.0;
    static constexpr double verifyDelay = 1.0;
    static constexpr double finalCheckDelay = 0.5;
    static constexpr double forgetDelay = 30.0;

    static const QString alwaysAllowedAppsKey;
    static const QString alwaysAllowMicrosoftOfficeKey;
    // Microsoft Office and, on this system, the office suites people run here (LibreOffice and the like).
    static const QStringList microsoftOfficeBundleIDs;
    static bool isOfficeSuiteApp(const QString &appId);

    AppBlocker(Workspace &workspace, AppQuitter &quitter, Accessibility &accessibility, UserDefaults &defaults,
               Scheduler &scheduler, QObject *parent = nullptr);
    ~AppBlocker() override;

    const QSet<QString> &blockedBundleIDs() const { return m_blockedBundleIDs; }
    bool isActive() const { return m_isActive; }
    const QStringList &blockedAppNames() const { return m_blockedAppNames; }
    const QSet<qint32> &recentlyBlockedPIDs() const { return m_recentlyBlockedPIDs; }

    void activate(const QStringList &appIds);
    void deactivate();

    // Called with the display name of each application the blocker sets out to quit, before the attempt.
    std::function<void(const QString &)> onAppBlocked;

    void checkRunningApps();
    bool shouldBlock(const RunningApp &app) const;
    void blockApp(const RunningApp &app);

Q_SIGNALS:
    void blockedBundleIDsChanged();
    void isActiveChanged();
    void blockedAppNamesChanged();

private:
    bool quitPolitely(const QString &appId);
    bool quitByIdOrName(const QString &name, const QString &appId, const QString &entryId);
    bool quitViaAccessibility(qint32 pid);
    void handleAppLaunch(const RunningApp &app);
    void verifyTermination(const RunningApp &app, const QString &name);
    void finalTerminationCheck(const RunningApp &app, const QString &name);
    // Delayed work that belongs to the current dive; deactivation cancels all of it.
    void later(double seconds, std::function<void()> work);
    bool isOwnProcess(const RunningApp &app) const;
    void setBlockedBundleIDs(QSet<QString> ids);
    void setIsActive(bool active);

    Workspace &m_workspace;
    AppQuitter &m_quitter;
    Accessibility &m_accessibility;
    UserDefaults &m_defaults;
    Scheduler &m_scheduler;

    QSet<QString> m_blockedBundleIDs;
    bool m_isActive = false;
    QStringList m_blockedAppNames;
    std::optional<QMetaObject::Connection> m_workspaceObserver;
    std::optional<Scheduler::TaskId> m_pollingTimer;
    QSet<qint32> m_recentlyBlockedPIDs;
    QSet<Scheduler::TaskId> m_pending;
};

} // namespace halvane
