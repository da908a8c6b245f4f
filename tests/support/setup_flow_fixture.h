#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "blocking/permissions_manager.h"
#include "session/task_history_entry.h"
#include "support/dive_engine_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// What the tests of the set-up flows (the popover's and the main window's) share: the installed applications, an
// analysis step the test answers by hand, the screen changes a flow announced, a trusted permissions tracker.
namespace halvane::test {

inline InstalledApp app(const char *bundle, const char *name, const char *category) {
    return InstalledApp::make(QLatin1String(bundle), QString::fromUtf8(name), QLatin1String(category));
}

// The installed applications, sorted by name as the inventory hands them out.
inline QList<InstalledApp> standardApps() {
    return {app("com.hnc.Discord", "Discord", "communication"), app("org.gnome.Music", "Music", "entertainment"),
            app("org.gnome.Notes", "Notes", "productivity"), app("com.tinyspeck.slackmacgap", "Slack", "communication"),
            app("com.microsoft.VSCode", "Visual Studio Code", "coding")};
}

inline QStringList appIds(const QList<InstalledApp> &apps) {
    QStringList ids;
    for (const InstalledApp &a : apps)
        ids.append(a.appId);
    return ids;
}

// A recorded task with one blocked site, at a fixed time.
inline TaskHistoryEntry historyEntry(const QString &task, QStringList allowed, QStringList blocked,
                                     std::optional<QUuid> modeID, const QString &blockedDomain, qint64 duration) {
    TaskHistoryEntry e;
    e.id = QUuid::createUuid();
    e.task = task;
    e.allowedBundleIDs = std::move(allowed);
    e.blockedBundleIDs = std::move(blocked);
    e.blockedDomains = {blockedDomain};
    e.modeID = modeID;
    e.duration = duration;
    e.timestamp = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    return e;
}

// Analyses the test holds and answers itself, oldest first.
struct PendingAnalysis {
    using Done = std::function<void(std::optional<AITaskAnalyzer::AnalysisResult>)>;
    QString task;
    QList<InstalledApp> apps;
    Done done;
};

class HeldAnalyses : public QList<PendingAnalysis> {
public:
    // The flow's analysis step: it records the request and waits.
    auto step() {
        return [this](const QString &task, const QList<InstalledApp> &apps, PendingAnalysis::Done done) {
            append({task, apps, std::move(done)});
        };
    }
    // Answers the oldest waiting analysis.
    void answer(std::optional<AITaskAnalyzer::AnalysisResult> result) {
        ASSERT_FALSE(isEmpty());
        PendingAnalysis pending = takeFirst();
        pending.done(std::move(result));
    }
};

// The screens a flow switched to, in order, since the last look.
template <typename Flow> class ScreenChanges {
public:
    explicit ScreenChanges(Flow &flow) : m_spy(&flow, &Flow::screenChanged) {}
    QList<typename Flow::Screen> take() {
        QList<typename Flow::Screen> list;
        for (const QList<QVariant> &args : m_spy)
            list.append(args.at(0).template value<typename Flow::Screen>());
        m_spy.clear();
        return list;
    }

private:
    QSignalSpy m_spy;
};

// A permissions tracker over the fixture's platform with accessibility trusted (and, when asked, the automation
// permission and the app set-up done).
inline std::unique_ptr<PermissionsManager> trustedPermissions(DiveEngineFixture &dive, bool setupComplete) {
    dive.accessibility.trusted = true;
    auto permissions = std::make_unique<PermissionsManager>(dive.accessibility, dive.defaults, dive.scheduler,
                                                            [] { return static_cast<GlobalHotKeyManager *>(nullptr); });
    if (setupComplete) {
        permissions->setHasAutomationPermission(true);
        permissions->setHasCompletedAppSetup(true);
    }
    return permissions;
}

} // namespace halvane::test
