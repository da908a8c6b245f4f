#include "ui/account/auth_view.h"

#include "backend/auth_manager.h"
#include "ui/common/symbol_image.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace halvane {

namespace {

QColor white(qreal alpha) {
    return theme::withAlpha(Qt::white, alpha);
}

QColor red(qreal alpha) {
    return theme::withAlpha(QColor(255, 59, 48), alpha);
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::css(color)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *symbolLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr) {
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolImage::pixmap(name, size, color, 2.0));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A plain button: its label is whatever the layout puts in it, and the style sheet gives its shape.
QPushButton *plainButton(QWidget *parent = nullptr) {
    auto *button = new QPushButton(parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QPushButton *textButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr) {
    QPushButton *button = plainButton(parent);
    button->setText(text);
    button->setFont(font);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(theme::css(color), theme::css(theme::withAlpha(color, color.alphaF() * 0.4))));
    return button;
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
        const QColor accent = AuthView::cyanColor();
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
        painter.setClipPath(clip);
        const QIcon appIcon = QApplication::windowIcon();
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
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toReal();
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_animation->start(); }
    void hideEvent(QHideEvent *) override { m_animation->stop(); }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(theme::withAlpha(AuthView::cyanColor(), 0.25), 2));
        painter.drawEllipse(r);
        painter.setPen(QPen(AuthView::cyanColor(), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(r, static_cast<int>(-m_angle * 16), 100 * 16);
    }

private:
    QVariantAnimation *m_animation;
    qreal m_angle = 0;
};

} // namespace

QColor AuthView::cyanColor() {
    return QColor(70, 212, 211);
}

AuthView::AuthView(AuthManager &authManager, QWidget *parent) : QWidget(parent), m_auth(authManager) {
    setObjectName(QStringLiteral("authView"));
    setMinimumSize(360, 560);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(24);
    stack->addWidget(buildHeader(), 0, Qt::AlignHCenter);
    stack->addWidget(buildGoogleButton());
    stack->addWidget(buildDivider());
    stack->addWidget(buildEmailPart());
    stack->addWidget(buildMessageBox());
    stack->addWidget(buildBusyRow(), 0, Qt::AlignHCenter);
    stack->addStretch(1);

    connect(&m_auth, &AuthManager::errorMessageChanged, this, &AuthView::refreshAccountState);
    connect(&m_auth, &AuthManager::isLoadingChanged, this, &AuthView::refreshAccountState);
    refreshForm();
    refreshAccountState();
}

QString AuthView::email() const {
    return m_emailField->text();
}

QString AuthView::password() const {
    return m_passwordField->text();
}

void AuthView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QLinearGradient water(0, 0, 0, height());
    water.setColorAt(0, QColor(12, 25, 41));
    water.setColorAt(1, QColor(8, 18, 32));
    painter.fillRect(rect(), water);
}

QWidget *AuthView::buildHeader() {
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    column->addWidget(new HeaderIcon(header), 0, Qt::AlignHCenter);
    column->addWidget(
        textLabel(QStringLiteral("Welcome to Halvane"), theme::systemFont(24, QFont::Bold, true), Qt::white, header), 0,
        Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Sign in to sync your focus sessions"),
                                theme::systemFont(14, QFont::Medium), white(0.6), header),
                      0, Qt::AlignHCenter);
    return header;
}

QWidget *AuthView::buildGoogleButton() {
    QPushButton *button = plainButton(this);
    button->setObjectName(QStringLiteral("googleButton"));
    button->setAccessibleName(QStringLiteral("Sign in with Google"));
    button->setFixedHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-radius: 12px; }"
                                         "QPushButton:pressed { background: %1; }")
                              .arg(theme::css(QColor(230, 230, 230))));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(textLabel(QStringLiteral("G"), theme::systemFont(18, QFont::Bold), QColor(0, 122, 255), button));
    row->addWidget(
        textLabel(QStringLiteral("Sign in with Google"), theme::systemFont(16, QFont::Medium), Qt::black, button));
    row->addStretch(1);
    connect(button, &QPushButton::clicked, this, [this] { m_auth.signInWithGoogle(); });
    return button;
}

QWidget *AuthView::buildDivider() {
    auto *divider = new QWidget(this);
    auto *row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const auto line = [divider] {
        auto *frame = new QFrame(divider);
        frame->setFixedHeight(1);
        frame->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::css(white(0.2))));
        return frame;
    };
    row->addWidget(line(), 1, Qt::AlignVCenter);
    row->addWidget(textLabel(QStringLiteral("or"), theme::systemFont(13, QFont::Medium), white(0.5), divider));
    row->addWidget(line(), 1, Qt::AlignVCenter);
    return divider;
}

QWidget *AuthView::buildFieldRow(const QString &symbol, QLineEdit *field) {
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fieldRow"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#fieldRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(theme::css(white(0.1)), theme::css(white(0.2))));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(8);
    QLabel *icon = symbolLabel(symbol, 16, white(0.5), frame);
    icon->setFixedWidth(20);
    row->addWidget(icon);
    field->setParent(frame);
    field->setFrame(false);
    field->setFont(theme::systemFont(14));
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none; }"));
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, white(0.4));
    field->setPalette(palette);
    row->addWidget(field, 1);
    return frame;
}

