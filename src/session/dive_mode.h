#pragma once

#include "session/depth_level.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

// A kind of dive: one of the built-in presets or one the user built and saved.
struct DiveMode {
    QUuid id;
    QString name;
    QString icon;
    QString tagline;
    qint64 durationMinutes = 0; // below 1: open-ended
    qint64 tabLimit = 0;
    DepthLevel depth = DepthLevel::surface;
    QStringList blockedAppBundleIDs;
    QStringList blockedDomains;
    QStringList allowedDomains;
    std::optional<QString> audioTrack;
    std::optional<qint64> breakReminderMinutes;
    bool isCustom = false;

    // Modes are identified by id alone.
    bool operator==(const DiveMode &other) const { return id == other.id; }

    QJsonObject toJson() const;
    // Fails as a whole for a missing required key, a mistyped value or an unknown depth.
    static std::optional<DiveMode> fromJson(const QJsonValue &json);

    // Built once per run, on first use, each with a fresh id.
    static const DiveMode &floatMode(); // "float" is a C++ keyword
    static const DiveMode &quickDip();
    static const DiveMode &deepDive();
    static const QList<DiveMode> &defaultModes();
};

// Seven widely used social, microblog, forum and video sites, always in this order: what a dive blocks when the
// analysis gives nothing, what a new custom session starts with, and the Quick Dip preset's list.
const QStringList &fallbackBlockedDomains();

} // namespace halvane
