/*
 * Swaps a scroll area's vertical bar for one that paints only a capsule over the slider rectangle
 * the current style computes, and asks for an 8-point width.
 */
#include "ui/popover/thin_scroll_bar.h"

#include "ui/common/theme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

namespace halvane {

namespace {
constexpr int barWidth = 8;
} // namespace

ThinScrollBar::ThinScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {
    // Not opaque: the unpainted track lets what lies behind show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ThinScrollBar::install(QAbstractScrollArea *area) {
    area->setVerticalScrollBar(new ThinScrollBar(area));
}

QSize ThinScrollBar::sizeHint() const {
    return {barWidth, QScrollBar::sizeHint().height()};
}

void ThinScrollBar::paintEvent(QPaintEvent *) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Nothing is drawn without a handle or when the range is empty, such as 0 to 0 when everything
    // fits.
    if (!handle.isValid() || maximum() <= minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset 2 points on the left and 1 on the other sides; the fill is the primary colour at 30 %
    // alpha, 45 % while the slider is held down.
    const QRectF capsule = QRectF(handle).adjusted(2, 1, -1, -1);
    painter.fillPath(theme::capsule(capsule), theme::withAlpha(theme::primary(this), isSliderDown() ? 0.45 : 0.3));
}

} // namespace halvane
