#pragma once

#include "backend/backend_client.h"
#include "platform/shared_instance.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace halvane {

// The account: signed-in state against the backend and every account operation. Operations are asynchronous; each
// takes an optional completion that runs after its last state change. Published state changes on the main thread.
class AuthManager final : public QObject, public SharedInstance<AuthManager> {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(std::optional<halvane::BackendUser> currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isAwaitingBrowser READ isAwaitingBrowser NOTIFY isAwaitingBrowserChanged)
    // Signed in, but with no keyring to keep the session: it ends with this run. Cleared by signing out or by
    // acknowledging the notice that says so.
    Q_PROPERTY(
        bool showsSessionForThisRunNotice READ showsSessionForThisRunNotice NOTIFY sessionForThisRunNoticeChanged)
    // The start-up check for a stored session has answered (signed in or not): what waits for the keyring, or for a
    // refresh of the stored session, can go ahead.
    Q_PROPERTY(bool hasCheckedStoredSession READ hasCheckedStoredSession NOTIFY storedSessionChecked)

public:
    // One row of "focus_sessions", one per finished dive.
    struct FocusSessionRecord {
        QUuid id;
        QUuid user_id;
        QDateTime started_at;
        QDateTime ended_at;
        qint64 duration_seconds = 0;
        std::optional<QString> anchor_text;
        qint64 distractions_blocked = 0;
        QStringList blocked_apps;
        QStringList blocked_sites;
        qint64 tasks_completed = 0;
        qint64 tasks_total = 0;
        qint64 drift_count = 0;
        qint64 steps_completed = 0;
        qint64 total_steps = 0;

        bool operator==(const FocusSessionRecord &) const = default;
        QJsonObject toJson() const;
        // UTC with milliseconds and an explicit "Z", so no reader can take it for local time.
        static QString formatDate(const QDateTime &instant);
    };

    using Done = std::function<void()>;

    // Builds nothing itself: the client comes from the application (or a test). Checks for a stored session once,
    // from the event loop, after construction (or earlier, when asked through checkStoredSession()).
    explicit AuthManager(BackendClient &client, QObject *parent = nullptr);

    // Starts the start-up check for a stored session now rather than from the event loop, so the keyring's answer can
    // be on its way while the application builds its windows. Once per manager: later calls do nothing.
    void checkStoredSession();
    bool hasCheckedStoredSession() const { return m_storedSessionChecked; }

    bool isAuthenticated() const { return m_isAuthenticated; }
    std::optional<BackendUser> currentUser() const { return m_currentUser; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // The message tells what happened and what to do next rather than of a failure (a mail sent or not, a
    // confirmation asked for): the screen shows it as a notice, not in red.
    bool isNotice() const { return m_isNotice; }
    // What a successful reset request tells: the mail went out, or (with the local account server) why none did.
    static QString resetNotice(const BackendConfig &config);
    static const QString resetMailSentNotice;
    static const QString localResetNotice;
    static const QString confirmMailNotice;
    static const QString invalidCredentials;
    static const QString invalidCredentialsHelp;
    // The message for a refusal over too many attempts (HTTP 429): what happened, with the server's own words as
    // the cause, and when to try again from its Retry-After (local time, rounded up to the minute).
    static QString rateLimitMessage(const QString &serverText, std::optional<qint64> retryAfterSeconds,
                                    const QDateTime &now);
    // A Google sign-in is waiting for the browser to come back (until its callback, its time-out or a cancel).
    bool isAwaitingBrowser() const { return m_browserSignIns > 0; }
    bool showsSessionForThisRunNotice() const { return m_sessionNotice; }
    void acknowledgeSessionForThisRun();
    static const QString sessionForThisRunNotice;

    // The backend client, for the dive record upload.
    BackendClient &supabase() { return m_client; }

    void checkSession(Done done = {});
    void getAccessToken(std::function<void(std::optional<QString>)> done);
    void signInWithGoogle(Done done = {});
    // Gives up the Google sign-ins waiting for the browser: "Signing in..." ends without a message, and their
    // callbacks are no longer accepted. Nothing happens when none waits.
    void cancelSignInWithGoogle();
    void signUp(const QString &email, const QString &password, Done done = {});
    void signIn(const QString &email, const QString &password, Done done = {});
    void resetPassword(const QString &email, Done done = {});
    void signOut(Done done = {});
    void handleOAuthCallback(const QUrl &url, Done done = {});

    // A URL as it may be logged: without user info, query and fragment, which carry the sign-in result; and since a
    // callback can carry it anywhere ("…/callbackcode=…&state=…", "halvane://auth/CODE"), only a plain scheme and
    // the host and path of the app's own redirect are shown, any other host or path as "…".
    static QString loggableUrl(const QUrl &url);

signals:
    void isAuthenticatedChanged(bool isAuthenticated);
    void currentUserChanged();
    void isLoadingChanged(bool isLoading);
    void errorMessageChanged();
    void isAwaitingBrowserChanged();
    void sessionForThisRunNoticeChanged();
    // A sign-out of this user has begun; whatever else the server answers, the user's local session ends.
    void signingOut(const QUuid &user);
    // Once, after the start-up check has set isAuthenticated and currentUser.
    void storedSessionChecked();

private:
    void setAuthenticated(bool value);
    void setCurrentUser(std::optional<BackendUser> user);
    void setLoading(bool value);
    void setErrorMessage(std::optional<QString> message);
    void setNotice(const QString &message);
    void becomeSignedIn(const BackendUser &user);
    void refreshSessionNotice();
    // What the screen shows for a failed operation.
    QString failureMessage(const BackendError &error) const;

    BackendClient &m_client;
    bool m_isAuthenticated = false;
    std::optional<BackendUser> m_currentUser;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isNotice = false;
    int m_browserSignIns = 0;
    quint64 m_browserGeneration = 0; // bumped by a cancel: answers of earlier sign-ins change nothing
    bool m_sessionNotice = false;
    bool m_sessionNoticeAcknowledged = false;
    bool m_storedSessionCheckStarted = false;
    bool m_storedSessionChecked = false;
};

} // namespace halvane
