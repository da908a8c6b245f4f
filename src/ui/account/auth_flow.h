#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class AuthManager;

// The sign-in screen's rules without widgets: the typed texts, the two display switches, what each control shows
// and may do, and the busy row with its cancel. The account manager does every operation; `changed` says the
// screen should read everything again.
class AuthFlow final : public QObject {
    Q_OBJECT
public:
    explicit AuthFlow(AuthManager &auth, QObject *parent = nullptr);

    QString email() const { return m_email; }
    // Typing: a message about the last attempt no longer applies once the input changes.
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool isSignUp() const { return m_isSignUp; }
    bool showEmailForm() const { return m_showEmailForm; }

    // Both texts typed, exactly as typed (a blank counts).
    bool canSubmit() const { return !m_email.isEmpty() && !m_password.isEmpty(); }
    QString submitLabel() const;
    QString modeSwitchLabel() const;
    bool showsForgotPassword() const { return !m_isSignUp; }
    bool canResetPassword() const { return !m_email.isEmpty(); }

    std::optional<QString> message() const;
    // The message says what happened and what to do (a notice), rather than that something failed.
    bool messageIsNotice() const;
    bool showsBusyRow() const;
    static QString busyText() { return QStringLiteral("Signing in..."); }
    // While a Google sign-in waits for the browser, the busy row offers to give it up.
    bool showsCancel() const;
    static QString cancelText() { return QStringLiteral("Cancel"); }

    void signInWithGoogle();
    // Shows the e-mail form for good; a Google sign-in still waiting for the browser is given up, since the user
    // has chosen the other way in.
    void continueWithEmail();
    void toggleMode();
    // Signs in or creates the account with the texts as typed; a Google sign-in still waiting is given up.
    void submit();
    void resetPassword();
    void cancel();

Q_SIGNALS:
    void changed();

private:
    AuthManager &m_auth;
    QString m_email;
    QString m_password;
    bool m_isSignUp = false;
    bool m_showEmailForm = false;
    // The manager's message the user has corrected their input since; it comes back with the next attempt.
    std::optional<QString> m_dismissedMessage;
};

} // namespace halvane
