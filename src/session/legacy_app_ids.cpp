/*
 * Translates app identifiers stored by earlier versions into this desktop's own and rewrites the
 * two always-allowed lists that hold them. current maps one-to-one ids through a fixed table.
 * mapped also expands the earlier file manager and settings ids into whatever lists the caller
 * passes, and drops duplicates while keeping first order. holdsLegacyIds tells callers whether any
 * migration is needed, and migrateAllowedLists writes a list back only when its set of ids
 * changes.
 */
#include "session/legacy_app_ids.h"

#include "blocking/blocking_settings.h"
#include "blocking/comma_list.h"
#include "platform/log.h"
#include "platform/user_defaults.h"
#include "session/always_allowed_apps_storage.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace halvane {

namespace {

// The only place these ids remain: they are read from settings and stores written by earlier versions.
const QString legacyFileManager = QStringLiteral("com.apple.finder");
const QStringList legacySettings = {QStringLiteral("com.apple.systempreferences"),
                                    QStringLiteral("com.apple.preferences")};

const QHash<QString, QString> &legacyApps() {
    // A function-local static, built on the first call and shared for the rest of the run.
    static const QHash<QString, QString> table = {
        {QStringLiteral("com.apple.mail"), QStringLiteral("org.mozilla.Thunderbird")},
        {QStringLiteral("com.apple.MobileSMS"), QStringLiteral("org.signal.Signal")},
    };
    return table;
}

void appendOnce(QStringList &list, QSet<QString> &seen, const QString &id) {
    if (seen.contains(id))
        return;
    seen.insert(id);
    list.append(id);
}

} // namespace

QString LegacyAppIds::current(const QString &storedId) {
    // An id missing from the table is its own default, so unknown ids pass through unchanged.
    return legacyApps().value(storedId, storedId);
}

QStringList LegacyAppIds::current(const QStringList &storedIds) {
    QStringList ids = storedIds;
    for (QString &id : ids)
        id = current(id);
    return ids;
}

QStringList LegacyAppIds::mapped(const QStringList &storedIds, const QStringList &fileManagers,
                                 const QStringList &settings) {
    QStringList ids;
    // Tracks every id already emitted. For example, two stored ids that map to the same current
    // id, or an expansion that repeats an id already listed, give a single entry at the first
    // position.
    QSet<QString> seen;
    for (const QString &id : storedIds) {
        QStringList now{current(id)};
        // Without such an app here the id stays, harmless, for a desktop that gains one.
        if (id == legacyFileManager && !fileManagers.isEmpty())
            now = fileManagers;
        else if (legacySettings.contains(id) && !settings.isEmpty())
            now = settings;
        // An expansion can add several ids for one stored id, and each goes through the same
        // duplicate check.
        for (const QString &each : now)
            appendOnce(ids, seen, each);
    }
    return ids;
}

bool LegacyAppIds::holdsLegacyIds(const UserDefaults &defaults) {
    const UserDefaults::Lookup<QStringList> setup = defaults.stringListValue(AlwaysAllowedAppsStorage::storageKey());
    // The Settings list is always read. The setup list counts only when a value is stored under
    // its key.
    QStringList ids = BlockingSettings::alwaysAllowedApps(defaults);
    if (setup)
        ids += setup.value;
    return std::any_of(ids.cbegin(), ids.cend(), [](const QString &id) {
        return id == legacyFileManager || legacySettings.contains(id) || legacyApps().contains(id);
    });
}

void LegacyAppIds::migrateAllowedLists(UserDefaults &defaults, const QStringList &fileManagers,
                                       const QStringList &settings) {
    const QString setupKey = AlwaysAllowedAppsStorage::storageKey();
    // A setup list that was never stored is left alone rather than created.
    if (const UserDefaults::Lookup<QStringList> setup = defaults.stringListValue(setupKey)) {
        const QStringList now = mapped(setup.value, fileManagers, settings);
        // Compared as sets, so a change only in order or in duplicates does not rewrite the stored
        // list.
        if (QSet<QString>(now.cbegin(), now.cend()) != QSet<QString>(setup.value.cbegin(), setup.value.cend())) {
            defaults.setValue(setupKey, now);
            Log::line(QStringLiteral("📱 Always-allowed apps of an earlier version now name this desktop's apps"));
        }
    }
    const QString text = BlockingSettings::alwaysAllowedAppsText(defaults);
    const QStringList entries = CommaList::read(text);
    const QStringList now = mapped(entries, fileManagers, settings);
    // Only a list that names an earlier id is rewritten; any other keeps its text exactly.
    if (QSet<QString>(entries.cbegin(), entries.cend()) != QSet<QString>(now.cbegin(), now.cend())) {
        // The mapped entries are joined back into comma text only when the set of ids changed.
        defaults.setValue(BlockingSettings::alwaysAllowedAppsKey, CommaList::joined(now));
        Log::line(QStringLiteral("📱 Apps allowed in Settings by an earlier version now name this desktop's apps"));
    }
}

} // namespace halvane
