/*
 * Builds footer links: each create overload makes a bezel-less PlainButton holding a caption-style
 * ElidedLabel, and the overloads differ only in how the label is coloured. The label ignores mouse
 * events so clicks reach the button, and the button's accessible name is the link text.
 */
#include "ui/common/text_link.h"

#include "ui/common/elided_label.h"
#include "ui/common/focus_ring.h"
#include "ui/common/plain_button.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

namespace {

// The colour callback runs once, here, before this returns, so callers may capture their arguments
// by reference.
PlainButton *link(const QString &text, QWidget *parent, const std::function<void(ElidedLabel *)> &colour) {
    auto *button = new PlainButton(parent);
    button->setAccessibleName(text);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(FocusRing::room());
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, button);
    colour(label);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return button;
}

} // namespace

PlainButton *TextLink::create(const QString &text, const QColor &color, QWidget *parent) {
    return link(text, parent, [&color](ElidedLabel *label) { label->setColor(color); });
}

PlainButton *TextLink::create(const QString &text, theme::Hierarchy level, QWidget *parent) {
    return link(text, parent, [level](ElidedLabel *label) { label->setHierarchy(level); });
}

PlainButton *TextLink::create(const QString &text, std::function<QColor(const QWidget *)> ink, QWidget *parent) {
    return link(text, parent, [&ink](ElidedLabel *label) {
        theme::followAppearance(label, [label, ink] { label->setColor(ink(label)); });
    });
}

} // namespace halvane
