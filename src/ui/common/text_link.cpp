#include "ui/common/text_link.h"

#include "ui/common/elided_label.h"
#include "ui/common/focus_ring.h"
#include "ui/common/plain_button.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

PlainButton *TextLink::create(const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new PlainButton(parent);
    button->setAccessibleName(text);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(FocusRing::room());
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, button);
    label->setColor(color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return button;
}

} // namespace halvane
