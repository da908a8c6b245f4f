/*
 * Tests BlockingSettingsModel over an in-memory defaults store. It covers how a typed site is
 * normalised, checked for duplicates, refused, or appended to the comma-separated
 * "defaultBlockedDomains" text, and how always-allowed app ids are named and removed from the
 * tab's list and the setup store. It also covers how saved task history is counted and cleared,
 * and how browser-extension status becomes rows. Each test builds a fresh BlockingFixture, often
 * writes raw text straight into the defaults, drives the model through its setters and add or
 * remove calls, and then checks both what the model reports and the exact stored strings.
 */
#include "blocking/blocking_settings.h"
#include "session/always_allowed_apps_storage.h"
#include "session/task_history_manager.h"
#include "support/browser_extension_world.h"
#include "support/in_memory_user_defaults.h"
#include "support/site_spellings.h"
#include "ui/settings/blocking_settings_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Keys the model reads and writes; tests seed them directly to reach stored states, such as stray
// blanks or duplicates, that typing in the tab would not produce.
const QString domainsKey = QStringLiteral("defaultBlockedDomains");
const QString appsKey = QStringLiteral("alwaysAllowedApps");

// Members must stay in this order: history is built from defaults and the model from both, each
// taking its argument by reference, so reordering would hand them unconstructed objects.
struct BlockingFixture {
    InMemoryUserDefaults defaults;
    TaskHistoryManager history{defaults};
    // Only this one id resolves to a name; every other id gives nullopt, which makes
    // appDisplayName fall back on deriving a name from the id itself.
    BlockingSettingsModel model{defaults, history, [](const QString &id) -> std::optional<QString> {
                                    if (id == QStringLiteral("org.mozilla.firefox"))
                                        return QStringLiteral("Firefox");
                                    return std::nullopt;
                                }};
    // Returns the raw stored text rather than the parsed list, so assertions can pin the spaces,
    // empty fields and order that storage keeps.
    QString storedDomains() const { return defaults.stringValue(domainsKey).value; }
    // Acts like typing into the field and pressing Add; afterwards, an emptied field means the
    // entry was taken or ignored, and a field that still holds the text means it was refused.
    void type(const QString &text) {
        model.setNewDomain(text);
        model.addDomain();
    }
};

// With nothing stored, the model reports its built-in defaults without writing any key, so
// defaults.keys() stays empty until the first setter runs.
TEST(BlockingSettingsModelTest, DefaultsShowTheEightSitesNoAppsAndOfficeAllowed) {
    BlockingFixture f;
    EXPECT_EQ(f.model.defaultBlockedDomains(), BlockingSettings::defaultBlockedDomainsDefault());
    EXPECT_TRUE(f.model.alwaysAllowedApps().isEmpty());
    EXPECT_TRUE(f.model.alwaysAllowMicrosoftOffice());
    EXPECT_FALSE(f.model.canAddDomain());
    EXPECT_EQ(f.model.historyCountText(), "0 saved tasks");
    EXPECT_FALSE(f.model.canClearHistory());
    EXPECT_TRUE(f.defaults.keys().isEmpty());
    f.model.setAlwaysAllowMicrosoftOffice(false);
    EXPECT_EQ(f.defaults.boolValue("alwaysAllowMicrosoftOffice").value, false);
}

// An add appends ",site" to the stored text as it stands: the leading space and the empty field in
// " a.com ,,b.com" survive. The new entry is trimmed of blanks, including the tab and the no-break
// space, and lower-cased before it is appended.
TEST(BlockingSettingsModelTest, AddingADomainTrimsLowerCasesAppendsAndEmptiesTheField) {
    BlockingFixture f;
    f.defaults.setValue(domainsKey, QStringLiteral(" a.com ,,b.com"));
    QSignalSpy domainsChanged(&f.model, &BlockingSettingsModel::defaultBlockedDomainsChanged);
    f.model.setNewDomain(QStringLiteral("  \tNews.Example.ORG\u00a0 "));
    EXPECT_TRUE(f.model.canAddDomain());
    f.model.addDomain();
    EXPECT_EQ(f.storedDomains(), " a.com ,,b.com,news.example.org"); // appended to the text as it stands
    EXPECT_EQ(f.model.newDomain(), "");
    EXPECT_EQ(domainsChanged.size(), 1);

    // The duplicate check runs against the parsed, trimmed and lower-cased list, so "A.COM"
    // matches the stored " a.com ".
    f.type(QStringLiteral("A.COM")); // already listed once lower-cased: nothing stored
    f.type(QStringLiteral("   "));   // blanks enable "Add" but store nothing
    EXPECT_EQ(f.storedDomains(), " a.com ,,b.com,news.example.org");
    EXPECT_EQ(f.model.newDomain(), "");
    // A URL is cut down to its host: the scheme, user, port, path and query go, leaving
    // "videos.example.org". A second URL with the same host then counts as a duplicate.
    f.type(QStringLiteral("https://user@Videos.Example.org:8080/watch?v=1")); // the host the blocker matches
    EXPECT_EQ(f.model.defaultBlockedDomains().last(), "videos.example.org");
    f.type(QStringLiteral("https://videos.example.org/other")); // the same host again: nothing
    f.type(QStringLiteral("localhost"));                        // a text without a dot is taken
    EXPECT_EQ(f.storedDomains(), " a.com ,,b.com,news.example.org,videos.example.org,localhost");
    // A URL with an empty host stores nothing but still clears the field, unlike the refusals in
    // the next test, which keep the typed text.
    f.type(QStringLiteral("https:///path")); // no host left: nothing, and the field empties
    EXPECT_EQ(f.storedDomains(), " a.com ,,b.com,news.example.org,videos.example.org,localhost");
    EXPECT_EQ(f.model.newDomain(), "");
}

