#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// Decides which browser tabs a dive blocks: a domain covers itself and its subdomains, exactly and
// case-sensitively, and a tab already on the landing page is never blocked. An entry means the site however it is
// written ("www.x.com", ".x.com", "*.x.com" and "x.com." all mean x.com; "bücher.de" means xn--bcher-kva.de, the
// name browsers use); an entry that is an ICANN public suffix ("com") blocks nothing, and is logged once by name.
class BlockedHostMatcher {
public:
    BlockedHostMatcher() = default;
    BlockedHostMatcher(const QStringList &blockedDomains, const QString &landingPageURL);

    // The name an entry or a visited host is matched by: a leading "*." or "." (as often as written), then one
    // leading "www.", then trailing dots dropped; a name in other letters than ASCII is then turned into the ASCII
    // form browsers use (IDNA). Case is kept in an ASCII name.
    static QString siteKey(const QString &hostOrEntry);
    // Whether a stored entry blocks anything: it names a site and no ICANN public suffix ("com", "co.uk").
    static bool isApplied(const QString &entry);
    // The entries that block something, repeats counted as listed.
    static qsizetype appliedCount(const QStringList &entries);
    // Whether the list already names the site `entry` names, in any spelling ("Bücher.de" and "xn--bcher-kva.de" are
    // one site): what every editor refuses as a repeat. An entry that names no site repeats only its own text.
    static bool listsSite(const QStringList &entries, const QString &entry);

    // The landing page address before its first "?".
    static QString landingPrefix(const QString &landingPageURL);

    // The host of a URL text as the text writes it (no case folding; port, path, query and fragment ignored), as
    // its `siteKey`; none when the text is not a URL or has no host.
    static std::optional<QString> hostForMatching(const QString &urlText);

    bool isBlockedHost(const QString &urlText, const QString &host) const;
    // The blocked site a visit is told as: the host in the letters of the entry that blocks it ("shop.bücher.de"
    // for shop.xn--bcher-kva.de when "bücher.de" is listed); none when the host is not blocked.
    std::optional<QString> blockedName(const QString &urlText, const QString &host) const;

    // The sites the entries stand for, each once, in the order of the entries; public suffixes left out.
    const QStringList &sites() const { return m_sites; }
    const QSet<QString> &blockedDomains() const { return m_domains; }

private:
    // The matched domain among the listed ones: the host itself or the part after one of its dots.
    std::optional<QString> matchedDomain(const QString &host) const;

    QStringList m_sites;
    // Each site's name as its first entry writes it, prefixes and trailing dots dropped.
    QHash<QString, QString> m_typed;
    QSet<QString> m_domains;
    QString m_landingPrefix;
};

} // namespace halvane
