/*
 * Answers whether a dive may block an app by reading three settings sources afresh on every call:
 * the setup list kept under AlwaysAllowedAppsStorage's key, the Settings list, and the
 * office-suite switch combined with AppBlocker's suite test. sourcesOf gathers every matching
 * source. contains and rule reduce that to a yes or no. isSourceKey lets a settings listener tell
 * whether a changed key can change the answer. sourceText and keptOpenNote turn the outcome into
 * the text the screens show.
 */
#include "session/always_allowed_apps.h"

#include "blocking/app_blocker.h"
#include "blocking/blocking_settings.h"
#include "platform/user_defaults.h"
#include "session/always_allowed_apps_storage.h"

namespace halvane {

QList<AlwaysAllowedApps::Source> AlwaysAllowedApps::sourcesOf(const UserDefaults &defaults, const QString &appId) {
    QList<Source> sources;
    // Sources are appended in setup, settings, office order, so an app on both lists gives [setup,
    // settings].
    if (setupIds(defaults).contains(appId))
        sources.append(Source::setup);
    if (BlockingSettings::alwaysAllowedApps(defaults).contains(appId))
        sources.append(Source::settings);
    // The suite test only counts while the switch is on; with it off an office app needs one of
    // the lists.
    if (BlockingSettings::alwaysAllowMicrosoftOffice(defaults) && AppBlocker::isOfficeSuiteApp(appId))
        sources.append(Source::officeSuite);
    return sources;
}

bool AlwaysAllowedApps::contains(const UserDefaults &defaults, const QString &appId) {
    return !sourcesOf(defaults, appId).isEmpty();
}

AlwaysAllowedApps::Rule AlwaysAllowedApps::rule(const UserDefaults &defaults) {
    // The lambda holds defaults by reference, so the Rule must not outlive that UserDefaults
    // object; each call reads the settings again.
    return [&defaults](const QString &appId) { return contains(defaults, appId); };
}

QStringList AlwaysAllowedApps::setupIds(const UserDefaults &defaults) {
    const UserDefaults::Lookup<QStringList> stored = defaults.stringListValue(AlwaysAllowedAppsStorage::storageKey());
    // A failed lookup, whether the key is absent or holds another kind of value, reads as an empty
    // list.
    QStringList ids = stored ? stored.value : QStringList();
    // Sorted so callers see a stable order; duplicates are then dropped, so a stored ["b", "a",
    // "b"] returns ["a", "b"].
    ids.sort();
    ids.removeDuplicates();
    return ids;
}

bool AlwaysAllowedApps::isSourceKey(const QString &key) {
    // One key for each source that sourcesOf checks.
    return key == AlwaysAllowedAppsStorage::storageKey() || key == BlockingSettings::alwaysAllowedAppsKey ||
           key == BlockingSettings::alwaysAllowMicrosoftOfficeKey;
}

QString AlwaysAllowedApps::sourceText(Source source) {
    switch (source) {
    case Source::setup:
        return QStringLiteral("Chosen during setup");
    case Source::settings:
        return QStringLiteral("Added in Settings");
    case Source::officeSuite:
        return QStringLiteral("Office suites are always allowed");
    }
    // Reached only for a value outside the enum, which gives empty text.
    return QString();
}

QString AlwaysAllowedApps::keptOpenNote(const QStringList &names) {
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral("%1 is always allowed (Settings › Blocking), so no dive blocks it.").arg(names.first());
    // All names but the last are joined by commas, then " and " and the last: ["A", "B", "C"]
    // gives "A, B and C", and ["A", "B"] gives "A and B".
    const QString list =
        names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    return QStringLiteral("%1 are always allowed (Settings › Blocking), so no dive blocks them.").arg(list);
}

} // namespace halvane
