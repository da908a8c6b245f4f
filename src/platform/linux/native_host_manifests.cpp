#include "platform/linux/native_host_manifests.h"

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
    static const QList<Browser> list = {
        {QStringLiteral("Chromium"),
         BrowserFamily::chromium,
         QStringLiteral(".config/chromium"),
         QStringLiteral(".config/chromium/NativeMessagingHosts"),
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}},
        {QStringLiteral("Google Chrome"),
         BrowserFamily::chromium,
         QStringLiteral(".config/google-chrome"),
         QStringLiteral(".config/google-chrome/NativeMessagingHosts"),
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")}},
        {QStringLiteral("Brave"),
         BrowserFamily::chromium,
         QStringLiteral(".config/BraveSoftware/Brave-Browser"),
         QStringLiteral(".config/BraveSoftware/Brave-Browser/NativeMessagingHosts"),
         {QStringLiteral("brave-browser"), QStringLiteral("brave")}},
        {QStringLiteral("Vivaldi"),
         BrowserFamily::chromium,
         QStringLiteral(".config/vivaldi"),
         QStringLiteral(".config/vivaldi/NativeMessagingHosts"),
         {QStringLiteral("vivaldi"), QStringLiteral("vivaldi-stable")}},
        {QStringLiteral("Microsoft Edge"),
         BrowserFamily::chromium,
         QStringLiteral(".config/microsoft-edge"),
         QStringLiteral(".config/microsoft-edge/NativeMessagingHosts"),
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")}},
        {QStringLiteral("Firefox"),
         BrowserFamily::firefox,
         QStringLiteral(".mozilla"),
         QStringLiteral(".mozilla/native-messaging-hosts"),
         {QStringLiteral("firefox"), QStringLiteral("firefox-esr")}},
    };
    return list;
}

QString NativeHostManifests::manifestFileName() {
    return QLatin1String(BrowserBridge::kHostName) + QStringLiteral(".json");
}

QByteArray NativeHostManifests::manifest(BrowserFamily family, const QString &hostPath) {
    QJsonObject m{{QStringLiteral("name"), QLatin1String(BrowserBridge::kHostName)},
                  {QStringLiteral("description"), QStringLiteral("Halvane: steers browser tabs during a dive")},
                  {QStringLiteral("path"), hostPath},
                  {QStringLiteral("type"), QStringLiteral("stdio")}};
    if (family == BrowserFamily::chromium)
        m.insert(QStringLiteral("allowed_origins"),
                 QJsonArray{
                     QStringLiteral("chrome-extension://%1/").arg(QLatin1String(BrowserBridge::kChromiumExtensionId))});
    else
        m.insert(QStringLiteral("allowed_extensions"), QJsonArray{QLatin1String(BrowserBridge::kFirefoxAddonId)});
    return QJsonDocument(m).toJson(QJsonDocument::Indented);
}

std::optional<QString> NativeHostManifests::findHostProgram(const QString &appDir) {
    const QString name = QStringLiteral("halvane-browser-host");
    for (const QString &candidate :
         {appDir + QLatin1Char('/') + name, appDir + QStringLiteral("/../lib/halvane/") + name}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return std::nullopt;
}

QList<NativeHostManifests::Browser> NativeHostManifests::found(const QString &home, const QStringList &pathFolders) {
    QList<Browser> list;
    for (const Browser &browser : browsers()) {
        bool present = QFileInfo(home + QLatin1Char('/') + browser.profileFolder).isDir();
        for (const QString &folder : pathFolders)
            for (const QString &program : browser.programs)
                present = present || QFileInfo(folder + QLatin1Char('/') + program).isExecutable();
        if (present)
            list.append(browser);
    }
    return list;
}

QList<NativeHostManifests::Browser>
NativeHostManifests::writeForUser(const QString &home, const QStringList &pathFolders, const QString &hostPath) {
    QList<Browser> written;
    for (const Browser &browser : found(home, pathFolders)) {
        const QString folder = home + QLatin1Char('/') + browser.manifestFolder;
        const QString path = folder + QLatin1Char('/') + manifestFileName();
        const QByteArray text = manifest(browser.family, hostPath);
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
            written.append(browser);
            continue;
        }
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
            !file.commit()) {
            Log::line(QStringLiteral("⚠️ Could not write the browser host manifest for %1").arg(browser.name));
            continue;
        }
        written.append(browser);
    }
    return written;
}

} // namespace halvane
