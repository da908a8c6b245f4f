#pragma once

#include "local_backend_secrets.h"
#include "local_backend_store.h"
#include "password_hasher.h"

#include "http_request.h"
#include "http_responder.h"
#include "http_response.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class AccessTokenSigner;
class Clock;
class LocalHttpServer;
class Scheduler;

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
        int requestDeadlineMs = 10000;
        qsizetype maxBodyBytes = 1024 * 1024;
    };

    static constexpr qint64 accessTokenLifetime = 3600;
    static constexpr qint64 authCodeLifetime = 300;

    // Connection timers run on the scheduler.
    LocalBackendServer(Options options, const Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~LocalBackendServer() override;

    // Creates the data directory, reads or makes the keys and opens the database.
    bool open(QString *error);
    // 0 picks a free port; returns the port, or 0 when it cannot listen.
    quint16 listen(quint16 port);

    QUrl baseUrl() const;
    int openConnections() const;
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

    enum class AuthFailure { NoToken, BadToken, Expired, SessionGone };

    void route(const HttpRequest &request, const HttpResponder &responder);
    std::optional<HttpResponse> checkApiKey(const HttpRequest &request) const;
    std::optional<Principal> authenticate(const HttpRequest &request, AuthFailure *failure = nullptr);
    static HttpResponse authFailure(AuthFailure failure);
    qint64 nowSeconds() const;
    QJsonObject userJson(const LocalBackendStore::User &user) const;
    QJsonObject issueSession(const LocalBackendStore::User &user, const QString &sessionId);
    QJsonObject startSession(const LocalBackendStore::User &user);

    // Password work runs off this thread; these answer through the responder when it is done.
    void signUp(const HttpRequest &request, const HttpResponder &responder);
    void token(const HttpRequest &request, const HttpResponder &responder);
    void passwordGrant(const QJsonObject &body, const HttpResponder &responder);
    // Answers `right(user)` when the password is the user's, else `wrong()`; the hash is checked off this thread.
    void checkPassword(const QString &email, const QString &password, const HttpResponder &responder,
                       std::function<HttpResponse()> wrong,
                       std::function<HttpResponse(const LocalBackendStore::User &)> right);
    HttpResponse refreshGrant(const QJsonObject &body);
    HttpResponse pkceGrant(const QJsonObject &body);
    HttpResponse user(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse recover(const HttpRequest &request);
    HttpResponse authorizePage(const HttpRequest &request);
    void authorizeChoice(const HttpRequest &request, const HttpResponder &responder);
    HttpResponse insertFocusSessions(const HttpRequest &request);
    HttpResponse aiProxy(const HttpRequest &request);

    Options m_options;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    LocalBackendSecrets m_secrets;
    QString m_unknownUserHash;
    std::unique_ptr<AccessTokenSigner> m_signer;
    LocalBackendStore m_store;
    std::unique_ptr<LocalHttpServer> m_http;
};

} // namespace halvane
