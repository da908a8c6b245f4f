#pragma once

#include <QString>

namespace halvane {

struct InstalledApp {
    QString bundleIdentifier;
    QString name;
    QString category;
    QString id() const { return bundleIdentifier; }
    bool operator==(const InstalledApp &) const = default;
};

} // namespace halvane
