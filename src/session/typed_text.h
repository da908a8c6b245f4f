#pragma once

#include <QString>

namespace halvane {

// What a person typed into a name or domain field, cleaned the same way on every screen.
namespace typed {

// Spaces and tabs trimmed at both ends; line breaks are kept.
QString name(const QString &text);

// A typed site as the bare host the blocker matches: trimmed of spaces and tabs, lower-cased, without a scheme,
// user, port, path, query, fragment or trailing dot ("https://YouTube.com/watch" gives "youtube.com"). Empty when no
// host is left; callers add nothing then.
QString domain(const QString &text);

} // namespace typed

} // namespace halvane
