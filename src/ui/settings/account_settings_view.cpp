/*
 * Draws the Account tab and keeps it in step with AccountSettingsModel. Whenever
 * showsSignedInChanged fires, rebuild() swaps between a signed-in panel and a signed-out page. The
 * signed-in panel holds an avatar, the email, a sync note, a sign-out button and an error line;
 * the signed-out page holds an error banner above a scrolling sign-in form. The model's alert flag
 * drives a window-modal message box, whose buttons and destruction report back to the model. Only
 * one page exists at a time, and pointers into the old page are reset on each rebuild.
 */
#include "ui/settings/account_settings_view.h"

#include "ui/account/auth_view.h"
#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_image.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/settings/account_settings_model.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The avatar: a soft cyan glow, 80 points across, under the application's icon (56 points, corners of 12, a cyan
// shadow below).
class Avatar final : public QWidget {
public:
    // 110 points matches the glow's diameter: an 80-point circle plus a 15-point blur on each
    // side.
    explicit Avatar(QWidget *parent) : QWidget(parent) { setFixedSize(110, 110); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const QColor cyan = theme::cyanColor();
        // A circle of 80 blurred by 15: full inside, fading out across the blur.
        QRadialGradient glow(centre, 40 + 15);
        glow.setColorAt(0, theme::withAlpha(cyan, 0.2));
        // The glow is solid out to (40 - 15) / 55, about 0.45 of the radius or 25 points from the
        // centre, then fades to nothing at 55.
        glow.setColorAt((40.0 - 15) / 55, theme::withAlpha(cyan, 0.2));
        glow.setColorAt(1, theme::withAlpha(cyan, 0));
        painter.fillRect(rect(), glow);
        // The 56-point icon square is centred by offsetting it 28 points each way.
        const QRectF icon(centre.x() - 28, centre.y() - 28, 56, 56);
        // Draws four rounded rects, 8, 6, 4 and 2 points wider than the icon and shifted 3 points
        // down, each at alpha 0.1. Their overlaps add up, so the shadow is darkest right around
        // the icon.
        for (int i = 4; i >= 1; --i) {
            const qreal spread = i * 2.0;
            painter.fillPath(theme::continuousRoundedRect(
                                 icon.translated(0, 3).adjusted(-spread, -spread, spread, spread), 12 + spread),
                             theme::withAlpha(cyan, 0.5 / 5.0));
        }
        const QPainterPath shape = theme::continuousRoundedRect(icon, 12);
        // Clipping to the rounded shape gives both the real icon and the fallback mark their
        // 12-point corners.
        painter.setClipPath(shape);
        const QIcon appIcon = theme::installedApplicationIcon();
        if (!appIcon.isNull()) {
            painter.drawPixmap(icon.toRect(), appIcon.pixmap(QSize(56, 56), devicePixelRatioF()));
        } else {
            // No application icon installed: the app's wave mark on deep water, as the sign-in screen shows it.
            painter.fillRect(icon, theme::deepWater());
            SymbolImage::paint(painter, icon.adjusted(11, 11, -11, -11), QStringLiteral("water.waves"), cyan);
        }
    }
};

} // namespace

AccountSettingsView::AccountSettingsView(AccountSettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model) {
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    rebuild();
    connect(&m_model, &AccountSettingsModel::showsSignedInChanged, this, &AccountSettingsView::rebuild);
    connect(&m_model, &AccountSettingsModel::showSignOutAlertChanged, this,
            [this] { showAlert(m_model.showSignOutAlert()); });
    connect(&m_model, &AccountSettingsModel::signOutErrorChanged, this, &AccountSettingsView::refreshError);
}

QWidget *AccountSettingsView::content() const {
    return m_signedIn ? m_signedIn : m_signedOut;
}

void AccountSettingsView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The tab follows the window: night water on a dark desktop, the window's own surface on a light one.
    if (!theme::isDark(this)) {
        painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::Appearance::light));
        return;
    }
    QLinearGradient water(0, 0, 0, height());
    water.setColorAt(0, theme::nightWaterTop());
    water.setColorAt(1, theme::nightWaterBottom());
    painter.fillRect(rect(), water);
}

