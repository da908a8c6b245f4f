/*
 * Holds a widget's hover flag and an animated progress value between 0 and 1. The event filter on
 * the widget turns enter, leave and hide events into setHovered, which sends progress toward its
 * new target through Motion and emits hoveredChanged. Each progress step repaints the widget and
 * emits progressChanged.
 */
#include "ui/common/hover_feedback.h"

#include "ui/common/motion.h"

#include <QEvent>
#include <QWidget>

namespace halvane {

HoverFeedback::HoverFeedback(QWidget *widget, Transition transition)
    : QObject(widget), m_widget(widget), m_transition(transition) {
    if (m_widget) {
        // WA_Hover makes Qt deliver HoverEnter and HoverLeave alongside Enter and Leave.
        m_widget->setAttribute(Qt::WA_Hover);
        m_widget->installEventFilter(this);
    }
}

void HoverFeedback::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    const qreal target = hovered ? 1.0 : 0.0;
    if (m_transition == Transition::easeInOut)
        Motion::animate(this, "progress", target, MotionCurve::easeInOut(easeSeconds));
    else
        Motion::animate(this, "progress", target, MotionCurve::linear(0));
    emit hoveredChanged(hovered);
}

void HoverFeedback::setProgress(qreal progress) {
    // Adding 1 works around qFuzzyCompare failing near zero; without it, 0 and 1e-13 would count
    // as different.
    if (qFuzzyCompare(progress + 1.0, m_progress + 1.0))
        return;
    m_progress = progress;
    if (m_widget)
        m_widget->update();
    emit progressChanged(progress);
}

bool HoverFeedback::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovered(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        // Hide counts as leaving, so a widget hidden under the pointer does not stay hovered.
        case QEvent::Hide:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace halvane
