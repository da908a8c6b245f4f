/*
 * Builds the welcome page as one content widget inside a scroll area: a header badge, a title and
 * subtitle, four explanation cards, a footer line and the "Let's Dive In" button. The button is
 * the page's only way out, reported through `completed()`. `sizeHint` measures the built page
 * through `m_scroll`, so it depends on the constructor having set that field.
 */
#include "ui/onboarding/onboarding_explanation_view.h"

#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/setup_labels.h"
#include "ui/common/theme.h"
#include "ui/onboarding/explanation_card.h"
#include "ui/onboarding/onboarding_widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

OnboardingExplanationView::OnboardingExplanationView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingExplanation"));
    // The page is laid out on this separate widget and handed to the scroll area at the end, so
    // the view's own layout holds just the scroll area.
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 20, 0, 0);
    stack->setSpacing(20);

    stack->addWidget(setupHeaderBadge(theme::SystemColor::cyan, QStringLiteral("water.waves"), content), 0, Qt::AlignHCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(12);
    // The constructor takes only a style; the DemiBold weight comes from the `setTextStyle` call
    // that follows.
    auto *title = new ElidedLabel(QStringLiteral("Welcome to Halvane"), theme::TextStyle::title3, content);
    title->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    auto *subtitle =
        new ElidedLabel(QStringLiteral("A calm space for focused work"), theme::TextStyle::subheadline, content);
    subtitle->setHierarchy(theme::Hierarchy::secondary);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    stack->addLayout(titles);

    auto *cards = new QVBoxLayout;
    // The cards and, further down, the footer and the button row share the same side padding, so
    // their edges line up.
    cards->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    cards->setSpacing(16);
    cards->addWidget(new ExplanationCard(
        QStringLiteral("figure.water.fitness"), theme::SystemColor::cyan, QStringLiteral("The Dive"),
        QStringLiteral("Think of focus like a peaceful dive beneath the surface. The deeper you go, the quieter it "
                       "gets."),
        content));
    cards->addWidget(new ExplanationCard(
        QStringLiteral("arrow.down.to.line"), theme::SystemColor::blue, QStringLiteral("Depth Levels"),
        QStringLiteral("Choose how deep to dive. **Surface** keeps things light with gentle reminders. **Deep** "
                       "blocks most distractions. **Abyss** creates complete focus isolation."),
        content));
    cards->addWidget(new ExplanationCard(
        QStringLiteral("sparkles"), theme::SystemColor::purple, QStringLiteral("Reactive Focus"),
        QStringLiteral("Tell us your task and we'll intelligently suggest which apps and sites might distract you. "
                       "You stay in control of the final list."),
        content));
    cards->addWidget(new ExplanationCard(
        QStringLiteral("gauge.with.dots.needle.bottom.50percent"), theme::SystemColor::green,
        QStringLiteral("Your O\u2082 Tank"),
        QStringLiteral("A floating timer shows your remaining focus time. When you're ready, surface back to normal at "
                       "any time."),
        content));
    stack->addLayout(cards);

    // A wrapped label's height follows the width it is given, so the footer wraps to the page's
    // width rather than pushing the page wider.
    auto *footer = onboarding::wrappedText(
        QStringLiteral("No pressure. Start with a short session and find your rhythm."), theme::TextStyle::caption,
        theme::Hierarchy::tertiary, Qt::AlignHCenter, QFont::Normal, content);
    footer->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    stack->addWidget(footer);

    // Built without text; `arrowButtonLabel` then supplies its label.
    m_diveIn = new KitButton(QString(), ButtonStyle::borderedProminent, content);
    m_diveIn->setTint(theme::SystemColor::cyan);
    m_diveIn->setObjectName(QStringLiteral("letsDiveInButton"));
    m_diveIn->setControlSize(ControlSize::large);
    arrowButtonLabel(m_diveIn, QStringLiteral("Let's Dive In"), 10);
    auto *buttonPad = new QVBoxLayout;
    buttonPad->setContentsMargins(theme::standardPadding, 8, theme::standardPadding, 24);
    buttonPad->addWidget(m_diveIn);
    stack->addLayout(buttonPad);
    // A window taller than the page leaves the room below it.
    stack->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // `m_scroll` is also what `sizeHint` measures, so it is set here in the constructor.
    m_scroll = onboarding::verticalScrollArea(content, this);
    outer->addWidget(m_scroll);

    // Finishing ends the setup screen: the click is left first.
    connect(m_diveIn, &KitButton::clicked, this, &OnboardingExplanationView::completed, Qt::QueuedConnection);
}

// `pageHeight` takes 420 less the scroll bar's hinted width and asks the content for its height at
// that width. With a 10-pixel bar, the page is measured at 410. The width is left to the default
// hint.
QSize OnboardingExplanationView::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), onboarding::pageHeight(m_scroll, 420));
}

} // namespace halvane