// A comma, newline or control character would break the comma-separated store. Such an entry is
// refused before the key is ever created, the field keeps the text, and refusal() holds
// domainRefusal until the next setNewDomain clears it.
TEST(BlockingSettingsModelTest, AnEntryTheListCannotHoldIsRefusedAndKept) {
    for (const QString &typed :
         {QStringLiteral("a.com, b.com"), QStringLiteral("a\nb.com"), QStringLiteral("x\u0007.y")}) {
        SCOPED_TRACE(typed.toStdString());
        BlockingFixture f;
        f.model.setNewDomain(typed);
        f.model.addDomain();
        EXPECT_FALSE(f.defaults.contains(domainsKey));
        EXPECT_EQ(f.model.newDomain(), typed);
        EXPECT_EQ(f.model.refusal(), BlockingSettingsModel::domainRefusal);
        f.model.setNewDomain(QStringLiteral("a.com")); // typing again clears the message
        EXPECT_EQ(f.model.refusal(), "");
    }
}

// A bare shared ending is refused however it is dotted ("com", ".co.uk", "рф.") and the field
// keeps it. A leading "*." or "." is stripped before storing, and letters outside ASCII stay in
// that form, lower-cased: "Bücher.de" is stored as "bücher.de".
TEST(BlockingSettingsModelTest, APublicSuffixIsRefusedWithItsReasonAndADottedSiteIsStoredAsTheSite) {
    BlockingFixture f;
    f.defaults.setValue(domainsKey, QStringLiteral("a.com"));
    for (const QString &suffix : {QStringLiteral("com"), QStringLiteral(".co.uk"), QStringLiteral("рф.")}) {
        SCOPED_TRACE(suffix.toStdString());
        f.model.setNewDomain(suffix);
        f.model.addDomain();
        EXPECT_EQ(f.storedDomains(), "a.com");
        EXPECT_EQ(f.model.newDomain(), suffix);
        EXPECT_TRUE(f.model.refusal().contains(QStringLiteral("is an ending many sites share")));
    }
    // The message left in place is from the last refusal. It quotes the ending without its
    // trailing dot and suggests "example." followed by that ending.
    EXPECT_EQ(f.model.refusal(), QStringLiteral("\u201Cрф\u201D is an ending many sites share, not one site. "
                                                "Add a site such as example.рф."));
    f.type(QStringLiteral("*.reddit.com"));
    f.type(QStringLiteral(".Tildes.net"));
    // A name of the list's private section is one company's site, and a name in its own letters stays as typed.
    f.type(QStringLiteral("github.io"));
    f.type(QStringLiteral("Bücher.de"));
    EXPECT_EQ(f.storedDomains(), QString::fromUtf8("a.com,reddit.com,tildes.net,github.io,bücher.de"));
    EXPECT_EQ(f.model.refusal(), "");
}

