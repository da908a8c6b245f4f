#pragma once

#include <QObject>
#include <QUrl>

class QLocalServer;

namespace halvane {

// One running Halvane per user. A second start hands its URLs (a sign-in callback opened by the browser) to the
// running one over a local socket that only this user can open, then exits.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxMessageBytes = 16 * 1024;

    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();

    // True when another instance took the URLs; this process should then exit.
    bool forwardToRunningInstance(const QList<QUrl> &urls, int timeoutMs = 2000);
    // Starts answering later starts; false (with a log line) when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // Empty for a second start without URLs.
    void urlsReceived(const QList<QUrl> &urls);

private:
    void acceptConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace halvane
