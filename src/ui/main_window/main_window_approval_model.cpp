/*
 * Supplies the review screen's rules without touching widgets. Every list it reads or changes goes
 * through the caller's bindings, and each change is reported with listsChanged. Search text and
 * custom groupings are the only state it keeps itself. A view is expected to read the filtered
 * columns again on listsChanged or searchTextChanged, and the groupings again on
 * customGroupingsChanged.
 */
#include "ui/main_window/main_window_approval_model.h"

#include "session/depth_level.h"

#include <algorithm>

namespace halvane {

MainWindowApprovalModel::MainWindowApprovalModel(Lists lists, GroupingLoader loadGroupings, QObject *parent)
    : QObject(parent), m_lists(std::move(lists)), m_loadGroupings(std::move(loadGroupings)) {}

// Each name is keyed once by its UCS-4 code points, so the sort compares plain integer lists. For
// example "Zed" sorts before "apple" because 'Z' (90) is below 'a' (97).
QList<InstalledApp> MainWindowApprovalModel::filtered(const QList<InstalledApp> &apps, const QString &searchText) {
    struct Keyed {
        QList<uint> key;
        const InstalledApp *app;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(apps.size()));
    for (const InstalledApp &app : apps)
        keyed.push_back({app.name.normalized(QString::NormalizationForm_C).toUcs4(), &app});
    // stable_sort keeps equal names in their input order, which the header promises.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QList<InstalledApp> shown;
    shown.reserve(apps.size());
    for (const Keyed &entry : keyed)
        if (searchText.isEmpty() || entry.app->name.contains(searchText, Qt::CaseInsensitive))
            shown.append(*entry.app);
    return shown;
}

QString MainWindowApprovalModel::emptyColumnText(const QString &searchText) {
    return searchText.isEmpty() ? QStringLiteral("None") : QStringLiteral("No matches");
}

QString MainWindowApprovalModel::durationText(const DiveMode &mode) {
    // Any duration below one minute, including zero, reads as unlimited: 25 gives "25 min", 0
    // gives "∞ min".
    const QString number = mode.durationMinutes >= 1 ? QString::number(mode.durationMinutes) : QStringLiteral("∞");
    return number + QStringLiteral(" min");
}

QString MainWindowApprovalModel::depthText(const DiveMode &mode) {
    return displayName(mode.depth);
}

void MainWindowApprovalModel::setSearchText(const QString &text) {
    // Assigning the same text again emits nothing, so listeners rebuild only on a real change.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void MainWindowApprovalModel::move(const InstalledApp &app, Binding<QList<InstalledApp>> &from,
                             Binding<QList<InstalledApp>> &to) {
    // Both lists are copied, edited and written back whole; the source is written before the
    // target, and one listsChanged follows both writes.
    QList<InstalledApp> source = from.get();
    source.removeIf([&app](const InstalledApp &entry) { return entry.id == app.id; });
    QList<InstalledApp> target = to.get();
    target.append(app);
    from.set(source);
    to.set(target);
    emit listsChanged();
}

void MainWindowApprovalModel::moveToBlocked(const InstalledApp &app) {
    // An always-allowed app is refused here before any list changes, so no signal is emitted for
    // it.
    if (isAlwaysAllowed(app.appId))
        return;
    move(app, m_lists.allowedApps, m_lists.blockedApps);
}

void MainWindowApprovalModel::moveToAllowed(const InstalledApp &app) {
    move(app, m_lists.blockedApps, m_lists.allowedApps);
}

QList<WebsiteGrouping> MainWindowApprovalModel::groupings() const {
    return WebsiteGrouping::predefined() + m_customGroupings;
}

void MainWindowApprovalModel::loadCustomGroupings() {
    // With no loader the custom groupings stay empty and groupings() returns only the predefined
    // ones.
    if (!m_loadGroupings)
        return;
    // Nothing readable keeps what the screen has.
    if (std::optional<QList<WebsiteGrouping>> stored = m_loadGroupings()) {
        m_customGroupings = std::move(*stored);
        emit customGroupingsChanged();
    }
}

bool MainWindowApprovalModel::isGroupingActive(const WebsiteGrouping &grouping) const {
    return grouping.isActive(blockedDomains());
}

void MainWindowApprovalModel::toggleGrouping(const WebsiteGrouping &grouping) {
    // The decision and the edit both work on one copy of the blocked domains, so the whole toggle
    // goes by the state it had when called.
    QStringList domains = blockedDomains();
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
    // Emitted whichever branch ran, even when no domain was added or removed.
    emit listsChanged();
}

} // namespace halvane
