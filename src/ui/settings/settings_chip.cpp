/*
 * Draws a settings chip: the private constructor sets up the padded row, colour and fill opacity,
 * and paintEvent fills the whole rect as a capsule in that colour. The public constructor adds a
 * label in the colour and a remove button whose clicks are re-emitted as removeClicked.
 * halvaneApp() builds a drop, name and lock and never creates m_remove, so isRemovable() is false
 * for it.
 */
#include "ui/settings/settings_chip.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvane {

SettingsChip::SettingsChip(const QColor &color, qreal fillOpacity, QWidget *parent)
    : QWidget(parent), m_color(color), m_fillOpacity(fillOpacity) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    // Maximum width: the chip is never wider than its content's size hint, though it may shrink.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

SettingsChip::SettingsChip(const QString &text, const QColor &color, QWidget *parent)
    : SettingsChip(color, 0.15, parent) {
    m_text = text;
    auto *row = static_cast<QHBoxLayout *>(layout());
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, this);
    label->setColor(color);
    // Stretch 1 lets the label take any width the chip gets, and it elides first when space runs
    // short.
    row->addWidget(label, 1);
    m_remove = new PlainButton(this);
    auto *icon = new QHBoxLayout(m_remove);
    icon->setContentsMargins(0, 0, 0, 0);
    icon->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), color,
                                   theme::pixelSize(theme::TextStyle::caption2), m_remove));
    m_remove->setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so a mouse removal leaves no focus ring behind.
    m_remove->setFocusPolicy(Qt::TabFocus);
    m_remove->setToolTip(QStringLiteral("Remove"));
    row->addWidget(m_remove);
    connect(m_remove, &PlainButton::clicked, this, &SettingsChip::removeClicked);
}

SettingsChip *SettingsChip::halvaneApp(QWidget *parent) {
    const QColor cyan = theme::cyan(parent);
    auto *chip = new SettingsChip(cyan, 0.2, parent);
    chip->m_text = QStringLiteral("Halvane");
    auto *row = static_cast<QHBoxLayout *>(chip->layout());
    const qreal small = theme::pixelSize(theme::TextStyle::caption2);
    row->addWidget(new SymbolView(QStringLiteral("drop.fill"), cyan, small, chip));
    auto *name = new ElidedLabel(QStringLiteral("Halvane"), theme::TextStyle::caption, chip);
    name->setColor(cyan);
    row->addWidget(name);
    row->addWidget(new SymbolView(QStringLiteral("lock.fill"), cyan, small, chip));
    chip->setToolTip(QStringLiteral("Halvane is always allowed"));
    return chip;
}

// The children draw on top of this fill; only the capsule's background is painted here.
void SettingsChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(theme::capsule(QRectF(rect())), theme::withAlpha(m_color, m_fillOpacity));
}

} // namespace halvane
