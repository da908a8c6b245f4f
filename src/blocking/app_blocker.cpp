#include "blocking/app_blocker.h"

#include "platform/log.h"
#include "session/always_allowed_apps.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace halvane {

// The same keys as BlockingSettings' (spelt out: statics of two files have no defined order of initialisation).
const QString AppBlocker::alwaysAllowedAppsKey = QStringLiteral("alwaysAllowedApps");
const QString AppBlocker::alwaysAllowMicrosoftOfficeKey = QStringLiteral("alwaysAllowMicrosoftOffice");
const QStringList AppBlocker::microsoftOfficeBundleIDs = {
    QStringLiteral("com.microsoft.Word"),
    QStringLiteral("com.microsoft.Excel"),
    QStringLiteral("com.microsoft.Powerpoint"),
    QStringLiteral("com.microsoft.Outlook"),
    QStringLiteral("com.microsoft.onenote.mac"),
    QStringLiteral("com.microsoft.OneDrive"),
    QStringLiteral("com.microsoft.OneDrive-mac"),
    // The office suites of this desktop, by desktop entry id (distribution packages and Flatpak).
    QStringLiteral("libreoffice-startcenter"),
    QStringLiteral("libreoffice-writer"),
    QStringLiteral("libreoffice-calc"),
    QStringLiteral("libreoffice-impress"),
    QStringLiteral("libreoffice-draw"),
    QStringLiteral("libreoffice-base"),
    QStringLiteral("libreoffice-math"),
    QStringLiteral("org.libreoffice.LibreOffice"),
    QStringLiteral("onlyoffice-desktopeditors"),
    QStringLiteral("org.onlyoffice.desktopeditors"),
    QStringLiteral("wps-office-wps"),
    QStringLiteral("wps-office-et"),
    QStringLiteral("wps-office-wpp"),
    QStringLiteral("wps-office-pdf"),
    QStringLiteral("com.wps.Office"),
    QStringLiteral("org.kde.calligrawords"),
    QStringLiteral("org.kde.calligrasheets"),
    QStringLiteral("org.kde.calligrastage"),
    QStringLiteral("org.gnome.Gnumeric"),
    QStringLiteral("gnumeric"),
    QStringLiteral("abiword"),
    QStringLiteral("com.abisource.AbiWord"),
};

bool AppBlocker::isOfficeSuiteApp(const QString &appId) {
    if (microsoftOfficeBundleIDs.contains(appId))
        return true;
    // LibreOffice's own packages carry their version in the id ("libreoffice24.8-writer"): "libreoffice", digits and
    // dots, a dash, letters; told by hand, as a regular expression would bring PCRE's compiler into the dive.
    const QLatin1StringView prefix("libreoffice");
    if (!appId.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QStringView rest = QStringView(appId).sliced(prefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash < 0)
        return false;
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const QStringView version = rest.first(dash);
    const QStringView part = rest.sliced(dash + 1);
    return std::all_of(version.begin(), version.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }) &&
           !part.isEmpty() && std::all_of(part.begin(), part.end(), isLetter);
}

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

const QString halvaneMark = QStringLiteral("Halvane");

} // namespace

