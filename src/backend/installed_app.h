#pragma once

#include <QHash>
#include <QString>

namespace halvane {

// An application known to the system, as the inventory lists it and the task analysis sends it. `id` always equals
// `appId`; lists identify records by it.
struct InstalledApp {
    QString id;
    QString name;
    QString appId;
    QString category;

    static InstalledApp make(const QString &appId, const QString &name, const QString &category) {
        return InstalledApp{appId, name, appId, category};
    }

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};

inline size_t qHash(const InstalledApp &app, size_t seed = 0) {
    return qHashMulti(seed, app.id, app.name, app.appId, app.category);
}

} // namespace halvane
