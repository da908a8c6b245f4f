/*
 * Builds the small widgets the main window's screens share. Every symbol button is a PlainButton
 * laid out around one SymbolView child named "symbol". The colour overloads build that button with
 * an empty colour, then colour the child they find again through buttonSymbol. The iconLabel
 * overloads share one builder and differ only in the callback that colours its icon and label.
 */
#include "ui/main_window/main_window_widgets.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"

#include <QHBoxLayout>

namespace halvane::window_parts {

namespace {

// The icon is sized from the text style's pixel size so it matches the text. The colour callback
// runs once, after both pieces exist, and the label takes the row's spare width.
QWidget *iconLabelWith(const QString &symbol, const QString &text, theme::TextStyle style, QFont::Weight weight,
                       const std::function<void(SymbolView *, ElidedLabel *)> &colour) {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new SymbolView(symbol, QColor(), theme::pixelSize(style));
    auto *label = new ElidedLabel(text, style);
    label->setTextStyle(style, weight);
    colour(icon, label);
    row->addWidget(icon);
    row->addWidget(label, 1);
    return box;
}

} // namespace

PlainButton *symbolButton(const QString &symbol, const QColor &color, qreal pointSize, const QString &accessibleName,
                          QWidget *parent) {
    auto *button = new PlainButton(parent);
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    auto *view = new SymbolView(symbol, color, pointSize);
    // buttonSymbol finds the view by this name, so every colour overload depends on it.
    view->setObjectName(QStringLiteral("symbol"));
    // Clicks on the symbol pass through to the button underneath.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(view);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

PlainButton *symbolButton(const QString &symbol, theme::Hierarchy level, qreal pointSize,
                          const QString &accessibleName, QWidget *parent) {
    PlainButton *button = symbolButton(symbol, QColor(), pointSize, accessibleName, parent);
    buttonSymbol(button)->setHierarchy(level);
    return button;
}

PlainButton *symbolButton(const QString &symbol, theme::SystemColor color, qreal pointSize,
                          const QString &accessibleName, QWidget *parent) {
    PlainButton *button = symbolButton(symbol, QColor(), pointSize, accessibleName, parent);
    buttonSymbol(button)->setColor(color);
    return button;
}

PlainButton *symbolButton(const QString &symbol, const theme::Ink &color, qreal pointSize,
                          const QString &accessibleName, QWidget *parent) {
    PlainButton *button = symbolButton(symbol, QColor(), pointSize, accessibleName, parent);
    SymbolView *view = buttonSymbol(button);
    // The Ink is copied into the lambda and called with the view each time the appearance changes,
    // so the colour is worked out again for the current look.
    theme::followAppearance(view, [view, color] { view->setColor(color(view)); });
    return button;
}

SymbolView *buttonSymbol(PlainButton *button) {
    // Gives null for a null button, or when no child is named "symbol".
    return button ? button->findChild<SymbolView *>(QStringLiteral("symbol")) : nullptr;
}

QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style, theme::Hierarchy level,
                   QFont::Weight weight) {
    return iconLabelWith(symbol, text, style, weight, [level](SymbolView *icon, ElidedLabel *label) {
        icon->setHierarchy(level);
        label->setHierarchy(level);
    });
}

QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style, const QColor &color,
                   QFont::Weight weight) {
    return iconLabelWith(symbol, text, style, weight, [color](SymbolView *icon, ElidedLabel *label) {
        icon->setColor(color);
        label->setColor(color);
    });
}

QWidget *iconLabel(const QString &symbol, const QString &text, theme::TextStyle style, theme::SystemColor color,
                   QFont::Weight weight) {
    return iconLabelWith(symbol, text, style, weight, [color](SymbolView *icon, ElidedLabel *label) {
        icon->setColor(color);
        label->setColor(color);
    });
}

// The size is taken from like's size hint once, at the call; later changes to like are not
// followed.
QWidget *invisibleTwin(QWidget *like) {
    auto *twin = new QWidget;
    twin->setFixedSize(like->sizeHint());
    twin->setAttribute(Qt::WA_TransparentForMouseEvents);
    return twin;
}

} // namespace halvane::window_parts
