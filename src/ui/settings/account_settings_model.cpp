/*
 * Holds the Account tab's state apart from its widgets. It derives the signed-in flag, the email
 * and the count of unsynced dives from AuthManager and the optional outbox. It also keeps the
 * alert flag and the last sign-out error, whose setters emit only on a real change. A sign-out
 * runs requestSignOut, which shows the alert, then confirmSignOut or cancelSignOut, which both
 * hide it.
 */
#include "ui/settings/account_settings_model.h"

#include "backend/auth_manager.h"
#include "backend/focus_session_outbox.h"

#include <QPointer>

#include <memory>

namespace halvane {

const QString AccountSettingsModel::signedInTitle = QStringLiteral("Signed In");
const QString AccountSettingsModel::noEmail = QStringLiteral("No email");
const QString AccountSettingsModel::syncNote = QStringLiteral("Your focus sessions will sync across devices");
const QString AccountSettingsModel::signOutTitle = QStringLiteral("Sign Out");
const QString AccountSettingsModel::alertTitle = QStringLiteral("Sign Out?");
const QString AccountSettingsModel::alertMessage =
    QStringLiteral("Signing out will remove the ability to use Reactive Focus and AI capabilities. Manual "
                   "configurations will still work.");

AccountSettingsModel::AccountSettingsModel(AuthManager &auth, QObject *parent) : QObject(parent), m_auth(auth) {
    // Any change in authentication is re-emitted so the view can rebuild. A sign-in clears a stale
    // error first, so the new panel starts without one.
    connect(&m_auth, &AuthManager::isAuthenticatedChanged, this, [this](bool signedIn) {
        if (signedIn)
            setSignOutError(QString()); // an old failure says nothing about the new session
        Q_EMIT showsSignedInChanged();
    });
    connect(&m_auth, &AuthManager::currentUserChanged, this, &AccountSettingsModel::showsSignedInChanged);
}

bool AccountSettingsModel::showsSignedIn() const {
    return m_auth.isAuthenticated() && m_auth.currentUser().has_value();
}

QString AccountSettingsModel::emailText() const {
    const auto user = m_auth.currentUser();
    // Falls back to noEmail both when there is no user and when the user has no email.
    return user && user->email ? *user->email : noEmail;
}

int AccountSettingsModel::unsyncedDives() const {
    const auto user = m_auth.currentUser();
    // Zero when no outbox was set or nobody is signed in, so the alert then shows only the fixed
    // message.
    return m_outbox && user ? m_outbox->pendingCountFor(user->id) : 0;
}

QString AccountSettingsModel::unsyncedNote(int dives) {
    // Picks singular or plural wording: 1 gives "1 dive has…", and 3 gives "3 dives have…".
    return dives == 1
               ? QStringLiteral("1 dive has not reached your account yet. It will not be sent once you sign out.")
               : QStringLiteral("%1 dives have not reached your account yet. They will not be sent once you "
                                "sign out.")
                     .arg(dives);
}

QString AccountSettingsModel::alertText() const {
    const int dives = unsyncedDives();
    // With 2 unsynced dives, for example, the text is the fixed message, a blank line, then the
    // plural note.
    return dives > 0 ? alertMessage + QStringLiteral("\n\n") + unsyncedNote(dives) : alertMessage;
}

void AccountSettingsModel::setShowSignOutAlert(bool shown) {
    // Unchanged values are skipped, so the view's showAlert is not run again for the same state.
    if (m_showSignOutAlert == shown)
        return;
    m_showSignOutAlert = shown;
    Q_EMIT showSignOutAlertChanged();
}

void AccountSettingsModel::setSignOutError(const QString &text) {
    if (m_signOutError == text)
        return;
    m_signOutError = text;
    Q_EMIT signOutErrorChanged();
}

void AccountSettingsModel::requestSignOut() {
    setShowSignOutAlert(true);
}

void AccountSettingsModel::cancelSignOut() {
    setShowSignOutAlert(false);
}

void AccountSettingsModel::confirmSignOut() {
    setShowSignOutAlert(false);
    // Cleared before the new attempt, so a message from an earlier failure never stands for this
    // one.
    setSignOutError(QString());
    // Only a message set by this sign-out is its failure (an older one may still stand). Each confirmation runs its
    // own sign-out; the tab may be gone when it ends.
    auto failed = std::make_shared<bool>(false);
    // The connection is kept in a shared pointer so the completion callback can cut it. The flag
    // then records only error changes made during this sign-out.
    auto watch = std::make_shared<QMetaObject::Connection>(
        connect(&m_auth, &AuthManager::errorMessageChanged, this,
                [this, failed] { *failed = m_auth.errorMessage().has_value(); }));
    // The QPointer covers the model being destroyed before sign-out ends. The watch is cut either
    // way, and an error is stored only if a message appeared during this attempt.
    m_auth.signOut([self = QPointer(this), failed, watch] {
        QObject::disconnect(*watch);
        if (self && *failed)
            self->setSignOutError(self->m_auth.errorMessage().value_or(QString()));
    });
}

} // namespace halvane