void AccountSettingsView::rebuild() {
    const bool signedIn = m_model.showsSignedIn();
    // Nothing is done when the page already matches the state. On the first call both pointers are
    // null, so the null content() check forces a build.
    if (signedIn == (m_signedIn != nullptr) && content())
        return;
    for (QWidget *old : {m_signedIn, m_signedOut}) {
        if (old) {
            // The old page is hidden at once so it drops out of the layout. deleteLater leaves its
            // deletion to the event loop.
            old->hide();
            old->deleteLater();
        }
    }
    // These cached children belonged to the old page. They are reset so refreshError, emailText
    // and errorText never reach widgets that are about to be deleted.
    m_signedIn = m_signedOut = nullptr;
    m_signOut = nullptr;
    m_email = nullptr;
    m_error = nullptr;
    if (signedIn)
        m_signedIn = buildSignedIn();
    else
        m_signedOut = buildSignedOut();
    // Added after the old page was hidden, so the stack shows only the new one.
    m_stack->addWidget(content());
    // The new page starts with whatever error the model holds. After a failed sign-out, for
    // example, the message lands on the signed-out banner.
    refreshError();
}

QWidget *AccountSettingsView::buildSignedIn() {
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(24);

    auto *identity = new QVBoxLayout;
    identity->setContentsMargins(0, 20, 0, 0);
    identity->setSpacing(16);
    identity->addWidget(new Avatar(panel), 0, Qt::AlignHCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *title = new ElidedLabel(AccountSettingsModel::signedInTitle, theme::TextStyle::body, panel);
    title->setFont(theme::systemFont(18, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    names->addWidget(title);
    m_email = new ElidedLabel(m_model.emailText(), theme::TextStyle::body, panel);
    m_email->setFont(theme::systemFont(14));
    m_email->setHierarchy(theme::Hierarchy::secondary);
    m_email->setAlignment(Qt::AlignCenter);
    // Middle elision keeps both the start and the domain of a long address visible.
    m_email->setElideMode(Qt::ElideMiddle);
    names->addWidget(m_email);
    identity->addLayout(names);
    column->addLayout(identity);

    auto *sync = new Card(QColor(), 12, panel);
    theme::followAppearance(sync, [sync] { sync->setFill(theme::withAlpha(theme::green(sync), 0.1)); });
    auto *syncRow = new QHBoxLayout(sync);
    syncRow->setContentsMargins(16, 16, 16, 16);
    syncRow->setSpacing(12);
    // Stretches on both sides centre the icon and the note within the card.
    syncRow->addStretch(1);
    syncRow->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green, 13, sync));
    auto *note = new ElidedLabel(AccountSettingsModel::syncNote, theme::TextStyle::body, sync);
    note->setFont(theme::systemFont(13));
    note->setHierarchy(theme::Hierarchy::secondary);
    syncRow->addWidget(note);
    syncRow->addStretch(1);
    column->addWidget(sync);
    column->addStretch(1);

    auto *actions = new QVBoxLayout;
    actions->setContentsMargins(0, 0, 0, 20);
    actions->setSpacing(12);
    m_signOut = new PlainButton(panel);
    theme::followAppearance(m_signOut, [button = m_signOut] {
        button->setCardLook({theme::withAlpha(theme::red(button), 0.1)}, {theme::withAlpha(theme::red(button), 0.16)},
                            10, 0);
    });
    m_signOut->setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click on the button does not take keyboard focus.
    m_signOut->setFocusPolicy(Qt::TabFocus);
    auto *label = new QHBoxLayout(m_signOut);
    label->setContentsMargins(24, 12, 24, 12);
    label->setSpacing(theme::standardSpacing);
    label->addWidget(
        new SymbolView(QStringLiteral("rectangle.portrait.and.arrow.right"), theme::SystemColor::red, 15, m_signOut));
    auto *text = new ElidedLabel(AccountSettingsModel::signOutTitle, theme::TextStyle::body, m_signOut);
    text->setFont(theme::systemFont(15, QFont::Medium));
    text->setColor(theme::SystemColor::red);
    label->addWidget(text);
    actions->addWidget(m_signOut, 0, Qt::AlignHCenter);
    // What the account manager said when the last sign-out failed.
    m_error = new QLabel(panel);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setFont(theme::font(theme::TextStyle::caption));
    theme::setTextColor(m_error, theme::SystemColor::red);
    actions->addWidget(m_error);
    column->addLayout(actions);
    // The button only asks. The model's alert flag then opens the dialog through showAlert.
    connect(m_signOut, &PlainButton::clicked, &m_model, &AccountSettingsModel::requestSignOut);
    return panel;
}

QWidget *AccountSettingsView::buildSignedOut() {
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A sign-out that failed on the server still ended the session here; what the server said stands on top.
    auto *banner = new Card(QColor(), 0, page);
    theme::followAppearance(banner, [banner] { banner->setFill(theme::withAlpha(theme::red(banner), 0.15)); });
    banner->setObjectName(QStringLiteral("signOutErrorBanner"));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 10, 16, 10);
    bannerRow->setSpacing(theme::standardSpacing);
    bannerRow->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), theme::SystemColor::red, 13, banner), 0,
        Qt::AlignTop);
    m_error = new QLabel(banner);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::font(theme::TextStyle::caption));
    theme::setTextColor(m_error, theme::Hierarchy::primary);
    bannerRow->addWidget(m_error, 1);
    column->addWidget(banner);

    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No Tab stop of its own (it shows no focus): Tab goes to the sign-in form's controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    SlimScrollBar::install(scroll, SlimScrollBar::windowLook);
    // Neither the viewport nor the sign-in form paints its own fill, so the tab's painted surface
    // shows behind the form.
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below reparents the form and gives ownership to the
    // scroll area.
    auto *signIn = new AuthView(m_model.auth());
    signIn->setCornerRadius(16);
    scroll->setWidget(signIn);
    signIn->setAutoFillBackground(false);
    // The sign-in card stands inside the tab, with the tab's own surface around it.
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(12, 12, 12, 12);
    inset->addWidget(scroll);
    column->addLayout(inset, 1);
    return page;
}

