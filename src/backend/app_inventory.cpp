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

// Ascending by name, case-sensitive, keeping the order of equal names.
void sortByName(QList<InstalledApp> &apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp &a, const InstalledApp &b) { return a.name < b.name; });
}

const QString desktopSuffix = QStringLiteral(".desktop");

} // namespace

AppInventory::AppInventory(Workspace &workspace, LoginItems &loginItems, QStringList applicationDirs)
    : m_workspace(workspace), m_loginItems(loginItems), m_applicationDirs(std::move(applicationDirs)) {}

QString AppInventory::categorizeApp(const QString &appId, const QString &name) {
    const QString lowerName = name.toLower();
    const QString lowerId = appId.toLower();
    for (const auto &[category, keywords] : categoryKeywords()) {
        for (const QString &keyword : keywords) {
            if (lowerName.contains(keyword) || lowerId.contains(keyword))
                return category;
        }
    }
    return QStringLiteral("productivity");
}

// The same folders the workspace indexes, so running and installed apps agree.
QStringList AppInventory::defaultApplicationDirs() {
    return DesktopEntryIndex::defaultApplicationDirs();
}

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

QList<InstalledApp> AppInventory::getRunningApps() {
    const std::optional<QString> own = m_workspace.mainAppId();
    QList<InstalledApp> apps;
    for (const RunningApp &running : m_workspace.runningApplications()) {
        if (running.activationPolicy != ActivationPolicy::regular || !running.appId ||
            !running.localizedName)
            continue;
        if (own && *running.appId == *own)
            continue;
        apps.append(InstalledApp::make(*running.appId, *running.localizedName,
                                       categorizeApp(*running.appId, *running.localizedName)));
    }
    sortByName(apps);
    return apps;
}

QList<InstalledApp> AppInventory::scanInstalledApps() const {
    const std::optional<QString> own = m_workspace.mainAppId();
    QList<InstalledApp> apps;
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
            seenFileIds.insert(fileName);
            const auto entry = DesktopEntryFile::read(dir.filePath(fileName));
            if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")) ||
                entry->isTrue(QStringLiteral("NoDisplay")))
                continue;
            const QString appId = m_workspace.appIdForDesktopEntry(fileName);
            if (appId.isEmpty() || (own && appId == *own))
                continue;
            QString name = entry->value(QStringLiteral("Name")).value_or(QString());
            if (name.isEmpty())
                name = QString(fileName).remove(desktopSuffix);
            apps.append(InstalledApp::make(appId, name, categorizeApp(appId, name)));
        }
    }
    sortByName(apps);
    return apps;
}

QList<InstalledApp> AppInventory::getInstalledApps() {
    QList<QString> order;
    QHash<QString, InstalledApp> byId;
    for (const InstalledApp &app : getRunningApps()) {
        if (!byId.contains(app.appId))
            order.append(app.appId);
        byId.insert(app.appId, app);
    }
    for (const InstalledApp &app : scanInstalledApps()) {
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
    const QList<LoginItems::Item> items = m_loginItems.loginItems();
    if (!items.isEmpty()) {
        const QList<InstalledApp> installed = scanInstalledApps();
        for (const LoginItems::Item &item : items) {
            auto match = installed.cend();
            if (!item.desktopFileId.isEmpty()) {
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

    const QList<InstalledApp> installed = scanInstalledApps();
    const auto inResult = [&](const QString &id) {
        return std::any_of(result.cbegin(), result.cend(), [&](const InstalledApp &app) { return app.appId == id; });
    };
    for (const QString &utility : knownBackgroundUtilities()) {
        const auto app = std::find_if(installed.cbegin(), installed.cend(),
                                      [&](const InstalledApp &a) { return a.appId == utility; });
        if (app == installed.cend() || inResult(utility))
            continue;
        const QList<InstalledApp> running = getRunningApps();
        if (std::any_of(running.cbegin(), running.cend(), [&](const InstalledApp &r) { return r.appId == utility; }))
            result.append(*app);
    }

    QList<InstalledApp> unique;
    QSet<QString> seen;
    for (const InstalledApp &app : result) {
        if (seen.contains(app.appId))
            continue;
        seen.insert(app.appId);
        unique.append(app);
    }
    sortByName(unique);
    return unique;
}

} // namespace halvane
