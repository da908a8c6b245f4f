#pragma once

#include "platform/shared_instance.h"

#include "session/website_grouping.h"

#include <QList>

namespace halvane {

class UserDefaults;

// The user's own website groupings, in creation order, kept whole under "customWebsiteGroupings".
class WebsiteGroupingStore : public SharedInstance<WebsiteGroupingStore> {
public:
    static QString storageKey() { return QStringLiteral("customWebsiteGroupings"); }

    explicit WebsiteGroupingStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // nullopt when nothing is stored or the stored list cannot be read as a whole; readers then keep their list.
    std::optional<QList<WebsiteGrouping>> loadCustomGroupings() const;
    void saveCustomGroupings(const QList<WebsiteGrouping> &groupings);

private:
    UserDefaults &m_defaults;
};

} // namespace halvane
