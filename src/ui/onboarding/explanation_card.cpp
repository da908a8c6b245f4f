/*
 * Builds one explanation card: a rounded Card with a faint fill of the symbol's colour, holding a
 * row made of a fixed-width symbol column and a stacked title and description. The constructor
 * does all the work and keeps no pointers afterwards. The fill comes from a lambda that Card calls
 * with itself, so the colour is worked out from the captured SystemColor each time it is asked
 * for.
 */
#include "ui/onboarding/explanation_card.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/onboarding/onboarding_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

ExplanationCard::ExplanationCard(const QString &icon, theme::SystemColor iconColor, const QString &title,
                                 const QString &description, QWidget *parent)
    : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The lambda resolves the icon colour against the card on every call and takes 5% of it, so
    // the fill keeps pace with the current theme rather than a colour fixed at construction.
    auto *card = new Card(
        [iconColor](const QWidget *card) { return theme::withAlpha(theme::color(iconColor, card), 0.05); }, 12, this);
    outer->addWidget(card);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                            theme::standardPadding);
    row->setSpacing(12);
    auto *symbol = new SymbolView(icon, iconColor, theme::pixelSize(theme::TextStyle::title3), card);
    auto *symbolBox = new QWidget(card);
    // A fixed 28-pixel column gives every card's title the same indent, whatever the symbol's own
    // width. The stretch below keeps the symbol at the top when the description wraps to several
    // lines.
    symbolBox->setFixedWidth(28);
    auto *symbolLayout = new QVBoxLayout(symbolBox);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
    symbolLayout->addStretch(1);
    row->addWidget(symbolBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new ElidedLabel(title, theme::TextStyle::subheadline, card);
    titleLabel->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    texts->addWidget(titleLabel);
    texts->addWidget(
        onboarding::emphasizedText(description, theme::TextStyle::caption, theme::Hierarchy::secondary, card));
    row->addLayout(texts, 1);
}

} // namespace halvane
