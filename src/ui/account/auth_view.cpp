/*
 * Builds the sign-in screen over an AuthFlow it owns and redraws it from the flow in refresh,
 * which runs on every changed signal. The e-mail form, the message's contents and the busy row's
 * contents are made only when first needed. Each is guarded by its member pointer still being
 * null, so every use must check or build first. fitVertically picks one of four spacing steps so
 * the stack fits the window's height, and fitMessage decides from the width whether the message
 * wraps. Both run again on resize and after each refresh.
 */
#include "ui/account/auth_view.h"

#include "ui/account/auth_flow.h"
#include "ui/common/card.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/divider.h"
#include "ui/common/focus_ring.h"
#include "ui/common/plain_button.h"
#include "ui/common/reveal_effect.h"
#include "ui/common/symbol_image.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace halvane {

namespace {

// Always the light appearance's red, though the view itself takes the dark palette.
QColor red(qreal alpha) {
    return theme::withAlpha(theme::color(theme::SystemColor::red, theme::Appearance::light), alpha);
}

// Mouse events pass through the label, so a click on a label inside a button still reaches the
// button; plain text keeps a message from being read as rich text.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    theme::setTextColor(label, color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *symbolLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr) {
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolImage::pixmap(name, size, color, 2.0));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A button whose label is a row of the given pieces, centred, with the pointing hand.
PlainButton *rowButton(QWidget *parent, const QString &name, const QList<QWidget *> &pieces, int spacing) {
    auto *button = new PlainButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The stretches before and after the pieces centre them; each piece is moved into the button.
    row->addStretch(1);
    for (QWidget *piece : pieces) {
        piece->setParent(button);
        row->addWidget(piece);
    }
    row->addStretch(1);
    return button;
}

// A link-like text button: its label follows the button's text (setButtonText) and dims while disabled.
PlainButton *textButton(QWidget *parent, const QString &name, const QString &text, const QColor &color) {
    auto *button = new PlainButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setText(text);
    auto *row = new QHBoxLayout(button);
    // Margins of FocusRing::room() leave space around the label for the focus ring.
    row->setContentsMargins(FocusRing::room());
    row->addWidget(textLabel(text, theme::systemFont(13, QFont::Medium), color, button));
    return button;
}

void setButtonText(PlainButton *button, const QString &text) {
    button->setText(text);
    // The first QLabel child is the caption, since textButton makes only one.
    if (auto *label = button->findChild<QLabel *>())
        label->setText(text);
}

void setLinkEnabled(PlainButton *button, bool enabled, const QColor &color) {
    button->setEnabled(enabled);
    // Disabled takes 40% of the colour's own alpha, so white at 0.5 dims to 0.2.
    if (auto *label = button->findChild<QLabel *>())
        theme::setTextColor(label, enabled ? color : theme::withAlpha(color, color.alphaF() * 0.4));
}

// The application's own icon on a soft accent glow, as the header shows it.
class HeaderIcon final : public QWidget {
public:
    explicit HeaderIcon(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(120, 120); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().center() + QPointF(0.5, 0.5);

        // A 100-point circle blurred by 20: a radial fall-off around it.
        QRadialGradient glow(centre, 60);
        // The glow's radius of 60 fills the 120-point widget, and the accent fades from 0.2 at the
        // centre to nothing at the edge.
        const QColor accent = theme::cyanColor();
        glow.setColorAt(0.0, theme::withAlpha(accent, 0.2));
        glow.setColorAt(0.66, theme::withAlpha(accent, 0.16));
        glow.setColorAt(1.0, theme::withAlpha(accent, 0.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 60, 60);

        QRectF iconRect(0, 0, 72, 72);
        iconRect.moveCenter(centre);
        // Shadow in the accent colour, 4 points down, softened by stacking.
        for (int i = 5; i >= 1; --i) {
            const qreal spread = i * 2.0;
            painter.setBrush(theme::withAlpha(accent, 0.5 / 6.0));
            painter.drawRoundedRect(iconRect.translated(0, 4).adjusted(-spread, -spread, spread, spread), 16 + spread,
                                    16 + spread);
        }
        QPainterPath clip;
        clip.addRoundedRect(iconRect, 16, 16);
        // The icon or its fallback is cut to the same 16-point rounded corners as the shadow.
        painter.setClipPath(clip);
        const QIcon appIcon = theme::installedApplicationIcon();
        if (!appIcon.isNull()) {
            painter.drawPixmap(iconRect.toRect(), appIcon.pixmap(QSize(72, 72), devicePixelRatioF()));
        } else {
            // No application icon: the app's wave mark on deep water.
            painter.fillRect(iconRect, theme::deepWater());
            SymbolImage::paint(painter, iconRect.adjusted(14, 14, -14, -14), QStringLiteral("water.waves"), accent);
        }
    }
};

// A circular indeterminate progress indicator in the accent colour.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
        setFixedSize(16, 16); // 20 points scaled to 0.8
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(360.0);
        m_animation->setDuration(1000);
        // One turn per second, looping for as long as it runs.
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toReal();
            update();
        });
    }

