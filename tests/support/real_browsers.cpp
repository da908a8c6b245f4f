/*
 * Test support for driving real headless Chromium and Firefox. LocalPages is a small loopback HTTP
 * server that records each request, also when asked as a proxy, and answers with a page, a
 * redirect or a refused tunnel. RemoteControl speaks a browser's remote protocol over a hand-built
 * WebSocket. RealBrowsers starts each browser with the native host manifest and extension in
 * place, then opens, lists and navigates tabs through DevTools HTTP, the DevTools WebSocket or
 * WebDriver BiDi. Each browser leads its own process group, which stopAll ends together with its
 * helpers.
 */
#include "support/real_browsers.h"

#include "platform/browser_bridge.h"
#include "platform/linux/native_host_manifests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace halvane::test {

// Port 0 lets the system choose a free loopback port, read back by port(); `clock` starts here, so
// each request's atMs counts from construction.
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

// Drains every pending connection; each socket keeps its partial request in a dynamic property, so
// bytes arriving over several readyRead signals are joined until the blank line that ends the
// headers.
void LocalPages::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The socket deletes itself once it disconnects; the server keeps no list of sockets.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            socket->setProperty("buffer", buffer);
            // Only the head is used, so a body is never waited for; the `answered` flag keeps a
            // socket that sends more after its head from being answered twice.
            if (!buffer.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            // Lines are split on \n only; the trailing \r of each goes with the trimmed() calls
            // below.
            const QList<QByteArray> lines = buffer.left(buffer.indexOf("\r\n\r\n")).split('\n');
            Request request;
            request.atMs = clock.elapsed();
            // "GET /a HTTP/1.1" gives method GET and path /a; a request line with no spaces gives
            // an empty path.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.path = QString::fromUtf8(first.value(1));
            // Asked as a proxy: the whole address, of which the path is kept (the host comes from its header).
            if (request.path.startsWith(QLatin1String("http://"))) {
                const qsizetype slash = request.path.indexOf(QLatin1Char('/'), 7);
                request.path = slash < 0 ? QStringLiteral("/") : request.path.mid(slash);
            }
            request.browser = QStringLiteral("other");
            // Header names match case-insensitively and a later Host or User-Agent replaces an
            // earlier one; firefox is tested first, so only an agent without it that mentions
            // chrome counts as chromium.
            for (const QByteArray &line : lines) {
                const QByteArray lower = line.trimmed().toLower();
                if (lower.startsWith("host:"))
                    request.host = QString::fromUtf8(line.mid(5).trimmed());
                if (lower.startsWith("user-agent:"))
                    request.browser = lower.contains("firefox")  ? QStringLiteral("firefox")
                                      : lower.contains("chrome") ? QStringLiteral("chromium")
                                                                 : QStringLiteral("other");
            }
            // Every request, CONNECT and redirected ones included, is recorded and signalled
            // before any answer is written.
            requests.append(request);
            Q_EMIT requested(request);
            if (first.value(0) == "CONNECT") {
                // No tunnels: a browser trying https first falls back to http at once.
                socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            // The `redirect` hook comes before `page`: a non-empty location gives a 302, an empty
            // one falls through to the page.
            if (const QString location = redirect ? redirect(request) : QString(); !location.isEmpty()) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                              "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            // Without a `page` hook the body is a minimal page titled with the raw request target;
            // Content-Length is the body's byte size.
            const QByteArray body =
                page ? page(request) : "<!doctype html><title>" + first.value(1) + "</title><p>page</p>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}

// A browser's remote protocol over a WebSocket (text frames only), enough to send a command and wait for its answer.
// Waits turn the event loop, so the app under test goes on hearing the browser meanwhile.
class RemoteControl {
public:
    // Connects, sends the upgrade request and counts the connection open once the reply's status
    // line is 101; each wait allows a minute and keeps the event loop turning.
    bool open(quint16 port, const QByteArray &path) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 60000))
            return false;
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                       "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // read() is hooked up before the wait, so the 101 reply and any frames right after it are
        // parsed as they come.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        if (!QTest::qWaitFor([&] { return m_upgraded || m_failed; }, 60000))
            return false;
        return m_upgraded;
    }

    // The command's answer, or nothing when the browser gave none in time or answered with an error.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, int timeoutMs = 60000) {
        // Ids grow from 1 on each connection, so every answer is matched to its command through
        // m_answers.
        const int id = ++m_lastId;
        send(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("method"), method},
                                       {QStringLiteral("params"), params}})
                 .toJson(QJsonDocument::Compact));
        // The wait also ends when the connection fails; the second test then still takes an answer
        // that arrived just before.
        if (!QTest::qWaitFor([&] { return m_answers.contains(id) || m_failed; }, timeoutMs) || !m_answers.contains(id))
            return std::nullopt;
        // take() removes the answer, so m_answers holds only answers no call has collected yet.
        const QJsonObject answer = m_answers.take(id);
        if (answer.contains(QStringLiteral("error")))
            return std::nullopt;
        // An answer without a result object still gives a value, an empty object, which counts as
        // success.
        return answer.value(QStringLiteral("result")).toObject();
    }

    // The browser closed the connection (or refused it).
    bool closed() const { return m_failed; }

