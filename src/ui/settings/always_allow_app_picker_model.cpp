/*
 * Builds the picker's list from two sources: the workspace's running applications first, then the
 * .desktop files of each application folder in the given order. Ids are deduplicated through a
 * shared seen set, and the list is sorted by name. Search narrows the cached list without
 * rescanning. The allowed set merges the stored lists with per-app checks of AlwaysAllowedApps.
 * addApp only writes the stored comma text; the defaults' valueChanged brings the change back as
 * allowedChanged. installedAppNames reads the same sources without touching any model state.
 */
#include "ui/settings/always_allow_app_picker_model.h"

#include "blocking/blocking_settings.h"
#include "blocking/comma_list.h"
#include "platform/linux/desktop_entry_file.h"
#include "platform/log.h"
#include "platform/user_defaults.h"
#include "platform/workspace.h"
#include "session/always_allowed_apps.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace halvane {

namespace {

const QString desktopSuffix = QStringLiteral(".desktop");
const QString halvaneMark = QStringLiteral("Halvane");

struct ScannedEntry {
    QString appId;
    QString name;
    QString desktopId;
};

// One desktop entry as the picker sees it: nothing for entries that are no application or are hidden from menus
// (those are passed over silently, like other files of the folder).
enum class EntryRead { app, skipped, unreadable };

// Yields unreadable when the file cannot be parsed or the workspace gives no app id, and skipped
// for non-applications and for entries with Hidden or NoDisplay true. desktopId drops the suffix:
// "org.gnome.Nautilus.desktop" → "org.gnome.Nautilus". A missing or blank localized Name falls
// back to the file name without the suffix.
EntryRead readEntry(const Workspace &workspace, const QDir &dir, const QString &fileName, ScannedEntry &out) {
    const auto entry = DesktopEntryFile::read(dir.filePath(fileName));
    if (!entry)
        return EntryRead::unreadable;
    if (!entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")) ||
        entry->isTrue(QStringLiteral("NoDisplay")))
        return EntryRead::skipped;
    out.appId = workspace.appIdForDesktopEntry(fileName);
    out.desktopId = QString(fileName).chopped(desktopSuffix.size());
    out.name = entry->localizedValue(QStringLiteral("Name"), QLocale().name()).value_or(QString());
    if (out.name.trimmed().isEmpty())
        out.name = QString(fileName).remove(desktopSuffix);
    return out.appId.isEmpty() ? EntryRead::unreadable : EntryRead::app;
}

// False when the workspace reports no main app id.
bool isOwn(const Workspace &workspace, const QString &appId) {
    const std::optional<QString> own = workspace.mainAppId();
    return own && *own == appId;
}

} // namespace

AlwaysAllowAppPickerModel::AlwaysAllowAppPickerModel(UserDefaults &defaults, Workspace &workspace,
                                                     QStringList applicationDirs, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_workspace(workspace), m_applicationDirs(std::move(applicationDirs)) {
    // Only keys that feed AlwaysAllowedApps are relayed. Other settings changes do not rebuild the
    // sheet.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (AlwaysAllowedApps::isSourceKey(key))
            Q_EMIT allowedChanged();
    });
}

