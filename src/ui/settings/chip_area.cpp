#include "ui/settings/chip_area.h"

#include "ui/common/flow_layout.h"
#include "ui/common/slim_scroll_bar.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace halvane {

ChipArea::ChipArea(int maximumHeight, QWidget *parent) : QScrollArea(parent), m_maximumHeight(maximumHeight) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::install(this, SlimScrollBar::popoverLook);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No Tab stop of its own (it shows no focus): Tab goes to the chips, which scroll themselves into view.
    setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    m_flow = new FlowLayout(6, flow::ReportedWidth::proposed, content);
    m_flow->setContentsMargins(0, 0, 0, 0);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

void ChipArea::clear() {
    m_flow->clear();
    updateGeometry();
}

void ChipArea::addChip(QWidget *chip) {
    m_flow->addWidget(chip);
    updateGeometry();
}

int ChipArea::contentHeight() const {
    // The chips wrap at the width left beside a scroll bar once they would pass the limit.
    const int width = viewport()->width() > 0 ? viewport()->width() : 400;
    return m_flow->heightForWidth(width);
}

QSize ChipArea::sizeHint() const {
    return {QScrollArea::sizeHint().width(), std::min(contentHeight(), m_maximumHeight)};
}

QSize ChipArea::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ChipArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

} // namespace halvane
