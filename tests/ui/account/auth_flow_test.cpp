/*
 * Drives AuthFlow, the sign-in form and Google sign-in state kept over the fixture's AuthManager,
 * without any widgets. Tests read its getters after each call and take the state parameter from
 * the last URL the fixture recorded as opened in a browser, so they can replay a callback with it.
 * They also advance the fixture's scheduler to expire the wait. Together the tests fix which texts
 * and flags follow the mode, show that cancelling or switching to e-mail gives up a pending
 * browser sign-in so a late callback exchanges no code, and pin the five-minute timeout.
 */
#include "ui/account/auth_flow.h"

#include "backend/auth_manager.h"
#include "backend/backend_fixture.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

struct Flow {
    BackendFixture f;
    // Declared after f, and members are built in declaration order, so the fixture and its auth
    // manager exist before the flow is built from them.
    AuthFlow flow{*f.auth};

    QString openedState() const {
        // Decodes the state fully so that callbackFor can put it back as the browser would return
        // it.
        return QUrlQuery(f.opened.constLast()).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }
    QUrl callbackFor(const QString &state) const {
        // The code value is arbitrary; the tests vary only the state.
        return QUrl(QStringLiteral("halvane://auth/callback?code=c&state=") + state);
    }
};

TEST(AuthFlow, TheFormRulesFollowTheTextsAndTheMode) {
    Flow s;
    EXPECT_FALSE(s.flow.showEmailForm());
    EXPECT_FALSE(s.flow.canSubmit());
    EXPECT_EQ(s.flow.submitLabel(), "Sign In");
    EXPECT_EQ(s.flow.modeSwitchLabel(), "Create account");
    EXPECT_TRUE(s.flow.showsForgotPassword());
    EXPECT_FALSE(s.flow.canResetPassword());
    s.flow.setEmail(" ");
    EXPECT_TRUE(s.flow.canResetPassword()); // a blank counts
    s.flow.setPassword("p");
    EXPECT_TRUE(s.flow.canSubmit());
    s.flow.toggleMode();
    EXPECT_EQ(s.flow.submitLabel(), "Create Account");
    EXPECT_EQ(s.flow.modeSwitchLabel(), "Already have an account?");
    EXPECT_FALSE(s.flow.showsForgotPassword());
    EXPECT_EQ(s.flow.email(), " ");
    EXPECT_EQ(s.flow.password(), "p");
    s.flow.continueWithEmail();
    // A second call leaves the form shown rather than toggling it.
    s.flow.continueWithEmail();
    EXPECT_TRUE(s.flow.showEmailForm());
}

// "Signing in..." for a Google sign-in offers a cancel; the cancel ends it without a message, and the browser's
// late answer is refused.
TEST(AuthFlow, AGoogleSignInCanBeCancelled) {
    Flow s;
    QSignalSpy changed(&s.flow, &AuthFlow::changed);
    s.flow.signInWithGoogle();
    ASSERT_EQ(s.f.opened.size(), 1);
    const QString state = s.openedState();
    EXPECT_TRUE(s.flow.showsBusyRow());
    EXPECT_TRUE(s.flow.showsCancel());
    EXPECT_GE(changed.count(), 1);

    s.flow.cancel();
    EXPECT_FALSE(s.flow.showsBusyRow());
    EXPECT_FALSE(s.flow.showsCancel());
    EXPECT_EQ(s.flow.message(), std::nullopt);
    EXPECT_TRUE(s.f.log.contains(QStringLiteral("🔗 Google sign-in cancelled")));

    // The cancelled sign-in's own state is replayed: no request reaches the server, and the user
    // stays signed out.
    s.f.run([&](auto done) { s.f.auth->handleOAuthCallback(s.callbackFor(state), done); });
    EXPECT_FALSE(s.f.auth->isAuthenticated());
    EXPECT_TRUE(s.f.server.requests().isEmpty()) << "no code exchange for a cancelled sign-in";
    EXPECT_FALSE(s.flow.showsBusyRow());

    // Nothing waits: a second cancel is nothing.
    s.f.log.clear();
    s.flow.cancel();
    EXPECT_TRUE(s.f.log.lines().isEmpty());
}

TEST(AuthFlow, SwitchingToEmailGivesUpTheGoogleSignIn) {
    Flow s;
    s.flow.signInWithGoogle();
    EXPECT_TRUE(s.flow.showsCancel());
    s.flow.continueWithEmail();
    EXPECT_TRUE(s.flow.showEmailForm());
    EXPECT_FALSE(s.flow.showsBusyRow());
    EXPECT_FALSE(s.flow.showsCancel());

    // With the form already shown, submitting it gives up a Google sign-in started since.
    s.flow.signInWithGoogle();
    // ASSERT because the rest checks that submitting ends this pending browser wait.
    ASSERT_TRUE(s.f.auth->isAwaitingBrowser());
    s.flow.setEmail("a@b.c");
    s.flow.setPassword("pw");
    // Queued so the e-mail sign-in started by submit gets an answer.
    s.f.server.enqueue(ScriptedHttpServer::Response::json(400, {{"error_description", "Invalid login credentials"}}));
    s.flow.submit();
    EXPECT_FALSE(s.f.auth->isAwaitingBrowser());
    EXPECT_TRUE(s.flow.showsBusyRow()); // the e-mail sign-in runs
    EXPECT_FALSE(s.flow.showsCancel());
}

// A browser that never comes back ends "Signing in..." with a message after five minutes.
TEST(AuthFlow, AGoogleSignInTimesOut) {
    Flow s;
    s.flow.signInWithGoogle();
    // After 299 seconds the flow is still busy; one more second reaches the five-minute bound and
    // ends it with the message.
    s.f.scheduler.advance(299);
    EXPECT_TRUE(s.flow.showsBusyRow());
    s.f.scheduler.advance(1);
    EXPECT_FALSE(s.flow.showsBusyRow());
    EXPECT_FALSE(s.flow.showsCancel());
    EXPECT_EQ(s.flow.message(), QStringLiteral("The sign-in in the browser was not completed."));
}

} // namespace
