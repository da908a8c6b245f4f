/*
 * Builds the brown-noise onboarding page inside a vertical scroll area: a badge and titles, a
 * purple card listing the reasons table, a card holding the switch, a footer and a full-width
 * Complete Setup button. The switch writes straight into BrownNoisePreference. The preference's
 * enabledChanged signal runs refresh, which brings the switch back in line without re-emitting and
 * swaps the speaker symbol. Complete Setup only emits completed, through a queued connection.
 */
#include "ui/onboarding/brown_noise_preference_view.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/setup_labels.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/onboarding/brown_noise_preference.h"
#include "ui/onboarding/onboarding_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Pairs a numbered symbol name with the caption text of one reason.
struct Reason {
    const char *symbol;
    const char *text;
};

// Shown in this order, one row each, by the loop over reasons below.
const Reason reasons[] = {
    {"1.circle.fill", "**Masks distractions** - Brown noise provides consistent audio frequencies across all octaves, "
                      "blocking out environmental sounds"},
    {"2.circle.fill", "**Reduces cognitive load** - Research shows it can improve focus and reduce mental fatigue "
                      "during sustained work"},
    {"3.circle.fill", "**Particularly beneficial for ADHD** - Studies indicate brown noise helps individuals with ADHD "
                      "maintain attention and focus"},
};

} // namespace

