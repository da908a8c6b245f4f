/*
 * Gives the checklist's new-task field its look and its Return and Tab behaviour. The key press is
 * caught in event, before QLineEdit handles it, and text_field_keys::focusableField decides
 * whether to consume it, emitting submitted through the callback it is given. paintEvent lays the
 * rounded fill under the base field's painting.
 */
#include "ui/in_dive/focusable_text_field.h"

#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/text_field_keys.h"

#include <QKeyEvent>
#include <QPainter>

namespace halvane {

namespace {

// Keys outside these three map to other, which the rules hand back to the field.
text_field_keys::Key keyOf(const QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return text_field_keys::Key::returnKey;
    case Qt::Key_Tab:
        return text_field_keys::Key::tab;
    case Qt::Key_Escape:
        return text_field_keys::Key::escape;
    default:
        return text_field_keys::Key::other;
    }
}

} // namespace

FocusableTextField::FocusableTextField(const QString &placeholder, QWidget *parent) : PaddedTextField(parent) {
    setPlaceholderText(placeholder);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setFont(theme::systemFont(14));
    setTextMargins(10, 0, 10, 0);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, in_dive_colors::white(1));
    colors.setColor(QPalette::PlaceholderText, in_dive_colors::white(0.5));
    setPalette(colors);
}

bool FocusableTextField::event(QEvent *event) {
    // Tab arrives here before keyPressEvent would see it: with a task typed it adds it and stays.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only bare keys or keypad keys are judged, so Shift+Tab and other chords keep their usual
        // meaning.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            // A true result means the key was consumed; false passes it on to the base field.
            if (text_field_keys::focusableField(keyOf(key), text(), [this] { Q_EMIT submitted(); })) {
                event->accept();
                return true;
            }
        }
    }
    return PaddedTextField::event(event);
}

void FocusableTextField::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), 10), in_dive_colors::white(0.1));
    }
    PaddedTextField::paintEvent(event);
}

} // namespace halvane
