/*
 * Implements the account manager: most operations set loading, clear the message, call the backend
 * client, and in its answer update signed-in state, user, message and loading before running the
 * optional completion. Each answer that changes state captures a QPointer, so an answer arriving
 * after the manager is gone changes nothing and skips the completion. Setters emit their change
 * signal only when assignIfChanged reports a change. Google browser sign-ins are counted and
 * tagged with a generation that a cancel bumps, so answers to cancelled sign-ins only run their
 * completion. Focus-session records, rate-limit messages and loggable URLs are formatted here too.
 */
#include "backend/auth_manager.h"

#include "backend/published.h"
#include "platform/clock.h"
#include "platform/log.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace halvane {

namespace {
// Completions default to an empty std::function, and calling an empty one throws
// bad_function_call, so every completion goes through this check.
void finish(const AuthManager::Done &done) {
    if (done)
        done();
}
} // namespace

QString AuthManager::FocusSessionRecord::formatDate(const QDateTime &instant) {
    // Converted to UTC first, so a local-time instant is written as its UTC equivalent; "zzz"
    // always gives three millisecond digits.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QJsonObject AuthManager::FocusSessionRecord::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("user_id"), user_id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("started_at"), formatDate(started_at)},
        {QStringLiteral("ended_at"), formatDate(ended_at)},
        {QStringLiteral("duration_seconds"), duration_seconds},
        {QStringLiteral("distractions_blocked"), distractions_blocked},
        {QStringLiteral("blocked_apps"), QJsonArray::fromStringList(blocked_apps)},
        {QStringLiteral("blocked_sites"), QJsonArray::fromStringList(blocked_sites)},
        {QStringLiteral("tasks_completed"), tasks_completed},
        {QStringLiteral("tasks_total"), tasks_total},
        {QStringLiteral("drift_count"), drift_count},
        {QStringLiteral("steps_completed"), steps_completed},
        {QStringLiteral("total_steps"), total_steps},
    };
    // With no anchor the key is left out entirely rather than written as null.
    if (anchor_text)
        object.insert(QStringLiteral("anchor_text"), *anchor_text);
    return object;
}

const QString AuthManager::sessionForThisRunNotice =
    QStringLiteral("No keyring is available: you stay signed in only until Halvane quits.");

AuthManager::AuthManager(BackendClient &client, QObject *parent) : QObject(parent), m_client(client) {
    // Said once a run: after the first sign-in that could not be kept.
    connect(&client, &BackendClient::sessionKeptForThisRunOnly, this, &AuthManager::refreshSessionNotice);
    // Signing out ends the notice, but m_sessionNoticeAcknowledged is kept, so a later sign-in in
    // the same run can still raise it only if it was never acknowledged.
    connect(this, &AuthManager::isAuthenticatedChanged, this, [this](bool signedIn) {
        if (!signedIn && m_sessionNotice) {
            m_sessionNotice = false;
            Q_EMIT sessionForThisRunNoticeChanged();
        }
    });
    // Queued, so the check runs after the constructor returns and the owner has connected its
    // signals; an earlier direct call to checkStoredSession() turns this one into a no-op.
    QMetaObject::invokeMethod(
        this, [this] { checkStoredSession(); }, Qt::QueuedConnection);
}

void AuthManager::checkStoredSession() {
    // std::exchange returns the old flag: the first call sees false and goes on, every later call
    // returns here.
    if (std::exchange(m_storedSessionCheckStarted, true))
        return;
    // checkSession has already set isAuthenticated and currentUser when this runs, which is what
    // storedSessionChecked promises its listeners.
    checkSession([self = QPointer(this)] {
        if (!self)
            return;
        self->m_storedSessionChecked = true;
        Q_EMIT self->storedSessionChecked();
    });
}

void AuthManager::acknowledgeSessionForThisRun() {
    // Kept for the manager's life: refreshSessionNotice tests it, so the notice is never raised
    // again after an acknowledgement.
    m_sessionNoticeAcknowledged = true;
    if (m_sessionNotice) {
        m_sessionNotice = false;
        Q_EMIT sessionForThisRunNoticeChanged();
    }
}

