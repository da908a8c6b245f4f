#include "backend/backend_client.h"

#include "platform/clock.h"
#include "platform/secret_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

namespace halvane {

namespace {

// A table name the API takes: a lower-case letter or underscore, then up to 62 of those or digits. Told by hand, as a
// regular expression would bring PCRE's compiler into the upload at every dive's end.
bool isTableName(const QString &name) {
    const auto allowed = [](QChar c, bool first) {
        return (c >= u'a' && c <= u'z') || c == u'_' || (!first && c >= u'0' && c <= u'9');
    };
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (!allowed(name.at(i), i == 0))
            return false;
    return true;
}

const QString sessionKey = QStringLiteral("session");
constexpr int refreshMarginSeconds = 60;
constexpr int maxPendingBrowserSignIns = 8;

BackendError error(const QString &description, const QString &full = {}, int status = 0) {
    return BackendError{description, full.isEmpty() ? description : full, status, false, {}, std::nullopt};
}

BackendError notConfigured() {
    return error(QStringLiteral("No backend is configured."));
}

BackendError noSession() {
    BackendError e = error(QStringLiteral("Auth session missing!"));
    e.noSession = true;
    return e;
}

QString randomUrlSafe(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject jsonObject(const QByteArray &body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject{};
}

bool isSuccess(const HttpReply &reply) {
    return reply.transportOk && reply.status && *reply.status / 100 == 2;
}

// A completion for calls whose answer means nothing beyond its 2xx status.
std::function<void(HttpReply)> expectSuccess(BackendClient::Completion<std::monostate> done, const QString &what) {
    return [done = std::move(done), what](const HttpReply &reply) {
        done(isSuccess(reply) ? BackendDone::success({}) : BackendDone::failure(BackendClient::errorFrom(reply, what)));
    };
}

BackendError unreadable(const QString &what, int status) {
    return error(QStringLiteral("The server sent an unreadable answer."),
                 QStringLiteral("%1: unreadable answer (HTTP %2)").arg(what, QString::number(status)), status);
}

} // namespace

BackendClient::BackendClient(BackendConfig config, SecretStore &secrets, const Clock &clock, Scheduler &scheduler,
                             QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_secrets(secrets), m_clock(clock), m_scheduler(scheduler),
      m_network(new QNetworkAccessManager(this)) {
    // A redirect would carry passwords and tokens to wherever the server points.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BackendClient::~BackendClient() {
    for (const PendingBrowserSignIn &pending : std::as_const(m_browserSignIns))
        m_scheduler.cancel(pending.timeout);
}

QNetworkRequest BackendClient::request(const QString &path, const QString &query) const {
    QUrl url = m_config.backendURL;
    url.setPath(url.path() + path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_config.backendAnonKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

void BackendClient::send(QNetworkRequest request, const QByteArray &body, std::function<void(HttpReply)> done) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        HttpReply result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            result.status = status.toInt();
        if (reply->isOpen())
            result.body = reply->readAll();
        if (reply->hasRawHeader("Retry-After"))
            result.retryAfterSeconds = parseRetryAfter(reply->rawHeader("Retry-After"), m_clock.now());
        const QNetworkReply::NetworkError code = reply->error();
        // An HTTP error status is an answer, not a transport failure.
        result.transportOk =
            code == QNetworkReply::NoError || (result.status && code >= QNetworkReply::ContentAccessDenied);
        if (!result.transportOk) {
            result.status.reset();
            result.transportError = code == QNetworkReply::OperationCanceledError || code == QNetworkReply::TimeoutError
                                        ? QStringLiteral("The request timed out.")
                                        : reply->errorString();
            result.transportErrorFull = QStringLiteral("%1 (network error %2)")
                                            .arg(result.transportError, QString::number(static_cast<int>(code)));
        }
        if (result.transportOk && result.status && *result.status < 500)
            Q_EMIT answered();
        done(std::move(result));
    });
}

std::optional<qint64> BackendClient::parseRetryAfter(const QByteArray &value, const QDateTime &now) {
    // A server's word, not a reason to keep the user waiting for days.
    constexpr qint64 longest = 24 * 3600;
    const QByteArray text = value.trimmed();
    if (!text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Any number of digits: a count too long for any integer type is a very long wait, never none.
        qint64 seconds = 0;
        for (const char c : text)
            seconds = std::min(seconds * 10 + (c - '0'), longest);
        return seconds;
    }
    // An HTTP date ends in "GMT", which Qt's RFC 2822 reader wants as an offset.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(4) + QLatin1String(" +0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    const qint64 ms = now.msecsTo(at);
    return std::clamp<qint64>((ms + 999) / 1000, 0, longest);
}

BackendError BackendClient::errorFrom(const HttpReply &reply, const QString &what) {
    if (!reply.transportOk)
        return error(reply.transportError, QStringLiteral("%1: %2").arg(what, reply.transportErrorFull));
    const int status = reply.status.value_or(0);
    const QJsonObject body = jsonObject(reply.body);
    QString message;
    for (const char *key : {"error_description", "msg", "message", "error"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty()) {
            message = value.toString().trimmed();
            break;
        }
    }
    if (message.isEmpty())
        message = QStringLiteral("The server answered with status %1.").arg(status);
    BackendError e =
        error(message, QStringLiteral("%1: HTTP %2: %3").arg(what, QString::number(status), message), status);
    e.retryAfterSeconds = reply.retryAfterSeconds;
    for (const char *key : {"code", "error_code"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty()) {
            e.code = value.toString();
            break;
        }
    }
    return e;
}

std::optional<BackendUser> BackendClient::parseUser(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QUuid id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    if (id.isNull())
        return std::nullopt;
    BackendUser user{id, std::nullopt};
    const QJsonValue email = object.value(QStringLiteral("email"));
    if (email.isString())
        user.email = email.toString();
    return user;
}

std::optional<BackendSession> BackendClient::parseSession(const QJsonObject &object, const QDateTime &now) {
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    const QJsonValue refresh = object.value(QStringLiteral("refresh_token"));
    if (!access.isString() || access.toString().isEmpty() || !refresh.isString() || refresh.toString().isEmpty())
        return std::nullopt;
    const std::optional<BackendUser> user = parseUser(object.value(QStringLiteral("user")));
    if (!user)
        return std::nullopt;
    BackendSession session{access.toString(), refresh.toString(), {}, *user};
    const QJsonValue expiresAt = object.value(QStringLiteral("expires_at"));
    const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
    if (expiresAt.isDouble())
        session.expiresAt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(expiresAt.toDouble()), Qt::UTC);
    else if (expiresIn.isDouble())
        session.expiresAt = now.addSecs(static_cast<qint64>(expiresIn.toDouble()));
    else
        session.expiresAt = now.addSecs(3600);
    return session;
}

QJsonObject BackendClient::sessionToJson(const BackendSession &session) {
    QJsonObject user{{QStringLiteral("id"), session.user.id.toString(QUuid::WithoutBraces)}};
    if (session.user.email)
        user.insert(QStringLiteral("email"), *session.user.email);
    return QJsonObject{{QStringLiteral("access_token"), session.accessToken},
                       {QStringLiteral("token_type"), QStringLiteral("bearer")},
                       {QStringLiteral("refresh_token"), session.refreshToken},
                       {QStringLiteral("expires_at"), static_cast<double>(session.expiresAt.toSecsSinceEpoch())},
                       {QStringLiteral("user"), user}};
}

void BackendClient::postAuth(const QString &path, const QString &query, const QJsonObject &body,
                             const QString &accessToken, std::function<void(HttpReply)> done) {
    QNetworkRequest req = request(path, query);
    if (!accessToken.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    send(req, QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(done));
}

// Session storage

void BackendClient::loadStored(std::function<void()> then) {
    if (m_loaded) {
        then();
        return;
    }
    m_afterLoad.push_back(std::move(then));
    if (m_loading)
        return;
    m_loading = true;
    const quint64 generation = m_generation;
    m_secrets.read(
        sessionKey, [this, guard = QPointer<BackendClient>(this), generation](std::optional<QByteArray> bytes) {
            if (!guard)
                return;
            m_loading = false;
            m_loaded = true;
            // A sign-in or sign-out during the read is newer than what was stored.
            if (bytes && generation == m_generation) {
                const std::optional<BackendSession> stored = parseSession(jsonObject(*bytes), m_clock.now());
                if (stored)
                    m_session = stored;
                else
                    m_secrets.remove(sessionKey); // not a session we can use; nothing else lives under this key
            }
            auto waiting = std::exchange(m_afterLoad, {});
            for (auto &work : waiting)
                work();
        });
}

void BackendClient::adopt(const BackendSession &session) {
    ++m_generation;
    m_loaded = true;
    m_session = session;
    // The store learns whether it has a service while writing: ask once the write is done.
    QPointer<BackendClient> self(this);
    m_secrets.write(sessionKey, QJsonDocument(sessionToJson(session)).toJson(QJsonDocument::Compact), [self] {
        if (!self || self->m_secrets.keepsAcrossRuns() || !self->m_session)
            return;
        self->m_sessionForThisRunOnly = true;
        Q_EMIT self->sessionKeptForThisRunOnly();
    });
}

void BackendClient::forget() {
    ++m_generation;
    m_loaded = true;
    m_session.reset();
    m_secrets.remove(sessionKey);
}

void BackendClient::currentSession(Completion<BackendSession> done) {
    if (!isConfigured()) {
        done(BackendResult<BackendSession>::failure(notConfigured()));
        return;
    }
    loadStored([this, done = std::move(done)]() mutable {
        if (!m_session) {
            done(BackendResult<BackendSession>::failure(noSession()));
            return;
        }
        if (m_clock.now().secsTo(m_session->expiresAt) > refreshMarginSeconds) {
            done(BackendResult<BackendSession>::success(*m_session));
            return;
        }
        // Refresh tokens are single-use: everyone who asks meanwhile waits for the one refresh.
        m_waiters.push_back(std::move(done));
        if (m_refreshing)
            return;
        m_refreshing = true;
        refresh([this](BackendResult<BackendSession> result) {
            m_refreshing = false;
            finishWaiters(result);
        });
    });
}

void BackendClient::finishWaiters(const BackendResult<BackendSession> &result) {
    auto waiting = std::exchange(m_waiters, {});
    for (auto &waiter : waiting)
        waiter(result);
}

void BackendClient::refresh(std::function<void(BackendResult<BackendSession>)> done) {
    const quint64 generation = m_generation;
    const QJsonObject body{{QStringLiteral("refresh_token"), m_session->refreshToken}};
    postAuth(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token"), body, {},
             [this, generation, done = std::move(done)](const HttpReply &reply) {
                 if (generation != m_generation) {
                     // Signed out or in again meanwhile: the answer belongs to a session that is gone.
                     done(m_session ? BackendResult<BackendSession>::success(*m_session)
                                    : BackendResult<BackendSession>::failure(noSession()));
                     return;
                 }
                 const BackendResult<BackendSession> result = sessionFrom(reply, QStringLiteral("refresh"));
                 if (result.ok())
                     adopt(*result.value);
                 // The server turned the refresh token down: the stored session is dead. A network failure keeps
                 // it for a later try.
                 else if (result.error.httpStatus >= 400 && result.error.httpStatus < 500)
                     forget();
                 done(result);
             });
}

// Sign-up and sign-in

BackendResult<BackendSession> BackendClient::sessionFrom(const HttpReply &reply, const QString &what) const {
    if (!isSuccess(reply))
        return BackendResult<BackendSession>::failure(errorFrom(reply, what));
    const std::optional<BackendSession> session = parseSession(jsonObject(reply.body), m_clock.now());
    if (!session)
        return BackendResult<BackendSession>::failure(unreadable(what, *reply.status));
    return BackendResult<BackendSession>::success(*session);
}

void BackendClient::sessionRequest(const QString &query, const QJsonObject &body, Completion<BackendSession> done) {
    postAuth(QStringLiteral("/auth/v1/token"), query, body, {}, [this, done = std::move(done)](const HttpReply &reply) {
        const BackendResult<BackendSession> result = sessionFrom(reply, QStringLiteral("sign-in"));
        if (result.ok())
            adopt(*result.value);
        done(result);
    });
}

void BackendClient::signIn(const QString &email, const QString &password, Completion<BackendSession> done) {
    if (!isConfigured()) {
        done(BackendResult<BackendSession>::failure(notConfigured()));
        return;
    }
    sessionRequest(QStringLiteral("grant_type=password"),
                   QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}},
                   std::move(done));
}

