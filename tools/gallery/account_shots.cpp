#include "gallery.h"
#include "gallery_environment.h"
#include "support/signed_in_account.h"
#include "ui/account/auth_view.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using halvane::AuthView;
using halvane::gallery::Environment;

// The sign-in screen with its e-mail form open and typed in, at the main window's smallest size.
AuthView *emailForm(Environment &env, bool signUp) {
    auto &account = env.make<halvane::test::SignedInAccount>(env.clock(), env.scheduler(), false);
    auto *view = new AuthView(account.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
    if (signUp)
        view->findChild<QAbstractButton *>(QStringLiteral("modeSwitchButton"))->click();
    view->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("diver@example.org"));
    view->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("correct horse"));
    return view;
}

// The sign-in screen waiting for the browser after "Sign in with Google", with the busy row's cancel.
AuthView *waitingForBrowser(Environment &env) {
    auto &account = env.make<halvane::test::SignedInAccount>(env.clock(), env.scheduler(), false);
    account.client.setUrlOpener([](const QUrl &) { return true; });
    auto *view = new AuthView(account.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("googleButton"))->click();
    return view;
}

const halvane::gallery::Registrar shots{
    {QStringLiteral("account_sign_in_waiting_for_browser"),
     [](Environment &env) -> QWidget * { return waitingForBrowser(env); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_in_email_form"),
     [](Environment &env) -> QWidget * { return emailForm(env, false); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_up_email_form"),
     [](Environment &env) -> QWidget * { return emailForm(env, true); },
     {.size = QSize(360, 560)}},
};

} // namespace
