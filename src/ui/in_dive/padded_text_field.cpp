/*
 * Draws a QLineEdit's caret in the accent colour. A shared proxy style sets the native caret's
 * width to 0, and the field blinks its own caret with a QBasicTimer. Focus-in and each key press
 * restart the blink so the caret shows at once, focus-out stops it, and paintEvent draws it over
 * the base painting.
 */
#include "ui/in_dive/padded_text_field.h"

#include "ui/in_dive/in_dive_colors.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimerEvent>

namespace halvane {

namespace {

// Hides the field's own caret (drawn in the text colour) so the field can draw one in the accent colour.
class NoCaretStyle final : public QProxyStyle {
public:
    // A caret width of 0 leaves QLineEdit's own caret invisible while keeping the rest of the
    // style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style serves every field; parented to the application and held in a QPointer, so if it is
// deleted the next call makes a new one.
QStyle *noCaretStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoCaretStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

PaddedTextField::PaddedTextField(QWidget *parent) : QLineEdit(parent) {
    setStyle(noCaretStyle());
}

QSize PaddedTextField::sizeHint() const {
    return QLineEdit::sizeHint() + QSize(24, 16);
}

QSize PaddedTextField::minimumSizeHint() const {
    return QLineEdit::minimumSizeHint() + QSize(0, 16);
}

QColor PaddedTextField::caretColor() const {
    return in_dive_colors::accent();
}

void PaddedTextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    restartBlink();
}

void PaddedTextField::focusOutEvent(QFocusEvent *event) {
    m_blink.stop();
    m_caretOn = false;
    QLineEdit::focusOutEvent(event);
}

void PaddedTextField::keyPressEvent(QKeyEvent *event) {
    QLineEdit::keyPressEvent(event);
    restartBlink();
}

void PaddedTextField::restartBlink() {
    // The caret turns on at once, so typing never lands during an off phase.
    m_caretOn = hasFocus();
    // The timer fires at half the flash time, once per toggle: a 1000 ms flash time gives an on or
    // off change every 500 ms; a flash time of 0 or less means no blinking, and the caret stays
    // on.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    update();
}

void PaddedTextField::timerEvent(QTimerEvent *event) {
    // Timers other than the blink belong to QLineEdit.
    if (event->timerId() != m_blink.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    update();
}

void PaddedTextField::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    // With a selection the caret is not drawn.
    if (!hasFocus() || !m_caretOn || hasSelectedText())
        return;
    const QRect caret = cursorRect();
    QPainter painter(this);
    // A 1.5-point bar centred on the cursor rectangle, one point shorter at each end.
    painter.fillRect(QRectF(caret.center().x() - 0.5, caret.top() + 1, 1.5, caret.height() - 2), caretColor());
}

} // namespace halvane
