#include "ui/custom_session/custom_session_form_kit.h"

#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/kit_button.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/toggle_switch.h"
#include "ui/custom_session/custom_session_flow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace halvane::custom_form {

using theme::TextStyle;

void setupScrollArea(QScrollArea *scroll) {
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own, which would show no focus: what the keyboard reaches inside is scrolled into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::install(scroll, SlimScrollBar::formLook);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
}

QColor primaryAt(const QWidget *widget, qreal alpha) {
    return theme::withAlpha(theme::primary(widget), alpha);
}

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(int spacing) {
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A single-line field of the form: the kit's field on the form's quiet surface (see refreshColors).
TextField *formField(const QString &placeholder, TextStyle style, qreal radius) {
    auto *field = new TextField(placeholder);
    field->setTextStyle(style);
    field->setCornerRadius(radius);
    return field;
}

// A section's first line: its heading, then what acts on the section at the trailing edge.
QHBoxLayout *headerRow(QWidget *heading, QWidget *trailing) {
    auto *layout = row(6);
    layout->addWidget(heading);
    layout->addStretch();
    layout->addWidget(trailing);
    return layout;
}

// A slider of whole steps with its value shown at its trailing edge.
QHBoxLayout *sliderRow(QSlider *slider, ElidedLabel *value, int valueWidth) {
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = row(6);
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    return layout;
}

QSlider *stepSlider(const QString &objectName, const QString &accessibleName, int minimum, int maximum, int page) {
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(objectName);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(page);
    slider->setAccessibleName(accessibleName);
    return slider;
}

ElidedLabel *valueLabel(TextStyle style) {
    auto *label = new ElidedLabel(QString(), style);
    label->setTextStyle(style, QFont::Medium);
    return label;
}

ToggleSwitch *smallSwitch(const QString &objectName, const QString &accessibleName) {
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(objectName);
    toggle->setControlSize(ControlSize::small);
    toggle->setAccessibleName(accessibleName);
    return toggle;
}

KitButton *smallButton(const QString &objectName, const QString &text, ButtonStyle style, const QString &symbol) {
    auto *button = new KitButton(text, style);
    button->setObjectName(objectName);
    if (!symbol.isEmpty())
        button->setSymbol(symbol);
    button->setControlSize(ControlSize::small);
    return button;
}

// A panel's closing line: cancel at the leading edge, the action at the trailing one.
QHBoxLayout *panelButtons(KitButton *cancel, KitButton *confirm) {
    auto *layout = row(6);
    layout->addWidget(cancel);
    layout->addStretch();
    layout->addWidget(confirm);
    return layout;
}

// A wrapping area of chips.
QWidget *chipArea(FlowLayout *&flow) {
    auto *area = new QWidget;
    flow = new FlowLayout(4);
    flow->setContentsMargins(0, 0, 0, 0);
    area->setLayout(flow);
    return area;
}

// A chip of a blocked application or site in the section's colour; only its cross removes it.
Chip *removableChip(const QString &objectName, const QString &text, theme::SystemColor colour) {
    auto *chip = new Chip(text);
    chip->setObjectName(objectName);
    chip->setTextStyle(TextStyle::caption2);
    chip->setTrailingSymbol(QStringLiteral("xmark"), 7);
    chip->setBodyClickable(false);
    chip->setSpacing(3);
    chip->setPadding(6, 3);
    chip->setRadius(4);
    theme::followAppearance(chip, [chip, colour] {
        const QColor shown = theme::color(colour, chip);
        chip->setColors(shown, theme::withAlpha(shown, 0.1));
    });
    chip->setToolTip(text);
    return chip;
}

// The creator's multi-line field draws no surface of its own: the card behind it does.
void styleTextEdit(QWidget *field, const QWidget *form) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(form));
    palette.setColor(QPalette::PlaceholderText, theme::tertiary(form));
    palette.setColor(QPalette::Highlight, theme::withAlpha(theme::cyan(form), 0.35));
    palette.setColor(QPalette::HighlightedText, theme::primary(form));
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}

void styleSlider(QSlider *slider, const QWidget *form) {
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, theme::cyan(form));
    slider->setPalette(palette);
}

// A wrapping line of the form's own text, in a hierarchical colour.
QLabel *wrappingText(const QString &text, TextStyle style, theme::Hierarchy level) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::setTextStyle(label, style, level);
    return label;
}

// Section heading: an optional symbol and the text, in the secondary colour.
QWidget *heading(const QString &symbol, const QString &text, TextStyle style, QFont::Weight weight) {
    auto *box = new QWidget;
    auto *layout = row(4);
    box->setLayout(layout);
    if (!symbol.isEmpty()) {
        auto *icon = new SymbolView(symbol, QColor(), theme::pixelSize(style));
        icon->setHierarchy(theme::Hierarchy::secondary);
        layout->addWidget(icon);
    }
    auto *label = new ElidedLabel(text, style);
    label->setTextStyle(style, weight);
    label->setHierarchy(theme::Hierarchy::secondary);
    layout->addWidget(label);
    layout->addStretch();
    return box;
}

Chip *toolChip(const QString &symbol, const QString &text) {
    auto *chip = new Chip(text);
    chip->setLeadingSymbol(symbol, theme::pixelSize(TextStyle::caption2));
    chip->setTextStyle(TextStyle::caption2);
    chip->setSpacing(3);
    chip->setPadding(8, 4);
    chip->setRadius(4);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

void styleToolChip(Chip *chip, const QWidget *form) {
    const QColor cyan = theme::cyan(form);
    chip->setColors(cyan, theme::withAlpha(cyan, 0.1));
    chip->setHoverColors(theme::withAlpha(cyan, 0.18));
}

// Removes the chips of a flow; they go at the next turn of the event loop, since the click that led here may still
// be running inside one of them.
void clearLater(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// Sliders move in steps: the duration slider's positions are multiples of five minutes.
int durationPosition(qint64 minutes) {
    const double steps = std::round(double(minutes) / double(CustomSessionFlow::durationStep));
    return static_cast<int>(std::clamp(steps, double(CustomSessionFlow::minDuration / CustomSessionFlow::durationStep),
                                       double(CustomSessionFlow::maxDuration / CustomSessionFlow::durationStep)));
}

} // namespace halvane::custom_form
