#pragma once

#include <QObject>

class QWidget;

namespace halvane {

// The pointer-over state of one view: false when made, never stored. Follows Enter/Leave of the widget (children
// included) and repaints it; `progress` runs 0 -> 1 either at once or in a 0.15 s ease-in-out.
class HoverFeedback final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    enum class Transition { instant, easeInOut };
    static constexpr qreal easeSeconds = 0.15;

    explicit HoverFeedback(QWidget *widget, Transition transition = Transition::instant);

    bool isHovered() const { return m_hovered; }
    qreal progress() const { return m_progress; }
    Transition transition() const { return m_transition; }

    // For tests and for owners that learn about the pointer elsewhere.
    void setHovered(bool hovered);
    void setProgress(qreal progress);

signals:
    void hoveredChanged(bool hovered);
    void progressChanged(qreal progress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    Transition m_transition;
    bool m_hovered = false;
    qreal m_progress = 0;
};

} // namespace halvane
