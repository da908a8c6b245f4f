#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace halvane {

// A named list of site domains switched on or off as a whole: one of the six built-ins or one the user made.
struct WebsiteGrouping {
    QUuid id;
    QString name;
    QStringList domains;
    bool isCustom = false;

    bool operator==(const WebsiteGrouping &other) const = default;

    // Active when every domain is blocked, compared as exact strings; a grouping without domains is always active.
    bool isActive(const QStringList &blockedDomains) const;

    QJsonObject toJson() const;
    // All four keys are required; fails as a whole on a missing key or a mistyped value.
    static std::optional<WebsiteGrouping> fromJson(const QJsonValue &json);

    // Built-ins get a fresh id per run and are never stored.
    static WebsiteGrouping makePredefined(const QString &name, const QStringList &domains);
    static const WebsiteGrouping &social();
    static const WebsiteGrouping &video();
    static const WebsiteGrouping &news();
    static const WebsiteGrouping &shopping();
    static const WebsiteGrouping &gaming();
    static const WebsiteGrouping &entertainment();
    static const QList<WebsiteGrouping> &predefined();

    // The built-in domains for a group name as the task analysis gives it ("social", ..., "entertainment"), matched
    // exactly; nullopt for any other name.
    static std::optional<QStringList> builtInDomains(const QString &groupName);
};

} // namespace halvane
