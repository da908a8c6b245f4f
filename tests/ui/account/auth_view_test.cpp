/*
 * Checks the AuthView widget end to end. Each test builds a shown Screen and drives it with QTest
 * mouse and key clicks on children found by object name. Requests are answered from responses
 * queued on the fixture's scripted HTTP server. Assertions cover which parts are visible, button
 * texts and enabling, the request path and JSON sent in each mode, when the message box appears
 * and goes, and that the laid-out form fits the main window's frame. Some tests also save
 * screenshots into the HALVANE_SCREENSHOT_DIR directory.
 */
#include "ui/account/auth_view.h"

#include "backend/auth_manager.h"
#include "backend/backend_fixture.h"
#include "ui/common/motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Response = ScriptedHttpServer::Response;

namespace {

struct Screen {
    // Members are initialised in declaration order, so immediate and f exist before view is built
    // from f.auth. Showing the view is needed for isVisible to report anything as shown.
    Screen() : view(*f.auth) {
        view.resize(420, 760);
        view.show();
    }

    template <typename T> T *child(const char *name) const {
        T *widget = view.findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. The name is
        // printed so a failure tells which child is missing.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(name); }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    // isVisible is true only when the widget and all its ancestors are shown, so hidden parents
    // count.
    bool shown(const char *name) const { return child<QWidget>(name)->isVisible(); }

    void openForm() { QTest::mouseClick(button("continueWithEmailButton"), Qt::LeftButton); }
    void type(const char *name, const QString &text) { QTest::keyClicks(field(name), text); }

    Motion::ImmediateScope immediate; // the form appears at once
    BackendFixture f;
    AuthView view;
};

// mkpath creates any missing parents and succeeds when the directory already exists. grab renders
// the widget as currently laid out.
void saveScreenshot(QWidget &widget, const QString &name) {
    const QString dir = QStringLiteral(HALVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
}

} // namespace

TEST(AuthView, StartsWithGoogleAndTheEmailButtonAndNoMessage) {
    Screen s;
    EXPECT_TRUE(s.shown("googleButton"));
    EXPECT_TRUE(s.shown("continueWithEmailButton"));
    EXPECT_FALSE(s.shown("emailForm"));
    EXPECT_FALSE(s.shown("messageBox"));
    EXPECT_FALSE(s.shown("busyRow"));
    EXPECT_FALSE(s.view.isSignUp());
    EXPECT_FALSE(s.view.showEmailForm());
    saveScreenshot(s.view, QStringLiteral("auth_view_start.png"));
}

TEST(AuthView, EmailFormOnceShownStaysShown) {
    Screen s;
    s.openForm();
    EXPECT_TRUE(s.view.showEmailForm());
    EXPECT_TRUE(s.shown("emailForm"));
    EXPECT_FALSE(s.shown("continueWithEmailButton"));
    EXPECT_EQ(s.field("emailField")->placeholderText(), QStringLiteral("Email"));
    EXPECT_EQ(s.field("passwordField")->placeholderText(), QStringLiteral("Password"));
    EXPECT_EQ(s.field("passwordField")->echoMode(), QLineEdit::Password);
    // Two clicks go to sign-up and back. The form must survive both mode changes.
    s.view.findChild<QAbstractButton *>(QStringLiteral("modeSwitchButton"))->click();
    s.view.findChild<QAbstractButton *>(QStringLiteral("modeSwitchButton"))->click();
    EXPECT_TRUE(s.shown("emailForm"));
    EXPECT_FALSE(s.shown("continueWithEmailButton"));
}

TEST(AuthView, SubmitNeedsBothTextsAndShowsItInItsBackground) {
    Screen s;
    s.openForm();
    QAbstractButton *submit = s.button("submitButton");
    EXPECT_FALSE(submit->isEnabled());
    s.type("emailField", QStringLiteral("diver@example.org"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(submit->text(), QStringLiteral("Sign In"));
    // With only the e-mail typed, the background is the cyan at half alpha: same RGB, alpha about
    // 0.5.
    EXPECT_NEAR(s.view.submitBackground().alphaF(), 0.5, 0.01);
    EXPECT_EQ(s.view.submitBackground().rgb(), AuthView::cyanColor().rgb());

    s.type("passwordField", QStringLiteral(" ")); // a blank counts
    EXPECT_TRUE(submit->isEnabled());
    // Full alpha once both texts are present.
    EXPECT_DOUBLE_EQ(s.view.submitBackground().alphaF(), 1.0);

    s.field("emailField")->clear();
    EXPECT_FALSE(submit->isEnabled());
}

TEST(AuthView, ForgotPasswordNeedsAnEmailAndIsAbsentInSignUpMode) {
    Screen s;
    s.openForm();
    QAbstractButton *forgot = s.button("forgotPasswordButton");
    QAbstractButton *mode = s.button("modeSwitchButton");
    EXPECT_TRUE(forgot->isVisible());
    EXPECT_FALSE(forgot->isEnabled());
    EXPECT_EQ(forgot->text(), QStringLiteral("Forgot password?"));
    EXPECT_EQ(mode->text(), QStringLiteral("Create account"));
    // One character is enough to enable the reset.
    s.type("emailField", QStringLiteral("a"));
    EXPECT_TRUE(forgot->isEnabled());

    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_TRUE(s.view.isSignUp());
    EXPECT_FALSE(forgot->isVisible());
    EXPECT_EQ(mode->text(), QStringLiteral("Already have an account?"));
    EXPECT_EQ(s.button("submitButton")->text(), QStringLiteral("Create Account"));
}

TEST(AuthView, SwitchingModesKeepsTheTextsAndTheMessage) {
    Screen s;
    s.openForm();
    // Queued before the click so the sign-in request is answered with invalid credentials.
    s.f.server.enqueue(Response::json(
        400, QJsonObject{{QStringLiteral("error_description"), QStringLiteral("Invalid login credentials")}}));
    s.type("emailField", QStringLiteral("diver@example.org"));
    s.type("passwordField", QStringLiteral("wrong"));
    QTest::mouseClick(s.button("submitButton"), Qt::LeftButton);
    // The request is asynchronous, so the test waits until the message shows and the busy row has
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox") && !s.shown("busyRow"); }));
    EXPECT_EQ(s.child<QLabel>("messageLabel")->text(), AuthManager::invalidCredentialsHelp);

    // Two clicks return to sign-in mode; the texts and the message must still be there.
    QTest::mouseClick(s.button("modeSwitchButton"), Qt::LeftButton);
    QTest::mouseClick(s.button("modeSwitchButton"), Qt::LeftButton);
    EXPECT_EQ(s.view.email(), QStringLiteral("diver@example.org"));
    EXPECT_EQ(s.view.password(), QStringLiteral("wrong"));
    EXPECT_TRUE(s.shown("messageBox"));
    saveScreenshot(s.view, QStringLiteral("auth_view_error.png"));
}

TEST(AuthView, SubmitSendsTheTextsExactlyAsTypedForTheMode) {
    Screen s;
    s.openForm();
    s.f.server.enqueue(Response::json(200, QJsonObject{{QStringLiteral("id"), userId}}));
    // Leading, trailing and inner spaces are typed on purpose; the request must carry them
    // unchanged.
    s.type("emailField", QStringLiteral(" new@example.org "));
    s.type("passwordField", QStringLiteral("pw 1"));
    // Switching to sign-up before submitting makes the request go to the signup path.
    QTest::mouseClick(s.button("modeSwitchButton"), Qt::LeftButton);
    QTest::mouseClick(s.button("submitButton"), Qt::LeftButton);
    ASSERT_TRUE(s.f.server.waitForRequests(1));
    const auto &request = s.f.server.requests().constFirst();
    EXPECT_EQ(request.path, QStringLiteral("/auth/v1/signup"));
    EXPECT_EQ(request.json().value(QStringLiteral("email")).toString(), QStringLiteral(" new@example.org "));
    EXPECT_EQ(request.json().value(QStringLiteral("password")).toString(), QStringLiteral("pw 1"));
    // A 200 answer to a sign-up shows the confirm-your-email message rather than signing in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox"); }));
    EXPECT_EQ(s.child<QLabel>("messageLabel")->text(),
              QStringLiteral("Please check your email to confirm your account."));
}

TEST(AuthView, ReturnInThePasswordFieldSignsInAndInTheEmailFieldMovesOn) {
    Screen s;
    s.openForm();
    s.type("emailField", QStringLiteral("diver@example.org"));
    QTest::keyClick(s.field("emailField"), Qt::Key_Return);
    EXPECT_TRUE(s.f.server.requests().isEmpty());
    // QApplication::focusWidget is null when no window of the application is active, so that case
    // also passes.
    EXPECT_TRUE(s.field("passwordField")->hasFocus() || QApplication::focusWidget() == nullptr);
    QTest::keyClick(s.field("passwordField"), Qt::Key_Return); // no password yet: nothing to send
    // Gives a wrongly sent request time to reach the server before checking that none did.
    QTest::qWait(50);
    EXPECT_TRUE(s.f.server.requests().isEmpty());

    s.f.server.enqueue(Response::json(
        400, QJsonObject{{QStringLiteral("error_description"), QStringLiteral("Invalid login credentials")}}));
    s.type("passwordField", QStringLiteral("wrong"));
    QTest::keyClick(s.field("passwordField"), Qt::Key_Return);
    ASSERT_TRUE(s.f.server.waitForRequests(1));
    EXPECT_EQ(s.f.server.requests().constFirst().path, QStringLiteral("/auth/v1/token"));
    EXPECT_EQ(s.f.server.requests().constFirst().json().value(QStringLiteral("password")).toString(),
              QStringLiteral("wrong"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox") && !s.shown("busyRow"); }));
}

TEST(AuthView, TheMessageGoesOnceTheInputIsCorrectedAndComesBackWithTheNextFailure) {
    Screen s;
    s.openForm();
    // Two failures are queued, one for each submit in this test.
    for (int i = 0; i < 2; ++i)
        s.f.server.enqueue(Response::json(
            400, QJsonObject{{QStringLiteral("error_description"), QStringLiteral("Invalid login credentials")}}));
    s.type("emailField", QStringLiteral("diver@example.org"));
    s.type("passwordField", QStringLiteral("wrong"));
    QTest::mouseClick(s.button("submitButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox") && !s.shown("busyRow"); }));
    // Switching modes is no correction: the message stays.
    QTest::mouseClick(s.button("modeSwitchButton"), Qt::LeftButton);
    QTest::mouseClick(s.button("modeSwitchButton"), Qt::LeftButton);
    EXPECT_TRUE(s.shown("messageBox"));
    // Deleting a character is a correction, so the message goes. The password is now "wron".
    QTest::keyClick(s.field("passwordField"), Qt::Key_Backspace);
    EXPECT_FALSE(s.shown("messageBox"));
    EXPECT_TRUE(s.f.auth->errorMessage().has_value()); // the manager's own state is untouched
    // The password becomes "wronx" and is submitted again, to the second queued failure.
    s.type("passwordField", QStringLiteral("x"));
    QTest::mouseClick(s.button("submitButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox") && !s.shown("busyRow"); }));
    EXPECT_EQ(s.child<QLabel>("messageLabel")->text(), AuthManager::invalidCredentialsHelp);
}

// Two widths at a height of 560: the narrower one wraps the message and is the one more likely to
// overflow.
TEST(AuthView, WithTheMessageShowingNothingOverlapsInTheMainWindowsFrame) {
    for (const int width : {420, 360}) {
        SCOPED_TRACE(width);
        Screen s;
        s.view.resize(width, 560);
        s.openForm();
        s.f.server.enqueue(Response::json(
            400, QJsonObject{{QStringLiteral("error_description"), QStringLiteral("Invalid login credentials")}}));
        s.type("emailField", QStringLiteral("diver@example.org"));
        s.type("passwordField", QStringLiteral("wrong"));
        QTest::mouseClick(s.button("submitButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.shown("messageBox") && !s.shown("busyRow"); }));
        // Lets pending layout requests run before the geometry is read.
        QCoreApplication::processEvents();
        // Maps each child's origin into view coordinates, so rectangles from different parents
        // compare.
        const auto box = [&](const char *name) {
            QWidget *widget = s.child<QWidget>(name);
            return QRect(widget->mapTo(&s.view, QPoint(0, 0)), widget->size());
        };
        // The logo's drawn tile is 72 points in the middle of its widget: the title starts below it.
        const QRect icon = box("headerIcon");
        // For example, with the icon's centre at y 60 the title must start at 100 or below: 36 is
        // half the tile and 4 is the gap.
        EXPECT_GE(box("titleLabel").top(), icon.center().y() + 36 + 4);
        EXPECT_GE(box("passwordField").top() - box("emailField").bottom(), 8);
        EXPECT_GE(box("submitButton").top() - box("passwordField").bottom(), 8);
        EXPECT_GE(box("messageBox").top() - box("forgotPasswordButton").bottom(), 8);
        // The message box must end within the 560-pixel height.
        EXPECT_LE(box("messageBox").bottom(), 560);
        if (width == 420)
            saveScreenshot(s.view, QStringLiteral("auth_view_error_in_frame.png"));
    }
}

TEST(AuthView, ResetShowsTheBusyRowThenANoticeNotAnError) {
    Screen s;
    s.openForm();
    Response slow = Response::json(200, {});
    // Delayed by 300 ms so the busy row can be seen before the answer arrives.
    slow.delayMs = 300;
    s.f.server.enqueue(slow);
    s.type("emailField", QStringLiteral("diver@example.org"));
    QTest::mouseClick(s.button("forgotPasswordButton"), Qt::LeftButton);
    EXPECT_TRUE(s.shown("busyRow"));
    // The reset uses the same busy text as a sign-in.
    EXPECT_EQ(s.child<QLabel>("busyLabel")->text(), QStringLiteral("Signing in..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.shown("busyRow"); }));
    EXPECT_TRUE(s.shown("messageBox"));
    EXPECT_TRUE(s.shown("messageSymbol"));
    // The peer is on this machine as the local account server is: the notice says no mail went out, and what to do.
    EXPECT_EQ(s.child<QLabel>("messageLabel")->text(), AuthManager::localResetNotice);
    EXPECT_EQ(s.child<QLabel>("messageLabel")->textFormat(), Qt::PlainText);
    // In the calm accent, not in red.
    const QColor text = s.child<QLabel>("messageLabel")->palette().color(QPalette::WindowText);
    // The red channel exceeds the green by less than 40, which a red error colour would not.
    EXPECT_LT(text.red() - text.green(), 40);
    saveScreenshot(s.view, QStringLiteral("auth_view_reset_notice.png"));
    EXPECT_EQ(s.f.server.requests().constFirst().path, QStringLiteral("/auth/v1/recover"));
}

TEST(AuthView, GoogleButtonStartsTheBrowserSignIn) {
    Screen s;
    QTest::mouseClick(s.button("googleButton"), Qt::LeftButton);
    // Exactly one URL is sent to the browser, at the authorize path.
    ASSERT_EQ(s.f.opened.size(), 1);
    EXPECT_EQ(s.f.opened.constFirst().path(), QStringLiteral("/auth/v1/authorize"));
    EXPECT_TRUE(s.shown("busyRow"));
    saveScreenshot(s.view, QStringLiteral("auth_view_busy.png"));
}

TEST(AuthView, SigningInWithGoogleOffersACancelAndTheEmailWayEndsIt) {
    Screen s;
    QTest::mouseClick(s.button("googleButton"), Qt::LeftButton);
    ASSERT_TRUE(s.shown("busyRow"));
    EXPECT_TRUE(s.shown("cancelSignInButton"));
    // Cancelling hides the busy row and shows no message.
    QTest::mouseClick(s.button("cancelSignInButton"), Qt::LeftButton);
    EXPECT_FALSE(s.shown("busyRow"));
    EXPECT_FALSE(s.shown("messageBox"));

    QTest::mouseClick(s.button("googleButton"), Qt::LeftButton);
    ASSERT_TRUE(s.shown("busyRow"));
    // Opening the e-mail form while the browser wait is pending gives that wait up.
    s.openForm();
    EXPECT_FALSE(s.shown("busyRow"));
    EXPECT_TRUE(s.shown("emailForm"));
    EXPECT_FALSE(s.f.auth->isAwaitingBrowser());
}
