#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// Decides which browser tabs a dive blocks: a domain covers itself and its subdomains, exactly and
// case-sensitively, and a tab already on the landing page is never blocked. An entry means the site however it is
// written ("www.x.com", ".x.com", "*.x.com" and "x.com." all mean x.com); an entry that is a public suffix ("com")
// blocks nothing, and is logged once by name.
class BlockedHostMatcher {
public:
    BlockedHostMatcher() = default;
    BlockedHostMatcher(const QStringList &blockedDomains, const QString &landingPageURL);

    // The name an entry or a visited host is matched by: a leading "*." or "." (as often as written), then one
    // leading "www.", then trailing dots dropped. Case is kept.
    static QString siteKey(const QString &hostOrEntry);

    // The landing page address before its first "?".
    static QString landingPrefix(const QString &landingPageURL);

    // The host of a URL text as the text writes it (no case folding; port, path, query and fragment ignored), as
    // its `siteKey`; none when the text is not a URL or has no host.
    static std::optional<QString> hostForMatching(const QString &urlText);

    bool isBlockedHost(const QString &urlText, const QString &host) const;

    // The sites the entries stand for, each once, in the order of the entries; public suffixes left out.
    const QStringList &sites() const { return m_sites; }
    const QSet<QString> &blockedDomains() const { return m_domains; }

private:
    QStringList m_sites;
    QSet<QString> m_domains;
    QString m_landingPrefix;
};

} // namespace halvane
