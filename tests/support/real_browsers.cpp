#include "support/real_browsers.h"

#include "platform/browser_bridge.h"
#include "platform/linux/native_host_manifests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace halvane::test {

LocalPages::LocalPages() : m_server(new QTcpServer(this)) {
    clock.start();
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LocalPages::accept);
}

LocalPages::~LocalPages() = default;

quint16 LocalPages::port() const {
    return m_server->serverPort();
}

QString LocalPages::allowed(const QString &path) const {
    return QStringLiteral("http://localhost:%1/%2").arg(port()).arg(path);
}

QString LocalPages::blocked(const QString &path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path);
}

void LocalPages::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            socket->setProperty("buffer", buffer);
            if (!buffer.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> lines = buffer.left(buffer.indexOf("\r\n\r\n")).split('\n');
            Request request;
            request.atMs = clock.elapsed();
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.path = QString::fromUtf8(first.value(1));
            // Asked as a proxy: the whole address, of which the path is kept (the host comes from its header).
            if (request.path.startsWith(QLatin1String("http://"))) {
                const qsizetype slash = request.path.indexOf(QLatin1Char('/'), 7);
                request.path = slash < 0 ? QStringLiteral("/") : request.path.mid(slash);
            }
            request.browser = QStringLiteral("other");
            for (const QByteArray &line : lines) {
                const QByteArray lower = line.trimmed().toLower();
                if (lower.startsWith("host:"))
                    request.host = QString::fromUtf8(line.mid(5).trimmed());
                if (lower.startsWith("user-agent:"))
                    request.browser = lower.contains("firefox")  ? QStringLiteral("firefox")
                                      : lower.contains("chrome") ? QStringLiteral("chromium")
                                                                 : QStringLiteral("other");
            }
            requests.append(request);
            Q_EMIT requested(request);
            if (first.value(0) == "CONNECT") {
                // No tunnels: a browser trying https first falls back to http at once.
                socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            if (const QString location = redirect ? redirect(request) : QString(); !location.isEmpty()) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                              "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const QByteArray body =
                page ? page(request) : "<!doctype html><title>" + first.value(1) + "</title><p>page</p>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}

RealBrowsers::RealBrowsers(Paths paths) : m_paths(std::move(paths)) {}

RealBrowsers::~RealBrowsers() {
    stopAll();
}

QString RealBrowsers::chromiumProgram() {
    return QStringLiteral("/usr/lib/chromium/chromium");
}

QString RealBrowsers::firefoxProgram() {
    return QStringLiteral("/usr/lib/firefox-esr/firefox-esr");
}

bool RealBrowsers::available() {
    return QFileInfo(chromiumProgram()).isExecutable() && QFileInfo(firefoxProgram()).isExecutable();
}

QProcess *RealBrowsers::start(const QString &program, const QStringList &arguments, const QString &home) {
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_paths.runtimeFolder);
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Its own process group, so every helper process it starts ends with it.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(program, arguments);
    if (!process->waitForStarted(60000)) {
        delete process;
        return nullptr;
    }
    process->setProperty("group", static_cast<qlonglong>(process->processId()));
    return process;
}

bool RealBrowsers::startChromium(const QString &firstUrl, int blankTabs) {
    const QString profile = m_chromiumProfile.path();
    QString extensions = m_paths.extensionFolder;
    if (blankTabs > 0) {
        // Created through the tabs API all at once: much faster than one DevTools request per tab.
        QFile manifest(m_tabOpener.filePath(QStringLiteral("manifest.json")));
        QFile script(m_tabOpener.filePath(QStringLiteral("opener.js")));
        if (!manifest.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly))
            return false;
        manifest.write(R"({"manifest_version": 3, "name": "Test tab opener", "version": "1", "permissions": ["tabs"],
                           "background": {"service_worker": "opener.js"}})");
        script.write("chrome.runtime.onInstalled.addListener(() => {\n"
                     "  for (let i = 0; i < " +
                     QByteArray::number(blankTabs) +
                     "; i++) chrome.tabs.create({ url: \"about:blank\", active: false });\n"
                     "});\n");
        extensions += QLatin1Char(',') + m_tabOpener.path();
    }
    QDir(profile).mkpath(QStringLiteral("NativeMessagingHosts"));
    QFile manifest(profile + QStringLiteral("/NativeMessagingHosts/") + NativeHostManifests::manifestFileName());
    if (!manifest.open(QIODevice::WriteOnly) ||
        manifest.write(NativeHostManifests::manifest(BrowserFamily::chromium, m_paths.hostProgram)) < 0)
        return false;
    manifest.close();
    QStringList args{QStringLiteral("--headless=new"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-background-networking"),
                     // Test pages open their second window themselves.
                     QStringLiteral("--disable-popup-blocking"), QStringLiteral("--user-data-dir=") + profile,
                     QStringLiteral("--remote-debugging-port=0"),
                     // Tabs share a few renderers, as a browser under memory pressure does: many tabs stay cheap.
                     QStringLiteral("--renderer-process-limit=4"), QStringLiteral("--load-extension=") + extensions};
    if (m_proxyPort)
        // Loopback addresses never go through the proxy.
        args << QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(m_proxyPort)
             << QStringLiteral("--disable-features=HttpsUpgrades");
    args << firstUrl;
    // A throwaway headless browser that visits only 127.0.0.1: without its sandbox it also runs as root and where
    // user namespaces are closed (containers).
    args.prepend(QStringLiteral("--no-sandbox"));
    m_chromium.reset(start(chromiumProgram(), args, profile));
    return m_chromium != nullptr;
}

