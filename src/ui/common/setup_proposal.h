#pragma once

#include "backend/ai_task_analyzer.h"
#include "backend/installed_app.h"
#include "session/anchor_chain.h"
#include "session/dive_mode.h"
#include "session/task_history_entry.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvane {

// What the approval screen proposes before a dive, as the popover and the main window both build it (widget-free):
// the installed applications split into allowed and blocked (each list in the installed order; applications that
// are not installed never appear), the blocked sites, the reasoning text and the anchor chain. The flows keep their
// own log lines and how they publish the values.
struct SetupProposal {
    using AnalysisResult = AITaskAnalyzer::AnalysisResult;
    using AnalysisDone = std::function<void(std::optional<AnalysisResult>)>;
    using Analyze = std::function<void(const QString &task, const QList<InstalledApp> &apps, AnalysisDone done)>;

    // An analysis step over one analyser; once the analyser is gone it answers with no result at once, so the flow
    // takes the fallback instead of waiting for ever.
    static Analyze analyzerFunction(AITaskAnalyzer &analyzer);

    QList<InstalledApp> allowedApps;
    QList<InstalledApp> blockedApps;
    QStringList blockedDomains;
    std::optional<QString> aiReasoning;
    AnchorChain anchorChain;

    // From an analysis, or its fallback without a result; always-allowed applications end up allowed.
    static SetupProposal fromAnalysis(const std::optional<AnalysisResult> &result, const QList<InstalledApp> &installed,
                                      const QSet<QString> &alwaysAllowed, const QString &goal);
    // The custom session form's choices, which an analysis (or its fallback) can only add to; an always-allowed
    // application the user did not block is never blocked. The user's domains come first, in their order.
    static SetupProposal fromCustomAnalysis(const std::optional<AnalysisResult> &result,
                                            const QList<InstalledApp> &installed, const QSet<QString> &userBlockedIDs,
                                            const QSet<QString> &alwaysAllowed, const QStringList &userBlockedDomains,
                                            const QString &goal);
    // The custom session form's choices as they stand; the chain is for the anchor as handed over, even empty.
    static SetupProposal fromManualCustomSession(const DiveMode &mode, const QString &anchor,
                                                 const QList<InstalledApp> &installed);
    // A recent task: applications installed since it was recorded come back blocked, after the ones it names.
    static SetupProposal fromHistoryEntry(const TaskHistoryEntry &entry, const QList<InstalledApp> &installed);
    static SetupProposal fromSavedSession(const DiveMode &mode, const QList<InstalledApp> &installed);

    // The mode a recent task reloads with: its own when the engine still has it, else the first, else none.
    static std::optional<DiveMode> modeForHistoryEntry(const TaskHistoryEntry &entry, const QList<DiveMode> &modes);
    // The history record of a dive started with these lists.
    static TaskHistoryEntry historyEntry(const QString &goal, const QList<InstalledApp> &allowedApps,
                                         const QList<InstalledApp> &blockedApps, const QStringList &blockedDomains,
                                         const DiveMode &mode, const QDateTime &now);

    // The anchor, or "Focus session" when it is empty (blanks count as text).
    static QString goalText(const QString &anchor);
    // The result's blocked domains with its named groups' domains, each once: the result's own first, in its order.
    static QStringList resultDomains(const AnalysisResult &result);
    // `first` in its order, then what `more` adds, each entry once.
    static QStringList unitedInOrder(const QStringList &first, const QStringList &more);
    // The fallback blocks the kinds of app that distract (AppInventory::isDistractionCategory).
    static bool isFallbackBlocked(const InstalledApp &app);
    static QStringList appIds(const QList<InstalledApp> &apps);

    static QString historyReasoning() { return QStringLiteral("Loaded from history"); }
    static QString savedSessionReasoning(const QString &name) {
        return QStringLiteral("Loaded from saved session: ") + name;
    }
    static QString manualReasoning() { return QStringLiteral("Manual configuration - no AI suggestions"); }
    static QString customReasoning(const QString &reasoning) {
        return QStringLiteral("Custom session enhanced with AI: ") + reasoning;
    }
};

} // namespace halvane
