/*
 * Builds the approval proposal from an analysis, a custom form, a history entry or a saved mode.
 * Each builder settles a set of blocked bundle ids, then splitInto walks the installed list once,
 * so both lists follow the installed order and hold only installed apps. Domains, reasoning text
 * and the anchor chain are then filled for that source; without an analysis result the
 * distraction-category test, the fallback domains and the default chain stand in. resultDomains
 * and unitedInOrder merge lists so each entry appears once, the first occurrence deciding its
 * place.
 */
#include "ui/common/setup_proposal.h"

#include "backend/app_inventory.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace halvane {

SetupProposal::Analyze SetupProposal::analyzerFunction(AITaskAnalyzer &analyzer) {
    // The QPointer lets the returned function find out later whether the analyser has been
    // destroyed, so it never calls through a dangling reference.
    QPointer<AITaskAnalyzer> target(&analyzer);
    return [target](const QString &task, const QList<InstalledApp> &apps, AnalysisDone done) {
        if (!target) {
            // `done` runs synchronously here, before the analysis step returns to its caller.
            done(std::nullopt);
            return;
        }
        target->analyzeTask(task, apps, std::move(done));
    };
}

namespace {

// The installed applications split by a set of bundle identifiers; both lists keep the installed order.
void splitInto(SetupProposal &proposal, const QList<InstalledApp> &installed, const QSet<QString> &blockedIDs) {
    for (const InstalledApp &app : installed)
        (blockedIDs.contains(app.appId) ? proposal.blockedApps : proposal.allowedApps).append(app);
}

QSet<QString> toSet(const QStringList &list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

SetupProposal SetupProposal::fromAnalysis(const std::optional<AnalysisResult> &result,
                                          const QList<InstalledApp> &installed, const QSet<QString> &alwaysAllowed,
                                          const QString &goal) {
    SetupProposal proposal;
    QSet<QString> blockedIDs;
    // Empty when there is no result; the fallback test then decides instead.
    const QSet<QString> allowedByResult = result ? toSet(result->allowedApps) : QSet<QString>{};
    for (const InstalledApp &app : installed) {
        // With a result, every installed app it does not name as allowed is blocked: installed A,
        // B and C with only A allowed blocks B and C, unless they are always allowed.
        const bool blocked = result ? !allowedByResult.contains(app.appId) : isFallbackBlocked(app);
        if (blocked && !alwaysAllowed.contains(app.appId))
            blockedIDs.insert(app.appId);
    }
    splitInto(proposal, installed, blockedIDs);
    if (result) {
        proposal.blockedDomains = resultDomains(*result);
        proposal.aiReasoning = result->reasoning;
        proposal.anchorChain = result->makeAnchorChain(goal);
    } else {
        proposal.blockedDomains = fallbackBlockedDomains();
        proposal.anchorChain = defaultAnchorChain(goal);
    }
    return proposal;
}

SetupProposal SetupProposal::fromCustomAnalysis(const std::optional<AnalysisResult> &result,
                                                const QList<InstalledApp> &installed,
                                                const QSet<QString> &userBlockedIDs, const QSet<QString> &alwaysAllowed,
                                                const QStringList &userBlockedDomains, const QString &goal) {
    SetupProposal proposal;
    // Starting from the user's blocks means the analysis can only add; the always-allowed check
    // below guards only suggested blocks, not these.
    QSet<QString> blockedIDs = userBlockedIDs;
    const QSet<QString> allowedByResult = result ? toSet(result->allowedApps) : QSet<QString>{};
    for (const InstalledApp &app : installed) {
        const bool suggested = result ? !allowedByResult.contains(app.appId) : isFallbackBlocked(app);
        if (suggested && !alwaysAllowed.contains(app.appId))
            blockedIDs.insert(app.appId);
    }
    splitInto(proposal, installed, blockedIDs);
    if (result) {
        // The user's domains come first; the analysis adds only domains not already there.
        proposal.blockedDomains = unitedInOrder(userBlockedDomains, resultDomains(*result));
        proposal.aiReasoning = customReasoning(result->reasoning);
        proposal.anchorChain = result->makeAnchorChain(goal);
    } else {
        proposal.blockedDomains = unitedInOrder(userBlockedDomains, fallbackBlockedDomains());
        proposal.anchorChain = defaultAnchorChain(goal);
    }
    return proposal;
}

SetupProposal SetupProposal::fromManualCustomSession(const DiveMode &mode, const QString &anchor,
                                                     const QList<InstalledApp> &installed) {
    SetupProposal proposal;
    // Installed apps the mode does not name come out allowed.
    splitInto(proposal, installed, toSet(mode.blockedAppBundleIDs));
    proposal.blockedDomains = mode.blockedDomains;
    proposal.aiReasoning = manualReasoning();
    // The anchor goes in as given, even empty, without goalText.
    proposal.anchorChain = defaultAnchorChain(anchor);
    return proposal;
}

SetupProposal SetupProposal::fromHistoryEntry(const TaskHistoryEntry &entry, const QList<InstalledApp> &installed) {
    SetupProposal proposal;
    const QSet<QString> allowedIDs = toSet(entry.allowedBundleIDs);
    const QSet<QString> blockedIDs = toSet(entry.blockedBundleIDs);
    QList<InstalledApp> unknown;
    // Apps the entry names in neither list are set aside to be blocked.
    for (const InstalledApp &app : installed) {
        if (allowedIDs.contains(app.appId))
            proposal.allowedApps.append(app);
        if (blockedIDs.contains(app.appId))
            proposal.blockedApps.append(app);
        else if (!allowedIDs.contains(app.appId))
            unknown.append(app);
    }
    // Appending afterwards puts apps the entry never named after the ones it blocked, each group
    // in installed order.
    proposal.blockedApps += unknown;
    proposal.blockedDomains = entry.blockedDomains;
    proposal.aiReasoning = historyReasoning();
    proposal.anchorChain = defaultAnchorChain(entry.task);
    return proposal;
}

SetupProposal SetupProposal::fromSavedSession(const DiveMode &mode, const QList<InstalledApp> &installed) {
    SetupProposal proposal;
    splitInto(proposal, installed, toSet(mode.blockedAppBundleIDs));
    proposal.blockedDomains = mode.blockedDomains;
    proposal.aiReasoning = savedSessionReasoning(mode.name);
    proposal.anchorChain = defaultAnchorChain(mode.name);
    return proposal;
}

std::optional<DiveMode> SetupProposal::modeForHistoryEntry(const TaskHistoryEntry &entry,
                                                           const QList<DiveMode> &modes) {
    // An id that no longer matches any mode falls through to the first mode.
    if (entry.modeID) {
        const auto it = std::find_if(modes.cbegin(), modes.cend(),
                                     [&entry](const DiveMode &candidate) { return candidate.id == *entry.modeID; });
        if (it != modes.cend())
            return *it;
    }
    if (modes.isEmpty())
        return std::nullopt;
    return modes.first();
}

TaskHistoryEntry SetupProposal::historyEntry(const QString &goal, const QList<InstalledApp> &allowedApps,
                                             const QList<InstalledApp> &blockedApps, const QStringList &blockedDomains,
                                             const DiveMode &mode, const QDateTime &now) {
    TaskHistoryEntry entry;
    // A fresh random id on every call, so two entries built from the same inputs still differ.
    entry.id = QUuid::createUuid();
    entry.task = goal;
    entry.allowedBundleIDs = appIds(allowedApps);
    entry.blockedBundleIDs = appIds(blockedApps);
    entry.blockedDomains = blockedDomains;
    // The mode's id and duration are recorded as they stand when the dive starts.
    entry.modeID = mode.id;
    entry.duration = mode.durationMinutes;
    entry.timestamp = now;
    return entry;
}

QString SetupProposal::goalText(const QString &anchor) {
    // Only the exactly empty string is replaced; whitespace is kept.
    return anchor.isEmpty() ? QStringLiteral("Focus session") : anchor;
}

QStringList SetupProposal::resultDomains(const AnalysisResult &result) {
    // Only domains in this list survive the filter below; the candidates only set their order.
    const QStringList all = result.allBlockedDomains();
    const QSet<QString> members = toSet(all);
    QStringList candidates = result.blockedDomains;
    // value_or covers a result that names no groups; group names are lowercased before lookup.
    for (const QString &group : result.blockedWebsiteGroups.value_or(QStringList{}))
        candidates += AITaskAnalyzer::builtInGroupDomains(group.toLower());
    QStringList ordered;
    // Example: candidates [a, b, c] and all [c, a, d] unite to [a, b, c, d]; filtering by {a, c,
    // d} gives [a, c, d].
    for (const QString &domain : unitedInOrder(candidates, all))
        if (members.contains(domain))
            ordered.append(domain);
    return ordered;
}

QStringList SetupProposal::unitedInOrder(const QStringList &first, const QStringList &more) {
    QStringList united;
    QSet<QString> seen;
    // One seen-set serves both lists, so the first occurrence wins: [x, y, y] and [y, z] give [x,
    // y, z].
    for (const QStringList *list : {&first, &more}) {
        for (const QString &entry : *list) {
            if (!seen.contains(entry)) {
                seen.insert(entry);
                united.append(entry);
            }
        }
    }
    return united;
}

bool SetupProposal::isFallbackBlocked(const InstalledApp &app) {
    return AppInventory::isDistractionCategory(app.category);
}

QStringList SetupProposal::appIds(const QList<InstalledApp> &apps) {
    QStringList ids;
    // Reserving once avoids regrowth while the ids are appended.
    ids.reserve(apps.size());
    for (const InstalledApp &app : apps)
        ids.append(app.appId);
    return ids;
}

} // namespace halvane
