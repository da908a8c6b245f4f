/*
 * Builds a footer link as a PlainButton whose only content is a caption-style ElidedLabel, padded
 * 2 points above and below.
 */
#include "ui/popover/text_link.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

PlainButton *TextLink::create(const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new PlainButton(parent);
    button->setAccessibleName(text);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, button);
    label->setColor(color);
    // Clicks on the text pass through to the button, so the whole link presses.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return button;
}

} // namespace halvane
