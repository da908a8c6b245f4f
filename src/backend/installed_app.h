#pragma once

#include <QHash>
#include <QString>

namespace halvane {

// An application known to the system, as the inventory lists it and the task analysis sends it. `id` always equals
// `bundleID`; lists identify records by it.
struct InstalledApp {
    QString id;
    QString name;
    QString bundleID;
    QString category;

    static InstalledApp make(const QString &bundleID, const QString &name, const QString &category) {
        return InstalledApp{bundleID, name, bundleID, category};
    }

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};

inline size_t qHash(const InstalledApp &app, size_t seed = 0) {
    return qHashMulti(seed, app.id, app.name, app.bundleID, app.category);
}

} // namespace halvane
