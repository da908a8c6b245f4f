/*
 * Loads and saves the whole custom list through the stored-list helpers, under storageKey() in the
 * injected defaults.
 */
#include "session/website_grouping_store.h"

#include "platform/stored_json.h"

namespace halvane {

std::optional<QList<WebsiteGrouping>> WebsiteGroupingStore::loadCustomGroupings() const {
    return stored::loadList<WebsiteGrouping>(m_defaults, storageKey());
}

void WebsiteGroupingStore::saveCustomGroupings(const QList<WebsiteGrouping> &groupings) {
    stored::saveList(m_defaults, storageKey(), groupings);
}

} // namespace halvane
