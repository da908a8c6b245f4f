/*
 * Lists desktop applications from their .desktop files and sorts each into a category. Each call
 * that needs the files runs scanEntries afresh over the application folders, yielding Entry
 * records. runningApps and installedApps turn those records into InstalledApp lists, and
 * getInstalledApps merges the two, with the running record winning for an appId found in both. A
 * category comes first from the entry's freedesktop Categories, then from keywords in the name or
 * id, and otherwise is productivity. detectLoginItemApps matches login items to installed apps,
 * adds known background utilities that are installed and running, and returns each app once.
 */
#include "backend/app_inventory.h"

#include "platform/linux/desktop_entry_index.h"

#include "platform/linux/desktop_entry_file.h"
#include "platform/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace halvane {

namespace {

// Table order matters: the first category with a keyword contained in the lower-case name or id
// wins. "Visual Studio Code" has no keyword of the two categories above coding and contains
// "code", so it is coding.
const QList<QPair<QString, QStringList>> &categoryKeywords() {
    static const QList<QPair<QString, QStringList>> table = {
        {QStringLiteral("communication"),
         {QStringLiteral("message"), QStringLiteral("slack"), QStringLiteral("discord"), QStringLiteral("zoom"),
          QStringLiteral("teams"), QStringLiteral("mail"), QStringLiteral("telegram"), QStringLiteral("whatsapp"),
          QStringLiteral("thunderbird"), QStringLiteral("evolution"), QStringLiteral("geary"), QStringLiteral("signal"),
          QStringLiteral("chatty")}},
        {QStringLiteral("entertainment"),
         {QStringLiteral("music"), QStringLiteral("spotify"), QStringLiteral("netflix"), QStringLiteral("youtube"),
          QStringLiteral("tv"), QStringLiteral("podcast"), QStringLiteral("twitch")}},
        {QStringLiteral("coding"),
         {QStringLiteral("xcode"), QStringLiteral("vscode"), QStringLiteral("code"), QStringLiteral("terminal"),
          QStringLiteral("iterm"), QStringLiteral("sublime"), QStringLiteral("cursor"), QStringLiteral("intellij"),
          QStringLiteral("android studio")}},
        {QStringLiteral("design"),
         {QStringLiteral("figma"), QStringLiteral("sketch"), QStringLiteral("photoshop"), QStringLiteral("illustrator"),
          QStringLiteral("canva"), QStringLiteral("preview")}},
        {QStringLiteral("writing"),
         {QStringLiteral("notes"), QStringLiteral("pages"), QStringLiteral("word"), QStringLiteral("notion"),
          QStringLiteral("obsidian"), QStringLiteral("bear"), QStringLiteral("ulysses"), QStringLiteral("writer")}},
        {QStringLiteral("browser"),
         {QStringLiteral("safari"), QStringLiteral("chrome"), QStringLiteral("firefox"), QStringLiteral("arc"),
          QStringLiteral("browser"), QStringLiteral("brave"), QStringLiteral("edge")}},
        {QStringLiteral("system"),
         {QStringLiteral("finder"), QStringLiteral("system"), QStringLiteral("settings"),
          QStringLiteral("preferences")}},
    };
    return table;
}

// Freedesktop menu categories (main and additional) to our categories. The first row an entry lists decides, so a
// narrow category comes before a broad one it is often listed with: Steam lists "Network;FileTransfer;Game;", a
// code editor "TextEditor;Development;IDE;", a settings tool "AudioVideo;Audio;Mixer;Settings;". "Network" alone
// says nothing of distraction (a network monitor lists "Network;Monitor;"): it has no row, and the keywords decide.
const QList<QPair<QString, QString>> &categoryRows() {
    // Rows are tried in this table's order, not in the order the entry lists its categories, and
    // names compare case-insensitively.
    static const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Game"), QStringLiteral("entertainment")},
        {QStringLiteral("Chat"), QStringLiteral("communication")},
        {QStringLiteral("InstantMessaging"), QStringLiteral("communication")},
        {QStringLiteral("IRCClient"), QStringLiteral("communication")},
        {QStringLiteral("VideoConference"), QStringLiteral("communication")},
        {QStringLiteral("Telephony"), QStringLiteral("communication")},
        {QStringLiteral("Email"), QStringLiteral("communication")},
        {QStringLiteral("WebBrowser"), QStringLiteral("browser")},
        {QStringLiteral("IDE"), QStringLiteral("coding")},
        {QStringLiteral("Development"), QStringLiteral("coding")},
        {QStringLiteral("TerminalEmulator"), QStringLiteral("coding")},
        {QStringLiteral("AudioVideoEditing"), QStringLiteral("design")},
        {QStringLiteral("Graphics"), QStringLiteral("design")},
        {QStringLiteral("WordProcessor"), QStringLiteral("writing")},
        {QStringLiteral("TextEditor"), QStringLiteral("writing")},
        {QStringLiteral("FileManager"), QStringLiteral("system")},
        {QStringLiteral("Settings"), QStringLiteral("system")},
        {QStringLiteral("System"), QStringLiteral("system")},
        {QStringLiteral("Player"), QStringLiteral("entertainment")},
        {QStringLiteral("TV"), QStringLiteral("entertainment")},
        {QStringLiteral("Video"), QStringLiteral("entertainment")},
        {QStringLiteral("Audio"), QStringLiteral("entertainment")},
        {QStringLiteral("AudioVideo"), QStringLiteral("entertainment")},
        {QStringLiteral("Amusement"), QStringLiteral("entertainment")},
        {QStringLiteral("News"), QStringLiteral("entertainment")},
        {QStringLiteral("Feed"), QStringLiteral("entertainment")},
        {QStringLiteral("Office"), QStringLiteral("productivity")},
        {QStringLiteral("Education"), QStringLiteral("productivity")},
        {QStringLiteral("Science"), QStringLiteral("productivity")},
        {QStringLiteral("FileTransfer"), QStringLiteral("productivity")},
        {QStringLiteral("RemoteAccess"), QStringLiteral("productivity")},
        {QStringLiteral("Utility"), QStringLiteral("productivity")},
    };
    return rows;
}