void BackendClient::signUp(const QString &email, const QString &password, Completion<SignUpOutcome> done) {
    if (!isConfigured()) {
        done(BackendResult<SignUpOutcome>::failure(notConfigured()));
        return;
    }
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    postAuth(QStringLiteral("/auth/v1/signup"), {}, body, {}, [this, done = std::move(done)](const HttpReply &reply) {
        if (!isSuccess(reply)) {
            done(BackendResult<SignUpOutcome>::failure(errorFrom(reply, QStringLiteral("sign-up"))));
            return;
        }
        const QJsonObject object = jsonObject(reply.body);
        if (object.contains(QStringLiteral("access_token"))) {
            const std::optional<BackendSession> session = parseSession(object, m_clock.now());
            if (!session) {
                done(BackendResult<SignUpOutcome>::failure(unreadable(QStringLiteral("sign-up"), *reply.status)));
                return;
            }
            adopt(*session);
            done(BackendResult<SignUpOutcome>::success(SignUpOutcome{session->user, session}));
            return;
        }
        // A confirmation mail was sent: the answer is the user alone (at the top level, or under "user").
        std::optional<BackendUser> user = parseUser(object);
        if (!user)
            user = parseUser(object.value(QStringLiteral("user")));
        if (!user) {
            done(BackendResult<SignUpOutcome>::failure(unreadable(QStringLiteral("sign-up"), *reply.status)));
            return;
        }
        done(BackendResult<SignUpOutcome>::success(SignUpOutcome{*user, std::nullopt}));
    });
}

