/*
 * Serves the authentication endpoints: account creation, the password, refresh-token and PKCE
 * grants, sign-out, password recovery, and a browser sign-in page that posts back to itself.
 * Password hashing and verification never run inline: runPasswordWork hands them to the gate with
 * a lane and rank from the triage, and the finish callback builds the answer while the
 * connection's further requests wait. A session starts with a store row and a refresh token kept
 * only as its SHA-256 hash. Each refresh consumes that token, issues a new one and records the new
 * one sealed with the consumed token. Sign-in codes from the page are also hashed and single-use,
 * and are exchanged through the PKCE grant.
 */
#include "local_backend_server.h"

#include "access_token_signer.h"
#include "local_backend_messages.h"

#include "platform/log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>

namespace halvane {

// The authentication endpoints: sign-up, the token grants, sign-out, recovery and the provider page.

using namespace local_backend;

namespace {

// A client refused for load or for its failures is not read again for this long.
constexpr double refusedClientRest = 1.0;

// The hosted service's answer to a client over its rate limits.
HttpResponse tooManyRequests(qint64 retryAfterSeconds) {
    // Retry-After is at least 1, so a computed wait of 0 or less still tells the client to pause a
    // second, and the rest leaves its connection unread for the same second.
    HttpResponse response =
        authError(429, QStringLiteral("over_request_rate_limit"), QStringLiteral("Request rate limit reached"));
    response.setHeader("Retry-After", QByteArray::number(std::max<qint64>(1, retryAfterSeconds)));
    response.restSeconds = refusedClientRest;
    return response;
}

HttpResponse invalidCredentials() {
    return authError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
}

HttpResponse badJson() {
    return authError(400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON"));
}

// The successor of a refresh token is kept only sealed with that token: whoever presents the used token can read
// it, a copy of the database cannot.
QByteArray sealedWith(const QByteArray &data, const QByteArray &key) {
    // The key stream is the 64-byte SHA-512 of a fixed prefix plus the key, so at most 64 bytes
    // can be sealed and longer data yields an empty array. Because the operation is XOR, the same
    // call both seals and unseals. A 32-byte token in base64url is 43 or 44 characters, which
    // fits.
    const QByteArray stream = QCryptographicHash::hash("halvane refresh successor " + key, QCryptographicHash::Sha512);
    if (data.size() > stream.size())
        return {};
    QByteArray out = data;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ stream[i]);
    return out;
}

QByteArray randomToken(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    // The bytes come from the system generator. Base64url turns them into text from the URL-safe
    // alphabet, fit for JSON, forms and queries.
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return AccessTokenSigner::base64Url(data);
}

// Refresh tokens and sign-in codes are kept only as hashes: a copy of the database signs nobody in.
QByteArray storedHash(const QByteArray &secret) {
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
}

QString normalizedEmail(const QString &email) {
    return email.trimmed().toLower();
}

bool plausibleEmail(const QString &email) {
    // This is only a shape check: exactly one '@', neither first nor last, no blank, and at most
    // 254 characters. 'a@b' passes, while '@b', 'a@' and 'a@b@c' fail.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 && email.size() <= 254 &&
           !email.contains(QLatin1Char(' '));
}

QString pkceChallengeOf(const QString &verifier) {
    // The PKCE S256 transform is the base64url of the SHA-256 of the verifier's UTF-8 bytes.
    // pkceGrant compares the result with the challenge saved alongside the sign-in code.
    return QString::fromLatin1(
        AccessTokenSigner::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

// The parameters of one browser sign-in, carried from the authorize page to its form's answer.
struct AuthorizeFlow {
    QString redirectTo;
    QString codeChallenge;
    QString state;
};

// Without a redirect address the sign-in ends at the site address; without a code challenge it is the implicit
// flow, whose tokens go in the redirect's fragment.
std::optional<AuthorizeFlow> authorizeFlow(const QUrlQuery &query, const QString &siteUrl, QString *error) {
    // Values are fully decoded, so percent escapes in the query or form are resolved before the
    // checks below.
    const auto get = [&](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (get("provider") != QStringLiteral("google")) {
        *error = QStringLiteral("Unsupported provider: provider is not enabled");
        return std::nullopt;
    }
    AuthorizeFlow flow{get("redirect_to"), get("code_challenge"), get("state")};
    if (flow.redirectTo.isEmpty())
        flow.redirectTo = siteUrl;
    // Only addresses in the app's own scheme, or exactly the site address, are accepted, so this
    // flow cannot send a code or tokens to any other web address.
    if (!flow.redirectTo.startsWith(QStringLiteral("halvane://")) && flow.redirectTo != siteUrl) {
        *error = QStringLiteral("redirect_to must be a halvane:// address");
        return std::nullopt;
    }
    const QString method = get("code_challenge_method");
    // Both being absent means the implicit flow. A method without a challenge fails the next check
    // because the empty challenge is under 43 characters; a challenge without a method fails
    // because the empty method is not s256.
    if (flow.codeChallenge.isEmpty() && method.isEmpty())
        return flow;
    if (flow.codeChallenge.size() < 43 || flow.codeChallenge.size() > 128 ||
        method.compare(QStringLiteral("s256"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("A code_challenge with code_challenge_method s256 is required");
        return std::nullopt;
    }
    return flow;
}

// Asks for the address rather than listing accounts: the page is open to anyone who can reach the port.
QByteArray authorizeHtml(const AuthorizeFlow &flow, const QString &email, const QString &notice) {
    // Every value written into an attribute or the notice is HTML-escaped, because the address,
    // redirect and state all come straight from the request.
    const auto attr = [](const QString &v) { return v.toHtmlEscaped(); };
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in - Halvane local backend</title>"
        "<style>body{font-family:sans-serif;max-width:28em;margin:3em auto}label{display:block;margin:.6em 0}"
        "input[type=email],input[type=password]{display:block;width:100%;margin-top:.2em}.notice{color:#b00}</style>"
        "</head><body><h1>Sign in</h1>"
        "<p>This local page stands in for Google sign-in. Use the e-mail address and password of an account made "
        "in Halvane.</p>");
    if (!notice.isEmpty())
        html += QStringLiteral("<p class=\"notice\">") + notice.toHtmlEscaped() + QStringLiteral("</p>");
    html += QStringLiteral("<form method=\"post\" action=\"/auth/v1/authorize\">"
                           "<label>E-mail address <input type=\"email\" name=\"email\" value=\"") +
            attr(email) +
            QStringLiteral("\" autocomplete=\"username\" required autofocus></label>"
                           "<label>Password <input type=\"password\" name=\"password\" "
                           "autocomplete=\"current-password\" required></label>");
    // The hidden fields carry the flow into the POST, where authorizeFlow checks it again. The
    // challenge pair is written only when a challenge exists, so an implicit flow stays implicit.
    QList<QPair<QString, QString>> hidden = {{QStringLiteral("provider"), QStringLiteral("google")},
                                             {QStringLiteral("redirect_to"), flow.redirectTo},
                                             {QStringLiteral("state"), flow.state}};
    if (!flow.codeChallenge.isEmpty())
        hidden += {{QStringLiteral("code_challenge"), flow.codeChallenge},
                   {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    for (const auto &[name, value] : hidden)
        html += QStringLiteral("<input type=\"hidden\" name=\"") + name + QStringLiteral("\" value=\"") + attr(value) +
                QStringLiteral("\">");
    html += QStringLiteral("<button type=\"submit\">Continue</button></form></body></html>");
    return html.toUtf8();
}

HttpResponse htmlPage(const QByteArray &html, int status = 200) {
    HttpResponse response = HttpResponse::withBody(QByteArrayLiteral("text/html; charset=utf-8"), html, status);
    // The policy allows no scripts and no outside resources, only the inline style block. The
    // other headers keep the page out of frames, keep its address, with state and challenge, out
    // of Referer headers, and keep it out of caches.
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cache-Control", "no-store");
    return response;
}

// Form bodies encode blanks as '+', which QUrlQuery leaves alone.
QUrlQuery formBody(const QByteArray &body) {
    QByteArray text = body;
    // A plus sign typed by the user arrives form-encoded as %2B and survives. Only blanks encoded
    // as '+' become %20, which QUrlQuery then decodes to a space.
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

} // namespace

// The public user record carries no password hash. Its fixed audience and role match the claims
// placed in access tokens.
QJsonObject LocalBackendServer::userJson(const LocalBackendStore::User &user) const {
    return {
        {QStringLiteral("id"), user.id},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("created_at"), QDateTime::fromSecsSinceEpoch(user.createdAt, Qt::UTC).toString(Qt::ISODate)}};
}

QJsonObject LocalBackendServer::issueSession(const LocalBackendStore::User &user, const QString &sessionId) {
    // The raw token goes to the caller inside the session answer; the store receives only its
    // hash, with the user and session it belongs to.
    const QByteArray refreshToken = randomToken(32);
    m_store.addRefreshToken(storedHash(refreshToken), {user.id, sessionId}, nowSeconds());
    return sessionJson(user, sessionId, refreshToken);
}

// Builds the answer without storing anything, which lets refreshGrant resend an already issued
// refresh token. The access token is signed afresh on each call, with expires_at = now +
// accessTokenLifetime: for example, now 1000 and a lifetime of 3600 give 4600.
QJsonObject LocalBackendServer::sessionJson(const LocalBackendStore::User &user, const QString &sessionId,
                                            const QByteArray &refreshToken) {
    const qint64 now = nowSeconds();
    const qint64 expiresAt = now + accessTokenLifetime;
    // Its own identifier makes every access token new, even two issued within the same second.
    const QByteArray accessToken =
        m_signer->sign({{QStringLiteral("sub"), user.id},
                        {QStringLiteral("email"), user.email},
                        {QStringLiteral("role"), QStringLiteral("authenticated")},
                        {QStringLiteral("aud"), QStringLiteral("authenticated")},
                        {QStringLiteral("session_id"), sessionId},
                        {QStringLiteral("jti"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("iat"), now},
                        {QStringLiteral("exp"), expiresAt}});
    return {{QStringLiteral("access_token"), QString::fromLatin1(accessToken)},
            {QStringLiteral("token_type"), QStringLiteral("bearer")},
            {QStringLiteral("expires_in"), accessTokenLifetime},
            {QStringLiteral("expires_at"), expiresAt},
            {QStringLiteral("refresh_token"), QString::fromLatin1(refreshToken)},
            {QStringLiteral("user"), userJson(user)}};
}

// Creates the session row under a fresh UUID, then issues that session's first refresh token and
// access token.
QJsonObject LocalBackendServer::startSession(const LocalBackendStore::User &user) {
    const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.createSession(sessionId, user.id, nowSeconds());
    return issueSession(user, sessionId);
}

void LocalBackendServer::signUp(const HttpRequest &request, const HttpResponder &responder) {
    if (auto denied = checkApiKey(request))
        return responder.send(std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return responder.send(badJson());
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    const QString password = body->value(QStringLiteral("password")).toString();
    if (!plausibleEmail(email))
        return responder.send(authError(400, QStringLiteral("validation_failed"),
                                        QStringLiteral("Unable to validate email address: invalid format")));
    // Length counts the UTF-16 code units of the QString, so 'abcdef' is the shortest password
    // accepted.
    if (password.size() < 6)
        return responder.send(authError(
            422, QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters."),
            {{QStringLiteral("weak_password"), QJsonObject{{QStringLiteral("reasons"), QJsonArray{"length"}}}}}));
    const auto userExists = [] {
        return authError(422, QStringLiteral("user_already_exists"), QStringLiteral("User already registered"));
    };
    // This lookup refuses a known address before any hashing. The insert below can still report a
    // duplicate if the same address was registered while this password was being hashed.
    if (m_store.userByEmail(email))
        return responder.send(userExists());
    const int iterations = m_options.passwordIterations;
    // The work callback fills the hash and the finish callback reads it; the shared pointer keeps
    // it alive between the two.
    auto hash = std::make_shared<QString>();
    // After the sign-ins of accounts with few failures: a flood of new accounts does not keep their owners out.
    const SignInTriage::Place place = SignInTriage::signUp();
    // When the gate refuses the work, the answer is a 429 with Retry-After 1 and no account is
    // created.
    runPasswordWork(
        place.lane, place.rank, false, responder,
        [password, iterations, hash] { *hash = PasswordHasher::hash(password, iterations); },
        [this, email, userExists, hash] {
            const LocalBackendStore::User user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, *hash,
                                               nowSeconds()};
            // Duplicate covers the race noted above and Failed means the store could not write;
            // neither starts a session.
            switch (m_store.insertUser(user)) {
            case LocalBackendStore::InsertResult::Inserted:
                break;
            case LocalBackendStore::InsertResult::Duplicate:
                return userExists();
            case LocalBackendStore::InsertResult::Failed:
                return authError(500, QStringLiteral("unexpected_failure"),
                                 QStringLiteral("Database error saving new user"));
            }
            Log::line(QStringLiteral("👤 Signed up user ") + user.id);
            return json(startSession(user));
        },
        [] { return tooManyRequests(1); });
}

// Turns the three callbacks into a gate job. work does the expensive part, answer sends finish()'s
// response, and refuse sends busy()'s. Both senders hold a copy of the responder, so it outlives
// this call. timedOnly selects submitTimedOnly, which checkPassword uses for addresses without an
// account.
void LocalBackendServer::runPasswordWork(PasswordCheckGate::Lane lane, int rank, bool timedOnly,
                                         const HttpResponder &responder, std::function<void()> work,
                                         std::function<HttpResponse()> finish, std::function<HttpResponse()> busy) {
    auto answer = [responder, finish = std::move(finish)] { responder.send(finish()); };
    auto refuse = [responder, busy = std::move(busy)] { responder.send(busy()); };
    // The optional beforePasswordWork hook runs immediately before the work, inside the same job.
    if (m_options.beforePasswordWork)
        work = [before = m_options.beforePasswordWork, work = std::move(work)] {
            before();
            work();
        };
    if (timedOnly)
        m_gate->submitTimedOnly(lane, rank, std::move(work), std::move(answer), std::move(refuse));
    else
        m_gate->submit(lane, rank, std::move(work), std::move(answer), std::move(refuse));
    // Until this answer is out, nothing more of the client's is read: one connection has one check at a time.
    responder.holdFurtherRequests();
}

void LocalBackendServer::token(const HttpRequest &request, const HttpResponder &responder) {
    if (auto denied = checkApiKey(request))
        return responder.send(std::move(*denied));
    const auto body = jsonObjectBody(request);
    if (!body)
        return responder.send(badJson());
    // The grant type is read from the query string, not the body; any other value, including none,
    // is refused as unsupported.
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == QStringLiteral("password"))
        return passwordGrant(request, *body, responder);
    if (grant == QStringLiteral("refresh_token"))
        return responder.send(refreshGrant(*body));
    if (grant == QStringLiteral("pkce"))
        return responder.send(pkceGrant(*body));
    return responder.send(
        authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported grant type")));
}

void LocalBackendServer::checkPassword(const HttpRequest &request, const QString &email, const QString &password,
                                       const HttpResponder &responder, std::function<HttpResponse()> wrong,
                                       std::function<HttpResponse(const LocalBackendStore::User &)> right,
                                       std::function<HttpResponse(qint64)> limited) {
    // An empty password is refused at once, before the limiter or the triage see it, so it costs
    // no hashing and records no failure.
    if (password.isEmpty())
        return responder.send(wrong());
    const QString key = normalizedEmail(email);
    const QString address = request.peer.toString();
    const quint64 connection = request.connectionId;
    // A client already over its limit is refused before the account lookup, and its connection is
    // still marked for this address, as it would be after a failure.
    if (const qint64 wait = m_limiter.retryAfter(address, key); wait > 0) {
        m_triage.markConnection(connection, key);
        return responder.send(limited(wait));
    }
    const auto user = m_store.userByEmail(key);
    auto matches = std::make_shared<bool>(false);
    // The place depends on the connection, the address and that address's recent failure count.
    // signInPlaced, when set, is told the lane and rank chosen.
    const SignInTriage::Place place = m_triage.signIn(connection, key, m_limiter.recentFailures(key));
    if (m_options.signInPlaced)
        m_options.signInPlaced(place.lane, place.rank);
    // An address without an account is refused as late as a wrong password would be, but without the hashing:
    // a flood of made-up addresses takes no thread from the accounts that exist.
    const QString stored = user ? user->passwordHash : m_unknownUserHash;
    runPasswordWork(
        place.lane, place.rank, !user, responder,
        [password, stored, matches] { *matches = PasswordHasher::verify(password, stored); },
        [this, user, key, address, connection, matches, wrong = std::move(wrong), right = std::move(right)] {
            m_triage.settle(key);
            // A match against m_unknownUserHash still ends as a failure here, because there is no
            // user to sign in.
            if (*matches && user)
                return right(*user);
            // Only verifications that ran and failed are recorded, for both the peer address and
            // the account address; a refusal for load goes through the busy path and records
            // nothing.
            m_limiter.recordFailure(address, key);
            m_triage.markConnection(connection, key);
            return wrong();
        },
        [this, connection, key, limited] {
            // When the request is refused for load, the triage entry is settled just as on
            // completion, and the client is told to retry after 1 second.
            m_triage.settle(key);
            m_triage.markConnection(connection, key);
            return limited(1);
        });
}

void LocalBackendServer::passwordGrant(const HttpRequest &request, const QJsonObject &body,
                                       const HttpResponder &responder) {
    // A match starts a new session, a miss answers invalid_credentials, and a limit answers 429
    // with the limiter's wait.
    checkPassword(
        request, body.value(QStringLiteral("email")).toString(), body.value(QStringLiteral("password")).toString(),
        responder, invalidCredentials,
        [this](const LocalBackendStore::User &user) {
            Log::line(QStringLiteral("🔑 Signed in user ") + user.id);
            return json(startSession(user));
        },
        tooManyRequests);
}

HttpResponse LocalBackendServer::refreshGrant(const QJsonObject &body) {
    // A missing or non-string refresh_token becomes empty and is refused before the store is
    // touched.
    const QByteArray token = body.value(QStringLiteral("refresh_token")).toString().toUtf8();
    const auto notFound = [] {
        return authError(400, QStringLiteral("refresh_token_not_found"),
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    };
    if (token.isEmpty())
        return notFound();
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    // The store looks the token up by hash and marks it used in the same step. It returns the
    // owner and, for a token already used, the time of that use and the sealed successor.
    const LocalBackendStore::RefreshUse use = m_store.consumeRefreshToken(storedHash(token), nowMs);
    switch (use.outcome) {
    case LocalBackendStore::RefreshUse::Outcome::NotFound:
        return notFound();
    case LocalBackendStore::RefreshUse::Outcome::AlreadyUsed:
        // Shortly after its use, a client retrying a lost answer gets the token that replaced it, as long as that
        // one has not been used in turn.
        if (nowMs - use.usedAtMs < qint64(m_options.refreshTokenReuseIntervalSeconds) * 1000) {
            const QByteArray successor = sealedWith(use.successor, token);
            const auto user = m_store.userById(use.owner.userId);
            // The successor is unsealed with the presented token. It is resent only if the
            // unsealing produced something, its owner still exists and the successor is still
            // live. The answer carries that same refresh token with a newly signed access token,
            // and nothing new is stored.
            if (!successor.isEmpty() && user && m_store.isRefreshTokenLive(storedHash(successor)))
                return json(sessionJson(*user, use.owner.sessionId, successor));
        }
        // Otherwise a used token coming back means a copy is in other hands: every token issued after it, and
        // the session's access tokens, stop working.
        m_store.revokeSession(use.owner.sessionId);
        Log::line(QStringLiteral("⚠️ A used refresh token came back; its session was ended for user ") +
                  use.owner.userId);
        return authError(400, QStringLiteral("refresh_token_already_used"),
                         QStringLiteral("Invalid Refresh Token: Already Used"));
    case LocalBackendStore::RefreshUse::Outcome::Consumed:
        break;
    }
    // A consumed token whose user no longer exists gets the same answer as an unknown token.
    const auto user = m_store.userById(use.owner.userId);
    if (!user)
        return notFound();
    // issueSession runs first because the successor to record is the refresh token it has just
    // made; that token is stored under the consumed token's hash.
    const QJsonObject session = issueSession(*user, use.owner.sessionId);
    m_store.setRefreshSuccessor(
        storedHash(token), sealedWith(session.value(QStringLiteral("refresh_token")).toString().toLatin1(), token));
    return json(session);
}

HttpResponse LocalBackendServer::pkceGrant(const QJsonObject &body) {
    const QByteArray code = body.value(QStringLiteral("auth_code")).toString().toUtf8();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    const auto invalid = [] {
        return authError(400, QStringLiteral("flow_state_not_found"),
                         QStringLiteral("invalid flow state, no valid flow state found"));
    };
    if (code.isEmpty())
        return invalid();
    // The verifier's length is checked before the code is consumed, so a malformed verifier leaves
    // the code usable.
    if (verifier.size() < 43 || verifier.size() > 128)
        return authError(400, QStringLiteral("validation_failed"),
                         QStringLiteral("code verifier should be at least 43 characters and at most 128"));
    // Consumed before the check: a wrong verifier burns the code, so it cannot be guessed at.
    const auto stored = m_store.consumeAuthCode(storedHash(code), nowSeconds());
    if (!stored)
        return invalid();
    // The comparison uses constantTimeEquals. By this point the code is already spent, whatever
    // the result.
    if (!AccessTokenSigner::constantTimeEquals(pkceChallengeOf(verifier).toLatin1(), stored->codeChallenge.toLatin1()))
        return authError(400, QStringLiteral("bad_code_verifier"),
                         QStringLiteral("code challenge does not match previously saved code verifier"));
    // An account removed after the code was issued gets the same answer as a bad code.
    const auto user = m_store.userById(stored->userId);
    if (!user)
        return invalid();
    Log::line(QStringLiteral("🔑 Signed in user ") + user->id + QStringLiteral(" through the provider page"));
    return json(startSession(*user));
}

// Runs the API-key check, then token authentication. On either failure the refusal is written to
// *refusal and nothing is returned; BadToken is reported unless authenticate writes another
// reason.
std::optional<LocalBackendServer::Principal> LocalBackendServer::signedIn(const HttpRequest &request,
                                                                          HttpResponse *refusal) {
    if (auto denied = checkApiKey(request)) {
        *refusal = std::move(*denied);
        return std::nullopt;
    }
    AuthFailure failure = AuthFailure::BadToken;
    auto principal = authenticate(request, &failure);
    if (!principal)
        *refusal = authFailure(failure);
    return principal;
}

HttpResponse LocalBackendServer::user(const HttpRequest &request) {
    HttpResponse refusal;
    const auto principal = signedIn(request, &refusal);
    if (!principal)
        return refusal;
    const auto user = m_store.userById(principal->userId);
    // A valid token whose account is no longer in the store gets 403.
    if (!user)
        return authError(403, QStringLiteral("user_not_found"),
                         QStringLiteral("User from sub claim in JWT does not exist"));
    return json(userJson(*user));
}

HttpResponse LocalBackendServer::logout(const HttpRequest &request) {
    HttpResponse refusal;
    const auto principal = signedIn(request, &refusal);
    if (!principal)
        return refusal;
    // 'local' ends only this session, 'others' ends every session but this one, and an empty scope
    // or 'global' ends all of the user's sessions. Any other scope is refused before anything
    // changes.
    const QString scope = request.query.queryItemValue(QStringLiteral("scope"));
    if (scope == QStringLiteral("local")) {
        m_store.revokeSession(principal->sessionId);
    } else if (scope == QStringLiteral("others")) {
        m_store.revokeUserSessions(principal->userId, principal->sessionId);
    } else if (scope.isEmpty() || scope == QStringLiteral("global")) {
        m_store.revokeUserSessions(principal->userId);
    } else {
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported logout scope"));
    }
    Log::line(QStringLiteral("👋 Signed out user ") + principal->userId);
    return HttpResponse::empty(204);
}

HttpResponse LocalBackendServer::recover(const HttpRequest &request) {
    if (auto denied = checkApiKey(request))
        return std::move(*denied);
    const auto body = jsonObjectBody(request);
    if (!body)
        return badJson();
    const QString email = normalizedEmail(body->value(QStringLiteral("email")).toString());
    if (!plausibleEmail(email))
        return authError(400, QStringLiteral("validation_failed"),
                         QStringLiteral("Unable to validate email address: invalid format"));
    // The answer is the same whether or not the address has an account.
    if (m_store.userByEmail(email))
        Log::line(QStringLiteral("📧 Password reset requested: a reset mail would be sent to ") + email);
    else
        Log::line(QStringLiteral("📧 Password reset requested for an address without an account: no mail sent"));
    return json(QJsonObject());
}

HttpResponse LocalBackendServer::authorizePage(const HttpRequest &request) {
    // Opened by the system browser, which sends no API key; the PKCE verifier protects the result instead.
    QString error;
    // Invalid parameters get a JSON error rather than a page, and a valid flow opens the form with
    // no address and no notice.
    const auto flow = authorizeFlow(request.query, m_options.siteUrl, &error);
    if (!flow)
        return authError(400, QStringLiteral("validation_failed"), error);
    return htmlPage(authorizeHtml(*flow, QString(), QString()));
}

void LocalBackendServer::authorizeChoice(const HttpRequest &request, const HttpResponder &responder) {
    // The form is this page's own POST: its hidden fields rebuild the flow, which is validated
    // again exactly as if it came from the query.
    const QUrlQuery form = formBody(request.body);
    QString error;
    const auto flow = authorizeFlow(form, m_options.siteUrl, &error);
    if (!flow)
        return responder.send(authError(400, QStringLiteral("validation_failed"), error));
    const QString email = form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    // Both failure pages show the form again with the typed address kept and the password field
    // empty. A wrong password answers 401; a limit answers 429 with Retry-After, and the notice
    // shows at least 1 second.
    const auto wrong = [flow = *flow, email] {
        return htmlPage(authorizeHtml(flow, email, QStringLiteral("Wrong e-mail address or password.")), 401);
    };
    const auto limited = [flow = *flow, email](qint64 seconds) {
        HttpResponse page = htmlPage(
            authorizeHtml(
                flow, email,
                QStringLiteral("Too many attempts. Try again in %1 seconds.").arg(std::max<qint64>(1, seconds))),
            429);
        page.setHeader("Retry-After", QByteArray::number(std::max<qint64>(1, seconds)));
        page.restSeconds = refusedClientRest;
        return page;
    };
    checkPassword(
        request, email, form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), responder, wrong,
        [this, flow = *flow](const LocalBackendStore::User &user) {
            HttpResponse response = HttpResponse::empty(302);
            response.setHeader("Cache-Control", "no-store");
            if (flow.codeChallenge.isEmpty()) {
                // The implicit flow hands the session over in the fragment, which browsers do not send on.
                const QJsonObject session = startSession(user);
                QUrl target(flow.redirectTo);
                QUrlQuery fragment;
                // Each value is turned into text through QVariant and percent-encoded before going
                // into the fragment, so a lifetime of 3600 becomes '3600'.
                for (const char *key : {"access_token", "expires_at", "expires_in", "refresh_token", "token_type"})
                    fragment.addQueryItem(QLatin1String(key),
                                          QString::fromLatin1(QUrl::toPercentEncoding(
                                              session.value(QLatin1String(key)).toVariant().toString())));
                target.setFragment(fragment.toString(QUrl::FullyEncoded), QUrl::StrictMode);
                response.setHeader("Location", target.toEncoded());
                Log::line(QStringLiteral("🔑 Signed in user ") + user.id + QStringLiteral(" through the provider page"));
                return response;
            }
            // Only the code's hash is stored, with the user, the challenge and an expiry
            // authCodeLifetime seconds from now; the raw code leaves in the redirect.
            const QByteArray code = randomToken(24);
            m_store.addAuthCode(storedHash(code), {user.id, flow.codeChallenge}, nowSeconds() + authCodeLifetime);
            QUrl target(flow.redirectTo);
            // Any fragment on the redirect is dropped, and the code and state are appended to its
            // existing query. A redirect ending in cb?x=1 becomes cb?x=1&code=…&state=…, and one
            // without a query gets just ?code=….
            target.setFragment(QString());
            QByteArray query = target.query(QUrl::FullyEncoded).toLatin1();
            if (!query.isEmpty())
                query += '&';
            query += "code=" + QUrl::toPercentEncoding(QString::fromLatin1(code));
            // The state is returned only when one was sent, and it is percent-encoded so it cannot
            // add parameters of its own.
            if (!flow.state.isEmpty())
                query += "&state=" + QUrl::toPercentEncoding(flow.state);
            target.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
            response.setHeader("Location", target.toEncoded());
            return response;
        },
        limited);
}

} // namespace halvane