// Removal rewrites the whole text from the parsed list instead of editing it in place. Here the
// parsed list holds one empty entry, which survives removing "x.com" as the leading empty field in
// ",y.com,z.com" and is only dropped by removeDomain("").
TEST(BlockingSettingsModelTest, RemovingRewritesTheWholeTextAndTheFirstSiteOfAnEmptyListIsStoredAlone) {
    BlockingFixture f;
    f.defaults.setValue(domainsKey, QStringLiteral(" x.com , ,y.com,, x.com\t,z.com"));
    EXPECT_EQ(f.model.defaultBlockedDomains(), (QStringList{"x.com", "", "y.com", "x.com", "z.com"}));
    f.model.removeDomain(QStringLiteral("x.com")); // both copies go, the blanks too
    EXPECT_EQ(f.storedDomains(), ",y.com,z.com");
    f.model.removeDomain(QStringLiteral(""));
    EXPECT_EQ(f.storedDomains(), "y.com,z.com");
    f.model.removeDomain(QStringLiteral("y.com"));
    f.model.removeDomain(QStringLiteral("z.com"));
    // Removing the last site stores an empty string rather than deleting the key, and the parsed
    // list of that text is empty.
    EXPECT_EQ(f.storedDomains(), "");
    EXPECT_TRUE(f.model.defaultBlockedDomains().isEmpty());
    f.type(QStringLiteral("reddit.com"));
    EXPECT_EQ(f.storedDomains(), "reddit.com");
    EXPECT_EQ(f.model.defaultBlockedDomains(), QStringList{"reddit.com"});
    // A text holding only blanks counts as empty, so the next add stores the site alone with no
    // leading comma.
    f.defaults.setValue(domainsKey, QStringLiteral(" , ,"));
    f.type(QStringLiteral("github.io"));
    EXPECT_EQ(f.storedDomains(), "github.io");

    // Allowed app ids use the same comma text. Removing an id drops every copy and the surrounding
    // spaces, which leaves exactly "com.a.b".
    f.defaults.setValue(appsKey, QStringLiteral("org.mozilla.firefox, com.a.b ,org.mozilla.firefox"));
    f.model.removeAllowedApp(QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "com.a.b");
    f.model.removeAllowedApp(QStringLiteral("com.a.b"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "");
}

// Each sameSiteSpellings pair is a listed spelling and another spelling of the same site. The add
// must be treated as a duplicate: the stored text stays byte for byte as seeded and the field is
// cleared. The single case after the loop adds a subdomain, which is a different host and is
// appended.
TEST(BlockingSettingsModelTest, TheSameSiteInAnotherSpellingIsNotStoredAgain) {
    for (const auto &[listed, typed] : sameSiteSpellings) {
        SCOPED_TRACE(typed);
        BlockingFixture f;
        f.defaults.setValue(domainsKey, QString::fromUtf8(listed));
        f.type(QString::fromUtf8(typed));
        EXPECT_EQ(f.storedDomains(), QString::fromUtf8(listed)) << "the stored text stays as typed";
        EXPECT_EQ(f.model.newDomain(), QString());
    }
    BlockingFixture f;
    f.defaults.setValue(domainsKey, QStringLiteral("xn--bcher-kva.de"));
    f.type(QStringLiteral("Shop.Bücher.de"));
    EXPECT_EQ(f.storedDomains(), QStringLiteral("xn--bcher-kva.de,shop.bücher.de"));
}

// appDisplayName uses the resolver's name when it has one. Otherwise it takes the last non-empty
// dot-separated part ("com.example..tool." gives "tool"), and an id with no such part ("...", "")
// comes back unchanged.
TEST(BlockingSettingsModelTest, DisplayNamesOfAllowedApps) {
    BlockingFixture f;
    const std::pair<const char *, const char *> cases[] = {
        {"org.mozilla.firefox", "Firefox"},
        {"com.tinyspeck.slackmacgap", "slackmacgap"},
        {"com.example..tool.", "tool"},
        {"plain", "plain"},
        {"...", "..."},
        {"", ""},
    };
    for (const auto &[id, name] : cases)
        EXPECT_EQ(f.model.appDisplayName(QString::fromUtf8(id)), QString::fromUtf8(name)) << id;
}

// Settings lists both lists, each app once and named, the setup's apart; ids of no app here are not listed.
TEST(BlockingSettingsModelTest, TheSetupsAppsShowBesideTheseAndRemovingTakesAnAppOffBothLists) {
    // The setup store and the tab's key are seeded separately. allowedAppEntries(false) lists the
    // tab's ids as stored, a duplicate twice, while allowedAppEntries(true) lists the setup's ids.
    // Both drop any id the resolver cannot name, such as com.example.gone and com.halvane.app.
    BlockingFixture f;
    AlwaysAllowedAppsStorage setup(f.defaults);
    setup.setAlwaysAllowedBundleIDs({"org.gnome.Nautilus", "org.mozilla.firefox", "com.halvane.app"});
    setup.saveAllowedApps();
    f.defaults.setValue(appsKey, QStringLiteral("org.gnome.Calculator,com.example.gone,org.gnome.Calculator"));
    BlockingSettingsModel model(f.defaults, f.history, [](const QString &id) -> std::optional<QString> {
        static const QHash<QString, QString> names{{"org.gnome.Nautilus", "Files"},
                                                   {"org.mozilla.firefox", "Firefox"},
                                                   {"org.gnome.Calculator", "Calculator"}};
        return names.contains(id) ? std::optional<QString>(names.value(id)) : std::nullopt;
    });
    model.setSetupStore(&setup);
    using Entry = BlockingSettingsModel::AllowedApp;
    // As stored: listed twice, shown twice; the id of no app here not at all.
    EXPECT_EQ(model.allowedAppEntries(false), (QList<Entry>{Entry{"org.gnome.Calculator", "Calculator", false},
                                                            Entry{"org.gnome.Calculator", "Calculator", false}}));
    EXPECT_EQ(model.allowedAppEntries(true), (QList<Entry>{Entry{"org.gnome.Nautilus", "Files", true},
                                                           Entry{"org.mozilla.firefox", "Firefox", true}}));

    QSignalSpy changed(&model, &BlockingSettingsModel::alwaysAllowedAppsChanged);
    // Removing an id from the tab also removes it from the setup store and rewrites that store's
    // own key, which is expected here in sorted order.
    model.removeAllowedApp(QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(setup.alwaysAllowedBundleIDs(), (QSet<QString>{"org.gnome.Nautilus", "com.halvane.app"}));
    EXPECT_EQ(f.defaults.stringListValue(QStringLiteral("alwaysAllowedBundleIDs")).value,
              (QStringList{"com.halvane.app", "org.gnome.Nautilus"}));
    EXPECT_GE(changed.size(), 1);
    // An app on both lists is listed once, with this tab's own, and leaves both at once.
    f.defaults.setValue(appsKey, QStringLiteral("org.gnome.Nautilus"));
    EXPECT_TRUE(model.allowedAppEntries(true).isEmpty());
    model.removeAllowedApp(QStringLiteral("org.gnome.Nautilus"));
    EXPECT_EQ(f.defaults.stringValue(appsKey).value, "");
    EXPECT_EQ(setup.alwaysAllowedBundleIDs(), QSet<QString>{"com.halvane.app"});
}

// Clearing persists: a new manager loaded from the same defaults finds no history. The spy,
// attached before any history is written, sees two changes in all.
TEST(BlockingSettingsModelTest, HistoryIsCountedAndClearedForGood) {
    BlockingFixture f;
    QSignalSpy changed(&f.model, &BlockingSettingsModel::historyChanged);
    TaskHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.task = QStringLiteral("Write");
    entry.timestamp = QDateTime::currentDateTimeUtc();
    f.history.setHistory({entry});
    f.history.saveHistory();
    EXPECT_EQ(f.model.historyCountText(), "1 saved task");
    EXPECT_TRUE(f.model.canClearHistory());
    f.model.clearHistory();
    EXPECT_EQ(f.model.historyCount(), 0);
    EXPECT_FALSE(f.model.canClearHistory());
    EXPECT_EQ(changed.size(), 2);
    TaskHistoryManager reloaded(f.defaults);
    EXPECT_TRUE(reloaded.history().isEmpty());
}

} // namespace

namespace {

// With no extension status set, the model gives no rows. With one, each browser family gets a row
// with names, status text and state, and install steps appear only for a family with a browser
// found. The firefox family is only installed system-wide, so its row has no steps. Connecting the
// chromium family emits one change and turns its row to connected with no steps.
TEST(BlockingSettingsModelTest, BrowserControlRowsNameTheLinuxBrowsersAndFollowTheExtension) {
    BlockingFixture f;
    EXPECT_TRUE(f.model.browserControlRows().isEmpty()) << "without the extension the fixed rows show";
    BrowserExtensionWorld world(f.defaults, {{QStringLiteral("Brave"), BrowserFamily::chromium}});
    world.systemWide.insert(BrowserFamily::firefox);
    f.model.setBrowserExtension(world.status.get());
    QSignalSpy changed(&f.model, &BlockingSettingsModel::browserControlChanged);

    using Row = BlockingSettingsModel::BrowserControlRow;
    using State = BrowserExtensionStatus::State;
    const QStringList braveSteps{
        QStringLiteral("In Brave:"), QStringLiteral("Open Brave and go to brave://extensions"),
        QStringLiteral("Turn on “Developer mode”"),
        QStringLiteral("Click “Load unpacked” and choose /usr/share/halvane/browser-extension")};
    EXPECT_EQ(f.model.browserControlRows(),
              (QList<Row>{{QStringLiteral("Chromium, Chrome, Brave, Vivaldi, Edge"),
                           QStringLiteral("Not installed: add the Halvane extension"), State::notInstalled, braveSteps},
                          {QStringLiteral("Firefox, Firefox ESR"),
                           QStringLiteral("Installed, not connected: open the browser to connect"),
                           State::installedNotConnected,
                           {}}}))
        << "steps only for browsers found";

    world.connect(BrowserFamily::chromium);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.model.browserControlRows().first(),
              (Row{QStringLiteral("Chromium, Chrome, Brave, Vivaldi, Edge"),
                   QStringLiteral("Connected: tabs are steered through the Halvane extension"),
                   State::connected,
                   {}}));
    EXPECT_EQ(f.model.extensionFolder(), QStringLiteral("/usr/share/halvane/browser-extension"));
}

} // namespace
