/*
 * These tests check how an app id counts as always allowed, taken from three sources in the user
 * defaults, and how app ids from another system map to this desktop's apps. The three sources are
 * a string list under alwaysAllowedBundleIDs, comma-separated text under alwaysAllowedApps, and an
 * office-suite switch. sourcesOf names the sources that allow an id, and contains and rule give
 * the yes/no answer. The id mapping is tested as a pure function (mapped, current), through
 * migrateAllowedLists on a JSON settings file written by writeOlderSettingsFile, through
 * TaskHistoryManager reading the stored history, and through DiveMode::fromJson. LogCapture checks
 * whether the migration announces itself.
 */
#include "platform/linux/json_file_user_defaults.h"
#include "session/always_allowed_apps.h"
#include "session/always_allowed_apps_storage.h"
#include "session/dive_mode.h"
#include "session/legacy_app_ids.h"
#include "session/task_history_manager.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

using Source = AlwaysAllowedApps::Source;

// sourcesOf lists the sources in a fixed order: setup, then settings, then officeSuite. So the id
// found in both lists gives {setup, settings}.
TEST(AlwaysAllowedAppsRule, EachListAndTheOfficeSwitchAllowAnAppAndSaySo) {
    InMemoryUserDefaults defaults;
    defaults.setValue(QStringLiteral("alwaysAllowedBundleIDs"),
                      QStringList{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.mozilla.firefox")});
    // The text has blanks around items and a trailing comma. Items are trimmed, and empty ones
    // allow nothing, which is why "" gets no source.
    defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral(" com.spotify.client ,org.mozilla.firefox,"));
    const struct {
        const char *id;
        QList<Source> sources;
    } cases[] = {
        {"org.gnome.Nautilus", {Source::setup}},
        {"org.mozilla.firefox", {Source::setup, Source::settings}},
        {"com.spotify.client", {Source::settings}},    // read as the blocker reads the text: trimmed
        {"libreoffice-writer", {Source::officeSuite}}, // the switch counts as on while unset
        {"com.hnc.Discord", {}},
        {"", {}},
    };
    // In every case, contains is true exactly when sourcesOf is non-empty.
    for (const auto &c : cases) {
        EXPECT_EQ(AlwaysAllowedApps::sourcesOf(defaults, QString::fromUtf8(c.id)), c.sources) << c.id;
        EXPECT_EQ(AlwaysAllowedApps::contains(defaults, QString::fromUtf8(c.id)), !c.sources.isEmpty()) << c.id;
    }
    defaults.setValue(QStringLiteral("alwaysAllowMicrosoftOffice"), false);
    // rule returns a predicate over ids. Once the switch is explicitly false, the office-suite id
    // loses its only source.
    EXPECT_FALSE(AlwaysAllowedApps::rule(defaults)(QStringLiteral("libreoffice-writer")));
    // A setup list stored as something else allows nothing, and changes nothing stored.
    defaults.setValue(QStringLiteral("alwaysAllowedBundleIDs"), QStringLiteral("org.gnome.Nautilus"));
    EXPECT_FALSE(AlwaysAllowedApps::contains(defaults, QStringLiteral("org.gnome.Nautilus")));
    // isSourceKey tells which defaults keys feed the rule, and an unrelated key is not one of
    // them.
    EXPECT_TRUE(AlwaysAllowedApps::isSourceKey(QStringLiteral("alwaysAllowedBundleIDs")));
    EXPECT_FALSE(AlwaysAllowedApps::isSourceKey(QStringLiteral("defaultBlockedDomains")));
}

// mapped turns each legacy id into ids for this desktop. The file-manager id becomes each given
// file manager. Each legacy settings id becomes every given settings app. The mail and messages
// ids map to fixed ids that do not depend on the arguments. Unknown ids are kept. The result drops
// repeats and keeps first occurrences: seven inputs give six outputs, because the second settings
// id and the second "org.example.kept" add nothing.
TEST(LegacyAppIds, IdsOfAnotherSystemReadAsTheAppsThatStandForThemHere) {
    const QStringList fileManagers{QStringLiteral("org.gnome.Nautilus")};
    const QStringList settings{QStringLiteral("org.gnome.Settings"), QStringLiteral("systemsettings")};
    EXPECT_EQ(LegacyAppIds::mapped({QStringLiteral("com.apple.finder"), QStringLiteral("org.example.kept"),
                                    QStringLiteral("com.apple.systempreferences"),
                                    QStringLiteral("com.apple.preferences"), QStringLiteral("com.apple.mail"),
                                    QStringLiteral("com.apple.MobileSMS"), QStringLiteral("org.example.kept")},
                                   fileManagers, settings),
              (QStringList{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.example.kept"),
                           QStringLiteral("org.gnome.Settings"), QStringLiteral("systemsettings"),
                           QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("org.signal.Signal")}));
    // A desktop without a file manager keeps the old id rather than lose the user's choice.
    EXPECT_EQ(LegacyAppIds::mapped({QStringLiteral("com.apple.finder")}, {}, settings),
              QStringList{QStringLiteral("com.apple.finder")});
    // Lists of dives keep their order and repeats; only the ids change.
    EXPECT_EQ(LegacyAppIds::current({QStringLiteral("com.apple.mail"), QStringLiteral("x"), QStringLiteral("x")}),
              (QStringList{QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("x"), QStringLiteral("x")}));
}

// A settings file as an earlier version wrote it, with the other system's ids in every list that holds apps.
void writeOlderSettingsFile(const QString &path) {
    // This is one history entry with legacy ids in both its allowed and blocked lists, so the
    // migration of the history can be seen.
    QJsonObject entry{{QStringLiteral("id"), QStringLiteral("2A7B9C3D-4E5F-4061-8273-94A5B6C7D8E9")},
                      {QStringLiteral("task"), QStringLiteral("Write")},
                      {QStringLiteral("allowedBundleIDs"), QJsonArray{QStringLiteral("com.apple.finder")}},
                      {QStringLiteral("blockedBundleIDs"),
                       QJsonArray{QStringLiteral("com.apple.MobileSMS"), QStringLiteral("com.tinyspeck.slackmacgap")}},
                      {QStringLiteral("blockedDomains"), QJsonArray{QStringLiteral("reddit.com")}},
                      {QStringLiteral("duration"), 25},
                      {QStringLiteral("timestamp"), 790000000.0}};
    // The history is stored as compact JSON, then Base64-encoded into a value of type "data" at
    // 323.
    const QByteArray history = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
    // Each stored value is an object with a "type" ("strings", "string" or "data") and a "value".
    const QJsonObject values{
        {QStringLiteral("alwaysAllowedBundleIDs"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("strings")},
                     {QStringLiteral("value"),
                      QJsonArray{QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.systempreferences"),
                                 QStringLiteral("com.apple.preferences"), QStringLiteral("com.halvane.app")}}}},
        {QStringLiteral("alwaysAllowedApps"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                     {QStringLiteral("value"), QStringLiteral("com.apple.finder,org.mozilla.firefox")}}},
        {QStringLiteral("taskHistory"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("data")},
                     {QStringLiteral("value"), QString::fromLatin1(history.toBase64())}}},
    };
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file's top level holds the format number 1 and the values object.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("format"), 1}, {QStringLiteral("values"), values}}).toJson());
}

