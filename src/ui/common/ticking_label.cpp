#include "ui/common/ticking_label.h"

#include "ui/common/backdrop.h"
#include "ui/common/text_line.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace halvane {

TickingLabel::TickingLabel(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_line(std::make_unique<TextLine>()),
      m_cells(std::make_unique<CharacterCells>()) {
    m_label->setTextFormat(Qt::PlainText);
    m_label->hide();
    m_label->installEventFilter(this);
    setSizePolicy(m_label->sizePolicy());
    setAttribute(Qt::WA_TranslucentBackground);
    measure();
}

TickingLabel::~TickingLabel() = default;

QString TickingLabel::text() const {
    return m_label->text();
}

void TickingLabel::setText(const QString &text) {
    const QString before = m_label->text();
    if (text == before)
        return;
    // In a fixed-width font a text as long as the last is as wide: the box asks the window for no new layout.
    const bool sameSize = text.size() == before.size() && m_label->font() == m_measuredFont && m_fixedPitch;
    m_label->setText(text);
    // The label is never shown: assistive technology reads the time from the box.
    setAccessibleName(text);
    if (!sameSize) {
        measure();
        update();
        return;
    }
    update(changeOf(before, text));
}

QRect TickingLabel::changeOf(const QString &from, const QString &to) {
    m_cells->setFont(m_label->font(), this);
    const std::optional<std::pair<qreal, qreal>> ink = m_cells->changedInk(from, to);
    if (!ink || layoutDirection() != Qt::LeftToRight)
        return rect();
    const qreal advance = m_cells->advance(to);
    const Qt::Alignment alignment = m_label->alignment();
    qreal left = 0;
    if (alignment & Qt::AlignRight)
        left = width() - advance;
    else if (alignment & Qt::AlignHCenter)
        left = (width() - advance) / 2;
    return glyphChangeArea(left + ink->first, left + ink->second, rect());
}

void TickingLabel::measure() {
    m_measuredFont = m_label->font();
    m_fixedPitch = QFontInfo(m_measuredFont).fixedPitch();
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

void TickingLabel::setDrawsBackdrop(bool on) {
    backdrop::keepOpaque(this, on);
    update();
}

bool TickingLabel::event(QEvent *event) {
    // A font or style set on the box reaches the label, and may change its size.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
    return QWidget::event(event);
}

bool TickingLabel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_label) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            measure();
            update();
            break;
        case QEvent::PaletteChange:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TickingLabel::paintEvent(QPaintEvent *event) {
    const QString text = m_label->text();
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    if (text.isEmpty() && !opaque)
        return;
    // As the label draws itself: its text role's brush in the colour group of its state, its alignment as it reads
    // in this direction, over its contents.
    QPainter painter(this);
    if (opaque)
        backdrop::paintUnder(this, painter, event->region());
    if (text.isEmpty())
        return;
    painter.setFont(m_label->font());
    const QPalette::ColorGroup group = !m_label->isEnabled() ? QPalette::Disabled
                                       : isActiveWindow()    ? QPalette::Active
                                                             : QPalette::Inactive;
    painter.setPen(QPen(m_label->palette().brush(group, m_label->foregroundRole()), painter.pen().widthF()));
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), m_label->alignment());
    m_line->draw(painter, QRectF(rect()), alignment, text, event->region());
}

} // namespace halvane
