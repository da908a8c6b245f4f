#pragma once

#include <QString>

#include <optional>

namespace halvane {

// Well-known applications that exist on Linux under another name: their desktop entry ids map to the identifiers
// the dive presets and lists use, so that a list naming Slack quits the Linux Slack.
class AppAliases {
public:
    // The identifier for a desktop entry id ("slack" or "com.slack.Slack" gives "com.tinyspeck.slackmacgap");
    // none when the entry has no alias, in which case its id is its identifier.
    static std::optional<QString> appIdFor(const QString &desktopId);
    // Desktop id if not aliased, else the alias.
    static QString identifierOf(const QString &desktopId) { return appIdFor(desktopId).value_or(desktopId); }
};

} // namespace halvane