protected:
    // Runs only while shown, so a hidden spinner causes no repaints.
    void showEvent(QShowEvent *) override { m_animation->start(); }
    void hideEvent(QHideEvent *) override { m_animation->stop(); }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(theme::withAlpha(theme::cyanColor(), 0.25), 2));
        painter.drawEllipse(r);
        painter.setPen(QPen(theme::cyanColor(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, counter-clockwise positive; a negative start
        // turns the 100-degree arc clockwise as the angle grows.
        painter.drawArc(r, static_cast<int>(-m_angle * 16), 100 * 16);
    }

private:
    QVariantAnimation *m_animation;
    qreal m_angle = 0;
};

} // namespace

QColor AuthView::cyanColor() {
    return theme::cyanColor();
}

// The flow is parented to the view and deleted with it; the refresh at the end gives the first
// state.
AuthView::AuthView(AuthManager &authManager, QWidget *parent)
    : QWidget(parent), m_flow(new AuthFlow(authManager, this)) {
    setObjectName(QStringLiteral("authView"));
    // Night water whatever the desktop's appearance: the kit's pieces take the dark palette's colours.
    theme::applyAppearance(this, theme::Appearance::dark);
    setMinimumSize(360, 560);
    auto *stack = new QVBoxLayout(this);
    // Kept for fitVertically, which re-spaces this stack.
    m_stack = stack;
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(24);
    stack->addWidget(buildHeader(), 0, Qt::AlignHCenter);
    stack->addWidget(buildGoogleButton());
    stack->addWidget(buildDivider());
    stack->addWidget(buildEmailPart());
    stack->addWidget(buildMessageBox());
    stack->addWidget(buildBusyRow(), 0, Qt::AlignHCenter);
    // The stretch takes the spare height, and a footer added later goes below it, at the bottom.
    stack->addStretch(1);

    connect(m_flow, &AuthFlow::changed, this, &AuthView::refresh);
    refresh();
}

QString AuthView::email() const {
    return m_flow->email();
}

QString AuthView::password() const {
    return m_flow->password();
}

bool AuthView::isSignUp() const {
    return m_flow->isSignUp();
}

bool AuthView::showEmailForm() const {
    return m_flow->showEmailForm();
}

void AuthView::setFooter(QWidget *footer) {
    // Reparented and appended after the stretch, the footer then counts among the visible widgets
    // that fitVertically spaces.
    footer->setParent(this);
    m_stack->addWidget(footer);
}

void AuthView::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

void AuthView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient water(0, 0, 0, height());
    water.setColorAt(0, theme::nightWaterTop());
    water.setColorAt(1, theme::nightWaterBottom());
    // A radius of zero or less fills the plain rectangle.
    if (m_cornerRadius > 0)
        painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), m_cornerRadius), water);
    else
        painter.fillRect(rect(), water);
}

