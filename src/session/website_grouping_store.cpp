#include "session/website_grouping_store.h"

#include "platform/stored_json.h"

namespace halvane {

namespace {

WebsiteGroupingStore *sharedStore = nullptr;

std::optional<QList<WebsiteGrouping>> decodeGroupings(const QJsonValue &json) {
    return stored::toList<WebsiteGrouping>(json, &WebsiteGrouping::fromJson);
}

} // namespace

WebsiteGroupingStore &WebsiteGroupingStore::shared() {
    if (!sharedStore)
        qFatal("WebsiteGroupingStore::shared() used before the application set it");
    return *sharedStore;
}

void WebsiteGroupingStore::setShared(WebsiteGroupingStore *store) {
    sharedStore = store;
}

std::optional<QList<WebsiteGrouping>> WebsiteGroupingStore::loadCustomGroupings() const {
    return stored::load<QList<WebsiteGrouping>>(m_defaults, storageKey(), decodeGroupings);
}

void WebsiteGroupingStore::saveCustomGroupings(const QList<WebsiteGrouping> &groupings) {
    stored::save(m_defaults, storageKey(),
                 stored::fromList(groupings, [](const WebsiteGrouping &grouping) { return grouping.toJson(); }));
}

} // namespace halvane
