#include "blocking/blocked_host_matcher.h"

#include "platform/log.h"
#include "session/public_suffix.h"

#include <QUrl>

#include <algorithm>

namespace halvane {

namespace {

// The entry or host with what names the same site dropped, in its own letters.
QString strippedName(const QString &hostOrEntry) {
    const QStringView text(hostOrEntry);
    qsizetype begin = 0;
    for (;;) {
        if (text.mid(begin).startsWith(QLatin1String("*.")))
            begin += 2;
        else if (text.mid(begin).startsWith(QLatin1Char('.')))
            begin += 1;
        else
            break;
    }
    if (text.mid(begin).startsWith(QLatin1String("www.")))
        begin += 4;
    qsizetype end = text.size();
    while (end > begin && text.at(end - 1) == QLatin1Char('.'))
        --end;
    return hostOrEntry.mid(begin, end - begin);
}

bool isAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The full stops IDNA reads as ".": ideographic, fullwidth and halfwidth ideographic.
bool isIdnaDot(QChar c) {
    return c == QChar(0x3002) || c == QChar(0xFF0E) || c == QChar(0xFF61);
}

// Punycode labels in Unicode, for showing; a name that does not decode stays as it is.
QString unicodeName(const QString &asciiName) {
    if (!asciiName.contains(QLatin1String("xn--"), Qt::CaseInsensitive))
        return asciiName;
    const QString decoded = QUrl::fromAce(asciiName.toLatin1(), QUrl::IgnoreIDNWhitelist);
    return decoded.isEmpty() ? asciiName : decoded;
}

// The stripped name, where IDNA's other full stops count as dots: conversion reads them so, and one written behind
// ("bücher.de。") or in front is dropped like a dot, as the extension drops it.
QString siteName(const QString &hostOrEntry) {
    QString name = strippedName(hostOrEntry);
    if (isAscii(name) || std::none_of(name.cbegin(), name.cend(), isIdnaDot))
        return name;
    for (QChar &c : name)
        if (isIdnaDot(c))
            c = QLatin1Char('.');
    return strippedName(name);
}

} // namespace

BlockedHostMatcher::BlockedHostMatcher(const QStringList &blockedDomains, const QString &landingPageURL)
    : m_landingPrefix(landingPrefix(landingPageURL)) {
    // Entries found stored that name a public suffix stay stored but block nothing; each is told once per run.
    static QSet<QString> told;
    for (const QString &entry : blockedDomains) {
        const QString site = siteKey(entry);
        if (site.isEmpty() || m_domains.contains(site))
            continue;
        if (public_suffix::contains(site)) {
            if (!told.contains(entry)) {
                told.insert(entry);
                Log::line(QStringLiteral("⚠️ Not blocking \"%1\": it is a public suffix that many sites share")
                              .arg(Log::printable(entry)));
            }
            continue;
        }
        m_domains.insert(site);
        m_sites.append(site);
        m_typed.insert(site, siteName(entry));
    }
}

QString BlockedHostMatcher::siteKey(const QString &hostOrEntry) {
    if (const QString name = strippedName(hostOrEntry); isAscii(name))
        return name;
    // As browsers write the host; a name IDNA refuses ("a..ü") can name no host a browser shows, and stays as it is.
    const QString name = siteName(hostOrEntry);
    const QString ascii = QString::fromLatin1(QUrl::toAce(name));
    return ascii.isEmpty() ? name : ascii;
}

bool BlockedHostMatcher::isApplied(const QString &entry) {
    const QString site = siteKey(entry);
    return !site.isEmpty() && !public_suffix::contains(site);
}

qsizetype BlockedHostMatcher::appliedCount(const QStringList &entries) {
    return std::count_if(entries.cbegin(), entries.cend(), [](const QString &entry) { return isApplied(entry); });
}

bool BlockedHostMatcher::listsSite(const QStringList &entries, const QString &entry) {
    const QString site = siteKey(entry);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString &listed) {
        return listed == entry || (!site.isEmpty() && siteKey(listed) == site);
    });
}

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
    // The text's own spelling stands when it is the parsed host in either form, Unicode or punycode ("xn--..."); the
    // site key then gives both the browsers' ASCII form. Percent-encoded or otherwise rewritten hosts fall back to the
    // parsed form.
    const QString lower = host.toLower();
    if (host.isEmpty() || (lower != url.host(QUrl::FullyDecoded) && lower != url.host(QUrl::FullyEncoded)))
        host = url.host();

    host = siteKey(host);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

bool BlockedHostMatcher::isBlockedHost(const QString &urlText, const QString &host) const {
    if (!m_landingPrefix.isEmpty() && urlText.startsWith(m_landingPrefix))
        return false;
    return matchedDomain(host).has_value();
}

std::optional<QString> BlockedHostMatcher::blockedName(const QString &urlText, const QString &host) const {
    if (!m_landingPrefix.isEmpty() && urlText.startsWith(m_landingPrefix))
        return std::nullopt;
    const std::optional<QString> domain = matchedDomain(host);
    if (!domain)
        return std::nullopt;
    // The labels in front of the listed site, in Unicode where they are punycode, then the site as typed.
    const QString front = host.left(host.size() - domain->size());
    return (front.isEmpty() ? QString() : unicodeName(front.chopped(1)) + QLatin1Char('.')) + m_typed.value(*domain);
}

std::optional<QString> BlockedHostMatcher::matchedDomain(const QString &host) const {
    // The host equals a domain or ends with "." and a domain: exactly the host and every suffix after one of its
    // dots, looked up in the set.
    if (m_domains.contains(host))
        return host;
    for (qsizetype dot = host.indexOf(QLatin1Char('.')); dot >= 0; dot = host.indexOf(QLatin1Char('.'), dot + 1)) {
        const QString rest = host.mid(dot + 1);
        if (m_domains.contains(rest))
            return rest;
    }
    return std::nullopt;
}

} // namespace halvane
