#pragma once

#include "local_backend_secrets.h"
#include "local_backend_store.h"
#include "password_hasher.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AccessTokenSigner;
class Clock;
class LimitedTcpServer;

// A local stand-in for the hosted backend: the authentication, table and function calls the app makes, over
// HTTP on 127.0.0.1 only, with its users and rows in SQLite.
class LocalBackendServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataDir;
        std::optional<QString> anonKey;
        int passwordIterations = PasswordHasher::defaultIterations;
        int maxConnections = 64;
        int idleTimeoutMs = 30000;
    };

    static constexpr qint64 accessTokenLifetime = 3600;
    static constexpr qint64 authCodeLifetime = 300;

    LocalBackendServer(Options options, const Clock &clock, QObject *parent = nullptr);
    ~LocalBackendServer() override;

    // Creates the data directory, reads or makes the keys and opens the database.
    bool open(QString *error);
    // 0 picks a free port; returns the port, or 0 when it cannot listen.
    quint16 listen(quint16 port);

    QUrl baseUrl() const;
    QString anonKey() const { return m_secrets.anonKey; }
    LocalBackendStore &store() { return m_store; }

    // $XDG_DATA_HOME/halvane.
    static QString defaultDataDir();
    static QString databaseFileName() { return QStringLiteral("local-backend.sqlite"); }
    // Sets "backendURL" and "backendAnonKey" in the app's config file, keeping its other keys. A file that exists
    // but is not a JSON object is left untouched and reported.
    static bool writeAppConfig(const QString &path, const QUrl &backendUrl, const QString &anonKey, QString *error);

private:
    struct Principal {
        QString userId;
        QString email;
        QString sessionId;
    };

    void addRoutes();
    std::optional<QHttpServerResponse> checkApiKey(const QHttpServerRequest &request) const;
    std::optional<Principal> authenticate(const QHttpServerRequest &request);
    qint64 nowSeconds() const;
    QJsonObject userJson(const LocalBackendStore::User &user) const;
    QJsonObject issueSession(const LocalBackendStore::User &user, const QString &sessionId);
    QJsonObject startSession(const LocalBackendStore::User &user);

    // Password work runs off this thread; these answer through the responder when it is done.
    void signUp(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void token(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void passwordGrant(const QJsonObject &body, QHttpServerResponder &&responder);
    // Answers `right(user)` when the password is the user's, else `wrong()`; the hash is checked off this thread.
    void checkPassword(const QString &email, const QString &password, QHttpServerResponder &&responder,
                       std::function<QHttpServerResponse()> wrong,
                       std::function<QHttpServerResponse(const LocalBackendStore::User &)> right);
    QHttpServerResponse refreshGrant(const QJsonObject &body);
    QHttpServerResponse pkceGrant(const QJsonObject &body);
    QHttpServerResponse user(const QHttpServerRequest &request);
    QHttpServerResponse logout(const QHttpServerRequest &request);
    QHttpServerResponse recover(const QHttpServerRequest &request);
    QHttpServerResponse authorizePage(const QHttpServerRequest &request);
    void authorizeChoice(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QHttpServerResponse insertFocusSessions(const QHttpServerRequest &request);
    QHttpServerResponse aiProxy(const QHttpServerRequest &request);

    Options m_options;
    const Clock &m_clock;
    LocalBackendSecrets m_secrets;
    std::unique_ptr<AccessTokenSigner> m_signer;
    LocalBackendStore m_store;
    QHttpServer m_http;
    LimitedTcpServer *m_listener = nullptr;
};

} // namespace halvane
