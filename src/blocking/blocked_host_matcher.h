#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// Decides which browser tabs a dive blocks: a domain covers itself and its subdomains, exactly and
// case-sensitively, and a tab already on the landing page is never blocked.
class BlockedHostMatcher {
public:
    BlockedHostMatcher() = default;
    BlockedHostMatcher(const QStringList &blockedDomains, const QString &landingPageURL);

    // The landing page address before its first "?".
    static QString landingPrefix(const QString &landingPageURL);

    // The host of a URL text as the text writes it (no case folding; port, path, query and fragment ignored), with
    // a leading "www." dropped; none when the text is not a URL or has no host.
    static std::optional<QString> hostForMatching(const QString &urlText);

    bool isBlockedHost(const QString &urlText, const QString &host) const;

    const QSet<QString> &blockedDomains() const { return m_domains; }

private:
    QSet<QString> m_domains;
    QString m_landingPrefix;
};

} // namespace halvane
