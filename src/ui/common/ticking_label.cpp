#include "ui/common/ticking_label.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>

namespace halvane {

TickingLabel::TickingLabel(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
    m_label->setTextFormat(Qt::PlainText);
    setSizePolicy(m_label->sizePolicy());
    setAttribute(Qt::WA_TranslucentBackground);
    m_hint = m_label->sizeHint();
    m_measuredFont = m_label->font();
}

QString TickingLabel::text() const {
    return m_label->text();
}

void TickingLabel::setText(const QString &text) {
    if (text == m_label->text())
        return;
    // The label asks its box to lay it out again, which the box has no layout for; the box asks the window only
    // when the label's size changes. In a fixed-width font a text as long as the last is as wide.
    const bool sameSize = text.size() == m_label->text().size() && m_label->font() == m_measuredFont &&
                          QFontInfo(m_measuredFont).fixedPitch();
    m_label->setText(text);
    if (!sameSize)
        measure();
}

void TickingLabel::measure() {
    m_measuredFont = m_label->font();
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
    // The label's own font or style, or one set on the box that reaches it, may change its size; a new text of the
    // same size asks too, and is let be.
    if ((event->type() == QEvent::LayoutRequest && m_label->font() != m_measuredFont) ||
        event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
    return QWidget::event(event);
}

void TickingLabel::resizeEvent(QResizeEvent *event) {
    m_label->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace halvane