// Browser sign-in

void BackendClient::signInWithOAuth(const QString &provider, Completion<BackendSession> done) {
    if (!isConfigured()) {
        done(BackendResult<BackendSession>::failure(notConfigured()));
        return;
    }
    if (!m_openUrl) {
        done(BackendResult<BackendSession>::failure(error(QStringLiteral("No web browser is available."))));
        return;
    }
    // Keep a bounded number of flows waiting; the oldest gives way.
    while (m_browserSignIns.size() >= maxPendingBrowserSignIns) {
        auto oldest = std::min_element(m_browserSignIns.begin(), m_browserSignIns.end(),
                                       [](const auto &a, const auto &b) { return a.order < b.order; });
        resolveBrowserSignIn(oldest.key(), BackendResult<BackendSession>::failure(
                                               error(QStringLiteral("A newer sign-in replaced this one."))));
    }

    const QString verifier = randomUrlSafe(48);
    const QString state = randomUrlSafe(24);
    const QString challenge =
        QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

    QUrlQuery query;
    const auto add = [&query](const QString &key, const QString &value) {
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("provider"), provider);
    add(QStringLiteral("redirect_to"), QString::fromLatin1(redirectURL));
    add(QStringLiteral("code_challenge"), challenge);
    add(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    add(QStringLiteral("state"), state);
    QUrl url = m_config.backendURL;
    url.setPath(url.path() + QStringLiteral("/auth/v1/authorize"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

    PendingBrowserSignIn pending{verifier, std::move(done), 0, m_nextOrder++};
    pending.timeout = m_scheduler.after(m_browserTimeout, [this, state] {
        resolveBrowserSignIn(state, BackendResult<BackendSession>::failure(
                                        error(QStringLiteral("The sign-in in the browser was not completed."))));
    });
    m_browserSignIns.insert(state, std::move(pending));

    if (!m_openUrl(url))
        resolveBrowserSignIn(state, BackendResult<BackendSession>::failure(
                                        error(QStringLiteral("The web browser could not be opened."))));
}

void BackendClient::cancelBrowserSignIns() {
    const QStringList states = m_browserSignIns.keys();
    for (const QString &state : states)
        resolveBrowserSignIn(state, BackendResult<BackendSession>::failure(
                                        error(QStringLiteral("The sign-in in the browser was cancelled."))));
}

void BackendClient::resolveBrowserSignIn(const QString &state, const BackendResult<BackendSession> &result) {
    const auto it = m_browserSignIns.find(state);
    if (it == m_browserSignIns.end())
        return;
    PendingBrowserSignIn pending = std::move(it.value());
    m_browserSignIns.erase(it);
    m_scheduler.cancel(pending.timeout);
    if (pending.done)
        pending.done(result);
}

void BackendClient::sessionFromUrl(const QUrl &url, Completion<BackendSession> done) {
    const QUrl expected(QString::fromLatin1(redirectURL));
    if (url.scheme().compare(expected.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(expected.host(), Qt::CaseInsensitive) != 0 || url.path() != expected.path()) {
        done(BackendResult<BackendSession>::failure(error(QStringLiteral("This is not a sign-in callback."))));
        return;
    }
    const QUrlQuery query(url);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const auto it = m_browserSignIns.find(state);
    if (state.isEmpty() || it == m_browserSignIns.end()) {
        done(BackendResult<BackendSession>::failure(
            error(QStringLiteral("This sign-in was not started by Halvane, or it has already been used."),
                  QStringLiteral("callback for a sign-in this process did not start"))));
        return;
    }
    const QString verifier = it->verifier;

    if (query.hasQueryItem(QStringLiteral("error"))) {
        QString description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded).trimmed();
        if (description.isEmpty())
            description = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded).trimmed();
        // The texts came in the callback's query: shown to the user, kept out of the log.
        const auto failure = BackendResult<BackendSession>::failure(
            error(description, QStringLiteral("the provider refused the sign-in")));
        resolveBrowserSignIn(state, failure);
        done(failure);
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        const auto failure = BackendResult<BackendSession>::failure(
            error(QStringLiteral("The sign-in callback carried no code."), QStringLiteral("callback without a code")));
        resolveBrowserSignIn(state, failure);
        done(failure);
        return;
    }
    // One use only: the flow is no longer pending once its code is being exchanged.
    PendingBrowserSignIn pending = std::move(it.value());
    m_browserSignIns.erase(it);
    m_scheduler.cancel(pending.timeout);
    sessionRequest(QStringLiteral("grant_type=pkce"),
                   QJsonObject{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), verifier}},
                   [flowDone = std::move(pending.done), done = std::move(done)](BackendResult<BackendSession> result) {
                       if (flowDone)
                           flowDone(result);
                       done(std::move(result));
                   });
}