// Only scheme, host and path are ever appended, so user info, port, query and fragment never reach
// the result.
QString AuthManager::loggableUrl(const QUrl &url) {
    // Letters, digits and "-._~": no "=", "&", "?", "#", "@", ":", ";" or escape can pass.
    const auto plain = [](const QString &part) {
        return std::all_of(part.cbegin(), part.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                   c == u'.' || c == u'_' || c == u'~';
        });
    };
    const QString cut = QStringLiteral("…");
    const QString scheme = url.scheme();
    // A scheme with any other character, such as "+", yields just "…".
    if (!plain(scheme))
        return cut;
    QString shown = scheme + u':';
    // An invalid URL yields "scheme:…".
    if (!url.isValid()) // its parts cannot be told apart
        return shown + cut;
    // Only the host and path of our own redirect are shown: any other may carry a code or a token in it.
    const QUrl redirect(QString::fromLatin1(BackendClient::redirectURL));
    if (!url.authority().isEmpty()) {
        const QString host = url.host(QUrl::FullyEncoded);
        if (!host.isEmpty() && host != redirect.host())
            return shown + QStringLiteral("//") + cut;
        shown += QStringLiteral("//") + host;
    }
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() || path == redirect.path())
        return shown + path;
    return shown + (path.startsWith(u'/') ? QStringLiteral("/") : QString()) + cut;
}

void AuthManager::setAuthenticated(bool value) {
    if (assignIfChanged(m_isAuthenticated, value))
        emit isAuthenticatedChanged(value);
}

void AuthManager::setCurrentUser(std::optional<BackendUser> user) {
    if (assignIfChanged(m_currentUser, std::move(user)))
        emit currentUserChanged();
}

void AuthManager::setLoading(bool value) {
    if (assignIfChanged(m_isLoading, value))
        emit isLoadingChanged(value);
}

const QString AuthManager::resetMailSentNotice = QStringLiteral("Password reset email sent. Check your inbox.");
const QString AuthManager::localResetNotice =
    QStringLiteral("No email was sent: the account server on this computer sends no mail. Sign in, or create a new "
                   "account.");
const QString AuthManager::confirmMailNotice = QStringLiteral("Please check your email to confirm your account.");
const QString AuthManager::invalidCredentials = QStringLiteral("Invalid login credentials");
const QString AuthManager::invalidCredentialsHelp = QStringLiteral("Wrong email or password: try again.");

QString AuthManager::rateLimitMessage(const QString &serverText, std::optional<qint64> retryAfterSeconds,
                                      const QDateTime &now) {
    const QString what = QStringLiteral("The account server is turning attempts away for now (“%1”).")
                             .arg(serverText);
    // No Retry-After at all gives no time, only advice to wait.
    if (!retryAfterSeconds)
        return what + QStringLiteral(" Wait a little, then try again.");
    const qint64 seconds = *retryAfterSeconds;
    // A zero or negative wait means the limit has already passed.
    if (seconds <= 0)
        return what + QStringLiteral(" You can try again now.");
    // Up to a minute the exact count is shown, with "second" singular for 1.
    if (seconds <= 60)
        return what + (seconds == 1 ? QStringLiteral(" Try again in 1 second.")
                                    : QStringLiteral(" Try again in %1 seconds.").arg(seconds));
    // A clock time stays true while the message is shown; it is rounded up, so trying at it is never too early.
    QDateTime at = now.toLocalTime().addSecs(seconds);
    // Worked example: 90 seconds from 10:15:20.300 is 10:16:50.300; adding 10 seconds and removing
    // 300 ms gives 10:17:00.000, and (90 + 59) / 60 = 2 gives "Try again in 2 minutes, at 10:17".
    if (at.time().second() != 0 || at.time().msec() != 0)
        at = at.addSecs(60 - at.time().second()).addMSecs(-at.time().msec());
    const qint64 minutes = (seconds + 59) / 60;
    // From 120 minutes on, hours are rounded up too: 150 minutes gives (150 + 59) / 60 = 3 hours.
    const QString in = minutes < 120 ? QStringLiteral("%1 minutes").arg(minutes)
                                     : QStringLiteral("%1 hours").arg((minutes + 59) / 60);
    return what + QStringLiteral(" Try again in %1, at %2.").arg(in, at.toString(QStringLiteral("HH:mm")));
}

