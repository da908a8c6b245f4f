#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

class UserDefaults;

// The three settings of the Blocking tab, read the same way by the tab, the blocker and the dive engine.
class BlockingSettings {
public:
    static const QString alwaysAllowedAppsKey;
    static const QString alwaysAllowMicrosoftOfficeKey;
    static const QString defaultBlockedDomainsKey;

    // The Quick Dip preset's seven sites in their order, then one video-streaming site.
    static const QStringList &defaultBlockedDomainsDefault();
    // The same as one text, joined by "," without blanks: what an absent setting reads as.
    static QString defaultBlockedDomainsDefaultText();

    static QString alwaysAllowedAppsText(const UserDefaults &defaults);
    static QStringList alwaysAllowedApps(const UserDefaults &defaults);
    // An absent flag counts as on, for every reader.
    static bool alwaysAllowMicrosoftOffice(const UserDefaults &defaults);
    static QString defaultBlockedDomainsText(const UserDefaults &defaults);
    static QStringList defaultBlockedDomains(const UserDefaults &defaults);

    // A dive's blocked domains followed by each default blocked domain the list lacks (domains compare without
    // regard to letter case), so the tab's promise that these are blocked in every dive holds.
    static QStringList withDefaultBlockedDomains(const QStringList &domains, const UserDefaults &defaults);
};

} // namespace halvane
