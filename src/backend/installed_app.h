#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace halvane {

// An application known to the system, as the inventory lists it and the task analysis sends it. `id` always equals
// `appId`; lists identify records by it. `desktopCategories` are the menu categories its desktop entry lists (empty
// when it has none or none was found); `category` was decided from them first (AppInventory::categorizeApp), and is
// one of the eight kinds the analysis, the screens and the fallback know.
struct InstalledApp {
    QString id;
    QString name;
    QString appId;
    QString category;
    QStringList desktopCategories = {};

    static InstalledApp make(const QString &appId, const QString &name, const QString &category,
                             const QStringList &desktopCategories = {}) {
        return InstalledApp{appId, name, appId, knownCategory(category), desktopCategories};
    }

    // A kind as it reads today: "gaming", which games were once given, is "entertainment"; any other as it is.
    static QString knownCategory(const QString &category) {
        return category == QLatin1String("gaming") ? QStringLiteral("entertainment") : category;
    }

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};

inline size_t qHash(const InstalledApp &app, size_t seed = 0) {
    return qHashMulti(seed, app.id, app.name, app.appId, app.category);
}

} // namespace halvane