QString AuthManager::failureMessage(const BackendError &error) const {
    // Only HTTP 429 is reworded; any other failure shows the server's description unchanged.
    if (error.httpStatus == 429)
        return rateLimitMessage(error.description, error.retryAfterSeconds, m_client.clock().now());
    return error.description;
}

QString AuthManager::resetNotice(const BackendConfig &config) {
    // The local account server has no mail to send: say so, and what is left to do.
    return config.isLocal() ? localResetNotice : resetMailSentNotice;
}

void AuthManager::setErrorMessage(std::optional<QString> message) {
    // Emits also when only the kind changes (same text, notice to error), so the screen restyles
    // it.
    const bool wasNotice = std::exchange(m_isNotice, false);
    if (assignIfChanged(m_errorMessage, std::move(message)) || wasNotice)
        emit errorMessageChanged();
}

void AuthManager::setNotice(const QString &message) {
    // The mirror of setErrorMessage: emits when the text changes or when the message was an error
    // before.
    const bool wasNotice = std::exchange(m_isNotice, true);
    if (assignIfChanged(m_errorMessage, std::optional<QString>(message)) || !wasNotice)
        emit errorMessageChanged();
}

void AuthManager::becomeSignedIn(const BackendUser &user) {
    // The user is set before the authenticated flag, so listeners of isAuthenticatedChanged
    // already read the new user; the notice check comes last because it needs m_isAuthenticated.
    setCurrentUser(user);
    setAuthenticated(true);
    refreshSessionNotice();
}

void AuthManager::refreshSessionNotice() {
    // Raised only once while signed in, only for a session the client keeps just for this run, and
    // never after an acknowledgement.
    if (m_isAuthenticated && m_client.sessionIsForThisRunOnly() && !m_sessionNoticeAcknowledged && !m_sessionNotice) {
        m_sessionNotice = true;
        Q_EMIT sessionForThisRunNoticeChanged();
    }
}

void AuthManager::checkSession(Done done) {
    m_client.currentSession([self = QPointer(this), done = std::move(done)](BackendResult<BackendSession> result) {
        if (!self)
            return;
        if (result.ok()) {
            self->becomeSignedIn(result.value->user);
        } else {
            // A failed check signs out locally but sets no message and leaves loading alone.
            self->setAuthenticated(false);
            self->setCurrentUser(std::nullopt);
        }
        finish(done);
    });
}

void AuthManager::getAccessToken(std::function<void(std::optional<QString>)> done) {
    // Touches no manager state, so no QPointer is needed; done is called directly and must be set,
    // receiving nullopt on failure.
    m_client.currentSession([done = std::move(done)](BackendResult<BackendSession> result) {
        if (result.ok()) {
            done(result.value->accessToken);
            return;
        }
        Log::line(QStringLiteral("❌ Failed to get access token: ") + result.error.description);
        done(std::nullopt);
    });
}

void AuthManager::signInWithGoogle(Done done) {
    setLoading(true);
    setErrorMessage(std::nullopt);
    // The counter allows several waiting sign-ins; isAwaitingBrowser changes only on 0 to 1 here
    // and 1 to 0 below.
    if (m_browserSignIns++ == 0)
        emit isAwaitingBrowserChanged();
    const quint64 generation = m_browserGeneration;
    m_client.signInWithOAuth(QStringLiteral("google"), [self = QPointer(this), generation, done = std::move(done)](
                                                           BackendResult<BackendSession> result) mutable {
        if (!self)
            return;
        // The cancel has already zeroed the counter and cleared loading, so this answer must not
        // decrement it.
        if (generation != self->m_browserGeneration) {
            finish(done); // cancelled: the screen has moved on
            return;
        }
        if (--self->m_browserSignIns == 0)
            emit self->isAwaitingBrowserChanged();
        if (!result.ok()) {
            self->setErrorMessage(result.error.description);
            self->setLoading(false);
            finish(done);
            return;
        }
        // The OAuth answer alone does not set the user: the session check does, and loading stays
        // on until it has answered.
        self->checkSession([self, done = std::move(done)] {
            if (self)
                self->setLoading(false);
            finish(done);
        });
    });
}

