/*
 * Keeps a fixed table of browsers with their per-user and system-wide manifest folders, builds the
 * JSON host manifest for each family, and writes it for the browsers found for the current user.
 * writeForUser first removes stale manifests of ours in every known browser's folder. It then
 * skips any browser already served by a system-wide manifest, and writes only when the file's
 * bytes differ. UserFolders carries home, config, PATH and a root prefix, so found,
 * servedSystemWide and writeForUser can be pointed at a test tree. The remaining functions locate
 * the host program, the extension folder and the add-on file, preferring the installed copies over
 * build-tree paths.
 */
#include "platform/linux/native_host_manifests.h"

#include "platform/linux/companion_files.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace halvane {

const QList<NativeHostManifests::Browser> &NativeHostManifests::browsers() {
    // Every chromium entry lives under the configuration folder, with its manifests in the
    // NativeMessagingHosts subfolder; "vivaldi" gives <config>/vivaldi and
    // <config>/vivaldi/NativeMessagingHosts.
    const auto chromium = [](const char *name, const char *folder, QStringList programs, QStringList system) {
        return Browser{QString::fromUtf8(name),
                       BrowserFamily::chromium,
                       true,
                       QString::fromUtf8(folder),
                       QString::fromUtf8(folder) + QStringLiteral("/NativeMessagingHosts"),
                       std::move(programs),
                       std::move(system)};
    };
    // The system-wide folders are those the package writes to.
    static const QList<Browser> list = {
        chromium("Chromium", "chromium", {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
                 {QStringLiteral("/etc/chromium/native-messaging-hosts")}),
        chromium("Google Chrome", "google-chrome",
                 {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")},
                 {QStringLiteral("/etc/opt/chrome/native-messaging-hosts")}),
        chromium("Brave", "BraveSoftware/Brave-Browser", {QStringLiteral("brave-browser"), QStringLiteral("brave")},
                 {}),
        chromium("Vivaldi", "vivaldi", {QStringLiteral("vivaldi"), QStringLiteral("vivaldi-stable")}, {}),
        chromium("Microsoft Edge", "microsoft-edge",
                 {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")},
                 {QStringLiteral("/etc/opt/edge/native-messaging-hosts")}),
        Browser{QStringLiteral("Firefox"),
                BrowserFamily::firefox,
                false,
                QStringLiteral(".mozilla"),
                QStringLiteral(".mozilla/native-messaging-hosts"),
                {QStringLiteral("firefox"), QStringLiteral("firefox-esr")},
                {QStringLiteral("/usr/lib/mozilla/native-messaging-hosts"),
                 QStringLiteral("/usr/lib64/mozilla/native-messaging-hosts")}},
    };
    return list;
}

QString NativeHostManifests::manifestFileName() {
    // The same name is used for writing, reading back and removing manifests, so all of them agree
    // on the file.
    return QLatin1String(BrowserBridge::kHostName) + QStringLiteral(".json");
}

QByteArray NativeHostManifests::manifest(BrowserFamily family, const QString &hostPath) {
    QJsonObject m{{QStringLiteral("name"), QLatin1String(BrowserBridge::kHostName)},
                  {QStringLiteral("description"), QStringLiteral("Halvane: steers browser tabs during a dive")},
                  {QStringLiteral("path"), hostPath},
                  {QStringLiteral("type"), QStringLiteral("stdio")}};
    // For the chromium family the allowed origin is the extension's chrome-extension URL; for the
    // other family it is the add-on id. This entry is what limits the host to our extension.
    if (family == BrowserFamily::chromium)
        m.insert(QStringLiteral("allowed_origins"),
                 QJsonArray{
                     QStringLiteral("chrome-extension://%1/").arg(QLatin1String(BrowserBridge::kChromiumExtensionId))});
    else
        m.insert(QStringLiteral("allowed_extensions"), QJsonArray{QLatin1String(BrowserBridge::kFirefoxAddonId)});
    // writeForUser compares existing files byte for byte with this output, so any change in
    // content or formatting rewrites each user's manifest once.
    return QJsonDocument(m).toJson(QJsonDocument::Indented);
}

std::optional<QString> NativeHostManifests::findHostProgram(const QString &appDir) {
    return companion_files::firstExecutable(companion_files::candidates(
        appDir, QStringLiteral("halvane-browser-host"), QStringLiteral(HALVANE_BROWSER_HOST_BUILD_PATH)));
}

NativeHostManifests::UserFolders NativeHostManifests::UserFolders::current() {
    UserFolders folders;
    folders.home = QDir::homePath();
    folders.config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config.
    if (folders.config.isEmpty())
        folders.config = folders.home + QStringLiteral("/.config");
    // SkipEmptyParts drops the empty entries of a PATH such as "/usr/bin::/bin".
    folders.path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

QString NativeHostManifests::folderOf(const Browser &browser, const UserFolders &folders, const QString &relative) {
    return (browser.inConfigFolder ? folders.config : folders.home) + QLatin1Char('/') + relative;
}

QString NativeHostManifests::extensionFolder(const QString &appDir) {
    // cleanPath resolves the "..": an app in /usr/bin gives /usr/share/halvane/browser-extension,
    // which counts only if its manifest.json exists.
    const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/halvane/browser-extension"));
    if (QFileInfo::exists(installed + QStringLiteral("/manifest.json")))
        return installed;
    return QStringLiteral(HALVANE_EXTENSION_SOURCE_DIR);
}

QString NativeHostManifests::addonFile(const QString &appDir) {
    const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/halvane/") +
                                              QLatin1String(BrowserBridge::kFirefoxAddonId) + QStringLiteral(".xpi"));
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(HALVANE_ADDON_BUILD_PATH);
}

bool NativeHostManifests::installedSystemWide(BrowserFamily family) {
    if (family == BrowserFamily::chromium)
        return QFileInfo::exists(QStringLiteral("/usr/share/chromium/extensions/halvane/manifest.json"));
    return QFileInfo::exists(QStringLiteral("/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/") +
                             QLatin1String(BrowserBridge::kFirefoxAddonId) + QStringLiteral(".xpi"));
}

QList<NativeHostManifests::Browser> NativeHostManifests::found(const UserFolders &folders) {
    QList<Browser> list;
    for (const Browser &browser : browsers()) {
        // A browser counts as present when its profile folder exists or any of its program names
        // is an executable in any PATH folder; the || skips the remaining checks after the first
        // hit.
        bool present = QFileInfo(folderOf(browser, folders, browser.profileFolder)).isDir();
        for (const QString &folder : folders.path)
            for (const QString &program : browser.programs)
                present = present || QFileInfo(folder + QLatin1Char('/') + program).isExecutable();
        if (present)
            list.append(browser);
    }
    return list;
}

namespace {

// The program one of our manifests names; none for a file that is not ours.
std::optional<QString> ourManifestHostProgram(const QString &path) {
    QFile file(path);
    // A file that cannot be opened or is over 64 KiB is treated as not ours without parsing;
    // invalid JSON yields an empty object, whose name then fails to match.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return std::nullopt;
    const QJsonObject m = QJsonDocument::fromJson(file.readAll()).object();
    if (m.value(QStringLiteral("name")).toString() != QLatin1String(BrowserBridge::kHostName))
        return std::nullopt;
    return m.value(QStringLiteral("path")).toString();
}

bool isExecutableFile(const QString &path) {
    const QFileInfo info(path);
    // A manifest without a "path" gives an empty string, which counts as no executable here.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

bool NativeHostManifests::servedSystemWide(const Browser &browser, const UserFolders &folders) {
    // systemRoot prefixes both the manifest location and the program it names. A system manifest
    // counts only if it is ours and its program is an executable file.
    for (const QString &folder : browser.systemFolders) {
        const std::optional<QString> host =
            ourManifestHostProgram(folders.systemRoot + folder + QLatin1Char('/') + manifestFileName());
        if (host && isExecutableFile(folders.systemRoot + *host))
            return true;
    }
    return false;
}

QList<NativeHostManifests::Browser> NativeHostManifests::writeForUser(const UserFolders &folders,
                                                                      const QString &hostPath) {
    // Ours that name a program gone (the package removed, a build tree deleted) only make the browser try to start
    // it again and again.
    for (const Browser &browser : browsers()) {
        // This cleanup covers every known browser, not only the ones found, and reads the folder
        // this user's browser would search.
        const QString path = folderOf(browser, folders, browser.manifestFolder) + QLatin1Char('/') + manifestFileName();
        const std::optional<QString> host = ourManifestHostProgram(path);
        // A manifest naming hostPath itself is kept even if that file is missing, since the loop
        // below writes for the same host.
        if (host && !isExecutableFile(*host) && *host != hostPath) {
            if (QFile::remove(path))
                Log::line(QStringLiteral("🌐 Removed a browser host manifest for %1 that named a missing program")
                              .arg(browser.name));
        }
    }
    QList<Browser> written;
    for (const Browser &browser : found(folders)) {
        // The package's manifest serves every user: one in the home folder would only shadow it.
        if (servedSystemWide(browser, folders))
            continue;
        const QString folder = folderOf(browser, folders, browser.manifestFolder);
        const QString path = folder + QLatin1Char('/') + manifestFileName();
        const QByteArray text = manifest(browser.family, hostPath);
        QFile existing(path);
        // Identical content is counted as written and the file is left untouched.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            written.append(browser);
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old manifest in place; mkpath first creates any missing folders.
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
            !file.commit()) {
            // A failure is logged and the browser is left out of the returned list, but the other
            // browsers are still tried.
            Log::line(QStringLiteral("⚠️ Could not write the browser host manifest for %1").arg(browser.name));
            continue;
        }
        written.append(browser);
    }
    return written;
}

} // namespace halvane
