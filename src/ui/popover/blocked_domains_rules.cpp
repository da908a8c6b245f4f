/*
 * Applies the blocked-site editor's rules to a caller-owned list, normalising typed text through
 * the typed helpers before checking it.
 */
#include "ui/popover/blocked_domains_rules.h"

#include "blocking/blocked_host_matcher.h"
#include "session/typed_text.h"

namespace halvane {

bool BlockedDomainsRules::canAdd(const QString &typed) {
    return !typed::name(typed).isEmpty();
}

bool BlockedDomainsRules::add(QStringList &domains, const QString &typed) {
    const QString domain = typed::domain(typed);
    // Listed already in another spelling ("Bücher.de" for "xn--bcher-kva.de") is listed.
    if (domain.isEmpty() || BlockedHostMatcher::listsSite(domains, domain) || !typed::siteRefusal(domain).isEmpty())
        return false;
    domains.append(domain);
    return true;
}

QString BlockedDomainsRules::refusal(const QString &typed) {
    return typed::siteRefusal(typed::domain(typed));
}

void BlockedDomainsRules::remove(QStringList &domains, const QString &domain) {
    // Exact string match only; another spelling of the same site stays.
    domains.removeAll(domain);
}

QString BlockedDomainsRules::collapsedSummary(const QStringList &domains) {
    // Takes fewer when fewer exist; an empty list gives an empty string.
    QString text = domains.mid(0, 3).join(QStringLiteral(", "));
    if (domains.size() > 3)
        text += QStringLiteral("...");
    return text;
}

} // namespace halvane