QWidget *AuthView::buildHeader() {
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    // Saved for fitVertically, which tightens its spacing.
    m_headerColumn = column;
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    auto *icon = new HeaderIcon(header);
    icon->setObjectName(QStringLiteral("headerIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *title = textLabel(QStringLiteral("Welcome to Halvane"), theme::systemFont(24, QFont::Bold, true),
                              theme::white(), header);
    title->setObjectName(QStringLiteral("titleLabel"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Sign in to sync your focus sessions"),
                                theme::systemFont(14, QFont::Medium), theme::white(0.6), header),
                      0, Qt::AlignHCenter);
    return header;
}

QWidget *AuthView::buildGoogleButton() {
    PlainButton *button =
        rowButton(this, QStringLiteral("googleButton"),
                  {textLabel(QStringLiteral("G"), theme::systemFont(18, QFont::Bold),
                             theme::color(theme::SystemColor::blue, theme::Appearance::light)),
                   textLabel(QStringLiteral("Sign in with Google"), theme::systemFont(16, QFont::Medium),
                             theme::label(theme::Hierarchy::primary, theme::Appearance::light))},
                  10);
    button->setAccessibleName(QStringLiteral("Sign in with Google"));
    button->setFixedHeight(48);
    button->setCardLook({theme::white(), Qt::transparent}, 12, 0);
    connect(button, &PlainButton::clicked, m_flow, &AuthFlow::signInWithGoogle);
    return button;
}

QWidget *AuthView::buildDivider() {
    auto *divider = new QWidget(this);
    auto *row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Two separate hairlines, one on either side of "or", share the row's spare width equally with
    // a stretch of 1 each.
    const auto line = [divider] {
        auto *hairline = new Divider(Qt::Horizontal, divider);
        hairline->setColor(theme::white(0.2));
        return hairline;
    };
    row->addWidget(line(), 1, Qt::AlignVCenter);
    row->addWidget(textLabel(QStringLiteral("or"), theme::systemFont(13, QFont::Medium), theme::white(0.5), divider));
    row->addWidget(line(), 1, Qt::AlignVCenter);
    return divider;
}

TextField *AuthView::buildField(const QString &name, const QString &placeholder, const QString &symbol) {
    // Parented to m_form, so buildEmailPart must have run first.
    auto *field = new TextField(placeholder, m_form);
    field->setObjectName(name);
    field->setFont(theme::systemFont(14));
    field->setLeadingSymbol(symbol);
    field->setInsets(16, 16, 12);
    field->setColors(theme::white(0.1), theme::white(0.2));
    field->setCornerRadius(12);
    field->setTint(cyanColor());
    // The row's whole height, so a short window never squeezes the text.
    field->setFixedHeight(48);
    return field;
}

QWidget *AuthView::buildEmailPart() {
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_continueWithEmail =
        rowButton(part, QStringLiteral("continueWithEmailButton"),
                  {symbolLabel(QStringLiteral("envelope.fill"), 15, cyanColor()),
                   textLabel(QStringLiteral("Continue with Email"), theme::systemFont(15, QFont::Medium), cyanColor())},
                  8);
    m_continueWithEmail->setAccessibleName(QStringLiteral("Continue with Email"));
    m_continueWithEmail->setFixedHeight(24);
    connect(m_continueWithEmail, &PlainButton::clicked, this, &AuthView::revealEmailForm);
    column->addWidget(m_continueWithEmail);

    m_form = new QWidget(part);
    m_form->setObjectName(QStringLiteral("emailForm"));
    column->addWidget(m_form);
    // Hidden until revealEmailForm; its fields are built lazily by buildEmailForm.
    m_form->hide();
    return part;
}

void AuthView::buildEmailForm() {
    // Built once: revealEmailForm and refresh both call this, and m_emailField marks it done.
    if (m_emailField)
        return;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    m_emailField = buildField(QStringLiteral("emailField"), QStringLiteral("Email"), QStringLiteral("envelope.fill"));
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    form->addWidget(m_emailField);

    m_passwordField = buildField(QStringLiteral("passwordField"), QStringLiteral("Password"), QStringLiteral("lock"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    form->addWidget(m_passwordField);

    m_submitLabel = textLabel(QString(), theme::systemFont(16, QFont::DemiBold),
                              theme::label(theme::Hierarchy::primary, theme::Appearance::light));
    // The caption stays empty until refresh sets it from the flow's submitLabel.
    m_submit = rowButton(m_form, QStringLiteral("submitButton"), {m_submitLabel}, 0);
    m_submit->setFixedHeight(48);
    connect(m_submit, &PlainButton::clicked, m_flow, &AuthFlow::submit);
    form->addWidget(m_submit);

    auto *footer = new QHBoxLayout;
    m_modeSwitch = textButton(m_form, QStringLiteral("modeSwitchButton"), QString(), cyanColor());
    connect(m_modeSwitch, &PlainButton::clicked, m_flow, &AuthFlow::toggleMode);
    m_forgotPassword = textButton(m_form, QStringLiteral("forgotPasswordButton"), QStringLiteral("Forgot password?"),
                                  theme::white(0.5));
    connect(m_forgotPassword, &PlainButton::clicked, m_flow, &AuthFlow::resetPassword);
    footer->addWidget(m_modeSwitch);
    footer->addStretch(1);
    footer->addWidget(m_forgotPassword);
    form->addLayout(footer);

    // Every keystroke goes to the flow, whose changed signal runs refresh.
    connect(m_emailField, &QLineEdit::textChanged, m_flow, &AuthFlow::setEmail);
    connect(m_passwordField, &QLineEdit::textChanged, m_flow, &AuthFlow::setPassword);
    // Return moves on from the e-mail to the password, and in the password field submits like the button.
    connect(m_emailField, &QLineEdit::returnPressed, this, [this] { m_passwordField->setFocus(Qt::TabFocusReason); });
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] {
        // The busy check stops a second attempt while one is running, since the button's enabled
        // state depends only on the typed texts.
        if (m_submit->isEnabled() && !m_flow->showsBusyRow())
            m_flow->submit();
    });
}

QWidget *AuthView::buildMessageBox() {
    // Starts with the failure look; refresh changes the fill, symbol and text colour only when the
    // kind of message changes.
    m_messageBox = new Card(red(0.1), 8, this);
    m_messageBox->setObjectName(QStringLiteral("messageBox"));
    m_messageBox->hide();
    return m_messageBox;
}

void AuthView::fillMessageBox() {
    // The contents are made for the first message only, and m_messageLabel marks it done.
    if (m_messageLabel)
        return;
    auto *row = new QHBoxLayout(m_messageBox);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addStretch(1);
    m_messageSymbol = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, red(0.9), m_messageBox);
    m_messageSymbol->setObjectName(QStringLiteral("messageSymbol"));
    row->addWidget(m_messageSymbol, 0, Qt::AlignVCenter);
    m_messageLabel = textLabel({}, theme::systemFont(13), red(0.9), m_messageBox);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    // Turned back on after textLabel disabled it, so the message can be selected and copied.
    m_messageLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_messageLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Sized for the current width as soon as it exists.
    fitMessage();
}