// Sign-out, reset, insert

void BackendClient::signOut(Completion<std::monostate> done) {
    ++m_signOuts;
    if (!isConfigured()) {
        forget();
        done(BackendDone::success({}));
        return;
    }
    currentSession([this, done = std::move(done)](BackendResult<BackendSession> session) mutable {
        if (!session.ok()) {
            forget();
            // No session, or one the server already turned down: nothing is left to end on its side. A server
            // that could not be reached may still honour the refresh token, and the user is told so.
            const int status = session.error.httpStatus;
            if (session.error.noSession || (status >= 400 && status < 500))
                done(BackendDone::success({}));
            else
                done(BackendDone::failure(session.error));
            return;
        }
        postAuth(QStringLiteral("/auth/v1/logout"), QStringLiteral("scope=global"), {}, session.value->accessToken,
                 [this, done = std::move(done)](const HttpReply &reply) {
                     // The local session goes whatever the server says, so a failed sign-out never leaves the
                     // user signed in here.
                     forget();
                     const int status = reply.status.value_or(0);
                     // 401/403/404: the server no longer knows the session, which is what signing out wants.
                     if (isSuccess(reply) || (reply.transportOk && (status == 401 || status == 403 || status == 404)))
                         done(BackendDone::success({}));
                     else
                         done(BackendDone::failure(errorFrom(reply, QStringLiteral("sign-out"))));
                 });
    });
}

