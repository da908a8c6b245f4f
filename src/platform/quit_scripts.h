#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The three scripts that ask an application to quit, built and recognised in one place so that the script runner
// understands exactly what the blocker sends.
class QuitScripts {
public:
    enum class Kind { systemEventsByBundleId, byBundleId, byName };
    struct Parsed {
        Kind kind;
        QString target; // bundle identifier or display name, unescaped
    };

    static QString systemEventsQuit(const QString &bundleIdentifier);
    static QString quitByBundleId(const QString &bundleIdentifier);
    static QString quitByName(const QString &name);

    // The kind and target of one of the three scripts; none for any other text.
    static std::optional<Parsed> parse(const QString &source);
};

} // namespace halvane
