/*
 * Draws the hotkey field and turns it into a key recorder while its ShortcutRecorder is capturing.
 * The recorder drives the state. isCapturingChanged installs or removes an application-wide event
 * filter, and refusalChanged repaints. While the filter is active, each key press goes to
 * handleKeyPress, and key releases and shortcut overrides are swallowed. m_filtering records
 * whether the filter is installed, so it is added only once and removed at destruction.
 */
#include "ui/settings/hot_key_capture_field.h"

#include "hotkey/global_hot_key_manager.h"
#include "ui/common/theme.h"
#include "ui/settings/shortcut_recorder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

namespace halvane {

HotKeyCaptureField::HotKeyCaptureField(ShortcutRecorder &recorder, QWidget *parent)
    : QWidget(parent), m_recorder(recorder) {
    setFixedHeight(32);
    // StrongFocus lets Tab reach the field, where Space or Return can start capture.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    mono.setWeight(QFont::Medium);
    setFont(mono);
    connect(&m_recorder, &ShortcutRecorder::isCapturingChanged, this, &HotKeyCaptureField::captureChanged);
    connect(&m_recorder, &ShortcutRecorder::refusalChanged, this, qOverload<>(&QWidget::update));
}

HotKeyCaptureField::~HotKeyCaptureField() {
    // Removes the filter so the application never calls into a destroyed widget.
    if (m_filtering)
        qApp->removeEventFilter(this);
}

QString HotKeyCaptureField::shownText() const {
    return m_recorder.fieldText();
}

QSize HotKeyCaptureField::sizeHint() const {
    return {200, 32};
}

void HotKeyCaptureField::captureChanged(bool capturing) {
    // Installed last, the filter sees key presses before any other of the application.
    if (capturing && !m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
        // Focus moves here so the focused frame colour and key handling belong to this field.
        setFocus(Qt::OtherFocusReason);
    } else if (!capturing && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    // Repaints on both transitions, since the fill, stroke and text colours all depend on capture.
    update();
}

void HotKeyCaptureField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool capturing = m_recorder.isCapturing();
    // Inset by half a pixel so the 1-pixel stroke falls on whole pixels inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme::continuousRoundedRect(frame, 6);
    painter.fillPath(shape, capturing ? theme::withAlpha(theme::cyan(this), 0.1) : palette().color(QPalette::Base));
    const QColor stroke = capturing || hasFocus() ? theme::withAlpha(theme::cyan(this), 0.8)
                                                  : theme::withAlpha(theme::primary(this), 0.18);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
    painter.setPen(capturing ? theme::secondary(this) : theme::primary(this));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

void HotKeyCaptureField::mousePressEvent(QMouseEvent *event) {
    // Only the left button starts capture; other buttons do nothing.
    if (event->button() == Qt::LeftButton)
        m_recorder.startCapture();
}

void HotKeyCaptureField::keyPressEvent(QKeyEvent *event) {
    // Reached only when not capturing, because during capture the filter takes key presses before
    // this widget sees them.
    if (!m_recorder.isCapturing() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_recorder.startCapture();
        return;
    }
    // Other keys go to the base class, so Tab still moves focus.
    QWidget::keyPressEvent(event);
}

bool HotKeyCaptureField::eventFilter(QObject *watched, QEvent *event) {
    // Not capturing means every event passes through untouched, even while the filter is still
    // installed.
    if (!m_recorder.isCapturing())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        return true; // no shortcut, menu or field of Halvane gets the keys while recording
    case QEvent::KeyPress: {
        // A press reaches its window before its widget; taken there, the widget never sees it, so it counts once.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeats are dropped so holding a key records one press. The keypad modifier is
        // masked off, so a keypad key carries the same modifiers as the others.
        if (!key->isAutoRepeat())
            m_recorder.handleKeyPress(key->key(), key->modifiers() & ~Qt::KeypadModifier);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace halvane
