// The popover's hand-off from the custom session form, kept apart from the popover's other flows.
#include "ui/popover/popover_flow.h"

#include "platform/log.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"

namespace halvane {

namespace {

bool isCategoryBlockedByFallback(const InstalledApp &app) {
    return app.category == QLatin1String("communication") || app.category == QLatin1String("entertainment");
}

// The user's domains first, in their order, then the others; each domain once.
QStringList unitedDomains(const QStringList &userDomains, const QStringList &more) {
    QStringList domains;
    QSet<QString> seen;
    for (const QStringList *list : {&userDomains, &more}) {
        for (const QString &domain : *list) {
            if (!seen.contains(domain)) {
                seen.insert(domain);
                domains.append(domain);
            }
        }
    }
    return domains;
}

} // namespace

void PopoverFlow::handleCustomSession(const DiveMode &mode, const QString &anchor, bool useAI) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchor(anchor);
    setShowingCustomSession(false);
    if (useAI) {
        analyzeCustomSession(mode);
        return;
    }
    const QSet<QString> blockedIDs(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    for (const InstalledApp &app : installedApps())
        (blockedIDs.contains(app.bundleID) ? blocked : allowed).append(app);
    setAllowedApps(allowed);
    setBlockedApps(blocked);
    setBlockedDomains(mode.blockedDomains);
    setAiReasoning(QStringLiteral("Manual configuration - no AI suggestions"));
    // The anchor as handed over, not the task text: an empty anchor gives a chain with an empty anchor.
    setPendingAnchorChain(halvane::defaultAnchorChain(anchor));
    setShowingApproval(true);
}

CustomSessionFlow::Host PopoverFlow::customSessionHost() {
    QPointer<PopoverFlow> self(this);
    return CustomSessionFlow::Host{
        [self](const DiveMode &mode, const QString &anchor, bool useAI) {
            if (self)
                self->handleCustomSession(mode, anchor, useAI);
        },
        [self] {
            if (self)
                self->setShowingCustomSession(false);
        },
        QString(),
        25,
    };
}

void PopoverFlow::analyzeCustomSession(const DiveMode &mode) {
    Batch batch(*this);
    const QString task = taskText();
    setIsAnalyzing(true);
    const QList<InstalledApp> apps = installedApps();
    const QSet<QString> userBlocked(mode.blockedAppBundleIDs.cbegin(), mode.blockedAppBundleIDs.cend());
    const QStringList userDomains = mode.blockedDomains;
    QPointer<PopoverFlow> self(this);
    // Like the standard analysis: applied whenever it answers, with what was captured now.
    analyze(task, apps, [self, apps, userBlocked, userDomains, task](std::optional<AnalysisResult> result) {
        if (self)
            self->applyCustomSessionResult(result, apps, userBlocked, userDomains, task);
    });
}

void PopoverFlow::applyCustomSessionResult(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &apps,
                                           const QSet<QString> &userBlocked, const QStringList &userDomains,
                                           const QString &task) {
    Batch batch(*this);
    QSet<QString> blockedIDs = userBlocked;
    if (result) {
        // Every application the analysis does not allow is suggested for blocking; the user's blocks stay.
        const QSet<QString> allowedByResult(result->allowedApps.cbegin(), result->allowedApps.cend());
        for (const InstalledApp &app : apps) {
            if (!allowedByResult.contains(app.bundleID))
                blockedIDs.insert(app.bundleID);
        }
    } else {
        Log::line(QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback"));
        for (const InstalledApp &app : apps) {
            if (isCategoryBlockedByFallback(app))
                blockedIDs.insert(app.bundleID);
        }
    }
    QList<InstalledApp> allowed;
    QList<InstalledApp> blocked;
    for (const InstalledApp &app : apps)
        (blockedIDs.contains(app.bundleID) ? blocked : allowed).append(app);
    setAllowedApps(allowed);
    setBlockedApps(blocked);
    if (result) {
        setBlockedDomains(unitedDomains(userDomains, result->allBlockedDomains()));
        setAiReasoning(QStringLiteral("Custom session enhanced with AI: ") + result->reasoning);
        setPendingAnchorChain(result->makeAnchorChain(task));
        Log::line(QStringLiteral("🔗 Custom session anchor chain created with %1 steps")
                      .arg(m_pendingAnchorChain->steps.size()));
    } else {
        setBlockedDomains(unitedDomains(userDomains, halvane::fallbackBlockedDomains()));
        setAiReasoning(std::nullopt);
        setPendingAnchorChain(halvane::defaultAnchorChain(task));
    }
    setIsAnalyzing(false);
    setShowingApproval(true);
}

} // namespace halvane
