/*
 * Registers gallery shots of the account sign-in view, each reached by driving the view's own
 * buttons and fields by object name. Shots that need an answer from the account server build a
 * RefusingBackend, queue one scripted HTTP response, and only then create the view and submit.
 * After submitting, they pump the event loop until the auth manager reports a message or three
 * seconds pass. The e-mail-form and browser-wait shots use a SignedInAccount instead and never
 * reach the server. All account objects come from env.make, and each view is bound to the returned
 * auth manager.
 */
#include "backend/auth_manager.h"
#include "backend/backend_client.h"
#include "gallery.h"
#include "gallery_environment.h"
#include "keyboard_focus.h"
#include "support/in_memory_secret_store.h"
#include "support/scripted_http_server.h"
#include "support/signed_in_account.h"
#include "ui/account/auth_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>

namespace {

using halvane::AuthView;
using halvane::gallery::Environment;

// The sign-in screen with its e-mail form open and typed in, at the main window's smallest size.
AuthView *emailForm(Environment &env, bool signUp) {
    // Every findChild lookup below needs a child with exactly that object name. A renamed widget
    // makes findChild return nullptr, and the call through it then dereferences null.
    auto &account = env.make<halvane::test::SignedInAccount>(env.clock(), env.scheduler(), false);
    auto *view = new AuthView(account.auth);
    // The e-mail fields are filled only after this click, which opens the e-mail form that holds
    // them.
    view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
    // Switching mode happens before the fields are filled, so the typed text is what the sign-up
    // form shows.
    if (signUp)
        view->findChild<QAbstractButton *>(QStringLiteral("modeSwitchButton"))->click();
    view->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("diver@example.org"));
    view->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("correct horse"));
    return view;
}

// A signed-out account manager whose server turns down the password.
struct RefusingBackend {
    // Members are built in declaration order (server, secrets, client, auth). The client reads
    // server.url() and secrets, and auth takes the client, so that order must stay.
    RefusingBackend(const halvane::Clock &clock, halvane::Scheduler &scheduler)
        : client(halvane::BackendConfig{server.url(), QStringLiteral("anon")}, secrets, clock, scheduler),
          auth(client) {}
    halvane::test::ScriptedHttpServer server;
    halvane::test::InMemorySecretStore secrets;
    halvane::BackendClient client;
    halvane::AuthManager auth;
};

