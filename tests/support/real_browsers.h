#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace halvane::test {

class RemoteControl;

// A tiny web server on 127.0.0.1 that answers every request with a small page and keeps what was asked: path, the
// host the browser named and which browser asked (from its user agent). It also serves as the browsers' web proxy
// (`RealBrowsers::routeThrough`), so any host name a test visits reaches it without DNS.
class LocalPages final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        QString host;
        QString browser; // "chromium", "firefox" or "other"
        qint64 atMs = 0; // on the page server's own monotonic clock
    };

    LocalPages();
    ~LocalPages() override;

    quint16 port() const;
    // An address of a page on "localhost" (allowed) or "127.0.0.1" (the host a test blocks).
    QString allowed(const QString &path) const;
    QString blocked(const QString &path) const;

    QList<Request> requests;
    QElapsedTimer clock;
    // The page for a request; a small fixed page when unset.
    std::function<QByteArray(const Request &)> page;
    // Where a request is sent on by a server redirect (302); none (the page) when it gives nothing.
    std::function<QString(const Request &)> redirect;

Q_SIGNALS:
    void requested(const halvane::test::LocalPages::Request &request);

private:
    void accept();
    QTcpServer *m_server;
};

// Debian's Chromium and Firefox ESR, headless, each on a throwaway profile with our extension and the host manifest
// that lets it start our host program. Both inherit a private runtime folder, where the host looks for the app.
class RealBrowsers {
public:
    struct Paths {
        QString hostProgram;
        QString extensionFolder;
        QString addonFile;
        QString runtimeFolder;
    };

    explicit RealBrowsers(Paths paths);
    ~RealBrowsers();

    static QString chromiumProgram();
    static QString firefoxProgram();
    static bool available();

    // Browsers started from now on send every request for a host other than this machine's own names through the
    // web proxy on 127.0.0.1 at this port (the test's `LocalPages`), with no upgrade to https.
    void routeThrough(quint16 proxyPort) { m_proxyPort = proxyPort; }

    // Starts Chromium on one page; more tabs through its DevTools endpoint. `blankTabs` more tabs on about:blank are
    // opened at once as it starts (by a small extension of the test's own), many tabs sharing few processes.
    bool startChromium(const QString &firstUrl, int blankTabs = 0);
    bool openChromiumTab(const QString &url);
    // The URLs of Chromium's page tabs as its DevTools endpoint lists them.
    QStringList chromiumTabs();
    // `remoteControl`: with its WebDriver BiDi endpoint open, for `navigateFirefox`.
    bool startFirefox(const QStringList &urls, bool remoteControl = false);
    // The first tab goes to the address as when the user types it (a navigation the browser starts, not a page):
    // DevTools' Page.navigate in Chromium, WebDriver BiDi's browsingContext.navigate in Firefox. True when the
    // browser took it; whatever the load does next is the test's to wait on.
    bool navigateChromium(const QString &url);
    bool navigateFirefox(const QString &url);
    void stopAll();

private:
    QProcess *start(const QString &program, const QStringList &arguments, const QString &home);
    std::optional<quint16> devToolsPort();
    QByteArray devTools(const QByteArray &method, const QString &path);

    Paths m_paths;
    QTemporaryDir m_chromiumProfile;
    QTemporaryDir m_tabOpener;
    QTemporaryDir m_firefoxHome;
    std::unique_ptr<QProcess> m_chromium;
    std::unique_ptr<QProcess> m_firefox;
    std::optional<quint16> m_devToolsPort;
    quint16 m_proxyPort = 0;
    std::unique_ptr<RemoteControl> m_chromiumControl;
    std::unique_ptr<RemoteControl> m_firefoxControl;
    QString m_firefoxContext;
};

} // namespace halvane::test
