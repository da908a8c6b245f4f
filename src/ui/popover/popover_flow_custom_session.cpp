// The popover's hand-off from the custom session form, kept apart from the popover's other flows.
#include "ui/popover/popover_flow.h"

#include "platform/log.h"
#include "ui/common/setup_proposal.h"

namespace halvane {

void PopoverFlow::handleCustomSession(const DiveMode &mode, const QString &anchor, bool useAI) {
    Batch batch(*this);
    setSelectedMode(mode);
    setAnchor(anchor);
    setShowingCustomSession(false);
    if (useAI) {
        analyzeCustomSession(mode);
        return;
    }
    // The anchor as handed over, not the task text: an empty anchor gives a chain with an empty anchor.
    propose(SetupProposal::fromManualCustomSession(mode, anchor, installedApps()));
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
    if (!result)
        Log::line(QStringLiteral("⚠️ AI analysis failed for custom session, using user config + fallback"));
    propose(SetupProposal::fromCustomAnalysis(result, apps, userBlocked, {}, userDomains, task));
    if (result)
        Log::line(QStringLiteral("🔗 Custom session anchor chain created with %1 steps")
                      .arg(pendingAnchorChain()->steps.size()));
    setIsAnalyzing(false);
    setShowingApproval(true);
}

} // namespace halvane