void BackendClient::resetPasswordForEmail(const QString &email, Completion<std::monostate> done) {
    if (!isConfigured()) {
        done(BackendDone::failure(notConfigured()));
        return;
    }
    postAuth(QStringLiteral("/auth/v1/recover"), {}, QJsonObject{{QStringLiteral("email"), email}}, {},
             expectSuccess(std::move(done), QStringLiteral("password reset")));
}

void BackendClient::insert(const QString &table, const QJsonObject &row, Completion<std::monostate> done) {
    insertAs(QUuid(), table, row, std::move(done));
}

void BackendClient::insertAs(const QUuid &user, const QString &table, const QJsonObject &row,
                             Completion<std::monostate> done) {
    if (!isTableName(table)) {
        done(BackendDone::failure(error(QStringLiteral("Invalid table name."))));
        return;
    }
    const quint64 signOuts = m_signOuts;
    currentSession(
        [this, user, signOuts, table, row, done = std::move(done)](BackendResult<BackendSession> session) mutable {
            if (!session.ok()) {
                // A refresh the server turned down ended the session: the row was never sent, and it says nothing
                // of the row (a sign-in mends it).
                BackendError error = session.error;
                error.noSession = error.noSession || !m_session;
                done(BackendDone::failure(error));
                return;
            }
            // The session may still be there while a sign-out waits for the server; the row is not sent then.
            if (!user.isNull() && (session.value->user.id != user || signOuts != m_signOuts)) {
                done(BackendDone::failure(noSession()));
                return;
            }
            QNetworkRequest req = request(QStringLiteral("/rest/v1/") + table);
            req.setRawHeader("Authorization", "Bearer " + session.value->accessToken.toUtf8());
            req.setRawHeader("Prefer", "return=minimal");
            send(req, QJsonDocument(row).toJson(QJsonDocument::Compact),
                 expectSuccess(std::move(done), QStringLiteral("insert")));
        });
}

} // namespace halvane
