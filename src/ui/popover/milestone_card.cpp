/*
 * Lays out a milestone as a centred symbol and bold title above a centred, wrapped description,
 * all taken from SessionSummaryRules::milestoneInfo. It paints a rounded yellow-to-orange gradient
 * with a faint yellow edge behind them. On showing, it schedules through Motion::after a call that
 * sets the symbol's bounce trigger, and after that call has run, later shows do nothing.
 */
#include "ui/popover/milestone_card.h"

#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/popover/session_summary_rules.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

MilestoneCard::MilestoneCard(FocusMilestone milestone, QWidget *parent) : QWidget(parent), m_milestone(milestone) {
    const SessionSummaryRules::MilestoneInfo info = SessionSummaryRules::milestoneInfo(milestone);
    auto *column = new QVBoxLayout(this);
    const int pad = theme::standardPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(theme::standardSpacing);
    // Stretches on both sides centre the symbol and title as a pair, whatever the card's width.
    first->addStretch(1);
    m_symbol =
        new SymbolView(info.symbol, theme::SystemColor::yellow, theme::pixelSize(theme::TextStyle::title2), this);
    first->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *title = new ElidedLabel(info.title, theme::TextStyle::headline, this);
    title->setTextStyle(theme::TextStyle::headline, QFont::Bold);
    first->addWidget(title, 0, Qt::AlignVCenter);
    first->addStretch(1);
    column->addLayout(first);

    auto *description = new WrappingLabel(info.text, theme::TextStyle::caption, this);
    description->setHierarchy(theme::Hierarchy::secondary);
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description);
}

void MilestoneCard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The flag is set inside the delayed call, not when the call is scheduled, so only a completed
    // bounce stops later shows from scheduling another.
    if (m_animateMilestone)
        return;
    Motion::after(this, 0.2, [this] {
        m_animateMilestone = true;
        m_symbol->setBounceUpTrigger(true);
    });
}

void MilestoneCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline inside the widget, on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme::continuousRoundedRect(box, 12);
    // The gradient runs corner to corner, from yellow at 0.2 alpha at the top left to orange at
    // 0.1 at the bottom right.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, theme::withAlpha(theme::yellow(this), 0.2));
    gradient.setColorAt(1, theme::withAlpha(theme::orange(this), 0.1));
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(theme::withAlpha(theme::yellow(this), 0.3), 1));
    painter.drawPath(shape);
}

} // namespace halvane