// Ascending by name, case-sensitive, keeping the order of equal names.
void sortByName(QList<InstalledApp> &apps) {
    // QString's operator< compares UTF-16 code units, so "Zoom" sorts before "firefox".
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp &a, const InstalledApp &b) { return a.name < b.name; });
}

// Matched case-sensitively at the end of the file name.
const QString desktopSuffix = QStringLiteral(".desktop");

} // namespace

AppInventory::AppInventory(Workspace &workspace, LoginItems &loginItems, QStringList applicationDirs)
    : m_workspace(workspace), m_loginItems(loginItems), m_applicationDirs(std::move(applicationDirs)) {}

const QList<QPair<QString, QString>> &AppInventory::desktopCategoryTable() {
    return categoryRows();
}

// Gives an empty string when no row matches, and categorizeApp then falls back to the keywords.
QString AppInventory::categoryFromDesktopCategories(const QStringList &desktopCategories) {
    for (const auto &[desktopCategory, category] : categoryRows()) {
        if (desktopCategories.contains(desktopCategory, Qt::CaseInsensitive))
            return category;
    }
    return {};
}

// Splits on ';', trims and drops empty items: " Game;;Network; " gives ["Game", "Network"].
QStringList AppInventory::parseDesktopCategories(const QString &value) {
    QStringList categories;
    for (const QString &item : value.split(QLatin1Char(';'))) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            categories.append(trimmed);
    }
    return categories;
}

bool AppInventory::isDistractionCategory(const QString &category) {
    // Only communication and entertainment count, after InstalledApp::knownCategory has been
    // applied.
    const QString known = InstalledApp::knownCategory(category);
    return known == QLatin1String("communication") || known == QLatin1String("entertainment");
}

QString AppInventory::categorizeApp(const QString &appId, const QString &name, const QStringList &desktopCategories) {
    // The desktop entry states what the app is; the keywords only guess.
    const QString stated = categoryFromDesktopCategories(desktopCategories);
    if (!stated.isEmpty())
        return stated;
    const QString lowerName = name.toLower();
    const QString lowerId = appId.toLower();
    for (const auto &[category, keywords] : categoryKeywords()) {
        for (const QString &keyword : keywords) {
            if (lowerName.contains(keyword) || lowerId.contains(keyword))
                return category;
        }
    }
    // Used when neither the entry's categories nor any keyword matched.
    return QStringLiteral("productivity");
}

