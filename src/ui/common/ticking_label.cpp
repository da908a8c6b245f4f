#include "ui/common/ticking_label.h"

#include <QEvent>
#include <QLabel>

namespace halvane {

TickingLabel::TickingLabel(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
    m_label->setTextFormat(Qt::PlainText);
    setSizePolicy(m_label->sizePolicy());
    setAttribute(Qt::WA_TranslucentBackground);
    m_hint = m_label->sizeHint();
}

QString TickingLabel::text() const {
    return m_label->text();
}

void TickingLabel::setText(const QString &text) {
    if (text == m_label->text())
        return;
    // The label asks its box to lay it out again, which the box has no layout for; the box asks the window only
    // when the label's size changes.
    m_label->setText(text);
    const QSize hint = m_label->sizeHint();
    if (hint != m_hint) {
        m_hint = hint;
        updateGeometry();
    }
}

QSize TickingLabel::sizeHint() const {
    return m_hint;
}

QSize TickingLabel::minimumSizeHint() const {
    return m_label->minimumSizeHint();
}

bool TickingLabel::event(QEvent *event) {
    // A font or style set on the box reaches the label: its size may change.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        const QSize hint = m_label->sizeHint();
        if (hint != m_hint) {
            m_hint = hint;
            updateGeometry();
        }
    }
    return QWidget::event(event);
}

void TickingLabel::resizeEvent(QResizeEvent *event) {
    m_label->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace halvane
