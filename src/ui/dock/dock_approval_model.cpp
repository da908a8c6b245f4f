/*
 * Holds the state behind the approval screen: the allowed and blocked app lists and the blocked
 * domains reached through get and set bindings, a search string, and custom website groupings
 * loaded on request. Moving an app or toggling a grouping reads the current list through its
 * binding, edits a copy, writes it back and emits listsChanged. Static helpers sort and filter
 * apps and format the header texts.
 */
#include "ui/dock/dock_approval_model.h"

#include "session/depth_level.h"

#include <algorithm>

namespace halvane {

DockApprovalModel::DockApprovalModel(Lists lists, GroupingLoader loadGroupings, QObject *parent)
    : QObject(parent), m_lists(std::move(lists)), m_loadGroupings(std::move(loadGroupings)) {}

// Sorts by the code points of each name in NFC form, so precomposed and decomposed accents compare
// alike; the order is by code point, so "Zoom" comes before "arc". stable_sort keeps equal names
// in input order, and the search is a case-insensitive substring match.
QList<InstalledApp> DockApprovalModel::filtered(const QList<InstalledApp> &apps, const QString &searchText) {
    struct Keyed {
        QList<uint> key;
        const InstalledApp *app;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(apps.size()));
    for (const InstalledApp &app : apps)
        keyed.push_back({app.name.normalized(QString::NormalizationForm_C).toUcs4(), &app});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QList<InstalledApp> shown;
    shown.reserve(apps.size());
    for (const Keyed &entry : keyed)
        if (searchText.isEmpty() || entry.app->name.contains(searchText, Qt::CaseInsensitive))
            shown.append(*entry.app);
    return shown;
}

QString DockApprovalModel::emptyColumnText(const QString &searchText) {
    return searchText.isEmpty() ? QStringLiteral("None") : QStringLiteral("No matches");
}

QString DockApprovalModel::durationText(const DiveMode &mode) {
    // Zero or negative minutes read as unlimited: 25 gives "25 min" and 0 gives "∞ min".
    const QString number = mode.durationMinutes >= 1 ? QString::number(mode.durationMinutes) : QStringLiteral("∞");
    return number + QStringLiteral(" min");
}

QString DockApprovalModel::depthText(const DiveMode &mode) {
    return displayName(mode.depth);
}

void DockApprovalModel::setSearchText(const QString &text) {
    // An unchanged text emits nothing, so listeners do not refilter.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void DockApprovalModel::move(const InstalledApp &app, Binding<QList<InstalledApp>> &from,
                             Binding<QList<InstalledApp>> &to) {
    QList<InstalledApp> source = from.get();
    // Matches by id, so every entry with the app's id leaves the source list.
    source.removeIf([&app](const InstalledApp &entry) { return entry.id == app.id; });
    QList<InstalledApp> target = to.get();
    target.append(app);
    from.set(source);
    to.set(target);
    emit listsChanged();
}

void DockApprovalModel::moveToBlocked(const InstalledApp &app) {
    // Apps reported as always allowed for their bundle ID are ignored here and stay in the allowed
    // list.
    if (isAlwaysAllowed(app.bundleID))
        return;
    move(app, m_lists.allowedApps, m_lists.blockedApps);
}

void DockApprovalModel::moveToAllowed(const InstalledApp &app) {
    move(app, m_lists.blockedApps, m_lists.allowedApps);
}

QList<WebsiteGrouping> DockApprovalModel::groupings() const {
    // Predefined groupings come first, then the custom ones in their stored order.
    return WebsiteGrouping::predefined() + m_customGroupings;
}

void DockApprovalModel::loadCustomGroupings() {
    if (!m_loadGroupings)
        return;
    // Nothing readable keeps what the screen has.
    if (std::optional<QList<WebsiteGrouping>> stored = m_loadGroupings()) {
        m_customGroupings = std::move(*stored);
        emit customGroupingsChanged();
    }
}

bool DockApprovalModel::isGroupingActive(const WebsiteGrouping &grouping) const {
    return grouping.isActive(blockedDomains());
}

void DockApprovalModel::toggleGrouping(const WebsiteGrouping &grouping) {
    QStringList domains = blockedDomains();
    // An active grouping removes every one of its domains from the blocked list; otherwise each of
    // its domains not yet blocked is appended after the existing ones.
    if (grouping.isActive(domains)) {
        domains.removeIf([&grouping](const QString &domain) { return grouping.domains.contains(domain); });
        m_lists.blockedDomains.set(domains);
    } else {
        for (const QString &domain : grouping.domains) {
            if (!domains.contains(domain)) {
                domains.append(domain);
                m_lists.blockedDomains.set(domains);
            }
        }
    }
    emit listsChanged();
}

} // namespace halvane
