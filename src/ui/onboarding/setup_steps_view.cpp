/*
 * Builds the "Setup Required" screen as one vertical stack: a large symbol, the titles, the terms
 * sentence with its checkbox and two link buttons, one PermissionStepButton per flow step, an
 * optional browser guide, the hint, a session note, the quick-start shortcut row and a
 * desktop-settings button. Clicks go straight to SetupFlow slots, and the view keeps no setup
 * state of its own. Whenever the flow emits stepsChanged, or the appearance changes, refresh()
 * reads the flow again and copies its terms acceptance, step states, hint, shortcut row and
 * browser-step state into the widgets. The constructor wires steps 0, 1 and 2 by index, so it
 * relies on the flow listing at least three steps.
 */
#include "ui/onboarding/setup_steps_view.h"

#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/onboarding/browser_extension_guide.h"
#include "ui/onboarding/onboarding_widgets.h"
#include "ui/onboarding/permission_step_button.h"
#include "ui/onboarding/setup_flow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

namespace {

// One plain piece of the terms sentence in 13-point secondary text. Its minimum width is pinned to
// its full natural width, so the row cannot squeeze it below the whole text.
ElidedLabel *termsText(const QString &text, QWidget *parent) {
    auto *label = new ElidedLabel(text, theme::TextStyle::body, parent);
    label->setFont(theme::systemFont(13));
    label->setHierarchy(theme::Hierarchy::secondary);
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

// A link drawn like the words around it (a label inside a plain button), so the sentence keeps one baseline.
PlainButton *termsLinkButton(const QString &text, QWidget *parent) {
    auto *link = new PlainButton(parent);
    // The button paints no text itself. A zero-margin layout holds a medium-weight label, and the
    // button's accessible name carries the words that screen readers would otherwise not find.
    auto *layout = new QHBoxLayout(link);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new ElidedLabel(text, theme::TextStyle::body, link);
    label->setFont(theme::systemFont(13, QFont::Medium));
    // The accent colour is set again on every appearance change, so the link follows light and
    // dark mode.
    theme::followAppearance(label, [label] { label->setColor(theme::accentText(label)); });
    label->setMinimumWidth(label->sizeHint().width());
    layout->addWidget(label);
    link->setAccessibleName(text);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

} // namespace

SetupStepsView::SetupStepsView(SetupFlow &flow, QWidget *parent) : QWidget(parent), m_flow(flow) {
    setObjectName(QStringLiteral("setupSteps"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                              theme::standardPadding);
    stack->setSpacing(24);
    // Paired with the stretch at the end of the constructor, this splits the spare height evenly,
    // so the content stays vertically centred.
    stack->addStretch(1);

    // Hidden by refresh() while the browser guide is shown, so the guide takes this symbol's room.
    m_hand = new SymbolView(QStringLiteral("hand.raised.circle.fill"), QColor(), 50, this);
    m_hand->setHierarchy(theme::Hierarchy::secondary);
    stack->addWidget(m_hand, 0, Qt::AlignHCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto *title = new ElidedLabel(QStringLiteral("Setup Required"), theme::TextStyle::title3, this);
    title->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    auto *subtitle = new ElidedLabel(QStringLiteral("Complete these steps to enable focus mode."),
                                     theme::TextStyle::subheadline, this);
    subtitle->setHierarchy(theme::Hierarchy::secondary);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    stack->addLayout(titles);

    // The terms row.
    auto *terms = new QHBoxLayout;
    // The sentence needs the row's whole width in this window's font.
    terms->setContentsMargins(0, 0, 0, 0);
    terms->setSpacing(12);
    // A text-less plain button used as a checkbox. Its symbol and colours are set only in
    // refresh(), from hasAcceptedTerms(), and the accessible name gives it the full sentence.
    m_checkbox = new KitButton(QString(), ButtonStyle::plain, this);
    m_checkbox->setAccessibleName(QStringLiteral("I accept the Terms & Conditions and Privacy Policy"));
    m_checkbox->setControlSize(ControlSize::large);
    m_checkbox->setObjectName(QStringLiteral("termsCheckbox"));
    // Together with the stretch after the sentence, this centres the checkbox and sentence as one
    // group.
    terms->addStretch(1);
    terms->addWidget(m_checkbox, 0, Qt::AlignVCenter);
    auto *sentence = new QHBoxLayout;
    sentence->setSpacing(4);
    m_termsLink = termsLinkButton(QStringLiteral("Terms & Conditions"), this);
    m_privacyLink = termsLinkButton(QStringLiteral("Privacy Policy"), this);
    m_termsLink->setObjectName(QStringLiteral("termsLink"));
    m_privacyLink->setObjectName(QStringLiteral("privacyLink"));
    sentence->addWidget(termsText(QStringLiteral("I accept the"), this));
    sentence->addWidget(m_termsLink);
    sentence->addWidget(termsText(QStringLiteral("and"), this));
    sentence->addWidget(m_privacyLink);
    terms->addLayout(sentence);
    terms->addStretch(1);
    stack->addLayout(terms);

    auto *steps = new QVBoxLayout;
    steps->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    steps->setSpacing(16);
    // Buttons are appended in the order of flow.steps(), so m_steps[i] matches steps[i] in
    // refresh().
    for (const SetupFlow::Step &step : flow.steps()) {
        auto *button = new PermissionStepButton(step, this);
        button->button()->setObjectName(QStringLiteral("setupStep"));
        m_steps.append(button);
        steps->addWidget(button);
    }
    stack->addLayout(steps);

    // Built only when browsers are reached through the extension. Otherwise m_browserGuide stays
    // null and refresh() skips the guide entirely.
    if (flow.usesBrowserExtension()) {
        m_browserGuide = new BrowserExtensionGuide(flow, this);
        stack->addWidget(m_browserGuide);
    }

    // Starts empty. refresh() sets both its text and its visibility from flow.hint().
    m_hint = onboarding::wrappedText(QString(), theme::TextStyle::caption, theme::Hierarchy::secondary,
                                     Qt::AlignHCenter, QFont::Normal, this);
    stack->addWidget(m_hint);
    // Read once at construction, and never refreshed. When the flow has no note, m_sessionNote
    // stays null and sessionNoteText() returns empty.
    if (const std::optional<QString> note = flow.sessionNote()) {
        m_sessionNote = onboarding::wrappedText(*note, theme::TextStyle::caption, theme::Hierarchy::secondary,
                                                Qt::AlignHCenter, QFont::Normal, this);
        m_sessionNote->setObjectName(QStringLiteral("sessionNote"));
        stack->addWidget(m_sessionNote);
    }

    // The quick start shortcut: what it reaches, and what to do where the desktop binds none for apps.
    // A layout, not a widget around it, so the wrapped text's height follows the screen's width.
    auto *shortcut = new QVBoxLayout;
    shortcut->setSpacing(8);
    m_shortcutText = onboarding::wrappedText(QString(), theme::TextStyle::caption, theme::Hierarchy::secondary,
                                             Qt::AlignHCenter, QFont::Normal, this);
    m_shortcutText->setObjectName(QStringLiteral("shortcutText"));
    shortcut->addWidget(m_shortcutText);
    m_shortcutButton = new KitButton(QString(), ButtonStyle::bordered, this);
    m_shortcutButton->setControlSize(ControlSize::small);
    m_shortcutButton->setSymbol(QStringLiteral("keyboard"));
    m_shortcutButton->setObjectName(QStringLiteral("shortcutButton"));
    shortcut->addWidget(m_shortcutButton, 0, Qt::AlignHCenter);
    stack->addLayout(shortcut);
    connect(m_shortcutButton, &KitButton::clicked, this, [this] {
        // The row is read again at click time, so the click acts on the current action. With no
        // row, or with the action none, nothing happens. copyCommand puts quickStartCommand() on
        // the clipboard only if a clipboard exists.
        const std::optional<SetupFlow::ShortcutRow> row = m_flow.shortcutRow();
        if (!row)
            return;
        if (row->action == SetupFlow::ShortcutRow::Action::addShortcut)
            m_flow.addShortcut();
        else if (row->action == SetupFlow::ShortcutRow::Action::copyCommand)
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(m_flow.quickStartCommand());
    });

    m_systemSettings = new KitButton(QStringLiteral("Open Desktop Settings"), ButtonStyle::plain, this);
    m_systemSettings->setFont(theme::font(theme::TextStyle::caption));
    m_systemSettings->setContentColor(theme::Hierarchy::tertiary);
    m_systemSettings->setObjectName(QStringLiteral("openSystemSettingsButton"));
    stack->addWidget(m_systemSettings, 0, Qt::AlignHCenter);
    // Decided once, from canOpenSystemSettings(). refresh() does not change it later.
    m_systemSettings->setVisible(flow.canOpenSystemSettings());
    // In a window taller than the screen, the content stays in the middle.
    stack->addStretch(1);

    // The checkbox only asks the flow to toggle. The new look arrives through stepsChanged and
    // refresh().
    connect(m_checkbox, &KitButton::clicked, &flow, &SetupFlow::toggleAccepted);
    connect(m_termsLink, &PlainButton::clicked, &flow, &SetupFlow::openTermsAndConditions);
    connect(m_privacyLink, &PlainButton::clicked, &flow, &SetupFlow::openPrivacyPolicy);
    // The mapping is fixed by index: the first step enables accessibility and the second enables
    // browser blocking.
    connect(m_steps[0], &PermissionStepButton::triggered, &flow, &SetupFlow::enableAccessibility);
    connect(m_steps[1], &PermissionStepButton::triggered, &flow, &SetupFlow::enableBrowserBlocking);
    // Step 3 leads to the next screen, which replaces this one: leave the click first.
    connect(m_steps[2], &PermissionStepButton::triggered, &flow, &SetupFlow::reviewStartupApps, Qt::QueuedConnection);
    connect(m_systemSettings, &KitButton::clicked, &flow, &SetupFlow::openSystemSettings);
    // Every state change in the flow is shown by re-reading it whole in refresh().
    connect(&flow, &SetupFlow::stepsChanged, this, &SetupStepsView::refresh);
    // The terms box's colours are worked out from the theme.
    theme::followAppearance(this, [this] { refresh(); });
}

QString SetupStepsView::hintText() const {
    // The check is on visibility rather than the text, so a hidden hint reports empty.
    return m_hint->isHidden() ? QString() : m_hint->text();
}

QString SetupStepsView::shortcutText() const {
    return m_shortcutText->isHidden() ? QString() : m_shortcutText->text();
}

// The note is null when the flow gave none at construction.
QString SetupStepsView::sessionNoteText() const {
    return m_sessionNote ? m_sessionNote->text() : QString();
}

// Copies the flow's current state into every widget that changes. It is safe to call repeatedly,
// since each call sets values rather than toggling them.
void SetupStepsView::refresh() {
    const bool accepted = m_flow.hasAcceptedTerms();
    m_checkbox->setSymbol(accepted ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
    m_checkbox->setContentColor(accepted ? theme::accentText(this) : theme::secondary(this));
    m_checkbox->setTint(accepted ? theme::accentText(this) : theme::secondary(this));
    const QList<SetupFlow::Step> steps = m_flow.steps();
    // The loop is bounded by both lengths, so a step list that grows or shrinks never indexes past
    // either list. Extra steps get no button.
    for (qsizetype i = 0; i < m_steps.size() && i < steps.size(); ++i)
        m_steps[i]->setStep(steps[i]);
    const std::optional<QString> hint = m_flow.hint();
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    const std::optional<SetupFlow::ShortcutRow> shortcut = m_flow.shortcutRow();
    // The text shows whenever there is a row, but the button needs a row whose action is not none.
    // A text-only row therefore hides the button.
    m_shortcutText->setVisible(shortcut.has_value());
    m_shortcutText->setText(shortcut ? shortcut->text : QString());
    m_shortcutButton->setText(shortcut ? shortcut->actionTitle : QString());
    m_shortcutButton->setVisible(shortcut && shortcut->action != SetupFlow::ShortcutRow::Action::none);
    if (m_browserGuide) {
        // The guide takes the room of the large symbol, so the screen keeps its height.
        const bool keyboardInGuide = m_browserGuide->isVisible() && !m_flow.showingBrowserSteps() &&
                                     m_browserGuide->isAncestorOf(QApplication::focusWidget());
        const bool ring = m_browserGuide->continueWithoutButton()->showsFocusRing();
        m_browserGuide->setVisible(m_flow.showingBrowserSteps());
        m_hand->setVisible(!m_flow.showingBrowserSteps());
        // The guide goes with the keyboard in it ("Continue without browser blocking"): on to the next step to do.
        if (keyboardInGuide)
            for (qsizetype i = 0; i < m_steps.size() && i < steps.size(); ++i)
                if (steps[i].canPress()) {
                    // Focus goes to the first step that can be pressed. For example, with steps 1
                    // and 2 done and step 3 pressable, it lands on m_steps[2]. If no step can be
                    // pressed, focus is not moved. The reason is chosen so that the new button
                    // shows a focus ring only if the guide's button showed one.
                    m_steps[i]->button()->setFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
                    break;
                }
    }
}

} // namespace halvane
