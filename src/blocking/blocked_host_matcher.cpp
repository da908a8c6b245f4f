#include "blocking/blocked_host_matcher.h"

#include <QUrl>

namespace halvane {

BlockedHostMatcher::BlockedHostMatcher(const QStringList &blockedDomains, const QString &landingPageURL)
    : m_domains(blockedDomains.cbegin(), blockedDomains.cend()), m_landingPrefix(landingPrefix(landingPageURL)) {}

QString BlockedHostMatcher::landingPrefix(const QString &landingPageURL) {
    const qsizetype question = landingPageURL.indexOf(QLatin1Char('?'));
    return question < 0 ? landingPageURL : landingPageURL.left(question);
}

std::optional<QString> BlockedHostMatcher::hostForMatching(const QString &urlText) {
    const QUrl url(urlText);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;

    // QUrl folds the host to lower case; the rule wants it as written, so read it from the text itself.
    const qsizetype colon = urlText.indexOf(QLatin1Char(':'));
    if (colon < 0 || urlText.mid(colon + 1, 2) != QLatin1String("//"))
        return std::nullopt;
    QString authority = urlText.mid(colon + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = authority.indexOf(end);
        if (at >= 0)
            authority.truncate(at);
    }
    const qsizetype userInfoEnd = authority.lastIndexOf(QLatin1Char('@'));
    if (userInfoEnd >= 0)
        authority.remove(0, userInfoEnd + 1);
    QString host;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        host = close < 0 ? authority.mid(1) : authority.mid(1, close - 1);
    } else {
        const qsizetype portStart = authority.indexOf(QLatin1Char(':'));
        host = portStart < 0 ? authority : authority.left(portStart);
    }
    // The text's own spelling stands when it is the parsed host in either form: Unicode, or punycode ("xn--..."),
    // which is never turned into Unicode. Percent-encoded or otherwise rewritten hosts fall back to the parsed form.
    const QString lower = host.toLower();
    if (host.isEmpty() || (lower != url.host(QUrl::FullyDecoded) && lower != url.host(QUrl::FullyEncoded)))
        host = url.host();

    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

bool BlockedHostMatcher::isBlockedHost(const QString &urlText, const QString &host) const {
    if (!m_landingPrefix.isEmpty() && urlText.startsWith(m_landingPrefix))
        return false;
    // The host equals a domain or ends with "." and a domain: exactly the host and every suffix after one of its
    // dots, looked up in the set.
    if (m_domains.contains(host))
        return true;
    for (qsizetype dot = host.indexOf(QLatin1Char('.')); dot >= 0; dot = host.indexOf(QLatin1Char('.'), dot + 1)) {
        if (m_domains.contains(host.mid(dot + 1)))
            return true;
    }
    return false;
}

} // namespace halvane