void AlwaysAllowAppPickerModel::setSearchText(const QString &text) {
    // The equality guard keeps an unchanged text from emitting and rebuilding the rows.
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void AlwaysAllowAppPickerModel::prepareForShowing() {
    setSearchText(QString());
    loadInstalledApps();
}

void AlwaysAllowAppPickerModel::loadInstalledApps() {
    QList<InstalledAppInfo> apps;
    QSet<QString> seen;
    for (const RunningApp &running : m_workspace.runningApplications()) {
        // Running apps need both an id and a name, and a prohibited activation policy keeps them
        // out.
        if (!running.appId || !running.localizedName || running.activationPolicy == ActivationPolicy::prohibited)
            continue;
        const QString &appId = *running.appId;
        const QString &name = *running.localizedName;
        // Leaves out the program itself, any name holding the "Halvane" mark, ids already listed,
        // and ids the comma list cannot store.
        if (isOwn(m_workspace, appId) || name.contains(halvaneMark) || seen.contains(appId) ||
            !CommaList::isStorableEntry(appId))
            continue;
        seen.insert(appId);
        // Until the scan finds its desktop entry, the program's own name stands for it.
        const QString program = running.executablePath ? QFileInfo(*running.executablePath).fileName() : QString();
        // Example: executable "/usr/bin/foo" shows "foo" under the name until a desktop entry
        // replaces it. With no path, the app id is shown.
        apps.append({appId, name, appId, program.isEmpty() ? appId : program});
        Log::line(QStringLiteral("📱 Running app: %1 (%2)").arg(name, appId));
    }
    QSet<QString> withEntry;
    // Folder order decides ties: the first folder that holds an entry for an id gives its shown
    // id, or its name for a new app.
    for (const QString &dir : m_applicationDirs)
        scanDirectory(dir, apps, seen, withEntry);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable and case-insensitive, so apps with equal names keep the order of
    // discovery, running apps first.
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledAppInfo &a, const InstalledAppInfo &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    m_installedApps = std::move(apps);
    Log::line(QStringLiteral("📱 Loaded %1 total apps").arg(m_installedApps.size()));
    Q_EMIT installedAppsChanged();
}

void AlwaysAllowAppPickerModel::scanDirectory(const QString &path, QList<InstalledAppInfo> &apps, QSet<QString> &seen,
                                              QSet<QString> &withEntry) const {
    const QDir dir(path);
    // A missing or unreadable folder is logged and passed over; the other folders are still
    // scanned.
    if (!QFileInfo(path).isDir() || !QFileInfo(path).isReadable()) {
        Log::line(QStringLiteral("📁 Cannot read directory: ") + path);
        return;
    }
    // Files come in name order and are narrowed to the .desktop suffix. The logged count includes
    // entries that are skipped afterwards.
    QStringList entries = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    entries.removeIf([](const QString &name) { return !name.endsWith(desktopSuffix); });
    Log::line(QStringLiteral("📁 Scanning %1: %2 apps found").arg(path).arg(entries.size()));
    for (const QString &fileName : std::as_const(entries)) {
        ScannedEntry scanned;
        switch (readEntry(m_workspace, dir, fileName, scanned)) {
        case EntryRead::unreadable:
            Log::line(QStringLiteral("⚠️ Cannot read desktop entry for: ") + fileName);
            continue;
        case EntryRead::skipped:
            continue;
        case EntryRead::app:
            break;
        }
        if (isOwn(m_workspace, scanned.appId) || fileName.contains(halvaneMark) || scanned.name.contains(halvaneMark) ||
            !CommaList::isStorableEntry(scanned.appId))
            continue;
        // An id already listed never gets a second row. Only a running app still without an entry
        // takes this entry's id as its shown id. Later entries for the same id, and ids first
        // found by scanning, change nothing.
        if (seen.contains(scanned.appId)) {
            // A running app keeps its place and name, and shows the id of the entry it was started from.
            for (InstalledAppInfo &app : apps)
                if (app.appId == scanned.appId && !withEntry.contains(app.appId)) {
                    app.shownId = scanned.desktopId;
                    withEntry.insert(app.appId);
                }
            continue;
        }
        seen.insert(scanned.appId);
        withEntry.insert(scanned.appId);
        apps.append({scanned.appId, scanned.name, scanned.appId, scanned.desktopId});
    }
}

// An empty search returns the whole cached list. Otherwise each field is matched as a
// case-insensitive substring, e.g. "naut" matches shown id "org.gnome.Nautilus".
QList<AlwaysAllowAppPickerModel::InstalledAppInfo> AlwaysAllowAppPickerModel::filteredApps() const {
    if (m_searchText.isEmpty())
        return m_installedApps;
    QList<InstalledAppInfo> result;
    for (const InstalledAppInfo &app : m_installedApps) {
        if (app.name.contains(m_searchText, Qt::CaseInsensitive) ||
            app.shownId.contains(m_searchText, Qt::CaseInsensitive) ||
            app.appId.contains(m_searchText, Qt::CaseInsensitive))
            result.append(app);
    }
    return result;
}

QSet<QString> AlwaysAllowAppPickerModel::allowedBundleIDs() const {
    // The stored list and the setup's ids are merged as a set, so an id in both counts once.
    const QStringList lists = BlockingSettings::alwaysAllowedApps(m_defaults) + AlwaysAllowedApps::setupIds(m_defaults);
    QSet<QString> ids(lists.cbegin(), lists.cend());
    // The office suites, while their switch is on, among the apps listed.
    for (const InstalledAppInfo &app : m_installedApps)
        if (AlwaysAllowedApps::contains(m_defaults, app.appId))
            ids.insert(app.appId);
    return ids;
}

bool AlwaysAllowAppPickerModel::addApp(const QString &appId) {
    // Refused ids return false and leave the stored text untouched.
    if (!CommaList::isStorableEntry(appId)) {
        Log::line(QStringLiteral("⚠️ Cannot allow an app whose identifier holds a comma or control characters"));
        return false;
    }
    const QString text = BlockingSettings::alwaysAllowedAppsText(m_defaults);
    m_defaults.setValue(BlockingSettings::alwaysAllowedAppsKey,
                        text.isEmpty() ? appId : CommaList::appended(text, appId));
    return true;
}

// Unlike loadInstalledApps, this skips no own app, "Halvane" mark or unstorable id, and a missing
// folder just yields no files. The first entry found for an id keeps its name, and running apps
// only fill in ids no entry named.
QHash<QString, QString> AlwaysAllowAppPickerModel::installedAppNames(Workspace &workspace,
                                                                     const QStringList &applicationDirs) {
    QHash<QString, QString> names;
    for (const QString &path : applicationDirs) {
        const QDir dir(path);
        const QStringList files = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &fileName : files) {
            ScannedEntry scanned;
            if (fileName.endsWith(desktopSuffix) && readEntry(workspace, dir, fileName, scanned) == EntryRead::app &&
                !names.contains(scanned.appId))
                names.insert(scanned.appId, scanned.name);
        }
    }
    for (const RunningApp &running : workspace.runningApplications())
        if (running.appId && running.localizedName && !names.contains(*running.appId))
            names.insert(*running.appId, *running.localizedName);
    return names;
}

} // namespace halvane
