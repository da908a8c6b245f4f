/*
 * Stateless helpers for the review screen's two columns: filtering and ordering apps by name,
 * moving an app between the lists, and short texts for headings and mode details.
 */
#include "ui/popover/approval_rules.h"

#include <algorithm>

namespace halvane {

namespace {

// Code points of the canonically composed name, so "É" typed either way sorts the same.
QList<uint> sortKey(const QString &name) {
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

QList<InstalledApp> ApprovalRules::filtered(const QList<InstalledApp> &apps, const QString &searchText) {
    QList<std::pair<QList<uint>, InstalledApp>> keyed;
    keyed.reserve(apps.size());
    for (const InstalledApp &app : apps) {
        // An empty search keeps every app; otherwise the match is a case-insensitive substring of
        // the raw name, not of the normalised key.
        if (searchText.isEmpty() || app.name.contains(searchText, Qt::CaseInsensitive))
            keyed.append({sortKey(app.name), app});
    }
    // Keys compare as code-point lists, so "Zoom" sorts before "apple"; the stable sort keeps apps
    // with equal names in their input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<InstalledApp> result;
    result.reserve(keyed.size());
    for (auto &entry : keyed)
        result.append(std::move(entry.second));
    return result;
}

void ApprovalRules::move(const InstalledApp &app, QList<InstalledApp> &from, QList<InstalledApp> &to) {
    const InstalledApp moved = app; // `app` may live in `from`
    // Matched by id, so every duplicate leaves `from`, while `to` gains one copy even if it
    // already holds the app.
    from.removeIf([&moved](const InstalledApp &candidate) { return candidate.id == moved.id; });
    to.append(moved);
}

QString ApprovalRules::emptyColumnText(const QString &searchText) {
    return searchText.isEmpty() ? QStringLiteral("None") : QStringLiteral("No matches");
}

QString ApprovalRules::durationText(const DiveMode &mode) {
    // Zero or negative durations read as open-ended: 0 gives "∞ min", 25 gives "25 min".
    const QString figure = mode.durationMinutes >= 1 ? QString::number(mode.durationMinutes) : QStringLiteral("∞");
    return figure + QStringLiteral(" min");
}

} // namespace halvane
