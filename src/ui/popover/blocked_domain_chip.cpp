#include "ui/popover/blocked_domain_chip.h"

#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvane {

BlockedDomainChip::BlockedDomainChip(const QString &domain, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), m_domain(domain), m_hover(new HoverFeedback(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(3);
    auto *label = new ElidedLabel(domain, theme::TextStyle::caption2, this);
    label->setColor(theme::orange(this));
    row->addWidget(label, 1);
    m_remove = new PlainButton(this);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + domain);
    auto *removeLayout = new QHBoxLayout(m_remove);
    removeLayout->setContentsMargins(0, 0, 0, 0);
    auto *cross = new SymbolView(QStringLiteral("xmark.circle.fill"), theme::orange(this), 10, m_remove);
    cross->setAttribute(Qt::WA_TransparentForMouseEvents);
    cross->setSymbolOpacity(0.6);
    removeLayout->addWidget(cross);
    row->addWidget(m_remove);
    connect(m_hover, &HoverFeedback::hoveredChanged, cross,
            [cross](bool hovered) { cross->setSymbolOpacity(hovered ? 1.0 : 0.6); });
    connect(m_remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
}

void BlockedDomainChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(theme::capsule(QRectF(rect())), theme::withAlpha(theme::orange(this), 0.15));
}

} // namespace halvane