// The e-mail form after a wrong password: the message box under the form.
AuthView *signInError(Environment &env) {
    // The 400 response is queued before the view exists, so the first request the submit sends is
    // the one that gets it.
    auto &backend = env.make<RefusingBackend>(env.clock(), env.scheduler());
    backend.server.enqueue(halvane::test::ScriptedHttpServer::Response::json(
        400, QJsonObject{{QStringLiteral("error_description"), QStringLiteral("Invalid login credentials")}}));
    auto *view = new AuthView(backend.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
    view->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("diver@example.org"));
    view->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("wrong"));
    view->findChild<QAbstractButton *>(QStringLiteral("submitButton"))->click();
    // Waits in 20 ms event-processing slices until errorMessage() is set or 3000 ms have passed.
    // On timeout the view is returned anyway, without the message.
    QElapsedTimer wait;
    wait.start();
    while (!backend.auth.errorMessage() && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

// The e-mail form after the account server refused for too many attempts: what happened, the server's words and
// when to try again.
AuthView *rateLimited(Environment &env) {
    // Same setup as signInError, but the queued answer is a 429 carrying a code, a message and a
    // retry header.
    auto &backend = env.make<RefusingBackend>(env.clock(), env.scheduler());
    auto answer = halvane::test::ScriptedHttpServer::Response::json(
        429, QJsonObject{{QStringLiteral("code"), QStringLiteral("over_request_rate_limit")},
                         {QStringLiteral("msg"), QStringLiteral("Request rate limit reached")}});
    // Retry-After is in seconds: 195 s is 3 min 15 s, which gives the view a retry time to show.
    answer.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("195")));
    backend.server.enqueue(answer);
    auto *view = new AuthView(backend.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
    view->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("diver@example.org"));
    view->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("correct horse"));
    view->findChild<QAbstractButton *>(QStringLiteral("submitButton"))->click();
    QElapsedTimer wait;
    wait.start();
    while (!backend.auth.errorMessage() && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

// "Forgot password?" answered by the local account server: a notice that no mail went out and what to do.
AuthView *resetNotice(Environment &env) {
    auto &backend = env.make<RefusingBackend>(env.clock(), env.scheduler());
    // A 200 with an empty body answers the reset request. The wait loop below watches
    // errorMessage(), so the notice is expected to arrive through the same accessor as the
    // refusals.
    backend.server.enqueue(halvane::test::ScriptedHttpServer::Response::json(200, QJsonObject{}));
    auto *view = new AuthView(backend.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("continueWithEmailButton"))->click();
    view->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("diver@example.org"));
    // No password is typed; the reset request is sent from the e-mail field alone.
    view->findChild<QAbstractButton *>(QStringLiteral("forgotPasswordButton"))->click();
    QElapsedTimer wait;
    wait.start();
    while (!backend.auth.errorMessage() && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

// The sign-in screen waiting for the browser after "Sign in with Google", with the busy row's cancel.
AuthView *waitingForBrowser(Environment &env) {
    auto &account = env.make<halvane::test::SignedInAccount>(env.clock(), env.scheduler(), false);
    // The opener returns true without opening anything, so the sign-in continues as if the browser
    // had opened and the view stays in its waiting state.
    account.client.setUrlOpener([](const QUrl &) { return true; });
    auto *view = new AuthView(account.auth);
    view->findChild<QAbstractButton *>(QStringLiteral("googleButton"))->click();
    return view;
}

// The sign-in error is pictured at two widths (420 and 360); the other shots use the 360-wide
// size.
const halvane::gallery::Registrar shots{
    {QStringLiteral("account_sign_in_error"),
     [](Environment &env) -> QWidget * { return signInError(env); },
     {.size = QSize(420, 560)}},
    {QStringLiteral("account_sign_in_error_narrow"),
     [](Environment &env) -> QWidget * { return signInError(env); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_in_rate_limited"),
     [](Environment &env) -> QWidget * { return rateLimited(env); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_reset_notice_local"),
     [](Environment &env) -> QWidget * { return resetNotice(env); },
     {.size = QSize(420, 560)}},
    {QStringLiteral("account_sign_in_waiting_for_browser"),
     [](Environment &env) -> QWidget * { return waitingForBrowser(env); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_in_email_form"),
     [](Environment &env) -> QWidget * { return emailForm(env, false); },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_up_email_form"),
     [](Environment &env) -> QWidget * { return emailForm(env, true); },
     {.size = QSize(360, 560)}},
    // Reached by Tab, the text buttons' rings stand clear of their first and last letters.
    {QStringLiteral("account_create_account_focused"),
     [](Environment &env) -> QWidget * {
         // Focus is requested through focusByTabWhenShown because the view is not shown yet while
         // the builder runs; the gallery shows it after the builder returns.
         AuthView *view = emailForm(env, false);
         halvane::gallery::focusByTabWhenShown(view->findChild<QWidget *>(QStringLiteral("modeSwitchButton")));
         return view;
     },
     {.size = QSize(360, 560)}},
    {QStringLiteral("account_sign_in_waiting_cancel_focused"),
     [](Environment &env) -> QWidget * {
         // Builds the waiting state first, so the cancel button in the busy row exists before it
         // is looked up.
         AuthView *view = waitingForBrowser(env);
         halvane::gallery::focusByTabWhenShown(view->findChild<QWidget *>(QStringLiteral("cancelSignInButton")));
         return view;
     },
     {.size = QSize(360, 560)}},
};

} // namespace
