#pragma once

#include "backend/installed_app.h"
#include "session/dive_mode.h"
#include "ui/common/counted_text.h"

#include <QList>
#include <QString>

namespace halvane {

// The review screen's lists and texts: the two application columns, searching and moving between them.
class ApprovalRules {
public:
    // Sorted by name in plain code-point order (upper case before lower case), stable; then, with a search text,
    // only names that contain it ignoring case. The search is used as typed.
    static QList<InstalledApp> filtered(const QList<InstalledApp> &apps, const QString &searchText);
    // Removes every entry with the app's id from `from` and appends the app to `to`.
    static void move(const InstalledApp &app, QList<InstalledApp> &from, QList<InstalledApp> &to);

    static QString emptyColumnText(const QString &searchText);
    static QString allowedHeading(qsizetype count) { return QStringLiteral("Allowed (%1)").arg(count); }
    static QString blockedHeading(qsizetype count) { return QStringLiteral("Blocked (%1)").arg(count); }
    // "25 min", or "∞ min" for an open-ended mode.
    static QString durationText(const DiveMode &mode);
    static QString tabsText(const DiveMode &mode) {
        return countedText(mode.tabLimit, QStringLiteral("tab"), QStringLiteral("tabs"));
    }
    static QString searchToggleIcon(bool showingSearch) {
        return showingSearch ? QStringLiteral("xmark.circle.fill") : QStringLiteral("magnifyingglass");
    }
};

} // namespace halvane