TEST(LegacyAppIds, AnOlderSettingsFileLoadsWithThisDesktopsApps) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    writeOlderSettingsFile(path);
    LogCapture log;
    JsonFileUserDefaults defaults(path);
    ASSERT_TRUE(LegacyAppIds::holdsLegacyIds(defaults));
    // Only one settings app is given here, so each legacy settings id maps to org.gnome.Settings
    // alone.
    LegacyAppIds::migrateAllowedLists(defaults, {QStringLiteral("org.gnome.Nautilus")},
                                      {QStringLiteral("org.gnome.Settings")});
    EXPECT_FALSE(LegacyAppIds::holdsLegacyIds(defaults));

    AlwaysAllowedAppsStorage store(defaults);
    // The three legacy ids collapse to two of this desktop's apps, and the app's own id stays
    // unchanged. A set comparison ignores order.
    EXPECT_EQ(store.alwaysAllowedBundleIDs(),
              (QSet<QString>{QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Settings"),
                             QStringLiteral("com.halvane.app")}));
    // The text list is rewritten in its comma form. Only the legacy item is replaced; firefox is
    // left alone.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("alwaysAllowedApps")).value,
              QStringLiteral("org.gnome.Nautilus,org.mozilla.firefox"));
    // After the migration, the file manager appears in both lists, so it reports both sources.
    EXPECT_EQ(AlwaysAllowedApps::sourcesOf(defaults, QStringLiteral("org.gnome.Nautilus")),
              (QList<Source>{Source::setup, Source::settings}));
    EXPECT_TRUE(AlwaysAllowedApps::contains(defaults, QStringLiteral("org.gnome.Settings")));

    // A dive of the history still blocks the messenger that stands for Messages here.
    TaskHistoryManager history(defaults);
    ASSERT_EQ(history.history().size(), 1);
    EXPECT_EQ(history.history().constFirst().blockedBundleIDs,
              (QStringList{QStringLiteral("org.signal.Signal"), QStringLiteral("com.tinyspeck.slackmacgap")}));
    EXPECT_TRUE(
        log.contains(QStringLiteral("📱 Always-allowed apps of an earlier version now name this desktop's apps")));

    // Written back in today's ids: the next start has nothing left to map.
    defaults.flush();
    JsonFileUserDefaults again(path);
    EXPECT_FALSE(LegacyAppIds::holdsLegacyIds(again));
}

TEST(LegacyAppIds, ListsWithoutOlderIdsAreLeftExactlyAsStored) {
    InMemoryUserDefaults defaults;
    // Blanks and empty items are kept as they are. With nothing to map, the migration rewrites
    // nothing and logs nothing.
    defaults.setValue(QStringLiteral("alwaysAllowedApps"), QStringLiteral(" org.mozilla.firefox , ,"));
    defaults.setValue(QStringLiteral("alwaysAllowedBundleIDs"), QStringList{QStringLiteral("org.gnome.Nautilus")});
    EXPECT_FALSE(LegacyAppIds::holdsLegacyIds(defaults));
    LogCapture log;
    LegacyAppIds::migrateAllowedLists(defaults, {QStringLiteral("org.gnome.Nautilus")}, {});
    EXPECT_EQ(defaults.stringValue(QStringLiteral("alwaysAllowedApps")).value,
              QStringLiteral(" org.mozilla.firefox , ,"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(LegacyAppIds, ASavedSessionOfAnEarlierVersionBlocksTheMailAppOfThisDesktop) {
    // The deep-dive preset is serialized, then its blocked list is replaced with a legacy mail id
    // plus an unknown one.
    QJsonObject json = DiveMode::deepDive().toJson();
    json.insert(QStringLiteral("blockedAppBundleIDs"),
                QJsonArray{QStringLiteral("com.apple.mail"), QStringLiteral("us.zoom.xos")});
    // fromJson maps the legacy id while reading, and leaves the unknown id as it is.
    const std::optional<DiveMode> mode = DiveMode::fromJson(json);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->blockedAppBundleIDs,
              (QStringList{QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("us.zoom.xos")}));
}

} // namespace