AppBlocker::AppBlocker(Workspace &workspace, AppQuitter &quitter, Accessibility &accessibility, UserDefaults &defaults,
                       Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_quitter(quitter), m_accessibility(accessibility), m_defaults(defaults),
      m_scheduler(scheduler) {}

AppBlocker::~AppBlocker() {
    for (Scheduler::TaskId id : std::as_const(m_pending))
        m_scheduler.cancel(id);
    if (m_pollingTimer)
        m_scheduler.cancel(*m_pollingTimer);
    if (m_workspaceObserver) {
        QObject::disconnect(*m_workspaceObserver);
        m_workspace.setUrgentApplications({});
        m_workspace.endWatchingLaunches();
    }
}

void AppBlocker::activate(const QStringList &appIds) {
    if (m_isActive)
        return;
    QSet<QString> ids(appIds.cbegin(), appIds.cend());
    if (const auto own = m_workspace.mainAppId())
        ids.remove(*own);
    const qsizetype count = ids.size();
    setBlockedBundleIDs(std::move(ids));
    if (!m_blockedAppNames.isEmpty()) {
        m_blockedAppNames.clear();
        Q_EMIT blockedAppNamesChanged();
    }
    m_recentlyBlockedPIDs.clear();
    setIsActive(true);

    Log::line(QStringLiteral("🚫 AppBlocker activated. Blocking %1 apps").arg(count));
    Log::line(QStringLiteral("   Quitting apps with a polite quit request, then by closing their windows"));

    // The first check waits until the workspace can name what runs, which it readies off the main thread where it
    // can: the dive's start is not held up by it, and an app already running is quit as soon as it can be named.
    m_workspace.whenReadyToLook(this, [this] {
        if (m_isActive)
            checkRunningApps();
    });

    m_workspaceObserver = connect(&m_workspace, &Workspace::applicationLaunched, this, &AppBlocker::handleAppLaunch);
    // Launches of the blocked apps are told as they happen where the platform can, not only at its next look.
    m_workspace.setUrgentApplications(m_blockedBundleIDs);
    m_workspace.beginWatchingLaunches();
    QPointer<AppBlocker> self(this);
    m_pollingTimer = m_scheduler.every(pollInterval, [self] {
        if (self)
            self->checkRunningApps();
    });
}

void AppBlocker::deactivate() {
    if (!m_isActive)
        return;
    setIsActive(false);
    setBlockedBundleIDs({});
    m_recentlyBlockedPIDs.clear();
    if (m_workspaceObserver) {
        QObject::disconnect(*m_workspaceObserver);
        m_workspaceObserver.reset();
        m_workspace.setUrgentApplications({});
        m_workspace.endWatchingLaunches();
    }
    if (m_pollingTimer) {
        m_scheduler.cancel(*m_pollingTimer);
        m_pollingTimer.reset();
    }
    // Checks still pending belong to the dive that ended: nothing is force-quit after it.
    for (Scheduler::TaskId id : std::as_const(m_pending))
        m_scheduler.cancel(id);
    m_pending.clear();
    Log::line(QStringLiteral("✅ AppBlocker deactivated. Blocked %1 app launches.").arg(m_blockedAppNames.size()));
}

void AppBlocker::handleAppLaunch(const RunningApp &app) {
    later(0, [this, app] {
        if (shouldBlock(app))
            blockApp(app);
    });
}

void AppBlocker::checkRunningApps() {
    for (const RunningApp &app : m_workspace.runningApplications())
        if (shouldBlock(app))
            blockApp(app);
}

bool AppBlocker::isOwnProcess(const RunningApp &app) const {
    const auto own = m_workspace.mainAppId();
    return app.pid == m_workspace.currentProcessId() || app.isProtected || (own && app.appId && *own == *app.appId);
}

bool AppBlocker::shouldBlock(const RunningApp &app) const {
    if (app.pid == m_workspace.currentProcessId())
        return false;
    // Beyond the name checks below: the desktop session's processes and Halvane's own, whatever the lists say.
    if (app.isProtected)
        return false;
    if (m_recentlyBlockedPIDs.contains(app.pid))
        return false;
    if (app.activationPolicy != ActivationPolicy::regular)
        return false;
    if (!app.isFinishedLaunching)
        return false;
    if (app.isHidden)
        return false;
    if (!app.appId)
        return false;
    const QString &appId = *app.appId;
    // Every running app is judged at every check: the list test that rules out nearly all of them comes before the
    // scans of names and paths, and only an app the blocker would quit costs the workspace a question.
    if (!m_blockedBundleIDs.contains(appId))
        return false;
    if (app.executablePath && app.executablePath->contains(halvaneMark))
        return false;
    if (app.localizedName && app.localizedName->contains(halvaneMark))
        return false;
    if (const auto own = m_workspace.mainAppId(); own && *own == appId)
        return false;
    // Both always-allowed lists and the office switch, read afresh at every decision the way the screens read them.
    if (AlwaysAllowedApps::contains(m_defaults, appId))
        return false;
    return !m_workspace.isTerminated(app);
}

void AppBlocker::blockApp(const RunningApp &app) {
    if (app.pid == m_workspace.currentProcessId()) {
        Log::line(QStringLiteral("⚠️ SAFETY: Refusing to block Halvane itself (PID match)!"));
        return;
    }
    if (app.executablePath && app.executablePath->contains(halvaneMark)) {
        Log::line(QStringLiteral("⚠️ SAFETY: Refusing to block Halvane (executable path match)!"));
        return;
    }
    if (app.localizedName && app.localizedName->contains(halvaneMark)) {
        Log::line(QStringLiteral("⚠️ SAFETY: Refusing to block Halvane itself (name match)!"));
        return;
    }
    if (isOwnProcess(app)) {
        Log::line(QStringLiteral("⚠️ SAFETY: Refusing to block %1 (part of the desktop session or of Halvane)!")
                      .arg(app.displayName()));
        return;
    }
    if (!app.appId)
        return;
    const QString appId = *app.appId;
    const QString name = app.displayName();
    m_recentlyBlockedPIDs.insert(app.pid);
    Log::line(QStringLiteral("🚫 Blocking app: %1 (%2)").arg(name, app.entryId()));
    if (!m_blockedAppNames.contains(name)) {
        m_blockedAppNames.append(name);
        Q_EMIT blockedAppNamesChanged();
    }
    if (onAppBlocked)
        onAppBlocked(name);

    if (!quitPolitely(appId) && !quitByIdOrName(name, appId, app.entryId()) && !quitViaAccessibility(app.pid)) {
        const bool sent = m_workspace.terminate(app);
        Log::line(QStringLiteral("   → terminate() returned: ") + boolText(sent));
    }
    later(verifyDelay, [this, app, name] { verifyTermination(app, name); });
}

bool AppBlocker::quitPolitely(const QString &appId) {
    const AppQuitter::Outcome outcome = m_quitter.quitPolitely(appId);
    if (outcome == AppQuitter::Outcome::sent) {
        Log::line(QStringLiteral("   → Quit request sent"));
        return true;
    }
    Log::line(QStringLiteral("   → Quit request failed (%1)").arg(AppQuitter::describe(outcome)));
    // No such application running: it is gone already, which ends the escalation as done.
    return outcome == AppQuitter::Outcome::notRunning;
}

bool AppBlocker::quitByIdOrName(const QString &name, const QString &appId, const QString &entryId) {
    const AppQuitter::Outcome byId = m_quitter.quitById(appId);
    if (byId == AppQuitter::Outcome::sent) {
        Log::line(QStringLiteral("   → Quit command sent via app id ") + entryId);
        return true;
    }
    Log::line(QStringLiteral("   → Quit by app id failed (%1)").arg(AppQuitter::describe(byId)));
    // Nothing runs under its id any more: the name is not tried.
    if (byId == AppQuitter::Outcome::notRunning)
        return false;
    const AppQuitter::Outcome byName = m_quitter.quitByName(name);
    if (byName == AppQuitter::Outcome::sent) {
        Log::line(QStringLiteral("   → Quit command sent to ") + name);
        return true;
    }
    Log::line(QStringLiteral("   → Quit by name also failed (%1)").arg(AppQuitter::describe(byName)));
    return false;
}

bool AppBlocker::quitViaAccessibility(qint32 pid) {
    const Accessibility::CloseOutcome result = m_accessibility.terminateApplication(pid);
    if (result == Accessibility::CloseOutcome::asked) {
        Log::line(QStringLiteral("   → Quit by closing its windows"));
        return true;
    }
    Log::line(QStringLiteral("   → Closing its windows failed: %1").arg(Accessibility::describe(result)));
    return false;
}

void AppBlocker::verifyTermination(const RunningApp &app, const QString &name) {
    if (m_workspace.isTerminated(app)) {
        Log::line(QStringLiteral("   ✅ %1 successfully terminated").arg(name));
        m_recentlyBlockedPIDs.remove(app.pid);
        return;
    }
    Log::line(QStringLiteral("   ⚠️ %1 still running after all attempts").arg(name));
    const bool sent = m_workspace.forceTerminate(app);
    Log::line(QStringLiteral("   → Final forceTerminate() returned: ") + boolText(sent));
    later(finalCheckDelay, [this, app, name] { finalTerminationCheck(app, name); });
}

void AppBlocker::finalTerminationCheck(const RunningApp &app, const QString &name) {
    if (m_workspace.isTerminated(app)) {
        Log::line(QStringLiteral("   ✅ %1 finally terminated").arg(name));
        m_recentlyBlockedPIDs.remove(app.pid);
        return;
    }
    Log::line(QStringLiteral(
                  "   ❌ Could not terminate %1 - still running after SIGKILL (not this user's, or stuck in the kernel)")
                  .arg(name));
    const qint32 pid = app.pid;
    later(forgetDelay, [this, pid] { m_recentlyBlockedPIDs.remove(pid); });
}

void AppBlocker::later(double seconds, std::function<void()> work) {
    auto id = std::make_shared<Scheduler::TaskId>(0);
    QPointer<AppBlocker> self(this);
    *id = m_scheduler.after(seconds, [self, id, work = std::move(work)] {
        if (!self)
            return;
        self->m_pending.remove(*id);
        work();
    });
    m_pending.insert(*id);
}

void AppBlocker::setBlockedBundleIDs(QSet<QString> ids) {
    if (ids == m_blockedBundleIDs)
        return;
    m_blockedBundleIDs = std::move(ids);
    Q_EMIT blockedBundleIDsChanged();
}

void AppBlocker::setIsActive(bool active) {
    if (active == m_isActive)
        return;
    m_isActive = active;
    Q_EMIT isActiveChanged();
}

} // namespace halvane
