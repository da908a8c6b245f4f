/*
 * Builds small shared label pieces: a round header badge holding a centred symbol, and
 * title-plus-trailing-symbol labels on KitButtons.
 */
#include "ui/common/setup_labels.h"

#include "ui/common/card.h"
#include "ui/common/kit_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QVBoxLayout>

namespace halvane {

QWidget *setupHeaderBadge(theme::SystemColor color, const QString &symbol, QWidget *parent) {
    auto *badge =
        new Card([color](const QWidget *card) { return theme::withAlpha(theme::color(color, card), 0.2); }, 40, parent);
    badge->setCapsule(true);
    badge->setFixedSize(80, 80);
    auto *layout = new QVBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new SymbolView(symbol, color, 36, badge);
    // The object name lets the glyph be found from the badge with findChild.
    glyph->setObjectName(QStringLiteral("symbol"));
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return badge;
}

void titleSymbolLabel(KitButton *button, const QString &title, const QString &symbol) {
    button->setText(title);
    button->setSymbol(symbol);
    button->setSymbolTrailing(true);
}

void arrowButtonLabel(KitButton *button, const QString &title, int verticalPadding) {
    titleSymbolLabel(button, title, QStringLiteral("arrow.right"));
    button->setFullWidth(true);
    // The height is measured from the size hint at this moment; a later change of text or control
    // size does not raise this minimum.
    button->setMinimumHeight(button->sizeHint().height() + verticalPadding);
}

} // namespace halvane
