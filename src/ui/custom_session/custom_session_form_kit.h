#pragma once

#include "ui/common/kit_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"

#include <QFont>
#include <QLayout>
#include <QList>
#include <QObject>
#include <QScrollArea>

#include <algorithm>

class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace halvane {

class Chip;
class ElidedLabel;
class FlowLayout;
class ToggleSwitch;

// The custom session form's own small parts: its scrolling areas, fields, stepped sliders, chip areas and the
// little layouts its sections are made of. Only the form's files use them.
namespace custom_form {

using theme::TextStyle;

// The scrolling part: as tall as its content up to the preferred height, and willing to shrink to little when the
// host has less room, so the footer below it stays in view.
class FormScrollArea final : public QScrollArea {
public:
    explicit FormScrollArea(int preferred, QWidget *parent = nullptr) : QScrollArea(parent), m_preferred(preferred) {}

    void setPreferredHeight(int height) {
        m_preferred = height;
        updateGeometry();
    }

    QSize sizeHint() const override {
        const int contentHeight = contentHeightFor(viewport()->width() > 0 ? viewport()->width() : 276);
        return QSize(QScrollArea::sizeHint().width(), std::min(contentHeight, m_preferred));
    }
    QSize minimumSizeHint() const override { return QSize(QScrollArea::minimumSizeHint().width(), 60); }

private:
    int contentHeightFor(int width) const {
        QWidget *content = widget();
        if (!content)
            return 0;
        if (content->hasHeightForWidth())
            return content->heightForWidth(width);
        return content->sizeHint().height();
    }

    int m_preferred;
};

// The picker's list: as tall as its rows up to 150 pixels.
class CappedScrollArea final : public QScrollArea {
public:
    CappedScrollArea(int cap, QWidget *parent = nullptr) : QScrollArea(parent), m_cap(cap) {}
    QSize sizeHint() const override {
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return QSize(QScrollArea::sizeHint().width(), std::min(content, m_cap));
    }
    QSize minimumSizeHint() const override { return QSize(60, std::min(sizeHint().height(), m_cap)); }

private:
    int m_cap;
};

void setupScrollArea(QScrollArea *scroll);

QColor primaryAt(const QWidget *widget, qreal alpha);

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins = {});

QHBoxLayout *row(int spacing);

// A single-line field of the form: the kit's field on the form's quiet surface (see refreshColors).
TextField *formField(const QString &placeholder, TextStyle style, qreal radius);

// A field of the form that tells the flow each edit.
template <typename Setter>
TextField *formField(QObject *owner, const QString &objectName, const QString &placeholder, TextStyle style,
                     qreal radius, Setter setter) {
    TextField *field = formField(placeholder, style, radius);
    field->setObjectName(objectName);
    QObject::connect(field, &QLineEdit::textEdited, owner, setter);
    return field;
}

// A section's first line: its heading, then what acts on the section at the trailing edge.
QHBoxLayout *headerRow(QWidget *heading, QWidget *trailing);

// A slider of whole steps with its value shown at its trailing edge.
QHBoxLayout *sliderRow(QSlider *slider, ElidedLabel *value, int valueWidth);

QSlider *stepSlider(const QString &objectName, const QString &accessibleName, int minimum, int maximum, int page);

ElidedLabel *valueLabel(TextStyle style);

ToggleSwitch *smallSwitch(const QString &objectName, const QString &accessibleName);

KitButton *smallButton(const QString &objectName, const QString &text, ButtonStyle style,
                       const QString &symbol = QString());

// A panel's closing line: cancel at the leading edge, the action at the trailing one.
QHBoxLayout *panelButtons(KitButton *cancel, KitButton *confirm);

// A wrapping area of chips.
QWidget *chipArea(FlowLayout *&flow);

// A chip of a blocked application or site in the section's colour; only its cross removes it.
Chip *removableChip(const QString &objectName, const QString &text, theme::SystemColor colour);

// The creator's multi-line field draws no surface of its own: the card behind it does. The colours are worked out for
// `form`'s appearance (a child may not have the new palette yet when the form's appearance changes).
void styleTextEdit(QWidget *field, const QWidget *form);

void styleSlider(QSlider *slider, const QWidget *form);

// A wrapping line of the form's own text, in a hierarchical colour.
QLabel *wrappingText(const QString &text, TextStyle style, theme::Hierarchy level);

// Section heading: an optional symbol and the text, in the secondary colour.
QWidget *heading(const QString &symbol, const QString &text, TextStyle style, QFont::Weight weight);

Chip *toolChip(const QString &symbol, const QString &text);

void styleToolChip(Chip *chip, const QWidget *form);

// Removes the chips of a flow; they go at the next turn of the event loop, since the click that led here may still
// be running inside one of them.
void clearLater(QLayout *layout);

template <typename T> QList<T *> widgetsOf(const QLayout *layout) {
    QList<T *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *widget = qobject_cast<T *>(layout->itemAt(i)->widget()))
            widgets.append(widget);
    }
    return widgets;
}

// Sliders move in steps: the duration slider's positions are multiples of five minutes.
int durationPosition(qint64 minutes);

} // namespace custom_form

} // namespace halvane
