#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

class QVBoxLayout;

namespace halvane {

class AccountSettingsModel;
class ElidedLabel;
class PlainButton;

// The "Account" tab over the night-water gradient: signed in, a small identity panel, the sync note and "Sign Out"
// behind a confirmation; signed out, the sign-in screen. It follows the account manager by itself.
class AccountSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit AccountSettingsView(AccountSettingsModel &model, QWidget *parent = nullptr);

    bool showsSignedInContent() const { return m_signedIn != nullptr; }
    QWidget *content() const;
    PlainButton *signOutButton() const { return m_signOut; }
    QString emailText() const;
    QString errorText() const;
    // The confirmation while it is open.
    QMessageBox *signOutAlert() const { return m_alert; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildSignedIn();
    QWidget *buildSignedOut();
    void showAlert(bool shown);
    void refreshError();

    AccountSettingsModel &m_model;
    QVBoxLayout *m_stack;
    QWidget *m_signedIn = nullptr;
    QWidget *m_signedOut = nullptr;
    PlainButton *m_signOut = nullptr;
    ElidedLabel *m_email = nullptr;
    QLabel *m_error = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace halvane
