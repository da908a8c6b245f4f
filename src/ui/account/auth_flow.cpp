/*
 * Keeps the sign-in form's typed texts and switches, passes each action to the account manager and
 * turns the manager's three change signals into one changed. The message shown is the manager's,
 * less any message the user has since typed over. Editing records the current message as
 * dismissed, and message() hides it until the manager clears its message.
 */
#include "ui/account/auth_flow.h"

#include "backend/auth_manager.h"

namespace halvane {

AuthFlow::AuthFlow(AuthManager &auth, QObject *parent) : QObject(parent), m_auth(auth) {
    connect(&m_auth, &AuthManager::errorMessageChanged, this, [this] {
        // Cleared at the start of every attempt: a new message shows again, even the same words.
        if (!m_auth.errorMessage())
            m_dismissedMessage.reset();
        Q_EMIT changed();
    });
    connect(&m_auth, &AuthManager::isLoadingChanged, this, &AuthFlow::changed);
    connect(&m_auth, &AuthManager::isAwaitingBrowserChanged, this, &AuthFlow::changed);
}

void AuthFlow::setEmail(const QString &email) {
    if (email == m_email)
        return;
    m_email = email;
    // For example, after "Wrong password" the next keystroke hides it; a new attempt clears the
    // message, which resets this, so the same words show again.
    m_dismissedMessage = m_auth.errorMessage();
    Q_EMIT changed();
}

void AuthFlow::setPassword(const QString &password) {
    if (password == m_password)
        return;
    m_password = password;
    m_dismissedMessage = m_auth.errorMessage();
    Q_EMIT changed();
}

QString AuthFlow::submitLabel() const {
    return m_isSignUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In");
}

QString AuthFlow::modeSwitchLabel() const {
    return m_isSignUp ? QStringLiteral("Already have an account?") : QStringLiteral("Create account");
}

std::optional<QString> AuthFlow::message() const {
    const std::optional<QString> message = m_auth.errorMessage();
    return message && message != m_dismissedMessage ? message : std::nullopt;
}

bool AuthFlow::messageIsNotice() const {
    return m_auth.isNotice();
}

bool AuthFlow::showsBusyRow() const {
    return m_auth.isLoading();
}

bool AuthFlow::showsCancel() const {
    return m_auth.isLoading() && m_auth.isAwaitingBrowser();
}

void AuthFlow::signInWithGoogle() {
    m_auth.signInWithGoogle();
}

void AuthFlow::continueWithEmail() {
    // Runs even when the form is already shown, so a second press still gives up a waiting Google
    // sign-in.
    m_auth.cancelSignInWithGoogle();
    if (m_showEmailForm)
        return;
    m_showEmailForm = true;
    Q_EMIT changed();
}

void AuthFlow::toggleMode() {
    m_isSignUp = !m_isSignUp;
    Q_EMIT changed();
}

void AuthFlow::submit() {
    // Refuses an empty e-mail or password whoever calls, the Return key included.
    if (!canSubmit())
        return;
    m_auth.cancelSignInWithGoogle();
    if (m_isSignUp)
        m_auth.signUp(m_email, m_password);
    else
        m_auth.signIn(m_email, m_password);
}

void AuthFlow::resetPassword() {
    if (canResetPassword())
        m_auth.resetPassword(m_email);
}

void AuthFlow::cancel() {
    m_auth.cancelSignInWithGoogle();
}

} // namespace halvane
