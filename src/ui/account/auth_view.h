#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace halvane {

class AuthManager;
class Card;
class PlainButton;
class TextField;

// The sign-in screen: Google sign-in, e-mail sign-in or account creation, and the password-reset request. It keeps
// only what the user types and two display switches; every operation and message belongs to the account manager.
// Hosts watch the manager's isAuthenticated and remove the screen themselves.
class AuthView final : public QWidget {
    Q_OBJECT
public:
    explicit AuthView(AuthManager &authManager, QWidget *parent = nullptr);

    static QColor cyanColor();

    QString email() const;
    QString password() const;
    bool isSignUp() const { return m_isSignUp; }
    // Embedded as a card (the settings window's Account tab): the night water in a rounded rectangle.
    void setCornerRadius(qreal radius);
    bool showEmailForm() const { return m_showEmailForm; }
    QColor submitBackground() const { return m_submitBackground; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildGoogleButton();
    QWidget *buildDivider();
    QWidget *buildEmailPart();
    TextField *buildField(const QString &name, const QString &placeholder, const QString &symbol);
    QWidget *buildMessageBox();
    QWidget *buildBusyRow();

    void revealEmailForm();
    void toggleMode();
    void submit();
    void refreshForm();
    void refreshAccountState();
    void fitMessage();
    // Tightens the spacing, step by step, until the screen fits its height (the message box needs room).
    void fitVertically();
    // The user changed what they typed: the message about the last attempt no longer applies.
    void inputEdited();

    AuthManager &m_auth;
    QVBoxLayout *m_stack = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    std::optional<QString> m_dismissedMessage;
    int m_spacingStep = 0;
    qreal m_cornerRadius = 0;
    bool m_isSignUp = false;
    bool m_showEmailForm = false;
    QColor m_submitBackground;

    PlainButton *m_continueWithEmail = nullptr;
    QWidget *m_form = nullptr;
    TextField *m_emailField = nullptr;
    TextField *m_passwordField = nullptr;
    PlainButton *m_submit = nullptr;
    QLabel *m_submitLabel = nullptr;
    PlainButton *m_modeSwitch = nullptr;
    PlainButton *m_forgotPassword = nullptr;
    Card *m_messageBox = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_busyRow = nullptr;
};

} // namespace halvane
