#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace halvane {

class AuthFlow;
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

    AuthFlow &flow() const { return *m_flow; }
    QString email() const;
    QString password() const;
    bool isSignUp() const;
    bool showEmailForm() const;
    // Embedded as a card (the settings window's Account tab): the night water in a rounded rectangle.
    void setCornerRadius(qreal radius);
    // A row the host puts at the bottom of the screen, on the night water (the main window's Settings and Quit where
    // no tray offers them). Takes ownership.
    void setFooter(QWidget *footer);
    QColor submitBackground() const { return m_submitBackground; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildGoogleButton();
    QWidget *buildDivider();
    // The e-mail form, the message box and the busy row start hidden: their holders are made at once, what they
    // hold the first time they show (the screen comes up sooner, its hidden texts never measured).
    QWidget *buildEmailPart();
    void buildEmailForm();
    TextField *buildField(const QString &name, const QString &placeholder, const QString &symbol);
    QWidget *buildMessageBox();
    void fillMessageBox();
    QWidget *buildBusyRow();
    void fillBusyRow();

    void revealEmailForm();
    void refresh();
    void fitMessage();
    // Tightens the spacing, step by step, until the screen fits its height (the message box needs room).
    void fitVertically();

    AuthFlow *m_flow;
    QVBoxLayout *m_stack = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    int m_spacingStep = 0;
    qreal m_cornerRadius = 0;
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
    bool m_messageIsNotice = false;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_messageSymbol = nullptr;
    QWidget *m_busyRow = nullptr;
    PlainButton *m_cancel = nullptr;
};

} // namespace halvane
