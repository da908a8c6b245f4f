/*
 * Builds a row of a clickable chip and, only when a delete callback is given, a delete button that
 * starts hidden; clicks on either call the matching callback. refreshLook derives every colour and
 * the chip's card look from m_active and the palette, and it runs at construction, on setActive
 * and on palette changes. The row's HoverFeedback drives showDelete, which animates the delete
 * symbol in or out. m_deleteShown records the target state, and the fade-out's finish handler
 * checks it before hiding the button.
 */
#include "ui/common/grouping_button.h"

#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>

namespace halvane {

GroupingButton::GroupingButton(const WebsiteGrouping &grouping, bool isActive, std::function<void()> onToggle,
                               std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), m_grouping(grouping), m_active(isActive), m_onToggle(std::move(onToggle)),
      m_onDelete(std::move(onDelete)), m_hover(new HoverFeedback(this, HoverFeedback::Transition::easeInOut)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Maximum keeps the row from growing wider than its hint in a flowing layout; the height is
    // fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_chip = new PlainButton(this);
    m_chip->setObjectName(QStringLiteral("groupingChip"));
    auto *label = new QHBoxLayout(m_chip);
    label->setContentsMargins(8, 4, 8, 4);
    label->setSpacing(4);
    // The check starts with no symbol and no colour; refreshLook fills in both before the first
    // paint.
    m_check = new SymbolView(QString(), QColor(), 10, m_chip);
    m_name = new ElidedLabel(grouping.name, theme::TextStyle::caption2, m_chip);
    label->addWidget(m_check, 0, Qt::AlignVCenter);
    label->addWidget(m_name, 1, Qt::AlignVCenter);
    if (grouping.isCustom) {
        m_custom = new SymbolView(QStringLiteral("person.fill"), QColor(), 8, m_chip);
        label->addWidget(m_custom, 0, Qt::AlignVCenter);
    }
    connect(m_chip, &QAbstractButton::clicked, this, [this] {
        // Empty callbacks are allowed, and a click then does nothing.
        if (m_onToggle)
            m_onToggle();
    });
    row->addWidget(m_chip);

    if (m_onDelete) {
        m_delete = new PlainButton(this);
        auto *box = new QHBoxLayout(m_delete);
        box->setContentsMargins(0, 0, 0, 0);
        m_deleteSymbol = new SymbolView(QStringLiteral("xmark.circle.fill"), QColor(), 12, m_delete);
        box->addWidget(m_deleteSymbol);
        m_delete->setToolTip(QStringLiteral("Delete grouping"));
        // The delete button stays hidden until hover shows it.
        m_delete->hide();
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            if (m_onDelete)
                m_onDelete();
        });
        row->addWidget(m_delete, 0, Qt::AlignVCenter);
    }
    // Every hover change, entering or leaving, goes through showDelete, which ignores it without a
    // delete button.
    connect(m_hover, &HoverFeedback::hoveredChanged, this, [this](bool hovered) { showDelete(hovered); });
    refreshLook();
}

void GroupingButton::setActive(bool active) {
    // An unchanged value returns early, so nothing is repainted needlessly.
    if (active == m_active)
        return;
    m_active = active;
    refreshLook();
}

bool GroupingButton::isHovered() const {
    return m_hover->isHovered();
}

bool GroupingButton::isDeleteShown() const {
    return m_deleteShown;
}

QColor GroupingButton::foregroundColor() const {
    return m_active ? theme::orange(this) : theme::secondary(this);
}

void GroupingButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

void GroupingButton::refreshLook() {
    const QColor ink = foregroundColor();
    m_check->setSymbol(m_active ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_check->setColor(ink);
    m_name->setColor(ink);
    if (m_custom)
        m_custom->setColor(theme::withAlpha(theme::purple(this), 0.6));
    if (m_deleteSymbol)
        m_deleteSymbol->setColor(theme::SystemColor::red);
    const QColor orange = theme::orange(this);
    // The active look has both the 20 % orange fill and an orange outline; the inactive one has a
    // transparent outline. Both use radius 4.
    if (m_active)
        m_chip->setCardLook({theme::withAlpha(orange, 0.2), orange}, 4);
    else
        m_chip->setCardLook({theme::withAlpha(theme::primary(this), 0.05), Qt::transparent}, 4);
}

void GroupingButton::showDelete(bool shown) {
    // Returning on an unchanged state keeps a repeated hover event from restarting a running
    // animation.
    if (!m_delete || shown == m_deleteShown)
        return;
    m_deleteShown = shown;
    // Grows from the centre out of (almost) nothing and fades, in the hover's 0.15 s ease-in-out.
    const MotionCurve curve = MotionCurve::easeInOut(HoverFeedback::easeSeconds);
    if (shown) {
        // The symbol is set tiny and invisible before the button is shown, so it appears already
        // at the start of its growth.
        m_deleteSymbol->setSymbolScale(0.00001);
        m_deleteSymbol->setSymbolOpacity(0);
        m_delete->show();
        Motion::animate(m_deleteSymbol, "symbolScale", 1.0, curve);
        Motion::animate(m_deleteSymbol, "symbolOpacity", 1.0, curve);
    } else {
        Motion::animate(m_deleteSymbol, "symbolScale", 0.00001, curve);
        // Hiding waits for the fade to finish and checks m_deleteShown again, so a pointer that
        // comes back mid-fade leaves the button shown.
        Motion::animate(m_deleteSymbol, "symbolOpacity", 0.0, curve, 0, [this] {
            if (!m_deleteShown)
                m_delete->hide();
        });
    }
}

} // namespace halvane