private:
    // One unfragmented frame: lengths under 126 fit the length byte, up to 65535 take 126 and two
    // big-endian bytes, larger ones 127 and eight bytes; the high bit of that byte marks the
    // payload as masked. A 300-byte command goes out as 126, 1, 44.
    void send(const QByteArray &text) {
        QByteArray frame(1, char(0x81)); // one whole text frame
        const quint64 size = static_cast<quint64>(text.size());
        if (size < 126) {
            frame += char(0x80 | size);
        } else if (size < 65536) {
            frame += char(0x80 | 126);
            frame += char(size >> 8);
            frame += char(size & 0xff);
        } else {
            frame += char(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char((size >> shift) & 0xff);
        }
        // A client masks what it sends.
        const quint32 key = QRandomGenerator::global()->generate();
        // The key is laid out big-endian and payload byte i is XORed with key byte i mod 4.
        const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        frame.append(mask, 4);
        for (qsizetype i = 0; i < text.size(); ++i)
            frame += char(text[i] ^ mask[i % 4]);
        m_socket.write(frame);
    }

    // Runs on every readyRead; bytes pile up in m_buffer and it returns whenever a head or payload
    // is still partial, resuming with the next chunk.
    void read() {
        m_buffer += m_socket.readAll();
        if (!m_upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Any status but 101 marks the connection failed, which ends the waits in open and
            // call; bytes after the blank line stay in the buffer as the first frames.
            m_upgraded = m_buffer.startsWith("HTTP/1.1 101");
            m_failed = !m_upgraded;
            m_buffer.remove(0, end + 4);
        }
        // Frames from the browser come unmasked.
        for (;;) {
            if (m_buffer.size() < 2)
                return;
            const auto byte = [&](qsizetype i) { return static_cast<quint8>(m_buffer[i]); };
            // The low seven bits hold the length, or 126 or 127 to say a 16- or 64-bit big-endian
            // length follows, read only once those bytes have come.
            quint64 size = byte(1) & 0x7f;
            qsizetype head = 2;
            if (size == 126) {
                if (m_buffer.size() < 4)
                    return;
                size = (quint64(byte(2)) << 8) | byte(3);
                head = 4;
            } else if (size == 127) {
                if (m_buffer.size() < 10)
                    return;
                size = 0;
                for (int i = 2; i < 10; ++i)
                    size = (size << 8) | byte(i);
                head = 10;
            }
            // A frame is taken only when its whole payload is buffered.
            if (quint64(m_buffer.size() - head) < size)
                return;
            const int opcode = byte(0) & 0x0f;
            const bool last = byte(0) & 0x80;
            // Payload is appended before the opcode is looked at, so continuation frames build one
            // message across fragments.
            m_message += m_buffer.mid(head, static_cast<qsizetype>(size));
            m_buffer.remove(0, head + static_cast<qsizetype>(size));
            // A close frame marks the connection closed and ends parsing; bytes left in the buffer
            // stay unread.
            if (opcode == 8) {
                m_failed = true;
                return;
            }
            // Only a final text or continuation frame completes a message; a non-final fragment
            // leaves its payload in m_message for the next one.
            if (!last || (opcode != 0 && opcode != 1)) {
                if (opcode != 0 && opcode != 1)
                    m_message.clear(); // pings and the like carry nothing we wait on
                continue;
            }
            // Text that is not a JSON object parses to an empty object, which has no id and is
            // dropped.
            const QJsonObject message = QJsonDocument::fromJson(m_message).object();
            m_message.clear();
            // Events carry no id; only answers are kept.
            if (message.contains(QStringLiteral("id")))
                m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_message;
    QHash<int, QJsonObject> m_answers;
    int m_lastId = 0;
    bool m_upgraded = false;
    bool m_failed = false;
};

RealBrowsers::RealBrowsers(Paths paths) : m_paths(std::move(paths)) {}

// Destroying this stops both browsers and their process groups.
RealBrowsers::~RealBrowsers() {
    stopAll();
}

// Fixed install paths; available() wants both executable, so a test can skip when either browser
// is missing.
QString RealBrowsers::chromiumProgram() {
    return QStringLiteral("/usr/lib/chromium/chromium");
}

QString RealBrowsers::firefoxProgram() {
    return QStringLiteral("/usr/lib/firefox-esr/firefox-esr");
}

bool RealBrowsers::available() {
    return QFileInfo(chromiumProgram()).isExecutable() && QFileInfo(firefoxProgram()).isExecutable();
}

// Each browser gets the test's runtime folder and its own HOME, so it reads the manifests and
// profile written beneath it, and no display variables, so the headless browser does not attach to
// the desktop's. Errors are forwarded, output discarded. On a failed start the process is deleted
// and nullptr returned; otherwise the caller owns it.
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
    // Stored now because processId() reads 0 once the process has finished, while stopAll still
    // needs the group id to kill helpers left behind.
    process->setProperty("group", static_cast<qlonglong>(process->processId()));
    return process;
}

// Writes any tab-opener extension and the native host manifest into the profile, then starts
// Chromium with both extensions loaded; false when a file cannot be written or the process does
// not start.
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
        // The opener's service worker makes `blankTabs` background about:blank tabs when the
        // extension is installed; blankTabs 3 writes a loop bound of 3.
        script.write("chrome.runtime.onInstalled.addListener(() => {\n"
                     "  for (let i = 0; i < " +
                     QByteArray::number(blankTabs) +
                     "; i++) chrome.tabs.create({ url: \"about:blank\", active: false });\n"
                     "});\n");
        // --load-extension takes a comma-separated list, so the opener joins the given extension
        // folder.
        extensions += QLatin1Char(',') + m_tabOpener.path();
    }
    // The manifest goes under the profile's NativeMessagingHosts folder, where Chromium looks for
    // a user data directory's own native hosts, so the host is registered for this profile only.
    QDir(profile).mkpath(QStringLiteral("NativeMessagingHosts"));
    QFile manifest(profile + QStringLiteral("/NativeMessagingHosts/") + NativeHostManifests::manifestFileName());
    if (!manifest.open(QIODevice::WriteOnly) ||
        manifest.write(NativeHostManifests::manifest(BrowserFamily::chromium, m_paths.hostProgram)) < 0)
        return false;
    manifest.close();
    // --remote-debugging-port=0 lets Chromium pick the port and write it into DevToolsActivePort
    // in the profile, where devToolsPort() reads it.
    QStringList args{QStringLiteral("--headless=new"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-background-networking"),
                     // Test pages open their second window themselves.
                     QStringLiteral("--disable-popup-blocking"), QStringLiteral("--user-data-dir=") + profile,
                     QStringLiteral("--remote-debugging-port=0"),
                     // Tabs share a few renderers, as a browser under memory pressure does: many tabs stay cheap.
                     QStringLiteral("--renderer-process-limit=4"), QStringLiteral("--load-extension=") + extensions};
    // With m_proxyPort nonzero, other hosts go through LocalPages as a proxy; HttpsUpgrades is
    // switched off so plain http addresses are not tried as https first.
    if (m_proxyPort)
        // Loopback addresses never go through the proxy.
        args << QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(m_proxyPort)
             << QStringLiteral("--disable-features=HttpsUpgrades");
    // The first URL comes after every switch, as the page Chromium opens at start.
    args << firstUrl;
    // A throwaway headless browser that visits only 127.0.0.1: without its sandbox it also runs as root and where
    // user namespaces are closed (containers).
    args.prepend(QStringLiteral("--no-sandbox"));
    // A failed start leaves m_chromium null, so the result is false.
    m_chromium.reset(start(chromiumProgram(), args, profile));
    return m_chromium != nullptr;
}

