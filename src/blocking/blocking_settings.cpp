/*
 * Reads the Blocking tab's three stored settings through UserDefaults, each with its own fallback
 * when the key is absent, and splits the stored comma texts into lists with CommaList. The default
 * domain list is built once from the DiveMode quick-dip preset plus one more site, and
 * withDefaultBlockedDomains appends the stored list to a dive's own list.
 */
#include "blocking/blocking_settings.h"

#include "blocking/comma_list.h"
#include "platform/user_defaults.h"
#include "session/dive_mode.h"

#include <QSet>

namespace halvane {

const QString BlockingSettings::alwaysAllowedAppsKey = QStringLiteral("alwaysAllowedApps");
const QString BlockingSettings::alwaysAllowMicrosoftOfficeKey = QStringLiteral("alwaysAllowMicrosoftOffice");
const QString BlockingSettings::defaultBlockedDomainsKey = QStringLiteral("defaultBlockedDomains");

const QStringList &BlockingSettings::defaultBlockedDomainsDefault() {
    // A function-local static: it is built on the first call and shared by every later one, so the
    // preset is read once per process.
    static const QStringList domains = DiveMode::quickDip().blockedDomains + QStringList{QStringLiteral("netflix.com")};
    return domains;
}

QString BlockingSettings::defaultBlockedDomainsDefaultText() {
    return CommaList::joined(defaultBlockedDomainsDefault());
}

QString BlockingSettings::alwaysAllowedAppsText(const UserDefaults &defaults) {
    return defaults.stringOr(alwaysAllowedAppsKey, QString());
}

QStringList BlockingSettings::alwaysAllowedApps(const UserDefaults &defaults) {
    return CommaList::read(alwaysAllowedAppsText(defaults));
}

bool BlockingSettings::alwaysAllowMicrosoftOffice(const UserDefaults &defaults) {
    return defaults.boolOr(alwaysAllowMicrosoftOfficeKey, true);
}

QString BlockingSettings::defaultBlockedDomainsText(const UserDefaults &defaults) {
    return defaults.stringOr(defaultBlockedDomainsKey, defaultBlockedDomainsDefaultText());
}

QStringList BlockingSettings::defaultBlockedDomains(const UserDefaults &defaults) {
    return CommaList::read(defaultBlockedDomainsText(defaults));
}

QStringList BlockingSettings::withDefaultBlockedDomains(const QStringList &domains, const UserDefaults &defaults) {
    QStringList merged = domains;
    QSet<QString> present;
    // Seeded with the dive's own domains in lower case, so a default that differs only in letter
    // case is skipped, while duplicates already in the dive's list stay as they are. For example,
    // dive {"A.com"} with stored text "a.com,b.com" gives {"A.com", "b.com"}.
    for (const QString &domain : domains)
        present.insert(domain.toLower());
    for (const QString &domain : defaultBlockedDomains(defaults)) {
        // A blank-only piece of the stored text reads as an empty entry: nothing to block.
        if (domain.isEmpty() || present.contains(domain.toLower()))
            continue;
        // Recorded too, so a domain stored twice in the defaults is appended only once.
        present.insert(domain.toLower());
        merged.append(domain);
    }
    return merged;
}

} // namespace halvane
