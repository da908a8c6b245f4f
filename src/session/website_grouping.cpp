/*
 * Defines the domain groupings the blocker switches as wholes: a grouping round-trips to JSON
 * through the stored helpers, and the six built-ins are made once per process. The named accessors
 * index the built-in list by position, so its order is what ties social() to "Social" and the rest
 * to their names. builtInDomains looks up a built-in by name, and isActive checks a grouping
 * against the current blocked list.
 */
#include "session/website_grouping.h"

#include "platform/stored_json.h"

#include <QJsonArray>

namespace halvane {

bool WebsiteGrouping::isActive(const QStringList &blockedDomains) const {
    return std::all_of(domains.cbegin(), domains.cend(),
                       [&blockedDomains](const QString &domain) { return blockedDomains.contains(domain); });
}

QJsonObject WebsiteGrouping::toJson() const {
    // The keys and value types are the ones fromJson reads back.
    return {
        {QStringLiteral("id"), stored::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("domains"), QJsonArray::fromStringList(domains)},
        {QStringLiteral("isCustom"), isCustom},
    };
}

std::optional<WebsiteGrouping> WebsiteGrouping::fromJson(const QJsonValue &json) {
    // Every field is read before ok() is checked once, so one bad key anywhere fails the whole
    // grouping.
    stored::ObjectReader r(json);
    WebsiteGrouping grouping;
    grouping.id = r.uuid(QStringLiteral("id"));
    grouping.name = r.text(QStringLiteral("name"));
    grouping.domains = r.texts(QStringLiteral("domains"));
    grouping.isCustom = r.boolean(QStringLiteral("isCustom"));
    if (!r.ok())
        return std::nullopt;
    return grouping;
}

WebsiteGrouping WebsiteGrouping::makePredefined(const QString &name, const QStringList &domains) {
    // A new id on every call, and isCustom is false.
    return {QUuid::createUuid(), name, domains, false};
}

const QList<WebsiteGrouping> &WebsiteGrouping::predefined() {
    // Built on the first call as a function-local static, which C++ initialises once even across
    // threads, so the ids and the references the accessors return stay fixed for the rest of the
    // run.
    static const QList<WebsiteGrouping> groupings = [] {
        // One live game-streaming host belongs to both "Video" and "Gaming": switching either off unblocks it for both.
        const QString liveStreaming = QStringLiteral("twitch.tv");
        return QList<WebsiteGrouping>{
            makePredefined(QStringLiteral("Social"), {QStringLiteral("facebook.com"), QStringLiteral("instagram.com"),
                                                      QStringLiteral("twitter.com"), QStringLiteral("x.com"),
                                                      QStringLiteral("tiktok.com"), QStringLiteral("snapchat.com"),
                                                      QStringLiteral("linkedin.com"), QStringLiteral("pinterest.com")}),
            makePredefined(QStringLiteral("Video"),
                           {QStringLiteral("youtube.com"), QStringLiteral("netflix.com"), liveStreaming,
                            QStringLiteral("hulu.com"), QStringLiteral("disneyplus.com"), QStringLiteral("vimeo.com"),
                            QStringLiteral("primevideo.com")}),
            makePredefined(QStringLiteral("News"),
                           {QStringLiteral("reddit.com"), QStringLiteral("news.ycombinator.com"),
                            QStringLiteral("cnn.com"), QStringLiteral("bbc.com"), QStringLiteral("nytimes.com"),
                            QStringLiteral("theguardian.com"), QStringLiteral("foxnews.com"),
                            QStringLiteral("bloomberg.com")}),
            makePredefined(QStringLiteral("Shopping"),
                           {QStringLiteral("amazon.com"), QStringLiteral("ebay.com"), QStringLiteral("etsy.com"),
                            QStringLiteral("walmart.com"), QStringLiteral("target.com"),
                            QStringLiteral("aliexpress.com"), QStringLiteral("bestbuy.com")}),
            makePredefined(QStringLiteral("Gaming"),
                           {QStringLiteral("steampowered.com"), QStringLiteral("epicgames.com"),
                            QStringLiteral("roblox.com"), QStringLiteral("discord.com"), QStringLiteral("ign.com"),
                            liveStreaming}),
            makePredefined(QStringLiteral("Entertainment"),
                           {QStringLiteral("buzzfeed.com"), QStringLiteral("9gag.com"), QStringLiteral("imgur.com"),
                            QStringLiteral("giphy.com"), QStringLiteral("spotify.com")}),
        };
    }();
    return groupings;
}

const WebsiteGrouping &WebsiteGrouping::social() {
    // The indices follow the order of the list above, from 0 for Social through 5 for
    // Entertainment.
    return predefined().at(0);
}
const WebsiteGrouping &WebsiteGrouping::video() {
    return predefined().at(1);
}
const WebsiteGrouping &WebsiteGrouping::news() {
    return predefined().at(2);
}
const WebsiteGrouping &WebsiteGrouping::shopping() {
    return predefined().at(3);
}
const WebsiteGrouping &WebsiteGrouping::gaming() {
    return predefined().at(4);
}
const WebsiteGrouping &WebsiteGrouping::entertainment() {
    return predefined().at(5);
}

std::optional<QStringList> WebsiteGrouping::builtInDomains(const QString &groupName) {
    for (const WebsiteGrouping &grouping : predefined()) {
        // Only the built-in name is lower-cased: "gaming" finds Gaming, but "Gaming" gives
        // nullopt.
        if (grouping.name.toLower() == groupName)
            return grouping.domains;
    }
    return std::nullopt;
}

} // namespace halvane
