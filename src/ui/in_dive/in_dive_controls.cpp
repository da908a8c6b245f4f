/*
 * Builds a focus-free, hand-cursor button whose only content is a SymbolView laid out edge to
 * edge.
 */
#include "ui/in_dive/in_dive_controls.h"

#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"

#include <QHBoxLayout>

namespace halvane::in_dive_controls {

PlainButton *symbolButton(const QString &symbol, const QColor &color, qreal pointSize, const QString &toolTip) {
    auto *button = new PlainButton;
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SymbolView(symbol, color, pointSize);
    view->setObjectName(QStringLiteral("symbol"));
    // Clicks on the symbol fall through to the button underneath.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(view);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // An empty tooltip leaves the button without one.
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

} // namespace halvane::in_dive_controls
