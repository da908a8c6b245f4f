/*
 * Builds one dive mode's home-screen card: a PlainButton fills the widget and shows the mode's
 * icon in a circle badge, its name, a tagline of at most two lines, and three facts (duration, tab
 * text, depth), followed by a chevron. The mode is copied into m_mode so the appearance callback
 * can work out the accent colour again from it. A click calls the given action when one is set.
 */
#include "ui/main_window/main_window_dive_mode_card.h"

#include "session/depth_level.h"
#include "ui/common/elided_label.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_circle_symbol.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

MainWindowDiveModeCard::MainWindowDiveModeCard(const DiveMode &mode, std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_button(new PlainButton(this, HoverFeedback::Transition::easeInOut)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);

    m_button->setObjectName(QStringLiteral("modeCard"));
    m_button->setAccessibleName(mode.name);
    m_button->setCursor(Qt::PointingHandCursor);
    // As wide as the row gives, never wider: the texts elide.
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(theme::standardPadding, theme::standardPadding - 4, theme::standardPadding,
                            theme::standardPadding - 4);
    row->setSpacing(16);
    auto *badge = new MainWindowCircleSymbol(mode.icon, QColor(), QColor(), 50, theme::pixelSize(theme::TextStyle::title2));
    row->addWidget(badge);
    // Each look layers a faint primary tint under an accent tint whose alpha is the accent's own
    // alpha scaled by 0.1 and by 0.3. For example, an accent at alpha 0.5 passes 0.05 and 0.15.
    theme::followAppearance(this, [this, badge] {
        const QColor accent = modeAccentColor(m_mode, this);
        m_button->setCardLook(
            {theme::withAlpha(theme::primary(this), 0.02), theme::withAlpha(accent, accent.alphaF() * 0.1)},
            {theme::withAlpha(theme::primary(this), 0.05), theme::withAlpha(accent, accent.alphaF() * 0.3)}, 12);
        badge->setColors(accent, theme::withAlpha(accent, 0.2));
    });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new ElidedLabel(mode.name, theme::TextStyle::headline);
    auto *tagline = new WrappingLabel(mode.tagline, theme::TextStyle::caption);
    // Taglines longer than two lines are cut; the mode name above only elides on one line.
    tagline->setMaximumLines(2);
    tagline->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    tagline->setHierarchy(theme::Hierarchy::secondary);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(12);
    const auto fact = [](const QString &symbol, const QString &text) {
        return window_parts::iconLabel(symbol, text, theme::TextStyle::caption2, theme::Hierarchy::tertiary);
    };
    facts->addWidget(fact(QStringLiteral("clock"), MainWindowSurfaceModel::modeCardDuration(mode)));
    facts->addWidget(fact(QStringLiteral("square.stack"), MainWindowSurfaceModel::tabText(mode)));
    facts->addWidget(fact(QStringLiteral("arrow.down"), displayName(mode.depth)));
    facts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(tagline);
    texts->addLayout(facts);
    row->addLayout(texts, 1);

    auto *chevron = new SymbolView(QStringLiteral("chevron.right"), QColor(), theme::pixelSize(theme::TextStyle::body));
    chevron->setHierarchy(theme::Hierarchy::tertiary);
    row->addWidget(chevron);
    // Every label and symbol inside the button lets mouse events through, so clicks and hover
    // anywhere on the card reach the button. This runs after all children are added, so a child
    // added later would not be covered.
    for (QWidget *child : m_button->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The action is moved into the lambda; an empty one makes the click do nothing.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

} // namespace halvane
