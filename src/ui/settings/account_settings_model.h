#pragma once

#include <QObject>
#include <QString>

namespace halvane {

class AuthManager;
class FocusSessionOutbox;

// The Account tab without pixels: which content shows, the identity texts, the sign-out confirmation and what a
// failed sign-out left in the account manager.
class AccountSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsSignedIn READ showsSignedIn NOTIFY showsSignedInChanged)
    Q_PROPERTY(bool showSignOutAlert READ showSignOutAlert NOTIFY showSignOutAlertChanged)
public:
    static const QString signedInTitle;
    static const QString noEmail;
    static const QString syncNote;
    static const QString signOutTitle;
    static const QString alertTitle;
    static const QString alertMessage;

    explicit AccountSettingsModel(AuthManager &auth, QObject *parent = nullptr);

    // Where the signed-in account's dives wait to be sent; the confirmation counts them.
    void setOutbox(FocusSessionOutbox *outbox) { m_outbox = outbox; }
    // The signed-in account's dives that have not reached it yet: a sign-out drops them.
    int unsyncedDives() const;
    // The confirmation's message: the fixed text, and what a sign-out now would drop when anything would.
    QString alertText() const;
    static QString unsyncedNote(int dives);

    AuthManager &auth() const { return m_auth; }
    // Signed-in content only with both the flag and a user record.
    bool showsSignedIn() const;
    QString emailText() const;

    bool showSignOutAlert() const { return m_showSignOutAlert; }
    // The sign-out button: asks first.
    void requestSignOut();
    void cancelSignOut();
    // "Sign Out" in the alert: the alert closes and the account manager signs out; a failure leaves its message.
    void confirmSignOut();
    // The account manager's message after the last sign-out failed; empty otherwise.
    const QString &signOutError() const { return m_signOutError; }

Q_SIGNALS:
    void showsSignedInChanged();
    void showSignOutAlertChanged();
    void signOutErrorChanged();

private:
    void setShowSignOutAlert(bool shown);
    void setSignOutError(const QString &text);

    AuthManager &m_auth;
    FocusSessionOutbox *m_outbox = nullptr;
    bool m_showSignOutAlert = false;
    QString m_signOutError;
};

} // namespace halvane
