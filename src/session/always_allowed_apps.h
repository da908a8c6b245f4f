#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace halvane {

class UserDefaults;

// The one answer to "may a dive block this app?": never the apps chosen in the first-run setup (kept under
// "alwaysAllowedBundleIDs"), those added in Settings ("alwaysAllowedApps") or, while their switch is on, the office
// suites. The blocker skips exactly these, and every review screen shows them as allowed. Read afresh on each call,
// so a change in Settings holds at once, also during a dive.
class AlwaysAllowedApps {
public:
    enum class Source { setup, settings, officeSuite };
    // Whether an app id is always allowed, as review screens ask it.
    using Rule = std::function<bool(const QString &appId)>;

    // Every source that allows the app, in the order above; empty when a dive may block it.
    static QList<Source> sourcesOf(const UserDefaults &defaults, const QString &appId);
    static bool contains(const UserDefaults &defaults, const QString &appId);
    static Rule rule(const UserDefaults &defaults);
    // The ids the setup stored, sorted; a stored value of another kind reads as none.
    static QStringList setupIds(const UserDefaults &defaults);
    // Whether a change of this settings key can change the answer.
    static bool isSourceKey(const QString &key);
    // Where an app's place on the list comes from, as Settings and the review screens say it.
    static QString sourceText(Source source);
    // Why apps the user chose to block stay open (names as shown, in order); empty for none.
    static QString keptOpenNote(const QStringList &names);
};

} // namespace halvane