QWidget *AuthView::buildEmailPart() {
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_continueWithEmail = plainButton(part);
    m_continueWithEmail->setObjectName(QStringLiteral("continueWithEmailButton"));
    m_continueWithEmail->setAccessibleName(QStringLiteral("Continue with Email"));
    m_continueWithEmail->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_continueWithEmail->setFixedHeight(24);
    auto *label = new QHBoxLayout(m_continueWithEmail);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    label->addStretch(1);
    label->addWidget(symbolLabel(QStringLiteral("envelope.fill"), 15, cyanColor(), m_continueWithEmail));
    label->addWidget(textLabel(QStringLiteral("Continue with Email"), theme::systemFont(15, QFont::Medium), cyanColor(),
                               m_continueWithEmail));
    label->addStretch(1);
    connect(m_continueWithEmail, &QPushButton::clicked, this, &AuthView::revealEmailForm);
    column->addWidget(m_continueWithEmail);

    m_form = new QWidget(part);
    m_form->setObjectName(QStringLiteral("emailForm"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    m_emailField = new QLineEdit;
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setPlaceholderText(QStringLiteral("Email"));
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    form->addWidget(buildFieldRow(QStringLiteral("envelope.fill"), m_emailField));

    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setPlaceholderText(QStringLiteral("Password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    form->addWidget(buildFieldRow(QStringLiteral("lock"), m_passwordField));

    m_submit = plainButton(m_form);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setFixedHeight(48);
    m_submit->setFont(theme::systemFont(16, QFont::DemiBold));
    connect(m_submit, &QPushButton::clicked, this, &AuthView::submit);
    form->addWidget(m_submit);

    auto *footer = new QHBoxLayout;
    m_modeSwitch = textButton({}, theme::systemFont(13, QFont::Medium), cyanColor(), m_form);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitchButton"));
    connect(m_modeSwitch, &QPushButton::clicked, this, &AuthView::toggleMode);
    m_forgotPassword =
        textButton(QStringLiteral("Forgot password?"), theme::systemFont(13, QFont::Medium), white(0.5), m_form);
    m_forgotPassword->setObjectName(QStringLiteral("forgotPasswordButton"));
    connect(m_forgotPassword, &QPushButton::clicked, this, [this] { m_auth.resetPassword(email()); });
    footer->addWidget(m_modeSwitch);
    footer->addStretch(1);
    footer->addWidget(m_forgotPassword);
    form->addLayout(footer);
    column->addWidget(m_form);
    m_form->hide();

    // Return in a field submits nothing: only the button does.
    connect(m_emailField, &QLineEdit::textChanged, this, &AuthView::refreshForm);
    connect(m_passwordField, &QLineEdit::textChanged, this, &AuthView::refreshForm);
    return part;
}

QWidget *AuthView::buildMessageBox() {
    m_messageBox = new QFrame(this);
    m_messageBox->setObjectName(QStringLiteral("messageBox"));
    m_messageBox->setStyleSheet(
        QStringLiteral("QFrame#messageBox { background: %1; border-radius: 8px; }").arg(theme::css(red(0.1))));
    auto *row = new QHBoxLayout(m_messageBox);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addStretch(1);
    auto *symbol = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, red(0.9), m_messageBox);
    symbol->setObjectName(QStringLiteral("messageSymbol"));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_messageLabel = textLabel({}, theme::systemFont(13), red(0.9), m_messageBox);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_messageLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return m_messageBox;
}

QWidget *AuthView::buildBusyRow() {
    m_busyRow = new QWidget(this);
    m_busyRow->setObjectName(QStringLiteral("busyRow"));
    auto *row = new QHBoxLayout(m_busyRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new Spinner(m_busyRow), 0, Qt::AlignVCenter);
    QLabel *text =
        textLabel(QStringLiteral("Signing in..."), theme::systemFont(14, QFont::Medium), white(0.7), m_busyRow);
    text->setObjectName(QStringLiteral("busyLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    return m_busyRow;
}

void AuthView::revealEmailForm() {
    if (m_showEmailForm)
        return;
    m_showEmailForm = true;
    m_continueWithEmail->hide();
    auto *fade = new QGraphicsOpacityEffect(m_form);
    m_form->setGraphicsEffect(fade);
    m_form->show();
    auto *animation = new QPropertyAnimation(fade, "opacity", m_form);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QPropertyAnimation::finished, m_form, [this] { m_form->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_emailField->setFocus();
}

void AuthView::toggleMode() {
    m_isSignUp = !m_isSignUp;
    refreshForm();
}

void AuthView::submit() {
    if (email().isEmpty() || password().isEmpty())
        return;
    if (m_isSignUp)
        m_auth.signUp(email(), password());
    else
        m_auth.signIn(email(), password());
}

void AuthView::refreshForm() {
    const bool complete = !email().isEmpty() && !password().isEmpty();
    m_submit->setText(m_isSignUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In"));
    m_submit->setEnabled(complete);
    m_submitBackground = complete ? cyanColor() : theme::withAlpha(cyanColor(), 0.5);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; "
                                           "border-radius: 12px; }")
                                .arg(theme::css(m_submitBackground)));
    m_modeSwitch->setText(m_isSignUp ? QStringLiteral("Already have an account?") : QStringLiteral("Create account"));
    m_forgotPassword->setVisible(!m_isSignUp);
    m_forgotPassword->setEnabled(!email().isEmpty());
}

void AuthView::refreshAccountState() {
    const std::optional<QString> message = m_auth.errorMessage();
    m_messageLabel->setText(message.value_or(QString()));
    m_messageBox->setVisible(message.has_value());
    m_busyRow->setVisible(m_auth.isLoading());
    fitMessage();
}

void AuthView::fitMessage() {
    // A wrapping label in a centred row wraps far too early; wrap only what does not fit on one line.
    const int available = width() - 2 * 28 - 2 * 16 - 8 - 12;
    const int needed = m_messageLabel->fontMetrics().horizontalAdvance(m_messageLabel->text());
    m_messageLabel->setWordWrap(needed > available);
    m_messageLabel->setMaximumWidth(std::max(available, 1));
}

void AuthView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitMessage();
}

} // namespace halvane
