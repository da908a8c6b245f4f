#include "ui/onboarding/main_window_setup_view.h"

#include "blocking/blocking_settings.h"
#include "platform/app_launcher.h"
#include "ui/account/auth_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/theme.h"
#include "ui/onboarding/brown_noise_preference_view.h"
#include "ui/onboarding/login_items_setup_view.h"
#include "ui/onboarding/onboarding_explanation_view.h"
#include "ui/onboarding/setup_steps_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace halvane {

namespace {

const SetupServices &sharedServices() {
    if (!SetupServices::shared())
        qFatal("The setup screen was made before the application handed in its services");
    return *SetupServices::shared();
}

} // namespace

MainWindowSetupView::MainWindowSetupView(QWidget *parent)
    : MainWindowSetupView(sharedServices(), parent, FirstScreen::whenShown) {}

MainWindowSetupView::MainWindowSetupView(const SetupServices &services, QWidget *parent, FirstScreen first)
    : QWidget(parent), m_flow(std::make_unique<SetupFlow>(services)),
      m_brownNoise(std::make_unique<BrownNoisePreference>(services.defaults)), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_flow.get(), &SetupFlow::screenChanged, this, &MainWindowSetupView::showScreen);
    if (first == FirstScreen::atOnce)
        makeFirstScreen();
}

void MainWindowSetupView::makeFirstScreen() {
    if (!m_current)
        showScreen(m_flow->screen());
}

MainWindowSetupView::~MainWindowSetupView() {
    // The screens refer to the flow: they go first.
    delete m_current.data();
}

QSize MainWindowSetupView::sizeHint() const {
    return QSize(420, QWidget::sizeHint().height());
}

void MainWindowSetupView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_flow->appear();
    }
    // The check may have moved the main window on already: this view is then on its way out.
    if (isVisible())
        makeFirstScreen();
}

void MainWindowSetupView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    clipSignIn();
}

void MainWindowSetupView::clipSignIn() {
    // The sign-in screen shows inside a rounded rectangle.
    if (m_current && m_flow->screen() == SetupFlow::Screen::signIn && !m_current->size().isEmpty())
        m_current->setMask(
            QRegion(theme::continuousRoundedRect(QRectF(m_current->rect()), 16).toFillPolygon().toPolygon()));
}

void MainWindowSetupView::showScreen(SetupFlow::Screen screen) {
    const bool keyboardHere = m_current && m_current->isAncestorOf(QApplication::focusWidget());
    if (m_current) {
        // Focus leaving with the old screen would land on the next button and ring it.
        if (keyboardHere)
            setFocus(Qt::OtherFocusReason);
        // It may be the sender of the click that brought us here.
        m_current->hide();
        m_layout->removeWidget(m_current);
        m_current->deleteLater();
    }
    const SetupServices &services = m_flow->services();
    QWidget *next = nullptr;
    switch (screen) {
    case SetupFlow::Screen::onboardingExplanation: {
        auto *view = new OnboardingExplanationView(this);
        connect(view, &OnboardingExplanationView::completed, m_flow.get(), &SetupFlow::finishOnboarding);
        next = view;
        break;
    }
    case SetupFlow::Screen::brownNoise: {
        auto *view = new BrownNoisePreferenceView(*m_brownNoise, this);
        connect(view, &BrownNoisePreferenceView::completed, m_flow.get(), &SetupFlow::brownNoiseCompleted);
        next = view;
        break;
    }
    case SetupFlow::Screen::loginItems: {
        AppLauncher *launcher = &services.launcher;
        auto *view = new LoginItemsSetupView(
            LoginItemsSetupModel::Dependencies{
                services.alwaysAllowed, services.detectLoginItemApps, services.installedApps, services.scheduler,
                services.essentialAppIds,
                [&defaults = services.defaults] { return BlockingSettings::alwaysAllowedApps(defaults); }},
            [launcher](const QString &appId) {
                const std::optional<AppLocation> location = launcher->locate(appId);
                if (!location || location->icon.isEmpty())
                    return QIcon();
                return QFileInfo(location->icon).isAbsolute() ? QIcon(location->icon)
                                                              : QIcon::fromTheme(location->icon);
            },
            this);
        connect(view, &LoginItemsSetupView::completed, m_flow.get(), &SetupFlow::loginItemsCompleted);
        next = view;
        break;
    }
    case SetupFlow::Screen::steps:
        next = new SetupStepsView(*m_flow, this);
        break;
    case SetupFlow::Screen::signIn:
        next = new AuthView(services.auth, this);
        next->setObjectName(QStringLiteral("setupSignIn"));
        break;
    }
    const bool replaced = m_current != nullptr;
    m_current = next;
    m_layout->addWidget(next);
    next->show();
    // The keyboard goes on with the user: the new screen holds it (one with a field to type in gives it there, any
    // other to its first control, with its ring).
    if (keyboardHere)
        handKeyboardTo(next);
    clipSignIn();
    // A new setup screen starts at its top, wherever the window's content was scrolled to.
    if (replaced)
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up))
                area->verticalScrollBar()->setValue(0);
}

} // namespace halvane