BrownNoisePreferenceView::BrownNoisePreferenceView(BrownNoisePreference &preference, QWidget *parent)
    : QWidget(parent), m_preference(preference) {
    setObjectName(QStringLiteral("brownNoiseSetup"));
    const auto purple = theme::SystemColor::purple;
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 20, 0, 0);
    stack->setSpacing(20);

    stack->addWidget(setupHeaderBadge(purple, QStringLiteral("waveform"), content), 0, Qt::AlignHCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(12);
    auto *title = new ElidedLabel(QStringLiteral("Brown Noise for Focus"), theme::TextStyle::title3, content);
    title->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    auto *question = onboarding::wrappedText(
        QStringLiteral("Would you like brown noise to play automatically during focus sessions?"),
        theme::TextStyle::subheadline, theme::Hierarchy::secondary, Qt::AlignHCenter, QFont::Normal, content);
    question->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    titles->addWidget(question);
    stack->addLayout(titles);

    // Why it helps.
    auto *box = new Card([](const QWidget *card) { return theme::withAlpha(theme::purple(card), 0.05); }, 12, content);
    // The card above takes its colour from a function of the card itself, so the purple at 5%
    // opacity is read from the card's own appearance.
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                  theme::standardPadding);
    boxLayout->setSpacing(10);
    auto *why = new QHBoxLayout;
    why->setSpacing(6);
    why->addWidget(new SymbolView(QStringLiteral("brain.head.profile"), purple,
                                  theme::pixelSize(theme::TextStyle::subheadline), box));
    auto *whyLabel = new ElidedLabel(QStringLiteral("Why it helps"), theme::TextStyle::subheadline, box);
    whyLabel->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    whyLabel->setColor(purple);
    why->addWidget(whyLabel);
    why->addStretch(1);
    boxLayout->addLayout(why);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(6);
    // Each reason becomes a row: its numbered symbol in purple at caption size beside its text,
    // which takes the spare width.
    for (const Reason &reason : reasons) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // Symbol names are read as Latin-1 and the texts as UTF-8. The symbol is top-aligned so it
        // stays beside the first line when the text wraps.
        row->addWidget(new SymbolView(QString::fromLatin1(reason.symbol), purple,
                                      theme::pixelSize(theme::TextStyle::caption), box),
                       0, Qt::AlignTop);
        row->addWidget(onboarding::emphasizedText(QString::fromUtf8(reason.text), theme::TextStyle::caption,
                                                  theme::Hierarchy::secondary, box),
                       1);
        rows->addLayout(row);
    }
    boxLayout->addLayout(rows);
    auto *boxPad = new QHBoxLayout;
    boxPad->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    boxPad->addWidget(box);
    stack->addLayout(boxPad);

    // The switch.
    auto *switchCard = new Card([](const QWidget *card) { return theme::quaternary(card); }, 12, content);
    auto *switchLayout = new QHBoxLayout(switchCard);
    switchLayout->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                     theme::standardPadding);
    switchLayout->setSpacing(8);
    // Starts with no symbol or colour; refresh sets both.
    m_speaker = new SymbolView(QString(), QColor(), theme::pixelSize(theme::TextStyle::body), switchCard);
    switchLayout->addWidget(m_speaker);
    auto *switchLabel =
        new ElidedLabel(QStringLiteral("Enable brown noise automatically"), theme::TextStyle::subheadline, switchCard);
    switchLayout->addWidget(switchLabel, 1);
    m_toggle = new ToggleSwitch(switchCard);
    m_toggle->setTint(purple);
    m_toggle->setObjectName(QStringLiteral("brownNoiseToggle"));
    m_toggle->setAccessibleName(QStringLiteral("Enable brown noise automatically"));
    switchLayout->addWidget(m_toggle);
    auto *switchPad = new QHBoxLayout;
    switchPad->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    switchPad->addWidget(switchCard);
    stack->addLayout(switchPad);

    auto *footer = new ElidedLabel(QStringLiteral("You can always change this later in Settings"),
                                   theme::TextStyle::caption, content);
    footer->setHierarchy(theme::Hierarchy::tertiary);
    stack->addWidget(footer, 0, Qt::AlignHCenter);

    m_complete = new KitButton(QString(), ButtonStyle::borderedProminent, content);
    m_complete->setTint(purple);
    m_complete->setObjectName(QStringLiteral("completeSetupButton"));
    m_complete->setControlSize(ControlSize::large);
    titleSymbolLabel(m_complete, QStringLiteral("Complete Setup"), QStringLiteral("checkmark"));
    m_complete->setFullWidth(true);
    // Ten pixels taller than the button asks for: a hint of 32 gives a minimum of 42.
    m_complete->setMinimumHeight(m_complete->sizeHint().height() + 10);
    auto *buttonPad = new QHBoxLayout;
    buttonPad->setContentsMargins(theme::standardPadding, 8, theme::standardPadding, 24);
    buttonPad->addWidget(m_complete);
    stack->addLayout(buttonPad);
    // A window taller than the page leaves the room below it.
    stack->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created last, around the finished content; sizeHint reads it.
    m_scroll = onboarding::verticalScrollArea(content, this);
    outer->addWidget(m_scroll);

    // The switch takes the stored value before toggled is connected, so this first setChecked
    // writes nothing back.
    m_toggle->setChecked(m_preference.isEnabled());
    connect(m_toggle, &ToggleSwitch::toggled, &m_preference, &BrownNoisePreference::setEnabled);
    connect(&m_preference, &BrownNoisePreference::enabledChanged, this, &BrownNoisePreferenceView::refresh);
    // The next screen replaces this one: the click is left first.
    connect(m_complete, &KitButton::clicked, this, &BrownNoisePreferenceView::completed, Qt::QueuedConnection);
    // Sets the speaker for the starting value; the switch already matches, so only the symbol and
    // colour change.
    refresh();
}

void BrownNoisePreferenceView::refresh() {
    const bool on = m_preference.isEnabled();
    // Touched only when it differs, so the user's own flip, which already moved it, is left alone.
    if (m_toggle->isChecked() != on) {
        // Blocking toggled stops the change from going back through setEnabled and writing the
        // store a second time.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(on);
    }
    m_speaker->setSymbol(on ? QStringLiteral("speaker.wave.3.fill") : QStringLiteral("speaker.slash"));
    if (on) {
        m_speaker->setColor(theme::SystemColor::purple);
    } else {
        // Off: the purple set while on is replaced by an empty QColor before the secondary level
        // is applied.
        m_speaker->setColor(QColor());
        m_speaker->setHierarchy(theme::Hierarchy::secondary);
    }
}

QSize BrownNoisePreferenceView::sizeHint() const {
    // The width is the layout's; the height is left to onboarding::pageHeight for the scrolled
    // page.
    return QSize(QWidget::sizeHint().width(), onboarding::pageHeight(m_scroll, 420));
}

} // namespace halvane