// The same folders the workspace indexes, so running and installed apps agree.
QStringList AppInventory::defaultApplicationDirs() {
    return DesktopEntryIndex::defaultApplicationDirs();
}

// Compared exactly with appIds of installed apps in detectLoginItemApps.
const QStringList &AppInventory::knownBackgroundUtilities() {
    static const QStringList ids = {
        QStringLiteral("com.1password.1password"),
        QStringLiteral("com.agilebits.onepassword7"),
        QStringLiteral("com.flexibits.fantastical2.mac"),
        QStringLiteral("com.flexibits.cardhop.mac"),
        QStringLiteral("com.spotify.client"),
        QStringLiteral("com.dropbox.client"),
        QStringLiteral("com.google.drivefs"),
        QStringLiteral("com.adobe.accmac.ACCFinderSync"),
        QStringLiteral("us.zoom.xos"),
        QStringLiteral("com.microsoft.teams"),
        QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("com.docker.docker"),
        QStringLiteral("com.raycast.macos"),
        QStringLiteral("com.alfredapp.Alfred"),
    };
    return ids;
}

QList<AppInventory::Entry> AppInventory::scanEntries() const {
    // The program's own app id, left out of every list.
    const std::optional<QString> own = m_workspace.mainAppId();
    QList<Entry> entries;
    // Keyed by file name across all folders, so the order of m_applicationDirs sets their
    // priority.
    QSet<QString> seenFileIds;
    for (const QString &path : m_applicationDirs) {
        const QDir dir(path);
        // One level only, and the suffix exactly: "x.desktop.bak" or "X.DESKTOP" is no entry.
        const QStringList files = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &fileName : files) {
            if (!fileName.endsWith(desktopSuffix))
                continue;
            // The first dir that has a file id decides for it, so a user's own (or hidden) copy wins.
            if (seenFileIds.contains(fileName))
                continue;
            // Recorded before the file is read, so a copy that is unreadable or not an application
            // still hides later copies of the same file.
            seenFileIds.insert(fileName);
            const auto file = DesktopEntryFile::read(dir.filePath(fileName));
            if (!file || !file->isApplication())
                continue;
            Entry entry;
            entry.appId = m_workspace.appIdForDesktopEntry(fileName);
            // Entries that map to no app id, or to this program, are skipped.
            if (entry.appId.isEmpty() || (own && entry.appId == *own))
                continue;
            entry.name = file->value(QStringLiteral("Name")).value_or(QString());
            // Falls back to the file name without the suffix: "org.example.Foo.desktop" gives
            // "org.example.Foo".
            if (entry.name.isEmpty())
                entry.name = QString(fileName).remove(desktopSuffix);
            entry.desktopCategories =
                parseDesktopCategories(file->value(QStringLiteral("Categories")).value_or(QString()));
            // Listed unless Hidden or NoDisplay is true; unlisted entries still supply categories
            // for running apps.
            entry.listed = !file->isTrue(QStringLiteral("Hidden")) && !file->isTrue(QStringLiteral("NoDisplay"));
            entries.append(entry);
        }
    }
    return entries;
}

QList<InstalledApp> AppInventory::runningApps(const QList<Entry> &entries) {
    // A running app takes its kind from its desktop entry, listed in menus or not.
    QHash<QString, QStringList> categoriesById;
    for (const Entry &entry : entries) {
        // The first entry for an id wins, except that an entry with no categories gives way to a
        // later listed one. For an id with an unlisted entry with no categories and then a listed
        // entry with "Game", "Game" is kept.
        if (!categoriesById.contains(entry.appId) || (categoriesById.value(entry.appId).isEmpty() && entry.listed))
            categoriesById.insert(entry.appId, entry.desktopCategories);
    }
    const std::optional<QString> own = m_workspace.mainAppId();
    QList<InstalledApp> apps;
    for (const RunningApp &running : m_workspace.runningApplications()) {
        // Only regular apps with both an id and a name count.
        if (running.activationPolicy != ActivationPolicy::regular || !running.appId || !running.localizedName)
            continue;
        if (own && *running.appId == *own)
            continue;
        // A running app with no entry gets no categories and is classified by keywords alone.
        const QStringList categories = categoriesById.value(*running.appId);
        apps.append(InstalledApp::make(*running.appId, *running.localizedName,
                                       categorizeApp(*running.appId, *running.localizedName, categories), categories));
    }
    sortByName(apps);
    return apps;
}