void AuthManager::cancelSignInWithGoogle() {
    if (m_browserSignIns == 0)
        return;
    // Bumping the generation makes every answer still in flight take the cancelled branch.
    ++m_browserGeneration;
    m_browserSignIns = 0;
    Log::line(QStringLiteral("🔗 Google sign-in cancelled"));
    m_client.cancelBrowserSignIns();
    setLoading(false);
    emit isAwaitingBrowserChanged();
}

void AuthManager::signUp(const QString &email, const QString &password, Done done) {
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_client.signUp(email, password,
                    [self = QPointer(this), done = std::move(done)](BackendResult<SignUpOutcome> result) {
                        if (!self)
                            return;
                        if (!result.ok()) {
                            self->setErrorMessage(self->failureMessage(result.error));
                        } else if (result.value->session) {
                            self->becomeSignedIn(result.value->session->user);
                        } else {
                            self->setNotice(confirmMailNotice);
                        }
                        self->setLoading(false);
                        finish(done);
                    });
}

void AuthManager::signIn(const QString &email, const QString &password, Done done) {
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_client.signIn(
        email, password, [self = QPointer(this), done = std::move(done)](BackendResult<BackendSession> result) {
            if (!self)
                return;
            if (result.ok()) {
                self->becomeSignedIn(result.value->user);
            } else {
                // The service's words alone leave the user guessing what to try next.
                self->setErrorMessage(result.error.description == invalidCredentials ? invalidCredentialsHelp
                                                                                     : self->failureMessage(result.error));
            }
            self->setLoading(false);
            finish(done);
        });
}

void AuthManager::resetPassword(const QString &email, Done done) {
    setLoading(true);
    setErrorMessage(std::nullopt);
    m_client.resetPasswordForEmail(email, [self = QPointer(this), done = std::move(done)](BackendDone result) {
        if (!self)
            return;
        if (!result.ok())
            self->setErrorMessage(self->failureMessage(result.error));
        else
            self->setNotice(resetNotice(self->m_client.config()));
        self->setLoading(false);
        finish(done);
    });
}

void AuthManager::signOut(Done done) {
    // Emitted before the request, and only when a user is known, so listeners act on the user
    // while they can still tell who it is.
    if (m_currentUser)
        Q_EMIT signingOut(m_currentUser->id);
    m_client.signOut([self = QPointer(this), done = std::move(done)](BackendDone result) {
        if (!self)
            return;
        // The client has dropped the local session either way; a server-side failure is still reported.
        self->setCurrentUser(std::nullopt);
        self->setAuthenticated(false);
        // Loading is never touched by sign-out; a server failure is shown only after the local
        // state has been cleared.
        if (!result.ok())
            self->setErrorMessage(result.error.description);
        finish(done);
    });
}

void AuthManager::handleOAuthCallback(const QUrl &url, Done done) {
    // The raw URL can carry the sign-in code, so only loggableUrl's form is logged.
    Log::line(QStringLiteral("🔗 Processing OAuth callback URL: ") + loggableUrl(url));
    setLoading(true);
    m_client.sessionFromUrl(url, [self = QPointer(this), done = std::move(done)](BackendResult<BackendSession> result) {
        if (!self)
            return;
        if (result.ok()) {
            Log::line(QStringLiteral("✅ OAuth session established: ") +
                      result.value->user.id.toString(QUuid::WithoutBraces));
            self->becomeSignedIn(result.value->user);
        } else {
            // The log gets the full description while the screen shows the short one.
            Log::line(QStringLiteral("❌ OAuth callback error: ") + result.error.fullDescription);
            self->setErrorMessage(result.error.description);
        }
        self->setLoading(false);
        finish(done);
    });
}

} // namespace halvane