// Cached after the first read that parses; a first line that is not a number leaves it unset, so
// the next call reads the file again.
std::optional<quint16> RealBrowsers::devToolsPort() {
    if (m_devToolsPort)
        return m_devToolsPort;
    // A browser starting on a busy machine may take a minute or more to open its endpoint.
    QFile file(m_chromiumProfile.path() + QStringLiteral("/DevToolsActivePort"));
    // Waits up to two minutes for the file to exist and hold something.
    if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 120000) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint16 port = static_cast<quint16>(file.readLine().trimmed().toUInt(&ok));
    if (ok)
        m_devToolsPort = port;
    return m_devToolsPort;
}

// One HTTP/1.1 request to the DevTools endpoint; returns only the body, or empty when the port is
// unknown, the connection fails or no end of head arrives.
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
    // Complete once the head has ended and the body holds Content-Length bytes; a reply without
    // that header is read until the socket stays quiet for a minute or closes.
    const auto complete = [&] {
        const qsizetype body = response.indexOf("\r\n\r\n");
        if (body < 0)
            return false;
        const QByteArray head = response.left(body).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return false;
        const qsizetype end = head.indexOf('\n', at);
        // 15 is the length of "content-length:", and the value runs to the end of its line:
        // "content-length: 42\r" gives 42.
        const qsizetype length = head.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toLongLong();
        return response.size() - body - 4 >= length;
    };
    while (!complete() && socket.waitForReadyRead(60000))
        response += socket.readAll();
    // One last read picks up bytes that came with the final wait.
    response += socket.readAll();
    const qsizetype body = response.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : response.mid(body + 4);
}

