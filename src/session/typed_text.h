#pragma once

#include <QString>

namespace halvane {

// What a person typed into a name or domain field, cleaned the same way on every screen.
namespace typed {

// Spaces and tabs trimmed at both ends; line breaks are kept.
QString name(const QString &text);

// A typed site as the bare host the blocker matches: trimmed of spaces and tabs, lower-cased, without a scheme,
// user, port, path, query, fragment, trailing dot or leading "." / "*." ("https://YouTube.com/watch" and
// "*.youtube.com" give "youtube.com"). A "www." stays as typed: the blocker reads it as the site. Empty when no host
// is left; callers add nothing then.
QString domain(const QString &text);

// Why a site from `domain` cannot be added, shown next to the field; empty when it can. An ICANN public suffix
// ("com", "co.uk", or one behind "www.") would block every site under it.
QString siteRefusal(const QString &domain);

} // namespace typed

} // namespace halvane
