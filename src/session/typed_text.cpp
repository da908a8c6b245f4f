/*
 * Cleans up what the user types: names lose their surrounding spaces and tabs, and site entries
 * are cut down to a bare lowercase host. siteRefusal then explains why a host that is only a
 * shared ending, such as a public suffix, cannot be blocked as one site.
 */
#include "session/typed_text.h"

#include "session/public_suffix.h"

namespace halvane::typed {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// Only spaces and tabs are trimmed; newlines and other whitespace stay.
QString name(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString domain(const QString &text) {
    QString host = name(text).toLower();
    if (const qsizetype scheme = host.indexOf(QLatin1String("://")); scheme >= 0)
        host = host.mid(scheme + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = host.indexOf(end); at >= 0)
            host.truncate(at);
    }
    if (const qsizetype user = host.lastIndexOf(QLatin1Char('@')); user >= 0)
        host = host.mid(user + 1);
    if (host.startsWith(QLatin1Char('['))) {
        // An IPv6 literal keeps its colons; only a port after the bracket goes.
        if (const qsizetype close = host.indexOf(QLatin1Char(']')); close >= 0)
            host.truncate(close + 1);
    } else if (const qsizetype port = host.indexOf(QLatin1Char(':')); port >= 0) {
        // Example: "[::1]:80" keeps "[::1]", while "example.com:443" becomes "example.com".
        host.truncate(port);
    }
    // ".example.com" and "*.example.com" are written to mean the site with its subdomains, which is what an entry
    // already means.
    for (;;) {
        // The loop peels repeated prefixes, so "*.*.example.com" and "..example.com" both become
        // "example.com".
        if (host.startsWith(QLatin1String("*.")))
            host.remove(0, 2);
        else if (host.startsWith(QLatin1Char('.')))
            host.remove(0, 1);
        else
            break;
    }
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

QString siteRefusal(const QString &domain) {
    const QString site = domain.startsWith(QLatin1String("www.")) ? domain.mid(4) : domain;
    if (!public_suffix::contains(site))
        return {};
    return QStringLiteral("\u201C%1\u201D is an ending many sites share, not one site. Add a site such as example.%1.")
        .arg(site);
}

} // namespace halvane::typed
