#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// The blocked-sites section's list rules: adding a typed site, removing a chip's site, the collapsed summary.
class MainWindowBlockedDomainsRules {
public:
    static QString heading(qsizetype count) { return QStringLiteral("Blocked Sites (%1)").arg(count); }
    // The plus button works while something other than spaces and tabs is typed.
    static bool canAdd(const QString &typed);
    // Appends the typed site as a bare lower-case host unless nothing is left of it or its site is listed already (in
    // any spelling).
    // True when added; the field is emptied by the caller in every case.
    static bool add(QStringList &domains, const QString &typed);
    // Why the typed site is not added (a public suffix, such as "com"), for the line under the field; empty when
    // nothing stands against it.
    static QString refusal(const QString &typed);
    // Removes every entry equal to `domain`.
    static void remove(QStringList &domains, const QString &domain);
    // The first three joined by ", ", then "..." when four or more are listed.
    static QString collapsedSummary(const QStringList &domains);
};

} // namespace halvane
