/*
 * Defines the three built-in dive presets, the fallback site list and the JSON form in which dive
 * modes are stored. The presets' domain and app lists are built from one another, so a longer
 * preset blocks everything a shorter one does. Each preset and list is a function-local static,
 * built on the first call and shared after that. Because preset() gives each mode a new UUID, the
 * built-in ids differ from one program run to the next. fromJson reads every field before it
 * decides whether to return a mode.
 */
#include "session/dive_mode.h"

#include "platform/stored_json.h"
#include "session/legacy_app_ids.h"

namespace halvane {

namespace {

// Nested lists: each longer preset blocks everything the shorter one does.
const QStringList &socialDomains() {
    // Five sites. Float blocks only these, and they also start every longer list.
    static const QStringList domains{QStringLiteral("facebook.com"), QStringLiteral("instagram.com"),
                                     QStringLiteral("twitter.com"), QStringLiteral("tiktok.com"),
                                     QStringLiteral("snapchat.com")};
    return domains;
}

// Quick Dip blocks exactly the fallback list, so editing fallbackBlockedDomains changes this
// preset too.
QStringList quickDipDomains() {
    return fallbackBlockedDomains();
}

// The seven fallback sites plus four more make eleven sites.
QStringList deepDiveDomains() {
    return quickDipDomains() + QStringList{QStringLiteral("news.ycombinator.com"), QStringLiteral("netflix.com"),
                                           QStringLiteral("twitch.tv"), QStringLiteral("linkedin.com")};
}

QStringList quickDipApps() {
    return {QStringLiteral("org.signal.Signal"), QStringLiteral("com.tinyspeck.slackmacgap"),
            QStringLiteral("com.hnc.Discord")};
}

// Fills every DiveMode field except allowedDomains, which keeps its default. The mode is marked
// not custom.
DiveMode preset(QString name, QString icon, QString tagline, qint64 minutes, qint64 tabLimit, DepthLevel depth,
                QStringList apps, QStringList domains, QString track, std::optional<qint64> reminder) {
    DiveMode mode;
    // Runs once per preset per process, because callers keep the result in a static.
    mode.id = QUuid::createUuid();
    mode.name = std::move(name);
    mode.icon = std::move(icon);
    mode.tagline = std::move(tagline);
    mode.durationMinutes = minutes;
    mode.tabLimit = tabLimit;
    mode.depth = depth;
    mode.blockedAppBundleIDs = std::move(apps);
    mode.blockedDomains = std::move(domains);
    mode.audioTrack = std::move(track);
    mode.breakReminderMinutes = reminder;
    mode.isCustom = false;
    return mode;
}

} // namespace

const QStringList &fallbackBlockedDomains() {
    // Five social sites plus two make seven. Building this static on first use, from a
    // function-local static, means its order of initialisation cannot go wrong.
    static const QStringList domains =
        socialDomains() + QStringList{QStringLiteral("reddit.com"), QStringLiteral("youtube.com")};
    return domains;
}

QJsonObject DiveMode::toJson() const {
    // The two optional fields are added below only when they hold a value, so an absent value
    // stays absent when fromJson reads it back.
    QJsonObject json{
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("tagline"), tagline},
        {QStringLiteral("durationMinutes"), durationMinutes},
        {QStringLiteral("tabLimit"), tabLimit},
        {QStringLiteral("depth"), rawValue(depth)},
        {QStringLiteral("blockedAppBundleIDs"), QJsonArray::fromStringList(blockedAppBundleIDs)},
        {QStringLiteral("blockedDomains"), QJsonArray::fromStringList(blockedDomains)},
        {QStringLiteral("allowedDomains"), QJsonArray::fromStringList(allowedDomains)},
        {QStringLiteral("isCustom"), isCustom},
    };
    if (audioTrack)
        json.insert(QStringLiteral("audioTrack"), *audioTrack);
    if (breakReminderMinutes)
        json.insert(QStringLiteral("breakReminderMinutes"), *breakReminderMinutes);
    return json;
}

// Bundle ids are mapped through LegacyAppIds before they are kept, so a saved list is read in its
// current form. Domains are kept as read.
std::optional<DiveMode> DiveMode::fromJson(const QJsonValue &json) {
    stored::ObjectReader r(json);
    DiveMode mode;
    mode.id = r.uuid(QStringLiteral("id"));
    mode.name = r.text(QStringLiteral("name"));
    mode.icon = r.text(QStringLiteral("icon"));
    mode.tagline = r.text(QStringLiteral("tagline"));
    mode.durationMinutes = r.integer(QStringLiteral("durationMinutes"));
    mode.tabLimit = r.integer(QStringLiteral("tabLimit"));
    // The depth is parsed now but checked only after all fields are read.
    const std::optional<DepthLevel> depth = depthLevelFromRawValue(r.text(QStringLiteral("depth")));
    // Lists of earlier versions may name apps by ids they no longer have.
    mode.blockedAppBundleIDs = LegacyAppIds::current(r.texts(QStringLiteral("blockedAppBundleIDs")));
    mode.blockedDomains = r.texts(QStringLiteral("blockedDomains"));
    mode.allowedDomains = r.texts(QStringLiteral("allowedDomains"));
    mode.audioTrack = r.optionalText(QStringLiteral("audioTrack"));
    mode.breakReminderMinutes = r.optionalInteger(QStringLiteral("breakReminderMinutes"));
    mode.isCustom = r.boolean(QStringLiteral("isCustom"));
    // Any reader problem or unknown depth rejects the whole mode rather than returning a partial
    // one.
    if (!r.ok() || !depth)
        return std::nullopt;
    mode.depth = *depth;
    return mode;
}

const DiveMode &DiveMode::floatMode() {
    // No blocked apps, a tab limit of 15 and a 45-minute break reminder.
    static const DiveMode mode = preset(QStringLiteral("Float"), QStringLiteral("water.waves"),
                                        QStringLiteral("Staying buoyant while you think. (Surface anytime)"), 0, 15,
                                        DepthLevel::surface, {}, socialDomains(), QStringLiteral("bubbles"), 45);
    return mode;
}

const DiveMode &DiveMode::quickDip() {
    // Three blocked apps and the seven fallback sites, with no break reminder.
    static const DiveMode mode =
        preset(QStringLiteral("Quick Dip"), QStringLiteral("figure.pool.swim"),
               QStringLiteral("A quick dive to knock out one task. (Surface anytime)"), 25, 8, DepthLevel::shallow,
               quickDipApps(), quickDipDomains(), QStringLiteral("gentle_current"), std::nullopt);
    return mode;
}

const DiveMode &DiveMode::deepDive() {
    // The three Quick Dip apps plus four make seven apps, the eleven sites from deepDiveDomains,
    // and a 50-minute reminder.
    static const DiveMode mode =
        preset(QStringLiteral("Deep Dive"), QStringLiteral("water.waves.and.arrow.down"),
               QStringLiteral("You're going deep. (Cannot surface until time is done)"), 90, 5, DepthLevel::abyss,
               quickDipApps() + QStringList{QStringLiteral("com.facebook.Messenger"),
                                            QStringLiteral("com.twitter.twitter-mac"),
                                            QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("us.zoom.xos")},
               deepDiveDomains(), QStringLiteral("deep_ocean"), 50);
    return mode;
}

const QList<DiveMode> &DiveMode::defaultModes() {
    // These are copies of the same statics, so within one run their ids match those returned by
    // floatMode(), quickDip() and deepDive().
    static const QList<DiveMode> modes{floatMode(), quickDip(), deepDive()};
    return modes;
}

} // namespace halvane