bool RealBrowsers::openChromiumTab(const QString &url) {
    // The URL is put after the ? as it stands; any non-empty answer counts as success.
    return !devTools("PUT", QStringLiteral("/json/new?") + url).isEmpty();
}

// Only targets of type page count, in the order DevTools lists them.
QStringList RealBrowsers::chromiumTabs() {
    QStringList urls;
    for (const QJsonValue &target : QJsonDocument::fromJson(devTools("GET", QStringLiteral("/json/list"))).array())
        if (target.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
            urls << target.toObject().value(QStringLiteral("url")).toString();
    return urls;
}

// Builds a home with the native host manifest under .mozilla, copies the add-on into the profile's
// extensions folder under its id, writes user.js prefs that let an unsigned add-on install and
// skip first-run and update prompts, then starts Firefox headless on that profile.
bool RealBrowsers::startFirefox(const QStringList &urls, bool remoteControl) {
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
    // QFile::copy does not overwrite, so a target already present makes this return false.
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
    // --no-remote keeps the URLs from being handed to another running Firefox.
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile};
    if (remoteControl)
        // Port 0: Firefox picks one and names it in the profile's WebDriverBiDiServer.json.
        args << QStringLiteral("--remote-debugging-port") << QStringLiteral("0");
    args << urls;
    m_firefox.reset(start(firefoxProgram(), args, home));
    return m_firefox != nullptr;
}

