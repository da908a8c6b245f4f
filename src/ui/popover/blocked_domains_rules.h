#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// The blocked-site editor's list rules: adding a typed site, removing a chip's site, and the collapsed summary.
class BlockedDomainsRules {
public:
    // The add button works while something other than blanks is typed.
    static bool canAdd(const QString &typed);
    // Adds the typed site as a bare lower-case host unless it is empty or its site is listed already (in any
    // spelling); true when added.
    // The entry field is emptied in every case by the caller.
    static bool add(QStringList &domains, const QString &typed);
    // Why the typed site is not added (a public suffix, such as "com"), for the line under the field; empty when
    // nothing stands against it.
    static QString refusal(const QString &typed);
    // Removes every entry equal to `domain`.
    static void remove(QStringList &domains, const QString &domain);
    // The first three joined by ", ", with "..." when there are more.
    static QString collapsedSummary(const QStringList &domains);
    static QString heading(qsizetype count) { return QStringLiteral("Blocked Sites (%1)").arg(count); }
};

} // namespace halvane