// The box opens and closes only from the model's flag. A second request while it is open is
// ignored at the m_alert check.
void AccountSettingsView::showAlert(bool shown) {
    if (!shown) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert)
        return;
    // The title also leads the text: window managers show the window title small, if at all.
    auto *alert = new QMessageBox(QMessageBox::Warning, AccountSettingsModel::alertTitle,
                                  AccountSettingsModel::alertTitle, QMessageBox::NoButton, window());
    // Deleted when closed. Its destroyed signal below then catches every way the box can close.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(m_model.alertText());
    // Window-modal and opened with open() rather than exec(), so it blocks only this window and
    // starts no nested event loop.
    alert->setWindowModality(Qt::WindowModal);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *signOut = alert->addButton(AccountSettingsModel::signOutTitle, QMessageBox::DestructiveRole);
    // Cancel is both the default and the escape button, so Return or Escape never signs out.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Each button clears the model's flag first, so when the box is then destroyed the destroyed
    // handler finds the flag false and does nothing.
    connect(alert, &QMessageBox::buttonClicked, this, [this, signOut](QAbstractButton *button) {
        if (button == signOut)
            m_model.confirmSignOut();
        else
            m_model.cancelSignOut();
    });
    // Closed any other way (the window's close button): as Cancel.
    connect(alert, &QObject::destroyed, &m_model, [model = &m_model] {
        if (model->showSignOutAlert())
            model->cancelSignOut();
    });
    m_alert = alert;
    alert->open();
}

void AccountSettingsView::refreshError() {
    if (!m_error)
        return;
    m_error->setText(m_model.signOutError());
    // The label stands alone on the signed-in panel and inside the banner when signed out.
    QWidget *shown = m_signedOut ? m_error->parentWidget() : m_error;
    // An empty error hides it, so the reset at the start of a new sign-out removes the old line.
    shown->setVisible(!m_model.signOutError().isEmpty());
}

QString AccountSettingsView::emailText() const {
    // Empty when signed out, since only the signed-in panel has an email label.
    return m_email ? m_email->text() : QString();
}

QString AccountSettingsView::errorText() const {
    if (!m_error)
        return QString();
    const QWidget *shown = m_signedOut ? m_error->parentWidget() : m_error;
    // Decides visibility the same way refreshError does. isHidden, unlike isVisible, ignores
    // hidden ancestors, so the result holds while the tab itself is off screen.
    return shown->isHidden() ? QString() : m_error->text();
}

} // namespace halvane
