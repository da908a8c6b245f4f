#pragma once

#include "platform/browser_bridge.h"
#include "platform/linux/desktop_session.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace halvane {

// The bridge's socket in the user's runtime folder, where the native-messaging host program that a browser starts
// connects. The folder is closed to other users and each peer must run as this user, on this desktop (the runtime
// folder is shared by all of a user's logins); each accepted connection becomes one of the bridge's links (one
// browser profile).
class BrowserBridgeServer final : public QObject {
    Q_OBJECT
public:
    BrowserBridgeServer(BrowserBridge &bridge, QString socketPath, QObject *parent = nullptr);
    ~BrowserBridgeServer() override;

    // `<runtime folder>/halvane/browser-bridge.socket`, the runtime folder being XDG_RUNTIME_DIR or
    // /run/user/<uid>; the host program looks in the same place.
    static QString defaultSocketPath();
    // Makes the socket's folder (mode 0700) when missing; false when it is not this user's alone.
    static bool preparePrivateFolder(const QString &folder);

    // Listens, taking over a socket file left by an earlier run; false (with a log line) when it cannot.
    bool listen();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }
    // Whose desktop a peer must be on (by default this process's).
    void setDesktopSession(DesktopSession desktop) { m_desktop = std::move(desktop); }

private:
    void accept();

    BrowserBridge &m_bridge;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    DesktopSession m_desktop = DesktopSession::ofThisProcess();
};

// One accepted host connection: JSON lines both ways, each line capped; an over-long line is dropped whole.
class LocalBrowserLink final : public BrowserLink {
    Q_OBJECT
public:
    explicit LocalBrowserLink(QLocalSocket *socket, QObject *parent = nullptr);
    ~LocalBrowserLink() override;

    void sendLine(const QByteArray &line) override;
    void close() override;

private:
    void readLines();
    // Once per connection.
    void reportLongLine();

    QLocalSocket *m_socket;
    QByteArray m_buffer;
    bool m_skippingLongLine = false;
    bool m_reportedLongLine = false;
    bool m_closed = false;
};

} // namespace halvane