// Unlisted entries are left out.
QList<InstalledApp> AppInventory::installedApps(const QList<Entry> &entries) {
    QList<InstalledApp> apps;
    for (const Entry &entry : entries) {
        if (entry.listed)
            apps.append(InstalledApp::make(entry.appId, entry.name,
                                           categorizeApp(entry.appId, entry.name, entry.desktopCategories),
                                           entry.desktopCategories));
    }
    sortByName(apps);
    return apps;
}

QList<InstalledApp> AppInventory::getRunningApps() {
    return runningApps(scanEntries());
}

QList<InstalledApp> AppInventory::scanInstalledApps() const {
    return installedApps(scanEntries());
}

// Running apps go in first, and installed apps only add ids not yet present. For an id that is
// both running and installed, the running record is kept. The result is sorted by name at the end.
QList<InstalledApp> AppInventory::getInstalledApps() {
    const QList<Entry> entries = scanEntries();
    QList<QString> order;
    QHash<QString, InstalledApp> byId;
    for (const InstalledApp &app : runningApps(entries)) {
        if (!byId.contains(app.appId))
            order.append(app.appId);
        byId.insert(app.appId, app);
    }
    for (const InstalledApp &app : installedApps(entries)) {
        if (byId.contains(app.appId))
            continue;
        order.append(app.appId);
        byId.insert(app.appId, app);
    }
    QList<InstalledApp> apps;
    apps.reserve(order.size());
    for (const QString &id : order)
        apps.append(byId.value(id));
    sortByName(apps);
    return apps;
}

QList<InstalledApp> AppInventory::detectLoginItemApps() {
    QList<InstalledApp> result;
    // The matching against installed apps runs only when there are login items.
    const QList<LoginItems::Item> items = m_loginItems.loginItems();
    if (!items.isEmpty()) {
        const QList<InstalledApp> installed = scanInstalledApps();
        for (const LoginItems::Item &item : items) {
            auto match = installed.cend();
            if (!item.desktopFileId.isEmpty()) {
                // First by the item's desktop file id mapped to an app id, then, failing that, by
                // the item name contained in an app name, both in lower case.
                const QString id = m_workspace.appIdForDesktopEntry(item.desktopFileId);
                match = std::find_if(installed.cbegin(), installed.cend(),
                                     [&](const InstalledApp &app) { return app.appId == id; });
            }
            // An empty name is contained in every name and would pick an arbitrary application.
            const QString lowerItem = item.name.toLower();
            if (match == installed.cend() && !lowerItem.isEmpty()) {
                match = std::find_if(installed.cbegin(), installed.cend(),
                                     [&](const InstalledApp &app) { return app.name.toLower().contains(lowerItem); });
            }
            if (match != installed.cend())
                result.append(*match);
        }
    }

    const QList<Entry> entries = scanEntries();
    const QList<InstalledApp> installed = installedApps(entries);
    const auto inResult = [&](const QString &id) {
        return std::any_of(result.cbegin(), result.cend(), [&](const InstalledApp &app) { return app.appId == id; });
    };
    // A utility is added only if it is installed and listed, not already in the result, and
    // currently running.
    for (const QString &utility : knownBackgroundUtilities()) {
        const auto app = std::find_if(installed.cbegin(), installed.cend(),
                                      [&](const InstalledApp &a) { return a.appId == utility; });
        if (app == installed.cend() || inResult(utility))
            continue;
        const QList<InstalledApp> running = runningApps(entries);
        if (std::any_of(running.cbegin(), running.cend(), [&](const InstalledApp &r) { return r.appId == utility; }))
            result.append(*app);
    }

    // A login item and a utility, or two login items, can match the same app, so each appId is
    // kept once, at its first occurrence.
    QList<InstalledApp> unique;
    QSet<QString> seen;
    for (const InstalledApp &app : result) {
        if (seen.contains(app.appId))
            continue;
        seen.insert(app.appId);
        unique.append(app);
    }
    // Sorted by name like the other lists.
    sortByName(unique);
    return unique;
}

} // namespace halvane