QWidget *AuthView::buildBusyRow() {
    m_busyRow = new QWidget(this);
    m_busyRow->setObjectName(QStringLiteral("busyRow"));
    m_busyRow->hide();
    return m_busyRow;
}

void AuthView::fillBusyRow() {
    // Made for the first busy state only, and m_cancel marks it done.
    if (m_cancel)
        return;
    auto *row = new QHBoxLayout(m_busyRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new Spinner(m_busyRow), 0, Qt::AlignVCenter);
    QLabel *text = textLabel(AuthFlow::busyText(), theme::systemFont(14, QFont::Medium), theme::white(0.7), m_busyRow);
    text->setObjectName(QStringLiteral("busyLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    m_cancel = textButton(m_busyRow, QStringLiteral("cancelSignInButton"), AuthFlow::cancelText(), cyanColor());
    connect(m_cancel, &PlainButton::clicked, m_flow, &AuthFlow::cancel);
    row->addSpacing(6);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
}

void AuthView::revealEmailForm() {
    // Read before continueWithEmail, which sets it. The form is built first, so the refresh that
    // the flow's changed signal triggers finds the fields in place.
    const bool shown = m_flow->showEmailForm();
    buildEmailForm();
    m_flow->continueWithEmail();
    // Already shown: only the waiting Google sign-in is given up.
    if (shown)
        return;
    m_continueWithEmail->hide();
    m_form->show();
    // The spacing is chosen for the taller content before the reveal starts.
    fitVertically();
    RevealEffect::reveal(m_form, {0, 1, 0}, MotionCurve::easeInOut(0.2));
    m_emailField->setFocus();
}

void AuthView::refresh() {
    // Half-strength accent while submitting is refused.
    m_submitBackground = m_flow->canSubmit() ? cyanColor() : theme::withAlpha(cyanColor(), 0.5);
    if (m_flow->showEmailForm())
        buildEmailForm();
    // The form's controls exist only once built; before that, only the message and busy row are
    // updated.
    if (m_emailField) {
        const QString action = m_flow->submitLabel();
        m_submit->setText(action);
        m_submitLabel->setText(action);
        setEnabledOrSayWhy(m_submit, m_flow->canSubmit(), QStringLiteral("Enter your email and password first"));
        m_submit->setCardLook({m_submitBackground, Qt::transparent}, 12, 0);
        setButtonText(m_modeSwitch, m_flow->modeSwitchLabel());
        m_forgotPassword->setVisible(m_flow->showsForgotPassword());
        setLinkEnabled(m_forgotPassword, m_flow->canResetPassword(), theme::white(0.5));
    }

    const std::optional<QString> message = m_flow->message();
    if (message)
        fillMessageBox();
    if (m_messageLabel)
        m_messageLabel->setText(message.value_or(QString()));
    m_messageBox->setVisible(message.has_value());
    // Compared with the kind last painted, so a repeated refresh does not reload the pixmap or
    // colours.
    if (m_messageLabel && m_flow->messageIsNotice() != m_messageIsNotice) {
        // A notice (what happened, what to do) in the calm accent; a failure in red.
        m_messageIsNotice = m_flow->messageIsNotice();
        const QColor tint = m_messageIsNotice ? cyanColor() : red(0.9);
        m_messageBox->setFill(m_messageIsNotice ? theme::withAlpha(cyanColor(), 0.12) : red(0.1));
        m_messageSymbol->setPixmap(SymbolImage::pixmap(
            m_messageIsNotice ? QStringLiteral("info.circle") : QStringLiteral("exclamationmark.triangle.fill"), 12,
            tint, 2.0));
        theme::setTextColor(m_messageLabel, m_messageIsNotice ? theme::white(0.85) : red(0.9));
    }
    if (m_flow->showsBusyRow())
        fillBusyRow();
    // m_busyRow exists from the constructor; only its contents wait for the first busy state.
    m_busyRow->setVisible(m_flow->showsBusyRow());
    if (m_cancel)
        m_cancel->setVisible(m_flow->showsCancel());
    // Both fits run after every refresh, since texts and visibility may just have changed.
    fitMessage();
    fitVertically();
}

void AuthView::fitVertically() {
    struct Spacing {
        int between, margin, header;
    };
    // The full spacing where the height allows, tighter steps where it does not.
    static constexpr Spacing steps[] = {{24, 28, 12}, {18, 24, 10}, {14, 20, 8}, {10, 16, 6}};
    // Starts at -1 so that visible widgets minus one gives the gaps between them; stretches are
    // not widgets and do not count.
    int gaps = -1;
    for (int i = 0; i < m_stack->count(); ++i)
        if (QWidget *widget = m_stack->itemAt(i)->widget(); widget && !widget->isHidden())
            ++gaps;
    const Spacing &now = steps[m_spacingStep];
    // Measured with the step now applied, so each candidate subtracts what it would save against
    // that step.
    const int natural = m_stack->sizeHint().height();
    int chosen = 0;
    // Takes the first step whose estimate fits; when none does, the loop stops on the last step.
    for (; chosen + 1 < static_cast<int>(std::size(steps)); ++chosen) {
        const Spacing &step = steps[chosen];
        // For example, from step 0 with 4 gaps, step 1 saves 4 × 6 + 2 × 4 + 2 × 2 = 36: a natural
        // 600 in a 570-high window skips step 0 and takes step 1 at 564. The header spacing counts
        // twice, for the header's two gaps.
        const int height = natural - std::max(gaps, 0) * (now.between - step.between) - 2 * (now.margin - step.margin) -
                           2 * (now.header - step.header);
        if (height <= this->height())
            break;
    }
    // Only a different step touches the layouts (each change lays them out again).
    if (chosen == m_spacingStep)
        return;
    m_spacingStep = chosen;
    const Spacing &step = steps[chosen];
    m_stack->setSpacing(step.between);
    // Only the top and bottom margins tighten; the sides stay at 28.
    m_stack->setContentsMargins(28, step.margin, 28, step.margin);
    m_headerColumn->setSpacing(step.header);
}

bool AuthView::event(QEvent *event) {
    // Children shown, hidden or resized: the spacing is chosen again before the layout runs.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        fitVertically();
    return QWidget::event(event);
}

void AuthView::fitMessage() {
    if (!m_messageLabel)
        return;
    // A wrapping label in a centred row wraps far too early; wrap only what does not fit on one line.
    const int available = width() - 2 * 28 - 2 * 16 - 8 - 12;
    const int needed = m_messageLabel->fontMetrics().horizontalAdvance(m_messageLabel->text());
    m_messageLabel->setWordWrap(needed > available);
    // Held at 1 or more, as a view narrower than the margins gives a negative figure.
    m_messageLabel->setMaximumWidth(std::max(available, 1));
    // A message of several lines takes the whole width, rather than a narrow column of many.
    m_messageLabel->setMinimumWidth(needed > available ? std::max(available, 1) : 0);
}

void AuthView::resizeEvent(QResizeEvent *event) {
    // The base handler runs first, then the message and spacing are fitted to the new size.
    QWidget::resizeEvent(event);
    fitMessage();
    fitVertically();
}

} // namespace halvane