std::optional<quint16> RealBrowsers::devToolsPort() {
    if (m_devToolsPort)
        return m_devToolsPort;
    // A browser starting on a busy machine may take a minute or more to open its endpoint.
    QFile file(m_chromiumProfile.path() + QStringLiteral("/DevToolsActivePort"));
    if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 120000) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint16 port = static_cast<quint16>(file.readLine().trimmed().toUInt(&ok));
    if (ok)
        m_devToolsPort = port;
    return m_devToolsPort;
}

QByteArray RealBrowsers::devTools(const QByteArray &method, const QString &path) {
    const std::optional<quint16> port = devToolsPort();
    if (!port)
        return {};
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, *port);
    if (!socket.waitForConnected(30000))
        return {};
    socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // A busy browser may take many seconds to open a tab; the answer is complete at its Content-Length (the browser
    // may keep the connection open).
    QByteArray response;
    const auto complete = [&] {
        const qsizetype body = response.indexOf("\r\n\r\n");
        if (body < 0)
            return false;
        const QByteArray head = response.left(body).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return false;
        const qsizetype end = head.indexOf('\n', at);
        const qsizetype length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toLongLong();
        return response.size() - body - 4 >= length;
    };
    while (!complete() && socket.waitForReadyRead(60000))
        response += socket.readAll();
    response += socket.readAll();
    const qsizetype body = response.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : response.mid(body + 4);
}

bool RealBrowsers::openChromiumTab(const QString &url) {
    return !devTools("PUT", QStringLiteral("/json/new?") + url).isEmpty();
}

QStringList RealBrowsers::chromiumTabs() {
    QStringList urls;
    for (const QJsonValue &target : QJsonDocument::fromJson(devTools("GET", QStringLiteral("/json/list"))).array())
        if (target.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
            urls << target.toObject().value(QStringLiteral("url")).toString();
    return urls;
}

bool RealBrowsers::startFirefox(const QStringList &urls) {
    const QString home = m_firefoxHome.path();
    const QString profile = home + QStringLiteral("/profile");
    QDir(home).mkpath(QStringLiteral(".mozilla/native-messaging-hosts"));
    QDir(home).mkpath(QStringLiteral("profile/extensions"));
    QFile manifest(home + QStringLiteral("/.mozilla/native-messaging-hosts/") +
                   NativeHostManifests::manifestFileName());
    if (!manifest.open(QIODevice::WriteOnly) ||
        manifest.write(NativeHostManifests::manifest(BrowserFamily::firefox, m_paths.hostProgram)) < 0)
        return false;
    manifest.close();
    if (!QFile::copy(m_paths.addonFile, profile + QStringLiteral("/extensions/") +
                                            QLatin1String(BrowserBridge::kFirefoxAddonId) + QStringLiteral(".xpi")))
        return false;
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (!prefs.open(QIODevice::WriteOnly))
        return false;
    prefs.write("user_pref(\"xpinstall.signatures.required\", false);\n"
                "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                "user_pref(\"extensions.enabledScopes\", 15);\n"
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"app.update.enabled\", false);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                // Test pages open their second window themselves.
                "user_pref(\"dom.disable_open_during_load\", false);\n");
    if (m_proxyPort)
        // localhost and 127.0.0.1 stay direct (network.proxy.allow_hijacking_localhost is off).
        prefs.write("user_pref(\"network.proxy.type\", 1);\n"
                    "user_pref(\"network.proxy.http\", \"127.0.0.1\");\n"
                    "user_pref(\"network.proxy.http_port\", " +
                    QByteArray::number(m_proxyPort) +
                    ");\n"
                    "user_pref(\"dom.security.https_first\", false);\n"
                    "user_pref(\"dom.security.https_first_schemeless\", false);\n"
                    "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                    "user_pref(\"network.connectivity-service.enabled\", false);\n");
    prefs.close();
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile};
    args << urls;
    m_firefox.reset(start(firefoxProgram(), args, home));
    return m_firefox != nullptr;
}

void RealBrowsers::stopAll() {
    for (std::unique_ptr<QProcess> *browser : {&m_chromium, &m_firefox}) {
        QProcess *p = browser->get();
        if (!p)
            continue;
        // The group the browser leads: its helpers and our host included. Never 0 or 1, which would mean us or all.
        const pid_t group = static_cast<pid_t>(p->property("group").toLongLong());
        if (group > 1) {
            ::kill(-group, SIGTERM);
            if (!p->waitForFinished(5000))
                ::kill(-group, SIGKILL);
            p->waitForFinished(5000);
            ::kill(-group, SIGKILL); // helpers that outlived the browser
        }
        browser->reset();
    }
}

} // namespace halvane::test
