/*
 * Builds a clickable row for one application: a flat button holding the eliding name and a
 * direction arrow. When the app is allowed the tint is red and the arrow points right; when it is
 * blocked the tint is green and the arrow points left. The arrow stays invisible until the button
 * reports hover, and a click runs the tap callback passed in, if it has one.
 */
#include "ui/dock/dock_app_table_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"

#include <QHBoxLayout>

namespace halvane {

DockAppTableRow::DockAppTableRow(const QString &name, bool isAllowed, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_name(name), m_isAllowed(isAllowed), m_button(new PlainButton(this)),
      m_arrow(new SymbolView(isAllowed ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"), QColor(),
                             theme::pixelSize(theme::TextStyle::caption2))) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setObjectName(QStringLiteral("appRow"));
    m_button->setAccessibleName(name);
    m_button->setCursor(Qt::PointingHandCursor);
    // As wide as the row gives, never wider: the texts elide.
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_button->setPressedDimming(false);
    const QColor tint = isAllowed ? theme::red(this) : theme::green(this);
    m_button->setCardLook({}, {theme::withAlpha(tint, 0.15)}, 0);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(4);
    auto *label = new ElidedLabel(name, theme::TextStyle::caption);
    // Stretch factor 1 gives the label all the spare width, which keeps the arrow at the row's
    // right edge.
    row->addWidget(label, 1);
    m_arrow->setHierarchy(theme::Hierarchy::tertiary);
    // Starts fully transparent rather than hidden, so the layout does not shift when hovering
    // reveals it.
    m_arrow->setSymbolOpacity(0);
    row->addWidget(m_arrow);
    connect(m_button->hover(), &HoverFeedback::hoveredChanged, this,
            [this](bool hovered) { m_arrow->setSymbolOpacity(hovered ? 1.0 : 0.0); });
    // The callback is moved into the lambda; an empty function makes the click do nothing.
    connect(m_button, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

bool DockAppTableRow::isHovered() const {
    // Reads hover from the button, which fills the whole row because the outer layout has no
    // margins.
    return m_button->isHovered();
}

} // namespace halvane