// Navigates the last page target in /json/list with Page.navigate over a DevTools WebSocket kept
// between calls.
bool RealBrowsers::navigateChromium(const QString &url) {
    // A connection the browser closed (its tab's target replaced) is opened afresh, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // On the first call, or after the browser dropped the socket, the old control is let go
        // and a new one is opened to a page target found afresh.
        if (!m_chromiumControl || m_chromiumControl->closed()) {
            m_chromiumControl.reset();
            QString path;
            for (const QJsonValue &target :
                 QJsonDocument::fromJson(devTools("GET", QStringLiteral("/json/list"))).array())
                if (target.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
                    path = QUrl(target.toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString()).path();
            auto control = std::make_unique<RemoteControl>();
            // No page target, no port or a failed upgrade ends the call at once; only a connection
            // that closes during the command gets the second attempt.
            if (path.isEmpty() || !devToolsPort() || !control->open(*devToolsPort(), path.toUtf8()))
                return false;
            m_chromiumControl = std::move(control);
        }
        const std::optional<QJsonObject> answer =
            m_chromiumControl->call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
        // An error text tells how the load went (another navigation may have taken its place), which the test
        // waits on.
        if (answer && answer->contains(QStringLiteral("errorText")))
            qWarning().noquote() << "Page.navigate" << url << QJsonDocument(*answer).toJson(QJsonDocument::Compact);
        // An answer, or no answer on a connection still open, ends the loop; only a closed
        // connection goes round again.
        if (answer || !m_chromiumControl->closed())
            return answer.has_value();
        qWarning().noquote() << "Page.navigate" << url << ": DevTools closed the connection";
    }
    return false;
}

// The BiDi connection is made once: its port comes from WebDriverBiDiServer.json in the profile, a
// session is opened, and the first context getTree lists is kept for every later navigation.
bool RealBrowsers::navigateFirefox(const QString &url) {
    if (!m_firefoxControl) {
        QFile file(m_firefoxHome.path() + QStringLiteral("/profile/WebDriverBiDiServer.json"));
        if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 120000) ||
            !file.open(QIODevice::ReadOnly))
            return false;
        const int port = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ws_port")).toInt();
        auto control = std::make_unique<RemoteControl>();
        if (port <= 0 || !control->open(static_cast<quint16>(port), "/session") ||
            !control->call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject{}}}))
            return false;
        const std::optional<QJsonObject> tree = control->call(QStringLiteral("browsingContext.getTree"), {});
        if (!tree)
            return false;
        m_firefoxContext = tree->value(QStringLiteral("contexts"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("context"))
                               .toString();
        m_firefoxControl = std::move(control);
    }
    // With wait none the command answers as soon as navigation is accepted, so success does not
    // mean the page has loaded.
    return m_firefoxControl
        ->call(QStringLiteral("browsingContext.navigate"), {{QStringLiteral("context"), m_firefoxContext},
                                                            {QStringLiteral("url"), url},
                                                            {QStringLiteral("wait"), QStringLiteral("none")}})
        .has_value();
}

// The control connections close before the processes are signalled.
void RealBrowsers::stopAll() {
    m_chromiumControl.reset();
    m_firefoxControl.reset();
    for (std::unique_ptr<QProcess> *browser : {&m_chromium, &m_firefox}) {
        QProcess *p = browser->get();
        if (!p)
            continue;
        // The group the browser leads: its helpers and our host included. Never 0 or 1, which would mean us or all.
        const pid_t group = static_cast<pid_t>(p->property("group").toLongLong());
        // A negative pid signals every member of the group; the leader gets five seconds after
        // SIGTERM before SIGKILL.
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
